import { describe, expect, it } from 'vitest';
import { agentRow, aging, displayName, durationText, initialOf, isBreached, priorityLabel, readAgentTickets, statusName, workloadOf } from './model';
import { GROUP_SIZE, loadAgentTickets, loadTeam, TICKETS_FAILED } from './loader';
import type { TenantAnswer } from '../../session';

const t = (over: Record<string, unknown>) => readAgentTickets([{ id: 'x', ...over }])[0];
const statuses = [{ id: 's1', name: 'Waiting', color: '#000', sort_order: 1 }];

describe('agent report rules', () => {
  it('derives the status name and the ticket states', () => {
    expect(statusName(t({ ticket_status_name: ' ', status_name: 'Held', status: 'x' }), statuses)).toBe('Held');
    expect(statusName(t({ ticket_status_id: 's1' }), statuses)).toBe('Waiting');
    expect(statusName(t({}), statuses)).toBe('Unknown');
    const cases: [string, { active: number; pending: number; resolved: number; closed: number }][] = [
      ['In Progress', { active: 1, pending: 1, resolved: 0, closed: 0 }],
      ['Resolved', { active: 0, pending: 1, resolved: 1, closed: 0 }],
      ['Closed - Resolved', { active: 0, pending: 0, resolved: 1, closed: 1 }],
      ['in-progress', { active: 1, pending: 1, resolved: 0, closed: 0 }],
      ['Reopened', { active: 0, pending: 1, resolved: 0, closed: 0 }],
    ];
    for (const [name, want] of cases) expect(agentRow([t({ ticket_status_name: name })], []), name).toMatchObject(want);
  });

  it('counts an agent row, its rate and workload', () => {
    const row = agentRow(
      [...Array(3)].map(() => t({ ticket_status_name: 'Resolved' })).concat(t({ ticket_status_name: 'Open', sla_response_status: 'BREACHED' })),
      [],
    );
    expect(row).toMatchObject({ assigned: 4, resolved: 3, active: 1, slaBreached: 1, resolutionRate: 75, statusCounts: { Resolved: 3, Open: 1 } });
    expect(agentRow([], []).resolutionRate).toBe(0);
    expect([0, 5, 6, 10, 11, 20, 21].map(workloadOf)).toEqual(['normal', 'normal', 'busy', 'busy', 'high', 'high', 'overloaded']);
    expect([isBreached(t({ sla_breached: true })), isBreached(t({ sla_status: 'Breached' })), isBreached(t({ sla_status: 'met' }))]).toEqual([
      true,
      true,
      false,
    ]);
  });

  it('writes durations, priorities, names and aging', () => {
    const m = 60_000;
    const cases: [number | null, string][] = [
      [null, '—'],
      [-1, '—'],
      [59 * m, '59m'],
      [60 * m, '1h'],
      [61 * m, '1h 1m'],
      [(24 * 60 + 61) * m, '1d 1h'],
      [48 * 60 * m, '2d'],
    ];
    for (const [ms, want] of cases) expect(durationText(ms), String(ms)).toBe(want);
    expect([priorityLabel(3), priorityLabel(5), priorityLabel(5, 'breakdown'), priorityLabel(null), priorityLabel(null, 'breakdown')]).toEqual([
      'Urgent',
      'P5',
      'Priority 5',
      '—',
      'Unknown',
    ]);
    expect([
      displayName({ name: '', username: '', email: 'a@x.test' }),
      displayName({ name: '', username: '', email: '' }),
      initialOf({ name: '', username: 'zed' }),
      initialOf({ name: '', username: '' }),
    ]).toEqual(['a@x.test', 'Unknown', 'Z', '?']);
    const now = Date.parse('2026-06-10T00:00:00Z');
    const ago = (days: number) => new Date(now - days * 86_400_000).toISOString();
    const list = [ago(0.5), ago(1), ago(2), ago(7), ago(8)]
      .map((c) => t({ ticket_status_name: 'Open', created_at: c }))
      .concat(t({ ticket_status_name: 'Resolved', created_at: ago(9) }), t({ ticket_status_name: 'Open' }));
    expect(aging(list, [], now)).toEqual({ '0-1 Days': 2, '2-3 Days': 1, '4-7 Days': 1, '7+ Days': 1 });
  });
});

const answer = (items: unknown[], totalPages = 1, success = true): TenantAnswer =>
  ({ ok: success, status: success ? 200 : 500, success, body: { success, data: { items, pagination: { totalPages } } } }) as TenantAnswer;

describe('agent report loading', () => {
  it('loads page 1, then the other pages at once, in page order', async () => {
    const asked: number[] = [];
    const got = await loadAgentTickets(async (page) => {
      asked.push(page);
      await new Promise((r) => setTimeout(r, page === 2 ? 10 : 0));
      return answer([{ id: `p${page}` }], 3);
    }, new AbortController().signal);
    expect(got.map((x) => x.id)).toEqual(['p1', 'p2', 'p3']);
    expect(asked).toEqual([1, 2, 3]);
    await expect(loadAgentTickets(async () => answer([], 1, false), new AbortController().signal)).rejects.toThrow(TICKETS_FAILED);
  });

  it('loads 12 agents in groups of 5, 5 and 2; a failing agent has no tickets', async () => {
    let running = 0;
    const groups: number[] = [];
    const agents = Array.from({ length: 12 }, (_, i) => i);
    const rows = await loadTeam(
      agents,
      async (a) => {
        running += 1;
        if (a % GROUP_SIZE === 0) groups.push(0);
        groups[groups.length - 1] = Math.max(groups[groups.length - 1], running);
        await new Promise((r) => setTimeout(r, 5));
        running -= 1;
        if (a === 3) throw new Error('down');
        return readAgentTickets([{ id: `t${a}` }]);
      },
      new AbortController().signal,
    );
    expect(groups).toEqual([5, 5, 2]);
    expect(rows.map((r) => r.map((x) => x.id))).toEqual(agents.map((a) => (a === 3 ? [] : [`t${a}`])));
  });

  it('stops after the group in flight when aborted', async () => {
    const controller = new AbortController();
    const started: number[] = [];
    const run = loadTeam(
      Array.from({ length: 12 }, (_, i) => i),
      async (a) => {
        started.push(a);
        if (a === 0) controller.abort();
        return [];
      },
      controller.signal,
    );
    await expect(run).rejects.toThrow('Aborted');
    expect(started).toEqual([0, 1, 2, 3, 4]);
  });
});
