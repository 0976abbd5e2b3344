import { describe, expect, it } from 'vitest';
import type { TenantAnswer } from '../../session';
import { AgentReportModel, AGENT_FAILED, type Services } from './controller';

const ok = (data: unknown): TenantAnswer => ({ ok: true, status: 200, success: true, body: { success: true, data } }) as TenantAnswer;
const fail = (): TenantAnswer => ({ ok: false, status: 500, success: false, body: { success: false } }) as TenantAnswer;

function services(report: Services['report'], agents = ['a1', 'a2']): Services {
  return {
    agents: async () => ok({ items: agents.map((id) => ({ id, name: id })) }),
    statuses: async () => fail(),
    report,
  };
}

describe('agent report loading model', () => {
  it('drops a team load overtaken by a new range, and shows the new one', async () => {
    const seen: { query: Record<string, unknown>; signal: AbortSignal }[] = [];
    const gates: (() => void)[] = [];
    const model = new AgentReportModel(
      services(async (query, signal) => {
        seen.push({ query, signal });
        if (!query.created_after) await new Promise<void>((r) => gates.push(r));
        return ok({ items: [{ id: `${query.assigned_agent_id}-${query.created_after ?? 'all'}`, ticket_status_name: 'Open' }] });
      }),
    );
    const first = model.start();
    await new Promise((r) => setTimeout(r, 0));
    const second = model.setDates('2026-01-01', '2026-01-31');
    gates.forEach((g) => g());
    await Promise.all([first, second]);
    expect(seen.filter((s) => !s.query.created_after).every((s) => s.signal.aborted)).toBe(true);
    const rows = model.getSnapshot().rows;
    expect([...rows.values()].map((r) => r.tickets.map((t) => t.id))).toEqual([['a1-2026-01-01T00:00:00Z'], ['a2-2026-01-01T00:00:00Z']]);
    expect(model.getSnapshot().loading).toBe(false);
  });

  it('loads an agent with no overview tickets on its own, and says when that fails', async () => {
    let calls = 0;
    const model = new AgentReportModel(services(async (query) => (++calls > 2 && query.assigned_agent_id === 'a2' ? fail() : ok({ items: [] }))));
    await model.start();
    await model.openAgent('a2');
    expect(model.getSnapshot()).toMatchObject({ view: 'agent', selected: 'a2', error: AGENT_FAILED, loading: false });
    model.backToOverview();
    expect(model.getSnapshot()).toMatchObject({ view: 'overview', error: '' });
  });

  it('has nothing to load without agents, and keeps the lists empty when they fail', async () => {
    let calls = 0;
    const model = new AgentReportModel({
      agents: async () => fail(),
      statuses: async () => {
        throw new Error('offline');
      },
      report: async () => (calls++, ok({ items: [] })),
    });
    await model.start();
    expect(model.getSnapshot()).toMatchObject({ agents: [], statuses: [], loading: false, error: '' });
    expect(calls).toBe(0);
  });
});
