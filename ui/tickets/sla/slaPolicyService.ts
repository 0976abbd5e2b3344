import { tenantRequest, type RequestOptions, type TenantAnswer } from '../api';
import { readAnswer, type ReadAnswer } from '../../session';
import { readPolicyAnswer, type SlaPolicy, type SlaPolicyBody } from './slaPolicy';

const seg = encodeURIComponent;

/** The SLA policy family; nickname first, each call abortable with `{ signal }`. */
export const slaPolicies = {
  list(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/sla-policies', opts);
  },

  /** The policy; `value` is null when the answer holds none. */
  get(nick: string, id: string, opts?: RequestOptions): Promise<ReadAnswer<SlaPolicy | null>> {
    return readAnswer(tenantRequest(nick, `/api/sla-policies/${seg(id)}`, opts), readPolicyAnswer);
  },

  create(nick: string, body: SlaPolicyBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/sla-policies', { ...opts, method: 'POST', body });
  },

  update(nick: string, id: string, body: SlaPolicyBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/sla-policies/${seg(id)}`, { ...opts, method: 'PUT', body });
  },

  delete(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/sla-policies/${seg(id)}`, { ...opts, method: 'DELETE' });
  },
};
