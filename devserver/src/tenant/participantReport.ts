// The participants report: who takes part in tickets over a period. A
// participation is one entry of a ticket's participants list — its assignee
// (joined when the ticket was created), an added agent or an added requester
// (joined when added) — and it falls in the period by when it joined. It is
// active in the period when the participant wrote in the ticket or, for an
// agent, read it during the period. Every figure is one SQL pass over the
// participants, read marks, messages and tickets.
import { iso } from '../clock';
import type { Ctx } from '../context';
import { badRequest, ok } from '../http/envelope';
import type { Router } from '../http/router';
import { FieldError, type Check, qEnum, qInt, qStr, validateQuery } from '../http/validate';
import type { ParticipantReportRecord } from '../../../ui/reports/participants/record';
import { caller } from './caller';
import { participantFigures } from './insights';

const DAY = 24 * 3600 * 1000;
const RANGES = ['7d', '30d', '90d'] as const;
const RANGE_DAYS: Record<(typeof RANGES)[number], number> = { '7d': 7, '30d': 30, '90d': 90 };

/** A calendar date, YYYY-MM-DD, as the UTC midnight that begins it. */
const day: Check<number | undefined> = (v, name) => {
  const text = qStr({ max: 10 })(v, name);
  if (text === undefined) return undefined;
  const t = /^\d{4}-\d{2}-\d{2}$/.test(text) ? Date.parse(`${text}T00:00:00Z`) : NaN;
  if (Number.isNaN(t) || new Date(t).toISOString().slice(0, 10) !== text) throw new FieldError(`${name} must be a date written YYYY-MM-DD`);
  return t;
};

const reportQuery = {
  range: qEnum(RANGES),
  from: day,
  to: day,
  type: qEnum(['0', '2'] as const),
  page: qInt({ min: 1, max: 1_000_000, def: 1 }) as Check<number>,
  limit: qInt({ min: 1, max: 100, def: 20 }) as Check<number>,
};

// One row per participation: `member` is the agent's or the contact's own id.
const PARTICIPATIONS = `
  SELECT t.id AS ticket_id, a.id AS member, COALESCE(a.user_id, a.id) AS user_id, a.name AS user_name, a.email AS user_email,
         2 AS type, t.created_at AS joined_at, r.last_read_at
    FROM tickets t JOIN agents a ON a.id = t.assigned_agent_id
    LEFT JOIN ticket_reads r ON r.ticket_id = t.id AND r.agent_id = a.id
   WHERE t.org_id = @org
  UNION ALL
  SELECT t.id, a.id, COALESCE(a.user_id, a.id), a.name, a.email, 2, tp.added_at, r.last_read_at
    FROM ticket_participants tp JOIN tickets t ON t.id = tp.ticket_id JOIN agents a ON a.id = tp.agent_id
    LEFT JOIN ticket_reads r ON r.ticket_id = t.id AND r.agent_id = a.id
   WHERE t.org_id = @org AND tp.agent_id IS NOT t.assigned_agent_id
  UNION ALL
  SELECT t.id, c.id, c.id, c.display_name, c.primary_email, 0, q.added_at, NULL
    FROM ticket_requesters q JOIN tickets t ON t.id = q.ticket_id JOIN contacts c ON c.id = q.contact_id
   WHERE t.org_id = @org`;

const IN_PERIOD = `
  WITH p AS (${PARTICIPATIONS})
  SELECT p.*, t.ticket_number, t.title AS ticket_title, s.system_status, s.name AS ticket_status,
         (p.last_read_at BETWEEN @from AND @to OR EXISTS (
            SELECT 1 FROM messages m WHERE m.ticket_id = p.ticket_id AND m.created_at BETWEEN @from AND @to
               AND (m.sender_agent_id = p.member OR m.sender_contact_id = p.member))) AS active
    FROM p JOIN tickets t ON t.id = p.ticket_id JOIN ticket_statuses s ON s.id = t.status_id
   WHERE p.joined_at BETWEEN @from AND @to AND (@type IS NULL OR p.type = @type)`;

const typeName = (type: number) => (type === 2 ? 'Agent' : 'Requester');

