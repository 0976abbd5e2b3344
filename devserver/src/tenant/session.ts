// Organization tokens and the caller's permissions.
import { signJwt } from '../auth/crypto';
import { bearerOf, userClaims, verifyAccessToken } from '../auth/tokens';
import type { PermissionsRecord } from '../../../ui/session/wire';
import type { Ctx } from '../context';
import { HttpError, ok } from '../http/envelope';
import type { Router } from '../http/router';
import { qUuid, validateQuery } from '../http/validate';
import { caller, resolveCaller } from './caller';

export function registerSession(ctx: Ctx, r: Router, tenant: number): void {
  r.get('/api/auth/validate-user-details', (req) => {
    const q = validateQuery(req.query, { organization_id: qUuid({ required: true }) });
    const token = bearerOf(req);
    // Only the authentication server's access token can be exchanged.
    if (token && !verifyAccessToken(ctx, token)) throw new HttpError(401, 'The access token is invalid or has expired');
    const c = resolveCaller(ctx, tenant, token, q.organization_id);
    const iat = Math.floor(ctx.clock.now() / 1000);
    const orgToken = signJwt(
      {
        iss: ctx.tenantUrl(tenant),
        ...userClaims(c.user),
        role: c.roleName || 'agent',
        org_id: c.org.id,
        agent_id: c.agent.id,
        sid: c.familyId,
        gen: c.user.token_generation,
        typ: 'org',
        iat,
        exp: iat + ctx.tokens.orgTtlS,
      },
      ctx.secrets.tenants[tenant],
    );
    return {
      status: 200,
      json: {
        success: true,
        message: 'Organization token issued',
        token: orgToken,
        data: {
          token: orgToken,
          expires_in: ctx.tokens.orgTtlS,
          organization: { id: c.org.id, name: c.org.name, nick_name: c.org.nick_name },
          agent: { id: c.agent.id, name: c.agent.name, email: c.agent.email, role_name: c.roleName, participant_type: c.agent.participant_type },
          is_owner: c.isOwner,
        },
      },
    };
  });

  r.get('/api/permissions/me', (req) => {
    const c = caller(ctx, tenant, req);
    const data: PermissionsRecord & Record<string, unknown> = { permissions: c.permissions, is_owner: c.isOwner, role: c.roleName, agent_id: c.agent.id };
    return ok(data, 'Permissions');
  });
}
