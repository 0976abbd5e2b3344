// Access tokens, refresh tokens with rotation and reuse detection, and the
// check every authenticated request goes through.
import type { TokenPairResponse } from '../../../ui/session/wire';
import type { Ctx, TokenState } from '../context';
import { HttpError } from '../http/envelope';
import type { Request } from '../http/router';
import { type Claims, newId, randomToken, sha256, signJwt, verifyJwt } from './crypto';

export const ACCESS_TTL_S = 15 * 60;
export const ORG_TOKEN_TTL_S = 15 * 60;
export const REFRESH_TTL_MS = 30 * 24 * 3600 * 1000;

export function defaultTokenState(): TokenState {
  return { accessTtlS: ACCESS_TTL_S, orgTtlS: ORG_TOKEN_TTL_S, refreshes: 0, refused: 0 };
}

export interface UserRow {
  id: string;
  username: string;
  email: string;
  first_name: string;
  last_name: string;
  password_hash: string | null;
  verified: number;
  role: string;
  phone: string;
  country_id: string | null;
  avatar_type: string | null;
  avatar_version: number;
  token_generation: number;
  created_at: number;
}

export const USER_COLUMNS =
  'id, username, email, first_name, last_name, password_hash, verified, role, phone, country_id, avatar_type, avatar_version, token_generation, created_at';

export function displayName(u: Pick<UserRow, 'first_name' | 'last_name' | 'username'>): string {
  return `${u.first_name} ${u.last_name}`.trim() || u.username;
}

export function findUser(ctx: Ctx, id: string): UserRow | undefined {
  return ctx.store.get<UserRow>(`SELECT ${USER_COLUMNS} FROM users WHERE id = ?`, id);
}

export function userClaims(u: UserRow): Claims {
  return {
    sub: u.id,
    user_id: u.id,
    id: u.id,
    username: u.username,
    name: displayName(u),
    email: u.email,
    role: u.role,
  };
}

export function signAccessToken(ctx: Ctx, u: UserRow, familyId: string): string {
  const iat = Math.floor(ctx.clock.now() / 1000);
  return signJwt(
    {
      iss: ctx.authUrl(),
      ...userClaims(u),
      sid: familyId,
      gen: u.token_generation,
      typ: 'access',
      scope: 'openid profile',
      iat,
      exp: iat + ctx.tokens.accessTtlS,
    },
    ctx.secrets.auth,
  );
}

export type TokenPair = Required<TokenPairResponse> & { token_type: 'Bearer' };

function insertRefresh(ctx: Ctx, familyId: string): string {
  const token = randomToken(32);
  const now = ctx.clock.now();
  ctx.store.run(
    'INSERT INTO refresh_tokens (token_hash, family_id, status, created_at, expires_at) VALUES (?, ?, ?, ?, ?)',
    sha256(token),
    familyId,
    'active',
    now,
    now + REFRESH_TTL_MS,
  );
  return token;
}

/** Starts a new session (token family) for the user. */
export function issueSession(ctx: Ctx, u: UserRow, clientId: string, familyId = newId()): TokenPair {
  return ctx.store.tx(() => {
    ctx.store.run('INSERT INTO token_families (id, user_id, client_id, created_at) VALUES (?, ?, ?, ?)', familyId, u.id, clientId, ctx.clock.now());
    const refresh = insertRefresh(ctx, familyId);
    return { access_token: signAccessToken(ctx, u, familyId), refresh_token: refresh, token_type: 'Bearer', expires_in: ctx.tokens.accessTtlS };
  });
}

export function revokeFamily(ctx: Ctx, familyId: string, reason: string): void {
  ctx.store.run('UPDATE token_families SET revoked_at = ?, revoked_reason = ? WHERE id = ? AND revoked_at IS NULL', ctx.clock.now(), reason, familyId);
  ctx.store.run("UPDATE refresh_tokens SET status = 'revoked' WHERE family_id = ?", familyId);
  // A session's push registrations end with it.
  ctx.store.run('DELETE FROM push_devices WHERE family_id = ?', familyId);
}

export function revokeAllSessions(ctx: Ctx, userId: string, reason: string): void {
  for (const f of ctx.store.all<{ id: string }>('SELECT id FROM token_families WHERE user_id = ? AND revoked_at IS NULL', userId))
    revokeFamily(ctx, f.id, reason);
}

