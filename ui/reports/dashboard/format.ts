// Formatting and filtering rules of the dashboard. Pure functions, so the
// screen only renders.
import type { RecentTicket } from './record';

export const RECENT_PAGE_SIZE = 8;

export function greeting(hour: number): string {
  if (hour < 12) return 'Good morning';
  if (hour < 17) return 'Good afternoon';
  return 'Good evening';
}

/** The agent's name from the access token's claims: `name`, else `username`, else `email`. */
export function agentName(claims: Record<string, unknown> | null | undefined): string {
  for (const key of ['name', 'username', 'email']) {
    const v = claims?.[key];
    if (typeof v === 'string' && v.trim() !== '') return v.trim();
  }
  return '';
}

export function firstName(name: string): string {
  return name.trim().split(/\s+/)[0] || 'there';
}

export function dateLine(now: Date, locale?: string): string {
  return now.toLocaleDateString(locale, { weekday: 'long', month: 'long', day: 'numeric' });
}

/** Minutes as a duration: 125 → "2h 5m", 120 → "2h", 45 → "45m", none → "—". */
export function durationText(minutes: number | null | undefined): string {
  if (typeof minutes !== 'number' || !Number.isFinite(minutes) || minutes <= 0) return '—';
  // Rounded once, so 119.7 reads 2h rather than 1h 60m.
  const total = Math.round(minutes);
  if (total < 60) return `${total}m`;
  const h = Math.floor(total / 60);
  const m = total - h * 60;
  return m === 0 ? `${h}h` : `${h}h ${m}m`;
}

/** Minutes past an SLA target: 1500 → "1d over", 90 → "2h over", 45 → "45m over". */
export function overText(minutes: number): string {
  if (minutes >= 1440) return `${Math.round(minutes / 1440)}d over`;
  if (minutes >= 60) return `${Math.round(minutes / 60)}h over`;
  return `${Math.round(minutes)}m over`;
}

/** An age in hours: 50 → "2 days", 5.4 → "5h". */
export function ageText(hours: number): string {
  return hours >= 48 ? `${Math.round(hours / 24)} days` : `${Math.round(hours)}h`;
}

export function ticketDate(value: string | null | undefined, locale?: string): string {
  if (!value) return '—';
  const d = new Date(value);
  return Number.isNaN(d.getTime()) ? '—' : d.toLocaleDateString(locale, { month: 'short', day: 'numeric', year: 'numeric' });
}

export type DotColor = 'grey' | 'green' | 'blue' | 'violet' | 'red' | 'orange' | 'amber';

export function statusColor(name: string | null | undefined): DotColor {
  const n = (name ?? '').toLowerCase();
  if (n.includes('closed')) return 'grey';
  if (n.includes('resolved')) return 'green';
  if (n.includes('progress')) return 'blue';
  return 'violet';
}

export function priorityColor(priority: string | null | undefined): DotColor {
  switch ((priority ?? '').toLowerCase()) {
    case 'urgent':
      return 'red';
    case 'high':
      return 'orange';
    case 'medium':
      return 'amber';
    default:
      return 'green';
  }
}

export const DOT_CLASSES: Record<DotColor, string> = {
  grey: 'bg-slate-400',
  green: 'bg-emerald-500',
  blue: 'bg-blue-500',
  violet: 'bg-violet-500',
  red: 'bg-red-500',
  orange: 'bg-orange-500',
  amber: 'bg-amber-500',
};

/** Height in pixels of a month's bar in the wide chart. */
export function monthBarHeight(count: number, largest: number): number {
  return Math.round(Math.max(4, (count / Math.max(1, largest)) * 120));
}

/** Height of a month's bar in the compact chart, as a percentage of the tallest. */
export function compactBarPercent(count: number, largest: number): number {
  return Math.max(6, (count / Math.max(1, largest)) * 100);
}

/** Each share of the three counts, rounded; the sum counts as at least 1. */
export function statusShares(open: number, pending: number, closed: number): [number, number, number] {
  const sum = Math.max(1, open + pending + closed);
  return [Math.round((open / sum) * 100), Math.round((pending / sum) * 100), Math.round((closed / sum) * 100)];
}

export type StatusFilter = 'all' | 'open' | 'progress' | 'resolved' | 'closed';
export type PriorityFilter = 'all' | 'low' | 'medium' | 'high' | 'urgent';

export const STATUS_OPTIONS: { value: StatusFilter; label: string }[] = [
  { value: 'all', label: 'All Statuses' },
  { value: 'open', label: 'Open' },
  { value: 'progress', label: 'In Progress' },
  { value: 'resolved', label: 'Resolved' },
  { value: 'closed', label: 'Closed' },
];

export const PRIORITY_OPTIONS: { value: PriorityFilter; label: string }[] = [
  { value: 'all', label: 'All Priorities' },
  { value: 'low', label: 'Low' },
  { value: 'medium', label: 'Medium' },
  { value: 'high', label: 'High' },
  { value: 'urgent', label: 'Urgent' },
];

/** The recent tickets that pass the search text and both selects, all case-insensitive. */
export function filterRecent(tickets: RecentTicket[], search: string, status: StatusFilter, priority: PriorityFilter): RecentTicket[] {
  const q = search.trim().toLowerCase();
  return tickets.filter((t) => {
    if (q && !t.title.toLowerCase().includes(q) && !t.ticket_number.toLowerCase().includes(q)) return false;
    if (status !== 'all' && !t.status_name.toLowerCase().includes(status)) return false;
    if (priority !== 'all' && t.priority.toLowerCase() !== priority) return false;
    return true;
  });
}

export function pageCount(n: number, size = RECENT_PAGE_SIZE): number {
  return Math.max(1, Math.ceil(n / size));
}

/** "{first}–{last} of {n}" for a page. */
export function rangeText(page: number, n: number, size = RECENT_PAGE_SIZE): string {
  const first = n === 0 ? 0 : (page - 1) * size + 1;
  const last = Math.min(n, page * size);
  return `${first}–${last} of ${n}`;
}

/** Page buttons: the first, the last and the neighbours of the current page; a page two away is a gap. */
export function pageButtons(current: number, pages: number): (number | 'gap')[] {
  const out: (number | 'gap')[] = [];
  for (let p = 1; p <= pages; p += 1) {
    if (p === 1 || p === pages || Math.abs(p - current) <= 1) out.push(p);
    else if (Math.abs(p - current) === 2) out.push('gap');
  }
  return out;
}

export function countLine(n: number): string {
  return `${n} ${n === 1 ? 'ticket' : 'tickets'} found`;
}
