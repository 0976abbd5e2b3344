// Tickets: lists cut by filter type and conditions, counts, search, unread,
// get, create, update, status, assignment, read marks, status history.
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { enqueueEvent } from '../connect/outbox';
import { badRequest, conflict, created, HttpError, notFound, ok, pageOf } from '../http/envelope';
import type { Request, Router } from '../http/router';
import {
  arrayOf,
  type Check,
  FieldError,
  intLike,
  nullable,
  object,
  oneOf,
  opt,
  optText,
  pageQuery,
  qBool,
  qEnum,
  qInt,
  qList,
  qStr,
  qUuid,
  str,
  uuid,
  validateBody,
  validateParam,
  validateQuery,
} from '../http/validate';
import { postSystemMessage } from '../chat/messages';
import { caller, type Caller } from './caller';
import { likePattern, memberUserIds, notify, ticketPeople } from './common';
import { SLA_OVER_SQL } from '../db/slaClock';
import { policyFor, SLA_COLUMNS, SLA_ELAPSED_SQL, slaFields } from './sla';
import { ticketSettingsOf } from './ticketSettings';
import { BULK_MAX_IDS, type BulkAnswerData, type BulkItemResult } from '../../../ui/tickets/v2/bulkWire';

export const FILTER_TYPES = [
  'my_tickets',
  'participant_tickets',
  'new',
  'open_status',
  'unread',
  'recently',
  'pending',
  'high',
  'urgent',
  'resolved',
  'closed',
  'waiting_customer',
  'open',
  'all',
] as const;
export type FilterType = (typeof FILTER_TYPES)[number];

const COUNT_KEYS: Record<FilterType, string> = {
  my_tickets: 'my_tickets',
  participant_tickets: 'participant_tickets',
  new: 'new',
  open_status: 'open',
  unread: 'unread',
  recently: 'recently',
  pending: 'pending',
  high: 'high',
  urgent: 'urgent',
  resolved: 'resolved',
  closed: 'closed',
  waiting_customer: 'waiting_customer',
  open: 'all_active',
  all: 'all_tickets',
};

const DAY = 24 * 3600 * 1000;

export const UNREAD = `(SELECT COUNT(*) FROM messages m WHERE m.ticket_id = t.id
  AND m.created_at > COALESCE((SELECT r.last_read_at FROM ticket_reads r WHERE r.ticket_id = t.id AND r.agent_id = @me), 0)
  AND (m.sender_agent_id IS NULL OR m.sender_agent_id <> @me))`;
// Who wrote the message the preview shows (notes do not move the preview).
const LAST_SENDER = `(SELECT m.sender_name FROM messages m WHERE m.ticket_id = t.id AND COALESCE(m.view_type, 0) <> 1
  ORDER BY m.created_at DESC LIMIT 1)`;
// Whether UNREAD is above zero (unreadBy('@me')), as the stored unread rows keep it.
export const HAS_UNREAD = 't.id IN (SELECT u.ticket_id FROM ticket_unread u WHERE u.agent_id = @me)';
const PARTICIPATING = 'EXISTS (SELECT 1 FROM ticket_participants tp WHERE tp.ticket_id = t.id AND tp.agent_id = @me)';
export const INVOLVED = `(t.assigned_agent_id = @me OR ${PARTICIPATING})`;
// Personal lists show the caller's own tickets plus the unassigned ones anyone may pick up.
export const PERSONAL = `(${INVOLVED} OR t.assigned_agent_id IS NULL)`;
export const ACTIVE = 's.system_status < 3';
const RECENT = 'COALESCE(t.last_message_at, t.updated_at) >= @recent';

export const FILTER_SQL: Record<FilterType, string> = {
  my_tickets: `t.assigned_agent_id = @me AND ${ACTIVE}`,
  participant_tickets: `${PARTICIPATING} AND ${ACTIVE}`,
  new: `t.assigned_agent_id IS NULL AND ${ACTIVE}`,
  open_status: `${PERSONAL} AND s.system_status = 0`,
  // Closed tickets never show under Unread (the client hides them too), so they are not counted.
  unread: `s.system_status <> 4 AND lower(trim(s.name)) <> 'closed' AND ${PERSONAL} AND ${HAS_UNREAD}`,
  recently: `${PERSONAL} AND ${RECENT}`,
  pending: `${PERSONAL} AND s.system_status = 1`,
  high: `${PERSONAL} AND t.priority = 2 AND ${ACTIVE}`,
  urgent: `${PERSONAL} AND t.priority = 3 AND ${ACTIVE}`,
  resolved: `${PERSONAL} AND s.system_status = 3`,
  closed: `${PERSONAL} AND s.system_status = 4`,
  waiting_customer: `${PERSONAL} AND s.system_status = 2`,
  open: ACTIVE,
  all: '1 = 1',
};
const ORG_WIDE = new Set<FilterType>(['open', 'all']);

// The lists' SLA conditions (sla_breached=any, sla_nearing=any with @lead in ms), compared
// against each ticket's stored clock instants (a ticket has them while it has a policy).
const HAS_POLICY = 't.sla_policy_id IS NOT NULL';
// Past its target: a running clock's instant has gone by, or a stopped one has less than nothing left.
export const RESPONSE_BREACHED = `(${HAS_POLICY} AND (t.first_response_at IS NOT NULL OR ${ACTIVE})
  AND (t.sla_response_due_at < @now OR t.sla_response_left_ms < 0))`;
export const RESOLUTION_BREACHED = `(${HAS_POLICY} AND (t.sla_resolution_due_at < @now OR t.sla_resolution_left_ms < 0))`;
export const SLA_BREACHED = `(${RESPONSE_BREACHED} OR ${RESOLUTION_BREACHED})`;
export const SLA_NEARING = `(${ACTIVE} AND t.resolved_at IS NULL AND ${HAS_POLICY} AND (
  (-${SLA_OVER_SQL.resolution} BETWEEN 0 AND @lead) OR
  (t.first_response_at IS NULL AND -${SLA_OVER_SQL.response} BETWEEN 0 AND @lead)))`;
export const DEFAULT_NEARING_MINUTES = 60;

export const FROM = `FROM tickets t
  JOIN ticket_statuses s ON s.id = t.status_id
  LEFT JOIN agents a ON a.id = t.assigned_agent_id
  LEFT JOIN contacts c ON c.id = t.contact_id
  LEFT JOIN contacts cu ON cu.id = t.customer_id
  LEFT JOIN sla_policies p ON p.id = t.sla_policy_id`;
// The joins a condition needs: counting and paging join only the tables their
// conditions name, which is most of their cost at ten thousand tickets.
const OPTIONAL_JOINS: [RegExp, string][] = [
  [/\bs\./, 'JOIN ticket_statuses s ON s.id = t.status_id'],
  [/\ba\./, 'LEFT JOIN agents a ON a.id = t.assigned_agent_id'],
  [/\bc\./, 'LEFT JOIN contacts c ON c.id = t.contact_id'],
  [/\bcu\./, 'LEFT JOIN contacts cu ON cu.id = t.customer_id'],
  [/\bp\./, 'LEFT JOIN sla_policies p ON p.id = t.sla_policy_id'],
];
function fromFor(sql: string): string {
  return ['FROM tickets t', ...OPTIONAL_JOINS.filter(([re]) => re.test(sql)).map(([, j]) => j)].join('\n  ');
}

