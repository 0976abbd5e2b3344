import { readAnswer, tenantRequest, type ReadAnswer, type RequestOptions, type TenantAnswer } from '../../session';
import { readLabelOptions, type LabelOptions } from '../form/contactForm';

export interface AttributeBody {
  name: string;
  description: string;
  attribute_type: number;
  entry_type: number;
  entry_status: number;
}

/** The attribute family: the settings list and its changes, and the attributes of one kind for the forms. */
export const attributes = {
  /** One `types` pair per kind asked for. */
  list(nick: string, kinds: number[], page: number, limit: number, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/attribute/list', { ...opts, query: { types: kinds, page, limit } });
  },

  ofKind(nick: string, kind: number, opts?: RequestOptions): Promise<ReadAnswer<LabelOptions>> {
    return readAnswer(tenantRequest(nick, '/api/attribute/type', { ...opts, query: { type: kind } }), readLabelOptions);
  },

  create(nick: string, body: AttributeBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/attribute', { ...opts, method: 'POST', body });
  },

  change(nick: string, id: string, kind: number, body: AttributeBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/attribute', { ...opts, method: 'PUT', query: { id, attribute_type: kind }, body });
  },

  delete(nick: string, id: string, kind: number, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/attribute', { ...opts, method: 'DELETE', query: { id, attribute_type: kind } });
  },
};
