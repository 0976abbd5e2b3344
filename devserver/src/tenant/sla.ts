// SLA clocks of tickets, and the watch that raises SLA_NEARING and SLA_BREACH
// once per ticket and clock. Time spent in a Waiting-for-Customer state does
// not count: the clocks are worked out in SQL from the status history (for the
// rows an answer shows) and kept as stored instants per ticket (for the list
// conditions, counts and the watch), from the same expressions.
import type { Ctx } from '../context';
import { slaElapsedAt, WATCHED } from '../db/slaClock';
import { notify, ticketPeople } from './common';

const MIN = 60_000;

export { WAITING_FOR_CUSTOMER } from '../db/slaClock';

/** Running time of each clock in milliseconds, waiting time left out. */
export const SLA_ELAPSED_SQL = slaElapsedAt('@now');

/** Columns to select beside a ticket row for `slaFields`. */
export const SLA_COLUMNS = `${SLA_ELAPSED_SQL.response} AS sla_response_elapsed_ms, ${SLA_ELAPSED_SQL.resolution} AS sla_resolution_elapsed_ms`;

export interface SlaRow {
  first_response_at: number | null;
  resolved_at: number | null;
  system_status: number;
  sla_policy_name: string | null;
  response_time: number | null;
  resolution_time: number | null;
  sla_response_elapsed_ms: number | null;
  sla_resolution_elapsed_ms: number | null;
}

type ClockState = 'na' | 'running' | 'met' | 'breached';

export function slaFields(t: SlaRow) {
  if (!t.sla_policy_name || t.response_time === null || t.resolution_time === null) {
    return {
      sla_response_status: 'na' as ClockState,
      sla_resolution_status: 'na' as ClockState,
      sla_response_elapsed_minutes: null,
      sla_response_target_minutes: null,
      sla_resolution_elapsed_minutes: null,
      sla_resolution_target_minutes: null,
      sla_resolution_reached_at: null,
      sla_policy_breached: false,
    };
  }
  const done = t.system_status >= 3;
  const responseMs = Math.max(0, t.sla_response_elapsed_ms ?? 0);
  const resolutionMs = Math.max(0, t.sla_resolution_elapsed_ms ?? 0);
  // Over the target by any part of a minute is a breach, as the list conditions count it.
  const over = (ms: number, target: number) => ms > target * MIN;
  let response: ClockState;
  if (t.first_response_at !== null) response = over(responseMs, t.response_time) ? 'breached' : 'met';
  else if (done) response = 'na';
  else response = over(responseMs, t.response_time) ? 'breached' : 'running';
  const resolution: ClockState =
    t.resolved_at !== null ? (over(resolutionMs, t.resolution_time) ? 'breached' : 'met') : over(resolutionMs, t.resolution_time) ? 'breached' : 'running';
  return {
    sla_response_status: response,
    sla_resolution_status: resolution,
    sla_response_elapsed_minutes: Math.floor(responseMs / MIN),
    sla_response_target_minutes: t.response_time,
    sla_resolution_elapsed_minutes: Math.floor(resolutionMs / MIN),
    sla_resolution_target_minutes: t.resolution_time,
    sla_resolution_reached_at: t.resolved_at !== null ? new Date(t.resolved_at).toISOString() : null,
    sla_policy_breached: response === 'breached' || resolution === 'breached',
  };
}

/** The policy new tickets of `priority` get: the most recently made one for that priority. */
export function policyFor(ctx: Ctx, orgId: string, priority: number): string | null {
  return (
    ctx.store.get<{ id: string }>('SELECT id FROM sla_policies WHERE org_id = ? AND priority = ? ORDER BY created_at DESC, rowid DESC LIMIT 1', orgId, priority)
      ?.id ?? null
  );
}

interface Due {
  id: string;
  org_id: string;
  ticket_number: string;
  title: string;
  warn_before_minutes: number;
  left_ms: number;
}

type Clock = 'response' | 'resolution';

// Each clock's tickets come from two ranges of the stored facts: the running clocks by the
// instant they reach their target, the standing ones by the time they have left. A pass walks
// each range in batches, up to the longest warning any policy gives.
const SOURCES: { clock: Clock; column: string; left: string; reach: '@horizon' | '@lead' }[] = [
  { clock: 'resolution', column: 'sla_resolution_due_at', left: 't.sla_resolution_due_at - @now', reach: '@horizon' },
  { clock: 'resolution', column: 'sla_resolution_left_ms', left: 't.sla_resolution_left_ms', reach: '@lead' },
  { clock: 'response', column: 'sla_response_due_at', left: 't.sla_response_due_at - @now', reach: '@horizon' },
  { clock: 'response', column: 'sla_response_left_ms', left: 't.sla_response_left_ms', reach: '@lead' },
];
// Index entries looked at per step; the watch yields to requests in between. A step reads a
// fixed stretch of the range (most of it already reported) and then the tickets in it that
// still need looking at, so no step grows with the number of tickets long past due.
const BATCH = 200;

function stretchSql(src: (typeof SOURCES)[number]): string {
  return `SELECT t.id, t.${src.column} AS mark FROM tickets t
   WHERE t.${src.column} <= ${src.reach} AND (t.${src.column}, t.id) > (@mark, @after) AND ${WATCHED[src.clock]}
   ORDER BY t.${src.column}, t.id LIMIT ${BATCH}`;
}

