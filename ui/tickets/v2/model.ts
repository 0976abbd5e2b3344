// Pure rules of the keyboard ticket workspace: its filters, rows, times, tabs,
// snoozes and groups. The screen and its controller only call these.
import { TICKET_FILTERS, type TicketCounts, type TicketFilter, type TicketFilterKey } from '../filters';
import { slaChip, type SlaChipInfo } from '../slaClock';
import { normalizeTicket, priorityLabel, PRIORITY_LABELS, type Ticket } from '../ticket';
import { nonEmptyText, readNumber } from '../../session';

export const PAGE_SIZE = 20;
export const BOARD_LIMIT = 500;

export const V2_FILTER_KEYS = [
  'MyTickets',
  'ParticipantTickets',
  'New',
  'Unread',
  'Recently',
  'Pending',
  'High',
  'Urgent',
  'Resolved',
  'Closed',
  'WaitingCustomer',
] as const satisfies readonly TicketFilterKey[];
export type V2FilterKey = (typeof V2_FILTER_KEYS)[number];

export const V2_FILTERS: readonly TicketFilter[] = TICKET_FILTERS.filter((f) => (V2_FILTER_KEYS as readonly string[]).includes(f.key));

export function isV2FilterKey(value: unknown): value is V2FilterKey {
  return typeof value === 'string' && (V2_FILTER_KEYS as readonly string[]).includes(value);
}

export function v2Filter(key: V2FilterKey): TicketFilter {
  return V2_FILTERS.find((f) => f.key === key)!;
}

export type V2Counts = Record<V2FilterKey, number>;

function asRecord(value: unknown): Record<string, unknown> | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
}

/** Counts under their snake-case keys only; anything else reads 0. */
export function readV2Counts(body: unknown): V2Counts {
  const outer = asRecord(asRecord(body)?.data) ?? {};
  const record = asRecord(outer.data) ?? outer;
  const out = {} as V2Counts;
  for (const f of V2_FILTERS) {
    const n = readNumber(record[f.countKeys[0]]);
    out[f.key as V2FilterKey] = n > 0 ? n : 0;
  }
  return out;
}

export function emptyV2Counts(): V2Counts {
  return readV2Counts({});
}

export type { TicketCounts };

// ---- rows -------------------------------------------------------------------------

/** A received row: the shared normalization plus the nested shapes this workspace's server answers use. */
export function normalizeRow(raw: unknown): Ticket {
  const r = asRecord(raw) ?? {};
  const base = normalizeTicket(r);
  const status = asRecord(r.ticket_status) ?? {};
  const creator = asRecord(r.created_by_user) ?? {};
  const agent = asRecord(r.assigned_agent) ?? {};
  return {
    ...base,
    ticket_status_name: base.ticket_status_name ?? nonEmptyText(status.name),
    ticket_status_id: nonEmptyText(r.ticket_status_id) ?? nonEmptyText(status.id),
    created_by_name: nonEmptyText(r.created_by_name) ?? nonEmptyText(r.created_by) ?? nonEmptyText(creator.username) ?? 'Unknown',
    assigned_agent_name: base.assigned_agent_name ?? nonEmptyText(agent.name) ?? null,
    assigned_agent_id: base.assigned_agent_id ?? nonEmptyText(agent.id) ?? null,
    description: typeof r.description === 'string' ? r.description : '',
    code: base.code ?? '',
    updated_at: nonEmptyText(r.updated_at) ?? nonEmptyText(r.created_at),
  };
}

export function normalizeRows(rows: unknown): Ticket[] {
  return Array.isArray(rows) ? rows.map(normalizeRow) : [];
}

/** "{code} · {name}", the name alone without a code. */
export function customerText(t: Pick<Ticket, 'code' | 'customer_name'>): string {
  const name = t.customer_name ?? '';
  return t.code ? `${t.code} · ${name}` : name;
}

// ---- colours ------------------------------------------------------------------------

export type StatusColor = 'blue' | 'green' | 'amber' | 'purple' | 'darkgreen' | 'grey';

export function statusColor(name: string | null | undefined): StatusColor {
  switch (name) {
    case 'Open':
      return 'blue';
    case 'In Progress':
      return 'green';
    case 'Waiting Customer':
      return 'amber';
    case 'In Review':
      return 'purple';
    case 'Resolved':
      return 'darkgreen';
    default:
      return 'grey';
  }
}

