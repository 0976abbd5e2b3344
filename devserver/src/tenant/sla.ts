// SLA clocks of tickets, and the watch that raises SLA_NEARING and SLA_BREACH
// once per ticket and clock. Time spent in a Waiting-for-Customer state does
// not count: the clocks are worked out in SQL from the status history, so the
// ticket answers, the list conditions and the watch always agree.
import type { Ctx } from '../context';
import { notify, ticketPeople } from './common';

const MIN = 60_000;

/** System state whose time the clocks leave out. */
export const WAITING_FOR_CUSTOMER = 2;

// Both need the aliases t (tickets) and s (its status) and the parameter @now.
const RESPONSE_END = 'COALESCE(t.first_response_at, CASE WHEN s.system_status >= 3 THEN COALESCE(t.resolved_at, @now) ELSE @now END)';
const RESOLUTION_END = 'COALESCE(t.resolved_at, @now)';

/** Milliseconds ticket t spent waiting for the customer before `end` (an SQL expression). */
function waitingBefore(end: string): string {
  const next = `(SELECT MIN(h2.changed_at) FROM status_history h2 WHERE h2.ticket_id = h.ticket_id
    AND (h2.changed_at > h.changed_at OR (h2.changed_at = h.changed_at AND h2.rowid > h.rowid)))`;
  // Most tickets never waited: the set of those that did is built once per statement, so the
  // sum runs only for them.
  return `CASE WHEN t.id IN (SELECT w.ticket_id FROM ticket_statuses ws JOIN status_history w ON w.status_id = ws.id
      WHERE ws.system_status = ${WAITING_FOR_CUSTOMER})
    THEN COALESCE((SELECT SUM(MAX(0, MIN(COALESCE(${next}, @now), ${end}) - h.changed_at))
    FROM status_history h JOIN ticket_statuses hs ON hs.id = h.status_id
    WHERE h.ticket_id = t.id AND hs.system_status = ${WAITING_FOR_CUSTOMER} AND h.changed_at < ${end}), 0)
    ELSE 0 END`;
}

/** Running time of each clock in milliseconds, waiting time left out. */
export const SLA_ELAPSED_SQL = {
  response: `(${RESPONSE_END} - t.created_at - ${waitingBefore(RESPONSE_END)})`,
  resolution: `(${RESOLUTION_END} - t.created_at - ${waitingBefore(RESOLUTION_END)})`,
} as const;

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

interface Running {
  id: string;
  org_id: string;
  ticket_number: string;
  title: string;
  first_response_at: number | null;
  response_time: number;
  resolution_time: number;
  warn_before_minutes: number;
  sla_response_elapsed_ms: number;
  sla_resolution_elapsed_ms: number;
}

// Tickets whose clocks a pass looks at: running, with every clock not yet reported breached.
const CANDIDATES = `SELECT t.id FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id JOIN organizations o ON o.id = t.org_id
  WHERE s.system_status < 3 AND t.resolved_at IS NULL AND t.sla_policy_id IS NOT NULL AND o.tenant < @tenants
    AND (NOT EXISTS (SELECT 1 FROM sla_alerts x WHERE x.ticket_id = t.id AND x.clock = 'resolution' AND x.kind = 'breach')
      OR (t.first_response_at IS NULL AND NOT EXISTS (SELECT 1 FROM sla_alerts x WHERE x.ticket_id = t.id AND x.clock = 'response' AND x.kind = 'breach')))`;
// Clocks are worked out for this many tickets at a time; the watch yields to requests in between.
const BATCH = 200;

function candidates(ctx: Ctx): string[] {
  return ctx.store.all<{ id: string }>(CANDIDATES, { tenants: ctx.tenantCount() }).map((r) => r.id);
}

function passOver(ctx: Ctx, ids: string[], now: number, silent: boolean): number {
  if (ids.length === 0) return 0;
  const params: Record<string, unknown> = { now };
  ids.forEach((id, i) => (params[`id${i}`] = id));
  const rows = ctx.store.all<Running>(
    `SELECT t.id, t.org_id, t.ticket_number, t.title, t.first_response_at, p.response_time, p.resolution_time, p.warn_before_minutes, ${SLA_COLUMNS}
       FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id JOIN sla_policies p ON p.id = t.sla_policy_id
      WHERE t.id IN (${ids.map((_, i) => `@id${i}`).join(', ')}) AND s.system_status < 3 AND t.resolved_at IS NULL`,
    params,
  );
  let raised = 0;
  for (const t of rows) {
    const clocks: [string, number][] = [['resolution', t.resolution_time * MIN - t.sla_resolution_elapsed_ms]];
    if (t.first_response_at === null) clocks.push(['response', t.response_time * MIN - t.sla_response_elapsed_ms]);
    for (const [clock, left] of clocks) {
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
  }
  return raised;
}

/** One pass over the running clocks, at once. With `silent`, only records what is already due. */
export function slaPass(ctx: Ctx, silent: boolean): number {
  const now = ctx.clock.now();
  const ids = candidates(ctx);
  let raised = 0;
  for (let i = 0; i < ids.length; i += BATCH) raised += passOver(ctx, ids.slice(i, i + BATCH), now, silent);
  return raised;
}

/** The same pass in batches, giving requests their turn between them. */
export async function slaPassInSteps(ctx: Ctx, stopped: () => boolean = () => false): Promise<number> {
  const now = ctx.clock.now();
  const ids = candidates(ctx);
  let raised = 0;
  for (let i = 0; i < ids.length && !stopped(); i += BATCH) {
    if (i > 0) await new Promise<void>((resolve) => setImmediate(resolve));
    if (stopped()) break;
    raised += passOver(ctx, ids.slice(i, i + BATCH), now, false);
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