interface Row {
  ticket_number: string;
  ticket_title: string;
  system_status: number;
  ticket_status: string;
  user_id: string;
  user_name: string;
  user_email: string;
  type: number;
  joined_at: number;
  last_read_at: number | null;
}

export function registerParticipantReport(ctx: Ctx, r: Router, tenant: number): void {
  r.get('/api/insights/participants', (req) => {
    const c = caller(ctx, tenant, req);
    // One endpoint for the participant report and the insights screen.
    if (!c.can('insights', 'read')) c.need('report', 'read');
    const q = validateQuery(req.query, reportQuery);
    if ((q.from === undefined) !== (q.to === undefined)) throw badRequest('from and to go together');
    if (q.from !== undefined && q.to !== undefined && q.from > q.to) throw badRequest('from must not be later than to');
    const now = ctx.clock.now();
    const [from, to] = q.from !== undefined && q.to !== undefined ? [q.from, q.to + DAY - 1] : [now - RANGE_DAYS[q.range ?? '30d'] * DAY, now];
    const params = { org: c.org.id, from, to, type: q.type === undefined ? null : Number(q.type) };
    const over = (select: string) => `WITH x AS (${IN_PERIOD}) ${select}`;

    const totals = ctx.store.get<{ total: number; active: number | null; agent_count: number; requester_count: number }>(
      over(`SELECT COUNT(*) AS total, SUM(active) AS active,
              COUNT(DISTINCT CASE WHEN type = 2 THEN member END) AS agent_count,
              COUNT(DISTINCT CASE WHEN type = 0 THEN member END) AS requester_count FROM x`),
      params,
    )!;
    const rows = ctx.store.all<Row>(over('SELECT * FROM x ORDER BY joined_at DESC, ticket_number DESC, type DESC, user_name LIMIT @limit OFFSET @offset'), {
      ...params,
      limit: q.limit,
      offset: (q.page - 1) * q.limit,
    });
    const history = ctx.store.all<{
      user_id: string;
      user_name: string;
      user_email: string;
      type: number;
      open_count: number;
      pending_count: number;
      closed_count: number;
      ticket_count: number;
    }>(
      over(`SELECT user_id, user_name, user_email, type,
              COUNT(DISTINCT CASE WHEN system_status < 3 THEN ticket_id END) AS open_count,
              COUNT(DISTINCT CASE WHEN system_status = 3 THEN ticket_id END) AS pending_count,
              COUNT(DISTINCT CASE WHEN system_status = 4 THEN ticket_id END) AS closed_count,
              COUNT(DISTINCT ticket_id) AS ticket_count
            FROM x GROUP BY type, member ORDER BY ticket_count DESC, user_name COLLATE NOCASE, user_email`),
      params,
    );
    const breakdown = ctx.store.all<{ ticket_number: string; ticket_title: string; agent_count: number; requester_count: number; total_count: number }>(
      over(`SELECT ticket_number, ticket_title, SUM(type = 2) AS agent_count, SUM(type = 0) AS requester_count, COUNT(*) AS total_count
            FROM x GROUP BY ticket_id ORDER BY total_count DESC, ticket_number DESC`),
      params,
    );

    const record: ParticipantReportRecord = {
      total: totals.total,
      active: totals.active ?? 0,
      agent_count: totals.agent_count,
      requester_count: totals.requester_count,
      ticket_rows: rows.map((x) => ({
        ticket_number: x.ticket_number,
        ticket_title: x.ticket_title,
        system_status: x.system_status,
        ticket_status: x.ticket_status,
        user_id: x.user_id,
        user_name: x.user_name,
        user_email: x.user_email,
        type: x.type,
        type_name: typeName(x.type),
        joined_at: iso(x.joined_at),
        last_read_at: iso(x.last_read_at),
      })),
      ticket_total: totals.total,
      total_pages: Math.max(1, Math.ceil(totals.total / q.limit)),
      user_history: history.map((h) => ({ ...h, type_name: typeName(h.type) })),
      breakdown,
    };
    // The insights screen's figures ride along; the report's own keep their meaning where both name one.
    return ok({ ...participantFigures(ctx, c.org.id, q), ...record }, 'Participant report');
  });
}
