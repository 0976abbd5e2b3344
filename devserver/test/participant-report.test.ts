import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, orgCall, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org;
let token: string;

const api = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);
const report = async (query: string) => {
  const r = await api(`/api/insights/participants?${query}`);
  expect(r.status, JSON.stringify(r.body)).toBe(200);
  return r.body.data as {
    total: number;
    active: number;
    agent_count: number;
    requester_count: number;
    ticket_total: number;
    total_pages: number;
    ticket_rows: any[];
    user_history: any[];
    breakdown: any[];
  };
};
const today = () => new Date().toISOString().slice(0, 10);

beforeAll(async () => {
  ({ s, nw, nwToken: token } = await startAsDemo());
});
afterAll(() => s.close());

describe('participants report', () => {
  it('lists a participant added in a ticket, with its ticket, summary and breakdown', async () => {
    const ticket = (await api('/api/tickets?filter_type=all&page=1&limit=50')).body.data.items.find((t: any) => t.assigned_agent_id);
    const before = await report(`from=${today()}&to=${today()}&limit=100`);
    const agents = (await api(`/api/organizations/${nw.id}/participants/agents`)).body.data as any[];
    const base = `/api/organizations/${nw.id}/tickets/${ticket.id}/participants`;
    const taking = ((await api(`${base}?page=1&limit=100`)).body.data as any[]).map((p) => p.user_id);
    const agent = agents.find((a) => !taking.includes(a.user_id))!;
    const person = ((await api('/api/participants/requesters')).body.data as any[]).find((p) => !taking.includes(p.id));
    expect((await api(base, { method: 'POST', body: { type: 2, user_id: agent.user_id } })).status).toBe(201);
    expect((await api(base, { method: 'POST', body: { type: 0, user_id: person.id } })).status).toBe(201);

    const after = await report(`from=${today()}&to=${today()}&limit=100`);
    expect(after.total).toBe(before.total + 2);
    const mine = after.ticket_rows.filter((r) => r.ticket_number === ticket.ticket_number);
    expect(mine.map((r) => [r.type, r.type_name, r.user_id]).sort()).toEqual(
      expect.arrayContaining([
        [0, 'Requester', person.id],
        [2, 'Agent', agent.user_id],
      ]),
    );
    for (const row of mine) {
      expect(row.ticket_title).toBe(ticket.title);
      expect(row.ticket_status).toBe(ticket.ticket_status_name);
      expect(Date.parse(row.joined_at)).toBeGreaterThanOrEqual(Date.parse(`${today()}T00:00:00Z`));
    }
    // A requester reads nothing in the desk; the mark belongs to agents.
    expect(mine.find((r) => r.type === 0).last_read_at).toBeNull();
    const requester = after.user_history.find((h) => h.user_id === person.id && h.type === 0);
    expect(requester).toMatchObject({ type_name: 'Requester', ticket_count: 1 });
    expect(requester.open_count + requester.pending_count + requester.closed_count).toBe(1);
    const line = after.breakdown.find((b) => b.ticket_number === ticket.ticket_number);
    expect(line).toMatchObject({
      ticket_title: ticket.title,
      agent_count: mine.filter((r) => r.type === 2).length,
      requester_count: mine.filter((r) => r.type === 0).length,
    });
    expect(line.total_count).toBe(line.agent_count + line.requester_count);
  });

  it('counts a participation active once its agent reads the ticket in the period', async () => {
    const items = (await api('/api/tickets?filter_type=all&page=1&limit=100')).body.data.items as any[];
    const agents = (await api(`/api/organizations/${nw.id}/participants/agents?search=demo`)).body.data as any[];
    const me = agents.find((a) => a.email === 'demo@tavrix.test')!;
    let ticket: any;
    for (const t of items) {
      const taking = ((await api(`/api/organizations/${nw.id}/tickets/${t.id}/participants?page=1&limit=100`)).body.data as any[]).map((p) => p.user_id);
      if (!taking.includes(me.user_id)) {
        ticket = t;
        break;
      }
    }
    expect(
      (await api(`/api/organizations/${nw.id}/tickets/${ticket.id}/participants`, { method: 'POST', body: { type: 2, user_id: me.user_id } })).status,
    ).toBe(201);
    expect((await api(`/api/tickets/${ticket.id}/read`, { method: 'PUT' })).status).toBe(200);
    const after = await report(`from=${today()}&to=${today()}&type=2&limit=100`);
    const row = after.ticket_rows.find((r) => r.ticket_number === ticket.ticket_number && r.user_id === me.user_id);
    expect(Date.parse(row.last_read_at)).toBeGreaterThanOrEqual(Date.parse(row.joined_at));
    expect(after.active).toBeGreaterThanOrEqual(1);
    const past = await report('from=2001-01-01&to=2001-01-02&type=2');
    expect(past.active).toBe(0);
  });

  it('keeps its figures consistent over the period, in pages, and by type', async () => {
    const all = await report('range=90d&limit=100');
    expect(all.total).toBeGreaterThan(0);
    expect(all.ticket_total).toBe(all.total);
    expect(all.breakdown.reduce((n, b) => n + b.total_count, 0)).toBe(all.total);
    expect(all.active).toBeLessThanOrEqual(all.total);
    expect(all.agent_count).toBe(all.user_history.filter((h) => h.type === 2).length);
    expect(all.requester_count).toBe(all.user_history.filter((h) => h.type === 0).length);

    const paged = await report('range=90d&limit=3');
    expect(paged.total_pages).toBe(Math.ceil(all.total / 3));
    const rows: any[] = [];
    for (let p = 1; p <= paged.total_pages; p++) rows.push(...(await report(`range=90d&limit=3&page=${p}`)).ticket_rows);
    expect(rows).toHaveLength(all.total);
    const joined = rows.map((r) => Date.parse(r.joined_at));
    expect(joined).toEqual([...joined].sort((a, b) => b - a));

    for (const type of [0, 2]) {
      const one = await report(`range=90d&limit=100&type=${type}`);
      expect(
        one.ticket_rows.every((r) => r.type === type),
        String(type),
      ).toBe(true);
      expect(one.total).toBe(rows.filter((r) => r.type === type).length);
    }
    const past = await report('from=2001-01-01&to=2001-12-31');
    expect([past.total, past.ticket_rows.length, past.breakdown.length, past.total_pages]).toEqual([0, 0, 0, 1]);
  });

  it('answers bad queries with a 400 and its reason', async () => {
    const cases: [string, RegExp][] = [
      ['range=5d', /range/],
      ['from=2026-01-01', /from and to go together/],
      ['from=2026-02-30&to=2026-03-01', /from must be a date written YYYY-MM-DD/],
      ['from=2026-03-01&to=2026-02-01', /from must not be later than to/],
      ['from=1%27%20OR%201%3D1&to=2026-01-01', /from must be a date/],
      ['type=1', /type/],
      ['limit=1000', /limit/],
    ];
    for (const [query, message] of cases) {
      const r = await api(`/api/insights/participants?${query}`);
      expect(r.status, query).toBe(400);
      expect(r.body.message, query).toMatch(message);
    }
    expect((await call(`${nw.server_url}/api/insights/participants?organization_id=${nw.id}`)).status).toBe(401);
  });
});
