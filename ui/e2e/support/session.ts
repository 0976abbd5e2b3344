import type { Page } from '@playwright/test';
import * as fixture from '../../../devserver/src/testing/signIn';
import type { Organization, Session, Tokens } from '../../../devserver/src/testing/signIn';

export type { Organization, Session, Tokens };
export { organizationNamed, tenantToken } from '../../../devserver/src/testing/signIn';

// The build points at devserver's ports; the Playwright config starts it there.
export const AUTH = `http://127.0.0.1:${process.env.E2E_PORT_BASE ?? 4800}`;
const REDIRECT = `http://127.0.0.1:${process.env.UI_PREVIEW_PORT ?? 4173}/auth/callback`;
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';
export const PASSWORD = process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo';

/** Signs a seeded user in by devserver's code flow with PKCE and reads the user's directory. */
export function signIn(username = 'demo'): Promise<Session> {
  return fixture.signIn(AUTH, { username, password: PASSWORD, redirect: REDIRECT, appId: APP_ID });
}

/** The organizations of the application's directory as devserver answers them for the access token. */
export function directory(access: string): Promise<Organization[]> {
  return fixture.directory(AUTH, access, APP_ID);
}

/** The organization the signed-in user owns. */
export function ownedOrganization(s: Session): Organization {
  const owned = s.organizations.find((o) => o.is_owner === true);
  if (!owned) throw new Error('the signed-in user owns no organization');
  return owned;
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

/** Puts devserver's demo data back through its test controls. */
export async function resetDemo(): Promise<void> {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
}
