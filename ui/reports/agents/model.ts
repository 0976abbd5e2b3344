// The agent report's rules over the ticket report's records: each ticket's
// derived status, SLA and state, one row per agent, durations and aging, and
// the table's texts. Pure functions, so a screen only renders them.
import { readText } from '../../session';

export interface AgentTicket {
  id: string;
  ticket_number: string;
  title: string;
  subject: string;
  contact_name: string;
  customer_name: string;
  priority: number | null;
  ticket_status_id: string;
  ticket_status_name: string;
  status_name: string;
  status: string;
  sla_policy_breached: boolean | null;
  sla_breached: boolean | null;
  sla_response_status: string;
  sla_resolution_status: string;
  sla_status: string;
  created_at: string;
  first_response_at: string;
  resolved_at: string;
  last_message_at: string;
}

export interface OrgStatus {
  id: string;
  name: string;
  color: string;
  sort_order: number;
}

type Obj = Record<string, unknown>;
const bool = (v: unknown): boolean | null => (typeof v === 'boolean' ? v : null);

export function readAgentTickets(items: unknown): AgentTicket[] {
  if (!Array.isArray(items)) return [];
  return items
    .filter((t): t is Obj => typeof t === 'object' && t !== null)
    .map((t) => ({
      id: readText(t.id),
      ticket_number: readText(t.ticket_number),
      title: readText(t.title),
      subject: readText(t.subject),
      contact_name: readText(t.contact_name),
      customer_name: readText(t.customer_name),
      priority: typeof t.priority === 'number' && Number.isInteger(t.priority) ? t.priority : null,
      ticket_status_id: readText(t.ticket_status_id),
      ticket_status_name: readText(t.ticket_status_name),
      status_name: readText(t.status_name),
      status: readText(t.status),
      sla_policy_breached: bool(t.sla_policy_breached),
      sla_breached: bool(t.sla_breached),
      sla_response_status: readText(t.sla_response_status),
      sla_resolution_status: readText(t.sla_resolution_status),
      sla_status: readText(t.sla_status),
      created_at: readText(t.created_at),
      first_response_at: readText(t.first_response_at),
      resolved_at: readText(t.resolved_at),
      last_message_at: readText(t.last_message_at),
    }));
}

// ── one ticket ──────────────────────────────────────────────────────────────

export function statusName(t: AgentTicket, statuses: readonly OrgStatus[]): string {
  const named = [t.ticket_status_name, t.status_name, t.status].map((s) => s.trim()).find((s) => s !== '');
  if (named) return named;
  return statuses.find((s) => s.id === t.ticket_status_id)?.name || 'Unknown';
}

export const titleOf = (t: AgentTicket) => t.title || t.subject || '—';

export function isBreached(t: AgentTicket): boolean {
  if (t.sla_policy_breached === true || t.sla_breached === true) return true;
  return [t.sla_response_status, t.sla_resolution_status, t.sla_status].some((s) => s.toLowerCase() === 'breached');
}

const ACTIVE_NAMES = new Set(['open', 'active', 'in progress', 'in-progress']);
export const isActiveName = (name: string) => ACTIVE_NAMES.has(name.toLowerCase());
export const isClosedName = (name: string) => name.toLowerCase().includes('closed');
export const isResolvedName = (name: string) => name.toLowerCase().includes('resolved');
export const isPendingName = (name: string) => !isClosedName(name);

export function slaText(t: AgentTicket): string {
  if (isBreached(t)) return 'Breached';
  return t.sla_status || t.sla_response_status || '—';
}

const PRIORITY_LABELS = ['Low', 'Medium', 'High', 'Urgent'];
export function priorityLabel(p: number | null, where: 'table' | 'breakdown' = 'table'): string {
  if (p === null) return where === 'table' ? '—' : 'Unknown';
  return PRIORITY_LABELS[p] ?? (where === 'table' ? `P${p}` : `Priority ${p}`);
}

/** Two-digit day, short month and year, in Indian English; "—" without a date. */
export function tableDate(value: string): string {
  const t = value ? Date.parse(value) : NaN;
  return Number.isNaN(t) ? '—' : new Date(t).toLocaleDateString('en-IN', { day: '2-digit', month: 'short', year: 'numeric' });
}

// ── durations and aging ─────────────────────────────────────────────────────

