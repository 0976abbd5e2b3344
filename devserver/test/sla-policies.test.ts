import WebSocket from 'ws';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { slaPass, slaPassInSteps } from '../src/tenant/sla';
import { call, directory, orgToken, signIn, start } from './helpers';

const MIN = 60_000;
let s: DevServer;
let nw: { id: string; server_url: string };

// Moving the clock ages tokens too, so every step signs in afresh.
async function token(username = 'demo') {
  const t = await signIn(s, username);
  return orgToken(nw.server_url, nw.id, t.access);
}
async function api(path: string, o: Parameters<typeof call>[1] = {}) {
  const sep = path.includes('?') ? '&' : '?';
  return call(`${nw.server_url}${path}${sep}organization_id=${nw.id}`, { token: await token(), ...o });
}
const advance = (minutes: number) => call(`${s.authUrl}/__test__/clock`, { body: { advance_ms: minutes * MIN } });

async function statusId(systemStatus: number) {
  const items = (await api('/api/ticket-status?limit=50')).body.data.items as { id: string; system_status: number }[];
  return items.find((x) => x.system_status === systemStatus)!.id;
}
async function newPolicy(body: Record<string, unknown>) {
  const r = await api('/api/sla-policies', { body: { only_in_business_hours: false, warn_before_minutes: 60, organization_id: nw.id, ...body } });
  expect(r.status).toBe(201);
  return r.body.data as { id: string; name: string };
}
async function newTicket(priority: number) {
  const r = await api('/api/tickets', { body: { title: `Clock check ${priority}`, priority } });
  expect(r.status).toBe(201);
  return r.body.data.id as string;
}
const ticket = async (id: string) => (await api(`/api/tickets/${id}`)).body.data;

beforeAll(async () => {
  s = await start();
  const t = await signIn(s);
  nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
});
afterAll(() => s.close());

describe('SLA policy records', () => {
  it('creates, reads, updates and deletes a policy', async () => {
    const made = await newPolicy({ name: 'Gold', priority: 1, response_time: 30, resolution_time: 240, warn_before_minutes: 15, only_in_business_hours: true });
    const got = (await api(`/api/sla-policies/${made.id}`)).body.data;
    expect(got).toMatchObject({
      name: 'Gold',
      priority: 1,
      response_time: 30,
      resolution_time: 240,
      warn_before_minutes: 15,
      only_in_business_hours: true,
      organization_id: nw.id,
    });
    const put = await api(`/api/sla-policies/${made.id}`, {
      method: 'PUT',
      body: {
        name: 'Gold+',
        priority: 1,
        response_time: 20,
        resolution_time: 120,
        warn_before_minutes: 5,
        only_in_business_hours: false,
        organization_id: nw.id,
      },
    });
    expect(put.status).toBe(200);
    const list = (await api('/api/sla-policies')).body.data as { id: string; name: string }[];
    expect(list.find((p) => p.id === made.id)?.name).toBe('Gold+');
    expect((await api(`/api/sla-policies/${made.id}`, { method: 'DELETE' })).status).toBe(200);
    expect((await api(`/api/sla-policies/${made.id}`)).status).toBe(404);
  });

  it.each([
    [{ priority: 1, response_time: 30, resolution_time: 60 }, /name must be a text/],
    [{ name: '  ', priority: 1, response_time: 30, resolution_time: 60 }, /name is required/],
    [{ name: 'X', response_time: 30, resolution_time: 60 }, /priority must be an integer/],
    [{ name: 'X', priority: 4, response_time: 30, resolution_time: 60 }, /priority must be at most 3/],
    [{ name: 'X', priority: 1, response_time: 0, resolution_time: 60 }, /response_time must be at least 1/],
    [{ name: 'X', priority: 1, response_time: 30, resolution_time: 'soon' }, /resolution_time must be an integer/],
    [{ name: 'X', priority: 1, response_time: 30, resolution_time: 60, warn_before_minutes: 0 }, /warn_before_minutes must be at least 1/],
    [{ name: 'X', priority: 1, response_time: 30, resolution_time: 60, organization_id: '1c7a4d63-7b2f-4e8c-8a31-8d4f2b6eac02' }, /another organization/],
  ])('refuses %o', async (body, message) => {
    const r = await api('/api/sla-policies', { body });
    expect(r.status).toBe(400);
    expect(r.body.success).toBe(false);
    expect(r.body.message).toMatch(message);
  });
});

