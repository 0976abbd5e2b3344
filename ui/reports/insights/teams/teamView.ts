// The Teams tab's figures: member rows, presence, the nine cards and the duty-period lines.
import { dutyEndCaption } from '../../../team/agents/agent';
import type { Team } from '../../../team/teams/team';
import { dutyText, hourText, presentWeightedAverage } from '../format';
import type { AgentInsightEntry, DutyTotal } from '../record';

export interface AvailabilityEntry {
  agent_id: string;
  available: boolean;
  online: boolean;
  name: string;
  email: string;
}

export function readAvailability(value: unknown): AvailabilityEntry[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((e): e is Record<string, unknown> => typeof e === 'object' && e !== null)
    .map((e) => ({
      agent_id: String(e.agent_id ?? ''),
      available: e.available === true,
      online: e.online === true,
      name: typeof e.name === 'string' ? e.name : '',
      email: typeof e.email === 'string' ? e.email : '',
    }));
}

export const personName = (e: { name?: string; email?: string }): string => (e.name && e.name.trim() !== '' ? e.name : (e.email ?? ''));

export interface Presence {
  label: string;
  color: 'green' | 'amber' | 'grey' | 'light';
  hover: string;
}

export function presenceOf(entry: AvailabilityEntry | undefined): Presence {
  if (!entry) return { label: '—', color: 'light', hover: '' };
  if (entry.available && entry.online) return { label: 'Checked in', color: 'green', hover: 'Gets new WhatsApp tickets' };
  if (entry.available) return { label: 'Checked in · offline', color: 'amber', hover: 'Checked in, but Tavrix is not open' };
  return { label: entry.online ? 'Away · online' : 'Away', color: 'grey', hover: 'Not checked in' };
}

export const isOnDuty = (e: AvailabilityEntry | undefined): boolean => !!e && e.available && e.online;

/** Who "On duty now" lists, and who is checked in with the application closed. */
export function dutyNow(list: AvailabilityEntry[]): { onDuty: string[]; closed: string[] } {
  return {
    onDuty: list.filter(isOnDuty).map(personName),
    closed: list.filter((e) => e.available && !e.online).map(personName),
  };
}

export interface MemberRow extends Partial<AgentInsightEntry> {
  id: string;
  name: string;
  email: string;
  assigned: number;
  resolved: number;
  open: number;
  breached_now: number;
  score: number;
  response_compliance: number;
  resolution_compliance: number;
}

/** One row per member, overlaid on the member's insight entry; sorted with work first, then score, resolved, name. */
export function memberRows(team: Team, agents: AgentInsightEntry[]): MemberRow[] {
  const rows = team.members.map((m): MemberRow => {
    const e = agents.find((a) => a.agent_id === m.id);
    return {
      ...e,
      id: m.id,
      name: (m.name && m.name.trim() !== '' ? m.name : '') || e?.name || m.email || '',
      email: m.email ?? '',
      assigned: e?.assigned ?? 0,
      resolved: e?.resolved ?? 0,
      open: e?.open ?? 0,
      breached_now: e?.breached_now ?? 0,
      score: e?.score ?? 0,
      response_compliance: e?.response_compliance ?? -1,
      resolution_compliance: e?.resolution_compliance ?? -1,
      first_response_hours: e?.first_response_hours,
      resolution_hours: e?.resolution_hours,
    };
  });
  return rows.sort((a, b) => Number(b.assigned > 0) - Number(a.assigned > 0) || b.score - a.score || b.resolved - a.resolved || a.name.localeCompare(b.name));
}

export interface TeamCard {
  label: string;
  value: string;
  tone: 'plain' | 'green' | 'blue' | 'red';
}

/** The nine cards of the team view. `duty` is null when the duty totals could not be loaded. */
export function teamCards(team: Team, rows: MemberRow[], availability: AvailabilityEntry[], duty: DutyTotal[] | null): TeamCard[] {
  const sum = (k: 'assigned' | 'resolved' | 'open' | 'breached_now') => rows.reduce((n, r) => n + r[k], 0);
  const over = sum('breached_now');
  const memberIds = new Set(team.members.map((m) => m.id));
  const dutySeconds = duty ? team.members.reduce((n, m) => n + (duty.find((d) => d.agent_id === m.id)?.on_duty_seconds ?? 0), 0) : null;
  const checkedIn = availability.filter((e) => memberIds.has(e.agent_id) && isOnDuty(e)).length;
  return [
    { label: 'Agents', value: String(team.member_count), tone: 'plain' },
    { label: 'Assigned', value: String(sum('assigned')), tone: 'plain' },
    { label: 'Resolved', value: String(sum('resolved')), tone: 'green' },
    { label: 'Open', value: String(sum('open')), tone: 'blue' },
    {
      label: 'Avg 1st response',
      value: hourText(
        presentWeightedAverage(
          rows,
          (r) => r.first_response_hours,
          (r) => r.assigned,
        ),
      ),
      tone: 'plain',
    },
    {
      label: 'Avg resolution',
      value: hourText(
        presentWeightedAverage(
          rows,
          (r) => r.resolution_hours,
          (r) => r.resolved,
        ),
      ),
      tone: 'plain',
    },
    { label: 'Over SLA now', value: String(over), tone: over > 0 ? 'red' : 'plain' },
    { label: 'Time on duty', value: dutySeconds === null ? '—' : dutyText(dutySeconds), tone: 'plain' },
    { label: 'Checked in now', value: String(checkedIn), tone: 'green' },
  ];
}

export interface DutyPeriod {
  id: string;
  started_at: string;
  ended_at: string;
  seconds: number;
  end_reason: string;
}

export function readDutyPeriods(value: unknown): DutyPeriod[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((e): e is Record<string, unknown> => typeof e === 'object' && e !== null)
    .map((e, i) => ({
      id: typeof e.id === 'string' && e.id !== '' ? e.id : `${String(e.started_at ?? '')}#${i}`,
      started_at: String(e.started_at ?? ''),
      ended_at: typeof e.ended_at === 'string' ? e.ended_at : '',
      seconds: Number.isFinite(Number(e.seconds)) ? Number(e.seconds) : 0,
      end_reason: typeof e.end_reason === 'string' ? e.end_reason : '',
    }));
}

/** The caption of the period's end reason (the agents screen's table), or "Still checked in" while open. */
export const endCaption = (p: DutyPeriod): string => dutyEndCaption(p);

const two = (n: number) => String(n).padStart(2, '0');
const clock = (d: Date) => `${two(d.getHours())}:${two(d.getMinutes())}`;
const dayForm = (d: Date) => `${d.getDate()} ${d.toLocaleDateString(undefined, { month: 'short' })} ${clock(d)}`;

/** The start and end of a period: the end as time only on the start's local day, else with its date; null when still open. */
export function periodSpan(p: DutyPeriod): { start: string; end: string | null } {
  const start = new Date(p.started_at);
  if (Number.isNaN(start.getTime())) return { start: p.started_at, end: p.ended_at || null };
  if (!p.ended_at) return { start: dayForm(start), end: null };
  const end = new Date(p.ended_at);
  const sameDay = start.getFullYear() === end.getFullYear() && start.getMonth() === end.getMonth() && start.getDate() === end.getDate();
  return { start: dayForm(start), end: sameDay ? clock(end) : dayForm(end) };
}
