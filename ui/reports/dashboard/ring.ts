// Geometry of the status ring: recent tickets grouped by status, slices from
// the top running clockwise on a ring around (80, 80).
import type { RecentTicket } from './record';

export const RING = { cx: 80, cy: 80, outer: 60, inner: 32 } as const;
export const RING_COLORS = ['#6366f1', '#3b82f6', '#10b981', '#64748b', '#f59e0b', '#ec4899'] as const;

export interface RingSlice {
  name: string;
  count: number;
  /** Share of the recent tickets, 0..1. */
  share: number;
  /** Rounded percentage shown in the tooltip and the legend. */
  pct: number;
  /** Degrees clockwise from the top. */
  start: number;
  end: number;
  color: string;
  path: string;
  label: string;
}

/** Groups by trimmed status name ("Unknown" when missing), in first-seen order. */
export function statusGroups(tickets: RecentTicket[]): { name: string; count: number }[] {
  const groups = new Map<string, number>();
  for (const t of tickets) {
    const name = t.status_name.trim() || 'Unknown';
    groups.set(name, (groups.get(name) ?? 0) + 1);
  }
  return [...groups].map(([name, count]) => ({ name, count }));
}

function point(r: number, degrees: number): string {
  const a = ((degrees - 90) * Math.PI) / 180;
  return `${(RING.cx + r * Math.cos(a)).toFixed(3)} ${(RING.cy + r * Math.sin(a)).toFixed(3)}`;
}

/** The ring segment between two angles; a whole turn is drawn as two halves, since an arc cannot end where it starts. */
export function segmentPath(start: number, end: number): string {
  if (end - start >= 360 - 1e-9) return `${segmentPath(start, start + 180)} ${segmentPath(start + 180, start + 360)}`;
  const large = end - start > 180 ? 1 : 0;
  const { outer, inner } = RING;
  return [
    `M ${point(outer, start)}`,
    `A ${outer} ${outer} 0 ${large} 1 ${point(outer, end)}`,
    `L ${point(inner, end)}`,
    `A ${inner} ${inner} 0 ${large} 0 ${point(inner, start)}`,
    'Z',
  ].join(' ');
}

/** Slices for given counts and colours, from the top clockwise; none when the counts sum to 0. */
export function countSlices(groups: { name: string; count: number; color?: string }[]): RingSlice[] {
  const total = groups.reduce((n, g) => n + Math.max(0, g.count), 0);
  if (total === 0) return [];
  let angle = 0;
  return groups
    .map((g, i) => ({ ...g, count: Math.max(0, g.count), color: g.color ?? RING_COLORS[i % RING_COLORS.length] }))
    .filter((g) => g.count > 0)
    .map((g) => {
      const share = g.count / total;
      const start = angle;
      const end = angle + share * 360;
      angle = end;
      const pct = Math.round(share * 100);
      return { name: g.name, count: g.count, share, pct, start, end, color: g.color, path: segmentPath(start, end), label: `${g.name}: ${pct}%` };
    });
}

/** The slices of the ring; none when there are no recent tickets. */
export function ringSlices(tickets: RecentTicket[]): RingSlice[] {
  return countSlices(statusGroups(tickets));
}
