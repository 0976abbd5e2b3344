import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ORGANIZATION_TOKEN_KEY } from '..';
import { useNotificationCentre } from '../../shell/notifications/store';
import { Menu as KitMenu } from '../../kit/Menu';
import { AvailabilityDot, CheckInMenuItem, CheckInRow, checkInExplanation } from './CheckInRow';
import { loadAvailability } from './state';
import { fakeAvailabilityServer, flush, NICK, signedInWorkspace } from './testing';

beforeEach(() => {
  signedInWorkspace();
  useNotificationCentre.setState({ toasts: [], notifications: [], unreadNotifications: 0 });
});
afterEach(() => vi.unstubAllGlobals());

function Menu() {
  return (
    <div>
      <AvailabilityDot />
      <CheckInRow />
    </div>
  );
}

describe('the check-in row and the avatar dot', () => {
  it('hide themselves when the organization answers 403', async () => {
    localStorage.setItem(ORGANIZATION_TOKEN_KEY, 'opaque');
    const server = fakeAvailabilityServer();
    await act(() => loadAvailability(NICK));
    render(<Menu />);
    expect(screen.getByRole('img', { name: 'Checked in' })).toBeTruthy();
    expect(screen.getByRole('switch', { name: 'Checked in (on duty)' })).toBeTruthy();

    server.status = 403;
    await act(() => loadAvailability(NICK));
    expect(screen.queryByTestId('check-in-row')).toBeNull();
    expect(screen.queryByTestId('availability-dot')).toBeNull();
  });

  it('checks the agent out and in with the switch', async () => {
    const server = fakeAvailabilityServer({ available: true });
    await act(() => loadAvailability(NICK));
    const user = userEvent.setup();
    render(<Menu />);
    expect(screen.getByText('On duty: you get new unassigned tickets')).toBeTruthy();
    const toggle = screen.getByRole('switch', { name: 'Checked in (on duty)' });
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    await user.click(toggle);
    await act(() => flush());
    expect(server.puts()).toEqual([{ available: false, reason: 'manual' }]);
    expect(screen.getByText('Away')).toBeTruthy();
    expect(screen.getByText('Check in when you start your duty')).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Away' })).toBeTruthy();
    expect(toggle.getAttribute('aria-checked')).toBe('false');
  });

  it('says so when the change is refused', async () => {
    const server = fakeAvailabilityServer({ available: false, reason: 'idle' });
    await act(() => loadAvailability(NICK));
    const user = userEvent.setup();
    render(<Menu />);
    expect(screen.getByText('Away: inactive for 15 minutes')).toBeTruthy();
    server.status = 500;
    await user.click(screen.getByRole('switch', { name: 'Checked in (on duty)' }));
    await act(() => flush());
    expect(useNotificationCentre.getState().toasts.map((t) => [t.title, t.type])).toEqual([['Could not change your check-in', 'error']]);
    expect(screen.getByRole('switch', { name: 'Checked in (on duty)' }).getAttribute('aria-checked')).toBe('false');
  });

  it.each([
    [true, 'idle', 'On duty: you get new unassigned tickets'],
    [false, 'idle', 'Away: inactive for 15 minutes'],
    [false, 'offline', 'Away: Tavrix was closed'],
    [false, 'manual', 'Check in when you start your duty'],
    [false, 'logout', 'Check in when you start your duty'],
  ])('explains available=%s with reason %s as "%s"', (available, reason, text) => {
    expect(checkInExplanation({ available, reason })).toBe(text);
  });
});

describe('the check-in row in an account menu', () => {
  it('is a checkbox item that the keyboard flips, keeping the menu open', async () => {
    const server = fakeAvailabilityServer({ available: true });
    await act(() => loadAvailability(NICK));
    const user = userEvent.setup();
    render(
      <KitMenu label="Account" trigger={<button type="button">Account menu</button>}>
        <CheckInMenuItem />
      </KitMenu>,
    );
    await user.click(screen.getByRole('button', { name: 'Account menu' }));
    const item = await screen.findByRole('menuitemcheckbox', { name: 'Checked in (on duty)' });
    expect(item.getAttribute('aria-checked')).toBe('true');
    item.focus();
    await user.keyboard('{Enter}');
    await act(() => flush());
    expect(server.puts()).toEqual([{ available: false, reason: 'manual' }]);
    const after = screen.getByRole('menuitemcheckbox', { name: 'Checked in (on duty)' });
    expect(after.getAttribute('aria-checked')).toBe('false');
    expect(screen.getByText('Check in when you start your duty')).toBeTruthy();
  });
});
