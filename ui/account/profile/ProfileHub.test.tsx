import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../bridge/testing';
import { config } from '../../config';
import { clearSession, storeTokens } from '../../session';
import { jwt } from '../../session/testSupport';
import { ProfileHub } from './ProfileHub';

// Whole screens driven through the user's events; slow when the machine is busy.
const SCREEN_TEST_MS = 20_000;

function renderHub() {
  const router = createMemoryRouter([{ path: ':organization_nickname/profile', element: <ProfileHub /> }], { initialEntries: ['/acme/profile'] });
  return render(<RouterProvider router={router} />);
}

const about = () => screen.getByRole('region', { name: 'About' });
let bridge: FakeBridge | null = null;

beforeEach(() => {
  clearSession();
  storeTokens(jwt({ sub: 'u1', username: 'ada', email: 'ada@example.test' }), 'ref');
});
afterEach(() => {
  bridge?.uninstall();
  bridge = null;
  vi.unstubAllGlobals();
});

describe('profile hub', { timeout: SCREEN_TEST_MS }, () => {
  it("shows this build's version in a browser, with no update row", async () => {
    renderHub();
    expect(screen.getByRole('heading', { name: 'ada' })).toBeTruthy();
    expect(await screen.findByText(config.buildVersion)).toBeTruthy();
    expect(screen.getByText('Web')).toBeTruthy();
    expect(screen.queryByText('Check for updates')).toBeNull();
    expect(screen.getByRole('link', { name: /Help & Support/ }).getAttribute('href')).toBe('/acme/help-support');
  });

  it.each([
    ['the version the host reports', () => '2.4.1', '2.4.1'],
    [
      'the fallback when the host cannot answer',
      () => {
        throw new Error('no such command');
      },
      '0.1.16',
    ],
  ])('on the desktop shows %s and the update row', async (_name, handler, shown) => {
    bridge = installFakeBridge({ 'plugin:app|version': handler }, { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' });
    renderHub();
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(about().textContent).toContain('Desktop');
    expect(screen.getByText('Check for updates')).toBeTruthy();
  });

  it('opens the legal pages through the host opener on the desktop', async () => {
    const user = userEvent.setup();
    bridge = installFakeBridge({ 'plugin:app|version': () => '2.4.1', 'plugin:opener|open_url': () => null }, { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' });
    renderHub();
    await user.click(screen.getByRole('button', { name: /Privacy Policy/ }));
    expect(bridge.calls.find((c) => c.cmd === 'plugin:opener|open_url')?.args).toEqual({ url: config.privacyUrl });
  });
});
