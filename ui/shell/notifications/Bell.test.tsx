import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMemoryRouter, RouterProvider, useLocation } from 'react-router';
import { MobileNotificationBell, NotificationBell } from './Bell';
import { addLocalNotification, loadNotifications } from './centre';
import { useNotificationCentre } from './store';
import { enterWorkspace, fakeTenant, NICK, serverRecord } from './testing';
import { timeLabel } from './timeLabel';

function Where() {
  return <p data-testid="where">{useLocation().pathname}</p>;
}

function renderAt(element: React.ReactNode, path = `/${NICK}/dashboard`) {
  const router = createMemoryRouter(
    [
      {
        path: '/:organization_nickname/*',
        element: (
          <>
            {element}
            <Where />
          </>
        ),
      },
    ],
    { initialEntries: [path] },
  );
  return { router, ...render(<RouterProvider router={router} />) };
}

beforeEach(() => enterWorkspace());
afterEach(() => vi.unstubAllGlobals());

describe('the bell', () => {
  it('reads "9+" on the bell and "99+" in the panel for 120 unread, and loads the list on opening', async () => {
    const tenant = fakeTenant([serverRecord('n1'), serverRecord('n2')], 120);
    await loadNotifications(NICK);
    const user = userEvent.setup();
    renderAt(<NotificationBell />);
    expect(screen.getByTestId('bell-badge').textContent).toBe('9+');
    await user.click(screen.getByRole('button', { name: 'Notifications, 120 unread' }));
    const panel = await screen.findByRole('region', { name: 'Notifications' });
    expect(within(panel).getByTestId('panel-unread').textContent).toBe('99+');
    expect(tenant.to('/api/notifications')).toHaveLength(2);
  });

  it.each([
    [0, null],
    [9, '9'],
    [10, '9+'],
  ])('shows %i unread on the bell as %s', (count, label) => {
    useNotificationCentre.setState({ unreadNotifications: count });
    renderAt(<NotificationBell />);
    const badge = screen.queryByTestId('bell-badge');
    expect(badge?.textContent ?? null).toBe(label);
  });

  it('opens an entry: marks it read, closes the panel and goes to its ticket', async () => {
    // Opening loads the list, which is what the panel then shows.
    const tenant = fakeTenant([serverRecord('n1', { title: 'New ticket T-1', ticket_id: 't1' }), serverRecord('n2', { title: 'Other' })], 2);
    const user = userEvent.setup();
    renderAt(<NotificationBell />);
    await user.click(screen.getByRole('button', { name: 'Notifications' }));
    const panel = await screen.findByRole('region', { name: 'Notifications' });
    await within(panel).findByText('Other');
    expect(within(panel).getAllByTestId('unread-dot')).toHaveLength(2);
    await user.click(within(panel).getByRole('button', { name: /New ticket T-1/ }));
    expect(screen.queryByRole('region', { name: 'Notifications' })).toBeNull();
    expect(screen.getByTestId('where').textContent).toBe(`/${NICK}/tickets/t1`);
    expect(useNotificationCentre.getState().notifications.find((e) => e.ticketId === 't1')?.read).toBe(true);
    expect(useNotificationCentre.getState().unreadNotifications).toBe(1);
    expect(tenant.sent.filter((r) => r.method === 'POST').map((r) => new URL(r.url).pathname)).toEqual(['/api/notifications/n1/read']);
  });

  it('offers "Read all" and "Clear all" only when there is something to act on', async () => {
    const tenant = fakeTenant();
    const user = userEvent.setup();
    renderAt(<NotificationBell />);
    await user.click(screen.getByRole('button', { name: 'Notifications' }));
    const panel = await screen.findByRole('region', { name: 'Notifications' });
    expect(within(panel).getByText("You're all caught up")).toBeTruthy();
    expect(within(panel).getByRole('button', { name: 'Read all' })).toHaveProperty('disabled', true);
    expect(within(panel).getByRole('button', { name: 'Clear all' })).toHaveProperty('disabled', true);

    act(() => {
      addLocalNotification('One', '', 'info');
    });
    await user.click(within(panel).getByRole('button', { name: 'Read all' }));
    expect(within(panel).getByRole('button', { name: 'Read all' })).toHaveProperty('disabled', true);
    expect(within(panel).queryByTestId('unread-dot')).toBeNull();
    await user.click(within(panel).getByRole('button', { name: 'Clear all' }));
    expect(within(panel).getByText("You're all caught up")).toBeTruthy();
    expect(tenant.sent.filter((r) => r.method !== 'GET').map((r) => `${r.method} ${new URL(r.url).pathname}`)).toEqual([
      'POST /api/notifications/read-all',
      'DELETE /api/notifications',
    ]);
  });

  it('opens the sheet on narrow screens and loads the list', async () => {
    const tenant = fakeTenant([serverRecord('n1', { title: 'Server title' })], 1);
    const user = userEvent.setup();
    renderAt(<MobileNotificationBell />);
    await user.click(screen.getByRole('button', { name: 'Notifications' }));
    const sheet = await screen.findByRole('dialog', { name: 'Notifications' });
    expect(within(sheet).getByText('Your recent ticket activity')).toBeTruthy();
    expect(await within(sheet).findByText('Server title')).toBeTruthy();
    expect(tenant.to('/api/notifications')).toHaveLength(1);
  });
});

describe('time labels', () => {
  const now = Date.parse('2026-03-01T12:00:00Z');
  it.each([
    [0, 'Just now'],
    [59_000, 'Just now'],
    [60_000, '1m ago'],
    [59 * 60_000, '59m ago'],
    [60 * 60_000, '1h ago'],
    [23 * 3_600_000 + 59 * 60_000, '23h ago'],
  ])('%i ms ago reads %s', (age, label) => {
    expect(timeLabel(now - age, now)).toBe(label);
  });

  it('shows the local date after a day', () => {
    const at = now - 2 * 86_400_000;
    expect(timeLabel(at, now)).toBe(new Date(at).toLocaleDateString());
  });
});
