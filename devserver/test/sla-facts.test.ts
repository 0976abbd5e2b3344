import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { SLA_OVER_SQL } from '../src/db/slaClock';
import { unreadBy } from '../src/db/unread';
import type { DevServer } from '../src/server';
import { SLA_ELAPSED_SQL } from '../src/tenant/sla';
import { call, directory, orgToken, signIn, start } from './helpers';

// The lists, counts, dashboard and watch read each ticket's stored clock instants and the stored
// unread rows; the ticket answers work the clocks out from the status history and the unread
// state from the messages and read marks. After every kind of write the two must say the same,
// now and later, for every ticket and agent of the organization.
const MIN = 60_000;
let s: DevServer;
let nw: { id: string; server_url: string };

async function api(path: string, o: Parameters<typeof call>[1] = {}, username = 'demo') {
  // Moving the clock ages tokens too, so every call signs in afresh.
  const t = await signIn(s, username);
  const token = await orgToken(nw.server_url, nw.id, t.access);
  const r = await call(`${nw.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${nw.id}`, { token, ...o });
  expect(r.status, `${o.method ?? (o.body ? 'POST' : 'GET')} ${path}: ${JSON.stringify(r.body)}`).toBeLessThan(300);
  return r.body.data;
}
const advance = (minutes: number) => call(`${s.authUrl}/__test__/clock`, { body: { advance_ms: minutes * MIN } });

/** Tickets whose stored instants give another distance to a target than the clocks do at `now`. */
function disagreeing(now: number) {
  return s.ctx.store.all<Record<string, unknown>>(
    `SELECT * FROM (
       SELECT t.ticket_number,
         ${SLA_ELAPSED_SQL.response} - p.response_time * 60000 AS response, ${SLA_OVER_SQL.response} AS stored_response,
         ${SLA_ELAPSED_SQL.resolution} - p.resolution_time * 60000 AS resolution, ${SLA_OVER_SQL.resolution} AS stored_resolution
       FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id LEFT JOIN sla_policies p ON p.id = t.sla_policy_id
       WHERE t.org_id = @org)
     WHERE response IS NOT stored_response OR resolution IS NOT stored_resolution`,
    { org: nw.id, now },
  );
}

/** Ticket and agent pairs whose stored unread row says otherwise than the messages and read marks. */
function unreadDisagreeing() {
  return s.ctx.store.all<Record<string, unknown>>(
    `SELECT * FROM (
       SELECT t.ticket_number, a.name, ${unreadBy('a.id')} AS unread,
         EXISTS (SELECT 1 FROM ticket_unread u WHERE u.agent_id = a.id AND u.ticket_id = t.id) AS stored
       FROM tickets t JOIN agents a ON a.org_id = t.org_id WHERE t.org_id = @org)
     WHERE unread <> stored`,
    { org: nw.id },
  );
}

function expectAgreement() {
  const now = s.ctx.clock.now();
  for (const later of [0, 1, 59 * MIN, 26 * 60 * MIN, 40 * 24 * 60 * MIN]) expect(disagreeing(now + later)).toEqual([]);
  expect(unreadDisagreeing()).toEqual([]);
}

let statuses: { id: string; name: string; system_status: number }[];
const statusOf = (system: number) => statuses.find((x) => x.system_status === system)!.id;
let ticket: string;
let other: string;
let policy: string;
let remapped: string;
let reply: string;

beforeAll(async () => {
  s = await start();
  const t = await signIn(s);
  nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
  statuses = (await api('/api/ticket-status?limit=50')).items;
  policy = (
    await api('/api/sla-policies', {
      body: { name: 'Facts', priority: 2, response_time: 30, resolution_time: 240, warn_before_minutes: 20, only_in_business_hours: false },
    })
  ).id;
});
afterAll(() => s.close());