export function durationText(ms: number | null | undefined): string {
  if (ms === null || ms === undefined || !Number.isFinite(ms) || ms < 0) return '—';
  const minutes = Math.floor(ms / 60_000);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return minutes % 60 ? `${hours}h ${minutes % 60}m` : `${hours}h`;
  const days = Math.floor(hours / 24);
  return hours % 24 ? `${days}d ${hours % 24}h` : `${days}d`;
}

export const AGING_BUCKETS = ['0-1 Days', '2-3 Days', '4-7 Days', '7+ Days'] as const;

/** Unresolved, unclosed tickets with a creation time, by age in days. */
export function aging(tickets: readonly AgentTicket[], statuses: readonly OrgStatus[], now: number): Record<(typeof AGING_BUCKETS)[number], number> {
  const out = { '0-1 Days': 0, '2-3 Days': 0, '4-7 Days': 0, '7+ Days': 0 };
  for (const t of tickets) {
    const name = statusName(t, statuses);
    const created = Date.parse(t.created_at);
    if (isClosedName(name) || isResolvedName(name) || Number.isNaN(created)) continue;
    const days = (now - created) / 86_400_000;
    out[days <= 1 ? '0-1 Days' : days <= 3 ? '2-3 Days' : days <= 7 ? '4-7 Days' : '7+ Days'] += 1;
  }
  return out;
}

// ── one agent ───────────────────────────────────────────────────────────────

export type Workload = 'normal' | 'busy' | 'high' | 'overloaded';
export const WORKLOAD_LABELS: Record<Workload, string> = { normal: 'Normal', busy: 'Busy', high: 'High Load', overloaded: 'Overloaded' };
export const workloadOf = (active: number): Workload => (active <= 5 ? 'normal' : active <= 10 ? 'busy' : active <= 20 ? 'high' : 'overloaded');

export interface AgentRow {
  tickets: AgentTicket[];
  assigned: number;
  active: number;
  pending: number;
  resolved: number;
  closed: number;
  slaBreached: number;
  resolutionRate: number;
  workloadLevel: Workload;
  statusCounts: Record<string, number>;
}

export function agentRow(tickets: readonly AgentTicket[], statuses: readonly OrgStatus[]): AgentRow {
  const row: AgentRow = {
    tickets: [...tickets],
    assigned: tickets.length,
    active: 0,
    pending: 0,
    resolved: 0,
    closed: 0,
    slaBreached: 0,
    resolutionRate: 0,
    workloadLevel: 'normal',
    statusCounts: {},
  };
  for (const t of tickets) {
    const name = statusName(t, statuses);
    if (isActiveName(name)) row.active += 1;
    if (isPendingName(name)) row.pending += 1;
    if (isResolvedName(name)) row.resolved += 1;
    if (isClosedName(name)) row.closed += 1;
    if (isBreached(t)) row.slaBreached += 1;
    row.statusCounts[name] = (row.statusCounts[name] ?? 0) + 1;
  }
  row.resolutionRate = row.assigned ? Math.round((row.resolved / row.assigned) * 100) : 0;
  row.workloadLevel = workloadOf(row.active);
  return row;
}

export interface ReportAgent {
  id: string;
  name: string;
  username: string;
  email: string;
}

export const displayName = (a: Pick<ReportAgent, 'name' | 'username' | 'email'>) => a.name || a.username || a.email || 'Unknown';
export const initialOf = (a: Pick<ReportAgent, 'name' | 'username'>) => ((a.name || a.username)[0] ?? '?').toUpperCase();

// ── the lists the page starts from ──────────────────────────────────────────

export interface AgentProfile extends ReportAgent {
  team: string;
  department: string;
  designation: string;
  phone: string;
  employee_id: string;
  joining_date: string;
}

const objects = (v: unknown): Obj[] => (Array.isArray(v) ? v.filter((x): x is Obj => typeof x === 'object' && x !== null) : []);

/** The list of an answer: `data.items`, else `items`, else `key`, else the body itself. */
export function listOf(body: unknown, key?: string): Obj[] {
  const b = (typeof body === 'object' && body !== null ? body : {}) as Obj;
  const data = (typeof b.data === 'object' && b.data !== null ? b.data : {}) as Obj;
  if (Array.isArray(data.items)) return objects(data.items);
  if (Array.isArray(b.items)) return objects(b.items);
  if (key && Array.isArray(b[key])) return objects(b[key]);
  return objects(body);
}