export class RefreshRefused extends HttpError {
  constructor(message: string) {
    super(401, message, { error: 'invalid_grant', error_description: message });
  }
}

/** Rotates a refresh token: the presented one is spent, a new pair is issued. */
export function rotateRefresh(ctx: Ctx, presented: string): TokenPair {
  // No transaction around the checks: a revocation on reuse must stay committed
  // even though the request then fails. Node runs this synchronously, so no
  // other request interleaves between the read and the writes.
  {
    const row = ctx.store.get<{ family_id: string; status: string; expires_at: number; revoked_at: number | null; user_id: string }>(
      `SELECT r.family_id, r.status, r.expires_at, f.revoked_at, f.user_id
         FROM refresh_tokens r JOIN token_families f ON f.id = r.family_id WHERE r.token_hash = ?`,
      sha256(presented),
    );
    if (!row) throw new RefreshRefused('The refresh token is not valid');
    if (row.revoked_at !== null || row.status === 'revoked') throw new RefreshRefused('This session has ended; sign in again');
    if (row.status === 'rotated') {
      // A spent token came back: someone holds a copy. End the whole session.
      revokeFamily(ctx, row.family_id, 'refresh token reuse');
      ctx.log(`[auth] refresh token reuse detected; session ${row.family_id} revoked`);
      throw new RefreshRefused('This refresh token was already used; the session has been revoked for safety');
    }
    if (row.expires_at <= ctx.clock.now()) throw new RefreshRefused('The refresh token has expired; sign in again');
    const user = findUser(ctx, row.user_id);
    if (!user) throw new RefreshRefused('The account no longer exists');
    return ctx.store.tx(() => {
      ctx.store.run("UPDATE refresh_tokens SET status = 'rotated' WHERE token_hash = ?", sha256(presented));
      const refresh = insertRefresh(ctx, row.family_id);
      return {
        access_token: signAccessToken(ctx, user, row.family_id),
        refresh_token: refresh,
        token_type: 'Bearer' as const,
        expires_in: ctx.tokens.accessTtlS,
      };
    });
  }
}

export function familyOfRefresh(ctx: Ctx, presented: string): string | undefined {
  return ctx.store.get<{ family_id: string }>('SELECT family_id FROM refresh_tokens WHERE token_hash = ?', sha256(presented))?.family_id;
}

export interface Principal {
  user: UserRow;
  claims: Claims;
  familyId: string;
}

/** Checks that a verified token's session and generation are still current. */
export function checkSession(ctx: Ctx, claims: Claims): Principal | null {
  const userId = typeof claims.sub === 'string' ? claims.sub : null;
  const familyId = typeof claims.sid === 'string' ? claims.sid : null;
  if (!userId || !familyId) return null;
  const user = findUser(ctx, userId);
  if (!user || claims.gen !== user.token_generation) return null;
  const family = ctx.store.get<{ revoked_at: number | null; user_id: string }>('SELECT revoked_at, user_id FROM token_families WHERE id = ?', familyId);
  if (!family || family.revoked_at !== null || family.user_id !== userId) return null;
  return { user, claims, familyId };
}

export function verifyAccessToken(ctx: Ctx, token: string): Principal | null {
  const claims = verifyJwt(token, ctx.secrets.auth, ctx.clock.now());
  if (!claims || claims.typ !== 'access') return null;
  return checkSession(ctx, claims);
}

export function bearerOf(req: Request): string | undefined {
  const h = req.headers.authorization;
  if (typeof h !== 'string') return undefined;
  const m = /^Bearer\s+(\S+)\s*$/i.exec(h);
  return m ? m[1] : undefined;
}

/** The signed-in user of an authentication-server request, or 401. */
export function requireUser(ctx: Ctx, req: Request, allowCookie = false): Principal {
  const token = bearerOf(req) ?? (allowCookie ? req.cookie('access_token') : undefined);
  if (!token) throw new HttpError(401, 'Sign in first: no access token was sent');
  const p = verifyAccessToken(ctx, token);
  if (!p) throw new HttpError(401, 'The access token is invalid or has expired');
  return p;
}
