import { optionalNumber, readNumber, readText } from '../../session';
// The insight records as the screen reads them; missing members read as 0 or empty.

const obj = (v: unknown): Record<string, unknown> => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {});
const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.map(obj) : []);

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
    total: readNumber(d.total),
    open: readNumber(d.open),
    closed: readNumber(d.closed),
    pending: readNumber(d.pending),
    trend: list(d.trend).map((t) => ({
      date: readText(t.date),
      iso_date: readText(t.iso_date),
      open: readNumber(t.open),
      closed: readNumber(t.closed),
      pending: readNumber(t.pending),
    })),
    tickets: list(d.tickets).map((t) => ({
      id: readText(t.id),
      ticket_number: readText(t.ticket_number),
      title: readText(t.title) || readText(t.subject),
      requester: readText(t.requester_name) || readText(t.requester),
      status: readText(t.status_name) || readText(t.status),
      priority: readText(t.priority),
      agent: readText(t.agent_name) || readText(t.assignee),
      created_at: readText(t.created_at),
    })),
    date: readText(d.date),
    isDay: d.is_day === true || readText(d.date) !== '',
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
      agent_id: readText(a.agent_id),
      name: readText(a.name),
      rank: readNumber(a.rank),
      assigned: readNumber(a.assigned),
      resolved: readNumber(a.resolved),
      open: readNumber(a.open),
      first_response_hours: optionalNumber(a.first_response_hours),
      resolution_hours: optionalNumber(a.resolution_hours),
      response_compliance: optionalNumber(a.response_compliance) ?? -1,
      resolution_compliance: optionalNumber(a.resolution_compliance) ?? -1,
      breached_now: readNumber(a.breached_now),
      score: readNumber(a.score),
    })),
  };
}

export interface DutyTotal {
  agent_id: string;
  on_duty_seconds: number;
}

export const readDutyTotals = (value: unknown): DutyTotal[] =>
  list(value).map((d) => ({ agent_id: readText(d.agent_id), on_duty_seconds: readNumber(d.on_duty_seconds) }));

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
    total: readNumber(d.total),
    active: readNumber(d.active),
    new_count: readNumber(d.new_count),
    agent_count: readNumber(d.agent_count),
    requester_count: readNumber(d.requester_count),
    open_tickets: readNumber(d.open_tickets),
    pending_tickets: readNumber(d.pending_tickets),
    closed_tickets: readNumber(d.closed_tickets),
    total_tickets: readNumber(d.total_tickets),
    trend: list(d.trend).map((t) => ({ active: readNumber(t.active), new: readNumber(t.new), returning: readNumber(t.returning), date: readText(t.date) })),
    top: list(d.top_participants).map((p) => ({
      name: readText(p.user_name),
      email: readText(p.user_email),
      open: readNumber(p.open_count),
      pending: readNumber(p.pending_count),
      closed: readNumber(p.closed_count),
      tickets: readNumber(p.ticket_count),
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
  const policies = (v: unknown) => list(v).map((p) => ({ name: readText(p.name), compliance: readNumber(p.compliance) }));
  const breaches = (v: unknown) =>
    list(v).map((b) => ({ ticket: readText(b.ticket), agent: readText(b.agent), policy: readText(b.policy), breached_by: readText(b.breached_by) }));
  return {
    compliance: policies(d.compliance),
    resolution_compliance: policies(d.resolution_compliance),
    breaches: breaches(d.breaches),
    resolution_breaches: breaches(d.resolution_breaches),
  };
}
