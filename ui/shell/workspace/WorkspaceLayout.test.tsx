import { describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeFetch, json, jwt } from '../../session/testSupport';
import { saveOrganization, storeTokens } from '../../session/store';

// The first visit loads the workspace's lazy chunk, which takes a while on a busy machine.
const SLOW = { timeout: 15_000 };

const calls: string[] = [];

vi.mock('../plugins/workspace', () => ({
  workspacePlugins: [
    {
      name: 'probe',
      mount: () => {
        calls.push('mount');
        return () => calls.push('unmount');
      },
      enter: (nick: string) => {
        calls.push(`enter ${nick}`);
        return () => calls.push(`leave ${nick}`);
      },
      visible: (nick: string) => calls.push(`visible ${nick}`),
      online: (nick: string) => calls.push(`online ${nick}`),
      Overlay: () => <p>probe overlay</p>,
    },
  ],
  workspaceSlots: {},
}));

const { buildRoutes } = await import('../routes');

describe('workspace services', () => {
  it('runs once per mount, again for each nickname, and stops everything when leaving', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    fakeFetch(() => json(404, {}));
    storeTokens(jwt({ sub: 'u1' }), 'refresh');
    for (const nick of ['acme', 'globex']) saveOrganization({ id: nick, name: nick, nick_name: nick, server_url: 'http://127.0.0.1:4801' });
    calls.length = 0;
    const router = createMemoryRouter(buildRoutes(), { initialEntries: ['/acme/account'] });
    render(<RouterProvider router={router} />);
    expect(await screen.findByText('probe overlay', {}, SLOW)).toBeTruthy();
    expect(calls).toEqual(['mount', 'enter acme']);
    // jsdom reports Linux: the hint names Ctrl, not the command key.
    expect(screen.getByRole('button', { name: /Search…/ }).textContent).toBe('Search…Ctrl K');

    await act(() => router.navigate('/acme/settings/whatsapp'));
    expect(calls).toEqual(['mount', 'enter acme']);

    await act(() => router.navigate('/globex/account'));
    expect(calls).toEqual(['mount', 'enter acme', 'leave acme', 'enter globex']);

    window.dispatchEvent(new Event('online'));
    document.dispatchEvent(new Event('visibilitychange'));
    expect(calls.slice(-2)).toEqual(['online globex', 'visible globex']);

    await act(() => router.navigate('/'));
    expect(calls.slice(-2).sort()).toEqual(['leave globex', 'unmount']);
    expect(document.documentElement.classList.contains('workspace-locked')).toBe(false);
    // Several lazy chunks load on the way, slowly on a busy machine.
  }, 20_000);
});
