import { describe, expect, it, vi } from 'vitest';
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeFetch, json, jwt } from '../session/testSupport';
import { saveOrganization, storeTokens } from '../session/store';
import { buildRoutes } from './routes';

// The first visit loads the workspace's lazy chunk, which takes a while on a busy machine.
const SLOW = { timeout: 15_000 };

function mount(path: string) {
  const router = createMemoryRouter(buildRoutes(), { initialEntries: [path] });
  render(<RouterProvider router={router} />);
  return router;
}

function offline() {
  return fakeFetch(() => json(404, { success: false, message: 'Not found' }));
}

/** A session whose "acme" record is on this device. */
function signedIn() {
  storeTokens(jwt({ sub: 'u1', username: 'demo' }), 'refresh');
  saveOrganization({ id: 'o1', name: 'Acme Support', nick_name: 'acme', server_url: 'http://127.0.0.1:4801' });
}

describe('route table', () => {
  it.each(['/no/such/page', '/login-old', '/acme'])('%s shows the 404 page', async (path) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    offline();
    mount(path);
    expect(await screen.findByRole('heading', { name: 'Page not found' }, SLOW)).toBeTruthy();
    expect(screen.getByText('404')).toBeTruthy();
    expect(screen.getByText("The page you're looking for doesn't exist or was moved.")).toBeTruthy();
  });

  it('keeps the start page at "/"', async () => {
    mount('/');
    expect(await screen.findByRole('heading', { name: 'Tavrix' }, SLOW)).toBeTruthy();
  });

  it.each([
    ['/acme/settings/contact', '/acme/settings/contact/custom-fields'],
    ['/acme/settings/organization', '/acme/settings/organization/profile'],
    ['/acme/settings/ticket', '/acme/settings/ticket/general'],
  ])('%s redirects to %s, replacing the entry', async (from, to) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    offline();
    signedIn();
    const router = mount(from);
    await vi.waitFor(() => expect(router.state.location.pathname).toBe(to), SLOW);
    expect(router.state.historyAction).toBe('REPLACE');
  });

  it('renders a workspace path inside the workspace layout, with its 404 in the content column', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    offline();
    mount('/acme/no-such-screen');
    expect(await screen.findByRole('navigation', { name: 'Main navigation' }, SLOW)).toBeTruthy();
    const main = document.getElementById('content')!;
    expect(await within(main).findByRole('heading', { name: 'Page not found' }, SLOW)).toBeTruthy();
    expect(document.documentElement.classList.contains('workspace-locked')).toBe(true);
  });

  it('toggles the search palette with Ctrl+K', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    offline();
    signedIn();
    mount('/acme/account');
    await screen.findByRole('navigation', { name: 'Main navigation' }, SLOW);
    await userEvent.keyboard('{Control>}k{/Control}');
    expect(await screen.findByPlaceholderText('Search tickets, contacts, customers, agents…', {}, SLOW)).toBeTruthy();
    await userEvent.keyboard('{Control>}k{/Control}');
    await vi.waitFor(() => expect(screen.queryByPlaceholderText('Search tickets, contacts, customers, agents…')).toBeNull());
  });
});

describe('workspace menu page', () => {
  it('names the user and organization, and keeps the open groups', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    offline();
    storeTokens(jwt({ sub: 'u1', username: 'demo', role: 'Owner', email: 'demo@tavrix.test' }), 'refresh');
    saveOrganization({ id: 'o1', name: 'Acme Support', nick_name: 'acme', server_url: 'http://127.0.0.1:4801' });
    localStorage.setItem('account-open-groups', JSON.stringify({ reports: true, extra: 1 }));
    mount('/acme/account');
    expect(await screen.findByRole('heading', { name: 'demo' }, SLOW)).toBeTruthy();
    expect(screen.getByText('Owner · Acme Support')).toBeTruthy();
    // Stored members override the defaults: both groups start open.
    expect(screen.getByRole('link', { name: 'Agent Reports' }).getAttribute('href')).toBe('/acme/reports/agents');
    expect(screen.getByRole('link', { name: 'WhatsApp' }).getAttribute('href')).toBe('/acme/settings/whatsapp');
    await userEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(JSON.parse(localStorage.getItem('account-open-groups')!)).toEqual({ reports: true, settings: false });
    expect(screen.queryByRole('link', { name: 'WhatsApp' })).toBeNull();
  });
});
