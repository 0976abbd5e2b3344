import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { compositeScore, overBy } from '../src/tenant/insights';
import { call, orgCall, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org;
let token: string;

const api = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);
const data = async (path: string) => {
  const r = await api(path);
  expect(r.status, JSON.stringify(r.body)).toBe(200);
  return r.body.data;
};
const today = () => new Date().toISOString().slice(0, 10);

beforeAll(async () => {
  ({ s, nw, nwToken: token } = await startAsDemo());
});
afterAll(() => s.close());

interface Agent {
  agent_id: string;
  assigned: number;
  resolved: number;
  open: number;
  resolution_hours: number;
  score: number;
  rank: number;
}

describe('ticket insights', () => {
  it.each([
    ['7d', 7],
    ['30d', 30],
    ['90d', 90],
  ])('%s has one trend entry a day that add up to the totals', async (range, days) => {
    const d = await data(`/api/insights/tickets?range=${range}`);
    expect(d.trend).toHaveLength(days);
    expect(d.trend.at(-1).iso_date).toBe(today());
    const sum = (k: 'open' | 'closed' | 'pending') => d.trend.reduce((n: number, x: Record<string, number>) => n + x[k], 0);
    expect({ open: sum('open'), closed: sum('closed'), pending: sum('pending') }).toEqual({ open: d.open, closed: d.closed, pending: d.pending });
    expect(d.total).toBe(d.open + d.closed + d.pending);
  });

  it('a ticket created and resolved today moves today and its agent', async () => {
    const statuses = (await data('/api/ticket-status?page=1&limit=100')).items as { id: string; name: string }[];
    const me = (await data('/api/permissions/me')).agent_id as string;
    const before = await data('/api/insights/tickets?range=7d');
    const agentsBefore = (await data('/api/insights/agents?range=7d')).agents as Agent[];
    const made = await api('/api/tickets', { body: { title: 'Insights probe', priority: 1 } });
    const id = made.body.data.id as string;
    await api(`/api/tickets/${id}/assign/${me}`, { method: 'PUT' });
    await api(`/api/tickets/${id}/status/${statuses.find((x) => x.name === 'Resolved')!.id}`, { method: 'PUT' });

    const after = await data('/api/insights/tickets?range=7d');
    expect(after.trend.at(-1).pending).toBe(before.trend.at(-1).pending + 1);
    expect(after.pending).toBe(before.pending + 1);
    expect(after.tickets[0]).toMatchObject({ id, title: 'Insights probe', status_name: 'Resolved', priority: 'medium' });
    const day = await data(`/api/insights/tickets/day?date=${today()}`);
    expect(day.date).toBe(today());
    expect(day.tickets.some((t: { id: string }) => t.id === id)).toBe(true);

    const mine = (list: Agent[]) => list.find((a) => a.agent_id === me)!;
    const agent = mine((await data('/api/insights/agents?range=7d')).agents);
    expect(agent.assigned).toBe(mine(agentsBefore).assigned + 1);
    expect(agent.resolved).toBe(mine(agentsBefore).resolved + 1);
    expect(agent.resolution_hours).toBeGreaterThanOrEqual(0);
  });

  it('a window with no tickets has zeros everywhere and no ranked agent', async () => {
    const empty = await data('/api/insights/tickets/range?from=2001-01-01&to=2001-01-03');
    expect(empty).toMatchObject({ total: 0, open: 0, closed: 0, pending: 0, tickets: [] });
    expect(empty.trend.map((x: { iso_date: string }) => x.iso_date)).toEqual(['2001-01-01', '2001-01-02', '2001-01-03']);
    const agents = (await data('/api/insights/agents?range=30d&from=2001-01-01&to=2001-01-01')).agents as (Agent & Record<string, number>)[];
    expect(agents.length).toBeGreaterThan(0);
    for (const a of agents)
      expect(a).toMatchObject({ assigned: 0, score: 0, rank: 0, response_compliance: -1, resolution_compliance: -1, first_response_hours: 0 });
    const sla = await data('/api/insights/sla?range=7d');
    expect(Array.isArray(sla.compliance) && Array.isArray(sla.resolution_breaches)).toBe(true);
  });

  it('ranks agents with work by score and narrows to a team', async () => {
    const all = (await data('/api/insights/agents?range=90d')).agents as Agent[];
    const worked = all.filter((a) => a.assigned > 0);
    expect(worked.map((a) => a.rank)).toEqual(worked.map((_, i) => i + 1));
    for (let i = 1; i < worked.length; i++) expect(worked[i - 1].score).toBeGreaterThanOrEqual(worked[i].score);
    const team = (await api('/api/organizations/' + nw.id + '/agent-teams', { body: { name: 'Insights team' } })).body.data;
    await api(`/api/organizations/${nw.id}/agent-teams/${team.id}/members`, { method: 'PUT', body: { agent_ids: [all[0].agent_id] } });
    const one = (await data(`/api/insights/agents?range=90d&team_id=${team.id}`)).agents as Agent[];
    expect(one.map((a) => a.agent_id)).toEqual([all[0].agent_id]);
  });

  it.each([
    ['/api/insights/tickets?range=5d', 400],
    ['/api/insights/tickets/range?from=2026-01-05', 400],
    ['/api/insights/tickets/range?from=2026-01-05&to=2026-01-01', 400],
    ['/api/insights/tickets/day?date=yesterday', 400],
    ['/api/insights/agents?range=7d&team_id=00000000-0000-4000-8000-000000000000', 404],
    ['/api/insights/agents?range=7d&from=2020-01-01&to=2026-01-01', 400],
  ])('%s answers %i', async (path, status) => {
    expect((await api(path)).status).toBe(status);
  });
});

