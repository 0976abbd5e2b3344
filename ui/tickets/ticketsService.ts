import { advancedQuery, type AdvancedConditions } from './advanced';
import { tenantRequest, type RequestOptions, type TenantAnswer } from './api';
import { listItems, readAnswer, type ReadAnswer } from '../session';
import { createdTicketOf, normalizeTickets, type CreatedTicket, type Ticket } from './ticket';
import { historyOf, openedOf, statusChangeOf, viewOf, type HistoryEntry, type Opened, type StatusChange, type TicketView } from './detail/model';

export type TicketListParams = AdvancedConditions | URLSearchParams;

function q(values: Record<string, string | number | null | undefined>): string {
  const p = new URLSearchParams();
  for (const [k, v] of Object.entries(values)) {
    if (v !== undefined && v !== null) p.set(k, String(v));
  }
  return p.toString();
}

function withAdvanced(base: string, params: TicketListParams | undefined): string {
  const extra = advancedQuery(params);
  return extra ? `${base}&${extra}` : base;
}

const seg = encodeURIComponent;

export interface TicketReportOptions {
  page?: number;
  limit?: number;
  filter_type?: string;
  assigned_agent_id?: string;
  priority?: string | number;
  created_after?: string;
  created_before?: string;
}

/**
 * The tickets family. Every operation takes the workspace nickname first and
 * may be cancelled with `{ signal }`; the request layer adds `organization_id`.
 */
export const tickets = {
  list(nick: string, filterType: string, page: number, limit: number, params?: TicketListParams, opts?: RequestOptions): Promise<TenantAnswer> {
    const base = q({ page, limit, filter_type: filterType, sort_by: 'last_message_at', sort_order: 'desc' });
    return tenantRequest(nick, '/api/tickets', { ...opts, query: withAdvanced(base, params) });
  },

  counts(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/tickets/counts', opts);
  },

  search(nick: string, text: string, filterType: string, page: number, limit: number, params?: TicketListParams, opts?: RequestOptions): Promise<TenantAnswer> {
    const base = q({ q: text, filter_type: filterType, page, limit });
    return tenantRequest(nick, '/api/tickets/search', { ...opts, query: withAdvanced(base, params) });
  },

  unread(nick: string, page = 1, limit = 10, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/tickets/unread', { ...opts, query: q({ page, limit }) });
  },

  get(nick: string, id: string, opts?: RequestOptions): Promise<ReadAnswer<TicketView>> {
    return readAnswer(tenantRequest(nick, `/api/tickets/${seg(id)}`, opts), (body) => viewOf(body.data, id));
  },

  create(nick: string, body: Record<string, unknown>, opts?: RequestOptions): Promise<ReadAnswer<CreatedTicket>> {
    return readAnswer(tenantRequest(nick, '/api/tickets', { ...opts, method: 'POST', body }), (answer) => createdTicketOf(answer.data));
  },

  createFromContact(nick: string, contactId: string, body: Record<string, unknown>, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/tickets/contact/${seg(contactId)}`, { ...opts, method: 'POST', body });
  },

  contactTickets(nick: string, contactId: string, page: number, limit: number, opts?: RequestOptions): Promise<ReadAnswer<Ticket[]>> {
    return readAnswer(tenantRequest(nick, `/api/tickets/contact/${seg(contactId)}`, { ...opts, query: q({ page, limit }) }), (body) =>
      normalizeTickets(listItems(body)),
    );
  },

  organizationTickets(nick: string, customerId: string, page: number, limit: number, opts?: RequestOptions): Promise<ReadAnswer<Ticket[]>> {
    return readAnswer(tenantRequest(nick, `/api/tickets/organization/${seg(customerId)}`, { ...opts, query: q({ page, limit }) }), (body) =>
      normalizeTickets(listItems(body)),
    );
  },

  update(nick: string, id: string, body: Record<string, unknown>, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/tickets/${seg(id)}`, { ...opts, method: 'PUT', body });
  },

  markAsRead(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/tickets/${seg(id)}/read`, { ...opts, method: 'PUT' });
  },

  open(nick: string, id: string, opts?: RequestOptions): Promise<ReadAnswer<Opened>> {
    return readAnswer(tenantRequest(nick, `/api/tickets/${seg(id)}/open`, { ...opts, method: 'POST' }), (body) => openedOf(body.data));
  },

  assign(nick: string, id: string, agentId: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/tickets/${seg(id)}/assign/${seg(agentId)}`, { ...opts, method: 'PUT' });
  },

  assignSelf(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/tickets/${seg(id)}/assign-self`, { ...opts, method: 'POST' });
  },

  updateStatus(nick: string, id: string, statusId: string, opts?: RequestOptions): Promise<ReadAnswer<StatusChange>> {
    return readAnswer(tenantRequest(nick, `/api/tickets/${seg(id)}/status/${seg(statusId)}`, { ...opts, method: 'PUT' }), (body) => statusChangeOf(body.data));
  },

  statusHistory(nick: string, id: string, opts?: RequestOptions): Promise<ReadAnswer<HistoryEntry[]>> {
    return readAnswer(tenantRequest(nick, `/api/tickets/${seg(id)}/status-history`, opts), (body) => historyOf(body.data));
  },

  getNextTicket(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/tickets/next-number', opts);
  },

  report(nick: string, options: TicketReportOptions = {}, opts?: RequestOptions): Promise<TenantAnswer> {
    const p = new URLSearchParams({ page: String(options.page ?? 1), limit: String(options.limit ?? 100) });
    for (const key of ['filter_type', 'assigned_agent_id', 'priority', 'created_after', 'created_before'] as const) {
      const v = options[key];
      const t = v === undefined || v === null ? '' : String(v).trim();
      if (t) p.set(key, t);
    }
    return tenantRequest(nick, '/api/tickets/report', { ...opts, query: p.toString() });
  },
};
