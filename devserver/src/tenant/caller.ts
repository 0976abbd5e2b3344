// Who is calling a tenant server, for which organization, with which rights.
// Accepts the authentication server's access token (with the organization named
// in the request) or this tenant's own organization token.
import { peekClaims, verifyJwt, type Claims } from '../auth/crypto';
import { bearerOf, checkSession, verifyAccessToken, type Principal } from '../auth/tokens';
import type { Ctx } from '../context';
import { HttpError } from '../http/envelope';
import type { Request } from '../http/router';

const UUID_RE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export interface OrgRow {
  id: string;
  name: string;
  nick_name: string;
  tenant: number;
  plan_name: string;
  base_mb: number;
  unlimited_storage: number;
  ticket_prefix: string;
  next_ticket_number: number;
  owner_user_id: string;
}

export interface AgentRow {
  id: string;
  org_id: string;
  user_id: string | null;
  email: string;
  name: string;
  role_id: string | null;
  participant_type: number;
  status: number;
}

export interface Caller extends Principal {
  tenant: number;
  org: OrgRow;
  agent: AgentRow;
  isOwner: boolean;
  roleName: string;
  permissions: { resource: string; action: string }[];
  viaOrgToken: boolean;
  can(resource: string, action: string): boolean;
  need(resource: string, action: string): void;
}

/** Verifies a bearer token presented to tenant server `tenant`. */
export function verifyTenantToken(ctx: Ctx, tenant: number, token: string): (Principal & { orgClaim?: string }) | null {
  const peek = peekClaims(token);
  if (peek?.typ === 'org') {
    const claims: Claims | null = verifyJwt(token, ctx.secrets.tenants[tenant], ctx.clock.now());
    if (!claims || typeof claims.org_id !== 'string') return null;
    const p = checkSession(ctx, claims);
    return p ? { ...p, orgClaim: claims.org_id } : null;
  }
  return verifyAccessToken(ctx, token);
}

export function resolveCaller(ctx: Ctx, tenant: number, token: string | undefined, requestedOrg: string | undefined): Caller {
  if (!token) throw new HttpError(401, 'Sign in first: no token was sent');
  const p = verifyTenantToken(ctx, tenant, token);
  if (!p) throw new HttpError(401, 'The token is invalid or has expired');
  return callerOf(ctx, tenant, p, requestedOrg);
}

/** The rights of a verified principal in the organization it names or its token carries. */
export function callerOf(ctx: Ctx, tenant: number, p: Principal & { orgClaim?: string }, requestedOrg: string | undefined): Caller {
  const requested = requestedOrg?.trim() || undefined;
  if (requested && !UUID_RE.test(requested)) throw new HttpError(400, 'organization_id must be a UUID');
  if (requested && p.orgClaim && requested.toLowerCase() !== p.orgClaim.toLowerCase())
    throw new HttpError(403, 'This organization token belongs to another organization');
  const orgId = (requested ?? p.orgClaim)?.toLowerCase();
  if (!orgId) throw new HttpError(403, 'Name the organization (organization_id) or use an organization token');
  const org = ctx.store.get<OrgRow>(
    'SELECT id, name, nick_name, tenant, plan_name, base_mb, unlimited_storage, ticket_prefix, next_ticket_number, owner_user_id FROM organizations WHERE id = ?',
    orgId,
  );
  if (!org || org.tenant !== tenant) throw new HttpError(404, 'Organization not found on this server');
  const agent = ctx.store.get<AgentRow>(
    'SELECT id, org_id, user_id, email, name, role_id, participant_type, status FROM agents WHERE org_id = ? AND user_id = ? AND status = 0',
    org.id,
    p.user.id,
  );
  if (!agent) throw new HttpError(403, 'You are not a member of this organization');
  const role = agent.role_id ? ctx.store.get<{ name: string; is_owner: number }>('SELECT name, is_owner FROM roles WHERE id = ?', agent.role_id) : undefined;
  // One owner per organization: the one the organization names, whatever role others hold.
  const isOwner = org.owner_user_id === p.user.id;
  const permissions = agent.role_id
    ? ctx.store.all<{ resource: string; action: string }>(
        'SELECT resource, action FROM role_permissions WHERE role_id = ? ORDER BY resource, action',
        agent.role_id,
      )
    : [];
  const set = new Set(permissions.map((x) => `${x.resource}:${x.action}`));
  const can = (resource: string, action: string) => isOwner || set.has(`${resource}:${action}`);
  return {
    ...p,
    tenant,
    org,
    agent,
    isOwner,
    roleName: role?.name ?? '',
    permissions,
    viaOrgToken: !!p.orgClaim,
    can,
    need(resource, action) {
      if (!can(resource, action)) throw new HttpError(403, `Your role does not allow ${action} on ${resource}`);
    },
  };
}

/** The caller of a request: organization from the path, else organization_id, else the token. */
export function caller(ctx: Ctx, tenant: number, req: Request): Caller {
  const fromPath = req.params.org;
  const fromQuery = req.query.get('organization_id') ?? undefined;
  if (fromPath && fromQuery && fromPath.toLowerCase() !== fromQuery.trim().toLowerCase())
    throw new HttpError(400, 'The organization in the path and organization_id differ');
  return resolveCaller(ctx, tenant, bearerOf(req), fromPath ?? fromQuery);
}
