import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { newId } from '../src/auth/crypto';
import type { DevServer } from '../src/server';
import { likePattern } from '../src/tenant/common';
import { SLA_ELAPSED_SQL } from '../src/tenant/sla';
import { FILTER_TYPES, FROM, RESOLUTION_BREACHED, RESPONSE_BREACHED, SLA_BREACHED, ticketTotals } from '../src/tenant/tickets';
import { orgCall, startAsDemo, type Org } from './helpers';

// Totals are counted per group of alike tickets; these cases hold them to the lists' own
// ticket-by-ticket counts on tickets that waited for the customer (once, twice, still), were
// read or not, have notes and the caller's own messages, and some no SLA policy.
let s: DevServer;
let nw: Org;
let hb: Org;
let nwToken: string;
let hbToken: string;
const MIN = 60_000;

function addTickets(org: Org, n: number) {
  const { store, clock } = s.ctx;
  const me = store.get<{ id: string }>("SELECT a.id FROM agents a JOIN users u ON u.id = a.user_id WHERE a.org_id = ? AND u.username = 'demo'", org.id)!.id;
  const statuses = store.all<{ id: string; name: string; system_status: number }>(
    'SELECT id, name, system_status FROM ticket_statuses WHERE org_id = ?',
    org.id,
  );
  const waiting = statuses.find((x) => x.system_status === 2)!;
  const agents = store.all<{ id: string; name: string }>('SELECT id, name FROM agents WHERE org_id = ? AND user_id IS NOT NULL', org.id);
  const contact = store.get<{ id: string; name: string }>('SELECT id, display_name AS name FROM contacts WHERE org_id = ? AND type = 0', org.id)!;
  const policies = store.all<{ id: string }>('SELECT id FROM sla_policies WHERE org_id = ?', org.id);
  const now = clock.now();
  store.tx(() => {
    for (let i = 0; i < n; i++) {
      const status = statuses[i % statuses.length];
      const agent = i % 7 === 0 ? null : agents[i % agents.length];
      const created = now - ((i * 7919) % (5 * 24 * 60)) * MIN;
      const replied = i % 3 !== 0 ? created + ((i % 900) + 5) * MIN : null;
      const id = newId();
      store.run(
        `INSERT INTO tickets (id, org_id, ticket_number, title, description, priority, status_id, assigned_agent_id, contact_id, created_by_name,
           sla_policy_id, first_response_at, resolved_at, created_at, updated_at, last_message_at, last_message_preview)
         VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'x')`,
        id,
        org.id,
        `T-${org.id.slice(0, 4)}-${i}`,
        `Totals ${i}`,
        i % 4,
        status.id,
        agent?.id ?? null,
        contact.id,
        contact.name,
        i % 9 === 0 || !policies.length ? null : policies[i % policies.length].id,
        replied,
        status.system_status >= 3 ? created + ((i % 2000) + 30) * MIN : null,
        created,
        replied ?? created,
        i % 10 === 0 ? null : (replied ?? created),
      );
      const message = (sender: string | null, at: number, note = 0) =>
        store.run(
          `INSERT INTO messages (id, org_id, ticket_id, sender_type, sender_agent_id, sender_contact_id, sender_name, content, created_at, view_type)
           VALUES (?, ?, ?, ?, ?, ?, 'x', 'x', ?, ?)`,
          newId(),
          org.id,
          id,
          sender ? 'agent' : 'contact',
          sender,
          sender ? null : contact.id,
          at,
          note,
        );
      message(null, created);
      if (replied && agent) message(agent.id, replied, i % 13 === 0 ? 1 : 0);
      if (i % 17 === 0) message(me, created + 50 * MIN);
      const moved = (st: { id: string; name: string }, at: number) =>
        store.run(
          'INSERT INTO status_history (id, ticket_id, status_id, status_name, changed_at, changed_by_name) VALUES (?, ?, ?, ?, ?, ?)',
          newId(),
          id,
          st.id,
          st.name,
          at,
          'x',
        );
      moved(statuses[0], created);
      if (i % 4 === 1) {
        moved(waiting, created + 30 * MIN);
        moved(status, created + (30 + (i % 600)) * MIN);
      }
      if (i % 8 === 3) {
        moved(waiting, created + 10 * MIN);
        moved(statuses[1], created + 200 * MIN);
        moved(waiting, created + 300 * MIN);
      }
      if (i % 5 === 0) store.run('INSERT OR IGNORE INTO ticket_participants (ticket_id, agent_id, added_at) VALUES (?, ?, ?)', id, me, created);
      if (i % 2 === 0) store.run('INSERT OR REPLACE INTO ticket_reads (ticket_id, agent_id, last_read_at) VALUES (?, ?, ?)', id, me, created + (i % 400) * MIN);
    }
  });
  return me;
}

beforeAll(async () => {
  ({ s, nw, hb, nwToken, hbToken } = await startAsDemo());
  addTickets(nw, 400);
  addTickets(hb, 200);
});
afterAll(() => s.close());

async function listTotal(org: Org, token: string, query: string) {
  const r = await orgCall(org, token, `/api/tickets?page=1&limit=1&${query}`);
  expect(r.status, query).toBe(200);
  return r.body.data.pagination.total as number;
}