export function readProfiles(body: unknown): AgentProfile[] {
  return listOf(body, 'agents')
    .map((a) => ({
      id: readText(a.id),
      name: readText(a.name),
      username: readText(a.username),
      email: readText(a.email),
      team: readText(a.team),
      department: readText(a.department),
      designation: readText(a.designation),
      phone: readText(a.phone),
      employee_id: readText(a.employee_id),
      joining_date: readText(a.joining_date),
    }))
    .filter((a) => a.id !== '');
}

export function readStatuses(body: unknown): OrgStatus[] {
  return listOf(body)
    .map((s) => ({ id: readText(s.id), name: readText(s.name), color: readText(s.color), sort_order: Number(s.sort_order ?? s.order_number ?? 0) || 0 }))
    .filter((s) => s.name !== '');
}

// ── colours and columns ─────────────────────────────────────────────────────

const STATUS_COLORS: Record<string, string> = {
  open: '#22c55e',
  pending: '#f59e0b',
  'in progress': '#3b82f6',
  'in-progress': '#3b82f6',
  resolved: '#6366f1',
  closed: '#64748b',
  reopened: '#ef4444',
  'waiting customer': '#f97316',
  'waiting for customer': '#f97316',
  'waiting third party': '#fb923c',
  'on hold': '#a855f7',
  'in review': '#8b5cf6',
  escalated: '#dc2626',
};

export function statusColor(name: string, statuses: readonly OrgStatus[]): string {
  const own = statuses.find((s) => s.name.toLowerCase() === name.toLowerCase() && s.color);
  return own?.color || STATUS_COLORS[name.toLowerCase()] || '#94a3b8';
}

const NO_COLUMN = new Set(['open', 'active', 'in progress', 'in-progress', 'closed']);

/** The statuses that get a column: the organization's in order, then the others found, alphabetically. */
export function extraStatuses(rows: readonly AgentRow[], statuses: readonly OrgStatus[]): string[] {
  const found = new Set(rows.flatMap((r) => Object.keys(r.statusCounts)));
  const own = [...statuses]
    .sort((a, b) => a.sort_order - b.sort_order)
    .map((s) => s.name)
    .filter((n) => found.has(n));
  const others = [...found].filter((n) => !own.includes(n)).sort((a, b) => a.localeCompare(b));
  return [...own, ...others].filter((n) => !NO_COLUMN.has(n.toLowerCase()));
}

// ── the overview ────────────────────────────────────────────────────────────

export type SortKey = 'agent' | 'assigned' | 'pending' | 'sla' | 'rate' | `status:${string}`;
export interface Sort {
  key: SortKey;
  /** The first direction: numbers high to low, names Z to A. */
  first: boolean;
}

export function sortValue(agent: ReportAgent, row: AgentRow, key: SortKey): number | string {
  if (key === 'agent') return displayName(agent);
  if (key === 'assigned') return row.assigned;
  if (key === 'pending') return row.pending;
  if (key === 'sla') return row.slaBreached;
  if (key === 'rate') return row.resolutionRate;
  return row.statusCounts[key.slice('status:'.length)] ?? 0;
}

export function sortAgents<A extends ReportAgent>(agents: readonly A[], rows: ReadonlyMap<string, AgentRow>, sort: Sort, statuses: readonly OrgStatus[]): A[] {
  const empty = agentRow([], statuses);
  const dir = sort.first ? -1 : 1;
  return [...agents].sort((a, b) => {
    const x = sortValue(a, rows.get(a.id) ?? empty, sort.key);
    const y = sortValue(b, rows.get(b.id) ?? empty, sort.key);
    const c = typeof x === 'string' && typeof y === 'string' ? x.localeCompare(y) : Number(x) - Number(y);
    return c * dir;
  });
}

export function searchAgents<A extends AgentProfile>(agents: readonly A[], search: string): A[] {
  const s = search.trim().toLowerCase();
  if (!s) return [...agents];
  return agents.filter((a) => [displayName(a), a.email, a.team].some((v) => v.toLowerCase().includes(s)));
}

export function totals(rows: Iterable<AgentRow>) {
  const t = { assigned: 0, active: 0, pending: 0, resolved: 0, closed: 0, slaBreached: 0 };
  for (const r of rows) for (const k of Object.keys(t) as (keyof typeof t)[]) t[k] += r[k];
  return t;
}

