import { describe, expect, it } from 'vitest';
import {
  addTab,
  closeTab,
  closeUnpinned,
  detailsText,
  groupRows,
  normalizeRow,
  progressSteps,
  readV2Counts,
  relativeTime,
  shownRows,
  slaChipV2,
  togglePin,
  NO_QUICK_FILTERS,
  type WorkspaceTab,
} from './model';

const NOW = Date.parse('2026-12-31T12:00:00Z');
const ago = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();

describe('relative time', () => {
  it.each([
    [null, '—'],
    ['', '—'],
    ['not a date', '—'],
    [ago(-120), 'Just now'],
    [ago(0), 'Now'],
    [ago(59), 'Now'],
    [ago(60), '1m ago'],
    [ago(5 * 60), '5m ago'],
    [ago(3600 * 2 + 59), '2h ago'],
    [ago(86400 * 3), '3d ago'],
    [ago(86400 * 29), '29d ago'],
    [ago(86400 * 31), '1m ago'],
    [ago(86400 * 364), '12m ago'],
    [ago(86400 * 365 * 2), '2y ago'],
  ])('%s reads %s', (iso, text) => expect(relativeTime(iso, NOW)).toBe(text));
});

describe('row normalization', () => {
  it('reads the nested status, creator and agent, and fills the defaults', () => {
    const t = normalizeRow({
      id: 't1',
      ticket_status: { id: 's9', name: 'In Review' },
      created_by_user: { username: 'lena' },
      assigned_agent: { id: 'a1', name: 'Amara Obi' },
      created_at: '2026-12-30T10:00:00Z',
    });
    expect(t).toMatchObject({
      ticket_status_name: 'In Review',
      ticket_status_id: 's9',
      created_by_name: 'lena',
      assigned_agent_name: 'Amara Obi',
      assigned_agent_id: 'a1',
      description: '',
      code: '',
      updated_at: '2026-12-30T10:00:00Z',
    });
  });

  it('prefers the flat members, and reads "Unknown" without any creator', () => {
    const t = normalizeRow({
      id: 't2',
      status_name: 'Open',
      ticket_status_id: 's1',
      ticket_status: { id: 's9', name: 'In Review' },
      created_by_name: 'Demo',
      created_by_user: { username: 'lena' },
      assigned_agent_name: 'Jonas',
      assigned_agent_id: 'a2',
      assigned_agent: { id: 'a1', name: 'Amara' },
      updated_at: '2026-12-31T09:00:00Z',
      created_at: '2026-12-30T10:00:00Z',
    });
    expect(t).toMatchObject({
      ticket_status_name: 'Open',
      ticket_status_id: 's1',
      created_by_name: 'Demo',
      assigned_agent_name: 'Jonas',
      assigned_agent_id: 'a2',
      updated_at: '2026-12-31T09:00:00Z',
    });
    expect(normalizeRow({ id: 'x' }).created_by_name).toBe('Unknown');
  });
});

describe('counts', () => {
  it('are read under their snake-case keys only', () => {
    const c = readV2Counts({ data: { my_tickets: 4, waitingCustomer: 7, waiting_customer: 2, Unread: 9, participant_tickets: '3' } });
    expect(c).toMatchObject({ MyTickets: 4, WaitingCustomer: 2, Unread: 0, ParticipantTickets: 3 });
    expect(Object.keys(c)).toHaveLength(11);
  });
});

describe('SLA chip', () => {
  const running = (elapsed: number, target: number) => ({
    ...normalizeRow({ id: 'x' }),
    sla_policy_name: 'Gold',
    sla_resolution_status: 'running',
    sla_resolution_elapsed_minutes: elapsed,
    sla_resolution_target_minutes: target,
  });
  it.each([
    [running(220, 240), true],
    [running(211, 240), true],
    [running(210, 240), false],
    [running(10, 240), false],
  ])('a running clock is urgent under 30 minutes left (%#)', (t, urgent) => expect(slaChipV2(t)?.urgent).toBe(urgent));
  it('a breached clock is never the urgent orange', () => {
    expect(slaChipV2({ ...running(300, 240), sla_resolution_status: 'breached' })).toMatchObject({ tone: 'breached', urgent: false });
  });
});

const row = (id: string, extra: Record<string, unknown> = {}) => normalizeRow({ id, ...extra });

describe('shown rows and groups', () => {
  const rows = [
    row('a', { priority: 3, status_name: 'Open', assigned_agent_name: 'Amara' }),
    row('b', { priority: 0, status_name: 'Closed', assigned_agent_name: 'Jonas' }),
    row('c', { priority: 3, status_name: 'In Progress', assigned_agent_name: 'Amara' }),
    row('d', { priority: 1 }),
    row('e', { priority: 9, status_name: 'Open' }),
  ];

  it.each([
    ['nothing narrows', {}, {}, ['a', 'b', 'c', 'd', 'e']],
    ['a running snooze', { b: NOW + 1 }, {}, ['a', 'c', 'd', 'e']],
    ['an ended snooze', { b: NOW }, {}, ['a', 'b', 'c', 'd', 'e']],
    ['priority Urgent', {}, { priority: '3' }, ['a', 'c']],
    ['priority Low takes unknown levels too', {}, { priority: '0' }, ['b', 'e']],
    ['a status name', {}, { status: 'Open' }, ['a', 'e']],
    ['an agent', {}, { agent: 'Amara' }, ['a', 'c']],
    ['all together', { c: NOW + 1 }, { priority: '3', agent: 'Amara' }, ['a']],
  ])('%s', (_, snoozes, quick, ids) => {
    expect(shownRows(rows, snoozes, { ...NO_QUICK_FILTERS, ...quick }, NOW).map((t) => t.id)).toEqual(ids);
  });

  it('groups by priority from Urgent down, leaving empty groups out', () => {
    expect(groupRows(rows, 'priority').map((g) => [g.label, g.rows.map((t) => t.id)])).toEqual([
      ['Urgent', ['a', 'c']],
      ['Medium', ['d']],
      ['Low', ['b', 'e']],
    ]);
  });

  it('groups by status in order of first appearance, "Unknown" for none', () => {
    expect(groupRows(rows, 'status').map((g) => [g.label, g.rows.map((t) => t.id)])).toEqual([
      ['Open', ['a', 'e']],
      ['Closed', ['b']],
      ['In Progress', ['c']],
      ['Unknown', ['d']],
    ]);
  });
});

