// OAuth 2.0 authorization code with PKCE (S256): the authorization page, the
// token endpoint, refresh and logout.
import type { Ctx } from '../context';
import { HttpError, json, ok, type Reply } from '../http/envelope';
import type { Request, Router } from '../http/router';

/** OAuth endpoints take form bodies; a JSON object is accepted as well. */
function formOf(req: Request): URLSearchParams {
  if (req.body.length === 0) return new URLSearchParams();
  if (req.contentType() !== 'application/json') return req.form();
  const v = req.json();
  if (typeof v !== 'object' || v === null || Array.isArray(v)) throw new HttpError(400, 'The request body must be an object');
  const out = new URLSearchParams();
  for (const [k, x] of Object.entries(v)) if (typeof x === 'string') out.set(k, x);
  return out;
}
import { validateBody, str } from '../http/validate';
import { purgeClosedAccounts } from './accounts';
import { pkceChallenge, randomToken, safeEqual, sha256, verifyPassword } from './crypto';
import { errorPage, signInPage } from './pages';
import { signInFailed, signInSucceeded, signInWait } from './signInLimits';
import { waitText } from '../http/rateLimit';
import {
  bearerOf,
  familyOfRefresh,
  findUser,
  issueSession,
  requireUser,
  revokeFamily,
  rotateRefresh,
  USER_COLUMNS,
  verifyAccessToken,
  type UserRow,
} from './tokens';
import { userRecord } from './accounts';

export const CODE_TTL_MS = 60 * 1000;
const CHALLENGE_RE = /^[A-Za-z0-9_-]{43}$/;
const VERIFIER_RE = /^[A-Za-z0-9\-._~]{43,128}$/;
const AUTH_PARAMS = ['response_type', 'client_id', 'redirect_uri', 'state', 'scope', 'code_challenge', 'code_challenge_method'] as const;

class OAuthError extends HttpError {
  constructor(status: number, error: string, description: string) {
    super(status, description, { error, error_description: description });
  }
}

function redirect(location: string): Reply {
  return { status: 302, headers: { Location: location } };
}

function withQuery(base: string, params: Record<string, string | undefined>): string {
  const url = new URL(base);
  for (const [k, v] of Object.entries(params)) if (v !== undefined) url.searchParams.set(k, v);
  return url.toString();
}

type AuthParams = Record<(typeof AUTH_PARAMS)[number], string>;

/** Checks an authorization request. Client and redirect problems are shown on the page (never redirected). */
function checkAuthorize(ctx: Ctx, source: URLSearchParams): { params: AuthParams; reply?: Reply } {
  const params = Object.fromEntries(AUTH_PARAMS.map((k) => [k, source.get(k) ?? ''])) as AuthParams;
  if (params.client_id !== ctx.settings.clientId)
    return { params, reply: { status: 400, html: errorPage('Sign-in failed', `Unknown client "${params.client_id}".`) } };
  if (!ctx.settings.redirectUris.has(params.redirect_uri))
    return { params, reply: { status: 400, html: errorPage('Sign-in failed', 'The redirect address is not registered for this application.') } };
  const fail = (error: string, description: string) => ({
    params,
    reply: redirect(withQuery(params.redirect_uri, { error, error_description: description, state: params.state || undefined })),
  });
  if (params.response_type !== 'code') return fail('unsupported_response_type', 'Only response_type=code is supported');
  if (params.code_challenge_method !== 'S256') return fail('invalid_request', 'The code challenge method must be S256');
  if (!CHALLENGE_RE.test(params.code_challenge)) return fail('invalid_request', 'A valid PKCE code_challenge is required');
  if (params.state.length > 512) return fail('invalid_request', 'The state is too long');
  if (params.scope === '') params.scope = 'openid profile';
  return { params };
}

/** The account an attempt is counted against: the user it names, else the name itself. */
function accountKey(ctx: Ctx, login: string): string {
  const user = ctx.store.get<{ id: string }>('SELECT id FROM users WHERE username = ? OR email = ?', login, login);
  return user ? `user:${user.id}` : `name:${login.toLowerCase()}`;
}

