import { readAnswer, tenantRequest, type ReadAnswer, type RequestOptions, type TenantAnswer } from '../../session';
import { readEntryPage, readProducts, type EntryBody, type EntryPage, type ListQuery, type Product } from './knowledge';

/** The knowledge base family: entries and the products they belong to. */
export const knowledgeBase = {
  list(nick: string, query: ListQuery, opts?: RequestOptions): Promise<ReadAnswer<EntryPage>> {
    return readAnswer(tenantRequest(nick, '/api/knowledge-base', { ...opts, query: { ...query } }), readEntryPage);
  },

  products(nick: string, opts?: RequestOptions): Promise<ReadAnswer<Product[]>> {
    return readAnswer(tenantRequest(nick, '/api/knowledge-base/products', opts), readProducts);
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
