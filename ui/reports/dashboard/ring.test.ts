import { describe, expect, it } from 'vitest';
import type { RecentTicket } from './record';
import { countSlices, RING_COLORS, ringSlices, segmentPath } from './ring';

const withStatus = (names: string[]): RecentTicket[] =>
  names.map((status_name, i) => ({ id: `t${i}`, ticket_number: `N-${i}`, title: '', status_name, priority: 'low', created_at: '', agent_name: '' }));

describe('status ring', () => {
  it('groups by trimmed name in first-seen order with angles from the top, clockwise', () => {
    const slices = ringSlices(withStatus(['Open', 'Closed ', 'Open', '', 'Open', 'Closed', 'In Progress', 'Open']));
    expect(slices.map((s) => [s.name, s.count, s.start, s.end, s.pct])).toEqual([
      ['Open', 4, 0, 180, 50],
      ['Closed', 2, 180, 270, 25],
      ['Unknown', 1, 270, 315, 13],
      ['In Progress', 1, 315, 360, 13],
    ]);
    expect(slices.map((s) => s.label)).toEqual(['Open: 50%', 'Closed: 25%', 'Unknown: 13%', 'In Progress: 13%']);
    expect(slices.map((s) => s.color)).toEqual(RING_COLORS.slice(0, 4));
  });

  it('starts the first slice at the top of the outer circle and bends the long way only past half a turn', () => {
    const [a, b] = ringSlices(withStatus(['A', 'A', 'A', 'B']));
    // The top of a radius-60 circle around (80, 80), then clockwise to 270° (the left edge).
    expect(a.path).toMatch(/^M 80\.000 20\.000 A 60 60 0 1 1 20\.000 80\.000 L 48\.000 80\.000 A 32 32 0 1 0 80\.000 48\.000 Z$/);
    expect(b.path).toContain('A 60 60 0 0 1');
  });

  it('cycles the colours after six groups and draws a single group as a whole ring', () => {
    const slices = ringSlices(withStatus(['a', 'b', 'c', 'd', 'e', 'f', 'g']));
    expect(slices[6].color).toBe(RING_COLORS[0]);
    const [whole] = ringSlices(withStatus(['Open', 'Open']));
    expect(whole.pct).toBe(100);
    expect(whole.path).toBe(`${segmentPath(0, 180)} ${segmentPath(180, 360)}`);
    expect(whole.path).not.toMatch(/NaN/);
  });

  it('has no slices for no tickets', () => {
    expect(ringSlices([])).toEqual([]);
  });

  it('draws given counts in their own colours, skipping empty groups, and nothing when all are empty', () => {
    const slices = countSlices([
      { name: 'Open', count: 3, color: '#3b82f6' },
      { name: 'Closed', count: 0, color: '#10b981' },
      { name: 'Resolved', count: 1, color: '#f59e0b' },
    ]);
    expect(slices.map((s) => [s.name, s.start, s.end, s.color])).toEqual([
      ['Open', 0, 270, '#3b82f6'],
      ['Resolved', 270, 360, '#f59e0b'],
    ]);
    expect(countSlices([{ name: 'Open', count: 0 }])).toEqual([]);
  });
});
