import { describe, expect, it } from 'vitest';
import {
  agentShare,
  applyPreset,
  filterHistory,
  filterRows,
  lastReadText,
  pageButtons,
  readParticipantReport,
  reportQuery,
  statusText,
  type ParticipantSummary,
  type QueryState,
} from './model';

const NOW = Date.parse('2026-06-15T12:00:00Z');
const base: QueryState = { range: '30d', from: '', to: '', type: 'all', page: 1 };

describe('participants report rules', () => {
  it('asks with the range unless both dates are set', () => {
    const cases: [Partial<QueryState>, string][] = [
      [{}, 'range=30d&page=1&limit=20'],
      [{ range: '' }, 'range=30d&page=1&limit=20'],
      [{ range: '7d', from: '2026-01-01' }, 'range=7d&page=1&limit=20'],
      [{ range: '', from: '2026-01-01', to: '2026-01-31', type: '0', page: 3 }, 'from=2026-01-01&to=2026-01-31&type=0&page=3&limit=20'],
    ];
    for (const [patch, want] of cases) expect(reportQuery({ ...base, ...patch }).toString(), JSON.stringify(patch)).toBe(want);
  });

  it('sets a range or dates by preset', () => {
    const now = new Date(NOW);
    expect(applyPreset('90d', now)).toEqual({ range: '90d', from: '', to: '' });
    expect(applyPreset('today', now)).toEqual({ range: '', from: '2026-06-15', to: '2026-06-15' });
    expect(applyPreset('this_month', now).to).toBe('2026-06-15');
  });

  it('writes the last-read age, the status and the agents share', () => {
    const ago = (ms: number) => new Date(NOW - ms).toISOString();
    const reads: [string | null, string][] = [
      [null, 'Never'],
      [ago(30_000), 'Just now'],
      [ago(59 * 60_000), '59m ago'],
      [ago(60 * 60_000), '1h ago'],
      [ago(25 * 3600_000), '1d ago'],
      ['not a date', 'Never'],
    ];
    for (const [at, want] of reads) expect(lastReadText(at, NOW), String(at)).toBe(want);
    const statuses: [string, number | null, string][] = [
      ['Waiting', 0, 'Waiting'],
      ['', 2, 'Open'],
      ['', 3, 'Pending'],
      ['', 4, 'Closed'],
      ['', 9, 'Unknown'],
      ['', null, 'Unknown'],
    ];
    for (const [name, system, want] of statuses) expect(statusText({ ticket_status: name, system_status: system })).toBe(want);
    expect([agentShare({ agent_count: 0, total_count: 0 }), agentShare({ agent_count: 2, total_count: 3 })]).toEqual([0, 67]);
    expect(pageButtons(9)).toEqual([1, 2, 3, 4, 5]);
    expect(pageButtons(2)).toEqual([1, 2]);
  });

  it('filters by participant and state in the page', () => {
    const h = (id: string, open: number, pending: number, closed: number): ParticipantSummary => ({
      user_id: id,
      user_name: id,
      user_email: '',
      type: 2,
      type_name: 'Agent',
      open_count: open,
      pending_count: pending,
      closed_count: closed,
      ticket_count: open + pending + closed,
    });
    const history = [h('a', 0, 2, 1), h('b', 1, 0, 0)];
    const ids = (s: Parameters<typeof filterHistory>[2]) => filterHistory(history, null, s).map((x) => x.user_id);
    expect([ids('open'), ids('pending'), ids('closed'), ids('all')]).toEqual([['b'], ['a'], ['a'], ['a', 'b']]);
    const rows = readParticipantReport({
      ticket_rows: [
        { ticket_number: 'T1', user_id: 'a', type: 2, system_status: 1 },
        { ticket_number: 'T2', user_id: 'a', type: 2, system_status: 3 },
        { ticket_number: 'T3', user_id: 'b', type: 0, system_status: 4 },
      ],
    }).ticket_rows;
    const who = { user_id: 'a', name: 'a', email: '', type: 2 };
    expect(filterRows(rows, who, 'all').map((r) => r.ticket_number)).toEqual(['T1', 'T2']);
    expect(filterRows(rows, null, 'closed').map((r) => r.ticket_number)).toEqual(['T3']);
    expect(filterRows(rows, who, 'pending').map((r) => r.ticket_number)).toEqual(['T2']);
  });

  it('reads a partial or malformed record without failing', () => {
    const r = readParticipantReport({ total: '4', total_pages: 0, ticket_rows: [null, { type: '0', joined_at: '' }], breakdown: 'x' });
    expect(r.total).toBe(4);
    expect(r.total_pages).toBe(1);
    expect(r.ticket_rows[1]).toMatchObject({ type: 0, joined_at: null, user_name: '' });
    expect(r.breakdown).toEqual([]);
  });
});
