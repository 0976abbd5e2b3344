import { organizationOf, readAnswer, tenantRequest, type ReadAnswer, type RequestOptions, type TenantAnswer } from '../../session';
import { readTokens, type ApiToken } from './tokens';

const base = (nick: string) => `/api/organizations/${encodeURIComponent(String(organizationOf(nick).id))}/api-tokens`;
// The organization is in the path; these calls carry no `organization_id` query.
const call = { organizationParam: false } as const;

/** The workspace's API tokens. */
export const apiTokens = {
  list(nick: string, opts?: RequestOptions): Promise<ReadAnswer<ApiToken[]>> {
    return readAnswer(tenantRequest(nick, base(nick), { ...opts, ...call }), readTokens);
  },

  /** Answers the secret once, as `data.token`. */
  generate(nick: string, name: string, scopes: string[], opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, base(nick), { ...opts, ...call, method: 'POST', body: { name, scopes } });
  },

  setScopes(nick: string, id: string, scopes: string[], opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `${base(nick)}/${encodeURIComponent(id)}/scopes`, { ...opts, ...call, method: 'PUT', body: { scopes } });
  },

  revoke(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `${base(nick)}/${encodeURIComponent(id)}`, { ...opts, ...call, method: 'DELETE' });
  },
};
