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
  return `COALESCE((SELECT SUM(MAX(0, MIN(COALESCE(${next}, @now), ${end}) - h.changed_at))
    FROM status_history h JOIN ticket_statuses hs ON hs.id = h.status_id
    WHERE h.ticket_id = t.id AND hs.system_status = ${WAITING_FOR_CUSTOMER} AND h.changed_at < ${end}), 0)`;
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
      sla_response_status: 'na' as ClockState, sla_resolution_status: 'na' as ClockState,
      sla_response_elapsed_minutes: null, sla_response_target_minutes: null,
      sla_resolution_elapsed_minutes: null, sla_resolution_target_minutes: null,
      sla_resolution_reached_at: null, sla_policy_breached: false,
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
  const resolution: ClockState = t.resolved_at !== null
    ? (over(resolutionMs, t.resolution_time) ? 'breached' : 'met')
    : over(resolutionMs, t.resolution_time) ? 'breached' : 'running';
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
  return ctx.store.get<{ id: string }>(
    'SELECT id FROM sla_policies WHERE org_id = ? AND priority = ? ORDER BY created_at DESC, rowid DESC LIMIT 1', orgId, priority,
  )?.id ?? null;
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

/** One pass over the running clocks. With `silent`, only records what is already due. */
export function slaPass(ctx: Ctx, silent: boolean): number {
  const now = ctx.clock.now();
  const rows = ctx.store.all<Running>(
    `SELECT t.id, t.org_id, t.ticket_number, t.title, t.first_response_at, p.response_time, p.resolution_time, p.warn_before_minutes, ${SLA_COLUMNS}
       FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id JOIN sla_policies p ON p.id = t.sla_policy_id
       JOIN organizations o ON o.id = t.org_id
      WHERE s.system_status < 3 AND t.resolved_at IS NULL AND o.tenant < @tenants`,
    { now, tenants: ctx.tenantCount() },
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
        data: { ticket_id: t.id, ticket_number: t.ticket_number, ticket_title: t.title, breach_type: clock, minutes_left: kind === 'breach' ? null : `${minutesLeft} min left` },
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

export function startSlaWatch(ctx: Ctx): { stop: () => void; tick: () => number } {
  slaPass(ctx, true);
  const timer = setInterval(() => {
    try {
      slaPass(ctx, false);
    } catch (e) {
      ctx.log(`[sla] watch failed: ${(e as Error).message}`);
    }
  }, 15_000);
  timer.unref();
  return { stop: () => clearInterval(timer), tick: () => slaPass(ctx, false) };
}