export const STATUS_BADGE: Record<StatusColor, string> = {
  blue: 'bg-blue-50 text-blue-800 border-blue-200 dark:bg-blue-950 dark:text-blue-200 dark:border-blue-800',
  green: 'bg-green-50 text-green-800 border-green-200 dark:bg-green-950 dark:text-green-200 dark:border-green-800',
  amber: 'bg-amber-50 text-amber-900 border-amber-200 dark:bg-amber-950 dark:text-amber-200 dark:border-amber-800',
  purple: 'bg-purple-50 text-purple-800 border-purple-200 dark:bg-purple-950 dark:text-purple-200 dark:border-purple-800',
  darkgreen: 'bg-emerald-100 text-emerald-900 border-emerald-300 dark:bg-emerald-900 dark:text-emerald-100 dark:border-emerald-700',
  grey: 'bg-gray-100 text-gray-800 border-gray-200 dark:bg-gray-800 dark:text-gray-200 dark:border-gray-700',
};

// ---- times --------------------------------------------------------------------------

const UNITS: ReadonlyArray<[number, string]> = [
  [365 * 86400, 'y'],
  [30 * 86400, 'm'],
  [86400, 'd'],
  [3600, 'h'],
  [60, 'm'],
];

/** "—", "Just now" (a time ahead), "Now" (under a minute), else "5m ago", "3d ago", "2y ago". */
export function relativeTime(iso: string | null | undefined, now = Date.now()): string {
  if (!iso) return '—';
  const t = Date.parse(iso);
  if (Number.isNaN(t)) return '—';
  const s = (now - t) / 1000;
  if (s < 0) return 'Just now';
  for (const [size, letter] of UNITS) {
    const n = Math.floor(s / size);
    if (n >= 1) return `${n}${letter} ago`;
  }
  return 'Now';
}

export interface V2SlaChip extends SlaChipInfo {
  /** A running clock with under half an hour left. */
  urgent: boolean;
}

export const SLA_URGENT_MINUTES = 30;

export function slaChipV2(t: Ticket): V2SlaChip | null {
  const chip = slaChip(t);
  if (!chip) return null;
  const elapsed = Number(t.sla_resolution_elapsed_minutes);
  const target = Number(t.sla_resolution_target_minutes);
  const measurable =
    Number.isFinite(elapsed) && Number.isFinite(target) && target > 0 && t.sla_resolution_elapsed_minutes != null && t.sla_resolution_target_minutes != null;
  const urgent = chip.tone === 'running' && measurable && target - elapsed < SLA_URGENT_MINUTES;
  return { ...chip, urgent };
}

// ---- snoozes ------------------------------------------------------------------------

export type Snoozes = Record<string, number>;

export const SNOOZE_CHOICES = [
  { label: 'Snooze 30 min', minutes: 30 },
  { label: 'Snooze 1 hour', minutes: 60 },
  { label: 'Snooze until tomorrow', minutes: 1440 },
] as const;

export function isSnoozed(snoozes: Snoozes, id: string, now: number): boolean {
  const end = snoozes[id];
  return typeof end === 'number' && end > now;
}

/** The snoozes still running; answers the same object when none ended. */
export function dropEnded(snoozes: Snoozes, now: number): Snoozes {
  const live = Object.entries(snoozes).filter(([, end]) => end > now);
  return live.length === Object.keys(snoozes).length ? snoozes : Object.fromEntries(live);
}

// ---- shown rows and groups ----------------------------------------------------------

export interface QuickFilters {
  /** '' for "All priority", else 0..3 as text. */
  priority: string;
  /** '' for "All status", else a status name. */
  status: string;
  /** '' for "All agents", else an assigned agent's name. */
  agent: string;
}

export const NO_QUICK_FILTERS: QuickFilters = { priority: '', status: '', agent: '' };

export function shownRows(rows: readonly Ticket[], snoozes: Snoozes, quick: QuickFilters, now: number): Ticket[] {
  return rows.filter((t) => {
    if (isSnoozed(snoozes, t.id, now)) return false;
    if (quick.priority !== '' && priorityLabel(t.priority) !== PRIORITY_LABELS[Number(quick.priority)]) return false;
    if (quick.status !== '' && (t.ticket_status_name ?? '') !== quick.status) return false;
    if (quick.agent !== '' && (t.assigned_agent_name ?? '') !== quick.agent) return false;
    return true;
  });
}