export const SELECT = `SELECT t.*, s.name AS ticket_status_name, s.system_status, a.name AS assigned_agent_name, a.user_id AS assigned_agent_user_id,
  c.display_name AS contact_name, cu.display_name AS customer_name, cu.code AS customer_code,
  p.name AS sla_policy_name, p.response_time, p.resolution_time, ${SLA_COLUMNS}, ${UNREAD} AS unread_count,
  ${LAST_SENDER} AS last_message_sender_name ${FROM}`;

const SORTS: Record<string, string> = {
  last_message_at: 'COALESCE(t.last_message_at, t.updated_at)',
  created_at: 't.created_at',
  updated_at: 't.updated_at',
  priority: 't.priority',
  ticket_number: 't.ticket_number',
  title: 't.title',
};

export interface TicketRow {
  id: string;
  org_id: string;
  ticket_number: string;
  title: string;
  description: string;
  priority: number;
  status_id: string;
  assigned_agent_id: string | null;
  contact_id: string | null;
  customer_id: string | null;
  created_by_name: string;
  sla_policy_id: string | null;
  first_response_at: number | null;
  resolved_at: number | null;
  created_at: number;
  updated_at: number;
  last_message_at: number | null;
  last_message_preview: string | null;
  last_message_sender_name: string | null;
  ticket_status_name: string;
  system_status: number;
  assigned_agent_name: string | null;
  assigned_agent_user_id: string | null;
  contact_name: string | null;
  customer_name: string | null;
  customer_code: string | null;
  sla_policy_name: string | null;
  response_time: number | null;
  resolution_time: number | null;
  sla_response_elapsed_ms: number | null;
  sla_resolution_elapsed_ms: number | null;
  unread_count: number;
}

type CfRow = { entity_id: string; field_definition_id: string; value: string; label: string; field_type: string; options: string };
export type CustomFieldDisplay = ReturnType<typeof cfDisplay>;

function cfDisplay(r: CfRow) {
  let options: { label?: unknown; value?: unknown; color?: unknown }[] = [];
  try {
    const parsed: unknown = JSON.parse(r.options);
    if (Array.isArray(parsed)) options = parsed;
  } catch {
    // A damaged option list shows the raw value.
  }
  const labelOf = (v: string) => {
    const o = options.find((x) => x.value === v);
    return typeof o?.label === 'string' && o.label ? o.label : v;
  };
  const single = options.find((x) => x.value === r.value);
  const color = typeof single?.color === 'string' && /^#[0-9a-fA-F]{6}$/.test(single.color) ? single.color : '';
  const display =
    options.length === 0
      ? r.value
      : r.value
          .split(',')
          .map((v) => labelOf(v.trim()))
          .join(', ');
  return { field_definition_id: r.field_definition_id, field_label: r.label, value: r.value, display_value: display, display_color: color };
}

/**
 * Tickets' custom field values as lists show them: the field's label, and an option's label
 * and colour for choice fields. One query for a whole page of tickets.
 */
function customFieldDisplays(ctx: Ctx, ticketIds: string[]): Map<string, CustomFieldDisplay[]> {
  const out = new Map<string, CustomFieldDisplay[]>();
  for (let at = 0; at < ticketIds.length; at += 500) {
    const ids = ticketIds.slice(at, at + 500);
    const rows = ctx.store.all<CfRow>(
      `SELECT v.entity_id, v.field_definition_id, v.value, f.label, f.field_type, f.options FROM custom_field_values v
         JOIN custom_fields f ON f.id = v.field_definition_id
        WHERE v.entity = 'ticket' AND v.entity_id IN (${ids.map(() => '?').join(', ')}) ORDER BY f.created_at, f.id`,
      ...ids,
    );
    for (const r of rows) {
      const list = out.get(r.entity_id) ?? [];
      list.push(cfDisplay(r));
      out.set(r.entity_id, list);
    }
  }
  return out;
}

/** `fields`: the values of a page of tickets read at once (customFieldDisplays); else read for this one. */
export function ticketJson(ctx: Ctx, t: TicketRow, fields?: Map<string, CustomFieldDisplay[]>) {
  return {
    id: t.id,
    ticket_number: t.ticket_number,
    title: t.title,
    description: t.description,
    priority: t.priority,
    ticket_status_id: t.status_id,
    ticket_status_name: t.ticket_status_name,
    system_status: t.system_status,
    assigned_agent_id: t.assigned_agent_id,
    assigned_agent_name: t.assigned_agent_name,
    assigned_agent_user_id: t.assigned_agent_user_id,
    contact_id: t.contact_id,
    contact_name: t.contact_name ?? '',
    customer_id: t.customer_id,
    customer_name: t.customer_name ?? '',
    code: t.customer_code ?? '',
    created_by_name: t.created_by_name,
    created_at: iso(t.created_at),
    updated_at: iso(t.updated_at),
    last_message_at: iso(t.last_message_at),
    first_response_at: iso(t.first_response_at),
    resolved_at: iso(t.resolved_at),
    last_message_preview: t.last_message_preview,
    last_message_sender_name: t.last_message_sender_name ?? null,
    unread_count: t.unread_count,
    sla_policy_id: t.sla_policy_id,
    sla_policy_name: t.sla_policy_name ?? '',
    ...slaFields(t),
    custom_field_values: (fields ?? customFieldDisplays(ctx, [t.id])).get(t.id) ?? [],
  };
}

function loadTicket(ctx: Ctx, c: Caller, id: string): TicketRow {
  const t = ctx.store.get<TicketRow>(`${SELECT} WHERE t.id = @id AND t.org_id = @org`, { id, org: c.org.id, me: c.agent.id, now: ctx.clock.now() });
  if (!t) throw notFound('Ticket not found');
  return t;
}

const CF_FILTER = object({
  field_definition_id: str({ min: 1, max: 64 }),
  value: str({ min: 1, max: 500 }),
  op: oneOf(['eq', 'ilike'] as const),
});

const cfFilters: Check<{ field_definition_id: string; value: string; op: 'eq' | 'ilike' }[] | undefined> = (v, name) => {
  if (v === undefined || v === '') return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(String(v));
  } catch {
    throw new FieldError(`${name} must be a JSON list`);
  }
  return arrayOf(CF_FILTER, { max: 20 })(parsed, name);
};

const conditionQuery = {
  sla_policy_id: qUuid(),
  ticket_status_ids: qList(uuid(), { max: 50 }),
  assigned_agent_id: qUuid(),
  system_status: qList(intLike({ min: 0, max: 4 }), { max: 5 }),
  sla_nearing: qEnum(['any'] as const),
  sla_nearing_minutes: qInt({ min: 1, max: 100_000 }),
  sla_breached: qEnum(['any'] as const),
  participant_only: qBool(),
  cf_filters: cfFilters,
  sort_by: qEnum(Object.keys(SORTS) as (keyof typeof SORTS)[], 'last_message_at'),
  sort_order: qEnum(['asc', 'desc'] as const, 'desc'),
};

