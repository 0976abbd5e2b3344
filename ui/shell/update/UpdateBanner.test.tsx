import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { downloadEvents, installFakeHost, record, type FakeHost } from './fakeHost';
import { UpdateBanner } from './UpdateBanner';
import { UPDATE_DISMISSED_KEY } from './updater';

const SIX_HOURS = 360 * 60 * 1000;
let host: FakeHost | undefined;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  host?.remove();
  host = undefined;
  vi.useRealTimers();
});

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function offering(...versions: Array<string | null>): FakeHost {
  let i = 0;
  return installFakeHost({
    'plugin:updater|check': () => {
      const v = versions[Math.min(i++, versions.length - 1)];
      return v === null ? null : record(v);
    },
    'plugin:process|restart': () => new Promise(() => {}),
  });
}

describe('UpdateBanner', () => {
  it('checks 8 seconds after mount and offers a newer version', async () => {
    host = offering('0.1.21');
    render(<UpdateBanner />);
    await advance(7_999);
    expect(host.calls).toEqual([]);
    await advance(1);
    expect(screen.getByRole('status')).toBeTruthy();
    expect(screen.getByText(/is available/).textContent).toBe('Tavrix 0.1.21 is available (you have 0.1.20)');
    expect(screen.getByRole('button', { name: 'Update now' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Later' })).toBeTruthy();
  });

  it('shows nothing for a copy updated by whoever installed it, and stops asking', async () => {
    host = installFakeHost({
      'plugin:updater|check': () => ({ managed: true, currentVersion: '0.1.20', message: 'Updated by your package manager' }),
    });
    render(<UpdateBanner />);
    await advance(8_000);
    await advance(SIX_HOURS);
    expect(screen.queryByRole('status')).toBeNull();
    expect(host.commands()).toEqual(['plugin:updater|check']);
  });

  it('shows nothing when the running version is the latest, and keeps a shown offer when a later check finds nothing', async () => {
    host = offering(null, '0.1.21', null);
    render(<UpdateBanner />);
    await advance(8_000);
    expect(screen.queryByRole('status')).toBeNull();
    await advance(SIX_HOURS);
    expect(screen.getByRole('status').textContent).toContain('0.1.21');
    await advance(SIX_HOURS);
    expect(screen.getByRole('status').textContent).toContain('0.1.21');
    expect(host.calls).toHaveLength(3);
  });

  it('"Later" on 0.1.21 hides 0.1.21 for the session but not 0.1.22', async () => {
    host = offering('0.1.21', '0.1.21', '0.1.22');
    render(<UpdateBanner />);
    await advance(8_000);
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('status')).toBeNull();
    expect(sessionStorage.getItem(UPDATE_DISMISSED_KEY)).toBe('0.1.21');
    await advance(SIX_HOURS);
    expect(screen.queryByRole('status')).toBeNull();
    await advance(SIX_HOURS);
    expect(screen.getByRole('status').textContent).toContain('Tavrix 0.1.22 is available');
  });

  it('reads the postponed version on mount', async () => {
    sessionStorage.setItem(UPDATE_DISMISSED_KEY, '0.1.21');
    host = offering('0.1.21');
    render(<UpdateBanner />);
    await advance(8_000);
    expect(host.calls).toHaveLength(1);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('shows the progress in place of the buttons, then restarts', async () => {
    host = offering('0.1.21');
    let finish: (() => void) | undefined;
    host.handlers['plugin:updater|download_and_install'] = (args, h) =>
      new Promise<null>((resolve) => {
        const events = downloadEvents(1000, 250, false);
        h.stream(args.onEvent, events.slice(0, 3), { end: false });
        finish = () => {
          h.stream(args.onEvent, events.slice(3), { from: 3 });
          resolve(null);
        };
      });
    render(<UpdateBanner />);
    await advance(8_000);
    fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    await advance(0);
    expect(screen.queryByRole('button', { name: 'Update now' })).toBeNull();
    expect(screen.getByText('Downloading…')).toBeTruthy();
    expect((screen.getByTestId('update-progress-bar') as HTMLElement).style.width).toBe('100%');
    await act(async () => finish?.());
    expect(screen.getByText('Installing, the app will restart…')).toBeTruthy();
    expect(host.commands().at(-1)).toBe('plugin:process|restart');
  });

  it('shows an install failure in red under the banner and brings the buttons back', async () => {
    host = offering('0.1.21');
    const failures: unknown[] = ['The update was signed with another key', ''];
    host.handlers['plugin:updater|download_and_install'] = () => Promise.reject(failures.shift());
    render(<UpdateBanner />);
    await advance(8_000);
    for (const text of ['The update was signed with another key', 'The update could not be installed.']) {
      fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
      await advance(0);
      expect(screen.getByRole('alert').textContent).toBe(text);
      expect(screen.getByRole('alert').className).toContain('text-red-600');
      expect(screen.getByRole('button', { name: 'Update now' })).toBeTruthy();
    }
    expect(host.commands()).not.toContain('plugin:process|restart');
  });

  it('is inert outside the desktop host', async () => {
    const { container, unmount } = render(<UpdateBanner />);
    await advance(SIX_HOURS + 8_000);
    expect(container.innerHTML).toBe('');
    unmount();

    host = offering('0.1.21');
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Linux; Android 14; Pixel 8)');
    const phone = render(<UpdateBanner />);
    await advance(SIX_HOURS + 8_000);
    expect(phone.container.innerHTML).toBe('');
    expect(host.calls).toEqual([]);
  });
});
