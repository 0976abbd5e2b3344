import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { showToast } from '../shell/notifications/centre';
import { fakeTenant, NICK, seedSession, type FakeHandler, type FakeRequest } from '../tickets/testing/fakeTenant';
import { Component as ContactsPage } from './ContactsPage';
import { renderRoutes } from '../tickets/testing/renderRoutes';

vi.mock('../shell/notifications/centre', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../shell/notifications/centre')>()),
  showToast: vi.fn(),
}));

const person = (n: number) => ({
  id: `c${n}`,
  type: 0,
  code: `CONT-0000${n}`,
  name: `Person ${n}`,
  display_name: `P${n}`,
  company_name: n === 1 ? '' : 'Acme',
  created_by: 'Demo User',
  created_at: '2025-01-02T10:00:00Z',
});

function pageAnswer(rows: unknown[], total: number, pages?: number) {
  return { body: { success: true, data: { items: rows, pagination: { page: 1, total, ...(pages ? { totalPages: pages } : {}) } } } };
}

function renderAt(path: string) {
  return renderRoutes(
    [
      { path: '/:organization_nickname/contacts', Component: ContactsPage },
      { path: '/:organization_nickname/contacts/view', Component: () => <p>contact view</p> },
    ],
    path,
  );
}

const listCalls = (reqs: FakeRequest[]) => reqs.filter((r) => r.path.startsWith('/api/contacts'));

beforeEach(() => {
  seedSession();
  vi.mocked(showToast).mockClear();
});
afterEach(() => vi.unstubAllGlobals());

