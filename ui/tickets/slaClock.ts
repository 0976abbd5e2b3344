// A ticket's SLA resolution clock as the ticket screens show it: its chip and its durations.
// The SLA policies themselves, and their settings screen, are in sla/.
import type { Ticket } from './ticket';
import { optionalNumber } from '../session';

/** Minutes as ticket screens show them: "45m", "60m", "1.5h", "2h". */
export function formatDuration(minutes: number): string {
  const m = Math.max(0, Math.round(minutes));
  if (m <= 60) return `${m}m`;
  return m % 60 === 0 ? `${m / 60}h` : `${(m / 60).toFixed(1)}h`;
}

export interface SlaChipInfo {
  tone: 'breached' | 'running';
  /** Text in tables, with the policy name. */
  tableText: string;
  /** Shorter text on cards. */
  cardText: string;
}

type SlaFields = Pick<
  Ticket,
  'sla_policy_name' | 'sla_resolution_reached_at' | 'sla_resolution_status' | 'sla_resolution_elapsed_minutes' | 'sla_resolution_target_minutes'
>;

/** The resolution clock's chip, or null when none is shown. */
export function slaChip(ticket: SlaFields): SlaChipInfo | null {
  const policy = ticket.sla_policy_name?.trim();
  const status = ticket.sla_resolution_status;
  if (!policy || ticket.sla_resolution_reached_at || !status || status === 'na' || status === 'met') return null;

  const elapsed = optionalNumber(ticket.sla_resolution_elapsed_minutes);
  const target = optionalNumber(ticket.sla_resolution_target_minutes);
  const measurable = elapsed !== undefined && target !== undefined && target > 0;

  if (status === 'breached') {
    if (!measurable) return { tone: 'breached', tableText: `SLA ${policy} • Breached`, cardText: 'SLA breached' };
    const over = formatDuration(Math.max(0, elapsed - target));
    return { tone: 'breached', tableText: `SLA ${policy} • ${over} over`, cardText: `SLA ${over} over` };
  }
  if (!measurable) return { tone: 'running', tableText: `SLA ${policy} • Running`, cardText: 'SLA running' };
  const left = formatDuration(Math.max(0, target - elapsed));
  return { tone: 'running', tableText: `SLA ${policy} • ${left} left`, cardText: `SLA ${left} left` };
}