async function authenticate(ctx: Ctx, login: string, password: string): Promise<UserRow | string> {
  purgeClosedAccounts(ctx);
  const user = ctx.store.get<UserRow>(`SELECT ${USER_COLUMNS} FROM users WHERE username = ? OR email = ?`, login, login);
  // Hash even for unknown users so that timing does not reveal which names exist.
  const good = await verifyPassword(password, user?.password_hash ?? 'scrypt$16384$8$1$AAAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA');
  if (!user || !good) return 'Wrong username or password.';
  if (!user.verified) return 'Your e-mail address is not verified yet. Enter the code we sent you, then sign in.';
  // Signing in to a closed account within its keeping time cancels the deletion.
  if (ctx.store.run('UPDATE users SET purge_after = NULL WHERE id = ? AND purge_after IS NOT NULL', user.id).changes > 0)
    ctx.log(`[auth] ${user.username} signed in again: the account's deletion is cancelled`);
  return user;
}

export function registerOAuth(ctx: Ctx, r: Router): void {
  r.get('/oauth/authorize', (req) => {
    const { params, reply } = checkAuthorize(ctx, req.query);
    return reply ?? { status: 200, html: signInPage({ params }) };
  });

  r.post('/oauth/authorize', async (req) => {
    const form = req.form();
    const { params, reply } = checkAuthorize(ctx, form);
    if (reply) return reply;
    if (form.get('action') === 'cancel')
      return redirect(
        withQuery(params.redirect_uri, { error: 'access_denied', error_description: 'The user cancelled the sign-in', state: params.state || undefined }),
      );
    const login = (form.get('username') ?? '').trim();
    const password = form.get('password') ?? '';
    if (!login || !password) return { status: 400, html: signInPage({ params, username: login, error: 'Enter your username or e-mail and your password.' }) };
    const account = accountKey(ctx, login);
    const address = req.raw.socket.remoteAddress ?? 'unknown';
    const wait = signInWait(ctx, account, address);
    if (wait > 0) {
      return {
        status: 429,
        headers: { 'Retry-After': String(Math.ceil(wait / 1000)) },
        html: signInPage({ params, username: login, error: `Too many sign-in attempts. Try again in ${waitText(wait)}.` }),
      };
    }
    const outcome = await authenticate(ctx, login, password);
    if (typeof outcome === 'string') {
      signInFailed(ctx, account, address);
      return { status: 401, html: signInPage({ params, username: login, error: outcome }) };
    }
    signInSucceeded(ctx, account);
    const code = randomToken(32);
    const now = ctx.clock.now();
    ctx.store.run(
      `INSERT INTO auth_codes (code_hash, client_id, redirect_uri, code_challenge, scope, user_id, created_at, expires_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      sha256(code),
      params.client_id,
      params.redirect_uri,
      params.code_challenge,
      params.scope,
      outcome.id,
      now,
      now + CODE_TTL_MS,
    );
    ctx.log(`[auth] ${outcome.username} signed in on the authorization page`);
    return redirect(withQuery(params.redirect_uri, { code, state: params.state || undefined }));
  });

  r.post('/oauth/token', (req) => {
    const form = formOf(req);
    const grant = form.get('grant_type');
    const clientId = form.get('client_id') ?? '';
    if (clientId !== ctx.settings.clientId) throw new OAuthError(401, 'invalid_client', 'Unknown client');
    if (grant === 'refresh_token') {
      const presented = form.get('refresh_token');
      if (!presented) throw new OAuthError(400, 'invalid_request', 'refresh_token is required');
      return json(200, { success: true, ...rotateRefresh(ctx, presented) });
    }
    if (grant !== 'authorization_code') throw new OAuthError(400, 'unsupported_grant_type', 'grant_type must be authorization_code or refresh_token');
    const code = form.get('code');
    const redirectUri = form.get('redirect_uri');
    const verifier = form.get('code_verifier');
    if (!code) throw new OAuthError(400, 'invalid_request', 'code is required');
    if (!redirectUri) throw new OAuthError(400, 'invalid_request', 'redirect_uri is required');
    if (!verifier) throw new OAuthError(400, 'invalid_request', 'code_verifier is required (PKCE)');
    if (!VERIFIER_RE.test(verifier)) throw new OAuthError(400, 'invalid_request', 'code_verifier must be 43 to 128 unreserved characters');
    {
      const row = ctx.store.get<{
        client_id: string;
        redirect_uri: string;
        code_challenge: string;
        user_id: string;
        expires_at: number;
        used_at: number | null;
        family_id: string | null;
      }>('SELECT client_id, redirect_uri, code_challenge, user_id, expires_at, used_at, family_id FROM auth_codes WHERE code_hash = ?', sha256(code));
      if (!row) throw new OAuthError(400, 'invalid_grant', 'The authorization code is not valid');
      if (row.used_at !== null) {
        // A second use of a code: revoke whatever the first use produced.
        if (row.family_id) revokeFamily(ctx, row.family_id, 'authorization code reuse');
        throw new OAuthError(400, 'invalid_grant', 'The authorization code has already been used');
      }
      // Any presentation spends the code (committed before the checks below), so a
      // wrong verifier or redirect cannot be retried.
      ctx.store.run('UPDATE auth_codes SET used_at = ? WHERE code_hash = ?', ctx.clock.now(), sha256(code));
      if (row.expires_at <= ctx.clock.now()) throw new OAuthError(400, 'invalid_grant', 'The authorization code has expired');
      if (row.client_id !== clientId) throw new OAuthError(400, 'invalid_grant', 'The authorization code was issued to another client');
      if (row.redirect_uri !== redirectUri) throw new OAuthError(400, 'invalid_grant', 'redirect_uri does not match the authorization request');
      if (!safeEqual(pkceChallenge(verifier), row.code_challenge))
        throw new OAuthError(400, 'invalid_grant', 'The code verifier does not match the code challenge');
      const user = findUser(ctx, row.user_id);
      if (!user) throw new OAuthError(400, 'invalid_grant', 'The account no longer exists');
      const tokens = issueSession(ctx, user, clientId);
      const familyId = familyOfRefresh(ctx, tokens.refresh_token);
      ctx.store.run('UPDATE auth_codes SET family_id = ? WHERE code_hash = ?', familyId ?? null, sha256(code));
      return json(200, { success: true, ...tokens, scope: 'openid profile' });
    }
  });

  r.post('/api/auth/refresh', (req) => {
    const body = validateBody(req.json(), { refresh_token: str({ min: 1, max: 512 }) });
    ctx.tokens.refreshes += 1;
    let pair: ReturnType<typeof rotateRefresh>;
    try {
      pair = rotateRefresh(ctx, body.refresh_token);
    } catch (error) {
      ctx.tokens.refused += 1;
      throw error;
    }
    return json(200, { success: true, message: 'Token refreshed', ...pair, data: pair });
  });

  r.post('/oauth/logout', (req) => {
    const form = formOf(req);
    const refresh = form.get('refresh_token');
    let ended = 0;
    if (refresh) {
      const family = familyOfRefresh(ctx, refresh);
      if (family) {
        revokeFamily(ctx, family, 'logout');
        ended++;
      }
    }
    const bearer = bearerOf(req) ?? req.cookie('access_token');
    const principal = bearer ? verifyAccessToken(ctx, bearer) : null;
    if (principal) {
      revokeFamily(ctx, principal.familyId, 'logout');
      ended++;
    }
    return ok({ sessions_ended: ended }, 'Signed out');
  });

  r.get('/api/auth/session', (req) => {
    const p = requireUser(ctx, req, true);
    return ok({ user: userRecord(ctx, p.user), expires_at: new Date(Number(p.claims.exp) * 1000).toISOString() }, 'Session active');
  });
}