interface Built {
  where: string[];
  params: Record<string, unknown>;
}

function baseConditions(ctx: Ctx, c: Caller): Built {
  return { where: ['t.org_id = @org'], params: { org: c.org.id, me: c.agent.id, now: ctx.clock.now(), recent: ctx.clock.now() - 7 * DAY } };
}

function applyFilter(c: Caller, b: Built, filter: FilterType) {
  if (ORG_WIDE.has(filter) && !(c.isOwner || c.can('insights', 'read')))
    throw new HttpError(403, 'Organization-wide ticket lists need the insights permission');
  b.where.push(`(${FILTER_SQL[filter]})`);
}

function applyConditions(b: Built, q: ReturnType<typeof validateQuery<typeof conditionQuery>>) {
  if (q.sla_policy_id) {
    b.where.push('t.sla_policy_id = @sla');
    b.params.sla = q.sla_policy_id;
  }
  if (q.ticket_status_ids?.length) {
    b.where.push(`t.status_id IN (${q.ticket_status_ids.map((_, i) => `@st${i}`).join(', ')})`);
    q.ticket_status_ids.forEach((v, i) => (b.params[`st${i}`] = v));
  }
  if (q.assigned_agent_id) {
    b.where.push('t.assigned_agent_id = @assignee');
    b.params.assignee = q.assigned_agent_id;
  }
  if (q.system_status?.length) {
    b.where.push(`s.system_status IN (${q.system_status.map((_, i) => `@ss${i}`).join(', ')})`);
    q.system_status.forEach((v, i) => (b.params[`ss${i}`] = v));
  }
  if (q.sla_nearing) {
    b.params.lead = (q.sla_nearing_minutes ?? DEFAULT_NEARING_MINUTES) * 60_000;
    b.where.push(SLA_NEARING);
  }
  if (q.sla_breached) b.where.push(SLA_BREACHED);
  if (q.participant_only) b.where.push(INVOLVED);
  q.cf_filters?.forEach((f, i) => {
    b.params[`cff${i}`] = f.field_definition_id;
    b.params[`cfv${i}`] = f.op === 'eq' ? f.value : likePattern(f.value);
    b.where.push(`EXISTS (SELECT 1 FROM custom_field_values v WHERE v.entity = 'ticket' AND v.entity_id = t.id AND v.field_definition_id = @cff${i}
      AND ${f.op === 'eq' ? `v.value = @cfv${i}` : `v.value LIKE @cfv${i} ESCAPE '\\'`})`);
  });
}

export interface ListSelection {
  /** The list's SLA conditions, as `sla_breached=any` and `sla_nearing=any` (60 minutes) select them. */
  breached?: boolean;
  nearing?: boolean;
  /** Further SQL conditions on the list's rows (aliases t, s, a, p). */
  where?: string[];
}

/** The WHERE clause and parameters of a ticket list, exactly as the list endpoint selects it. */
export function listSelection(
  ctx: Ctx,
  c: Caller,
  filter: FilterType,
  sel: ListSelection = {},
): { from: string; where: string; params: Record<string, unknown> } {
  const b = baseConditions(ctx, c);
  applyFilter(c, b, filter);
  if (sel.nearing) {
    b.params.lead = DEFAULT_NEARING_MINUTES * 60_000;
    b.where.push(SLA_NEARING);
  }
  if (sel.breached) b.where.push(SLA_BREACHED);
  for (const w of sel.where ?? []) b.where.push(`(${w})`);
  return { from: FROM, where: b.where.join(' AND '), params: b.params };
}

/** How many rows a ticket list holds (its pagination total). */
export function listTotal(ctx: Ctx, c: Caller, filter: FilterType, sel: ListSelection = {}): number {
  return listTotals(ctx, c, { n: [filter, sel] }).n;
}

/**
 * The totals of several lists in one pass over the organization's tickets, each counted
 * by its list's own selection. The SLA clocks are worked out once per ticket for all of them.
 */
export function listTotals<K extends string>(ctx: Ctx, c: Caller, lists: Record<K, [FilterType, ListSelection?]>): Record<K, number> {
  const conditions = {} as Record<K, string>;
  let params: Record<string, unknown> = {};
  for (const k of Object.keys(lists) as K[]) {
    const [filter, sel] = lists[k];
    const q = listSelection(ctx, c, filter, sel);
    params = { ...params, ...q.params };
    conditions[k] = q.where;
  }
  return ticketTotals(ctx, conditions, params).totals;
}

/** The tickets of a list (`where`) with the highest `value`, ticket number breaking ties. */
export interface TopTickets {
  where: string;
  value: string;
  limit: number;
}

/**
 * How many of the organization's tickets (@org in `params`) meet each condition (aliases t, s, p),
 * all in one pass; with `top`, also those tickets' ids and values, highest first, from the same
 * pass (SLA clocks in `where` or `value` are then worked out once per ticket for both).
 */
export function ticketTotals<K extends string>(
  ctx: Ctx,
  conditions: Record<K, string>,
  params: Record<string, unknown>,
  top?: TopTickets,
): { totals: Record<K, number>; top: [id: string, value: number][] } {
  const keys = Object.keys(conditions) as K[];
  const list = keys.map((k) => conditions[k]);
  const row = groupedTotals(ctx, list, params, top) ?? rowTotals(ctx, list, params, top);
  return {
    totals: Object.fromEntries(keys.map((k, i) => [k, row[`n${i}`]])) as Record<K, number>,
    top: top ? (JSON.parse(String(row.top)) as [string, number][]) : [],
  };
}

// The per-ticket parts of the list conditions that cost a lookup or the SLA clocks, longest first
// (a breach condition holds the answered test). A totals pass works each out once per ticket.
const FACTS: [sql: string, column: string][] = [
  [SLA_NEARING, 'f_nearing'],
  [RESPONSE_BREACHED, 'f_response_breached'],
  [RESOLUTION_BREACHED, 'f_resolution_breached'],
  [HAS_UNREAD, 'f_unread'],
  [PARTICIPATING, 'f_participating'],
  [RECENT, 'f_recent'],
  ['t.first_response_at IS NULL', 'f_unanswered'],
  ['t.first_response_at IS NOT NULL', 'f_answered'],
];
// What else a condition may name once its facts are taken out: tickets alike in these are counted together.
const GROUP_COLUMNS = ['org_id', 'assigned_agent_id', 'status_id', 'priority', 'sla_policy_id'];
const GROUPED_ALIASES = new Set(['t', 's', 'p']);

function usesClocks(sql: string): boolean {
  return sql.includes(SLA_ELAPSED_SQL.response) || sql.includes(SLA_ELAPSED_SQL.resolution);
}

