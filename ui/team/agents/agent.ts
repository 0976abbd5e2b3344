// Agent, availability and duty records, and how they read on screen.

export interface Agent {
  id: string;
  email: string;
  name?: string;
  role_id?: string | null;
  role_name?: string | null;
  participant_type?: number | null;
  status?: number;
  username?: string;
  team?: string;
  department?: string;
  designation?: string;
  phone?: string;
  employee_id?: string;
  joining_date?: string;
}

/** An agent the ticket screens offer as assignee. */
export interface AssignableAgent {
  id: string;
  name: string;
}

export const PARTICIPANT_AGENT = 2;
export const PARTICIPANT_WATCHER = 1;

/** 1 reads "Watcher"; 2 and every other or missing value read "Agent". */
export function participantTypeLabel(type: number | null | undefined): 'Agent' | 'Watcher' {
  return type === PARTICIPANT_WATCHER ? 'Watcher' : 'Agent';
}

/** The type a dialog starts from: a missing or unknown type counts as Agent. */
export function participantTypeOf(type: number | null | undefined): number {
  return type === PARTICIPANT_WATCHER ? PARTICIPANT_WATCHER : PARTICIPANT_AGENT;
}

export function roleLabel(agent: Pick<Agent, 'role_name'>): string {
  return agent.role_name && agent.role_name.trim() !== '' ? agent.role_name : 'No role';
}

/** The email's first letter, upper-cased, for the round badge. */
export function initialOf(email: string | undefined): string {
  return (email ?? '').trim().charAt(0).toUpperCase();
}

export interface AvailabilityEntry {
  agent_id: string;
  available: boolean;
  online: boolean;
  name?: string;
  email?: string;
}

export interface DutyTotal {
  agent_id: string;
  on_duty_seconds: number;
}

export interface DutyPeriod {
  started_at: string;
  /** Empty while the agent is still checked in. */
  ended_at: string;
  seconds: number;
  end_reason: string;
}

const END_REASONS: Record<string, string> = {
  manual: 'Checked out',
  idle: 'Inactive 15 min',
  logout: 'Logged out',
  offline: 'Closed Tavrix',
  deactivated: 'Agent deactivated',
};

/** How a period's end reads: the caption of its reason, "Still checked in" while open, else the reason itself. */
export function dutyEndCaption(period: Pick<DutyPeriod, 'ended_at' | 'end_reason'>): string {
  if (!period.ended_at) return 'Still checked in';
  return END_REASONS[period.end_reason] ?? period.end_reason;
}

/** The period of a duty request: a preset range ("7d", "30d", "90d"), or from and to dates. */
export interface DutyPeriodSelector {
  range?: string;
  from?: string;
  to?: string;
}

/** `from` and `to` win over `range` when both are given. */
export function dutyPeriodQuery(period: DutyPeriodSelector): Record<string, string> {
  if (period.from && period.to) return { from: period.from, to: period.to };
  return period.range ? { range: period.range } : {};
}