const tab = (id: string, pinned = false): WorkspaceTab => ({ id, ticket_number: id, title: id, priority: 0, pinned, starred: false });
const ids = (tabs: WorkspaceTab[]) => tabs.map((t) => t.id);

describe('tabs', () => {
  it('a new tab goes after the pinned ones; an open one stays put', () => {
    const tabs = [tab('p1', true), tab('p2', true), tab('a')];
    expect(ids(addTab(tabs, tab('n')))).toEqual(['p1', 'p2', 'n', 'a']);
    expect(ids(addTab(tabs, tab('a')))).toEqual(['p1', 'p2', 'a']);
  });

  it('pinning moves a tab among the pinned ones, unpinning after them', () => {
    expect(ids(togglePin([tab('p', true), tab('a'), tab('b')], 'b'))).toEqual(['p', 'b', 'a']);
    expect(ids(togglePin([tab('p', true), tab('q', true), tab('a')], 'p'))).toEqual(['q', 'p', 'a']);
  });

  it.each([
    ['the active middle tab: the one now at its place', ['a', 'b', 'c'], 'b', 'b', ['a', 'c'], 'c'],
    ['the active last tab: the new last', ['a', 'b', 'c'], 'c', 'c', ['a', 'b'], 'b'],
    ['the only tab: none', ['a'], 'a', 'a', [], null],
    ['another tab: the active one stays', ['a', 'b', 'c'], 'a', 'c', ['a', 'b'], 'a'],
    ['an unknown tab: nothing changes', ['a'], 'a', 'zz', ['a'], 'a'],
  ])('closing %s', (_, open, active, closing, left, nextActive) => {
    const r = closeTab(
      open.map((id) => tab(id)),
      active,
      closing,
    );
    expect([ids(r.tabs), r.active]).toEqual([left, nextActive]);
  });

  it('"Close unpinned" keeps the pinned ones and an active pinned tab', () => {
    expect(closeUnpinned([tab('p', true), tab('a'), tab('q', true)], 'q')).toMatchObject({ active: 'q' });
    const r = closeUnpinned([tab('p', true), tab('a')], 'a');
    expect([ids(r.tabs), r.active]).toEqual([['p'], 'p']);
    expect(closeUnpinned([tab('a')], 'a')).toEqual({ tabs: [], active: null });
  });
});

describe('the pane', () => {
  it('"Copy Details" leaves out lines without a value and ends with the description', () => {
    const t = row('a', {
      ticket_number: 'NW-1',
      title: 'Printer',
      priority: 2,
      code: 'C-1',
      customer_name: 'Acme',
      created_by_name: 'Demo',
      description: 'Paper jam',
    });
    expect(detailsText(t)).toBe(
      [
        'Ticket: NW-1',
        'Title: Printer',
        'Status: —',
        'Priority: High',
        'Assigned to: Unassigned',
        'Customer: C-1 · Acme',
        'Created by: Demo',
        '',
        'Description:',
        'Paper jam',
      ].join('\n'),
    );
  });

  it("progress: earlier steps completed, the ticket's own current (by id, else name), later ones future", () => {
    const statuses = [
      { id: 's3', name: 'Resolved', order_number: 3 },
      { id: 's1', name: 'Open', order_number: 1 },
      { id: 's2', name: 'In Progress', order_number: 2 },
    ];
    const t = { ticket_status_id: 's2', ticket_status_name: 'Whatever', created_at: '2026-12-30T10:00:00Z', created_by_name: 'Demo' };
    const history = [
      { ticket_status_id: 's2', status_name: 'In Progress', changed_at: '2026-12-30T11:00:00Z', changed_by_name: 'Lena' },
      { ticket_status_id: 's2', status_name: 'In Progress', changed_at: '2026-12-31T09:00:00Z', changed_by_name: 'Jonas' },
    ];
    expect(progressSteps(statuses, t, history).map((s) => [s.name, s.state, s.by])).toEqual([
      ['Open', 'completed', 'Demo'],
      ['In Progress', 'current', 'Jonas'],
      ['Resolved', 'future', ''],
    ]);
    expect(progressSteps(statuses, { ...t, ticket_status_id: 'zz', ticket_status_name: 'Resolved' }, []).map((s) => s.state)).toEqual([
      'completed',
      'completed',
      'current',
    ]);
    expect(progressSteps(statuses, { ...t, ticket_status_id: 'zz', ticket_status_name: 'Gone' }, []).map((s) => s.state)).toEqual([
      'future',
      'future',
      'future',
    ]);
  });
});
