import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, orgCall, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org;
let token: string;

const api = (path: string) => orgCall(nw, token, path);
const report = async (query: string) => {
  const r = await api(`/api/tickets/report?filter_type=all&${query}`);
  expect(r.status, JSON.stringify(r.body)).toBe(200);
  return r.body.data as { items: any[]; pagination: { total: number; totalPages: number; page: number } };
};

beforeAll(async () => {
  ({ s, nw, nwToken: token } = await startAsDemo());
});
afterAll(() => s.close());

describe('ticket report', () => {
  it('pages every ticket of the organization newest first, with the members the report reads', async () => {
    const all = (await api('/api/tickets?filter_type=all&page=1&limit=1')).body.data.pagination.total as number;
    const first = await report('page=1&limit=7');
    expect(first.pagination.total).toBe(all);
    expect(first.pagination.totalPages).toBe(Math.ceil(all / 7));
    const seen: any[] = [];
    for (let p = 1; p <= first.pagination.totalPages; p++) seen.push(...(await report(`page=${p}&limit=7`)).items);
    expect(seen).toHaveLength(all);
    expect(new Set(seen.map((t) => t.id)).size).toBe(all);
    const times = seen.map((t) => Date.parse(t.created_at));
    expect(times).toEqual([...times].sort((a, b) => b - a));
    expect(Object.keys(seen[0])).toEqual(
      expect.arrayContaining([
        'ticket_number',
        'title',
        'contact_name',
        'customer_name',
        'assigned_agent_id',
        'assigned_agent_name',
        'ticket_status_name',
        'priority',
        'sla_policy_breached',
        'sla_response_status',
        'sla_resolution_status',
        'sla_response_elapsed_minutes',
        'custom_field_values',
        'unread_count',
        'first_response_at',
        'resolved_at',
        'last_message_at',
      ]),
    );
  });

  it('narrows by agent, priority and creation dates', async () => {
    const everything = (await report('page=1&limit=500')).items;
    const agent = everything.find((t) => t.assigned_agent_id)!.assigned_agent_id as string;
    const times = everything.map((t) => Date.parse(t.created_at)).sort((a, b) => a - b);
    const mid = new Date(times[Math.floor(times.length / 2)]).toISOString();
    const cases: [string, (t: any) => boolean][] = [
      [`assigned_agent_id=${agent}`, (t) => t.assigned_agent_id === agent],
      ['priority=3', (t) => t.priority === 3],
      [`created_after=${mid}`, (t) => Date.parse(t.created_at) >= Date.parse(mid)],
      [`created_before=${mid}`, (t) => Date.parse(t.created_at) <= Date.parse(mid)],
      [`priority=0&created_after=${mid}`, (t) => t.priority === 0 && Date.parse(t.created_at) >= Date.parse(mid)],
    ];
    for (const [query, keep] of cases) {
      const got = (await report(`page=1&limit=500&${query}`)).items.map((t) => t.id);
      const want = everything.filter(keep).map((t) => t.id);
      expect(got, query).toEqual(want);
      expect(want.length, query).toBeGreaterThan(0);
    }
  });

  it('answers bad queries with a 400 and its reason', async () => {
    const cases: [string, RegExp][] = [
      ['priority=7', /priority/],
      ['created_after=yesterday', /created_after must be an ISO date-time/],
      ['assigned_agent_id=1%27%20OR%201%3D1', /assigned_agent_id/],
      ['created_after=2026-02-01T00:00:00Z&created_before=2026-01-01T00:00:00Z', /created_after must not be later/],
      ['limit=100000', /limit/],
    ];
    for (const [query, message] of cases) {
      const r = await api(`/api/tickets/report?${query}`);
      expect(r.status, query).toBe(400);
      expect(r.body.message, query).toMatch(message);
    }
    expect((await call(`${nw.server_url}/api/tickets/report?organization_id=${nw.id}`)).status).toBe(401);
  });

  it('holds bulk-added tickets of one organization', async () => {
    const before = (await report('page=1&limit=1')).pagination.total;
    const added = await call(`${s.authUrl}/__test__/bulk-tickets`, { body: { nick_name: 'northwind', count: 450 } });
    expect(added.status).toBe(200);
    const after = await report('page=3&limit=200');
    expect(after.pagination.total).toBe(before + 450);
    expect(after.pagination.totalPages).toBe(Math.ceil((before + 450) / 200));
    expect(after.items).toHaveLength(before + 450 - 400);
    expect((await call(`${s.authUrl}/__test__/bulk-tickets`, { body: { nick_name: 'nobody', count: 1 } })).status).toBe(404);
  });
});
