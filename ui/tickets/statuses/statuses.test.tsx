import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { showToast } from '../ui';
import { Component as StatusListPage } from './StatusListPage';
import { Component as NewStatusPage } from './NewStatusPage';
import { Component as EditStatusPage } from './EditStatusPage';
import { fakeTenant, NICK, ORG_ID, seedSession, type FakeHandler } from '../testing/fakeTenant';
import { renderRoutes } from '../testing/renderRoutes';

vi.mock('../ui', async (importOriginal) => ({ ...(await importOriginal<typeof import('../ui')>()), showToast: vi.fn() }));

const ROWS = [
  { id: 's1', name: 'New', order_number: 1, system_status: 0, status_name: 'Open' },
  { id: 's2', name: 'Working', order_number: 2, system_status: 1, status_name: 'In Progress' },
];

const listAnswer = { body: { success: true, data: { items: ROWS, pagination: { page: 1, total: 2, total_pages: 1 } } } };

function renderAt(path: string) {
  return renderRoutes(
    [
      { path: '/:organization_nickname/ticket-status', Component: StatusListPage },
      { path: '/:organization_nickname/ticket-status/new', Component: NewStatusPage },
      { path: '/:organization_nickname/ticket-status/:id', Component: EditStatusPage },
    ],
    path,
  );
}

/** Answers the list and lets the test answer the rest. */
function tenantWithList(other: FakeHandler = () => undefined) {
  return fakeTenant((req) => {
    if (req.method === 'GET' && req.path === '/api/ticket-status') return listAnswer;
    return other(req);
  });
}

async function openCreateDialog() {
  const user = userEvent.setup();
  renderAt(`/${NICK}/ticket-status`);
  await screen.findByRole('table');
  await user.click(screen.getByRole('button', { name: 'Create Status' }));
  const dialog = await screen.findByRole('dialog', { name: 'Create Ticket Status' });
  return { user, dialog };
}

async function fill(user: ReturnType<typeof userEvent.setup>, dialog: HTMLElement, name: string, order: string, state: string) {
  const d = within(dialog);
  await user.type(d.getByLabelText('Name'), name);
  await user.clear(d.getByLabelText('Order Number'));
  if (order) await user.type(d.getByLabelText('Order Number'), order);
  await user.selectOptions(d.getByLabelText('Status'), state);
}

beforeEach(() => {
  seedSession();
  vi.mocked(showToast).mockClear();
});
afterEach(() => vi.unstubAllGlobals());

