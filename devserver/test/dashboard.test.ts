import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, orgCall, orgToken, signIn, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org;
let hb: Org;
let token: string; // demo owns northwind
let hbToken: string; // and is an agent of harbor

const nwApi = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);
const hbApi = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(hb, hbToken, path, o);

beforeAll(async () => {
  ({ s, nw, hb, nwToken: token, hbToken } = await startAsDemo());
});
afterAll(() => s.close());

async function board(api = nwApi) {
  const r = await api('/api/dashboard');
  expect(r.status).toBe(200);
  expect(r.body.success).toBe(true);
  return r.body.data;
}

async function listTotal(api: typeof nwApi, filterType: string, extra = '') {
  const r = await api(`/api/tickets?page=1&limit=1&filter_type=${filterType}${extra}`);
  expect(r.status).toBe(200);
  return r.body.data.pagination.total as number;
}

async function statusId(name: string) {
  const items = (await nwApi('/api/ticket-status?page=1&limit=100')).body.data.items as { id: string; name: string }[];
  return items.find((x) => x.name === name)!.id;
}

describe('dashboard figures', () => {
  it('counts what the linked ticket lists hold', async () => {
    const d = await board();
    const counts = (await nwApi('/api/tickets/counts')).body.data;
    expect(d.stats).toMatchObject({ total: counts.all_tickets, open: counts.open, pending: counts.pending, closed: counts.closed });
    expect(d.my_work).toEqual({ assigned_to_me: counts.my_tickets, unread: counts.unread });
    expect(d.decision).toMatchObject({ scope: 'organization', active: counts.all_active, open: counts.open, unassigned: counts.new });
    expect(d.decision.sla_breached).toBe(await listTotal(nwApi, 'open', '&sla_breached=any'));
    expect(d.decision.sla_nearing).toBe(await listTotal(nwApi, 'open', '&sla_nearing=any'));
    expect(d.decision.sla_breached).toBeGreaterThan(0);
    const contacts = (await nwApi('/api/contacts?types=0&page=1&limit=1')).body.data.pagination.total;
    const customers = (await nwApi('/api/contacts?types=1&page=1&limit=1')).body.data.pagination.total;
    expect(d.stats).toMatchObject({ contacts, customers });
    // The demo data spans the last month, so six months hold every ticket.
    expect(d.monthly_stats).toHaveLength(6);
    expect(d.monthly_stats.reduce((n: number, m: { count: number }) => n + m.count, 0)).toBe(counts.all_tickets);
  });

  // Each figure and the list (filter_type plus conditions) it is defined by; the screen links to that list.
  const BASE = (scope: string) => (scope === 'organization' ? 'open' : 'pending');
  it.each([
    ['the owner of the organization', () => nwApi],
    ['an agent without the organization view', () => hbApi],
  ])('for %s, every figure equals the list that defines it, and the sentences restate them', async (_who, apiOf) => {
    const api = apiOf();
    const d = await board(api);
    const counts = (await api('/api/tickets/counts')).body.data;
    const base = BASE(d.decision.scope);
    const figures: [string, number, string, string][] = [
      ['stats.open', d.stats.open, 'open_status', ''],
      ['stats.pending', d.stats.pending, 'pending', ''],
      ['stats.closed', d.stats.closed, 'closed', ''],
      ['my_work.assigned_to_me', d.my_work.assigned_to_me, 'my_tickets', ''],
      ['my_work.unread', d.my_work.unread, 'unread', ''],
      ['need_attention.high_priority', d.need_attention.high_priority, 'high', ''],
      ['need_attention.sla_nearing_breach', d.need_attention.sla_nearing_breach, base, '&sla_nearing=any'],
      ['decision.active', d.decision.active, base, ''],
      ['decision.open', d.decision.open, 'open_status', ''],
      ['decision.unassigned', d.decision.unassigned, 'new', ''],
      ['decision.sla_breached', d.decision.sla_breached, base, '&sla_breached=any'],
      ['decision.sla_nearing', d.decision.sla_nearing, base, '&sla_nearing=any'],
    ];
    const COUNT_KEY: Record<string, string> = {
      open_status: 'open',
      pending: 'pending',
      closed: 'closed',
      my_tickets: 'my_tickets',
      unread: 'unread',
      high: 'high',
      new: 'new',
      open: 'all_active',
    };
    for (const [name, value, filter, extra] of figures) {
      expect({ name, value }).toEqual({ name, value: await listTotal(api, filter, extra) });
      if (!extra) expect({ name, value }).toEqual({ name, value: counts[COUNT_KEY[filter]] });
    }
    const { active, sla_breached: breached } = d.decision;
    expect(d.decision.response_breached).toBeLessThanOrEqual(breached);
    expect(d.decision.resolution_breached).toBeLessThanOrEqual(breached);
    const first =
      breached === 0
        ? `None of the ${active} active tickets has breached its SLA.`
        : `${breached} of ${active} active tickets ${breached === 1 ? 'has' : 'have'} breached an SLA.`;
    expect(d.decision.highlights[0]).toBe(active === 0 ? 'No active tickets right now.' : first);
    // A reason explains some of the breached tickets; the list it opens holds them all.
    for (const r of d.decision.reasons) {
      expect(r.count).toBeLessThanOrEqual(breached);
      const opens =
        r.key === 'unassigned'
          ? 'new'
          : d.decision.scope === 'organization'
            ? base
            : { Open: 'open_status', Pending: 'pending', New: 'new' }[r.filter as string]!;
      expect(r.count).toBeLessThanOrEqual(await listTotal(api, opens, '&sla_breached=any'));
    }
    expect(d.decision.worst.length).toBeLessThanOrEqual(breached);
    if (d.decision.oldest_open) {
      const oldest = (await api('/api/tickets?page=1&limit=1&filter_type=open_status&sort_by=created_at&sort_order=asc')).body.data.items[0];
      expect(d.decision.oldest_open.id).toBe(oldest.id);
    }
  });

  it('explains breaches with reasons, agents and the furthest-over tickets', async () => {
    const d = (await board()).decision;
    const unassignedBreached = await listTotal(nwApi, 'new', '&sla_breached=any');
    const reason = d.reasons.find((x: { key: string }) => x.key === 'unassigned');
    expect(reason?.count ?? 0).toBe(unassignedBreached);
    for (const r of d.reasons) expect(r.count).toBeGreaterThan(0);
    expect(d.by_agent.reduce((n: number, a: { breached: number }) => n + a.breached, 0)).toBe(d.sla_breached - unassignedBreached);
    expect(d.worst.length).toBeGreaterThan(0);
    const overs = d.worst.map((w: { over_by_minutes: number }) => w.over_by_minutes);
    expect([...overs].sort((a, b) => b - a)).toEqual(overs);
    expect(d.highlights[0]).toMatch(/^\d+ of \d+ active tickets (has|have) breached an SLA\.$/);
  });

  it('moves its counts as tickets are created, closed and resolved', async () => {
    const before = await board();
    const made = await nwApi('/api/tickets', { body: { title: 'Dashboard probe', priority: 2 } });
    expect(made.status).toBe(201);
    const id = made.body.data.id as string;
    const after = await board();
    expect(after.stats.total).toBe(before.stats.total + 1);
    expect(after.stats.open).toBe(before.stats.open + 1);
    expect(after.summary.today_created).toBe(before.summary.today_created + 1);
    expect(after.decision.unassigned).toBe(before.decision.unassigned + 1);
    expect(after.need_attention.high_priority).toBe(before.need_attention.high_priority + 1);
    expect(after.monthly_stats.at(-1).count).toBe(before.monthly_stats.at(-1).count + 1);
    expect(after.recent_tickets[0]).toMatchObject({ id, title: 'Dashboard probe', priority: 'high', status_name: 'Open', agent_name: '' });

    const me = (await nwApi('/api/permissions/me')).body.data.agent_id as string;
    expect((await nwApi(`/api/tickets/${id}/assign/${me}`, { method: 'PUT' })).status).toBe(200);
    expect((await nwApi(`/api/tickets/${id}/status/${await statusId('Closed')}`, { method: 'PUT' })).status).toBe(200);
    const closed = await board();
    expect(closed.stats).toMatchObject({ open: before.stats.open, closed: before.stats.closed + 1 });
    expect(closed.decision.unassigned).toBe(before.decision.unassigned);
    expect(closed.my_performance.resolved_today).toBe(before.my_performance.resolved_today + 1);
    expect(closed.summary.my_tickets).toBe(before.summary.my_tickets + 1);
  });

  it('keeps an agent to the tickets they are on', async () => {
    const d = await board(hbApi);
    expect(d.decision.scope).not.toBe('organization');
    expect(d.decision.by_agent).toEqual([]);
    expect(d.decision.active).toBe(await listTotal(hbApi, 'pending'));
    expect(d.decision.sla_breached).toBe(await listTotal(hbApi, 'pending', '&sla_breached=any'));
  });

  it('refuses callers without a token or with a malformed organization', async () => {
    const none = await call(`${nw.server_url}/api/dashboard?organization_id=${nw.id}`);
    expect(none.status).toBe(401);
    expect(none.body).toMatchObject({ success: false });
    const bad = await call(`${nw.server_url}/api/dashboard?organization_id=nope`, { token });
    expect(bad.status).toBe(400);
    expect(bad.body.message).toBe('organization_id must be a UUID');
  });

  it('counts a ticket as breached once its clock runs past the target, and measures how far over', async () => {
    const made = await nwApi('/api/tickets', { body: { title: 'Clock probe', priority: 3 } });
    const probe = (await nwApi(`/api/tickets/${made.body.data.id}`)).body.data;
    expect(probe.sla_resolution_target_minutes).toBeGreaterThan(0);
    const before = (await board()).decision;
    const beyond = probe.sla_resolution_target_minutes + 10_000;
    await call(`${s.authUrl}/__test__/clock`, { body: { advance_ms: beyond * 60_000 } });
    // The tokens expired with the jump: sign in again.
    token = await orgToken(nw.server_url, nw.id, (await signIn(s)).access);
    const d = (await board()).decision;
    expect(d.sla_breached).toBeGreaterThan(before.sla_breached);
    expect(d.sla_breached).toBe(await listTotal(nwApi, 'open', '&sla_breached=any'));
    const first = (await nwApi(`/api/tickets/${d.worst[0].id}`)).body.data;
    const over = Math.max(
      first.sla_resolution_elapsed_minutes - first.sla_resolution_target_minutes,
      first.sla_response_status === 'breached' ? first.sla_response_elapsed_minutes - first.sla_response_target_minutes : 0,
    );
    expect(Math.abs(d.worst[0].over_by_minutes - over)).toBeLessThanOrEqual(1);
    for (const w of d.worst) expect(w.over_by_minutes).toBeGreaterThanOrEqual(10_000);
  });
});