/** The distinct non-empty values of a row member, in order of first appearance. */
export function distinct(rows: readonly Ticket[], pick: (t: Ticket) => string | null | undefined): string[] {
  const seen = new Set<string>();
  for (const t of rows) {
    const v = pick(t);
    if (v) seen.add(v);
  }
  return [...seen];
}

export type Grouping = 'none' | 'priority' | 'status';

export interface Group {
  label: string;
  rows: Ticket[];
}

export function groupRows(rows: readonly Ticket[], grouping: Grouping): Group[] {
  if (grouping === 'none') return [{ label: '', rows: [...rows] }];
  if (grouping === 'priority') {
    return ['Urgent', 'High', 'Medium', 'Low']
      .map((label) => ({ label, rows: rows.filter((t) => priorityLabel(t.priority) === label) }))
      .filter((g) => g.rows.length > 0);
  }
  const groups = new Map<string, Ticket[]>();
  for (const t of rows) {
    const label = t.ticket_status_name || 'Unknown';
    const list = groups.get(label) ?? [];
    list.push(t);
    groups.set(label, list);
  }
  return [...groups].map(([label, list]) => ({ label, rows: list }));
}

// ---- tabs ---------------------------------------------------------------------------

export interface WorkspaceTab {
  id: string;
  ticket_number: string;
  title: string;
  priority: number;
  pinned: boolean;
  starred: boolean;
}

export function tabOf(t: Ticket): WorkspaceTab {
  return {
    id: t.id,
    ticket_number: t.ticket_number ?? '',
    title: t.title ?? '',
    priority: typeof t.priority === 'number' ? t.priority : 0,
    pinned: false,
    starred: false,
  };
}

/** A new tab goes after the pinned ones; an existing one stays where it is. */
export function addTab(tabs: readonly WorkspaceTab[], tab: WorkspaceTab): WorkspaceTab[] {
  if (tabs.some((t) => t.id === tab.id)) return [...tabs];
  const pinned = tabs.filter((t) => t.pinned).length;
  return [...tabs.slice(0, pinned), tab, ...tabs.slice(pinned)];
}

/** Pinned tabs always come first, in their order. */
export function orderTabs(tabs: readonly WorkspaceTab[]): WorkspaceTab[] {
  return [...tabs.filter((t) => t.pinned), ...tabs.filter((t) => !t.pinned)];
}

export function togglePin(tabs: readonly WorkspaceTab[], id: string): WorkspaceTab[] {
  return orderTabs(tabs.map((t) => (t.id === id ? { ...t, pinned: !t.pinned } : t)));
}

export function toggleStar(tabs: readonly WorkspaceTab[], id: string): WorkspaceTab[] {
  return tabs.map((t) => (t.id === id ? { ...t, starred: !t.starred } : t));
}

/** Closing the active tab activates the one now at its place, else the last; none when empty. */
export function closeTab(tabs: readonly WorkspaceTab[], active: string | null, id: string): { tabs: WorkspaceTab[]; active: string | null } {
  const index = tabs.findIndex((t) => t.id === id);
  if (index < 0) return { tabs: [...tabs], active };
  const rest = tabs.filter((t) => t.id !== id);
  if (active !== id) return { tabs: rest, active };
  const next = rest[index] ?? rest[rest.length - 1];
  return { tabs: rest, active: next ? next.id : null };
}

export function closeUnpinned(tabs: readonly WorkspaceTab[], active: string | null): { tabs: WorkspaceTab[]; active: string | null } {
  const rest = tabs.filter((t) => t.pinned);
  const keep = rest.some((t) => t.id === active) ? active : (rest[0]?.id ?? null);
  return { tabs: rest, active: keep };
}

/** The row a tab stands for while its ticket is not among the loaded rows. */
export function rowOfTab(tab: WorkspaceTab): Ticket {
  return normalizeRow({ id: tab.id, ticket_number: tab.ticket_number, title: tab.title, priority: tab.priority });
}

// ---- palette ------------------------------------------------------------------------

export function paletteRows(rows: readonly Ticket[], text: string): Ticket[] {
  const q = text.trim().toLowerCase();
  if (!q) return rows.slice(0, 8);
  return rows.filter((t) => [t.title, t.ticket_number, t.customer_name].some((v) => (v ?? '').toLowerCase().includes(q)));
}

// ---- the pane -----------------------------------------------------------------------

const hasPriority = (p: unknown): p is number => typeof p === 'number' && Number.isInteger(p) && p >= 0 && p <= 3;