function dueSql(src: (typeof SOURCES)[number]): string {
  return `SELECT t.id, t.org_id, t.ticket_number, t.title, p.warn_before_minutes, ${src.left} AS left_ms
    FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id JOIN sla_policies p ON p.id = t.sla_policy_id JOIN organizations o ON o.id = t.org_id
   WHERE t.id IN (SELECT value FROM json_each(@ids))
     AND s.system_status < 3 AND t.resolved_at IS NULL AND o.tenant < @tenants
     ${src.clock === 'response' ? 'AND t.first_response_at IS NULL' : ''}
     AND NOT EXISTS (SELECT 1 FROM sla_alerts x WHERE x.ticket_id = t.id AND x.clock = '${src.clock}' AND x.kind = 'breach')
   ORDER BY t.${src.column}, t.id`;
}

/** The pass's steps: each looks at up to BATCH index entries and returns how many alerts it raised. */
function* passSteps(ctx: Ctx, now: number, silent: boolean): Generator<number> {
  const lead = Math.max(1, ctx.store.get<{ w: number | null }>('SELECT MAX(warn_before_minutes) AS w FROM sla_policies')!.w ?? 1) * MIN;
  const params = { now, lead, horizon: now + lead, tenants: ctx.tenantCount() };
  for (const src of SOURCES) {
    let mark: number = Number.MIN_SAFE_INTEGER;
    let after = '';
    for (;;) {
      const stretch = ctx.store.all<{ id: string; mark: number }>(stretchSql(src), { ...params, mark, after });
      if (stretch.length === 0) break;
      const rows = ctx.store.all<Due>(dueSql(src), { ...params, ids: JSON.stringify(stretch.map((r) => r.id)) });
      yield alertOn(ctx, src.clock, rows, now, silent);
      mark = stretch[stretch.length - 1].mark;
      after = stretch[stretch.length - 1].id;
      if (stretch.length < BATCH) break;
    }
  }
}

function alertOn(ctx: Ctx, clock: Clock, rows: Due[], now: number, silent: boolean): number {
  let raised = 0;
  for (const t of rows) {
    const left = t.left_ms;
    const kind = left <= 0 ? 'breach' : left <= Math.max(1, t.warn_before_minutes) * MIN ? 'nearing' : null;
    if (!kind) continue;
    const seen = ctx.store.get('SELECT 1 FROM sla_alerts WHERE ticket_id = ? AND clock = ? AND kind = ?', t.id, clock, kind);
    if (seen) continue;
    ctx.store.run('INSERT INTO sla_alerts (ticket_id, clock, kind, sent_at) VALUES (?, ?, ?, ?)', t.id, clock, kind, now);
    if (kind === 'breach') ctx.store.run("INSERT OR IGNORE INTO sla_alerts (ticket_id, clock, kind, sent_at) VALUES (?, ?, 'nearing', ?)", t.id, clock, now);
    if (silent) continue;
    raised++;
    const minutesLeft = Math.max(0, Math.ceil(left / MIN));
    const type = kind === 'breach' ? 'SLA_BREACH' : 'SLA_NEARING';
    ctx.hub.publish(t.org_id, {
      type,
      data: {
        ticket_id: t.id,
        ticket_number: t.ticket_number,
        ticket_title: t.title,
        breach_type: clock,
        minutes_left: kind === 'breach' ? null : `${minutesLeft} min left`,
      },
    });
    notify(ctx, t.org_id, ticketPeople(ctx, t.id), {
      type,
      title: kind === 'breach' ? '⚠ SLA Breached' : '⏳ SLA due soon',
      body: `${t.ticket_number}: ${clock} SLA ${kind === 'breach' ? 'exceeded' : `due soon — ${minutesLeft} min left`}`,
      ticketId: t.id,
    });
  }
  return raised;
}

/** One pass over the running clocks, at once. With `silent`, only records what is already due. */
export function slaPass(ctx: Ctx, silent: boolean): number {
  let raised = 0;
  for (const n of passSteps(ctx, ctx.clock.now(), silent)) raised += n;
  return raised;
}

/** The same pass in batches, giving requests their turn between them. */
export async function slaPassInSteps(ctx: Ctx, stopped: () => boolean = () => false): Promise<number> {
  let raised = 0;
  const steps = passSteps(ctx, ctx.clock.now(), false);
  for (;;) {
    if (stopped()) break;
    const step = steps.next();
    if (step.done) break;
    raised += step.value;
    await new Promise<void>((resolve) => setImmediate(resolve));
  }
  return raised;
}

export function startSlaWatch(ctx: Ctx): { stop: () => void; tick: () => number } {
  slaPass(ctx, true);
  let stopped = false;
  let busy = false;
  const timer = setInterval(() => {
    // A pass still under way when the next is due is not doubled.
    if (busy) return;
    busy = true;
    slaPassInSteps(ctx, () => stopped)
      .catch((e: unknown) => ctx.log(`[sla] watch failed: ${(e as Error).message}`))
      .finally(() => (busy = false));
  }, 15_000);
  timer.unref();
  return {
    stop: () => {
      stopped = true;
      clearInterval(timer);
    },
    tick: () => slaPass(ctx, false),
  };
}