const CLOCKS_CTE = `e AS MATERIALIZED (SELECT t.id AS id, ${SLA_ELAPSED_SQL.response} AS rms, ${SLA_ELAPSED_SQL.resolution} AS sms
  FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id WHERE t.org_id = @org AND t.sla_policy_id IS NOT NULL)`;

/**
 * Totals counted in two steps: the tickets are grouped by what the conditions ask of them (their
 * facts worked out once each), then every condition is tested once per group and adds the group's
 * size. Undefined when a condition names something the groups do not keep.
 */
function groupedTotals(ctx: Ctx, conditions: string[], params: Record<string, unknown>, top?: TopTickets): Record<string, number> | undefined {
  const used = new Set<string>();
  const outer = conditions.map((w) => {
    let out = w;
    for (const [sql, column] of FACTS) {
      if (!out.includes(sql)) continue;
      out = out.split(sql).join(`t.${column}`);
      used.add(column);
    }
    return out;
  });
  for (const w of outer)
    for (const [, alias, column] of w.matchAll(/\b([A-Za-z_]\w*)\.([A-Za-z_]\w*)/g))
      if (!GROUPED_ALIASES.has(alias) || (alias === 't' && !GROUP_COLUMNS.includes(column) && !used.has(column))) return undefined;
  // A top list that reads the clocks themselves takes them from the copied-out tickets.
  const topClocks = !!top && usesClocks(`${top.where} ${top.value}`);
  if (topClocks)
    for (const [, alias, column] of clockColumns(`${top.where} ${top.value}`, 't').matchAll(/\b([A-Za-z_]\w*)\.([A-Za-z_]\w*)/g))
      if (!GROUPED_ALIASES.has(alias) || (alias === 't' && !CLOCKED_COLUMNS.includes(column) && column !== 'rms' && column !== 'sms')) return undefined;
  const facts = FACTS.filter(([, column]) => used.has(column));
  const clocks = topClocks || facts.some(([sql]) => usesClocks(sql));
  const factSql = facts.map(([sql, column]) => `${clocks ? clockColumns(sql, 't') : sql} AS ${column}`);
  // The groups keep only the columns the conditions read (a status or policy column needs its id);
  // every ticket here is the organization's.
  const read = outer.join(' ');
  const keys = GROUP_COLUMNS.filter(
    (col) =>
      col !== 'org_id' &&
      (new RegExp(`\\bt\\.${col}\\b`).test(read) || (col === 'status_id' && /\bs\./.test(read)) || (col === 'sla_policy_id' && /\bp\./.test(read))),
  );
  // With clocks, the tickets are first copied out with them (once each, in one read of the
  // index), so grouping reads that copy in order instead of looking each clock up.
  const source = clocks ? 'x t' : 'tickets t';
  const inner = `SELECT ${['@org AS org_id', ...keys.map((col) => `t.${col}`), ...factSql, 'COUNT(*) AS n'].join(', ')}
    ${fromFor(facts.map(([sql]) => sql).join(' ')).replace('tickets t', source)} WHERE t.org_id = @org
    ${keys.length + facts.length ? `GROUP BY ${[...keys, ...facts].map((_, i) => i + 2).join(', ')}` : ''}`;
  const columns = outer.map((w, i) => `COALESCE(SUM(CASE WHEN ${w} THEN t.n ELSE 0 END), 0) AS n${i}`).join(',\n  ');
  const joins = OPTIONAL_JOINS.filter(([re]) => re.test(columns))
    .map(([, j]) => j)
    .join('\n  ');
  const sql = `WITH ${clocks ? `${CLOCKED_TICKETS}, ` : ''}g AS MATERIALIZED (${inner})
    SELECT ${[columns, top ? `${topSql(top, clocks ? 'x t' : 'tickets t', 't')} AS top` : ''].filter(Boolean).join(', ') || '0'} FROM g t ${joins}`;
  return ctx.store.get<Record<string, number>>(sql, top ? { ...params, top_limit: top.limit } : params)!;
}

/** Replaces the SLA clock expressions of `sql` with the columns rms and sms of `alias`. */
function clockColumns(sql: string, alias: string): string {
  return sql.split(SLA_ELAPSED_SQL.response).join(`${alias}.rms`).split(SLA_ELAPSED_SQL.resolution).join(`${alias}.sms`);
}

/** The scalar subquery that lists `top`'s tickets as JSON; `source` names the tickets as t, with clocks on `clocks`. */
function topSql(top: TopTickets, source: string, clocks: string): string {
  const joins = OPTIONAL_JOINS.filter(([re]) => re.test(`${top.where} ${top.value}`))
    .map(([, j]) => j)
    .join(' ');
  return `(SELECT json_group_array(json_array(k.id, k.v) ORDER BY k.v DESC, k.n) FROM (
      SELECT t.id AS id, ${clockColumns(top.value, clocks)} AS v, t.ticket_number AS n FROM ${source} ${joins}
        ${clocks === 'e' ? 'LEFT JOIN e ON e.id = t.id' : ''}
       WHERE ${clockColumns(top.where, clocks)} ORDER BY v DESC, t.ticket_number LIMIT @top_limit) k)`;
}

// The organization's tickets with their SLA clocks, as far as the facts and a top list read them.
const CLOCKED_COLUMNS = [...GROUP_COLUMNS, 'id', 'ticket_number', 'first_response_at', 'resolved_at', 'created_at', 'last_message_at', 'updated_at'];
const CLOCKED_TICKETS = `x AS MATERIALIZED (SELECT ${CLOCKED_COLUMNS.map((col) => `t.${col}`).join(', ')},
  CASE WHEN t.sla_policy_id IS NOT NULL THEN ${SLA_ELAPSED_SQL.response} END AS rms,
  CASE WHEN t.sla_policy_id IS NOT NULL THEN ${SLA_ELAPSED_SQL.resolution} END AS sms
  FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id WHERE t.org_id = @org)`;

/** Totals with every condition tested on every ticket. */
function rowTotals(ctx: Ctx, conditions: string[], params: Record<string, unknown>, top?: TopTickets): Record<string, number> {
  const columns = conditions.map((w, i) => `COALESCE(SUM(CASE WHEN ${w} THEN 1 ELSE 0 END), 0) AS n${i}`).join(',\n  ');
  const selected = [clockColumns(columns, 'e'), top ? `${topSql(top, 'tickets t', 'e')} AS top` : ''].filter(Boolean).join(', ') || '0';
  const sql =
    top || usesClocks(columns)
      ? `WITH ${CLOCKS_CTE}
       SELECT ${selected} ${fromFor(columns)} LEFT JOIN e ON e.id = t.id WHERE t.org_id = @org`
      : `SELECT ${selected} ${fromFor(columns)} WHERE t.org_id = @org`;
  return ctx.store.get<Record<string, number>>(sql, top ? { ...params, top_limit: top.limit } : params)!;
}