export function mediumDateTime(iso: string | undefined, locale?: string): string {
  if (!iso || Number.isNaN(Date.parse(iso))) return '';
  return new Date(iso).toLocaleString(locale, { dateStyle: 'medium', timeStyle: 'short' });
}

/** What "Copy Details" puts on the clipboard; lines without a value are left out. */
export function detailsText(t: Ticket, locale?: string): string {
  const customer = t.customer_name ? customerText(t) : '';
  const lines: Array<string | null> = [
    t.ticket_number ? `Ticket: ${t.ticket_number}` : null,
    t.title ? `Title: ${t.title}` : null,
    `Status: ${t.ticket_status_name || '—'}`,
    hasPriority(t.priority) ? `Priority: ${priorityLabel(t.priority)}` : null,
    `Assigned to: ${t.assigned_agent_name || 'Unassigned'}`,
    customer ? `Customer: ${customer}` : null,
    t.contact_name ? `Contact: ${t.contact_name}` : null,
    `Created by: ${t.created_by_name || '—'}`,
    mediumDateTime(t.created_at, locale) ? `Created: ${mediumDateTime(t.created_at, locale)}` : null,
    t.sla_policy_name ? `SLA: ${t.sla_policy_name}` : null,
  ];
  const head = lines.filter((l): l is string => l !== null).join('\n');
  return t.description ? `${head}\n\nDescription:\n${t.description}` : head;
}

export interface StatusStep {
  id: string;
  name: string;
  order_number: number;
}

export interface HistoryRow {
  ticket_status_id: string;
  status_name: string;
  changed_at: string;
  changed_by_name: string;
}

export interface ProgressStep {
  id: string;
  name: string;
  state: 'completed' | 'current' | 'future';
  time: string;
  by: string;
}

/** One step per status in order; the ticket's own (by id, else name) is current. */
export function progressSteps(
  statuses: readonly StatusStep[],
  t: Pick<Ticket, 'ticket_status_id' | 'ticket_status_name' | 'created_at' | 'created_by_name'>,
  history: readonly HistoryRow[],
): ProgressStep[] {
  const sorted = [...statuses].sort((a, b) => a.order_number - b.order_number);
  let current = sorted.findIndex((s) => t.ticket_status_id && s.id === t.ticket_status_id);
  if (current < 0) current = sorted.findIndex((s) => t.ticket_status_name && s.name === t.ticket_status_name);
  return sorted.map((s, i) => {
    const latest = history.filter((h) => h.ticket_status_id === s.id).sort((a, b) => Date.parse(b.changed_at) - Date.parse(a.changed_at))[0];
    const first = i === 0;
    return {
      id: s.id,
      name: s.name,
      state: current < 0 ? 'future' : i < current ? 'completed' : i === current ? 'current' : 'future',
      time: first ? (t.created_at ?? '') : (latest?.changed_at ?? ''),
      by: first ? t.created_by_name : (latest?.changed_by_name ?? ''),
    };
  });
}

/** The ticket's own page, with a way back to this workspace. */
export function fullPagePath(nick: string, t: Ticket, from: string): string {
  const q = new URLSearchParams({ title: t.title ?? '', number: t.ticket_number ?? '', status: t.ticket_status_name || 'Open', from });
  return `/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(t.id)}?${q.toString()}`;
}

/** A live change of message or unread count for a shown row, in place. */
export function applyMessageInPlace(rows: readonly Ticket[], data: Record<string, unknown>, isOwn: boolean, nowIso: string): Ticket[] | null {
  const id = data.ticket_id == null ? '' : String(data.ticket_id);
  const index = rows.findIndex((r) => r.id === id);
  if (index < 0) return null;
  const old = rows[index];
  const at = typeof data.last_message_at === 'string' && data.last_message_at ? data.last_message_at : nowIso;
  const content = typeof data.content === 'string' && data.content ? data.content : undefined;
  const preview = (typeof data.preview === 'string' && data.preview ? data.preview : undefined) ?? content?.slice(0, 80) ?? old.last_message_preview;
  const given = typeof data.unread_count === 'number' && Number.isFinite(data.unread_count) ? Math.max(0, data.unread_count) : undefined;
  const unread = isOwn ? old.unread_count : (given ?? old.unread_count + 1);
  const next = rows.slice();
  next[index] = { ...old, last_message_at: at, activity_at: at, last_message_preview: preview, unread_count: unread };
  return next;
}
