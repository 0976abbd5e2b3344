// The dashboard: every figure of the landing screen from one call, worked out
// from the organization's data.
import type { Ctx } from '../context';
import { ok } from '../http/envelope';
import type { Router } from '../http/router';
import { caller, type Caller } from './caller';
import { SLA_OVER_SQL } from '../db/slaClock';
import {
  ACTIVE,
  type FilterType,
  listSelection,
  type ListSelection,
  PERSONAL,
  RESOLUTION_BREACHED,
  RESPONSE_BREACHED,
  SLA_BREACHED,
  HAS_UNREAD,
  ticketTotals,
} from './tickets';

const MIN = 60_000;
const HOUR = 60 * MIN;
const RECENT_TICKETS = 50;
const WORST_TICKETS = 5;
const MONTHS = 6;
const PRIORITY_NAMES = ['low', 'medium', 'high', 'urgent'] as const;
const MONTH_LABELS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// Each figure is the total of one ticket list (its filter type and SLA conditions), counted by
// the list endpoint's own selection, so the number on a tile is the number of rows its link shows.
// The definitions are listed in devserver/README.md.
type Params = Record<string, unknown>;

interface Reason {
  key: string;
  label: string;
  hint: string;
  where: string;
}

// Why breached tickets slipped; a ticket may carry more than one reason.
const REASONS: Reason[] = [
  { key: 'unassigned', label: 'Unassigned', hint: 'Nobody owns these tickets, so no clock is being worked.', where: 't.assigned_agent_id IS NULL' },
  {
    key: 'no_first_response',
    label: 'No first response',
    hint: 'The customer is still waiting for a first answer.',
    where: `t.first_response_at IS NULL AND ${RESPONSE_BREACHED}`,
  },
  {
    key: 'late_first_response',
    label: 'Late first response',
    hint: 'The first answer came after the response target.',
    where: `t.first_response_at IS NOT NULL AND ${RESPONSE_BREACHED}`,
  },
  { key: 'resolution_overdue', label: 'Resolution overdue', hint: 'Work continued past the resolution target.', where: RESOLUTION_BREACHED },
];

// How far a breached ticket is past its furthest-gone target.
const OVER_MS = `MAX(
    CASE WHEN ${RESPONSE_BREACHED} THEN ${SLA_OVER_SQL.response} ELSE 0 END,
    CASE WHEN ${RESOLUTION_BREACHED} THEN ${SLA_OVER_SQL.resolution} ELSE 0 END)`;

