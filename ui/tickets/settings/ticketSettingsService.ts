// The ticket settings family.
import { tenantRequest, type RequestOptions, type TenantAnswer } from '../../session';
import type { TicketSettings } from './ticketSettings';

/** Partial updates: send only the member that changed. */
export type TicketSettingsChange = Partial<TicketSettings>;

export const ticketSettings = {
  get: (nick: string, o: RequestOptions = {}): Promise<TenantAnswer> => tenantRequest(nick, '/api/ticket-settings', o),
  update: (nick: string, change: TicketSettingsChange, o: RequestOptions = {}): Promise<TenantAnswer> =>
    tenantRequest(nick, '/api/ticket-settings', { ...o, method: 'PUT', body: change }),
};
