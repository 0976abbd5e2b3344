// The insight records as the screen reads them; missing members read as 0 or empty.

const obj = (v: unknown): Record<string, unknown> => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.map(obj) : []);
const n = (v: unknown): number => {
  const x = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(x) ? x : 0;
};
/** A number that may be missing (compliance: missing stays missing). */
const maybe = (v: unknown): number | undefined => {
  const x = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(x) ? x : undefined;
};
const s = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

export interface TrendDay {
  date: string;
  iso_date: string;
  open: number;
  closed: number;
  pending: number;
}

export interface InsightTicket {
  id: string;
  ticket_number: string;
  title: string;
  requester: string;
  status: string;
  priority: string;
  agent: string;
  created_at: string;
}

export interface TicketInsight {
  total: number;
  open: number;
  closed: number;
  pending: number;
  trend: TrendDay[];
  tickets: InsightTicket[];
  date: string;
  isDay: boolean;
}

export function readTicketInsight(value: unknown): TicketInsight {
  const d = obj(value);
  return {
    total: n(d.total),
    open: n(d.open),
    closed: n(d.closed),
    pending: n(d.pending),
    trend: list(d.trend).map((t) => ({ date: s(t.date), iso_date: s(t.iso_date), open: n(t.open), closed: n(t.closed), pending: n(t.pending) })),
    tickets: list(d.tickets).map((t) => ({
      id: s(t.id),
      ticket_number: s(t.ticket_number),
      title: s(t.title) || s(t.subject),
      requester: s(t.requester_name) || s(t.requester),
      status: s(t.status_name) || s(t.status),
      priority: s(t.priority),
      agent: s(t.agent_name) || s(t.assignee),
      created_at: s(t.created_at),
    })),
    date: s(d.date),
    isDay: d.is_day === true || s(d.date) !== '',
  };
}

/** The ticket cards' counts; in the day mode counted from the day's tickets by status name. */
export function ticketCounts(r: TicketInsight): { total: number; open: number; closed: number; resolved: number } {
  if (!r.isDay) return { total: r.total, open: r.open, closed: r.closed, resolved: r.pending };
  let open = 0;
  let closed = 0;
  for (const t of r.tickets) {
    const name = t.status.toLowerCase();
    if (name.includes('open')) open++;
    else if (name.includes('closed')) closed++;
  }
  return { total: r.tickets.length, open, closed, resolved: r.tickets.length - open - closed };
}

export interface AgentInsightEntry {
  agent_id: string;
  name: string;
  rank: number;
  assigned: number;
  resolved: number;
  open: number;
  first_response_hours?: number;
  resolution_hours?: number;
  response_compliance: number;
  resolution_compliance: number;
  breached_now: number;
  score: number;
}

export function readAgentInsight(value: unknown): { agents: AgentInsightEntry[] } {
  return {
    agents: list(obj(value).agents).map((a) => ({
      agent_id: s(a.agent_id),
      name: s(a.name),
      rank: n(a.rank),
      assigned: n(a.assigned),
      resolved: n(a.resolved),
      open: n(a.open),
      first_response_hours: maybe(a.first_response_hours),
      resolution_hours: maybe(a.resolution_hours),
      response_compliance: maybe(a.response_compliance) ?? -1,
      resolution_compliance: maybe(a.resolution_compliance) ?? -1,
      breached_now: n(a.breached_now),
      score: n(a.score),
    })),
  };
}

export interface DutyTotal {
  agent_id: string;
  on_duty_seconds: number;
}

export const readDutyTotals = (value: unknown): DutyTotal[] => list(value).map((d) => ({ agent_id: s(d.agent_id), on_duty_seconds: n(d.on_duty_seconds) }));

export interface ParticipantInsight {
  total: number;
  active: number;
  new_count: number;
  agent_count: number;
  requester_count: number;
  open_tickets: number;
  pending_tickets: number;
  closed_tickets: number;
  total_tickets: number;
  trend: { active: number; new: number; returning: number; date: string }[];
  top: { name: string; email: string; open: number; pending: number; closed: number; tickets: number }[];
}

export function readParticipantInsight(value: unknown): ParticipantInsight {
  const d = obj(value);
  return {
    total: n(d.total),
    active: n(d.active),
    new_count: n(d.new_count),
    agent_count: n(d.agent_count),
    requester_count: n(d.requester_count),
    open_tickets: n(d.open_tickets),
    pending_tickets: n(d.pending_tickets),
    closed_tickets: n(d.closed_tickets),
    total_tickets: n(d.total_tickets),
    trend: list(d.trend).map((t) => ({ active: n(t.active), new: n(t.new), returning: n(t.returning), date: s(t.date) })),
    top: list(d.top_participants).map((p) => ({
      name: s(p.user_name),
      email: s(p.user_email),
      open: n(p.open_count),
      pending: n(p.pending_count),
      closed: n(p.closed_count),
      tickets: n(p.ticket_count),
    })),
  };
}

export interface PolicyCompliance {
  name: string;
  compliance: number;
}
export interface Breach {
  ticket: string;
  agent: string;
  policy: string;
  breached_by: string;
}
export interface SlaInsight {
  compliance: PolicyCompliance[];
  resolution_compliance: PolicyCompliance[];
  breaches: Breach[];
  resolution_breaches: Breach[];
}

export function readSlaInsight(value: unknown): SlaInsight {
  const d = obj(value);
  const policies = (v: unknown) => list(v).map((p) => ({ name: s(p.name), compliance: n(p.compliance) }));
  const breaches = (v: unknown) => list(v).map((b) => ({ ticket: s(b.ticket), agent: s(b.agent), policy: s(b.policy), breached_by: s(b.breached_by) }));
  return {
    compliance: policies(d.compliance),
    resolution_compliance: policies(d.resolution_compliance),
    breaches: breaches(d.breaches),
    resolution_breaches: breaches(d.resolution_breaches),
  };
}
