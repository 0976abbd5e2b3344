// The ticket report's rules: which loaded tickets each filter, tab, card and
// chart holds, the server query, the grouping by custom field, the date
// presets and the address. Pure functions, so the screen only renders them.
import type { TicketReportOptions } from '../../tickets/ticketsService';
import { normalizeTicket, type Ticket } from '../../tickets/ticket';
import type { FieldDefinition } from '../../custom-fields/customField';
import { readText } from '../../session';

export type ReportTicket = Ticket;
export type Tab = 'all' | 'sla_breached' | 'unassigned';
export type StatusChoice = 'all' | 'open' | 'pending' | 'closed' | 'sla_breached';
export type PriorityChoice = 'all' | '0' | '1' | '2' | '3';
export type GroupKind = 'type' | 'product';

export const PAGE_SIZE = 20;
export const SERVER_PAGE_SIZE = 200;

export interface ReportFilters {
  search: string;
  tab: Tab;
  /** "all", "unassigned" or an agent id. */
  agent: string;
  status: StatusChoice;
  priority: PriorityChoice;
  /** YYYY-MM-DD or "". */
  from: string;
  to: string;
  /** "auto" or a custom field id. */
  typeField: string;
  productField: string;
  typeFilter: string | null;
  productFilter: string | null;
}

export const DEFAULT_FILTERS: ReportFilters = {
  search: '',
  tab: 'all',
  agent: 'all',
  status: 'all',
  priority: 'all',
  from: '',
  to: '',
  typeField: 'auto',
  productField: 'auto',
  typeFilter: null,
  productFilter: null,
};

export interface ReportAgent {
  id: string;
  name: string;
  username: string;
  email: string;
}

export interface GroupField {
  id: string;
  label: string;
  name: string;
  options: { label: string; color: string }[];
}

// ── reading the server's records ────────────────────────────────────────────

export function readReportTickets(items: unknown): ReportTicket[] {
  return Array.isArray(items) ? items.map(normalizeTicket) : [];
}

export function readAgents(items: unknown): ReportAgent[] {
  if (!Array.isArray(items)) return [];
  return items
    .filter((a): a is Record<string, unknown> => typeof a === 'object' && a !== null)
    .map((a) => ({ id: readText(a.id), name: readText(a.name), username: readText(a.username), email: readText(a.email) }))
    .filter((a) => a.id !== '');
}

/** The fields a breakdown can group by: the ticket custom fields, with their options' colours. */
export function groupFields(definitions: readonly FieldDefinition[]): GroupField[] {
  return definitions
    .filter((d) => d.id !== '')
    .map((d) => ({ id: d.id, label: d.label, name: d.name, options: d.options.map((o) => ({ label: o.label, color: o.color ?? '' })) }));
}

// ── predicates ──────────────────────────────────────────────────────────────

const lower = (v: unknown) => readText(v).toLowerCase();

export const isClosed = (t: ReportTicket) => lower(t.ticket_status_name).includes('closed');
export const isUnassigned = (t: ReportTicket) => !t.assigned_agent_id;
export function isBreached(t: ReportTicket): boolean {
  return t.sla_policy_breached === true || lower(t.sla_response_status) === 'breached' || lower(t.sla_resolution_status) === 'breached';
}
const pendingBreach = (t: ReportTicket) => isBreached(t) && !isClosed(t);

/** The agent, status and priority tests: what the charts count. */
function inScope(t: ReportTicket, f: ReportFilters): boolean {
  if (f.agent === 'unassigned' ? !isUnassigned(t) : f.agent !== 'all' && t.assigned_agent_id !== f.agent) return false;
  const status = lower(t.ticket_status_name);
  switch (f.status) {
    case 'open':
      if (['closed', 'resolved', 'progress'].some((w) => status.includes(w))) return false;
      break;
    case 'pending':
      if (!['open', 'progress', 'resolved'].some((w) => status.includes(w))) return false;
      break;
    case 'closed':
      if (!isClosed(t)) return false;
      break;
    case 'sla_breached':
      if (!pendingBreach(t)) return false;
      break;
  }
  return f.priority === 'all' || t.priority === Number(f.priority);
}

export interface Grouping {
  type: GroupField | null;
  product: GroupField | null;
}

function matchesSearch(t: ReportTicket, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (!needle) return true;
  return [t.title, t.ticket_number, t.contact_name, t.customer_name].some((v) => lower(v).includes(needle));
}

export function filterTickets(tickets: readonly ReportTicket[], f: ReportFilters, g: Grouping): ReportTicket[] {
  return tickets.filter(
    (t) =>
      matchesSearch(t, f.search) &&
      inScope(t, f) &&
      (f.typeFilter === null || groupValue(t, g.type, 'type') === f.typeFilter) &&
      (f.productFilter === null || groupValue(t, g.product, 'product') === f.productFilter),
  );
}

export interface TabLists {
  filtered: ReportTicket[];
  all: ReportTicket[];
  sla_breached: ReportTicket[];
  unassigned: ReportTicket[];
}

