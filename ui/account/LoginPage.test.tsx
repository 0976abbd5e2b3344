import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../bridge/testing';
import { OAUTH_FLOW_PREFIX, oauthCallbackError } from '../session/oauth';
import { LoginPage, REOPEN_BROWSER_AFTER_MS } from './LoginPage';

let bridge: FakeBridge | null = null;

function show(path = '/login?next=%2Facme%2Ftickets') {
  render(
    <MemoryRouter initialEntries={[path]}>
      <LoginPage />
    </MemoryRouter>,
  );
}

function flows(): string[] {
  return Object.keys(localStorage).filter((k) => k.startsWith(OAUTH_FLOW_PREFIX));
}

afterEach(() => {
  bridge?.uninstall();
  bridge = null;
  oauthCallbackError.set('');
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/**
 * Waits, with fake timers, until the browser was asked `count` times: each start hashes its
 * verifier with WebCrypto, which finishes on its own (real) time, so one tick may not be enough.
 */
async function untilOpened(opened: string[], count: number) {
  await act(async () => {
    await vi.waitFor(() => expect(opened).toHaveLength(count), { timeout: 15_000, interval: 5 });
    await vi.advanceTimersByTimeAsync(0);
  });
}

describe('the sign-in start screen', () => {
  it('on the desktop opens the browser, waits, and offers to open it again after 20 seconds', async () => {
    vi.useFakeTimers();
    const opened: string[] = [];
    bridge = installFakeBridge({ 'plugin:opener|open_url': (args) => void opened.push(String(args.url)) }, { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' });
    show();
    await untilOpened(opened, 1);
    expect(screen.getByRole('heading', { name: 'Finish signing in in your browser' })).toBeTruthy();
    expect(new URL(opened[0]).pathname).toBe('/oauth/authorize');
    expect(JSON.parse(localStorage.getItem(flows()[0])!).next).toBe('/acme/tickets');
    expect(screen.queryByRole('button', { name: 'Open the browser again' })).toBeNull();

    await act(async () => vi.advanceTimersByTimeAsync(REOPEN_BROWSER_AFTER_MS - 100));
    expect(screen.queryByRole('button', { name: 'Open the browser again' })).toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(100));
    const again = screen.getByRole('button', { name: 'Open the browser again' });

    fireEvent.click(again);
    await untilOpened(opened, 2);
    // Only the newest flow can finish.
    expect(flows()).toEqual([`${OAUTH_FLOW_PREFIX}${new URL(opened[1]).searchParams.get('state')}`]);
    expect(screen.queryByRole('button', { name: 'Open the browser again' })).toBeNull();
  });

  it('on the desktop shows the error view when the browser cannot be opened', async () => {
    vi.spyOn(window, 'open').mockImplementation(() => null);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    bridge = installFakeBridge(
      {
        'plugin:opener|open_url': () => {
          throw 'No application is registered as handling this file';
        },
      },
      { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' },
    );
    show();
    expect(await screen.findByRole('heading', { name: "Sign-in didn't finish" })).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('Could not open your browser: No application is registered as handling this file');
    expect(screen.queryByRole('heading', { name: 'Finish signing in in your browser' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Try again' })).toBeTruthy();
  });

  it('shows the failure of a callback link, and clears it on "Try again"', async () => {
    bridge = installFakeBridge({ 'plugin:opener|open_url': () => null }, { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' });
    show();
    await screen.findByRole('heading', { name: 'Finish signing in in your browser' });
    act(() => oauthCallbackError.set('Login took too long — please try again'));
    expect(screen.getByRole('heading', { name: "Sign-in didn't finish" })).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('Login took too long — please try again');
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('heading', { name: 'Finish signing in in your browser' })).toBeTruthy();
    expect(oauthCallbackError.get()).toBe('');
  });

  it('shows the cancelled view when the phone sheet is cancelled', async () => {
    bridge = installFakeBridge(
      { 'plugin:web-auth|authenticate': () => ({ canceled: true }) },
      { userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X)' },
    );
    show();
    expect(await screen.findByRole('heading', { name: 'Sign-in was cancelled' })).toBeTruthy();
    expect(screen.getByText('Sign-in was cancelled. Try again.')).toBeTruthy();
    const call = bridge.calls.find((c) => c.cmd === 'plugin:web-auth|authenticate')!;
    expect(call.args).toMatchObject({ payload: { callbackScheme: 'io.omberly.tavrix' } });
  });

  it('on the web replaces the page with the authorize URL', async () => {
    const replace = vi.fn();
    vi.stubGlobal('location', { ...window.location, origin: window.location.origin, replace });
    show('/login');
    expect(screen.getByRole('heading', { name: 'Redirecting to sign-in…' })).toBeTruthy();
    expect(screen.getByText('One moment — sending you to 127.0.0.1.')).toBeTruthy();
    await vi.waitFor(() => expect(replace).toHaveBeenCalledTimes(1));
    expect(String(replace.mock.calls[0][0])).toMatch(/^http:\/\/127\.0\.0\.1:4800\/oauth\/authorize\?response_type=code&/);
  });
});
