import { describe, expect, it } from 'vitest';
import { agentSummary } from './AgentsTab';
import {
  agentPageItems,
  barLength,
  dutyText,
  hourText,
  hourTone,
  pctText,
  pctTone,
  presentWeightedAverage,
  scoreTone,
  shortName,
  ticketPageItems,
  weightedAverage,
} from './format';
import { statusBreakdown, composition } from './ParticipantsTab';
import { derivedQuery, dutyRange, initialPeriod, rangeOnly, withBound, type Period } from './period';
import { readAgentInsight, readParticipantInsight, readTicketInsight, ticketCounts } from './record';
import { meanCompliance, policyHealth } from './SlaTab';
import { trendBars, TREND } from './TicketsTab';

describe('formats', () => {
  it.each([
    [undefined, '—', 'plain'],
    [0, '—', 'plain'],
    [3.25, '3.3h', 'green'],
    [4, '4.0h', 'green'],
    [24, '24.0h', 'amber'],
    [47.9, '47.9h', 'red'],
    [50, '2.1d', 'red'],
  ])('hours %s read %s (%s)', (h, text, tone) => {
    expect(hourText(h)).toBe(text);
    expect(hourTone(h)).toBe(tone);
  });

  it.each([
    [undefined, '—', 'plain'],
    [-1, '—', 'plain'],
    [0, '0%', 'red'],
    [69.6, '70%', 'red'],
    [70, '70%', 'amber'],
    [89.9, '90%', 'amber'],
    [90, '90%', 'green'],
  ])('percentage %s reads %s (%s)', (v, text, tone) => {
    expect(pctText(v)).toBe(text);
    expect(pctTone(v)).toBe(tone);
  });

  it.each([
    [undefined, '—'],
    [0, '—'],
    [59, '<1m'],
    [60, '1m'],
    [3600, '1h'],
    [3660, '1h 1m'],
    [7 * 3600 + 59 * 60 + 59, '7h 59m'],
  ])('duty of %s seconds reads %s', (s, text) => expect(dutyText(s)).toBe(text));

  it('colours scores and cuts long names', () => {
    expect([80, 79, 60, 59].map(scoreTone)).toEqual(['green', 'amber', 'amber', 'red']);
    expect(shortName('Fourteen chars')).toBe('Fourteen chars');
    expect(shortName('Fifteen letters')).toBe('Fifteen lette…');
  });

  it('weights averages, 0 when the weights sum to 0; the team rule leaves out missing and zero values', () => {
    const rows = [
      { v: 2, w: 1 },
      { v: 4, w: 3 },
      { v: 0, w: 4 },
      { v: undefined, w: 2 },
    ];
    expect(
      weightedAverage(
        rows,
        (r) => r.v,
        (r) => r.w,
      ),
    ).toBe(14 / 10);
    expect(
      presentWeightedAverage(
        rows,
        (r) => r.v,
        (r) => r.w,
      ),
    ).toBe(14 / 4);
    expect(
      weightedAverage(
        rows,
        (r) => r.v,
        () => 0,
      ),
    ).toBe(0);
    expect(
      presentWeightedAverage(
        [{ v: 0, w: 5 }],
        (r) => r.v,
        (r) => r.w,
      ),
    ).toBe(0);
    expect(
      weightedAverage(
        [],
        () => 1,
        () => 1,
      ),
    ).toBe(0);
  });

  it.each([
    [1, 1, [1]],
    [4, 7, [1, 2, 3, 4, 5, 6, 7]],
    [10, 20, [1, 'gap', 9, 10, 11, 'gap', 20]],
    [1, 20, [1, 2, 'gap', 20]],
    [3, 20, [1, 2, 3, 4, 'gap', 20]],
    [4, 20, [1, 'gap', 3, 4, 5, 'gap', 20]],
    [17, 20, [1, 'gap', 16, 17, 18, 19, 20]],
    [20, 20, [1, 'gap', 19, 20]],
  ])('agent pages: page %s of %s offers %j', (current, pages, items) => expect(agentPageItems(current, pages)).toEqual(items));

  it.each([
    [1, 1, [1]],
    [1, 5, [1, 2, 'gap', 5]],
    [3, 5, [1, 2, 3, 4, 5]],
    [5, 9, [1, 'gap', 4, 5, 6, 'gap', 9]],
  ])('ticket pages: page %s of %s offers %j', (current, pages, items) => expect(ticketPageItems(current, pages)).toEqual(items));
});

describe('period', () => {
  const base: Period = { range: '30d', from: '2025-03-01', to: '2025-03-10', day: '2025-03-05' };
  it.each([
    ['7d', { range: '7d' }, { range: '7d' }, '7d'],
    ['30d', { range: '30d' }, { range: '30d' }, '30d'],
    ['custom_range', { range: '30d', from: '2025-03-01', to: '2025-03-10' }, { from: '2025-03-01', to: '2025-03-10' }, '30d'],
    ['day', { range: '30d', from: '2025-03-05', to: '2025-03-05' }, { from: '2025-03-05', to: '2025-03-05' }, '30d'],
  ] as const)('%s: agents get %j, duty %j, participants and SLA %s', (range, agents, duty, only) => {
    const p = { ...base, range };
    expect(derivedQuery(p)).toEqual(agents);
    expect(dutyRange(derivedQuery(p))).toEqual(duty);
    expect(rangeOnly(p)).toBe(only);
  });

  it.each([
    ['from', '2025-03-04', '2025-03-04', '2025-03-10'],
    ['from', '2025-03-12', '2025-03-12', '2025-03-12'],
    ['to', '2025-02-20', '2025-02-20', '2025-02-20'],
    ['to', '2025-03-20', '2025-03-01', '2025-03-20'],
    ['to', '', '2025-03-01', '2025-03-10'],
    ['from', '2025-3-4', '2025-03-01', '2025-03-10'],
  ] as const)('setting %s to %j gives %s – %s', (bound, value, from, to) => {
    expect(withBound(base, bound, value)).toMatchObject({ from, to });
  });

  it('starts on the last 30 days with custom dates 696 hours back in UTC', () => {
    const now = Date.parse('2025-03-30T01:00:00Z');
    expect(initialPeriod(now)).toEqual({ range: '30d', from: '2025-03-01', to: '2025-03-30', day: '2025-03-30' });
  });
});