describe('ticket totals', () => {
  it.each([
    ['northwind, whose owner sees the organization', () => [nw, nwToken] as const],
    ['harbor, where the caller is an agent', () => [hb, hbToken] as const],
  ])('in %s, every count and dashboard figure equals its list counted ticket by ticket', async (_name, orgOf) => {
    const [org, token] = orgOf();
    const counts = (await orgCall(org, token, '/api/tickets/counts')).body.data as Record<string, number>;
    const keys: Record<string, string> = { open_status: 'open', open: 'all_active', all: 'all_tickets' };
    for (const f of FILTER_TYPES) {
      if (counts[keys[f] ?? f] === undefined) continue;
      expect({ f, n: counts[keys[f] ?? f] }).toEqual({ f, n: await listTotal(org, token, `filter_type=${f}`) });
    }
    const d = (await orgCall(org, token, '/api/dashboard')).body.data;
    const base = d.decision.scope === 'organization' ? 'open' : 'pending';
    expect(d.decision.sla_breached).toBeGreaterThan(0);
    expect(d.decision.sla_breached).toBe(await listTotal(org, token, `filter_type=${base}&sla_breached=any`));
    expect(d.decision.sla_nearing).toBe(await listTotal(org, token, `filter_type=${base}&sla_nearing=any`));
    expect(d.my_work.unread).toBe(await listTotal(org, token, 'filter_type=unread'));
    for (const a of d.decision.by_agent) {
      expect(a.active).toBe(await listTotal(org, token, `filter_type=${base}&assigned_agent_id=${a.agent_id}`));
      expect(a.breached).toBe(await listTotal(org, token, `filter_type=${base}&assigned_agent_id=${a.agent_id}&sla_breached=any`));
    }
  });

  it('picks the furthest-over breaches as a ticket-by-ticket sort does', async () => {
    const { store, clock } = s.ctx;
    const over = `MAX(CASE WHEN ${RESPONSE_BREACHED} THEN ${SLA_ELAPSED_SQL.response} - p.response_time * 60000 ELSE 0 END,
      CASE WHEN ${RESOLUTION_BREACHED} THEN ${SLA_ELAPSED_SQL.resolution} - p.resolution_time * 60000 ELSE 0 END)`;
    const params = { org: nw.id, now: clock.now() };
    const where = `t.org_id = @org AND s.system_status < 3 AND ${SLA_BREACHED}`;
    const expected = store
      .all<{ id: string; v: number }>(`SELECT t.id, ${over} AS v ${FROM} WHERE ${where} ORDER BY v DESC, t.ticket_number LIMIT 7`, params)
      .map((r) => [r.id, r.v]);
    expect(expected.length).toBe(7);
    expect(ticketTotals(s.ctx, {}, params, { where, value: over, limit: 7 }).top).toEqual(expected);
  });

  it("searches the names of tickets' people as a join of them does", async () => {
    const { store } = s.ctx;
    const person = (type: number) =>
      store.get<{ name: string }>(
        `SELECT c.display_name AS name FROM contacts c WHERE c.org_id = ? AND c.type = ?
           AND EXISTS (SELECT 1 FROM tickets t WHERE t.${type === 1 ? 'customer_id' : 'contact_id'} = c.id) LIMIT 1`,
        nw.id,
        type,
      )!.name;
    for (const q of [person(0), person(1), person(1).slice(1, 4), '%', 'zz-nobody']) {
      const expected = store.get<{ n: number }>(
        `SELECT COUNT(*) AS n ${FROM} WHERE t.org_id = @org AND (t.title LIKE @q ESCAPE '\\' OR t.ticket_number LIKE @q ESCAPE '\\'
           OR t.description LIKE @q ESCAPE '\\' OR c.display_name LIKE @q ESCAPE '\\' OR cu.display_name LIKE @q ESCAPE '\\')`,
        { org: nw.id, q: likePattern(q) },
      )!.n;
      const r = await orgCall(nw, nwToken, `/api/tickets/search?q=${encodeURIComponent(q)}&filter_type=all&limit=5`);
      expect({ q, n: r.body.data.pagination.total }).toEqual({ q, n: expected });
    }
  });

  // Conditions the groups keep are counted per group; others (a contact's name, say) ticket by ticket.
  it.each([
    ['a priority and a status', 't.priority = 2 AND s.system_status < 3'],
    ['a breach', SLA_BREACHED],
    ['a missed response target of an answered ticket', `t.first_response_at IS NOT NULL AND ${RESPONSE_BREACHED}`],
    ['a contact name', "c.display_name LIKE '%a%' AND s.system_status < 3"],
    ['a contact name and a breach', `c.display_name LIKE '%a%' AND ${SLA_BREACHED}`],
    ['a title', "t.title LIKE 'Totals 1%'"],
  ])('counts tickets with %s as the ticket-by-ticket count does', (_name, condition) => {
    const { store, clock } = s.ctx;
    const params = { org: nw.id, now: clock.now() };
    const expected = store.get<{ n: number }>(`SELECT COUNT(*) AS n ${FROM} WHERE t.org_id = @org AND ${condition}`, params)!.n;
    expect(expected).toBeGreaterThan(0);
    expect(ticketTotals(s.ctx, { a: condition, all: '1 = 1' }, params).totals).toEqual({
      a: expected,
      all: store.get<{ n: number }>('SELECT COUNT(*) AS n FROM tickets WHERE org_id = ?', nw.id)!.n,
    });
  });
});
