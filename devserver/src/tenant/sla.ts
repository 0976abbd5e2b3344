// SLA clocks of tickets, and the watch that raises SLA_NEARING and SLA_BREACH
// once per ticket and clock.
import type { Ctx } from '../context';
import { notify, ticketPeople } from './common';

const MIN = 60_000;

export interface SlaRow {
  created_at: number;
  first_response_at: number | null;
  resolved_at: number | null;
  system_status: number;
  sla_policy_name: string | null;
  response_time: number | null;
  resolution_time: number | null;
}

type ClockState = 'na' | 'running' | 'met' | 'breached';

export function slaFields(t: SlaRow, now: number) {
  if (!t.sla_policy_name || t.response_time === null || t.resolution_time === null) {
    return {
      sla_response_status: 'na' as ClockState, sla_resolution_status: 'na' as ClockState,
      sla_response_elapsed_minutes: null, sla_response_target_minutes: null,
      sla_resolution_elapsed_minutes: null, sla_resolution_target_minutes: null,
      sla_resolution_reached_at: null, sla_policy_breached: false,
    };
  }
  const done = t.system_status >= 3;
  let response: ClockState;
  const responseEnd = t.first_response_at ?? (done ? (t.resolved_at ?? now) : now);
  const responseElapsed = Math.max(0, Math.floor((responseEnd - t.created_at) / MIN));
  if (t.first_response_at !== null) response = responseElapsed <= t.response_time ? 'met' : 'breached';
  else if (done) response = 'na';
  else response = responseElapsed > t.response_time ? 'breached' : 'running';
  const resolutionEnd = t.resolved_at ?? now;
  const resolutionElapsed = Math.max(0, Math.floor((resolutionEnd - t.created_at) / MIN));
  const resolution: ClockState = t.resolved_at !== null
    ? (resolutionElapsed <= t.resolution_time ? 'met' : 'breached')
    : resolutionElapsed > t.resolution_time ? 'breached' : 'running';
  return {
    sla_response_status: response,
    sla_resolution_status: resolution,
    sla_response_elapsed_minutes: responseElapsed,
    sla_response_target_minutes: t.response_time,
    sla_resolution_elapsed_minutes: resolutionElapsed,
    sla_resolution_target_minutes: t.resolution_time,
    sla_resolution_reached_at: t.resolved_at !== null ? new Date(t.resolved_at).toISOString() : null,
    sla_policy_breached: response === 'breached' || resolution === 'breached',
  };
}

interface Running {
  id: string;
  org_id: string;
  ticket_number: string;
  title: string;
  created_at: number;
  first_response_at: number | null;
  response_time: number;
  resolution_time: number;
  warn_before_minutes: number;
}

/** One pass over the running clocks. With `silent`, only records what is already due. */
export function slaPass(ctx: Ctx, silent: boolean): number {
  const now = ctx.clock.now();
  const rows = ctx.store.all<Running>(
    `SELECT t.id, t.org_id, t.ticket_number, t.title, t.created_at, t.first_response_at, p.response_time, p.resolution_time, p.warn_before_minutes
       FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id JOIN sla_policies p ON p.id = t.sla_policy_id
       JOIN organizations o ON o.id = t.org_id
      WHERE s.system_status < 3 AND t.resolved_at IS NULL AND o.tenant < ?`,
    ctx.tenantCount(),
  );
  let raised = 0;
  for (const t of rows) {
    const clocks: [string, number][] = [['resolution', t.created_at + t.resolution_time * MIN]];
    if (t.first_response_at === null) clocks.push(['response', t.created_at + t.response_time * MIN]);
    for (const [clock, due] of clocks) {
      const left = due - now;
      const kind = left <= 0 ? 'breach' : left <= t.warn_before_minutes * MIN ? 'nearing' : null;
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
        body: `${t.ticket_number}: ${clock} SLA ${kind === 'breach' ? 'exceeded' : `due in ${minutesLeft} min`}`,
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