describe('participant insights', () => {
  it("share the participant report's endpoint: one answer carries both records, per range or window", async () => {
    const d = await data('/api/insights/participants?range=7d');
    expect(d).toHaveProperty('user_history');
    expect(d.trend).toHaveLength(7);
    expect(d.total_tickets).toBe(d.open_tickets + d.pending_tickets + d.closed_tickets);
    expect(Array.isArray(d.top_participants)).toBe(true);
    expect(typeof d.new_count).toBe('number');
    const w = await data(`/api/insights/participants?from=${today()}&to=${today()}`);
    expect(w.trend).toHaveLength(1);
  });
});

describe('the composite score', () => {
  it.each([
    [{ assigned: 0, resolved: 0, response_compliance: 100, resolution_compliance: 100 }, 0],
    [{ assigned: 4, resolved: 4, response_compliance: 100, resolution_compliance: 100 }, 100],
    [{ assigned: 4, resolved: 2, response_compliance: 50, resolution_compliance: 80 }, 65],
    // Without SLA data only the resolved share counts.
    [{ assigned: 4, resolved: 1, response_compliance: -1, resolution_compliance: -1 }, 25],
    [{ assigned: 2, resolved: 2, response_compliance: -1, resolution_compliance: 50 }, 64.3],
  ])('%o scores %d', (a, score) => {
    expect(compositeScore(a)).toBe(score);
  });

  it.each([
    [0.2, '1m'],
    [59, '59m'],
    [60, '1h'],
    [125, '2h 5m'],
    [1440, '1d'],
    [1500, '1d 1h'],
  ])('%d minutes over reads %s', (m, text) => {
    expect(overBy(m)).toBe(text);
  });
});

describe('duty periods', () => {
  it('carry their id', async () => {
    const me = (await data('/api/permissions/me')).agent_id as string;
    await api('/api/me/availability', { method: 'PUT', body: { available: false } });
    await api('/api/me/availability', { method: 'PUT', body: { available: true } });
    const list = (await data(`/api/organizations/${nw.id}/duty/${me}/sessions?range=7d`)) as { id: string; ended_at: string }[];
    expect(list[0].ended_at).toBe('');
    expect(list[0].id).toMatch(/^[0-9a-f-]{36}$/);
  });
});