function runList(ctx: Ctx, b: Built, page: number, limit: number, sortBy = 'last_message_at', order: 'asc' | 'desc' = 'desc') {
  const where = b.where.join(' AND ');
  const from = fromFor(where);
  const total = ctx.store.get<{ n: number }>(`SELECT COUNT(*) AS n ${from} WHERE ${where}`, b.params)!.n;
  // The page is chosen on the bare rows first, so the per-row clocks, unread counts and
  // last sender are worked out only for the rows returned, not for every row sorted.
  const picked = ctx.store.all<{ id: string }>(
    `SELECT t.id ${from} WHERE ${where}
      ORDER BY ${SORTS[sortBy] ?? SORTS.last_message_at} ${order === 'asc' ? 'ASC' : 'DESC'}, t.ticket_number DESC LIMIT @limit OFFSET @offset`,
    { ...b.params, limit, offset: (page - 1) * limit },
  );
  const rows = ticketsById(
    ctx,
    picked.map((r) => r.id),
    b.params,
  );
  const fields = customFieldDisplays(
    ctx,
    rows.map((t) => t.id),
  );
  return pageOf(
    rows.map((t) => ticketJson(ctx, t, fields)),
    page,
    limit,
    total,
  );
}

/** Full rows of `ids`, in the order given. `params` carries @org, @me and @now. */
function ticketsById(ctx: Ctx, ids: string[], params: Record<string, unknown>): TicketRow[] {
  if (ids.length === 0) return [];
  const named: Record<string, unknown> = { org: params.org, me: params.me, now: params.now };
  ids.forEach((id, i) => (named[`id${i}`] = id));
  // The unary plus keeps the planner on the id index: by the organization it would read them all.
  const rows = ctx.store.all<TicketRow>(`${SELECT} WHERE +t.org_id = @org AND t.id IN (${ids.map((_, i) => `@id${i}`).join(', ')})`, named);
  const at = new Map(ids.map((id, i) => [id, i]));
  return rows.sort((x, y) => at.get(x.id)! - at.get(y.id)!);
}

function publishTicket(ctx: Ctx, orgId: string, type: string, data: Record<string, unknown>) {
  ctx.hub.publish(orgId, { type, data });
}

/** Work that must wait until the change it reports is committed (hub events, socket pushes). */
type After = (() => void)[];

function runAfter(after: After) {
  for (const f of after) f();
}

type StatusRow = { id: string; name: string; system_status: number };

function statusOf(ctx: Ctx, c: Caller, statusId: string): StatusRow {
  const status = ctx.store.get<StatusRow>('SELECT id, name, system_status FROM ticket_statuses WHERE id = ? AND org_id = ?', statusId, c.org.id);
  if (!status) throw notFound('Status not found in this organization');
  return status;
}

/** Call inside a transaction; the events go to `after`. */
function writeStatus(ctx: Ctx, c: Caller, t: TicketRow, status: StatusRow, after: After): boolean {
  if (status.id === t.status_id) return false;
  const now = ctx.clock.now();
  const resolvedAt = status.system_status >= 3 ? (t.resolved_at ?? now) : null;
  ctx.store.run('UPDATE tickets SET status_id = ?, resolved_at = ?, updated_at = ? WHERE id = ?', status.id, resolvedAt, now, t.id);
  ctx.store.run(
    'INSERT INTO status_history (id, ticket_id, status_id, status_name, changed_at, changed_by_agent_id, changed_by_name) VALUES (?, ?, ?, ?, ?, ?, ?)',
    newId(),
    t.id,
    status.id,
    status.name,
    now,
    c.agent.id,
    c.agent.name,
  );
  enqueueEvent(ctx, c.org.id, 'ticket.status_changed', t.ticket_number, {
    id: t.id,
    ticket_number: t.ticket_number,
    ticket_status_id: status.id,
    ticket_status_name: status.name,
    previous_status_name: t.ticket_status_name,
  });
  postSystemMessage(ctx, c.tenant, t.id, c.agent.name, `Status changed from ${t.ticket_status_name} to ${status.name}`, after);
  notify(
    ctx,
    c.org.id,
    ticketPeople(ctx, t.id),
    {
      type: 'TICKET_STATUS',
      title: `${t.ticket_number} → ${status.name}`,
      body: `${c.agent.name} moved it from ${t.ticket_status_name} to ${status.name}`,
      ticketId: t.id,
    },
    c.user.id,
  );
  after.push(() =>
    publishTicket(ctx, c.org.id, 'TICKET_STATUS', {
      id: t.id,
      ticket_id: t.id,
      ticket_number: t.ticket_number,
      title: t.title,
      ticket_status_id: status.id,
      ticket_status_name: status.name,
      previous_status_name: t.ticket_status_name,
      changed_by_name: c.agent.name,
    }),
  );
  return true;
}

function changeStatus(ctx: Ctx, c: Caller, t: TicketRow, statusId: string) {
  const status = statusOf(ctx, c, statusId);
  const after: After = [];
  const changed = ctx.store.tx(() => writeStatus(ctx, c, t, status, after));
  runAfter(after);
  return changed;
}

type AgentRow = { id: string; name: string; user_id: string | null; participant_type: number; status: number };

function assignable(ctx: Ctx, c: Caller, agentId: string): AgentRow {
  const agent = ctx.store.get<AgentRow>('SELECT id, name, user_id, participant_type, status FROM agents WHERE id = ? AND org_id = ?', agentId, c.org.id);
  if (!agent) throw notFound('Agent not found in this organization');
  if (agent.status !== 0 || !agent.user_id) throw badRequest('This agent has not joined the organization yet');
  if (agent.participant_type !== 2) throw badRequest('Watchers cannot be assigned tickets');
  return agent;
}

/** Call inside a transaction with an agent `assignable` accepted (null unassigns); the events go to `after`. */
function writeAssignee(ctx: Ctx, c: Caller, t: TicketRow, agent: AgentRow | null, after: After): boolean {
  const agentId = agent?.id ?? null;
  if ((t.assigned_agent_id ?? null) === agentId) return false;
  ctx.store.run('UPDATE tickets SET assigned_agent_id = ?, updated_at = ? WHERE id = ?', agentId, ctx.clock.now(), t.id);
  ctx.store.run('DELETE FROM ticket_participants WHERE ticket_id = ? AND agent_id = ?', t.id, agentId);
  const nameOf = (id: string | null, name: string | null | undefined) => (id ? name || 'Unknown' : 'Unassigned');
  postSystemMessage(
    ctx,
    c.tenant,
    t.id,
    c.agent.name,
    `Ticket reassigned from ${nameOf(t.assigned_agent_id, t.assigned_agent_name)} to ${nameOf(agentId, agent?.name)}`,
    after,
  );
  if (agent?.user_id && agent.user_id !== c.user.id)
    notify(ctx, c.org.id, [agent.user_id], {
      type: 'TICKET_ASSIGNED',
      title: `${t.ticket_number} assigned to you`,
      body: `${t.title} · by ${c.agent.name}`,
      ticketId: t.id,
    });
  after.push(() =>
    publishTicket(ctx, c.org.id, 'TICKET_ASSIGNED', {
      ticket_id: t.id,
      id: t.id,
      ticket_number: t.ticket_number,
      ticket_title: t.title,
      assigned_agent_id: agentId,
      assigned_agent_name: agent?.name ?? null,
      assigned_agent_user_id: agent?.user_id ?? null,
      assigned_by_name: c.agent.name,
    }),
  );
  return true;
}