export function tabLists(tickets: readonly ReportTicket[], f: ReportFilters, g: Grouping): TabLists {
  const filtered = filterTickets(tickets, f, g);
  return {
    filtered,
    all: filtered,
    sla_breached: filtered.filter(pendingBreach),
    // The unassigned work is listed whatever the other filters say.
    unassigned: tickets.filter((t) => isUnassigned(t) && !isClosed(t)),
  };
}

export interface Summary {
  total: number;
  attended: number;
  closed: number;
  pending: number;
}

export function summary(filtered: readonly ReportTicket[]): Summary {
  const closed = filtered.filter(isClosed).length;
  return { total: filtered.length, attended: filtered.filter((t) => !isUnassigned(t)).length, closed, pending: filtered.length - closed };
}

// ── grouping by custom field ────────────────────────────────────────────────

const AUTO_NAMES: Record<GroupKind, string[]> = { type: ['type', 'ticket type'], product: ['product'] };

export function detectField(fields: readonly GroupField[], kind: GroupKind): GroupField | null {
  const names = AUTO_NAMES[kind];
  return fields.find((f) => names.some((n) => `${f.label} ${f.name}`.toLowerCase().includes(n))) ?? null;
}

export function resolveField(fields: readonly GroupField[], choice: string, kind: GroupKind): GroupField | null {
  if (choice === 'auto') return detectField(fields, kind);
  return fields.find((f) => f.id === choice) ?? null;
}

export const fieldName = (f: GroupField) => f.label || f.name || 'Unnamed field';

export function groupValue(t: ReportTicket, field: GroupField | null, kind: GroupKind): string {
  const names = (field ? [field.label, field.name] : AUTO_NAMES[kind]).map((n) => n.trim().toLowerCase()).filter((n) => n !== '');
  const values = t.custom_field_values.filter((v) => (v.display_value ?? '').trim() !== '');
  const label = (v: (typeof values)[number]) => (v.field_label ?? '').trim().toLowerCase();
  const hit = values.find((v) => names.includes(label(v))) ?? values.find((v) => names.some((n) => label(v).includes(n)));
  return hit ? hit.display_value.trim() : 'Unspecified';
}

export function optionColor(field: GroupField | null, value: string): string {
  const v = value.toLowerCase();
  return field?.options.find((o) => o.label.toLowerCase() === v)?.color ?? '';
}

export interface Group {
  value: string;
  count: number;
}

export function groups(tickets: readonly ReportTicket[], f: ReportFilters, field: GroupField | null, kind: GroupKind): Group[] {
  const counts = new Map<string, number>();
  for (const t of tickets) {
    if (!inScope(t, f)) continue;
    const v = groupValue(t, field, kind);
    counts.set(v, (counts.get(v) ?? 0) + 1);
  }
  return [...counts].map(([value, count]) => ({ value, count })).sort((a, b) => b.count - a.count || (a.value < b.value ? -1 : a.value > b.value ? 1 : 0));
}

// ── durations and SLA bars ──────────────────────────────────────────────────

export function durationText(minutes: number | null | undefined): string {
  if (typeof minutes !== 'number' || !Number.isFinite(minutes)) return '—';
  if (minutes >= 60) {
    const h = Math.floor(minutes / 60);
    const m = Math.round(minutes - h * 60);
    return m ? `${h}h ${m}m` : `${h}h`;
  }
  return `${Math.round(minutes)}m`;
}

export function slaPercent(elapsed: number | null | undefined, target: number | null | undefined): number {
  if (typeof elapsed !== 'number' || typeof target !== 'number' || !(target > 0)) return 0;
  return Math.min(100, Math.round((elapsed / target) * 100));
}

export function overText(elapsed: number | null | undefined, target: number | null | undefined): string {
  if (typeof elapsed !== 'number' || typeof target !== 'number' || elapsed <= target) return '';
  return `(+${durationText(elapsed - target)} over)`;
}

// ── the server query ────────────────────────────────────────────────────────

function localDay(date: string, end: boolean): string | undefined {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return undefined;
  const d = end ? new Date(+m[1], +m[2] - 1, +m[3], 23, 59, 59) : new Date(+m[1], +m[2] - 1, +m[3], 0, 0, 0);
  if (Number.isNaN(d.getTime()) || d.getDate() !== +m[3]) return undefined;
  return d.toISOString();
}

export function serverQuery(f: Pick<ReportFilters, 'agent' | 'priority' | 'from' | 'to'>, page: number): TicketReportOptions {
  const q: TicketReportOptions = { page, limit: SERVER_PAGE_SIZE, filter_type: 'all' };
  if (f.agent !== 'all' && f.agent !== 'unassigned') q.assigned_agent_id = f.agent;
  if (f.priority !== 'all') q.priority = Number(f.priority);
  const after = f.from ? localDay(f.from, false) : undefined;
  const before = f.to ? localDay(f.to, true) : undefined;
  if (after) q.created_after = after;
  if (before) q.created_before = before;
  return q;
}