describe('records', () => {
  it('counts a day from its tickets by status name, else from the totals', () => {
    const tickets = ['Open', 'REOPENED', 'Closed', 'Resolved', 'In Progress', ''].map((status_name, i) => ({ id: String(i), status_name }));
    const day = readTicketInsight({ date: '2025-03-05', total: 99, open: 99, tickets });
    expect(day.isDay).toBe(true);
    expect(ticketCounts(day)).toEqual({ total: 6, open: 2, closed: 1, resolved: 3 });
    const range = readTicketInsight({ total: 10, open: 4, closed: 3, pending: 2, tickets });
    expect(ticketCounts(range)).toEqual({ total: 10, open: 4, closed: 3, resolved: 2 });
  });

  it('reads a period with no tickets as zeros and empty lists', () => {
    const r = readTicketInsight({ total: 0, trend: [] });
    expect(ticketCounts(r)).toEqual({ total: 0, open: 0, closed: 0, resolved: 0 });
    expect(trendBars(r.trend)).toEqual([]);
    expect(readParticipantInsight(null).top).toEqual([]);
    expect(readAgentInsight(undefined).agents).toEqual([]);
  });

  it('keeps missing compliance as no data and missing times absent', () => {
    const [a] = readAgentInsight({ agents: [{ agent_id: 'a', name: 'A', assigned: '3', response_compliance: null }] }).agents;
    expect(a).toMatchObject({ assigned: 3, response_compliance: -1, resolution_compliance: -1, first_response_hours: undefined });
  });
});

describe('trend bars', () => {
  it('scales to the largest value of any day, keeps tiny values visible and places days 44 apart from 38', () => {
    const bars = trendBars([
      { date: 'a', iso_date: '2025-03-01', open: 1, closed: 0, pending: 1000 },
      { date: 'b', iso_date: '2025-03-02', open: 500, closed: 0, pending: 0 },
    ]);
    expect(bars.map((b) => b.x)).toEqual([38, 82]);
    expect(bars[0].heights).toEqual([TREND.minBar, 0, TREND.plot]);
    expect(bars[1].heights).toEqual([75, 0, 0]);
    // A single day with nothing in it draws no bar and divides by 1, not 0.
    expect(trendBars([{ date: 'c', iso_date: '', open: 0, closed: 0, pending: 0 }])[0].heights).toEqual([0, 0, 0]);
    expect(barLength(1, 1000, 280, 6)).toBe(6);
  });
});

describe('agents tab', () => {
  it('never picks an agent without assigned tickets as top performer and weights by all agents', () => {
    const { agents } = readAgentInsight({
      agents: [
        { agent_id: 'z', name: 'Zero', assigned: 0, score: 99, first_response_hours: 100 },
        { agent_id: 'b', name: 'Busy', assigned: 3, resolved: 2, open: 1, breached_now: 1, score: 70, first_response_hours: 2, resolution_hours: 6 },
        { agent_id: 'c', name: 'Calm', assigned: 1, resolved: 1, score: 90, first_response_hours: 6, resolution_hours: 0 },
      ],
    });
    const s = agentSummary(agents);
    expect(s.top?.agent_id).toBe('b');
    expect([s.resolved, s.open, s.overNow]).toEqual([3, 1, 1]);
    expect(s.firstResponse).toBe((2 * 3 + 6 * 1) / 4);
    expect(s.resolution).toBe((6 * 2) / 3);
    expect(agentSummary([]).top).toBeNull();
  });
});

describe('participants and SLA', () => {
  it('splits the status bar and the composition, 0 when the total is 0', () => {
    const p = readParticipantInsight({ open_tickets: 1, pending_tickets: 1, closed_tickets: 1, agent_count: 1, requester_count: 2 });
    expect(statusBreakdown(p)).toMatchObject({ total: 3, parts: [{ pct: 33 }, { pct: 33 }, { pct: 33 }] });
    expect(statusBreakdown(readParticipantInsight({ total_tickets: 10, open_tickets: 5 })).parts[0].pct).toBe(50);
    expect(statusBreakdown(readParticipantInsight({})).parts.map((x) => x.pct)).toEqual([0, 0, 0]);
    expect(composition(p)).toEqual({ agentsPct: 33, requestersPct: 67 });
    expect(composition(readParticipantInsight({}))).toEqual({ agentsPct: 0, requestersPct: 0 });
  });

  it('names policy health by threshold and averages plainly', () => {
    expect([90, 89.9, 70, 69].map((c) => policyHealth(c).label)).toEqual(['Healthy', 'Warning', 'Warning', 'Critical']);
    expect(meanCompliance([])).toBeNull();
    expect(
      meanCompliance([
        { name: 'a', compliance: 100 },
        { name: 'b', compliance: 55 },
      ]),
    ).toBe(78);
  });
});