function changeAssignee(ctx: Ctx, c: Caller, t: TicketRow, agentId: string | null) {
  if ((t.assigned_agent_id ?? null) === agentId) return false;
  const agent = agentId ? assignable(ctx, c, agentId) : null;
  const after: After = [];
  const changed = ctx.store.tx(() => writeAssignee(ctx, c, t, agent, after));
  runAfter(after);
  return changed;
}

// One bulk request names at most BULK_MAX_IDS tickets; more is refused as a whole (422),
// before any id is looked at, so a client learns the limit instead of half a result.
const bulkIds: Check<string[]> = (v, name) => {
  if (!Array.isArray(v)) throw new FieldError(`${name} must be a list of ticket ids`);
  if (v.length === 0) throw new FieldError(`${name} must name at least one ticket`);
  if (v.length > BULK_MAX_IDS)
    throw new HttpError(422, `A bulk request takes at most ${BULK_MAX_IDS} tickets; this one names ${v.length}. Send them in batches.`, {
      max_ids: BULK_MAX_IDS,
    });
  return [...new Set(arrayOf(uuid())(v, name))];
};

/**
 * Applies `apply` to each ticket in one transaction. Each ticket is looked up as the single
 * operations look it up (a ticket of another organization is not found) and runs in its own
 * savepoint, so a refused ticket leaves no trace while the others go through; events are
 * published once the whole request is committed.
 */
function runBulk(ctx: Ctx, c: Caller, ids: string[], apply: (t: TicketRow, after: After) => string) {
  const after: After = [];
  const results: BulkItemResult[] = ctx.store.tx(() =>
    ids.map((id) => {
      const queued: After = [];
      try {
        const message = ctx.store.tx(() => apply(loadTicket(ctx, c, id), queued));
        after.push(...queued);
        return { id, success: true, message };
      } catch (e) {
        if (!(e instanceof HttpError)) throw e;
        return { id, success: false, message: e.message };
      }
    }),
  );
  runAfter(after);
  const succeeded = results.filter((r) => r.success).length;
  const data: BulkAnswerData = { results, succeeded, failed: results.length - succeeded };
  return ok(data, `${succeeded} of ${results.length} tickets updated`);
}

function contactOf(ctx: Ctx, c: Caller, id: string, type: number, what: string) {
  const row = ctx.store.get<{ id: string; display_name: string; customer_id: string | null }>(
    'SELECT id, display_name, customer_id FROM contacts WHERE id = ? AND org_id = ? AND type = ?',
    id,
    c.org.id,
    type,
  );
  if (!row) throw notFound(`${what} not found in this organization`);
  return row;
}

const createShape = {
  title: str({ min: 1, max: 200 }),
  description: opt(str({ max: 20_000, trim: false })),
  priority: opt(intLike({ min: 0, max: 3 })),
  ticket_status_id: optText(uuid()),
  contact_id: optText(uuid()),
  customer_id: optText(uuid()),
  assigned_agent_id: optText(uuid()),
  ticket_number: optText(str({ max: 40 })),
  organization_id: optText(uuid()),
};

/**
 * `firstMessage`: whether the description is also posted as the first message. The creation
 * screen posts it itself (with its attachments), so only the contact view's quick form asks for it.
 */
