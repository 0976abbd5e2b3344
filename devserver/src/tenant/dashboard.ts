// The dashboard: every figure of the landing screen from one call, worked out
// from the organization's data. A count the screen links to a ticket list is
// counted with that list's own rule, so following the link shows as many rows
// as the tile said.
import type { Ctx } from '../context';
import { ok } from '../http/envelope';
import type { Router } from '../http/router';
import { caller, type Caller } from './caller';
import { SLA_ELAPSED_SQL } from './sla';

const MIN = 60_000;
const HOUR = 60 * MIN;
const RECENT_TICKETS = 50;
const WORST_TICKETS = 5;
const MONTHS = 6;
const NEARING_LEAD_MINUTES = 60;
const PRIORITY_NAMES = ['low', 'medium', 'high', 'urgent'] as const;
const MONTH_LABELS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// The ticket lists' rules (kept in step with the tickets family; a test compares them with its counts).
const FROM = `FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id
  LEFT JOIN sla_policies p ON p.id = t.sla_policy_id LEFT JOIN agents a ON a.id = t.assigned_agent_id`;
const UNREAD = `(SELECT COUNT(*) FROM messages m WHERE m.ticket_id = t.id
  AND m.created_at > COALESCE((SELECT r.last_read_at FROM ticket_reads r WHERE r.ticket_id = t.id AND r.agent_id = @me), 0)
  AND (m.sender_agent_id IS NULL OR m.sender_agent_id <> @me))`;
const INVOLVED = `(t.assigned_agent_id = @me OR EXISTS (SELECT 1 FROM ticket_participants tp WHERE tp.ticket_id = t.id AND tp.agent_id = @me))`;
const PERSONAL = `(${INVOLVED} OR t.assigned_agent_id IS NULL)`;
const ACTIVE = 's.system_status < 3';

const LIST_RULES = {
  MyTickets: `t.assigned_agent_id = @me AND ${ACTIVE}`,
  New: `t.assigned_agent_id IS NULL AND ${ACTIVE}`,
  Open: `${PERSONAL} AND s.system_status = 0`,
  Unread: `${PERSONAL} AND ${UNREAD} > 0 AND s.system_status <> 4 AND lower(trim(s.name)) <> 'closed'`,
  Pending: `${PERSONAL} AND s.system_status = 1`,
  Closed: `${PERSONAL} AND s.system_status = 4`,
  AllActive: ACTIVE,
} as const;

const RESPONSE_BREACHED = `(p.id IS NOT NULL AND (t.first_response_at IS NOT NULL OR ${ACTIVE}) AND ${SLA_ELAPSED_SQL.response} > p.response_time * 60000)`;
const RESOLUTION_BREACHED = `(p.id IS NOT NULL AND ${SLA_ELAPSED_SQL.resolution} > p.resolution_time * 60000)`;
// The lists' sla_breached=any and sla_nearing=any conditions.
const BREACHED = `(${RESPONSE_BREACHED} OR ${RESOLUTION_BREACHED})`;
const NEARING = `(${ACTIVE} AND t.resolved_at IS NULL AND p.id IS NOT NULL AND (
  (p.resolution_time * 60000 - ${SLA_ELAPSED_SQL.resolution} BETWEEN 0 AND @lead) OR
  (t.first_response_at IS NULL AND p.response_time * 60000 - ${SLA_ELAPSED_SQL.response} BETWEEN 0 AND @lead)))`;

type Params = Record<string, unknown>;

interface Reason {
  key: string;
  label: string;
  hint: string;
  filter: string;
  where: string;
}

// Why breached tickets slipped; a ticket may carry more than one reason.
const REASONS: Reason[] = [
  { key: 'unassigned', label: 'Unassigned', hint: 'Nobody owns these tickets, so no clock is being worked.', filter: 'New', where: 't.assigned_agent_id IS NULL' },
  {
    key: 'no_first_response', label: 'No first response', hint: 'The customer is still waiting for a first answer.', filter: 'Open',
    where: `t.first_response_at IS NULL AND ${RESPONSE_BREACHED}`,
  },
  {
    key: 'late_first_response', label: 'Late first response', hint: 'The first answer came after the response target.', filter: 'Pending',
    where: `t.first_response_at IS NOT NULL AND ${RESPONSE_BREACHED}`,
  },
  {
    key: 'resolution_overdue', label: 'Resolution overdue', hint: 'Work continued past the resolution target.', filter: 'Pending',
    where: RESOLUTION_BREACHED,
  },
];

/** Start of the UTC day holding `ms`. */
function dayStart(ms: number): number {
  const d = new Date(ms);
  return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate());
}

export function registerDashboard(ctx: Ctx, r: Router, tenant: number): void {
  r.get('/api/dashboard', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('dashboard', 'read');
    return ok(dashboard(ctx, c), 'Dashboard');
  });
}

