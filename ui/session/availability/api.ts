// The availability endpoints of the tenant server, through the request client.
import { organizationOf, tenantRequest, type TenantAnswer } from '..';

/** A named range ("7d", "30d", …) or explicit bounds. */
export type DutyRange = { range: string } | { from: string; to: string };

const rangeQuery = (range: DutyRange): Record<string, string> => ('range' in range ? { range: range.range } : { from: range.from, to: range.to });

/** The organization's id as a path segment. */
const orgSegment = (nick: string): string => encodeURIComponent(String(organizationOf(nick).id));

export const availabilityApi = {
  /** The current user's own state. */
  mine(nick: string): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/me/availability');
  },
  set(nick: string, available: boolean, reason = 'manual'): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/me/availability', { method: 'PUT', body: { available, reason } });
  },
  /** Every agent's state (insights). */
  list(nick: string): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/organizations/${orgSegment(nick)}/agent-availability`, { organizationParam: false });
  },
  duty(nick: string, range: DutyRange): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/organizations/${orgSegment(nick)}/duty`, { query: rangeQuery(range), organizationParam: false });
  },
  dutySessions(nick: string, agentId: string, range: DutyRange): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/organizations/${orgSegment(nick)}/duty/${encodeURIComponent(agentId)}/sessions`, {
      query: rangeQuery(range),
      organizationParam: false,
    });
  },
};
