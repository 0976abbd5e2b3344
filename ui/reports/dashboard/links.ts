// Addresses the dashboard links to, in the ticket list's own query names.

export type ListFilter = 'Recently' | 'Open' | 'Pending' | 'Closed' | 'New' | 'AllActive' | 'MyTickets' | (string & {});

export interface ListConditions {
  sla_breached?: 'all' | 'any';
  sla_nearing?: 'any';
}

export function ticketListLink(nick: string, filter: ListFilter, conditions: ListConditions = {}): string {
  const q = new URLSearchParams({ filter });
  if (conditions.sla_breached) q.set('sla_breached', conditions.sla_breached);
  if (conditions.sla_nearing) q.set('sla_nearing', conditions.sla_nearing);
  return `/${encodeURIComponent(nick)}/tickets?${q.toString()}`;
}

export function ticketLink(nick: string, id: string): string {
  return `/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(id)}`;
}

export function workspaceLink(nick: string, page: 'agents' | 'contacts' | 'organizations'): string {
  return `/${encodeURIComponent(nick)}/${page}`;
}

export const isOrganizationScope = (scope: string) => scope === 'organization';

/** The list a decision report's totals open: the organization's active tickets, else the agent's pending ones. */
export function baseFilter(scope: string): ListFilter {
  return isOrganizationScope(scope) ? 'AllActive' : 'Pending';
}

/** The breached-ticket condition of the scope: every breached ticket, or the agent's own. */
export function breachedCondition(scope: string): 'all' | 'any' {
  return isOrganizationScope(scope) ? 'all' : 'any';
}

export function reasonLink(nick: string, scope: string, reason: { key: string; filter: string }): string {
  if (reason.key === 'unassigned') return ticketListLink(nick, 'New', { sla_breached: 'all' });
  if (isOrganizationScope(scope)) return ticketListLink(nick, baseFilter(scope), { sla_breached: 'all' });
  return ticketListLink(nick, reason.filter || baseFilter(scope), { sla_breached: 'any' });
}
