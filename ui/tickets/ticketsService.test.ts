import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { tickets } from './ticketsService';
import { ticketStatuses } from './statuses/ticketStatusService';
import { fakeTenant, NICK, ORG_ID, SERVER, seedSession } from './testing/fakeTenant';

beforeEach(seedSession);
afterEach(() => vi.unstubAllGlobals());

describe('tickets service', () => {
  it('lists with the organization, filter, sort and advanced parameters', async () => {
    const tenant = fakeTenant(() => ({ body: { success: true, data: { items: [], pagination: { total: 0 } } } }));
    const answer = await tickets.list(NICK, 'my_tickets', 2, 10, {
      ticket_status_ids: ['a', 'b'],
      cf_rows: [{ field_definition_id: 'f1', value: 'x', field_type: 'text' }],
      sla_policy_id: '',
    });
    expect(answer.status).toBe(200);
    const url = tenant.requests[0].url;
    expect(url.origin).toBe(SERVER);
    expect(url.pathname).toBe('/api/tickets');
    expect([...url.searchParams.keys()].filter((k) => k !== 'organization_id')).toEqual([
      'page',
      'limit',
      'filter_type',
      'sort_by',
      'sort_order',
      'ticket_status_ids',
      'cf_filters',
    ]);
    expect(url.searchParams.get('organization_id')).toBe(ORG_ID);
    expect(url.searchParams.get('sort_by')).toBe('last_message_at');
    expect(url.searchParams.get('sort_order')).toBe('desc');
    expect(url.searchParams.get('ticket_status_ids')).toBe('a,b');
    expect(JSON.parse(url.searchParams.get('cf_filters')!)).toEqual([{ field_definition_id: 'f1', value: 'x', op: 'ilike' }]);
  });

  it.each([
    ['search', () => tickets.search(NICK, 'print er', 'all', 1, 10), 'GET', '/api/tickets/search', { q: 'print er', filter_type: 'all' }],
    ['counts', () => tickets.counts(NICK), 'GET', '/api/tickets/counts', {}],
    ['unread', () => tickets.unread(NICK), 'GET', '/api/tickets/unread', { page: '1', limit: '10' }],
    ['get', () => tickets.get(NICK, 't/1'), 'GET', '/api/tickets/t%2F1', {}],
    ['create', () => tickets.create(NICK, { title: 'x' }), 'POST', '/api/tickets', {}],
    ['createFromContact', () => tickets.createFromContact(NICK, 'c1', {}), 'POST', '/api/tickets/contact/c1', {}],
    ['contactTickets', () => tickets.contactTickets(NICK, 'c1', 1, 5), 'GET', '/api/tickets/contact/c1', { limit: '5' }],
    ['organizationTickets', () => tickets.organizationTickets(NICK, 'k1', 1, 5), 'GET', '/api/tickets/organization/k1', {}],
    ['update', () => tickets.update(NICK, 't1', { priority: 2 }), 'PUT', '/api/tickets/t1', {}],
    ['markAsRead', () => tickets.markAsRead(NICK, 't1'), 'PUT', '/api/tickets/t1/read', {}],
    ['open', () => tickets.open(NICK, 't1'), 'POST', '/api/tickets/t1/open', {}],
    ['assign', () => tickets.assign(NICK, 't1', 'a1'), 'PUT', '/api/tickets/t1/assign/a1', {}],
    ['assignSelf', () => tickets.assignSelf(NICK, 't1'), 'POST', '/api/tickets/t1/assign-self', {}],
    ['updateStatus', () => tickets.updateStatus(NICK, 't1', 's1'), 'PUT', '/api/tickets/t1/status/s1', {}],
    ['statusHistory', () => tickets.statusHistory(NICK, 't1'), 'GET', '/api/tickets/t1/status-history', {}],
    ['getNextTicket', () => tickets.getNextTicket(NICK), 'GET', '/api/tickets/next-number', {}],
    [
      'report',
      () => tickets.report(NICK, { priority: ' ', created_after: ' 2024-01-01 ' }),
      'GET',
      '/api/tickets/report',
      { page: '1', limit: '100', created_after: '2024-01-01' },
    ],
    ['status list', () => ticketStatuses.list(NICK, 3, 10), 'GET', '/api/ticket-status', { page: '3', limit: '10' }],
    ['status filter', () => ticketStatuses.filter(NICK, 1, 50), 'GET', '/api/ticket-status/filter', { limit: '50' }],
    ['status create', () => ticketStatuses.create(NICK, { name: 'x', order_number: 1, system_status: 0 }), 'POST', '/api/ticket-status/create', {}],
    ['status update', () => ticketStatuses.update(NICK, 's1', { name: 'x', order_number: 1, system_status: 0 }), 'PUT', '/api/ticket-status/s1', {}],
    ['status delete', () => ticketStatuses.delete(NICK, 's1'), 'DELETE', '/api/ticket-status/s1', {}],
  ] as const)('%s sends %s', async (_name, call, method, path, query) => {
    const tenant = fakeTenant(() => ({ body: { success: true } }));
    await call();
    const [req] = tenant.requests;
    expect(req.method).toBe(method);
    expect(req.path).toBe(path);
    expect(req.url.searchParams.get('organization_id')).toBe(ORG_ID);
    for (const [k, v] of Object.entries(query)) expect(req.url.searchParams.get(k)).toBe(v);
  });

  it('leaves empty report options out', async () => {
    const tenant = fakeTenant(() => ({ body: {} }));
    await tickets.report(NICK, { priority: ' ', filter_type: '' });
    expect(tenant.requests[0].url.searchParams.has('priority')).toBe(false);
    expect(tenant.requests[0].url.searchParams.has('filter_type')).toBe(false);
  });

  it.each([
    ['contactTickets', () => tickets.contactTickets(NICK, 'c1', 1, 5)],
    ['organizationTickets', () => tickets.organizationTickets(NICK, 'k1', 1, 5)],
  ] as const)('%s reads its rows as tickets and keeps the message of a failure', async (_name, call) => {
    fakeTenant(() => ({ body: { success: true, data: { items: [{ id: 12, contact: { id: 'c1', display_name: 'Ann' }, unread_count: '-1' }] } } }));
    const [row] = (await call()).value;
    expect([row.id, row.contact_id, row.contact_name, row.unread_count, row.created_by_name]).toEqual(['12', 'c1', 'Ann', 0, 'Unknown']);
    fakeTenant(() => ({ status: 500, body: { success: false, message: 'Down' } }));
    const failed = await call();
    expect([failed.success, failed.body.message, failed.value]).toEqual([false, 'Down', []]);
  });

  it('reads a status record from data or from the body itself', async () => {
    fakeTenant((req) => ({
      body: req.path.endsWith('/s1') ? { success: true, data: { id: 's1', name: 'Open', order_number: '2' } } : { id: 7, name: 'Bare' },
    }));
    expect((await ticketStatuses.get(NICK, 's1')).value).toMatchObject({ id: 's1', name: 'Open', order_number: 2 });
    expect((await ticketStatuses.get(NICK, 's2')).value).toMatchObject({ id: '7', name: 'Bare' });
  });

  it('sends JSON bodies', async () => {
    const tenant = fakeTenant(() => ({ body: { success: true } }));
    await tickets.update(NICK, 't1', { status_id: 's2' });
    expect(tenant.requests[0].body).toEqual({ status_id: 's2' });
  });

  it('fails with "Organization not found" before any request', async () => {
    const tenant = fakeTenant(() => ({ body: {} }));
    await expect(tickets.get('nobody', 't1')).rejects.toThrow('Organization not found');
    expect(tenant.requests).toHaveLength(0);
  });

  it('can be aborted', async () => {
    fakeTenant(() => ({ body: {} }));
    const controller = new AbortController();
    controller.abort();
    await expect(tickets.list(NICK, 'all', 1, 10, undefined, { signal: controller.signal })).rejects.toMatchObject({ name: 'AbortError' });
  });

  it('reads a non-JSON body as an empty envelope and keeps the status', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('<html>oops</html>', { status: 502 })),
    );
    const answer = await tickets.counts(NICK);
    expect(answer.status).toBe(502);
    expect(answer.success).toBe(false);
    expect(answer.body).toEqual({});
  });
});
