// The agent report's rules over the ticket report's records: each ticket's
// derived status, SLA and state, one row per agent, durations and aging, and
// the table's texts. Pure functions, so a screen only renders them.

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
const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const bool = (v: unknown): boolean | null => (typeof v === 'boolean' ? v : null);

export function readAgentTickets(items: unknown): AgentTicket[] {
  if (!Array.isArray(items)) return [];
  return items
    .filter((t): t is Obj => typeof t === 'object' && t !== null)
    .map((t) => ({
      id: str(t.id),
      ticket_number: str(t.ticket_number),
      title: str(t.title),
      subject: str(t.subject),
      contact_name: str(t.contact_name),
      customer_name: str(t.customer_name),
      priority: typeof t.priority === 'number' && Number.isInteger(t.priority) ? t.priority : null,
      ticket_status_id: str(t.ticket_status_id),
      ticket_status_name: str(t.ticket_status_name),
      status_name: str(t.status_name),
      status: str(t.status),
      sla_policy_breached: bool(t.sla_policy_breached),
      sla_breached: bool(t.sla_breached),
      sla_response_status: str(t.sla_response_status),
      sla_resolution_status: str(t.sla_resolution_status),
      sla_status: str(t.sla_status),
      created_at: str(t.created_at),
      first_response_at: str(t.first_response_at),
      resolved_at: str(t.resolved_at),
      last_message_at: str(t.last_message_at),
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
    tickets: [...tickets], assigned: tickets.length, active: 0, pending: 0, resolved: 0, closed: 0, slaBreached: 0, resolutionRate: 0, workloadLevel: 'normal', statusCounts: {},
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
