import { tenantRequest, type RequestOptions, type TenantAnswer } from '../api';
import { readAnswer, type ReadAnswer } from '../../session';
import { readStatus, statusOptionsOf, type StatusOption, type TicketStatus } from './status';

export interface TicketStatusBody {
  name: string;
  order_number: number;
  system_status: number | null;
  entry_status?: number;
  organization_id?: string;
}

const seg = encodeURIComponent;

/** The ticket status family; nickname first, each call abortable with `{ signal }`. */
export const ticketStatuses = {
  list(nick: string, page: number, limit: number, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/ticket-status', { ...opts, query: new URLSearchParams({ page: String(page), limit: String(limit) }).toString() });
  },

  filter(nick: string, page: number, limit: number, opts?: RequestOptions): Promise<ReadAnswer<StatusOption[]>> {
    const query = new URLSearchParams({ page: String(page), limit: String(limit) }).toString();
    return readAnswer(tenantRequest(nick, '/api/ticket-status/filter', { ...opts, query }), (body) => statusOptionsOf(body.data));
  },

  get(nick: string, id: string, opts?: RequestOptions): Promise<ReadAnswer<TicketStatus>> {
    return readAnswer(tenantRequest(nick, `/api/ticket-status/${seg(id)}`, opts), readStatus);
  },

  create(nick: string, body: TicketStatusBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/ticket-status/create', { ...opts, method: 'POST', body });
  },

  update(nick: string, id: string, body: TicketStatusBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/ticket-status/${seg(id)}`, { ...opts, method: 'PUT', body });
  },

  delete(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/ticket-status/${seg(id)}`, { ...opts, method: 'DELETE' });
  },
};
