import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, seedSession, type FakeReply, type FakeRequest } from '../tickets/testing/fakeTenant';
import { Component as ContactViewPage } from '../shell/contact-views/ContactViewPage';
import { renderRoutes } from '../tickets/testing/renderRoutes';

const STATUSES = [
  { id: 's-open', name: 'Open' },
  { id: 's-prog', name: 'In Progress' },
];
const TICKETS = [
  {
    id: 't1',
    ticket_number: 'NW-1001',
    title: 'Printer jams',
    description: 'Paper tray',
    ticket_status_name: 'OPEN',
    priority: 2,
    created_at: '2025-03-01T10:00:00Z',
  },
  { id: 't2', ticket_number: 'NW-1002', title: 'Refund', description: 'Order 55', status_name: 'In Progress', priority: 0, created_at: '2025-03-02T10:00:00Z' },
  { id: 't3', ticket_number: 'NW-1003', title: 'Login fails', description: 'Portal', priority: 3, created_at: '2025-03-03T10:00:00Z' },
];
const CUSTOMERS = [
  { id: 'cu1', type: 1, code: 'CUST-00001', display_name: 'Acme Robotics' },
  { id: 'c1', type: 1, code: 'CONT-00001', display_name: 'Self' },
  { id: 'cu2', type: 1, code: 'CUST-00002', display_name: '', name: 'Bluewave' },
];

function overviewOf(id: string, recent: unknown[] = []) {
  return {
    success: true,
    data: {
      display_name: id === 'c1' ? 'Maya Novak' : 'Ben Costa',
      company_name: 'Acme Robotics',
      primary_email: `${id}@acme.example`,
      primary_phone: '+44 7700 900123',
      entry_status: id === 'c1' ? 0 : 1,
      stats: { total_tickets: 3, open_tickets: 2, bugs_raised: 1, last_activity: '2 hours ago' },
      recent_tickets: recent,
    },
  };
}

/** The tenant of the view: records c1 and c2; `extra` answers first. */
function tenant(extra: (req: FakeRequest) => FakeReply | undefined = () => undefined) {
  return fakeTenant((req) => {
    const own = extra(req);
    if (own) return own;
    const overview = /^\/api\/contacts\/overview\/(.+)$/.exec(req.path);
    if (overview) return { body: overviewOf(overview[1]) };
    if (req.path.startsWith('/api/tickets/contact/') && req.method === 'GET')
      return { body: { success: true, data: { items: TICKETS, pagination: { total: 3 } } } };
    if (req.path.startsWith('/api/associated-contacts/contact/'))
      return {
        body: {
          success: true,
          data: [
            {
              id: 'a1',
              contact_id: 'cu1',
              associated_id: 'c1',
              related_name: 'Manager',
              contact: { display_name: 'Acme Robotics', email: 'hello@acme.example' },
            },
          ],
        },
      };
    if (req.path === '/api/ticket-status') return { body: { success: true, data: { items: STATUSES } } };
    if (req.path === '/api/contacts/filter' || req.path === '/api/contacts/search')
      return { body: { success: true, data: { items: CUSTOMERS, pagination: { total: 3 } } } };
    return undefined;
  });
}

function renderAt(path: string) {
  return renderRoutes(
    [
      { path: '/:organization_nickname/contacts/view', Component: ContactViewPage },
      { path: '/:organization_nickname/contacts', Component: () => <p>contacts list</p> },
      { path: '/:organization_nickname/organizations', Component: () => <p>organizations list</p> },
    ],
    path,
  );
}

const byPath = (reqs: FakeRequest[], prefix: string) => reqs.filter((r) => r.path.startsWith(prefix));

beforeEach(seedSession);
afterEach(() => vi.unstubAllGlobals());

