// API tokens of an organization: issued with scopes, kept only as a hash (the secret is
// answered once, at creation), revocable, and the way a request of the public API is
// turned into the rights of the user who issued the token.
import { isKnownScope, SCOPES, type ScopeId } from '../../../ui/settings/api-integration/publicApi';
import { newId, randomToken, sha256 } from '../auth/crypto';
import { findUser } from '../auth/tokens';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { created, HttpError, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { arrayOf, type Check, FieldError, str, uuid, validateBody, validateParam } from '../http/validate';
import { caller, callerOf, type Caller } from '../tenant/caller';

/** Every secret starts with this, so a token is recognised before it is looked up. */
export const TOKEN_PREFIX = 'tvx_';
const MAX_TOKENS_PER_ORG = 100;

interface TokenRow {
  id: string;
  org_id: string;
  user_id: string;
  name: string;
  masked: string;
  scopes: string | null;
  created_at: number;
  last_used_at: number | null;
  revoked_at: number | null;
}

function scopesOf(row: Pick<TokenRow, 'scopes'>): string[] | null {
  if (row.scopes === null) return null;
  try {
    const v: unknown = JSON.parse(row.scopes);
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : null;
  } catch {
    return null;
  }
}

function tokenJson(ctx: Ctx, row: TokenRow) {
  const scopes = scopesOf(row);
  const seen = ctx.store.all<{ scope: string; last_seen_at: number }>(
    'SELECT scope, last_seen_at FROM api_token_scopes_seen WHERE token_id = ? ORDER BY last_seen_at DESC, scope',
    row.id,
  );
  return {
    id: row.id,
    name: row.name,
    masked: row.masked,
    scopes,
    scopes_assigned: scopes !== null,
    observed_scopes: seen.map((s) => ({ scope: s.scope, last_seen_at: iso(s.last_seen_at) })),
    created_at: iso(row.created_at),
    last_used_at: iso(row.last_used_at),
    revoked: row.revoked_at !== null,
  };
}

/** A non-empty list of catalogue scopes, each once. */
const scopeList: Check<ScopeId[]> = (v, name) => {
  const ids = arrayOf(str({ min: 1, max: 100 }), { max: SCOPES.length * 2 })(v, name);
  if (ids.length === 0) throw new FieldError(`${name} must name at least one permission`);
  const unknown = ids.filter((id) => !isKnownScope(id));
  if (unknown.length > 0) throw new FieldError(`${name} has unknown permissions: ${unknown.join(', ')}`);
  return [...new Set(ids)] as ScopeId[];
};

export function registerApiTokens(ctx: Ctx, r: Router, tenant: number): void {
  const who = (req: Request, action: 'read' | 'update') => {
    const c = caller(ctx, tenant, req);
    c.need('organization', action);
    return c;
  };
  const tokenOf = (c: Caller, req: Request) => {
    const id = validateParam(req.params.id, uuid(), 'token id');
    const row = ctx.store.get<TokenRow>('SELECT * FROM api_tokens WHERE id = ? AND org_id = ?', id, c.org.id);
    if (!row) throw notFound('API token not found');
    return row;
  };

  r.get('/api/organizations/:org/api-tokens', (req) => {
    const c = who(req, 'read');
    const rows = ctx.store.all<TokenRow>('SELECT * FROM api_tokens WHERE org_id = ? ORDER BY created_at DESC, rowid DESC', c.org.id);
    return ok(
      rows.map((row) => tokenJson(ctx, row)),
      'API tokens',
    );
  });

  r.post('/api/organizations/:org/api-tokens', (req) => {
    const c = who(req, 'update');
    const b = validateBody(req.json(), { name: str({ min: 1, max: 100 }), scopes: scopeList });
    const count = ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM api_tokens WHERE org_id = ? AND revoked_at IS NULL', c.org.id)!.n;
    if (count >= MAX_TOKENS_PER_ORG) throw new HttpError(409, `An organization may hold at most ${MAX_TOKENS_PER_ORG} active API tokens; revoke one first`);
    const secret = `${TOKEN_PREFIX}${randomToken(32)}`;
    const id = newId();
    const now = ctx.clock.now();
    ctx.store.run(
      'INSERT INTO api_tokens (id, org_id, user_id, name, token_hash, masked, scopes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
      id,
      c.org.id,
      c.user.id,
      b.name,
      sha256(secret),
      `${TOKEN_PREFIX}${'•'.repeat(12)}${secret.slice(-4)}`,
      JSON.stringify(b.scopes),
      now,
    );
    const row = ctx.store.get<TokenRow>('SELECT * FROM api_tokens WHERE id = ?', id)!;
    return created({ ...tokenJson(ctx, row), token: secret }, 'API token created');
  });

  r.put('/api/organizations/:org/api-tokens/:id/scopes', (req) => {
    const c = who(req, 'update');
    const row = tokenOf(c, req);
    if (row.revoked_at !== null) throw new HttpError(409, 'This API token has been revoked');
    const b = validateBody(req.json(), { scopes: scopeList });
    ctx.store.run('UPDATE api_tokens SET scopes = ? WHERE id = ?', JSON.stringify(b.scopes), row.id);
    return ok(tokenJson(ctx, { ...row, scopes: JSON.stringify(b.scopes) }), 'Permissions updated');
  });

  r.delete('/api/organizations/:org/api-tokens/:id', (req) => {
    const c = who(req, 'update');
    const row = tokenOf(c, req);
    if (row.revoked_at === null) ctx.store.run('UPDATE api_tokens SET revoked_at = ? WHERE id = ?', ctx.clock.now(), row.id);
    return ok({ id: row.id, revoked: true }, 'API token revoked');
  });
}

/**
 * The caller behind an API token for an endpoint that needs `scope`: the token's issuer with
 * the rights their role gives them today, limited to the token's scopes. Tokens issued before
 * scopes existed (no scopes recorded) are not limited by scope; what they use is recorded.
 */
export function apiCaller(ctx: Ctx, tenant: number, req: Request, scope: ScopeId): Caller {
  const header = req.headers.authorization;
  const m = typeof header === 'string' ? /^Bearer\s+(\S+)\s*$/i.exec(header) : null;
  if (!m) throw new HttpError(401, 'Send the API token in the Authorization header: Bearer <token>');
  const secret = m[1];
  const row = secret.startsWith(TOKEN_PREFIX)
    ? ctx.store.get<TokenRow & { tenant: number }>(
        'SELECT t.*, o.tenant FROM api_tokens t JOIN organizations o ON o.id = t.org_id WHERE t.token_hash = ?',
        sha256(secret),
      )
    : undefined;
  if (!row || row.tenant !== tenant) throw new HttpError(401, 'The API token is not valid');
  if (row.revoked_at !== null) throw new HttpError(401, 'This API token has been revoked');
  const user = findUser(ctx, row.user_id);
  if (!user) throw new HttpError(401, 'The API token is not valid');
  const now = ctx.clock.now();
  ctx.store.run('UPDATE api_tokens SET last_used_at = ? WHERE id = ?', now, row.id);
  ctx.store.run(
    `INSERT INTO api_token_scopes_seen (token_id, scope, last_seen_at) VALUES (?, ?, ?)
     ON CONFLICT (token_id, scope) DO UPDATE SET last_seen_at = excluded.last_seen_at`,
    row.id,
    scope,
    now,
  );
  const scopes = scopesOf(row);
  if (scopes !== null && !scopes.includes(scope)) {
    const caption = SCOPES.find((s) => s.id === scope)!.caption;
    throw new HttpError(403, `This API token does not have the ${scope} permission ("${caption}"). Grant it on the API Integration page.`);
  }
  // The issuer's membership and role decide the rest: a token never outlives its issuer's rights.
  return callerOf(ctx, tenant, { user, claims: {}, familyId: '' }, row.org_id);
}