describe('policies on ticket clocks', () => {
  it('gives a new ticket the newest policy of its priority, follows edits, and falls back when it is deleted', async () => {
    const p = await newPolicy({ name: 'Fast lane', priority: 2, response_time: 30, resolution_time: 90 });
    const id = await newTicket(2);
    expect(await ticket(id)).toMatchObject({
      sla_policy_id: p.id,
      sla_policy_name: 'Fast lane',
      sla_response_status: 'running',
      sla_response_target_minutes: 30,
      sla_resolution_target_minutes: 90,
    });
    await api(`/api/sla-policies/${p.id}`, {
      method: 'PUT',
      body: { name: 'Fast lane', priority: 2, response_time: 45, resolution_time: 180, warn_before_minutes: 10 },
    });
    expect(await ticket(id)).toMatchObject({ sla_response_target_minutes: 45, sla_resolution_target_minutes: 180 });
    await api(`/api/sla-policies/${p.id}`, { method: 'DELETE' });
    expect(await ticket(id)).toMatchObject({ sla_policy_name: 'High priority', sla_resolution_target_minutes: 480 });
  });

  it('leaves Waiting-for-Customer time out of both clocks, in answers and in list conditions', async () => {
    await newPolicy({ name: 'Pause check', priority: 1, response_time: 40, resolution_time: 100, warn_before_minutes: 5 });
    const id = await newTicket(1);
    await advance(20);
    await api(`/api/tickets/${id}/status/${await statusId(2)}`, { method: 'PUT' });
    await advance(60);
    let t = await ticket(id);
    expect(t).toMatchObject({ sla_response_elapsed_minutes: 20, sla_resolution_elapsed_minutes: 20, sla_response_status: 'running' });
    // 80 minutes on the wall, 20 on the clock: not breached, and 20 left on the response clock.
    const breached = (await api('/api/tickets?filter_type=all&limit=500&sla_breached=any')).body.data.items.map((x: { id: string }) => x.id);
    expect(breached).not.toContain(id);
    const nearing = (await api('/api/tickets?filter_type=all&limit=500&sla_nearing=any&sla_nearing_minutes=25')).body.data.items.map(
      (x: { id: string }) => x.id,
    );
    expect(nearing).toContain(id);
    await api(`/api/tickets/${id}/status/${await statusId(1)}`, { method: 'PUT' });
    await advance(25);
    t = await ticket(id);
    expect(t).toMatchObject({
      sla_response_elapsed_minutes: 45,
      sla_response_status: 'breached',
      sla_resolution_elapsed_minutes: 45,
      sla_resolution_status: 'running',
    });
    expect((await api('/api/tickets?filter_type=all&limit=500&sla_breached=any')).body.data.items.map((x: { id: string }) => x.id)).toContain(id);
  });
});

describe('SLA events on the hub', () => {
  it('raises SLA_NEARING at the warning lead and SLA_BREACH when the clock runs out, once each, never while waiting', async () => {
    await newPolicy({ name: 'Lead check', priority: 3, response_time: 30, resolution_time: 300, warn_before_minutes: 10 });
    const running = await newTicket(3);
    const waiting = await newTicket(3);
    const events: { type: string; data: Record<string, unknown> }[] = [];
    // A socket closes when its token runs out, so each step listens on a fresh one.
    let ws: WebSocket | null = null;
    const listen = async () => {
      ws?.close();
      const next = new WebSocket(`${nw.server_url.replace('http', 'ws')}/api/tickets/ws?token=${await token()}&organization_id=${nw.id}`);
      next.on('message', (m) => events.push(JSON.parse(String(m))));
      await new Promise((r) => next.on('open', r));
      ws = next;
    };
    const of = (id: string) =>
      events.filter((e) => e.type.startsWith('SLA_') && e.data?.ticket_id === id).map((e) => `${e.type}:${e.data.breach_type}:${e.data.minutes_left}`);
    const step = async (minutes: number) => {
      await listen();
      await advance(minutes);
      await new Promise((r) => setTimeout(r, 100));
    };
    try {
      await api(`/api/tickets/${waiting}/status/${await statusId(2)}`, { method: 'PUT' });
      await step(10);
      await step(9);
      expect(of(running)).toEqual([]);
      await step(2);
      expect(of(running)).toEqual(['SLA_NEARING:response:9 min left']);
      await step(5);
      expect(of(running)).toEqual(['SLA_NEARING:response:9 min left']);
      await step(5);
      expect(of(running)).toEqual(['SLA_NEARING:response:9 min left', 'SLA_BREACH:response:null']);
      expect(of(waiting)).toEqual([]);
      const notes = (await call(`${nw.server_url}/api/notifications?organization_id=${nw.id}&page=1&limit=50`, { token: await token() })).body;
      expect(JSON.stringify(notes)).toMatch(/SLA/);
    } finally {
      (ws as WebSocket | null)?.close();
    }
  });

  it("raises through the timer's stepped pass what the immediate pass would, once, and stops when asked", async () => {
    await newPolicy({ name: 'Stepped check', priority: 2, response_time: 5, resolution_time: 20, warn_before_minutes: 1 });
    const ids = [await newTicket(2), await newTicket(2), await newTicket(2)];
    // Moved in-process, so no immediate pass runs first.
    s.ctx.clock.advance(30 * MIN);
    expect(await slaPassInSteps(s.ctx, () => true)).toBe(0);
    const raised = await slaPassInSteps(s.ctx);
    expect(raised).toBeGreaterThanOrEqual(ids.length * 2);
    expect(slaPass(s.ctx, false)).toBe(0);
    expect(await slaPassInSteps(s.ctx)).toBe(0);
    for (const id of ids) {
      const kinds = s.ctx.store.all<{ clock: string; kind: string }>('SELECT clock, kind FROM sla_alerts WHERE ticket_id = ? ORDER BY clock, kind', id);
      expect(kinds).toEqual([
        { clock: 'resolution', kind: 'breach' },
        { clock: 'resolution', kind: 'nearing' },
        { clock: 'response', kind: 'breach' },
        { clock: 'response', kind: 'nearing' },
      ]);
    }
  });
});
