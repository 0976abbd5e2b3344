import { tenantRequest, type RequestOptions, type TenantAnswer } from '../../session';
import type { EntryBody, ListQuery } from './knowledge';

/** The knowledge base family: entries and the products they belong to. */
export const knowledgeBase = {
  list(nick: string, query: ListQuery, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/knowledge-base', { ...opts, query: { ...query } });
  },

  products(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/knowledge-base/products', opts);
  },

  read(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/knowledge-base/${encodeURIComponent(id)}`, opts);
  },

  create(nick: string, body: EntryBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/knowledge-base/create', { ...opts, method: 'POST', body });
  },

  change(nick: string, id: string, body: EntryBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/knowledge-base/${encodeURIComponent(id)}`, { ...opts, method: 'PUT', body });
  },

  delete(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/knowledge-base/${encodeURIComponent(id)}`, { ...opts, method: 'DELETE' });
  },
};
