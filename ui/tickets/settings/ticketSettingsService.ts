// The ticket settings family.
import { readAnswer, tenantRequest, type ReadAnswer, type RequestOptions, type TenantAnswer } from '../../session';
import { readTicketSettings, type TicketSettings } from './ticketSettings';

/** Partial updates: send only the member that changed. */
export type TicketSettingsChange = Partial<TicketSettings>;

export const ticketSettings = {
  get: (nick: string, o: RequestOptions = {}): Promise<ReadAnswer<TicketSettings>> =>
    readAnswer(tenantRequest(nick, '/api/ticket-settings', o), readTicketSettings),
  update: (nick: string, change: TicketSettingsChange, o: RequestOptions = {}): Promise<TenantAnswer> =>
    tenantRequest(nick, '/api/ticket-settings', { ...o, method: 'PUT', body: change }),
};