export function createTicket(ctx: Ctx, c: Caller, b: Record<string, unknown> & { title: string }, contactId?: string, firstMessage = false) {
  c.need('ticket', 'create');
  const now = ctx.clock.now();
  const contact = contactId || b.contact_id ? contactOf(ctx, c, (contactId ?? b.contact_id) as string, 0, 'Contact') : null;
  const customerId = (b.customer_id as string | undefined) ?? contact?.customer_id ?? null;
  if (customerId) contactOf(ctx, c, customerId, 1, 'Customer');
  const status = b.ticket_status_id
    ? ctx.store.get<{ id: string; name: string }>('SELECT id, name FROM ticket_statuses WHERE id = ? AND org_id = ?', b.ticket_status_id, c.org.id)
    : ctx.store.get<{ id: string; name: string }>(
        'SELECT id, name FROM ticket_statuses WHERE org_id = ? AND system_status = 0 ORDER BY order_number LIMIT 1',
        c.org.id,
      );
  if (!status) throw notFound('Status not found in this organization');
  const agentId = (b.assigned_agent_id as string | undefined) ?? null;
  if (agentId) assignable(ctx, c, agentId);
  const priority = (b.priority as number | undefined) ?? 1;
  const sla = policyFor(ctx, c.org.id, priority);
  const id = newId();
  const description = ((b.description as string | undefined) ?? '').trim();
  const posted = firstMessage && description !== '';
  const number = ctx.store.tx(() => {
    const org = ctx.store.get<{ ticket_prefix: string; next_ticket_number: number }>(
      'SELECT ticket_prefix, next_ticket_number FROM organizations WHERE id = ?',
      c.org.id,
    )!;
    const ticketNumber = `${org.ticket_prefix}-${org.next_ticket_number}`;
    ctx.store.run('UPDATE organizations SET next_ticket_number = next_ticket_number + 1 WHERE id = ?', c.org.id);
    ctx.store.run(
      `INSERT INTO tickets (id, org_id, ticket_number, title, description, priority, status_id, assigned_agent_id, contact_id, customer_id,
        created_by_agent_id, created_by_name, sla_policy_id, created_at, updated_at, last_message_at, last_message_preview)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      id,
      c.org.id,
      ticketNumber,
      b.title,
      description,
      priority,
      status.id,
      agentId,
      contact?.id ?? null,
      customerId,
      c.agent.id,
      c.agent.name,
      sla,
      now,
      now,
      posted ? now : null,
      posted ? description.slice(0, 120) : null,
    );
    if (posted)
      ctx.store.run(
        `INSERT INTO messages (id, org_id, ticket_id, sender_type, sender_agent_id, sender_name, content, created_at) VALUES (?, ?, ?, 'agent', ?, ?, ?, ?)`,
        newId(),
        c.org.id,
        id,
        c.agent.id,
        c.agent.name,
        description,
        now,
      );
    ctx.store.run('INSERT INTO ticket_reads (ticket_id, agent_id, last_read_at) VALUES (?, ?, ?)', id, c.agent.id, now);
    // The organization's automatic participants follow every new ticket; the assignee is already in it.
    for (const userId of ticketSettingsOf(ctx, c.org.id).auto_participant_ids) {
      const a = ctx.store.get<{ id: string }>('SELECT id FROM agents WHERE org_id = ? AND user_id = ? AND status = 0', c.org.id, userId);
      if (a && a.id !== agentId) ctx.store.run('INSERT OR IGNORE INTO ticket_participants (ticket_id, agent_id, added_at) VALUES (?, ?, ?)', id, a.id, now);
    }
    ctx.store.run(
      'INSERT INTO status_history (id, ticket_id, status_id, status_name, changed_at, changed_by_agent_id, changed_by_name) VALUES (?, ?, ?, ?, ?, ?, ?)',
      newId(),
      id,
      status.id,
      status.name,
      now,
      c.agent.id,
      c.agent.name,
    );
    enqueueEvent(ctx, c.org.id, 'ticket.created', ticketNumber, {
      id,
      ticket_number: ticketNumber,
      title: b.title,
      priority,
      ticket_status_id: status.id,
      ticket_status_name: status.name,
      created_at: iso(now),
    });
    return ticketNumber;
  });
  const t = loadTicket(ctx, c, id);
  publishTicket(ctx, c.org.id, 'NEW_TICKET', {
    id,
    ticket_number: number,
    title: t.title,
    contact_name: t.contact_name ?? '',
    customer_name: t.customer_name ?? '',
    created_by_name: c.agent.name,
  });
  notify(ctx, c.org.id, memberUserIds(ctx, c.org.id, true), { type: 'NEW_TICKET', title: `New ticket ${number}`, body: t.title, ticketId: id }, c.user.id);
  if (agentId) {
    const a = assignable(ctx, c, agentId);
    publishTicket(ctx, c.org.id, 'TICKET_ASSIGNED', {
      ticket_id: id,
      id,
      ticket_number: number,
      ticket_title: t.title,
      assigned_agent_id: agentId,
      assigned_agent_name: a.name,
      assigned_agent_user_id: a.user_id,
      assigned_by_name: c.agent.name,
    });
    if (a.user_id && a.user_id !== c.user.id)
      notify(ctx, c.org.id, [a.user_id], {
        type: 'TICKET_ASSIGNED',
        title: `${number} assigned to you`,
        body: `${t.title} · by ${c.agent.name}`,
        ticketId: id,
      });
  }
  return created({ id, ticket_number: number, ticket: ticketJson(ctx, t) }, 'Ticket created');
}

export function registerTickets(ctx: Ctx, r: Router, tenant: number): void {
  const who = (req: Request) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'read');
    return c;
  };
  const ticketId = (req: Request) => validateParam(req.params.id, uuid(), 'ticket id');

  r.get('/api/tickets', (req) => {
    const c = who(req);
    const q = validateQuery(req.query, { ...pageQuery, filter_type: qEnum(FILTER_TYPES, 'my_tickets'), ...conditionQuery });
    const b = baseConditions(ctx, c);
    applyFilter(c, b, q.filter_type!);
    applyConditions(b, q);
    return ok(runList(ctx, b, q.page, q.limit, q.sort_by, q.sort_order), 'Tickets');
  });

  r.get('/api/tickets/search', (req) => {
    const c = who(req);
    const q = validateQuery(req.query, { ...pageQuery, q: qStr({ max: 200 }), filter_type: qEnum(FILTER_TYPES, 'all'), ...conditionQuery });
    const b = baseConditions(ctx, c);
    // Searching everything is limited to what the caller may list.
    const filter = q.filter_type === 'all' && !(c.isOwner || c.can('insights', 'read')) ? 'recently' : q.filter_type!;
    if (filter === 'recently' && q.filter_type === 'all') b.where.push(PERSONAL);
    else applyFilter(c, b, filter);
    applyConditions(b, q);
    if (q.q) {
      b.params.q = likePattern(q.q);
      // The matching people are found once, not joined to every ticket the count reads.
      b.where.push(`(t.title LIKE @q ESCAPE '\\' OR t.ticket_number LIKE @q ESCAPE '\\' OR t.description LIKE @q ESCAPE '\\'
        OR t.contact_id IN (SELECT n.id FROM contacts n WHERE n.display_name LIKE @q ESCAPE '\\')
        OR t.customer_id IN (SELECT n.id FROM contacts n WHERE n.display_name LIKE @q ESCAPE '\\'))`);
    }
    return ok(runList(ctx, b, q.page, q.limit, q.sort_by, q.sort_order), 'Search results');
  });

  r.get('/api/tickets/counts', (req) => {
    const c = who(req);
    const shown = FILTER_TYPES.filter((f) => !ORG_WIDE.has(f) || c.isOwner || c.can('insights', 'read'));
    const totals = listTotals(ctx, c, Object.fromEntries(shown.map((f) => [COUNT_KEYS[f], [f]])) as Record<string, [FilterType]>);
    return ok(totals, 'Counts');
  });

  r.get('/api/tickets/unread', (req) => {
    const c = who(req);
    const q = validateQuery(req.query, pageQuery);
    const b = baseConditions(ctx, c);
    applyFilter(c, b, 'unread');
    return ok(runList(ctx, b, q.page, q.limit), 'Unread tickets');
  });

  r.get('/api/tickets/next-number', (req) => {
    const c = who(req);
    const org = ctx.store.get<{ ticket_prefix: string; next_ticket_number: number }>(
      'SELECT ticket_prefix, next_ticket_number FROM organizations WHERE id = ?',
      c.org.id,
    )!;
    return ok({ code: `${org.ticket_prefix}-${org.next_ticket_number}` }, 'Next ticket number');
  });

  r.post('/api/tickets', (req) => {
    const c = caller(ctx, tenant, req);
    return createTicket(ctx, c, validateBody(req.json(), createShape));
  });

  r.get('/api/tickets/contact/:contactId', (req) => {
    const c = who(req);
    const contactId = validateParam(req.params.contactId, uuid(), 'contact id');
    const q = validateQuery(req.query, pageQuery);
    const b = baseConditions(ctx, c);
    b.where.push('t.contact_id = @contact');
    b.params.contact = contactId;
    return ok(runList(ctx, b, q.page, q.limit), 'Tickets of the contact');
  });

  r.post('/api/tickets/contact/:contactId', (req) => {
    const c = caller(ctx, tenant, req);
    const contactId = validateParam(req.params.contactId, uuid(), 'contact id');
    return createTicket(ctx, c, validateBody(req.json(), createShape), contactId, true);
  });

  r.get('/api/tickets/organization/:customerId', (req) => {
    const c = who(req);
    const customerId = validateParam(req.params.customerId, uuid(), 'customer id');
    const q = validateQuery(req.query, pageQuery);
    const b = baseConditions(ctx, c);
    b.where.push('t.customer_id = @customer');
    b.params.customer = customerId;
    return ok(runList(ctx, b, q.page, q.limit), 'Tickets of the customer');
  });

  // Bulk changes, registered before the single-ticket routes whose ":id" would take "bulk".
  r.post('/api/tickets/bulk/status', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const b = validateBody(req.json(), { ticket_ids: bulkIds, status_id: uuid() });
    const status = statusOf(ctx, c, b.status_id);
    return runBulk(ctx, c, b.ticket_ids, (t, after) => {
      if (!writeStatus(ctx, c, t, status, after)) return `Already ${status.name}`;
      after.push(() => publishTicket(ctx, c.org.id, 'TICKET_UPDATED', { id: t.id, ticket_id: t.id }));
      return 'Status updated';
    });
  });

  r.post('/api/tickets/bulk/assign', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const b = validateBody(req.json(), { ticket_ids: bulkIds, assigned_agent_id: nullable(uuid()) });
    if (b.assigned_agent_id === undefined)
      throw badRequest('Invalid request: assigned_agent_id is required (null unassigns)', { fields: { assigned_agent_id: 'is required' } });
    const agent = b.assigned_agent_id ? assignable(ctx, c, b.assigned_agent_id) : null;
    return runBulk(ctx, c, b.ticket_ids, (t, after) => {
      if (!writeAssignee(ctx, c, t, agent, after)) return agent ? `Already assigned to ${agent.name}` : 'Already unassigned';
      return agent ? 'Ticket assigned' : 'Ticket unassigned';
    });
  });

  r.get('/api/tickets/:id', (req) => {
    const c = who(req);
    const t = loadTicket(ctx, c, ticketId(req));
    const participants = ctx.store.all(
      'SELECT a.id, a.name, a.email, a.user_id FROM ticket_participants p JOIN agents a ON a.id = p.agent_id WHERE p.ticket_id = ? ORDER BY p.added_at',
      t.id,
    );
    return ok({ ...ticketJson(ctx, t), participants }, 'Ticket');
  });

  r.put('/api/tickets/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const id = ticketId(req);
    const b = validateBody(req.json(), {
      title: opt(str({ min: 1, max: 200 })),
      description: opt(str({ max: 20_000, trim: false })),
      priority: opt(intLike({ min: 0, max: 3 })),
      organization_id: optText(uuid()),
      contact_id: nullable(uuid()),
      customer_id: nullable(uuid()),
      status_id: optText(uuid()),
      assigned_agent_id: nullable(uuid()),
    });
    if (b.organization_id && b.organization_id !== c.org.id) throw badRequest('A ticket cannot move to another organization');
    const fields = ['title', 'description', 'priority', 'contact_id', 'customer_id', 'status_id', 'assigned_agent_id'] as const;
    if (fields.every((f) => b[f] === undefined)) throw badRequest('Nothing to update: send at least one field');
    const t = loadTicket(ctx, c, id);
    if (b.contact_id) contactOf(ctx, c, b.contact_id, 0, 'Contact');
    if (b.customer_id) contactOf(ctx, c, b.customer_id, 1, 'Customer');
    if (b.assigned_agent_id) assignable(ctx, c, b.assigned_agent_id);
    if (b.status_id && !ctx.store.get('SELECT 1 FROM ticket_statuses WHERE id = ? AND org_id = ?', b.status_id, c.org.id))
      throw notFound('Status not found in this organization');
    const now = ctx.clock.now();
    ctx.store.tx(() => {
      const sla = b.priority !== undefined && b.priority !== t.priority ? policyFor(ctx, c.org.id, b.priority) : t.sla_policy_id;
      ctx.store.run(
        'UPDATE tickets SET title = ?, description = ?, priority = ?, contact_id = ?, customer_id = ?, sla_policy_id = ?, updated_at = ? WHERE id = ?',
        b.title ?? t.title,
        b.description ?? t.description,
        b.priority ?? t.priority,
        b.contact_id === undefined ? t.contact_id : b.contact_id,
        b.customer_id === undefined ? t.customer_id : b.customer_id,
        sla,
        now,
        t.id,
      );
    });
    if (b.status_id) changeStatus(ctx, c, t, b.status_id);
    if (b.assigned_agent_id !== undefined) changeAssignee(ctx, c, t, b.assigned_agent_id);
    publishTicket(ctx, c.org.id, 'TICKET_UPDATED', { id: t.id, ticket_id: t.id });
    return ok(ticketJson(ctx, loadTicket(ctx, c, t.id)), 'Ticket updated');
  });

  r.put('/api/tickets/:id/read', (req) => {
    const c = who(req);
    const t = loadTicket(ctx, c, ticketId(req));
    const now = ctx.clock.now();
    ctx.store.run(
      'INSERT INTO ticket_reads (ticket_id, agent_id, last_read_at) VALUES (?, ?, ?) ON CONFLICT (ticket_id, agent_id) DO UPDATE SET last_read_at = excluded.last_read_at',
      t.id,
      c.agent.id,
      now,
    );
    ctx.hub.publish(c.org.id, { type: 'UNREAD_COUNT', data: { ticket_id: t.id, unread_count: 0, last_message_at: iso(t.last_message_at) } }, [c.user.id]);
    return ok({ ticket_id: t.id, unread_count: 0 }, 'Marked as read');
  });

  r.post('/api/tickets/:id/open', (req) => {
    const c = who(req);
    const t = loadTicket(ctx, c, ticketId(req));
    const isAgent = c.agent.participant_type === 2 && c.can('ticket', 'update');
    return ok({ is_agent: isAgent, assigned: t.assigned_agent_id !== null, ticket: ticketJson(ctx, t) }, 'Ticket opened');
  });

  r.put('/api/tickets/:id/status/:statusId', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const t = loadTicket(ctx, c, ticketId(req));
    const statusId = validateParam(req.params.statusId, uuid(), 'status id');
    changeStatus(ctx, c, t, statusId);
    publishTicket(ctx, c.org.id, 'TICKET_UPDATED', { id: t.id, ticket_id: t.id });
    const fresh = ticketJson(ctx, loadTicket(ctx, c, t.id));
    return ok(fresh, 'Status updated');
  });

  r.put('/api/tickets/:id/assign/:agentId', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const t = loadTicket(ctx, c, ticketId(req));
    const agentId = validateParam(req.params.agentId, uuid(), 'agent id');
    changeAssignee(ctx, c, t, agentId);
    return ok(ticketJson(ctx, loadTicket(ctx, c, t.id)), 'Ticket assigned');
  });

  r.post('/api/tickets/:id/assign-self', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const t = loadTicket(ctx, c, ticketId(req));
    if (t.assigned_agent_id && t.assigned_agent_id !== c.agent.id)
      throw conflict(`This ticket is already assigned to ${t.assigned_agent_name ?? 'another agent'}`);
    changeAssignee(ctx, c, t, c.agent.id);
    return ok(ticketJson(ctx, loadTicket(ctx, c, t.id)), 'Ticket assigned to you');
  });

  r.get('/api/tickets/:id/status-history', (req) => {
    const c = who(req);
    const t = loadTicket(ctx, c, ticketId(req));
    const rows = ctx.store.all<{ status_id: string; status_name: string; changed_at: number; changed_by_name: string }>(
      'SELECT status_id, status_name, changed_at, changed_by_name FROM status_history WHERE ticket_id = ? ORDER BY changed_at, rowid',
      t.id,
    );
    return ok(
      rows.map((h) => ({ ticket_status_id: h.status_id, status_name: h.status_name, changed_at: iso(h.changed_at), changed_by_name: h.changed_by_name })),
      'Status history',
    );
  });
}
