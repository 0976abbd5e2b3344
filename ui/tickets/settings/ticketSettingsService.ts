// The ticket settings family, and the two lists its screen loads beside it.
import { organizationOf, tenantRequest, type RequestOptions, type TenantAnswer } from '../../session';
import type { TicketSettings } from './ticketSettings';

/** Partial updates: send only the member that changed. */
export type TicketSettingsChange = Partial<TicketSettings>;

const LIST_LIMIT = 200;

export const ticketSettings = {
  get: (nick: string, o: RequestOptions = {}): Promise<TenantAnswer> => tenantRequest(nick, '/api/ticket-settings', o),
  update: (nick: string, change: TicketSettingsChange, o: RequestOptions = {}): Promise<TenantAnswer> =>
    tenantRequest(nick, '/api/ticket-settings', { ...o, method: 'PUT', body: change }),
  /** The statuses to choose from (first page of up to 200). */
  statuses: (nick: string, o: RequestOptions = {}): Promise<TenantAnswer> =>
    tenantRequest(nick, '/api/ticket-status', { ...o, query: { page: 1, limit: LIST_LIMIT } }),
  /** The agents to choose from (first page of up to 200); the agents family carries the organization in its path. */
  agents: (nick: string, o: RequestOptions = {}): Promise<TenantAnswer> =>
    tenantRequest(nick, `/api/organizations/${encodeURIComponent(String(organizationOf(nick).id))}/agent`, {
      ...o,
      organizationParam: false,
      query: { page: 1, limit: LIST_LIMIT },
    }),
};
