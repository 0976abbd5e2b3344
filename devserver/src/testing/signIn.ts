// A seeded user signed in from outside devserver, by the authorization-code flow with PKCE as
// the sign-in screens run it: for the end-to-end tests, the integration tests and the
// benchmarks. Only fetch and node:crypto, so a browser test's runner can load it without the
// server.
import { createHash, randomBytes } from 'node:crypto';
import { DEFAULT_APP_ID, DEFAULT_DEMO_PASSWORD } from '../defaults';

/** The desktop application's callback; the web build's is `<origin>/auth/callback`. */
export const NATIVE_REDIRECT = 'io.omberly.tavrix://oauth/callback';

export interface Organization {
  id: string;
  name: string;
  nick_name: string;
  server_url: string;
  [member: string]: unknown;
}

export interface Tokens {
  access: string;
  refresh: string;
}

export interface Session extends Tokens {
  organizations: Organization[];
}

export interface SignInOptions {
  username?: string;
  password?: string;
  redirect?: string;
}

/** Signs `username` in on the authorization page and exchanges the code for the token pair. */
export async function signInTokens(authUrl: string, o: SignInOptions = {}): Promise<Tokens> {
  const username = o.username ?? 'demo';
  const redirect = o.redirect ?? NATIVE_REDIRECT;
  const verifier = randomBytes(32).toString('base64url');
  const authorize = await fetch(`${authUrl}/oauth/authorize`, {
    method: 'POST',
    body: new URLSearchParams({
      response_type: 'code',
      client_id: 'tavrix-front',
      redirect_uri: redirect,
      state: randomBytes(8).toString('hex'),
      scope: 'openid profile',
      code_challenge: createHash('sha256').update(verifier).digest('base64url'),
      code_challenge_method: 'S256',
      username,
      password: o.password ?? DEFAULT_DEMO_PASSWORD,
    }),
    redirect: 'manual',
  });
  const location = authorize.headers.get('location');
  const code = location ? new URL(location).searchParams.get('code') : null;
  if (!code) throw new Error(`sign-in of ${username} answered ${authorize.status}`);
  const token = await fetch(`${authUrl}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: redirect, code_verifier: verifier }),
  });
  if (!token.ok) throw new Error(`the token exchange for ${username} answered ${token.status}`);
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  return { access: tokens.access_token, refresh: tokens.refresh_token };
}

/** The organizations of the application's directory as devserver answers them for the access token. */
export async function directory(authUrl: string, access: string, appId = DEFAULT_APP_ID): Promise<Organization[]> {
  const res = await fetch(`${authUrl}/api/organization/app/${appId}`, { headers: { Authorization: `Bearer ${access}` } });
  return ((await res.json()) as { data: Organization[] }).data;
}

/** Signs in and reads the user's directory. */
export async function signIn(authUrl: string, o: SignInOptions & { appId?: string } = {}): Promise<Session> {
  const tokens = await signInTokens(authUrl, o);
  return { ...tokens, organizations: await directory(authUrl, tokens.access, o.appId) };
}

/** The organization of the user's directory with this nickname. */
export function organizationNamed(s: Session, nick: string): Organization {
  const org = s.organizations.find((x) => x.nick_name === nick);
  if (!org) throw new Error(`the signed-in user is not in ${nick}`);
  return org;
}

/** The organization's own token for the user, as the tenant server mints it. */
export async function tenantToken(s: Tokens, org: Organization): Promise<string> {
  const mint = await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${s.access}` } });
  return ((await mint.json()) as { token: string }).token;
}
