import { listItems, readAnswer, tenantRequest, type ReadAnswer, type RequestOptions, type TenantAnswer } from '../session';
import {
  normalizeAssociation,
  normalizeContact,
  normalizeOverview,
  readContactPage,
  type Association,
  type Contact,
  type ContactOverview,
  type ContactPage,
} from './contact';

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
  /** The workspace's id, sent when adding from a customer organization. */
  organization_id?: string;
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
  search(nick: string, type: number, text: string, page: number, limit: number, opts?: RequestOptions): Promise<ReadAnswer<ContactPage>> {
    const query = pageQuery(type, page, limit, text === '' ? undefined : text);
    return readAnswer(tenantRequest(nick, '/api/contacts/search', { ...opts, query }), (body) => readContactPage(body, limit));
  },

  /** `q` is sent only when the text is not blank. */
  filter(nick: string, type: number, text: string, page: number, limit: number, opts?: RequestOptions): Promise<ReadAnswer<ContactPage>> {
    const query = pageQuery(type, page, limit, text.trim() === '' ? undefined : text);
    return readAnswer(tenantRequest(nick, '/api/contacts/filter', { ...opts, query }), (body) => readContactPage(body, limit));
  },

  get(nick: string, id: string, opts?: RequestOptions): Promise<ReadAnswer<Contact>> {
    return readAnswer(tenantRequest(nick, `/api/contacts/${seg(id)}`, opts), (body) => normalizeContact(body.data));
  },

  overview(nick: string, id: string, opts?: RequestOptions): Promise<ReadAnswer<ContactOverview>> {
    return readAnswer(tenantRequest(nick, `/api/contacts/overview/${seg(id)}`, opts), (body) => normalizeOverview(body.data));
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

  /** A customer organization's logo, as the form field `logo`; answers `data.logo_url`. */
  uploadLogo(nick: string, id: string, file: Blob, opts?: RequestOptions): Promise<TenantAnswer<{ logo_url?: string }>> {
    const form = new FormData();
    form.append('logo', file, 'logo.jpg');
    return tenantRequest(nick, `/api/contacts/${seg(id)}/logo`, { ...opts, method: 'POST', body: form });
  },

  removeLogo(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/contacts/${seg(id)}/logo`, { ...opts, method: 'DELETE' });
  },

  /** Imports from the maker's accounting (`erp`) or bookkeeping (`books`) product; no body. */
  importFrom(nick: string, source: 'erp' | 'books', opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, source === 'erp' ? '/api/erp/sync/contacts' : '/api/erp/sync/zq-contacts', { ...opts, method: 'POST' });
  },

  associations(nick: string, id: string, opts?: RequestOptions): Promise<ReadAnswer<Association[]>> {
    return readAnswer(tenantRequest(nick, `/api/associated-contacts/contact/${seg(id)}`, opts), (body) => listItems(body).map(normalizeAssociation));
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
