import { tenantRequest, type RequestOptions, type TenantAnswer } from '../session';

const seg = encodeURIComponent;

function pageQuery(type: number, page: number, limit: number, text?: string): URLSearchParams {
  const p = new URLSearchParams({ page: String(page), limit: String(limit), types: String(type) });
  if (text !== undefined) p.set('q', text);
  return p;
}

export interface AssociationBody {
  contact_id: string;
  associated_id: string;
  related_name: string;
}

/**
 * The contacts family: contact records of the three kinds and their associations.
 * Nickname first; every operation may be cancelled with `{ signal }`.
 */
export const contacts = {
  list(nick: string, type: number, page: number, limit: number, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/contacts', { ...opts, query: pageQuery(type, page, limit) });
  },

  /** `q` is sent only when the text is not empty. */
  search(nick: string, type: number, text: string, page: number, limit: number, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/contacts/search', { ...opts, query: pageQuery(type, page, limit, text === '' ? undefined : text) });
  },

  /** `q` is sent only when the text is not blank. */
  filter(nick: string, type: number, text: string, page: number, limit: number, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/contacts/filter', { ...opts, query: pageQuery(type, page, limit, text.trim() === '' ? undefined : text) });
  },

  get(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/contacts/${seg(id)}`, opts);
  },

  overview(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/contacts/overview/${seg(id)}`, opts);
  },

  delete(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/contacts/${seg(id)}`, { ...opts, method: 'DELETE' });
  },

  create(nick: string, body: unknown, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/contacts', { ...opts, method: 'POST', body });
  },

  update(nick: string, id: string, body: unknown, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/contacts/${seg(id)}`, { ...opts, method: 'PUT', body });
  },

  nextCode(nick: string, type: number, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/contacts/code', { ...opts, query: { type } });
  },

  associations(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/associated-contacts/contact/${seg(id)}`, opts);
  },

  addAssociation(nick: string, body: AssociationBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/associated-contacts', { ...opts, method: 'POST', body });
  },

  updateAssociation(nick: string, associationId: string, relatedName: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/associated-contacts/${seg(associationId)}`, { ...opts, method: 'PUT', body: { related_name: relatedName } });
  },

  removeAssociation(nick: string, associationId: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/associated-contacts/${seg(associationId)}`, { ...opts, method: 'DELETE' });
  },
};
