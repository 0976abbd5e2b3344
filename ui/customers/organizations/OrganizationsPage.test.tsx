import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, SERVER, seedSession } from '../../tickets/testing/fakeTenant';
import { renderRoutes } from '../../tickets/testing/renderRoutes';
import { Component as OrganizationsPage } from './OrganizationsPage';

const rows = [
  { id: 'o1', type: 1, code: 'CUST-00001', name: '', company_name: 'Acme Ltd', display_name: 'Acme', logo_url: '' },
  { id: 'o2', type: 1, code: 'CUST-00002', name: '', company_name: '', display_name: '', logo_url: 'http://x/broken.png' },
];
const answer = { body: { success: true, data: { items: rows, pagination: { page: 1, total: 2, totalPages: 1 } } } };

function renderAt(nick: string, query = '') {
  return renderRoutes([{ path: '/:organization_nickname/organizations', Component: OrganizationsPage }], `/${nick}/organizations${query}`);
}

const setOnline = (online: boolean) => {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
  act(() => void window.dispatchEvent(new Event(online ? 'online' : 'offline')));
};

beforeEach(() => {
  seedSession();
  localStorage.setItem('omberly_organization', JSON.stringify({ id: 'org-9', name: 'Omberly', nick_name: 'omberly', server_url: SERVER }));
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
});

describe('organizations list', () => {
  it('lists kind 1 from the filter endpoint, names rows by the first non-blank name, and searches on each keystroke', async () => {
    const tenant = fakeTenant((req) => (req.path.startsWith('/api/contacts') ? answer : undefined));
    const router = renderAt(NICK);
    expect(await screen.findAllByText('Acme Ltd')).toBeTruthy();
    expect(screen.getAllByText('—').length).toBeGreaterThan(0);
    expect(screen.getByText('2 total')).toBeTruthy();
    const first = tenant.calls().find((r) => r.path.startsWith('/api/contacts'))!;
    expect([first.path, first.url.searchParams.get('types'), first.url.searchParams.get('limit')]).toEqual(['/api/contacts/filter', '1', '10']);
    await userEvent.type(screen.getByRole('searchbox', { name: 'Search organizations' }), 'ac');
    await waitFor(() => expect(router.state.location.search).toBe('?page=1&q=ac'));
    const searches = tenant.calls().filter((r) => r.path === '/api/contacts/search');
    expect(searches.map((r) => r.url.searchParams.get('q'))).toEqual(['a', 'ac']);
  });

  it('never offers the imports in another workspace', async () => {
    fakeTenant((req) => (req.path.startsWith('/api/contacts') || req.path.startsWith('/api/erp') ? answer : undefined));
    renderAt(NICK);
    await screen.findAllByText('Acme Ltd');
    expect(screen.queryByRole('button', { name: 'Import' })).toBeNull();
  });

  it.each([['omberly'], ['Omberly']])('in %s the import menu follows the connection and an import reloads page 1 without the search', async (nick) => {
    const tenant = fakeTenant((req) => (req.path.startsWith('/api/contacts') || req.path.startsWith('/api/erp') ? answer : undefined));
    if (nick !== 'omberly') localStorage.setItem(`${nick}_organization`, localStorage.getItem('omberly_organization')!);
    renderAt(nick, '?page=1&q=zz');
    await screen.findAllByText('Acme Ltd');
    setOnline(false);
    expect(screen.queryByRole('button', { name: 'Import' })).toBeNull();
    setOnline(true);
    await userEvent.click(screen.getByRole('button', { name: 'Import' }));
    await userEvent.click(await screen.findByRole('menuitem', { name: 'Sync Omberly Books' }));
    await waitFor(() => expect(tenant.calls().some((r) => r.method === 'POST' && r.path === '/api/erp/sync/zq-contacts')).toBe(true));
    await waitFor(() => expect(tenant.calls().at(-1)!.path).toBe('/api/contacts/filter'));
  });
});
