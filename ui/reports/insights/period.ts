// The period chosen on the insights screen and the queries it leads to.

export type RangeKey = '7d' | '30d' | '90d' | 'custom_range' | 'day';

export const RANGE_CHOICES: { key: Exclude<RangeKey, 'day'>; label: string }[] = [
  { key: '7d', label: 'Last 7 days' },
  { key: '30d', label: 'Last 30 days' },
  { key: '90d', label: 'Last 90 days' },
  { key: 'custom_range', label: 'Custom range' },
];

export interface Period {
  range: RangeKey;
  /** YYYY-MM-DD */
  from: string;
  to: string;
  day: string;
}

const HOUR = 3600 * 1000;
export const utcDate = (ms: number): string => new Date(ms).toISOString().slice(0, 10);

/** The default period: the last 30 days; the custom dates 29 days back to today, the day today (UTC). */
export function initialPeriod(now = Date.now()): Period {
  return { range: '30d', from: utcDate(now - 696 * HOUR), to: utcDate(now), day: utcDate(now) };
}

/** The query of the agent and duty endpoints. */
export type DerivedQuery = { range: string } | { range: string; from: string; to: string };

export function derivedQuery(p: Period): DerivedQuery {
  if (p.range === 'custom_range') return { range: '30d', from: p.from, to: p.to };
  if (p.range === 'day') return { range: '30d', from: p.day, to: p.day };
  return { range: p.range };
}

/** The duty endpoints take either the window or the range. */
export function dutyRange(q: DerivedQuery): { range: string } | { from: string; to: string } {
  return 'from' in q ? { from: q.from, to: q.to } : { range: q.range };
}

/** Participants and SLA accept only a range: "30d" in the custom and day modes. */
export function rangeOnly(p: Period): string {
  return p.range === 'custom_range' || p.range === 'day' ? '30d' : p.range;
}

export const queryKey = (q: DerivedQuery): string => ('from' in q ? `${q.range}:${q.from}:${q.to}` : q.range);

/** A YYYY-MM-DD date in the short local date style. */
export function shortDate(iso: string): string {
  const [y, m, d] = iso.split('-').map(Number);
  if (!y || !m || !d) return iso;
  return new Date(y, m - 1, d).toLocaleDateString(undefined, { dateStyle: 'short' });
}

/** What the period button shows. */
export function periodLabel(p: Period): string {
  if (p.range === 'custom_range') return `${shortDate(p.from)} – ${shortDate(p.to)}`;
  if (p.range === 'day') return shortDate(p.day);
  return RANGE_CHOICES.find((c) => c.key === p.range)?.label ?? p.range;
}

/** A new custom bound; the other bound follows when they would cross, so the window is never empty. */
export function withBound(p: Period, bound: 'from' | 'to', value: string): Period {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(value)) return p;
  if (bound === 'from') return { ...p, from: value, to: value > p.to ? value : p.to };
  return { ...p, to: value, from: value < p.from ? value : p.from };
}