describe('status list', () => {
  it('shows the empty state for a 404 answer', async () => {
    fakeTenant((req) => (req.path === '/api/ticket-status' ? { status: 404, body: { success: false, message: 'No statuses' } } : undefined));
    renderAt(`/${NICK}/ticket-status`);
    expect(await screen.findByRole('heading', { name: 'No Ticket Statuses Yet' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('0 total')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Learn More' }).getAttribute('href')).toBe('/docs');
  });

  it.each([
    [{ status: 500, body: { success: false, message: 'Database down' } }, 'Database down'],
    [{ status: 500, body: {} }, 'Failed to fetch ticket statuses'],
  ])('replaces the list with the error of %o', async (reply, text) => {
    fakeTenant((req) => (req.path === '/api/ticket-status' ? reply : undefined));
    renderAt(`/${NICK}/ticket-status`);
    expect((await screen.findByRole('alert')).textContent).toBe(text);
  });

  it('shows the rows with order, badge and paging', async () => {
    tenantWithList();
    renderAt(`/${NICK}/ticket-status`);
    const table = await screen.findByRole('table');
    const rows = within(table).getAllByRole('row');
    expect(rows.map((r) => r.textContent)).toEqual([
      'NameOrderStatusActions',
      expect.stringContaining('New1Open'),
      expect.stringContaining('Working2In Progress'),
    ]);
    expect(screen.getByText('2 total')).toBeTruthy();
    expect(screen.getByText('Page 1 of 1')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Prev' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Next' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('moves to the last page when the shown page has emptied', async () => {
    fakeTenant((req) => {
      if (req.path !== '/api/ticket-status') return undefined;
      return req.url.searchParams.get('page') === '3'
        ? { body: { success: true, data: { items: [], pagination: { total: 20, total_pages: 2 } } } }
        : { body: { success: true, data: { items: ROWS, pagination: { total: 20, total_pages: 2 } } } };
    });
    const router = renderAt(`/${NICK}/ticket-status?page=3`);
    expect(await screen.findByText('Page 2 of 2')).toBeTruthy();
    expect(router.state.location.search).toBe('?page=2');
  });

  it.each(['0', '-3', 'abc'])('refuses the order number %s without sending', async (order) => {
    const tenant = tenantWithList();
    const { user, dialog } = await openCreateDialog();
    await fill(user, dialog, 'Review', order, '1');
    await user.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    expect(showToast).toHaveBeenCalledWith('Order number must be 1 or higher', 'warning');
    expect(tenant.calls().filter((r) => r.method !== 'GET')).toHaveLength(0);
    expect(screen.getByRole('dialog', { name: 'Create Ticket Status' })).toBeTruthy();
  });

  it('asks before using a taken order number; declining sends nothing, accepting sends and reloads', async () => {
    const tenant = tenantWithList((req) => (req.method === 'POST' ? { body: { success: true, message: 'Created' } } : undefined));
    const { user, dialog } = await openCreateDialog();
    await fill(user, dialog, 'Review', '2', '1');
    await user.click(within(dialog).getByRole('button', { name: 'Save Changes' }));

    const ask = await screen.findByRole('alertdialog', { name: 'Reorder statuses' });
    expect(ask.textContent).toContain('Order number already exists. Insert here and shift other statuses down?');
    await user.click(within(ask).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(tenant.calls().filter((r) => r.method === 'POST')).toHaveLength(0);

    await user.click(within(screen.getByRole('dialog', { name: 'Create Ticket Status' })).getByRole('button', { name: 'Save Changes' }));
    await user.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Insert and shift' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Create Ticket Status' })).toBeNull());
    const posts = tenant.calls().filter((r) => r.method === 'POST');
    expect(posts).toHaveLength(1);
    expect(posts[0].path).toBe('/api/ticket-status/create');
    expect(posts[0].body).toEqual({ name: 'Review', order_number: 2, system_status: 1 });
    await waitFor(() => expect(tenant.calls().filter((r) => r.path === '/api/ticket-status')).toHaveLength(2));
  });

  it('edits through the dialog without asking about the row own order number', async () => {
    const tenant = tenantWithList((req) => {
      if (req.method === 'GET' && req.path === '/api/ticket-status/s2') return { body: { success: true, data: ROWS[1] } };
      if (req.method === 'PUT') return { body: { success: false, message: 'Name already used' } };
      return undefined;
    });
    const user = userEvent.setup();
    renderAt(`/${NICK}/ticket-status`);
    const table = await screen.findByRole('table');
    await user.click(within(table).getByRole('button', { name: 'Edit Working' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Ticket Status' });
    const d = within(dialog);
    expect((d.getByLabelText('Name') as HTMLInputElement).value).toBe('Working');
    expect((d.getByLabelText('Order Number') as HTMLInputElement).value).toBe('2');
    expect((d.getByLabelText('Status') as HTMLSelectElement).value).toBe('1');
    await user.clear(d.getByLabelText('Name'));
    await user.type(d.getByLabelText('Name'), 'Doing');
    await user.click(d.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Name already used', 'error'));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    const put = tenant.calls().find((r) => r.method === 'PUT')!;
    expect(put.path).toBe('/api/ticket-status/s2');
    expect(put.body).toEqual({ name: 'Doing', order_number: 2, system_status: 1 });
    // A refused save keeps the dialog and its input.
    expect((d.getByLabelText('Name') as HTMLInputElement).value).toBe('Doing');
  });

  it('deletes after confirming and shows the server refusal', async () => {
    let refuse = false;
    const tenant = tenantWithList((req) =>
      req.method === 'DELETE'
        ? refuse
          ? { status: 409, body: { success: false, message: 'Status is used by 3 tickets' } }
          : { body: { success: true } }
        : undefined,
    );
    const user = userEvent.setup();
    renderAt(`/${NICK}/ticket-status`);
    const table = await screen.findByRole('table');
    await user.click(within(table).getByRole('button', { name: 'Delete New' }));
    const ask = await screen.findByRole('alertdialog', { name: 'Are you sure?' });
    expect(ask.textContent).toContain('Are you sure you want to delete this status?');
    await user.click(within(ask).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(tenant.calls().filter((r) => r.path === '/api/ticket-status')).toHaveLength(2));
    expect(tenant.calls().find((r) => r.method === 'DELETE')?.path).toBe('/api/ticket-status/s1');

    refuse = true;
    await user.click(within(await screen.findByRole('table')).getByRole('button', { name: 'Delete New' }));
    await user.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Status is used by 3 tickets', 'error'));
  });
});

describe('new-status page', () => {
  it('creates with order number 1 and the organization, then returns to the list', async () => {
    const tenant = tenantWithList((req) => (req.method === 'POST' ? { body: { success: true } } : undefined));
    const user = userEvent.setup();
    const router = renderAt(`/${NICK}/ticket-status/new`);
    await user.click(await screen.findByRole('button', { name: 'Save' }));
    expect(showToast).toHaveBeenCalledWith('Name is required', 'warning');
    await user.type(screen.getByLabelText('Name'), 'Escalated');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/${NICK}/ticket-status`));
    expect(tenant.calls().find((r) => r.method === 'POST')?.body).toEqual({
      name: 'Escalated',
      order_number: 1,
      organization_id: ORG_ID,
      system_status: null,
    });
  });

  it('refuses to send without an access token', async () => {
    localStorage.removeItem('access_token');
    const tenant = tenantWithList();
    const user = userEvent.setup();
    renderAt(`/${NICK}/ticket-status/new`);
    await user.type(await screen.findByLabelText('Name'), 'Escalated');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect(showToast).toHaveBeenCalledWith('Authentication token missing', 'error');
    expect(tenant.calls()).toHaveLength(0);
  });
});

describe('edit-status page', () => {
  it('sends the loaded order and entry state with the edited fields', async () => {
    let reply = { status: 500, body: {} as object };
    const tenant = fakeTenant((req) => {
      if (req.method === 'GET') return { body: { success: true, data: { id: 's9', name: 'Hold', system_status: 2 } } };
      if (req.method === 'PUT') return reply;
      return undefined;
    });
    const user = userEvent.setup();
    const router = renderAt(`/${NICK}/ticket-status/s9`);
    const name = (await screen.findByLabelText('Name')) as HTMLInputElement;
    expect(name.value).toBe('Hold');
    expect((screen.getByLabelText('Status') as HTMLSelectElement).value).toBe('2');
    await user.selectOptions(screen.getByLabelText('Status'), '3');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Failed (500)');
    expect(tenant.calls().find((r) => r.method === 'PUT')?.body).toEqual({
      entry_status: 0,
      name: 'Hold',
      order_number: 0,
      organization_id: ORG_ID,
      system_status: 3,
    });

    reply = { status: 200, body: { success: true } };
    await user.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/${NICK}/ticket-status`));
    expect(showToast).toHaveBeenCalledWith('Ticket updated successfully', 'success');
  });

  it('shows the load failure', async () => {
    fakeTenant(() => ({ status: 404, body: { success: false } }));
    renderAt(`/${NICK}/ticket-status/zzz`);
    expect((await screen.findByRole('alert')).textContent).toBe('Failed to load ticket');
  });
});
