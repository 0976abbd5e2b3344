import { createHash, randomBytes } from 'node:crypto';
import type { Page } from '@playwright/test';

// The build points at devserver's ports; the Playwright config starts it there.
export const AUTH = `http://127.0.0.1:${process.env.E2E_PORT_BASE ?? 4800}`;
const REDIRECT = `http://127.0.0.1:${process.env.UI_PREVIEW_PORT ?? 4173}/auth/callback`;
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';
export const PASSWORD = process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo';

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

/** Signs a seeded user in by devserver's code flow with PKCE and reads the user's directory. */
export async function signIn(username = 'demo'): Promise<Session> {
  const verifier = randomBytes(32).toString('base64url');
  const authorize = await fetch(`${AUTH}/oauth/authorize`, {
    method: 'POST',
    body: new URLSearchParams({
      response_type: 'code',
      client_id: 'tavrix-front',
      redirect_uri: REDIRECT,
      state: randomBytes(8).toString('hex'),
      scope: 'openid profile',
      code_challenge: createHash('sha256').update(verifier).digest('base64url'),
      code_challenge_method: 'S256',
      username,
      password: PASSWORD,
    }),
    redirect: 'manual',
  });
  const location = authorize.headers.get('location');
  const code = location ? new URL(location).searchParams.get('code') : null;
  if (!code) throw new Error(`sign-in of ${username} answered ${authorize.status}`);
  const token = await fetch(`${AUTH}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: REDIRECT, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  return { access: tokens.access_token, refresh: tokens.refresh_token, organizations: await directory(tokens.access_token) };
}

/** The organizations of the application's directory as devserver answers them for the access token. */
export async function directory(access: string): Promise<Organization[]> {
  const res = await fetch(`${AUTH}/api/organization/app/${APP_ID}`, { headers: { Authorization: `Bearer ${access}` } });
  return ((await res.json()) as { data: Organization[] }).data;
}

/** The organization the signed-in user owns. */
export function ownedOrganization(s: Session): Organization {
  const owned = s.organizations.find((o) => o.is_owner === true);
  if (!owned) throw new Error('the signed-in user owns no organization');
  return owned;
}

/** The organization of the user's directory with this nickname. */
export function organizationNamed(s: Session, nick: string): Organization {
  const org = s.organizations.find((o) => o.nick_name === nick);
  if (!org) throw new Error(`the signed-in user is not in ${nick}`);
  return org;
}

/** Seeds the page's session the way a finished sign-in into `org` leaves it, once per test. */
export async function seed(page: Page, s: Tokens, org: Organization): Promise<void> {
  // The web build mirrors the tokens in cookies; the server's session check reads them.
  await page.context().addCookies(
    [
      ['access_token', s.access],
      ['refresh_token', s.refresh],
    ].map(([name, value]) => ({ name, value: encodeURIComponent(value), domain: '127.0.0.1', path: '/', sameSite: 'Lax' as const })),
  );
  await page.addInitScript(
    (v) => {
      if (sessionStorage.getItem('e2e-seeded')) return;
      sessionStorage.setItem('e2e-seeded', '1');
      localStorage.setItem('access_token', v.access);
      localStorage.setItem('refresh_token', v.refresh);
      localStorage.setItem(`${v.org.nick_name}_organization`, JSON.stringify(v.org));
    },
    { access: s.access, refresh: s.refresh, org },
  );
}

/** The organization's own token for the user, as the tenant server mints it. */
export async function tenantToken(s: Tokens, org: Organization): Promise<string> {
  const mint = await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${s.access}` } });
  return ((await mint.json()) as { token: string }).token;
}

/** Puts devserver's demo data back through its test controls. */
export async function resetDemo(): Promise<void> {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
}