describe('contacts list', () => {
  it('loads the page and search named in the address at once', async () => {
    const tenant = fakeTenant((req) => (req.path === '/api/contacts/search' ? pageAnswer([person(1)], 21) : undefined));
    renderAt(`/${NICK}/contacts?page=3&q=ann`);
    expect(await screen.findByText('Page 3 of 3')).toBeTruthy();
    const [req] = listCalls(tenant.calls());
    expect(req.path).toBe('/api/contacts/search');
    expect(Object.fromEntries(req.url.searchParams)).toMatchObject({ page: '3', limit: '10', types: '0', q: 'ann' });
    expect(listCalls(tenant.calls())).toHaveLength(1);
  });

  it('shows rows with initials, dashes for empty values and the total', async () => {
    fakeTenant((req) => (req.path === '/api/contacts' ? pageAnswer([person(1), person(2)], 2, 1) : undefined));
    renderAt(`/${NICK}/contacts`);
    const table = await screen.findByRole('table');
    const rows = within(table).getAllByRole('row');
    expect(rows[0].textContent).toBe('NameCompanyDisplay NameCodeCreated ByCreated AtActions');
    expect(rows[1].textContent).toContain('P1Person 1—P1CONT-00001Demo User');
    expect(screen.getByText('Total: 2')).toBeTruthy();
    expect(within(table).getByRole('link', { name: 'Person 2' }).getAttribute('href')).toBe(
      `/${NICK}/contacts/view?id=c2&from=${encodeURIComponent(`/${NICK}/contacts`)}`,
    );
  });

  it('searches 350 ms after typing stops; only spaces load the plain list and drop q', async () => {
    const user = userEvent.setup();
    const tenant = fakeTenant((req) => (req.path.startsWith('/api/contacts') ? pageAnswer([person(1)], 30, 3) : undefined));
    const router = renderAt(`/${NICK}/contacts?page=2&q=old`);
    await screen.findByText('Page 2 of 3');
    const box = screen.getByRole('searchbox', { name: 'Search contacts' });

    await user.clear(box);
    await user.type(box, 'mail.ex');
    await waitFor(() => expect(router.state.location.search).toBe('?page=1&q=mail.ex'));
    await waitFor(() => expect(listCalls(tenant.calls()).filter((r) => r.url.searchParams.get('q') === 'mail.ex')).toHaveLength(1));
    // No search ran for the text typed before the pause.
    expect(listCalls(tenant.calls()).some((r) => r.url.searchParams.get('q') === 'mail.e')).toBe(false);

    await user.clear(box);
    await user.type(box, '   ');
    await waitFor(() => expect(router.state.location.search).toBe('?page=1'));
    await waitFor(() => expect(listCalls(tenant.calls()).at(-1)!.path).toBe('/api/contacts'));
    expect(listCalls(tenant.calls()).at(-1)!.url.searchParams.has('q')).toBe(false);
    // The address was rewritten in place.
    expect(router.state.historyAction).toBe('REPLACE');
  });

  it('moves between pages and does nothing past either end', async () => {
    const user = userEvent.setup();
    const tenant = fakeTenant((req) => (req.path === '/api/contacts' ? pageAnswer([person(1)], 20, 2) : undefined));
    const router = renderAt(`/${NICK}/contacts`);
    await screen.findByText('Page 1 of 2');
    const prev = screen.getByRole('button', { name: 'Previous' }) as HTMLButtonElement;
    expect(prev.disabled).toBe(true);
    await user.click(prev);
    await user.click(screen.getByRole('button', { name: 'Next' }));
    await screen.findByText('Page 2 of 2');
    expect(router.state.location.search).toBe('?page=2');
    const next = screen.getByRole('button', { name: 'Next' }) as HTMLButtonElement;
    await waitFor(() => expect(next.disabled).toBe(true));
    await user.click(next);
    expect(listCalls(tenant.calls()).map((r) => r.url.searchParams.get('page'))).toEqual(['1', '2']);
  });

  it('moves to the last page when the shown one has emptied', async () => {
    fakeTenant((req) =>
      req.path === '/api/contacts' ? (req.url.searchParams.get('page') === '3' ? pageAnswer([], 20, 2) : pageAnswer([person(1)], 20, 2)) : undefined,
    );
    const router = renderAt(`/${NICK}/contacts?page=3`);
    expect(await screen.findByText('Page 2 of 2')).toBeTruthy();
    expect(router.state.location.search).toBe('?page=2');
    expect(screen.queryByRole('heading', { name: 'No Contacts Yet' })).toBeNull();
  });

  it.each<[string, FakeHandler, string | null]>([
    ['a 404 as an empty list', (r) => (r.path === '/api/contacts' ? { status: 404, body: { message: 'none' } } : undefined), null],
    [
      'the server message',
      (r) => (r.path === '/api/contacts' ? { status: 500, body: { success: false, message: 'Database down' } } : undefined),
      'Database down',
    ],
    ['the fallback text', (r) => (r.path === '/api/contacts' ? { status: 500, body: {} } : undefined), 'Failed to fetch contacts'],
    [
      'a network failure',
      (r) => {
        if (r.path === '/api/contacts') throw new TypeError('Failed to fetch');
        return undefined;
      },
      'Network error',
    ],
  ])('shows %s', async (_what, handler, alert) => {
    fakeTenant(handler);
    renderAt(`/${NICK}/contacts`);
    if (alert === null) {
      expect(await screen.findByRole('heading', { name: 'No Contacts Yet' })).toBeTruthy();
      expect(screen.getByText('Page 1 of 1')).toBeTruthy();
      expect(screen.getByRole('button', { name: 'Create New Contact' })).toBeTruthy();
      expect(screen.queryByRole('alert')).toBeNull();
    } else {
      expect((await screen.findByRole('alert')).textContent).toBe(alert);
    }
  });

  it('deletes after confirming and reloads the page; a refusal shows a toast and keeps the list', async () => {
    const user = userEvent.setup();
    let refuse = false;
    const tenant = fakeTenant((req) => {
      if (req.method === 'DELETE')
        return refuse ? { status: 403, body: { success: false, message: 'Your role does not allow delete on contact' } } : { body: { success: true } };
      if (req.path === '/api/contacts') return pageAnswer([person(1), person(2)], 2, 1);
      return undefined;
    });
    renderAt(`/${NICK}/contacts`);
    const table = await screen.findByRole('table');

    await user.click(within(table).getByRole('button', { name: 'Delete Person 2' }));
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.textContent).toContain('Are you sure you want to delete this contact?');
    await user.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(tenant.calls().some((r) => r.method === 'DELETE')).toBe(false);

    await user.click(within(table).getByRole('button', { name: 'Delete Person 2' }));
    await user.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(listCalls(tenant.calls()).filter((r) => r.method === 'GET')).toHaveLength(2));
    expect(tenant.calls().find((r) => r.method === 'DELETE')!.path).toBe('/api/contacts/c2');

    refuse = true;
    await user.click(within(await screen.findByRole('table')).getByRole('button', { name: 'Delete Person 1' }));
    await user.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Your role does not allow delete on contact', 'error'));
    expect(listCalls(tenant.calls()).filter((r) => r.method === 'GET')).toHaveLength(2);
    expect(screen.getByRole('table')).toBeTruthy();
  });
});
