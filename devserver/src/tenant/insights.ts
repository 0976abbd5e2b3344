// The insights screen's figures, worked out in SQL over the organization's
// tickets: volume and trend, agent performance with SLA compliance and the
// composite score, participant activity, and SLA compliance per policy.
// Periods are whole UTC days: "30d" is today and the 29 days before it.
import type { Ctx } from '../context';
import { badRequest, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { type Check, FieldError, qEnum, qUuid, validateQuery } from '../http/validate';
import { caller, type Caller } from './caller';
import { SLA_ELAPSED_SQL } from './sla';

const DAY = 24 * 3600 * 1000;
const HOUR = 3600 * 1000;
const MIN = 60_000;
const MAX_DAYS = 366;
const TICKET_LIST = 200;
const BREACH_LIST = 10;
const TOP_PARTICIPANTS = 10;
const RANGES = ['1d', '7d', '14d', '30d', '90d', '180d', '365d'] as const;
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const PRIORITIES = ['low', 'medium', 'high', 'urgent'];

/** A window of whole UTC days: [from, to). */
export interface Window {
  from: number;
  to: number;
}

const isoDate: Check<string | undefined> = (v, name) => {
  if (v === undefined || v === '') return undefined;
  if (typeof v !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(v) || Number.isNaN(Date.parse(`${v}T00:00:00Z`)))
    throw new FieldError(`${name} must be a date (YYYY-MM-DD)`);
  return v;
};

const dayStart = (ms: number) => Math.floor(ms / DAY) * DAY;
const dayOf = (text: string) => Date.parse(`${text}T00:00:00Z`);
const isoDay = (ms: number) => new Date(ms).toISOString().slice(0, 10);
const dayLabel = (ms: number) => {
  const d = new Date(ms);
  return `${MONTHS[d.getUTCMonth()]} ${d.getUTCDate()}`;
};

function rangeWindow(now: number, range: string | undefined): Window {
  const days = Number((range ?? '30d').replace('d', ''));
  const to = dayStart(now) + DAY;
  return { from: to - days * DAY, to };
}

function explicitWindow(from: string, to: string): Window {
  const w = { from: dayOf(from), to: dayOf(to) + DAY };
  if (w.to <= w.from) throw badRequest('to must not be before from');
  if (w.to - w.from > MAX_DAYS * DAY) throw badRequest(`A period spans at most ${MAX_DAYS} days`);
  return w;
}

/** `range`, or `from` and `to` (which win when both are sent). */
function periodOf(ctx: Ctx, req: Request): Window {
  const q = validateQuery(req.query, { range: qEnum(RANGES), from: isoDate, to: isoDate });
  if (q.from || q.to) {
    if (!q.from || !q.to) throw badRequest('Send both from and to, or a range');
    return explicitWindow(q.from, q.to);
  }
  return rangeWindow(ctx.clock.now(), q.range);
}

const need = (ctx: Ctx, tenant: number, req: Request): Caller => {
  const c = caller(ctx, tenant, req);
  c.need('insights', 'read');
  return c;
};

// Ticket volume ---------------------------------------------------------------

interface TicketRow {
  id: string;
  ticket_number: string;
  title: string;
  priority: number;
  created_at: number;
  system_status: number;
  status_name: string;
  agent_name: string | null;
  requester_name: string | null;
}

export function ticketInsight(ctx: Ctx, orgId: string, w: Window, day?: string) {
  const rows = ctx.store.all<TicketRow>(
    `SELECT t.id, t.ticket_number, t.title, t.priority, t.created_at, s.system_status, s.name AS status_name,
            COALESCE(NULLIF(a.name, ''), a.email) AS agent_name, c.display_name AS requester_name
       FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id LEFT JOIN agents a ON a.id = t.assigned_agent_id
       LEFT JOIN contacts c ON c.id = t.contact_id
      WHERE t.org_id = ? AND t.created_at >= ? AND t.created_at < ? ORDER BY t.created_at DESC, t.rowid DESC`,
    orgId,
    w.from,
    w.to,
  );
  const days = new Map<number, { open: number; closed: number; pending: number }>();
  for (let d = w.from; d < w.to; d += DAY) days.set(d, { open: 0, closed: 0, pending: 0 });
  const totals = { open: 0, closed: 0, pending: 0 };
  for (const t of rows) {
    // Open is any state before Resolved; "pending" carries the resolved ones.
    const key = t.system_status === 4 ? 'closed' : t.system_status === 3 ? 'pending' : 'open';
    totals[key]++;
    const bucket = days.get(dayStart(t.created_at));
    if (bucket) bucket[key]++;
  }
  return {
    ...(day ? { date: day } : {}),
    total: rows.length,
    ...totals,
    trend: [...days].map(([d, v]) => ({ date: dayLabel(d), iso_date: isoDay(d), ...v })),
    tickets: rows.slice(0, TICKET_LIST).map((t) => ({
      id: t.id,
      ticket_number: t.ticket_number,
      title: t.title,
      requester_name: t.requester_name ?? '',
      status_name: t.status_name,
      priority: PRIORITIES[t.priority] ?? 'low',
      agent_name: t.agent_name ?? '',
      created_at: new Date(t.created_at).toISOString(),
    })),
  };
}

// Agent performance -----------------------------------------------------------

interface AgentFigures {
  agent_id: string;
  name: string;
  assigned: number;
  resolved: number;
  open: number;
  response_ms: number | null;
  resolution_ms: number | null;
  response_measured: number;
  response_met: number;
  resolution_measured: number;
  resolution_met: number;
  breached_now: number;
}

const RESPONSE_MEASURED = '(p.id IS NOT NULL AND (t.first_response_at IS NOT NULL OR {resp} > p.response_time * 60000))';
const RESOLUTION_MEASURED = '(p.id IS NOT NULL AND (t.resolved_at IS NOT NULL OR {res} > p.resolution_time * 60000))';
const R = SLA_ELAPSED_SQL.response;
const S = SLA_ELAPSED_SQL.resolution;
const respMeasured = RESPONSE_MEASURED.replace('{resp}', R);
const resMeasured = RESOLUTION_MEASURED.replace('{res}', S);

/**
 * The score out of 100: half resolution-SLA compliance, 30 % response-SLA
 * compliance, 20 % the share of assigned tickets resolved. A compliance with no
 * data (negative) leaves its part out and the other parts are scaled up, so an
 * agent without SLA tickets is scored on what can be measured.
 */
export function compositeScore(a: { assigned: number; resolved: number; response_compliance: number; resolution_compliance: number }): number {
  if (a.assigned <= 0) return 0;
  const parts: [number, number][] = [[0.2, (100 * a.resolved) / a.assigned]];
  if (a.resolution_compliance >= 0) parts.push([0.5, a.resolution_compliance]);
  if (a.response_compliance >= 0) parts.push([0.3, a.response_compliance]);
  const weight = parts.reduce((n, [w]) => n + w, 0);
  return Math.round((10 * parts.reduce((n, [w, v]) => n + w * v, 0)) / weight) / 10;
}

const pct = (met: number, measured: number) => (measured > 0 ? Math.round((1000 * met) / measured) / 10 : -1);
const hours = (ms: number | null) => (ms === null ? 0 : Math.round((100 * Math.max(0, ms)) / HOUR) / 100);

export function agentInsight(ctx: Ctx, orgId: string, w: Window, teamId?: string) {
  const now = ctx.clock.now();
  const rows = ctx.store.all<AgentFigures>(
    `SELECT a.id AS agent_id, COALESCE(NULLIF(a.name, ''), a.email) AS name,
        COUNT(t.id) AS assigned,
        COALESCE(SUM(s.system_status >= 3), 0) AS resolved,
        COALESCE(SUM(s.system_status < 3), 0) AS open,
        AVG(CASE WHEN t.first_response_at IS NOT NULL THEN ${R} END) AS response_ms,
        AVG(CASE WHEN s.system_status >= 3 AND t.resolved_at IS NOT NULL THEN ${S} END) AS resolution_ms,
        COALESCE(SUM(${respMeasured}), 0) AS response_measured,
        COALESCE(SUM(${respMeasured} AND ${R} <= p.response_time * 60000), 0) AS response_met,
        COALESCE(SUM(${resMeasured}), 0) AS resolution_measured,
        COALESCE(SUM(${resMeasured} AND ${S} <= p.resolution_time * 60000), 0) AS resolution_met,
        COALESCE(SUM(s.system_status < 3 AND p.id IS NOT NULL AND (
          (t.first_response_at IS NULL AND ${R} > p.response_time * 60000) OR ${S} > p.resolution_time * 60000)), 0) AS breached_now
       FROM agents a
       LEFT JOIN tickets t ON t.assigned_agent_id = a.id AND t.created_at >= @from AND t.created_at < @to
       LEFT JOIN ticket_statuses s ON s.id = t.status_id
       LEFT JOIN sla_policies p ON p.id = t.sla_policy_id
      WHERE a.org_id = @org AND a.status = 0 AND a.participant_type = 2
        ${teamId ? 'AND a.id IN (SELECT agent_id FROM agent_team_members WHERE team_id = @team)' : ''}
      GROUP BY a.id`,
    { org: orgId, from: w.from, to: w.to, now, ...(teamId ? { team: teamId } : {}) },
  );
  const agents = rows.map((r) => {
    const figures = {
      agent_id: r.agent_id,
      name: r.name,
      assigned: r.assigned,
      resolved: r.resolved,
      open: r.open,
      first_response_hours: hours(r.response_ms),
      resolution_hours: hours(r.resolution_ms),
      response_compliance: pct(r.response_met, r.response_measured),
      resolution_compliance: pct(r.resolution_met, r.resolution_measured),
      breached_now: r.breached_now,
    };
    return { ...figures, score: compositeScore(figures) };
  });
  // Agents with work first, best score first; the rank counts only agents with work.
  agents.sort((a, b) => Number(b.assigned > 0) - Number(a.assigned > 0) || b.score - a.score || b.resolved - a.resolved || a.name.localeCompare(b.name));
  return { agents: agents.map((a, i) => ({ ...a, rank: a.assigned > 0 ? i + 1 : 0 })) };
}

// Participants ----------------------------------------------------------------

/** The participant figures of a range, or of the whole UTC days from `from` to `to` (milliseconds). */
export function participantFigures(ctx: Ctx, orgId: string, q: { range?: string; from?: number; to?: number }) {
  const w = q.from !== undefined && q.to !== undefined ? { from: dayStart(q.from), to: dayStart(q.to) + DAY } : rangeWindow(ctx.clock.now(), q.range);
  return participantInsight(ctx, orgId, w);
}

export function participantInsight(ctx: Ctx, orgId: string, w: Window) {
  const p = { org: orgId, from: w.from, to: w.to };
  // A requester is the ticket's contact or a contact added to its conversation.
  const REQ = `SELECT t.id AS ticket_id, t.created_at, t.status_id, t.contact_id AS contact_id FROM tickets t WHERE t.org_id = @org AND t.contact_id IS NOT NULL
    UNION SELECT t.id, t.created_at, t.status_id, q.contact_id FROM ticket_requesters q JOIN tickets t ON t.id = q.ticket_id WHERE t.org_id = @org`;
  const firstSeen = ctx.store.all<{ contact_id: string; first_at: number }>(
    `SELECT contact_id, MIN(created_at) AS first_at FROM (${REQ}) GROUP BY contact_id`,
    p,
  );
  const first = new Map(firstSeen.map((r) => [r.contact_id, r.first_at]));
  const inPeriod = ctx.store.all<{ contact_id: string; created_at: number; system_status: number; name: string; email: string }>(
    `SELECT r.contact_id, r.created_at, s.system_status, c.display_name AS name, c.primary_email AS email
       FROM (${REQ}) r JOIN ticket_statuses s ON s.id = r.status_id JOIN contacts c ON c.id = r.contact_id
      WHERE r.created_at >= @from AND r.created_at < @to`,
    p,
  );
  const activeAgents = ctx.store.get<{ n: number }>(
    `SELECT COUNT(DISTINCT x.agent_id) AS n FROM (
       SELECT assigned_agent_id AS agent_id FROM tickets WHERE org_id = @org AND created_at >= @from AND created_at < @to AND assigned_agent_id IS NOT NULL
       UNION SELECT tp.agent_id FROM ticket_participants tp JOIN tickets t ON t.id = tp.ticket_id WHERE t.org_id = @org AND t.created_at >= @from AND t.created_at < @to) x`,
    p,
  )!.n;
  const agentCount = ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM agents WHERE org_id = ? AND status = 0', orgId)!.n;
  const counts = ctx.store.get<{ open: number; pending: number; closed: number }>(
    `SELECT COALESCE(SUM(s.system_status <= 1), 0) AS open, COALESCE(SUM(s.system_status = 2), 0) AS pending, COALESCE(SUM(s.system_status >= 3), 0) AS closed
       FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id WHERE t.org_id = @org AND t.created_at >= @from AND t.created_at < @to`,
    p,
  )!;

  const people = new Map<
    string,
    { user_name: string; user_email: string; open_count: number; pending_count: number; closed_count: number; ticket_count: number }
  >();
  const perDay = new Map<number, { active: Set<string>; fresh: Set<string> }>();
  for (let d = w.from; d < w.to; d += DAY) perDay.set(d, { active: new Set(), fresh: new Set() });
  for (const r of inPeriod) {
    const entry = people.get(r.contact_id) ?? { user_name: r.name, user_email: r.email, open_count: 0, pending_count: 0, closed_count: 0, ticket_count: 0 };
    entry.ticket_count++;
    if (r.system_status <= 1) entry.open_count++;
    else if (r.system_status === 2) entry.pending_count++;
    else entry.closed_count++;
    people.set(r.contact_id, entry);
    const day = perDay.get(dayStart(r.created_at));
    if (day) {
      day.active.add(r.contact_id);
      if (dayStart(first.get(r.contact_id) ?? 0) === dayStart(r.created_at)) day.fresh.add(r.contact_id);
    }
  }
  const newCount = [...people.keys()].filter((id) => (first.get(id) ?? 0) >= w.from).length;
  return {
    total: first.size + agentCount,
    active: people.size + activeAgents,
    new_count: newCount,
    agent_count: agentCount,
    requester_count: people.size,
    open_tickets: counts.open,
    pending_tickets: counts.pending,
    closed_tickets: counts.closed,
    total_tickets: counts.open + counts.pending + counts.closed,
    trend: [...perDay].map(([d, v]) => ({ date: dayLabel(d), active: v.active.size, new: v.fresh.size, returning: v.active.size - v.fresh.size })),
    top_participants: [...people.values()].sort((a, b) => b.ticket_count - a.ticket_count || a.user_name.localeCompare(b.user_name)).slice(0, TOP_PARTICIPANTS),
  };
}

// SLA -------------------------------------------------------------------------

/** Minutes over a target as "2h 5m", "3d 4h" or "12m". */
export function overBy(minutes: number): string {
  const m = Math.max(1, Math.ceil(minutes));
  if (m >= 1440) return `${Math.floor(m / 1440)}d ${Math.floor((m % 1440) / 60)}h`.replace(/ 0h$/, '');
  if (m >= 60) return `${Math.floor(m / 60)}h ${m % 60}m`.replace(/ 0m$/, '');
  return `${m}m`;
}

export function slaInsight(ctx: Ctx, orgId: string, w: Window) {
  const p = { org: orgId, from: w.from, to: w.to, now: ctx.clock.now() };
  const FROM = `FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id JOIN sla_policies p ON p.id = t.sla_policy_id
    LEFT JOIN agents a ON a.id = t.assigned_agent_id WHERE t.org_id = @org AND t.created_at >= @from AND t.created_at < @to`;
  const policies = ctx.store.all<{ id: string; name: string }>('SELECT id, name FROM sla_policies WHERE org_id = ? ORDER BY priority DESC, name', orgId);
  const tally = (measured: string, met: string) => {
    const rows = ctx.store.all<{ policy_id: string; measured: number; met: number }>(
      `SELECT p.id AS policy_id, COALESCE(SUM(${measured}), 0) AS measured, COALESCE(SUM(${measured} AND ${met}), 0) AS met ${FROM} GROUP BY p.id`,
      p,
    );
    const by = new Map(rows.map((r) => [r.policy_id, r]));
    // A policy none of whose tickets could be measured yet has missed nothing.
    return policies.map((x) => {
      const r = by.get(x.id);
      return { name: x.name, compliance: r && r.measured > 0 ? Math.round((1000 * r.met) / r.measured) / 10 : 100 };
    });
  };
  const breaches = (elapsed: string, target: string, extra: string) =>
    ctx.store
      .all<{ ticket_number: string; agent: string | null; policy: string; over_ms: number }>(
        `SELECT t.ticket_number, COALESCE(NULLIF(a.name, ''), a.email) AS agent, p.name AS policy, ${elapsed} - ${target} * 60000 AS over_ms
           ${FROM} AND ${extra} AND ${elapsed} > ${target} * 60000 ORDER BY t.created_at DESC, t.rowid DESC LIMIT ${BREACH_LIST}`,
        p,
      )
      .map((b) => ({ ticket: b.ticket_number, agent: b.agent ?? 'Unassigned', policy: b.policy, breached_by: overBy(b.over_ms / MIN) }));
  return {
    compliance: tally(respMeasured, `${R} <= p.response_time * 60000`),
    resolution_compliance: tally(resMeasured, `${S} <= p.resolution_time * 60000`),
    breaches: breaches(R, 'p.response_time', '(t.first_response_at IS NOT NULL OR s.system_status < 3)'),
    resolution_breaches: breaches(S, 'p.resolution_time', '1'),
  };
}

// Routes ----------------------------------------------------------------------

export function registerInsights(ctx: Ctx, r: Router, tenant: number): void {
  const rangeOnly = (req: Request) => rangeWindow(ctx.clock.now(), validateQuery(req.query, { range: qEnum(RANGES) }).range);

  r.get('/api/insights/tickets', (req) => {
    const c = need(ctx, tenant, req);
    return ok(ticketInsight(ctx, c.org.id, rangeOnly(req)), 'Ticket insights');
  });
  r.get('/api/insights/tickets/range', (req) => {
    const c = need(ctx, tenant, req);
    const q = validateQuery(req.query, { from: isoDate, to: isoDate });
    if (!q.from || !q.to) throw badRequest('Send from and to');
    return ok(ticketInsight(ctx, c.org.id, explicitWindow(q.from, q.to)), 'Ticket insights');
  });
  r.get('/api/insights/tickets/day', (req) => {
    const c = need(ctx, tenant, req);
    const q = validateQuery(req.query, { date: isoDate });
    if (!q.date) throw badRequest('Send the date');
    return ok(ticketInsight(ctx, c.org.id, explicitWindow(q.date, q.date), q.date), 'Ticket insights');
  });
  r.get('/api/insights/agents', (req) => {
    const c = need(ctx, tenant, req);
    const team = validateQuery(req.query, { team_id: qUuid() }).team_id;
    if (team && !ctx.store.get('SELECT 1 FROM agent_teams WHERE id = ? AND org_id = ?', team, c.org.id)) throw notFound('Team not found in this organization');
    return ok(agentInsight(ctx, c.org.id, periodOf(ctx, req), team), 'Agent insights');
  });
  // "/api/insights/participants" is served by the participant report, whose record carries these figures too.
  r.get('/api/insights/sla', (req) => {
    const c = need(ctx, tenant, req);
    return ok(slaInsight(ctx, c.org.id, rangeOnly(req)), 'SLA insights');
  });
}
