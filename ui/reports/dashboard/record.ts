// The dashboard record as the screen reads it. The server may leave members
// out; every count reads 0, every list empty, and the page never fails on a
// partial record.
import { readNumber, readText } from '../../session';

export type Priority = 'low' | 'medium' | 'high' | 'urgent';

export interface RecentTicket {
  id: string;
  ticket_number: string;
  title: string;
  status_name: string;
  priority: string;
  created_at: string;
  agent_name: string;
}

export interface DecisionReason {
  key: string;
  count: number;
  label: string;
  hint: string;
  filter: string;
}

export interface DecisionAgent {
  agent_id: string;
  agent_name: string;
  active: number;
  breached: number;
}

export interface WorstTicket {
  id: string;
  ticket_number: string;
  title: string;
  agent_name: string;
  over_by_minutes: number;
}

export interface DecisionReport {
  scope: string;
  active: number;
  open: number;
  unassigned: number;
  sla_breached: number;
  response_breached: number;
  resolution_breached: number;
  sla_nearing: number;
  oldest_open?: { id: string; ticket_number: string; age_hours: number };
  reasons: DecisionReason[];
  by_agent: DecisionAgent[];
  highlights: string[];
  worst: WorstTicket[];
}

export interface DashboardRecord {
  stats: { total: number; open: number; pending: number; closed: number; agents: number; contacts: number; customers: number };
  my_work: { assigned_to_me: number; unread: number };
  summary: { my_tickets: number; today_created: number; unread_tickets: number };
  need_attention: { high_priority: number; sla_nearing_breach: number };
  my_performance: { resolved_today: number; avg_response_minutes: number; completion_rate: number };
  monthly_stats: { month: string; count: number }[];
  recent_tickets: RecentTicket[];
  decision?: DecisionReport;
}

type Obj = Record<string, unknown>;

function obj(value: unknown): Obj {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Obj) : {};
}

function list(value: unknown): Obj[] {
  return Array.isArray(value) ? value.map(obj) : [];
}

function counts<K extends string>(source: unknown, keys: readonly K[]): Record<K, number> {
  const o = obj(source);
  return Object.fromEntries(keys.map((k) => [k, readNumber(o[k])])) as Record<K, number>;
}

function readDecision(value: unknown): DecisionReport | undefined {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined;
  const d = value as Obj;
  const oldest = d.oldest_open;
  const o = obj(oldest);
  return {
    scope: readText(d.scope),
    ...counts(d, ['active', 'open', 'unassigned', 'sla_breached', 'response_breached', 'resolution_breached', 'sla_nearing'] as const),
    oldest_open:
      typeof oldest === 'object' && oldest !== null && readText(o.id) !== ''
        ? { id: readText(o.id), ticket_number: readText(o.ticket_number), age_hours: readNumber(o.age_hours) }
        : undefined,
    reasons: list(d.reasons).map((r) => ({
      key: readText(r.key),
      count: readNumber(r.count),
      label: readText(r.label),
      hint: readText(r.hint),
      filter: readText(r.filter),
    })),
    by_agent: list(d.by_agent).map((a) => ({
      agent_id: readText(a.agent_id),
      agent_name: readText(a.agent_name),
      active: readNumber(a.active),
      breached: readNumber(a.breached),
    })),
    highlights: Array.isArray(d.highlights) ? d.highlights.map(readText).filter((h) => h !== '') : [],
    worst: list(d.worst).map((w) => ({
      id: readText(w.id),
      ticket_number: readText(w.ticket_number),
      title: readText(w.title),
      agent_name: readText(w.agent_name),
      over_by_minutes: readNumber(w.over_by_minutes),
    })),
  };
}

/** Reads the `data` member of the dashboard answer. */
export function readDashboard(data: unknown): DashboardRecord {
  const d = obj(data);
  return {
    stats: counts(d.stats, ['total', 'open', 'pending', 'closed', 'agents', 'contacts', 'customers'] as const),
    my_work: counts(d.my_work, ['assigned_to_me', 'unread'] as const),
    summary: counts(d.summary, ['my_tickets', 'today_created', 'unread_tickets'] as const),
    need_attention: counts(d.need_attention, ['high_priority', 'sla_nearing_breach'] as const),
    my_performance: counts(d.my_performance, ['resolved_today', 'avg_response_minutes', 'completion_rate'] as const),
    monthly_stats: list(d.monthly_stats).map((m) => ({ month: readText(m.month), count: readNumber(m.count) })),
    recent_tickets: list(d.recent_tickets).map((t) => ({
      id: readText(t.id),
      ticket_number: readText(t.ticket_number),
      title: readText(t.title),
      status_name: readText(t.status_name),
      priority: readText(t.priority),
      created_at: readText(t.created_at),
      agent_name: readText(t.agent_name),
    })),
    decision: readDecision(d.decision),
  };
}
