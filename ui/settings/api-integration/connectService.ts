import { authFetch, organizationOf, tenantRequest, type RequestOptions, type TenantAnswer } from '../../session';

const orgId = (nick: string) => encodeURIComponent(String(organizationOf(nick).id ?? ''));
const tenantBase = (nick: string) => `/api/organizations/${orgId(nick)}`;
// The organization is in the path; these calls carry no `organization_id` query.
const inPath = { organizationParam: false } as const;

/** An answer of the authentication server, read the way the tenant client reads its own. */
export interface AuthAnswer {
  status: number;
  success: boolean;
  body: Record<string, unknown>;
}

async function authCall(path: string, init: RequestInit): Promise<AuthAnswer> {
  const res = await authFetch(path, init);
  let body: Record<string, unknown> = {};
  try {
    const parsed: unknown = await res.json();
    if (parsed && typeof parsed === 'object') body = parsed as Record<string, unknown>;
  } catch {
    /* an empty or non-JSON answer reads as a failure below */
  }
  return { status: res.status, success: res.ok && body.success !== false, body };
}

/** Connections between this workspace's apps, kept by the authentication server. */
export const connectApps = {
  list(nick: string, signal?: AbortSignal): Promise<AuthAnswer> {
    return authCall(`/api/organization/${orgId(nick)}/connect/apps`, { method: 'GET', signal });
  },
  connect(nick: string, appId: string, selfId: string): Promise<AuthAnswer> {
    return authCall(`/api/organization/${orgId(nick)}/connect/apps/${encodeURIComponent(appId)}/connections`, {
      method: 'POST',
      body: JSON.stringify({ app_id: selfId }),
    });
  },
  disconnect(nick: string, appId: string, selfId: string): Promise<AuthAnswer> {
    return authCall(`/api/organization/${orgId(nick)}/connect/apps/${encodeURIComponent(appId)}/connections`, {
      method: 'DELETE',
      body: JSON.stringify({ app_id: selfId }),
    });
  },
};

/** Event delivery health and automations, kept by the tenant server. */
export const integrations = {
  status(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `${tenantBase(nick)}/integration-status`, { ...opts, ...inPath });
  },
  actions(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `${tenantBase(nick)}/integration-rules/actions`, { ...opts, ...inPath });
  },
  rules(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `${tenantBase(nick)}/integration-rules`, { ...opts, ...inPath });
  },
  deliveries(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `${tenantBase(nick)}/integration-rules/deliveries`, { ...opts, ...inPath });
  },
  saveRule(nick: string, body: Record<string, unknown>, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `${tenantBase(nick)}/integration-rules`, { ...opts, ...inPath, method: 'PUT', body });
  },
  removeRule(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `${tenantBase(nick)}/integration-rules/${encodeURIComponent(id)}`, { ...opts, ...inPath, method: 'DELETE' });
  },
};
