import { looseNumber } from '../../session';
// How the insights screen writes hours, percentages, scores and duty time,
// its weighted averages and its page lists.

export type Tone = 'green' | 'amber' | 'red' | 'plain';

export const TONE_TEXT: Record<Tone, string> = {
  green: 'text-emerald-700 dark:text-emerald-400',
  amber: 'text-amber-700 dark:text-amber-400',
  red: 'text-red-700 dark:text-red-400',
  plain: '',
};

/** 0 or missing → "—"; 48 or more → days with one decimal; else hours with one decimal. */
export function hourText(hours: number | null | undefined): string {
  const h = looseNumber(hours);
  if (h <= 0) return '—';
  if (h >= 48) return `${(h / 24).toFixed(1)}d`;
  return `${h.toFixed(1)}h`;
}

export function hourTone(hours: number | null | undefined): Tone {
  const h = looseNumber(hours);
  if (h <= 0) return 'plain';
  return h <= 4 ? 'green' : h <= 24 ? 'amber' : 'red';
}

/** Missing or negative → "—", else rounded with "%". */
export function pctText(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value) || value < 0) return '—';
  return `${Math.round(value)}%`;
}

export function pctTone(value: number | null | undefined): Tone {
  if (value === null || value === undefined || !Number.isFinite(value) || value < 0) return 'plain';
  return value >= 90 ? 'green' : value >= 70 ? 'amber' : 'red';
}

/** The score badge's colour: green at 80 or more, amber at 60 or more, else red. */
export function scoreTone(score: number): Tone {
  return score >= 80 ? 'green' : score >= 60 ? 'amber' : 'red';
}

/** Duty time: missing or 0 → "—"; under a minute "<1m"; else "{h}h {m}m", "{h}h" or "{m}m". */
export function dutyText(seconds: number | null | undefined): string {
  const s = looseNumber(seconds);
  if (s <= 0) return '—';
  if (s < 60) return '<1m';
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (h > 0 && m > 0) return `${h}h ${m}m`;
  return h > 0 ? `${h}h` : `${m}m`;
}

/** Sum of value times weight over the sum of weights; 0 when the weights sum to 0. */
export function weightedAverage<T>(rows: T[], value: (r: T) => number | undefined, weight: (r: T) => number): number {
  let dividend = 0;
  let divisor = 0;
  for (const r of rows) {
    const w = looseNumber(weight(r));
    dividend += looseNumber(value(r)) * w;
    divisor += w;
  }
  return divisor === 0 ? 0 : dividend / divisor;
}

/** The same, counting only rows whose value is present and non-zero (the team view's rule). */
export function presentWeightedAverage<T>(rows: T[], value: (r: T) => number | undefined, weight: (r: T) => number): number {
  return weightedAverage(
    rows.filter((r) => looseNumber(value(r)) !== 0),
    value,
    weight,
  );
}

/** First letters of the first two space-separated words, upper-cased. */
export function initials(name: string): string {
  return name
    .split(' ')
    .filter((w) => w !== '')
    .slice(0, 2)
    .map((w) => w[0]!.toUpperCase())
    .join('');
}

/** Names longer than 14 characters are cut to 13 and "…". */
export function shortName(name: string): string {
  return name.length > 14 ? `${name.slice(0, 13)}…` : name;
}

export type PageItem = number | 'gap';

/** Agent pages: every page up to 7; else first, "…" past the third, neighbours, "…" when more than three follow, last. */
export function agentPageItems(current: number, pages: number): PageItem[] {
  if (pages <= 7) return Array.from({ length: pages }, (_, i) => i + 1);
  const out: PageItem[] = [1];
  if (current > 3) out.push('gap');
  for (let p = Math.max(2, current - 1); p <= Math.min(pages - 1, current + 1); p++) out.push(p);
  if (pages - current > 3) out.push('gap');
  // Without a gap marker every page up to the last is offered, so none is skipped unmarked.
  else for (let p = Math.max(2, current + 2); p < pages; p++) out.push(p);
  out.push(pages);
  return out;
}

/** Ticket pages: 1, the last, and those within one of the current, "…" over gaps. */
export function ticketPageItems(current: number, pages: number): PageItem[] {
  const out: PageItem[] = [];
  for (let p = 1; p <= pages; p++) {
    if (p === 1 || p === pages || Math.abs(p - current) <= 1) out.push(p);
    else if (out.at(-1) !== 'gap') out.push('gap');
  }
  return out;
}

export const pageCountOf = (n: number, size: number): number => Math.max(1, Math.ceil(n / size));

/** A value's bar in a plot of `height`, scaled to `max` (at least 1); at least `min` when above 0. */
export function barLength(value: number, max: number, height: number, min: number): number {
  const v = looseNumber(value);
  if (v <= 0) return 0;
  return Math.max(min, (v / Math.max(1, max)) * height);
}

/** Rounded share in percent, 0 when the whole is 0. */
export function sharePct(part: number, whole: number): number {
  return whole > 0 ? Math.round((100 * part) / whole) : 0;
}