/** The screen's list filters and the filter types they send. */
const LIST_FILTER: Record<'AllActive' | 'Pending' | 'New', FilterType> = { AllActive: 'open', Pending: 'pending', New: 'new' };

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
  const params: Params = { org: c.org.id, me: c.agent.id, now, today };

  const orgScope = c.isOwner || c.can('insights', 'read');
  // The decision report covers the list its totals link to: the organization's active tickets,
  // else the agent's in-progress ones.
  const base = orgScope ? 'AllActive' : 'Pending';
  const baseType = LIST_FILTER[base];

  // Every list figure in one pass over the tickets.
  const lists: Record<string, [FilterType, ListSelection?]> = {
    assigned_to_me: ['my_tickets'],
    open: ['open_status'],
    pending: ['pending'],
    closed: ['closed'],
    unread: ['unread'],
    high: ['high'],
    unassigned: ['new'],
    active: [baseType],
    breached: [baseType, { breached: true }],
    nearing: [baseType, { nearing: true }],
    response_breached: [baseType, { where: [RESPONSE_BREACHED] }],
    resolution_breached: [baseType, { where: [RESOLUTION_BREACHED] }],
  };
  for (const r of REASONS) lists[`reason_${r.key}`] = [baseType, { breached: true, where: [r.where] }];
  // Every list figure, the plain counts over the organization's tickets and the per-agent
  // figures of the decision report, all in one pass over the tickets.
  const conditions: Record<string, string> = { total: '1 = 1', mine: 't.assigned_agent_id = @me', unread_active: `${ACTIVE} AND ${HAS_UNREAD}` };
  let totalsParams: Params = { ...params };
  for (const [k, [filter, sel]] of Object.entries(lists)) {
    const q = listSelection(ctx, c, filter, sel);
    conditions[k] = q.where;
    totalsParams = { ...totalsParams, ...q.params };
  }
  const agents = orgScope ? agentsHolding(ctx, c) : [];
  if (orgScope) {
    const held = listSelection(ctx, c, baseType, { where: ['t.assigned_agent_id IS NOT NULL'] });
    totalsParams = { ...totalsParams, ...held.params };
    agents.forEach((a, i) => {
      totalsParams[`agent${i}`] = a.id;
      conditions[`agent${i}_active`] = `${held.where} AND t.assigned_agent_id = @agent${i}`;
      conditions[`agent${i}_breached`] = `${held.where} AND t.assigned_agent_id = @agent${i} AND ${SLA_BREACHED}`;
    });
  }
  // The decision report's worst breaches, chosen in the same pass.
  const breachedSql = listSelection(ctx, c, baseType, { breached: true });
  const counted = ticketTotals(ctx, conditions, { ...totalsParams, ...breachedSql.params }, { where: breachedSql.where, value: OVER_MS, limit: WORST_TICKETS });
  const totals = counted.totals;
  // Two narrow counts the indexes answer directly.
  const createdToday = ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM tickets t WHERE t.org_id = @org AND t.created_at >= @today', params)!.n;
  const resolvedToday = ctx.store.get<{ n: number }>(
    `SELECT COUNT(*) AS n FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id
      WHERE t.org_id = @org AND t.assigned_agent_id = @me AND s.system_status >= 3 AND t.resolved_at >= @today`,
    params,
  )!.n;
  const byAgent = agents
    .map((a, i) => ({ agent_id: a.id, agent_name: a.name, active: totals[`agent${i}_active`], breached: totals[`agent${i}_breached`] }))
    .filter((a) => a.active > 0)
    .sort((x, y) => y.breached - x.breached || y.active - x.active || binary(x.agent_name, y.agent_name) || binary(x.agent_id, y.agent_id));
  const assignedToMe = totals.assigned_to_me;
  const response = ctx.store.get<{ avg: number | null }>(
    // The first move into progress of each of the agent's tickets, looked up for those alone.
    `SELECT AVG((h.first_move - h.created_at) / 60000.0) AS avg FROM (
       SELECT t.created_at, (SELECT MIN(sh.changed_at) FROM status_history sh JOIN ticket_statuses hs ON hs.id = sh.status_id
                              WHERE sh.ticket_id = t.id AND hs.system_status = 1) AS first_move
         FROM tickets t WHERE t.org_id = @org AND t.assigned_agent_id = @me) h
      WHERE h.first_move >= h.created_at`,
    params,
  )!.avg;
  const decided = decision(ctx, c, params, orgScope, base, totals, byAgent, counted.top);

  return {
    stats: {
      total: totals.total,
      open: totals.open,
      pending: totals.pending,
      closed: totals.closed,
      agents: ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM agents WHERE org_id = ? AND status = 0', c.org.id)!.n,
      contacts: ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM contacts WHERE org_id = ? AND type = 0', c.org.id)!.n,
      customers: ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM contacts WHERE org_id = ? AND type = 1', c.org.id)!.n,
    },
    my_work: { assigned_to_me: assignedToMe, unread: totals.unread },
    summary: {
      my_tickets: totals.mine,
      today_created: createdToday,
      unread_tickets: totals.unread_active,
    },
    // The High tab, and the same nearing figure as the decision report's "breaching within the hour".
    need_attention: { high_priority: totals.high, sla_nearing_breach: decided.sla_nearing },
    my_performance: {
      resolved_today: resolvedToday,
      avg_response_minutes: response === null ? 0 : Math.round(response * 10) / 10,
      // Today's output against the work still held; above 100 when more was finished than is left.
      completion_rate: assignedToMe + resolvedToday === 0 ? 0 : Math.round((resolvedToday * 1000) / Math.max(1, assignedToMe)) / 10,
    },
    monthly_stats: monthly(ctx, c, now),
    recent_tickets: recent(ctx, params, orgScope),
    decision: decided,
  };
}

function monthly(ctx: Ctx, c: Caller, now: number) {
  const d = new Date(now);
  const months = Array.from({ length: MONTHS }, (_, i) => {
    const from = Date.UTC(d.getUTCFullYear(), d.getUTCMonth() - (MONTHS - 1 - i), 1);
    const to = Date.UTC(d.getUTCFullYear(), d.getUTCMonth() - (MONTHS - 2 - i), 1);
    return { from, to, month: MONTH_LABELS[new Date(from).getUTCMonth()] };
  });
  // One count of the creation index's range per month.
  const params: Record<string, unknown> = { org: c.org.id };
  months.forEach((m, i) => {
    params[`from${i}`] = m.from;
    params[`to${i}`] = m.to;
  });
  const row = ctx.store.get<Record<string, number>>(
    `SELECT ${months.map((_, i) => `(SELECT COUNT(*) FROM tickets WHERE org_id = @org AND created_at >= @from${i} AND created_at < @to${i}) AS m${i}`).join(', ')}`,
    params,
  )!;
  return months.map((m, i) => ({ month: m.month, count: row[`m${i}`] }));
}

