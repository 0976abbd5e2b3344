// Pure rules of the ticket list: what the address says, how a status reads,
// relative times, and how a live event changes the rows already shown.
import { DEFAULT_SLA_NEARING_MINUTES, advancedParams, type CustomFieldConditionRow } from '../advanced';
import { DEFAULT_TICKET_FILTER, isTicketFilterKey, type TicketFilterKey } from '../filters';
import { priorityLabel, type Ticket } from '../ticket';
import { optionalString } from '../../session';

export const PAGE_SIZE = 10;

export interface CfRow extends CustomFieldConditionRow {
  /** Stable key of the row in the dialog. */
  key: string;
  field_definition_id: string;
  value: string;
  field_type: string;
}

let rowSeq = 0;
export function emptyCfRow(): CfRow {
  rowSeq += 1;
  return { key: `cf-${rowSeq}`, field_definition_id: '', value: '', field_type: '' };
}

/** Everything besides the filter that narrows the list. */
export interface Conditions {
  statusIds: string[];
  slaPolicyId: string;
  assigneeId: string;
  systemStatus: string;
  slaNearing: string;
  slaNearingMinutes: number;
  mySlaBreaches: boolean;
  /** The address's `sla_breached=all`: every breached ticket. */
  slaBreachedAll: boolean;
  cfRows: CfRow[];
}

export function emptyConditions(): Conditions {
  return {
    statusIds: [],
    slaPolicyId: '',
    assigneeId: '',
    systemStatus: '',
    slaNearing: '',
    slaNearingMinutes: DEFAULT_SLA_NEARING_MINUTES,
    mySlaBreaches: false,
    slaBreachedAll: false,
    cfRows: [emptyCfRow()],
  };
}

/** The conditions as the list requests send them, empty ones left out. */
export function conditionParams(c: Conditions): URLSearchParams {
  return advancedParams({
    sla_policy_id: c.slaPolicyId,
    ticket_status_ids: c.statusIds,
    assigned_agent_id: c.assigneeId,
    system_status: c.systemStatus,
    sla_nearing: c.slaNearing,
    sla_nearing_minutes: c.slaNearingMinutes,
    cf_rows: c.cfRows,
    my_sla_breaches: c.mySlaBreaches,
    sla_breached: c.slaBreachedAll ? 'all' : '',
  });
}

/** What the address of the list carries. */
export interface UrlView {
  filter: TicketFilterKey;
  page: number;
  statusIds: string[];
  systemStatus: string;
  assigneeId: string;
  slaNearing: string;
  slaNearingMinutes: number;
  mySlaBreaches: boolean;
  slaBreachedAll: boolean;
  /** `sla_breached` of 1/true/any or any `sla_nearing` opens the advanced dialog. */
  opensAdvanced: boolean;
}

function positiveInt(value: string | null): number | undefined {
  if (value === null || value.trim() === '' || !/^\d+$/.test(value.trim())) return undefined;
  const n = Number(value);
  return Number.isSafeInteger(n) && n >= 1 ? n : undefined;
}