function dashboard(ctx: Ctx, c: Caller) {
  const now = ctx.clock.now();
  const today = dayStart(now);
  const params: Params = { org: c.org.id, me: c.agent.id, now, lead: NEARING_LEAD_MINUTES * MIN, today };
  const count = (...where: string[]) =>
    ctx.store.get<{ n: number }>(`SELECT COUNT(*) AS n ${FROM} WHERE t.org_id = @org AND ${where.map((w) => `(${w})`).join(' AND ')}`, params)!.n;

  const orgScope = c.isOwner || c.can('insights', 'read');
  // The decision report's tickets: the whole organization's active ones, or the active ones the agent is on.
  const scopeRule = orgScope ? LIST_RULES.AllActive : `${INVOLVED} AND ${ACTIVE}`;
  // What the screen links to: the organization's active list, else the agent's in-progress list.
  const baseRule = orgScope ? LIST_RULES.AllActive : LIST_RULES.Pending;

  const assignedToMe = count(LIST_RULES.MyTickets);
  const resolvedToday = count('t.assigned_agent_id = @me', 's.system_status >= 3', 't.resolved_at >= @today');
  const response = ctx.store.get<{ avg: number | null }>(
    `SELECT AVG((h.first_move - t.created_at) / 60000.0) AS avg FROM tickets t
       JOIN (SELECT h.ticket_id, MIN(h.changed_at) AS first_move FROM status_history h JOIN ticket_statuses hs ON hs.id = h.status_id
             WHERE hs.system_status = 1 GROUP BY h.ticket_id) h ON h.ticket_id = t.id
      WHERE t.org_id = @org AND t.assigned_agent_id = @me AND h.first_move >= t.created_at`,
    params,
  )!.avg;

  return {
    stats: {
      total: count('1 = 1'),
      open: count(LIST_RULES.Open),
      pending: count(LIST_RULES.Pending),
      closed: count(LIST_RULES.Closed),
      agents: ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM agents WHERE org_id = ? AND status = 0', c.org.id)!.n,
      contacts: ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM contacts WHERE org_id = ? AND type = 0', c.org.id)!.n,
      customers: ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM contacts WHERE org_id = ? AND type = 1', c.org.id)!.n,
    },
    my_work: { assigned_to_me: assignedToMe, unread: count(LIST_RULES.Unread) },
    summary: {
      my_tickets: count('t.assigned_agent_id = @me'),
      today_created: count('t.created_at >= @today'),
      unread_tickets: count(ACTIVE, `${UNREAD} > 0`),
    },
    need_attention: { high_priority: count(ACTIVE, 't.priority >= 2'), sla_nearing_breach: count(NEARING) },
    my_performance: {
      resolved_today: resolvedToday,
      avg_response_minutes: response === null ? 0 : Math.round(response * 10) / 10,
      // Today's output against the work still held; above 100 when more was finished than is left.
      completion_rate: assignedToMe + resolvedToday === 0 ? 0 : Math.round((resolvedToday * 1000) / Math.max(1, assignedToMe)) / 10,
    },
    monthly_stats: monthly(ctx, c, now),
    recent_tickets: recent(ctx, params, orgScope),
    decision: decision(ctx, params, count, orgScope, scopeRule, baseRule),
  };
}

function monthly(ctx: Ctx, c: Caller, now: number) {
  const d = new Date(now);
  const months = Array.from({ length: MONTHS }, (_, i) => {
    const from = Date.UTC(d.getUTCFullYear(), d.getUTCMonth() - (MONTHS - 1 - i), 1);
    const to = Date.UTC(d.getUTCFullYear(), d.getUTCMonth() - (MONTHS - 2 - i), 1);
    return { from, to, month: MONTH_LABELS[new Date(from).getUTCMonth()] };
  });
  return months.map((m) => ({
    month: m.month,
    count: ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM tickets WHERE org_id = ? AND created_at >= ? AND created_at < ?', c.org.id, m.from, m.to)!.n,
  }));
}

function recent(ctx: Ctx, params: Params, orgScope: boolean) {
  const rows = ctx.store.all<{
    id: string; ticket_number: string; title: string; status_name: string; priority: number; created_at: number; agent_name: string | null;
  }>(
    `SELECT t.id, t.ticket_number, t.title, s.name AS status_name, t.priority, t.created_at, a.name AS agent_name ${FROM}
      WHERE t.org_id = @org ${orgScope ? '' : `AND ${PERSONAL}`} ORDER BY t.created_at DESC, t.ticket_number DESC LIMIT @limit`,
    { ...params, limit: RECENT_TICKETS },
  );
  return rows.map((t) => ({
    id: t.id,
    ticket_number: t.ticket_number,
    title: t.title,
    status_name: t.status_name,
    priority: PRIORITY_NAMES[t.priority] ?? 'low',
    created_at: new Date(t.created_at).toISOString(),
    agent_name: t.agent_name ?? '',
  }));
}

