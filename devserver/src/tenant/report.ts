// The ticket report: every ticket of the organization matching agent, priority
// and creation dates, newest first, in pages the client fetches all at once.
import type { Ctx } from '../context';
import { badRequest, ok, pageOf } from '../http/envelope';
import type { Router } from '../http/router';
import { type Check, FieldError, pageQuery, qEnum, qInt, qStr, qUuid, validateQuery } from '../http/validate';
import { caller } from './caller';
import { FILTER_SQL, FILTER_TYPES, FROM, SELECT, ticketJson, type TicketRow } from './tickets';

const instant: Check<number | undefined> = (v, name) => {
  const text = qStr({ max: 40 })(v, name);
  if (text === undefined) return undefined;
  const t = Date.parse(text);
  if (Number.isNaN(t)) throw new FieldError(`${name} must be an ISO date-time`);
  return t;
};

const reportQuery = {
  ...pageQuery,
  filter_type: qEnum(FILTER_TYPES, 'all'),
  assigned_agent_id: qUuid(),
  priority: qInt({ min: 0, max: 3 }),
  created_after: instant,
  created_before: instant,
};

export function registerReport(ctx: Ctx, r: Router, tenant: number): void {
  r.get('/api/tickets/report', (req) => {
    const c = caller(ctx, tenant, req);
    // The report is organization-wide: its own permission, not the ticket list's.
    c.need('report', 'read');
    const q = validateQuery(req.query, reportQuery);
    if (q.created_after !== undefined && q.created_before !== undefined && q.created_after > q.created_before)
      throw badRequest('created_after must not be later than created_before');
    const where = ['t.org_id = @org', `(${FILTER_SQL[q.filter_type!]})`];
    const params: Record<string, unknown> = { org: c.org.id, me: c.agent.id, now: ctx.clock.now(), recent: ctx.clock.now() - 7 * 24 * 3600 * 1000 };
    if (q.assigned_agent_id) {
      where.push('t.assigned_agent_id = @agent');
      params.agent = q.assigned_agent_id;
    }
    if (q.priority !== undefined) {
      where.push('t.priority = @priority');
      params.priority = q.priority;
    }
    if (q.created_after !== undefined) {
      where.push('t.created_at >= @after');
      params.after = q.created_after;
    }
    if (q.created_before !== undefined) {
      where.push('t.created_at <= @before');
      params.before = q.created_before;
    }
    const cond = where.join(' AND ');
    const total = ctx.store.get<{ n: number }>(`SELECT COUNT(*) AS n ${FROM} WHERE ${cond}`, params)!.n;
    // Pick the page's ids first, so the per-ticket clocks and unread counts are worked out for
    // those rows only rather than for every match before the sort.
    const ids = ctx.store.all<{ id: string }>(
      `SELECT t.id ${FROM} WHERE ${cond} ORDER BY t.created_at DESC, t.ticket_number DESC LIMIT @limit OFFSET @offset`,
      { ...params, limit: q.limit, offset: (q.page - 1) * q.limit },
    );
    const rows = ids.length
      ? ctx.store.all<TicketRow>(`${SELECT} WHERE t.id IN (SELECT value FROM json_each(@ids))`, { ...params, ids: JSON.stringify(ids.map((x) => x.id)) })
      : [];
    const byId = new Map(rows.map((t) => [t.id, t]));
    const items = ids
      .map((x) => byId.get(x.id))
      .filter((t): t is TicketRow => t !== undefined)
      .map((t) => ticketJson(ctx, t));
    return ok(pageOf(items, q.page, q.limit, total), 'Ticket report');
  });
}