function ids(value: string | null): string[] {
  return (value ?? '')
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

export function readUrl(search: URLSearchParams | string, fallbackFilter: TicketFilterKey = DEFAULT_TICKET_FILTER): UrlView {
  const p = typeof search === 'string' ? new URLSearchParams(search) : search;
  const f = p.get('filter');
  const breached = (p.get('sla_breached') ?? '').trim().toLowerCase();
  const nearing = (p.get('sla_nearing') ?? '').trim();
  const mine = breached === '1' || breached === 'true' || breached === 'any';
  return {
    filter: isTicketFilterKey(f) ? f : fallbackFilter,
    page: positiveInt(p.get('page')) ?? 1,
    statusIds: ids(p.get('ticket_status_ids') ?? p.get('ticket_status_id')),
    systemStatus: (p.get('system_status') ?? '').trim(),
    assigneeId: (p.get('assigned_agent_id') ?? '').trim(),
    slaNearing: nearing,
    slaNearingMinutes: positiveInt(p.get('sla_nearing_minutes')) ?? DEFAULT_SLA_NEARING_MINUTES,
    mySlaBreaches: mine,
    slaBreachedAll: breached === 'all',
    opensAdvanced: mine || nearing !== '',
  };
}

/** The address after a write of filter, page and statuses; other members kept unless removed. */
export function writeUrl(
  current: URLSearchParams | string,
  view: { filter: TicketFilterKey; page: number; statusIds: readonly string[] },
  remove: readonly string[] = [],
): string {
  const p = new URLSearchParams(current);
  for (const k of remove) p.delete(k);
  p.set('filter', view.filter);
  p.set('page', String(view.page));
  p.delete('ticket_status_id');
  if (view.statusIds.length) p.set('ticket_status_ids', view.statusIds.join(','));
  else p.delete('ticket_status_ids');
  return p.toString();
}

/** Whether the address names a different view than the one shown. */
export function differsFromUrl(
  url: UrlView,
  shown: { filter: TicketFilterKey; page: number } & Pick<
    Conditions,
    'statusIds' | 'systemStatus' | 'assigneeId' | 'slaNearing' | 'slaNearingMinutes' | 'mySlaBreaches' | 'slaBreachedAll'
  >,
): boolean {
  return (
    url.filter !== shown.filter ||
    url.page !== shown.page ||
    url.statusIds.join(',') !== shown.statusIds.join(',') ||
    url.systemStatus !== shown.systemStatus ||
    url.assigneeId !== shown.assigneeId ||
    url.slaNearing !== shown.slaNearing ||
    (url.slaNearing !== '' && url.slaNearingMinutes !== shown.slaNearingMinutes) ||
    url.mySlaBreaches !== shown.mySlaBreaches ||
    url.slaBreachedAll !== shown.slaBreachedAll
  );
}

export function cacheKey(filter: string, page: number, params: URLSearchParams): string {
  return `${filter}:${page}:${JSON.stringify(Object.fromEntries(params))}`;
}

const isClosed = (t: Ticket) => (t.ticket_status_name ?? '').trim().toLowerCase() === 'closed';

/** The Unread filter never shows closed tickets, whatever the server sends. */
export function visibleRows(rows: Ticket[], filter: TicketFilterKey): Ticket[] {
  return filter === 'Unread' ? rows.filter((t) => !isClosed(t)) : rows;
}

/**
 * The status a row reads: an assigned "open" ticket is in progress, unless the
 * user asked for open tickets (by filter or by a status named open).
 */
export function displayStatus(
  ticket: Pick<Ticket, 'ticket_status_name' | 'assigned_agent_id'>,
  filter: TicketFilterKey,
  chosenStatusNames: readonly string[] = [],
): string {
  const name = ticket.ticket_status_name ?? '';
  if (name.trim().toLowerCase() === 'open' && ticket.assigned_agent_id) {
    const askedForOpen = filter === 'Open' || chosenStatusNames.some((n) => n.trim().toLowerCase() === 'open');
    if (!askedForOpen) return 'In Progress';
  }
  return name !== '' ? name : 'Open';
}

// ---- relative times ---------------------------------------------------------

function elapsedSeconds(iso: string | null | undefined, now: number): number | undefined {
  if (!iso) return undefined;
  const t = Date.parse(iso);
  if (Number.isNaN(t)) return undefined;
  return (now - t) / 1000;
}

const TABLE_UNITS: ReadonlyArray<[number, string]> = [
  [31536000, 'year'],
  [2592000, 'month'],
  [86400, 'day'],
  [3600, 'hour'],
  [60, 'minute'],
];

/** The table's wording: "3 days ago", below a minute "Just now". */
export function tableRelativeTime(iso: string | null | undefined, now = Date.now()): string {
  const s = elapsedSeconds(iso, now);
  if (s === undefined) return '';
  for (const [size, unit] of TABLE_UNITS) {
    const n = Math.floor(s / size);
    if (n >= 1) return `${n} ${unit}${n > 1 ? 's' : ''} ago`;
  }
  return 'Just now';
}

const STEPS: ReadonlyArray<[number, string, string]> = [
  [60, 'second', 's'],
  [60, 'minute', 'm'],
  [24, 'hour', 'h'],
  [7, 'day', 'd'],
  [4.34, 'week', 'w'],
  [12, 'month', 'mo'],
];

function stepped(iso: string | null | undefined, now: number): { n: number; long: string; short: string } | undefined {
  const s = elapsedSeconds(iso, now);
  if (s === undefined) return undefined;
  let n = s;
  for (const [step, long, short] of STEPS) {
    if (n < step) return { n: Math.max(1, Math.floor(n)), long, short };
    n /= step;
  }
  return { n: Math.max(1, Math.floor(n)), long: 'year', short: 'y' };
}

/** Narrow cards: "5 minutes ago", "1 week ago"; "" for an empty or invalid time. */
export function cardRelativeTime(iso: string | null | undefined, now = Date.now()): string {
  const r = stepped(iso, now);
  return r ? `${r.n} ${r.long}${r.n > 1 ? 's' : ''} ago` : '';
}

/** Medium cards: "5m", "3d", "2mo". */
export function compactRelativeTime(iso: string | null | undefined, now = Date.now()): string {
  const r = stepped(iso, now);
  return r ? `${r.n}${r.short}` : '';
}

// ---- cards ------------------------------------------------------------------

export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean).slice(0, 2);
  const out = words
    .map((w) => w[0])
    .join('')
    .toUpperCase();
  return out || '#';
}