function hoursText(hours: number): string {
  return hours >= 48 ? `${Math.round(hours / 24)} days` : `${Math.round(hours)}h`;
}

function decision(
  ctx: Ctx, params: Params, count: (...where: string[]) => number, orgScope: boolean, scopeRule: string, baseRule: string,
) {
  const active = count(baseRule);
  const activeInScope = count(scopeRule);
  const breachedIn = (rule: string) => count(rule, BREACHED);
  const slaBreached = breachedIn(baseRule);
  const oldest = ctx.store.get<{ id: string; ticket_number: string; created_at: number }>(
    `SELECT t.id, t.ticket_number, t.created_at ${FROM} WHERE t.org_id = @org AND (${scopeRule}) AND s.system_status = 0
      ORDER BY t.created_at, t.ticket_number LIMIT 1`,
    params,
  );
  const now = params.now as number;
  const oldestOpen = oldest ? { id: oldest.id, ticket_number: oldest.ticket_number, age_hours: Math.round(((now - oldest.created_at) / HOUR) * 10) / 10 } : undefined;

  const reasons = REASONS.map((r) => ({ key: r.key, label: r.label, hint: r.hint, filter: r.filter, count: count(scopeRule, BREACHED, r.where) }))
    .filter((r) => r.count > 0)
    .sort((a, b) => b.count - a.count);

  const byAgent = orgScope
    ? ctx.store.all<{ agent_id: string; agent_name: string; active: number; breached: number }>(
        `SELECT a.id AS agent_id, a.name AS agent_name, COUNT(*) AS active, COALESCE(SUM(${BREACHED}), 0) AS breached ${FROM}
          WHERE t.org_id = @org AND ${ACTIVE} AND t.assigned_agent_id IS NOT NULL
          GROUP BY a.id ORDER BY breached DESC, active DESC, a.name`,
        params,
      )
    : [];

  const overMs = `MAX(
    CASE WHEN ${RESPONSE_BREACHED} THEN ${SLA_ELAPSED_SQL.response} - p.response_time * 60000 ELSE 0 END,
    CASE WHEN ${RESOLUTION_BREACHED} THEN ${SLA_ELAPSED_SQL.resolution} - p.resolution_time * 60000 ELSE 0 END)`;
  const worst = ctx.store
    .all<{ id: string; ticket_number: string; title: string; agent_name: string | null; over_ms: number }>(
      `SELECT t.id, t.ticket_number, t.title, a.name AS agent_name, ${overMs} AS over_ms ${FROM}
        WHERE t.org_id = @org AND (${scopeRule}) AND ${BREACHED} ORDER BY over_ms DESC, t.ticket_number LIMIT @limit`,
      { ...params, limit: WORST_TICKETS },
    )
    .map((t) => ({ id: t.id, ticket_number: t.ticket_number, title: t.title, agent_name: t.agent_name ?? '', over_by_minutes: Math.round(t.over_ms / MIN) }));

  const scopeBreached = breachedIn(scopeRule);
  const highlights: string[] = [];
  if (activeInScope === 0) highlights.push('No active tickets right now.');
  else if (scopeBreached === 0) highlights.push(`None of the ${activeInScope} active tickets has breached its SLA.`);
  else highlights.push(`${scopeBreached} of ${activeInScope} active tickets ${scopeBreached === 1 ? 'has' : 'have'} breached an SLA.`);
  if (reasons[0]) highlights.push(`Most breaches: ${reasons[0].label.toLowerCase()} (${reasons[0].count}).`);
  const topAgent = byAgent.find((a) => a.breached > 0);
  if (topAgent) highlights.push(`${topAgent.agent_name} holds the most breached tickets (${topAgent.breached}).`);
  const nearing = count(baseRule, NEARING);
  if (nearing > 0) highlights.push(`${nearing} ${nearing === 1 ? 'ticket breaches' : 'tickets breach'} within the hour.`);
  if (oldestOpen) highlights.push(`The oldest open ticket, ${oldestOpen.ticket_number}, has waited ${hoursText(oldestOpen.age_hours)}.`);

  return {
    scope: orgScope ? 'organization' : 'mine',
    active,
    open: count(LIST_RULES.Open),
    unassigned: count(LIST_RULES.New),
    sla_breached: slaBreached,
    response_breached: count(baseRule, RESPONSE_BREACHED),
    resolution_breached: count(baseRule, RESOLUTION_BREACHED),
    sla_nearing: nearing,
    ...(oldestOpen ? { oldest_open: oldestOpen } : {}),
    reasons,
    by_agent: byAgent,
    highlights,
    worst,
  };
}