describe('contact view', () => {
  it('loads the record, its tickets and associations, and the statuses and customers for the dialog', async () => {
    const t = tenant();
    renderAt(`/${NICK}/contacts/view?id=c1`);
    expect(await screen.findByRole('heading', { name: 'Maya Novak' })).toBeTruthy();
    expect(screen.getByText('Active')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'c1@acme.example' }).getAttribute('href')).toBe('mailto:c1@acme.example');
    expect(screen.getByRole('link', { name: '+44 7700 900123' }).getAttribute('href')).toBe('tel:+447700900123');
    await waitFor(() => expect(byPath(t.calls(), '/api/associated-contacts/contact/c1')).toHaveLength(1));
    const calls = t.calls();
    expect(byPath(calls, '/api/tickets/contact/c1')[0].url.searchParams.get('limit')).toBe('100');
    expect(byPath(calls, '/api/ticket-status')[0].url.searchParams.get('limit')).toBe('100');
    expect(Object.fromEntries(byPath(calls, '/api/contacts/filter')[0].url.searchParams)).toMatchObject({ types: '1', page: '1', limit: '10' });
    for (const [label, value] of [
      ['Total Tickets', '3'],
      ['Open Tickets', '2'],
      ['Bugs Raised', '1'],
      ['Last Activity', '2 hours ago'],
    ])
      expect(screen.getByText(label).nextElementSibling!.textContent).toBe(value);
  });

  it.each([
    [`?id=c1&from=${encodeURIComponent('/acme/organizations?page=2')}`, 'organizations list', '/acme/organizations'],
    ['?id=c1', 'contacts list', '/acme/contacts'],
    [`?id=c1&from=${encodeURIComponent('https://elsewhere.example/')}`, 'contacts list', '/acme/contacts'],
  ])('goes back from %s to the %s', async (query, text, path) => {
    const user = userEvent.setup();
    tenant();
    const router = renderAt(`/${NICK}/contacts/view${query}`);
    await user.click(await screen.findByRole('button', { name: 'Back to Contacts' }));
    expect(await screen.findByText(text)).toBeTruthy();
    expect(router.state.location.pathname).toBe(path);
  });

  it.each([
    [0, 'Active'],
    [1, 'Inactive'],
    [7, 'Inactive'],
    [undefined, 'Inactive'],
  ])('shows the status badge for entry_status %s as %s', async (status, badge) => {
    tenant((req) => {
      if (!req.path.startsWith('/api/contacts/overview/')) return undefined;
      const body = overviewOf('c1');
      return { body: { ...body, data: { ...body.data, entry_status: status } } };
    });
    renderAt(`/${NICK}/contacts/view?id=c1`);
    expect(await screen.findByRole('heading', { name: 'Maya Novak' })).toBeTruthy();
    expect(screen.getByText(badge)).toBeTruthy();
  });

  it('shows "No recent tickets found." while the Tickets tab still lists tickets', async () => {
    const user = userEvent.setup();
    tenant();
    renderAt(`/${NICK}/contacts/view?id=c1`);
    expect(await screen.findByText('No recent tickets found.')).toBeTruthy();
    await user.click(screen.getByRole('tab', { name: 'Tickets' }));
    const table = await screen.findByRole('table', { name: 'Contact tickets' });
    expect(within(table).getAllByRole('row')).toHaveLength(4);
    // A missing status reads "Open"; priorities by name.
    expect(within(table).getAllByRole('row')[3].textContent).toContain('Login failsNW-1003OpenUrgent');
  });

  it('reloads everything for another record and shows its Overview', async () => {
    const user = userEvent.setup();
    const t = tenant();
    const router = renderAt(`/${NICK}/contacts/view?id=c1&tab=tickets`);
    expect((await screen.findByRole('tab', { name: 'Tickets' })).getAttribute('aria-selected')).toBe('true');
    await screen.findByRole('table', { name: 'Contact tickets' });
    await user.click(screen.getByRole('tab', { name: 'Associated Contacts' }));

    await router.navigate(`/${NICK}/contacts/view?id=c2`);
    expect(await screen.findByRole('heading', { name: 'Ben Costa' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Overview' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('Inactive')).toBeTruthy();
    await waitFor(() => expect(byPath(t.calls(), '/api/associated-contacts/contact/c2')).toHaveLength(1));
    expect(byPath(t.calls(), '/api/contacts/overview/c2')).toHaveLength(1);
    expect(byPath(t.calls(), '/api/tickets/contact/c2')).toHaveLength(1);
    // Statuses and customers belong to the screen, not to the record.
    expect(byPath(t.calls(), '/api/ticket-status')).toHaveLength(1);
  });

  it('filters tickets on the client: status in any case, priority, text; Clear restores all rows', async () => {
    const user = userEvent.setup();
    tenant();
    const router = renderAt(`/${NICK}/contacts/view?id=c1&from=${encodeURIComponent('/acme/contacts?page=2')}`);
    await user.click(await screen.findByRole('tab', { name: 'Tickets' }));
    // Choosing Tickets is written to the address in place, keeping the return path.
    expect(router.state.location.search).toBe(`?id=c1&tab=tickets&from=${encodeURIComponent('/acme/contacts?page=2')}`);
    const rows = () =>
      within(screen.getByRole('table', { name: 'Contact tickets' }))
        .getAllByRole('row')
        .slice(1)
        .map((r) => (r as HTMLTableRowElement).cells[1].textContent);
    await waitFor(() => expect(screen.getByRole('option', { name: 'Open' })).toBeTruthy());

    await user.selectOptions(screen.getByRole('combobox', { name: 'Status filter' }), 'Open');
    expect(rows()).toEqual(['NW-1001', 'NW-1003']);
    expect(screen.getByText('Status: Open')).toBeTruthy();
    await user.selectOptions(screen.getByRole('combobox', { name: 'Priority filter' }), 'Urgent');
    expect(rows()).toEqual(['NW-1003']);
    await user.click(screen.getByRole('button', { name: 'Remove Priority: Urgent' }));
    expect(rows()).toEqual(['NW-1001', 'NW-1003']);

    await user.type(screen.getByRole('searchbox', { name: 'Search tickets' }), 'refund');
    expect(await screen.findByText('No tickets match the selected filters.')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Clear' }));
    expect(rows()).toEqual(['NW-1001', 'NW-1002', 'NW-1003']);
    expect(screen.queryByRole('button', { name: 'Clear' })).toBeNull();

    await user.type(screen.getByRole('searchbox', { name: 'Search tickets' }), 'order 55');
    await waitFor(() => expect(rows()).toEqual(['NW-1002']));
  });

  it('creates a ticket for the contact and reloads its tickets; a refusal keeps the dialog filled', async () => {
    const user = userEvent.setup();
    let refuse = true;
    const t = tenant((req) =>
      req.method === 'POST' && req.path === '/api/tickets/contact/c1'
        ? refuse
          ? { status: 400, body: { success: false, message: 'Invalid request: title is required' } }
          : { status: 201, body: { success: true, data: { id: 'new' } } }
        : undefined,
    );
    renderAt(`/${NICK}/contacts/view?id=c1&tab=tickets`);
    await user.click(await screen.findByRole('button', { name: 'New Ticket' }));
    const dialog = await screen.findByRole('dialog', { name: 'Create New Ticket' });
    const d = within(dialog);
    await waitFor(() => expect((d.getByLabelText('Status') as HTMLSelectElement).selectedOptions[0].textContent).toBe('Open'));
    expect((d.getByLabelText('Status') as HTMLSelectElement).disabled).toBe(true);

    await user.type(d.getByPlaceholderText('TKT-001'), 'TKT-9');
    await user.type(d.getByPlaceholderText('Brief summary of the issue'), 'Broken badge');
    await user.click(d.getByRole('button', { name: 'Save Ticket' }));
    expect(await d.findByRole('alert')).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Create New Ticket' })).toBeTruthy();
    expect((d.getByPlaceholderText('Brief summary of the issue') as HTMLInputElement).value).toBe('Broken badge');
    expect(t.calls().filter((r) => r.method === 'POST')[0].body).toEqual({
      title: 'Broken badge',
      description: '',
      priority: 0,
      ticket_status_id: 's-open',
      ticket_number: 'TKT-9',
    });

    refuse = false;
    await user.selectOptions(d.getByLabelText('Priority'), 'High');
    await user.click(d.getByRole('button', { name: 'Organization' }));
    const search = await screen.findByRole('searchbox', { name: 'Search organization…' });
    await waitFor(() => expect(document.activeElement).toBe(search));
    await user.type(search, 'ac');
    await waitFor(() => expect(byPath(t.calls(), '/api/contacts/filter').at(-1)!.url.searchParams.get('q')).toBe('ac'));
    await user.click(await screen.findByRole('button', { name: 'CUST-00001 - Acme Robotics' }));
    expect(d.getByRole('button', { name: 'Organization' }).textContent).toBe('CUST-00001 - Acme Robotics');
    const before = byPath(t.calls(), '/api/tickets/contact/c1').filter((r) => r.method === 'GET').length;
    await user.click(d.getByRole('button', { name: 'Save Ticket' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Create New Ticket' })).toBeNull());
    expect(t.calls().filter((r) => r.method === 'POST')[1].body).toMatchObject({ priority: 2, customer_id: 'cu1', ticket_status_id: 's-open' });
    await waitFor(() => expect(byPath(t.calls(), '/api/tickets/contact/c1').filter((r) => r.method === 'GET').length).toBe(before + 1));
  });

  it('sends no status when the workspace has none named open', async () => {
    const user = userEvent.setup();
    const t = tenant((req) => {
      if (req.path === '/api/ticket-status') return { body: { success: true, data: { items: [{ id: 's-new', name: 'New' }] } } };
      if (req.method === 'POST') return { status: 201, body: { success: true } };
      return undefined;
    });
    renderAt(`/${NICK}/contacts/view?id=c1&tab=tickets`);
    await user.click(await screen.findByRole('button', { name: 'New Ticket' }));
    const d = within(await screen.findByRole('dialog', { name: 'Create New Ticket' }));
    expect(d.getByLabelText('Status').textContent).toBe('Select status');
    await user.click(d.getByRole('button', { name: 'Save Ticket' }));
    await waitFor(() => expect(t.calls().filter((r) => r.method === 'POST')).toHaveLength(1));
    expect(t.calls().find((r) => r.method === 'POST')!.body).not.toHaveProperty('ticket_status_id');
  });

  it('adds an association with a customer other than the viewed record, and deletes one after confirming', async () => {
    const user = userEvent.setup();
    const t = tenant((req) => (req.method === 'POST' || req.method === 'DELETE' ? { body: { success: true } } : undefined));
    renderAt(`/${NICK}/contacts/view?id=c1`);
    await user.click(await screen.findByRole('tab', { name: 'Associated Contacts' }));
    expect(await screen.findByText('Manager')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: 'Add New' }));
    const d = within(await screen.findByRole('dialog', { name: 'Add Associated Contact' }));
    await user.click(d.getByRole('button', { name: 'Save' }));
    expect(t.calls().some((r) => r.method === 'POST')).toBe(false);

    await user.click(d.getByRole('button', { name: 'Contact' }));
    const list = await screen.findByRole('listbox', { name: 'Contact' });
    await waitFor(() => expect(within(list).getAllByRole('option')).toHaveLength(2));
    expect(list.textContent).not.toContain('Self');
    expect(list.textContent).toContain('CUST-00002 - Bluewave');
    await user.type(screen.getByRole('searchbox', { name: 'Search contact…' }), 'blue');
    await waitFor(() => expect(byPath(t.calls(), '/api/contacts/search').at(-1)?.url.searchParams.get('q')).toBe('blue'));
    await user.click(within(screen.getByRole('listbox', { name: 'Contact' })).getByRole('button', { name: 'CUST-00002 - Bluewave' }));
    await user.type(d.getByPlaceholderText('e.g. Manager, Spouse, Colleague'), 'Supplier rep');
    await user.click(d.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(t.calls().find((r) => r.method === 'POST')!.body).toEqual({ contact_id: 'c1', associated_id: 'cu2', related_name: 'Supplier rep' });

    await user.click(screen.getByRole('button', { name: 'Delete Acme Robotics' }));
    const confirm = await screen.findByRole('alertdialog');
    expect(confirm.textContent).toContain('Are you sure you want to delete this association?');
    await user.click(within(confirm).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(t.calls().find((r) => r.method === 'DELETE')?.path).toBe('/api/associated-contacts/a1'));
    await waitFor(() => expect(byPath(t.calls(), '/api/associated-contacts/contact/c1').length).toBe(3));
  });
});

describe('organization view', () => {
  const PEOPLE = [{ id: 'p1', type: 0, code: 'CONT-00007', display_name: 'Ines Ortega' }];
  function orgTenant() {
    return fakeTenant((req) => {
      if (req.path === '/api/contacts/overview/o1')
        return {
          body: {
            success: true,
            data: { ...overviewOf('o1').data, display_name: 'ACME display', company_name: 'Acme Robotics', logo_url: 'http://x/acme.png' },
          },
        };
      if (req.path === '/api/tickets/organization/o1') return { body: { success: true, data: { items: TICKETS, pagination: { total: 3 } } } };
      if (req.path === '/api/ticket-status') return { body: { success: true, data: { items: STATUSES } } };
      if (req.path === '/api/contacts/filter' || req.path === '/api/contacts/search')
        return { body: { success: true, data: { items: PEOPLE, pagination: { total: 1 } } } };
      if (req.method === 'POST') return { status: 201, body: { success: true, data: { id: 'new' } } };
      if (req.path.startsWith('/api/associated-contacts/contact/')) return { body: { success: true, data: [] } };
      return undefined;
    });
  }
  const renderOrg = async (path: string) => {
    const { Component } = await import('../shell/contact-views/OrganizationViewPage');
    return renderRoutes(
      [
        { path: '/:organization_nickname/organizations/view', Component },
        { path: '/:organization_nickname/organizations', Component: () => <p>organizations list</p> },
      ],
      path,
    );
  };

  it("opens on the overview with the logo and company name, and lists the organization's tickets", async () => {
    const t = orgTenant();
    const router = await renderOrg(`/${NICK}/organizations/view?id=o1&tab=tickets`);
    expect(await screen.findByRole('heading', { name: 'Acme Robotics' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Overview' }).getAttribute('aria-selected')).toBe('true');
    expect(document.querySelector('header img')?.getAttribute('src')).toBe('http://x/acme.png');
    await waitFor(() => expect(byPath(t.calls(), '/api/tickets/organization/o1')).toHaveLength(1));
    expect(byPath(t.calls(), '/api/tickets/organization/o1')[0].url.searchParams.get('limit')).toBe('50');
    expect(byPath(t.calls(), '/api/ticket-status')[0].url.searchParams.get('limit')).toBe('50');
    expect(byPath(t.calls(), '/api/tickets/contact/')).toHaveLength(0);
    await userEvent.click(screen.getByRole('button', { name: 'Back to Organizations' }));
    expect(router.state.location.pathname).toBe(`/${NICK}/organizations`);
  });

  it('creates a ticket for the organization with a chosen contact, and reloads tickets and overview', async () => {
    const user = userEvent.setup();
    const t = orgTenant();
    await renderOrg(`/${NICK}/organizations/view?id=o1`);
    await user.click(await screen.findByRole('tab', { name: 'Tickets' }));
    await user.click(await screen.findByRole('button', { name: 'New Ticket' }));
    const d = within(await screen.findByRole('dialog', { name: 'Create New Ticket' }));
    await user.type(d.getByPlaceholderText('Brief summary of the issue'), 'Dock door');
    await user.click(d.getByRole('button', { name: 'Contact' }));
    await user.type(await screen.findByRole('searchbox', { name: 'Search contact…' }), 'in');
    await waitFor(() => expect(byPath(t.calls(), '/api/contacts/search').at(-1)!.url.searchParams.get('types')).toBe('0'));
    await user.click(await screen.findByRole('button', { name: 'CONT-00007 - Ines Ortega' }));
    const overviews = byPath(t.calls(), '/api/contacts/overview/o1').length;
    await user.click(d.getByRole('button', { name: 'Save Ticket' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Create New Ticket' })).toBeNull());
    const post = t.calls().find((r) => r.method === 'POST')!;
    expect(post.path).toBe('/api/tickets');
    expect(post.body).toMatchObject({ title: 'Dock door', customer_id: 'o1', contact_id: 'p1', ticket_status_id: 's-open' });
    await waitFor(() => expect(byPath(t.calls(), '/api/contacts/overview/o1').length).toBe(overviews + 1));
  });

  it('associates a person, the workspace named in the body', async () => {
    const user = userEvent.setup();
    const t = orgTenant();
    await renderOrg(`/${NICK}/organizations/view?id=o1`);
    await user.click(await screen.findByRole('tab', { name: 'Associated Contacts' }));
    await user.click(await screen.findByRole('button', { name: 'Add New' }));
    const d = within(await screen.findByRole('dialog', { name: 'Add Associated Contact' }));
    await user.click(d.getByRole('button', { name: 'Contact' }));
    await user.click(await screen.findByRole('button', { name: 'CONT-00007 - Ines Ortega' }));
    expect(byPath(t.calls(), '/api/contacts/filter').at(-1)!.url.searchParams.get('types')).toBe('0');
    await user.click(d.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(t.calls().some((r) => r.method === 'POST')).toBe(true));
    expect(t.calls().find((r) => r.method === 'POST')!.body).toEqual({ contact_id: 'o1', associated_id: 'p1', related_name: '', organization_id: 'org-1' });
  });
});