// ── dates ───────────────────────────────────────────────────────────────────

export const utcDate = (d: Date) => d.toISOString().slice(0, 10);

export type PresetKey = 'all' | 'today' | '7' | '30' | '90' | 'this_month' | 'last_month';
export const PRESETS: { key: PresetKey; label: string }[] = [
  { key: 'all', label: 'All time' },
  { key: 'today', label: 'Today' },
  { key: '7', label: '7 days' },
  { key: '30', label: '30 days' },
  { key: '90', label: '90 days' },
  { key: 'this_month', label: 'This month' },
  { key: 'last_month', label: 'Last month' },
];

export function presetDates(key: PresetKey, now: Date): { from: string; to: string } {
  const today = utcDate(now);
  const daysAgo = (n: number) => utcDate(new Date(now.getTime() - n * 24 * 3600 * 1000));
  switch (key) {
    case 'all':
      return { from: '', to: '' };
    case 'today':
      return { from: today, to: today };
    case '7':
    case '30':
    case '90':
      return { from: daysAgo(Number(key)), to: today };
    case 'this_month':
      return { from: utcDate(new Date(now.getFullYear(), now.getMonth(), 1)), to: today };
    case 'last_month':
      return { from: utcDate(new Date(now.getFullYear(), now.getMonth() - 1, 1)), to: utcDate(new Date(now.getFullYear(), now.getMonth(), 0)) };
  }
}

export function activePreset(from: string, to: string, now: Date): PresetKey | null {
  return (
    PRESETS.find((p) => {
      const d = presetDates(p.key, now);
      return d.from === from && d.to === to;
    })?.key ?? null
  );
}

export function dateLabel(from: string, to: string): string {
  if (!from && !to) return 'All dates';
  return `${from || 'Start'} → ${to || 'Today'}`;
}

export function shortDate(value: string | undefined): string {
  const t = value ? Date.parse(value) : NaN;
  return Number.isNaN(t) ? '—' : new Date(t).toLocaleDateString();
}

// ── paging ──────────────────────────────────────────────────────────────────

export const pageCount = (n: number) => Math.max(1, Math.ceil(n / PAGE_SIZE));

/** 1, the last, and the pages within one of the current, with "…" where numbers are skipped. */
export function pageNumbers(current: number, last: number): (number | '…')[] {
  const keep = [...new Set([1, current - 1, current, current + 1, last])].filter((n) => n >= 1 && n <= last).sort((a, b) => a - b);
  const out: (number | '…')[] = [];
  keep.forEach((n, i) => {
    if (i > 0 && n - keep[i - 1] > 1) out.push('…');
    out.push(n);
  });
  return out;
}

// ── the address ─────────────────────────────────────────────────────────────

const STATUSES: StatusChoice[] = ['all', 'open', 'pending', 'closed', 'sla_breached'];
const PRIORITIES: PriorityChoice[] = ['all', '0', '1', '2', '3'];
const TABS: Tab[] = ['all', 'sla_breached', 'unassigned'];
const DAY_TEXT = /^\d{4}-\d{2}-\d{2}$/;

export function filtersFromQuery(q: URLSearchParams): ReportFilters {
  const pick = <T extends string>(key: string, allowed: readonly T[], def: T): T => {
    const v = q.get(key) as T | null;
    return v !== null && allowed.includes(v) ? v : def;
  };
  const day = (key: string) => (DAY_TEXT.test(q.get(key) ?? '') ? q.get(key)! : '');
  const idOr = (key: string, def: string) => q.get(key)?.trim() || def;
  return {
    ...DEFAULT_FILTERS,
    search: q.get('ticketSearch') ?? '',
    tab: pick('tab', TABS, 'all'),
    agent: idOr('agent', 'all'),
    status: pick('status', STATUSES, 'all'),
    priority: pick('priority', PRIORITIES, 'all'),
    from: day('from'),
    to: day('to'),
    typeField: idOr('typeField', 'auto'),
    productField: idOr('productField', 'auto'),
    typeFilter: q.get('typeFilter') || null,
    productFilter: q.get('productFilter') || null,
  };
}

/** The query the page keeps in its own address: the values that differ from their defaults. */
export function addressQuery(f: ReportFilters): URLSearchParams {
  const q = new URLSearchParams();
  const keys = ['agent', 'status', 'priority', 'from', 'to', 'typeField', 'productField'] as const;
  for (const key of keys) if (f[key] !== DEFAULT_FILTERS[key]) q.set(key, f[key]);
  return q;
}

// ── export ──────────────────────────────────────────────────────────────────

export const TAB_TITLES: Record<Tab, string> = { all: 'All', sla_breached: 'SLA Breached', unassigned: 'Unassigned' };
export const SHEET_NAMES: Record<Tab, string> = { all: 'All Tickets', sla_breached: 'SLA Breached', unassigned: 'Unassigned' };

export function exportFileName(tab: Tab, nick: string, now: Date): string {
  return `ticket-report-${tab}-${nick}-${utcDate(now)}.xlsx`;
}