export const AVATAR_CLASSES = [
  'bg-sky-100 text-sky-800',
  'bg-emerald-100 text-emerald-800',
  'bg-violet-100 text-violet-800',
  'bg-amber-100 text-amber-800',
  'bg-rose-100 text-rose-800',
  'bg-teal-100 text-teal-800',
] as const;

export function avatarClass(name: string): string {
  let h = 0;
  for (let i = 0; i < name.length; i += 1) h = (h * 31 + name.charCodeAt(i)) | 0;
  return AVATAR_CLASSES[Math.abs(h) % AVATAR_CLASSES.length];
}

export function cardPerson(t: Ticket): string {
  return t.assigned_agent_name || t.contact_name || t.customer_name || t.ticket_number || '';
}

/** The last message with its author ("Ravi: On my way"), or the message alone when nobody is named. */
export function previewLine(t: Pick<Ticket, 'last_message_preview' | 'last_message_sender_name'>): string {
  if (!t.last_message_preview) return '';
  return t.last_message_sender_name ? `${t.last_message_sender_name}: ${t.last_message_preview}` : t.last_message_preview;
}

export function cardPreview(t: Ticket): string {
  return previewLine(t) || t.contact_name || t.customer_name || t.ticket_status_name || '';
}

// ---- live events --------------------------------------------------------------

/**
 * A new message or unread change for a row already shown: it moves to the top
 * with the event's time, preview and count. Answers null when the row is not shown.
 */
export function applyMessageEvent(rows: readonly Ticket[], data: Record<string, unknown>, isOwn: boolean, nowIso: string): Ticket[] | null {
  const id = data.ticket_id == null ? '' : String(data.ticket_id);
  const index = rows.findIndex((r) => r.id === id);
  if (index < 0) return null;
  const old = rows[index];
  const at = optionalString(data.last_message_at) ?? nowIso;
  const content = optionalString(data.content);
  const preview = optionalString(data.preview) ?? (content !== undefined ? content.slice(0, 80) : undefined) ?? old.last_message_preview;
  const given = typeof data.unread_count === 'number' && Number.isFinite(data.unread_count) ? Math.max(0, data.unread_count) : undefined;
  const unread = isOwn ? old.unread_count : (given ?? old.unread_count + 1);
  // A new preview is the new message's: its author goes with it, or none when the event names nobody.
  const sender = preview !== old.last_message_preview ? (optionalString(data.sender_name) ?? null) : old.last_message_sender_name;
  const moved: Ticket = { ...old, last_message_at: at, activity_at: at, last_message_preview: preview, last_message_sender_name: sender, unread_count: unread };
  return [moved, ...rows.slice(0, index), ...rows.slice(index + 1)];
}

/** The activity time a refresh compares: that of the first row. */
export function firstActivity(rows: readonly Ticket[]): string | undefined {
  const t = rows[0];
  if (!t) return undefined;
  return t.last_message_at ?? t.updated_at ?? t.activity_at ?? t.created_at ?? undefined;
}

// ---- the row menu ---------------------------------------------------------------

const hasPriority = (p: unknown): p is number => typeof p === 'number' && Number.isInteger(p) && p >= 0 && p <= 3;

/** The lines "Copy" puts on the clipboard; missing values leave their line out. */
export function copyText(t: Ticket, status: string, locale?: string): string {
  const lines: Array<[string, string | null | undefined]> = [
    ['Ticket', t.ticket_number],
    ['Title', t.title],
    ['Status', status],
    ['Priority', hasPriority(t.priority) ? priorityLabel(t.priority) : undefined],
    ['Contact', t.contact_name],
    ['Organization', t.customer_name],
    ['Assigned To', t.assigned_agent_name],
    ['Description', t.description],
    ['SLA', t.sla_policy_name],
    ['Created By', t.created_by_name || '—'],
    ['Created At', t.created_at && !Number.isNaN(Date.parse(t.created_at)) ? new Date(t.created_at).toLocaleString(locale) : undefined],
  ];
  return lines
    .filter(([, v]) => v !== undefined && v !== null && v !== '')
    .map(([k, v]) => `${k}: ${v}`)
    .join('\n');
}

/** The ticket's own page, opened from the row menu, with a way back to this view. */
export function fullPagePath(nick: string, t: Ticket, status: string, listPath: string): string {
  const q = new URLSearchParams({ title: t.title ?? '', number: t.ticket_number ?? '', status, from: listPath });
  return `/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(t.id)}?${q.toString()}`;
}

/** An agent's name as the assignee choice shows it. */
export function agentName(a: Record<string, unknown>): string {
  for (const k of ['name', 'user_name', 'username', 'email']) {
    const v = a[k];
    if (typeof v === 'string' && v.trim() !== '') return v;
  }
  return 'Agent';
}