describe('stored SLA instants and unread rows', () => {
  it('hold for the seeded tickets', () => {
    expect(s.ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM ticket_unread')!.n).toBeGreaterThan(0);
    expect(s.ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM tickets WHERE sla_response_due_at IS NOT NULL')!.n).toBeGreaterThan(0);
    expect(s.ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM tickets WHERE sla_resolution_left_ms IS NOT NULL')!.n).toBeGreaterThan(0);
    expectAgreement();
  });

  // Each step runs 17 minutes after the one before, on the tickets the earlier steps left.
  it.each<[string, () => Promise<unknown>]>([
    [
      'a new ticket',
      async () => (
        (ticket = (await api('/api/tickets', { body: { title: 'Facts one', priority: 2 } })).id),
        (other = (await api('/api/tickets', { body: { title: 'Facts two', priority: 2 } })).id)
      ),
    ],
    ['an agent reply (the first response)', () => api(`/api/chat/${ticket}/messages`, { body: { content: 'On it' } })],
    ['a read mark', () => api(`/api/tickets/${ticket}/read`, { method: 'PUT' })],
    ['a message from another agent', async () => (reply = (await api(`/api/chat/${ticket}/messages`, { body: { content: 'Seen this before' } }, 'lena')).id)],
    ['a deleted message', () => api(`/api/organizations/${nw.id}/tickets/${ticket}/messages/${reply}`, { method: 'DELETE' }, 'lena')],
    [
      'a new agent',
      async () => {
        const agents = (await api(`/api/organizations/${nw.id}/agent?page=1&limit=100`)).items as { role_id: string }[];
        await api(`/api/organizations/${nw.id}/agent`, {
          body: { email: 'Kenji@Harbor.test', role_id: agents.find((a) => a.role_id)!.role_id, participant_type: 1 },
        });
      },
    ],
    ['waiting for the customer', () => api(`/api/tickets/${ticket}/status/${statusOf(2)}`, { method: 'PUT' })],
    ['back from waiting', () => api(`/api/tickets/${ticket}/status/${statusOf(1)}`, { method: 'PUT' })],
    ['a status set through the ticket update', () => api(`/api/tickets/${other}`, { method: 'PUT', body: { status_id: statusOf(2) } })],
    ['a reassignment', () => api(`/api/tickets/${other}/assign-self`, { method: 'POST' })],
    ['resolved', () => api(`/api/tickets/${ticket}/status/${statusOf(3)}`, { method: 'PUT' })],
    ['reopened', () => api(`/api/tickets/${ticket}/status/${statusOf(0)}`, { method: 'PUT' })],
    ['a bulk status change', () => api('/api/tickets/bulk/status', { body: { ticket_ids: [ticket, other], status_id: statusOf(1) } })],
    ['a priority that moves the ticket to another policy', () => api(`/api/tickets/${other}`, { method: 'PUT', body: { priority: 0 } })],
    [
      'edited policy targets',
      () =>
        api(`/api/sla-policies/${policy}`, {
          method: 'PUT',
          body: { name: 'Facts', priority: 2, response_time: 5, resolution_time: 50, warn_before_minutes: 20, only_in_business_hours: false },
        }),
    ],
    [
      'a status definition remapped to waiting',
      async () => {
        remapped = (await api('/api/ticket-status/create', { body: { name: 'On hold', order_number: 9, system_status: 1 } })).id;
        await api(`/api/tickets/${ticket}/status/${remapped}`, { method: 'PUT' });
        await advance(17);
        await api(`/api/ticket-status/${remapped}`, { method: 'PUT', body: { name: 'On hold', order_number: 9, system_status: 2 } });
      },
    ],
    [
      'a status definition removed from the history',
      async () => {
        await api(`/api/tickets/${ticket}/status/${statusOf(1)}`, { method: 'PUT' });
        await api(`/api/ticket-status/${remapped}`, { method: 'DELETE' });
      },
    ],
    ['a deleted policy', () => api(`/api/sla-policies/${policy}`, { method: 'DELETE' })],
  ])('after %s', async (_name, write) => {
    await advance(17);
    await write();
    expectAgreement();
  });
});