export function leaderboard<A extends ReportAgent>(
  agents: readonly A[],
  rows: ReadonlyMap<string, AgentRow>,
  by: 'resolved' | 'active' | 'slaBreached',
): { agent: A; value: number }[] {
  return agents
    .map((agent) => ({ agent, value: rows.get(agent.id)?.[by] ?? 0 }))
    .filter((e) => by !== 'slaBreached' || e.value > 0)
    .sort((a, b) => b.value - a.value)
    .slice(0, 5);
}

// ── the agent view ──────────────────────────────────────────────────────────

export const PENDING_FILTER = '__pending__';

export function agentBadges(row: AgentRow): string[] {
  const out: string[] = [];
  if (row.assigned > 0 && row.resolved / row.assigned >= 0.8) out.push('High Performer');
  if (row.slaBreached > 0) out.push('SLA Risk');
  if (row.workloadLevel === 'high' || row.workloadLevel === 'overloaded') out.push('Overloaded');
  if (row.resolved >= 20) out.push('Top Resolver');
  return out;
}

/** Statuses by count, most frequent first. */
export const statusMix = (row: AgentRow) => Object.entries(row.statusCounts).sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]));

export const percentOf = (n: number, total: number) => Math.round((n / Math.max(1, total)) * 100);

export interface TicketFilter {
  status: string;
  priority: string;
  search: string;
}

export function filterAgentTickets(tickets: readonly AgentTicket[], statuses: readonly OrgStatus[], f: TicketFilter): AgentTicket[] {
  const s = f.search.trim().toLowerCase();
  return tickets.filter((t) => {
    const name = statusName(t, statuses);
    if (f.status === PENDING_FILTER ? !isPendingName(name) : f.status !== '' && name !== f.status) return false;
    if (f.priority !== '' && t.priority !== Number(f.priority)) return false;
    return !s || [t.ticket_number, t.title, t.contact_name, t.customer_name].some((v) => v.toLowerCase().includes(s));
  });
}

const span = (from: string, to: string) => {
  const a = Date.parse(from);
  const b = Date.parse(to);
  return Number.isNaN(a) || Number.isNaN(b) ? null : b - a;
};

export function slaPerformance(tickets: readonly AgentTicket[]) {
  const measured = tickets.filter((t) => t.sla_status !== '' || t.sla_breached !== null || t.sla_response_status !== '' || t.sla_policy_breached !== null);
  const breached = measured.filter(isBreached).length;
  const within = measured.length - breached;
  return { total: measured.length, within, breached, rate: measured.length ? Math.round((within / measured.length) * 100) : 0 };
}

function spread(values: number[]) {
  if (values.length === 0) return null;
  return { count: values.length, avg: values.reduce((a, b) => a + b, 0) / values.length, min: Math.min(...values), max: Math.max(...values) };
}

export const resolutionTimes = (tickets: readonly AgentTicket[]) =>
  spread(
    tickets
      .filter((t) => t.resolved_at && t.created_at)
      .map((t) => span(t.created_at, t.resolved_at))
      .filter((v): v is number => v !== null),
  );
export const responseTimes = (tickets: readonly AgentTicket[]) =>
  spread(
    tickets
      .filter((t) => t.first_response_at && t.created_at)
      .map((t) => span(t.created_at, t.first_response_at))
      .filter((v): v is number => v !== null),
  );

export function priorityBreakdown(tickets: readonly AgentTicket[]): [string, number][] {
  const out = new Map<string, number>();
  for (const t of tickets) out.set(priorityLabel(t.priority, 'breakdown'), (out.get(priorityLabel(t.priority, 'breakdown')) ?? 0) + 1);
  return [...out].sort((a, b) => b[1] - a[1]);
}

/** The report query of one agent over UTC day boundaries. */
export function agentQuery(agentId: string, from: string, to: string, priority: string, page: number) {
  return {
    page,
    limit: 200,
    filter_type: 'all',
    assigned_agent_id: agentId,
    ...(priority !== '' ? { priority } : {}),
    ...(from ? { created_after: `${from}T00:00:00Z` } : {}),
    ...(to ? { created_before: `${to}T23:59:59Z` } : {}),
  };
}