function recent(ctx: Ctx, params: Params, orgScope: boolean) {
  const rows = ctx.store.all<{
    id: string;
    ticket_number: string;
    title: string;
    status_name: string;
    priority: number;
    created_at: number;
    agent_name: string | null;
  }>(
    `SELECT t.id, t.ticket_number, t.title, s.name AS status_name, t.priority, t.created_at, a.name AS agent_name
       FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id LEFT JOIN agents a ON a.id = t.assigned_agent_id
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

/** The agents assigned any of the organization's tickets, in the order the report groups them. */
function agentsHolding(ctx: Ctx, c: Caller) {
  return ctx.store.all<{ id: string; name: string }>(
    'SELECT a.id, a.name FROM agents a WHERE EXISTS (SELECT 1 FROM tickets t WHERE t.org_id = ? AND t.assigned_agent_id = a.id) ORDER BY a.id',
    c.org.id,
  );
}

/** Text order as the database compares it (code units, no locale). */
function binary(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

type AgentFigures = { agent_id: string; agent_name: string; active: number; breached: number };

function decision(
  ctx: Ctx,
  c: Caller,
  params: Params,
  orgScope: boolean,
  base: 'AllActive' | 'Pending',
  totals: Record<string, number>,
  byAgent: AgentFigures[],
  worstOver: [id: string, overMs: number][],
) {
  const active = totals.active;
  const slaBreached = totals.breached;
  const nearing = totals.nearing;

  // The oldest ticket of the Open tile's list.
  const open = listSelection(ctx, c, 'open_status');
  const oldest = ctx.store.get<{ id: string; ticket_number: string; created_at: number }>(
    `SELECT t.id, t.ticket_number, t.created_at ${open.from} WHERE ${open.where} ORDER BY t.created_at, t.ticket_number DESC LIMIT 1`,
    open.params,
  );
  const now = params.now as number;
  const oldestOpen = oldest
    ? { id: oldest.id, ticket_number: oldest.ticket_number, age_hours: Math.round(((now - oldest.created_at) / HOUR) * 10) / 10 }
    : undefined;

  // Each reason counts breached tickets of the report's list; `filter` names a list holding them all.
  const reasons = REASONS.map((r) => ({
    key: r.key,
    label: r.label,
    hint: r.hint,
    filter: r.key === 'unassigned' ? 'New' : base,
    count: totals[`reason_${r.key}`],
  }))
    .filter((r) => r.count > 0)
    .sort((a, b) => b.count - a.count);

  const named = new Map(
    worstOver.length
      ? ctx.store
          .all<{ id: string; ticket_number: string; title: string; agent_name: string | null }>(
            `SELECT t.id, t.ticket_number, t.title, a.name AS agent_name FROM tickets t LEFT JOIN agents a ON a.id = t.assigned_agent_id
              WHERE t.id IN (${worstOver.map(() => '?').join(', ')})`,
            ...worstOver.map(([id]) => id),
          )
          .map((t) => [t.id, t])
      : [],
  );
  const worst = worstOver.map(([id, overMs]) => {
    const t = named.get(id)!;
    return { id: t.id, ticket_number: t.ticket_number, title: t.title, agent_name: t.agent_name ?? '', over_by_minutes: Math.round(overMs / MIN) };
  });

  // The sentences restate the tiles' figures.
  const highlights: string[] = [];
  if (active === 0) highlights.push('No active tickets right now.');
  else if (slaBreached === 0) highlights.push(`None of the ${active} active tickets has breached its SLA.`);
  else highlights.push(`${slaBreached} of ${active} active tickets ${slaBreached === 1 ? 'has' : 'have'} breached an SLA.`);
  if (reasons[0]) highlights.push(`Most breaches: ${reasons[0].label.toLowerCase()} (${reasons[0].count}).`);
  const topAgent = byAgent.find((a) => a.breached > 0);
  if (topAgent) highlights.push(`${topAgent.agent_name} holds the most breached tickets (${topAgent.breached}).`);
  if (nearing > 0) highlights.push(`${nearing} ${nearing === 1 ? 'ticket breaches' : 'tickets breach'} within the hour.`);
  if (oldestOpen) highlights.push(`The oldest open ticket, ${oldestOpen.ticket_number}, has waited ${hoursText(oldestOpen.age_hours)}.`);

  return {
    scope: orgScope ? 'organization' : 'mine',
    active,
    open: totals.open,
    unassigned: totals.unassigned,
    sla_breached: slaBreached,
    response_breached: totals.response_breached,
    resolution_breached: totals.resolution_breached,
    sla_nearing: nearing,
    ...(oldestOpen ? { oldest_open: oldestOpen } : {}),
    reasons,
    by_agent: byAgent,
    highlights,
    worst,
  };
}
