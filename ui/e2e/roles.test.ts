import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Browser, type Page } from '@playwright/test';

// The build points at devserver's default ports; the Playwright config starts it.
const AUTH = 'http://127.0.0.1:4800';
const REDIRECT = `http://127.0.0.1:${process.env.UI_PREVIEW_PORT ?? 4173}/auth/callback`;
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';
const NICK = 'northwind';

interface Organization {
  id: string;
  nick_name: string;
  server_url: string;
  [k: string]: unknown;
}
interface Session {
  access: string;
  refresh: string;
  organization: Organization;
}

/** Signs a seeded user in through the authorization page; answers the session for northwind. */
async function signIn(username: string): Promise<Session> {
  const verifier = randomBytes(32).toString('base64url');
  const form = new URLSearchParams({
    response_type: 'code',
    client_id: 'tavrix-front',
    redirect_uri: REDIRECT,
    state: 'e2e',
    scope: 'openid profile',
    code_challenge: createHash('sha256').update(verifier).digest('base64url'),
    code_challenge_method: 'S256',
    username,
    password: process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo',
  });
  const authorize = await fetch(`${AUTH}/oauth/authorize`, { method: 'POST', body: form, redirect: 'manual' });
  const code = new URL(authorize.headers.get('location') ?? 'x:/').searchParams.get('code');
  if (!code) throw new Error(`sign-in of ${username} failed with ${authorize.status}`);
  const token = await fetch(`${AUTH}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: REDIRECT, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  const dir = await fetch(`${AUTH}/api/organization/app/${APP_ID}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  const organization = ((await dir.json()) as { data: Organization[] }).data.find((o) => o.nick_name === NICK);
  if (!organization) throw new Error(`${username} is not in ${NICK}`);
  return { access: tokens.access_token, refresh: tokens.refresh_token, organization };
}

/** A page of its own browser context, signed in as the user. */
async function pageAs(browser: Browser, username: string): Promise<{ page: Page; session: Session }> {
  const session = await signIn(username);
  const context = await browser.newContext();
  await context.addCookies(
    [
      ['access_token', session.access],
      ['refresh_token', session.refresh],
    ].map(([name, value]) => ({ name, value: encodeURIComponent(value), domain: '127.0.0.1', path: '/', sameSite: 'Lax' as const })),
  );
  const page = await context.newPage();
  await page.addInitScript((v) => {
    if (sessionStorage.getItem('e2e-seeded')) return;
    sessionStorage.setItem('e2e-seeded', '1');
    localStorage.setItem('access_token', v.access);
    localStorage.setItem('refresh_token', v.refresh);
    localStorage.setItem(`${v.organization.nick_name}_organization`, JSON.stringify(v.organization));
  }, session);
  return { page, session };
}

test.afterAll(async () => {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
});

test('a permission given to a role opens the gated page for an agent holding it', async ({ browser }) => {
  const owner = await pageAs(browser, 'demo');
  const lena = await pageAs(browser, 'lena');

  // The owner takes every role permission away from Administrator, lena's role.
  await owner.page.goto(`/${NICK}/roles`);
  const table = owner.page.getByRole('table');
  await table.getByRole('link', { name: 'Edit Administrator' }).click();
  await expect(owner.page.getByRole('heading', { name: 'Edit Role' })).toBeVisible();
  await expect(owner.page.getByLabel('Role Name')).toHaveValue('Administrator');
  const selectRoles = owner.page.getByRole('switch', { name: 'Select all Roles' });
  await expect(selectRoles).toHaveAttribute('aria-checked', 'true');
  await selectRoles.click();
  await owner.page.getByRole('button', { name: 'Save Changes' }).click();
  await expect(owner.page).toHaveURL((url) => url.pathname === `/${NICK}/roles`);

  await lena.page.goto(`/${NICK}/roles`);
  await expect(lena.page.getByRole('heading', { name: 'Access Denied' })).toBeVisible();
  await expect(lena.page.getByText('role:read')).toBeVisible();

  // Back to the role: open the Roles group and give View Roles alone.
  await owner.page.getByRole('table').getByRole('link', { name: 'Edit Administrator' }).click();
  await owner.page.getByRole('button', { name: /^Roles/ }).click();
  await expect(owner.page.getByRole('button', { name: /^Roles/ })).toContainText('0/4');
  await owner.page.getByRole('switch', { name: 'View Roles' }).click();
  await expect(owner.page.getByRole('button', { name: /^Roles/ })).toContainText('1/4');
  await owner.page.getByRole('button', { name: 'Save Changes' }).click();
  await expect(owner.page).toHaveURL((url) => url.pathname === `/${NICK}/roles`);

  await lena.page.reload();
  await expect(lena.page.getByRole('table').getByRole('link', { name: 'Edit Administrator' })).toBeVisible();
  await expect(lena.page.getByRole('heading', { name: 'Access Denied' })).toHaveCount(0);
  // The server holds the same view: lena may read roles but still not change them.
  const lenaToken = lena.session.access;
  const admin = (await (await fetch(`${lena.session.organization.server_url}/api/roles/${lena.session.organization.id}?page=1&limit=10`, {
    headers: { Authorization: `Bearer ${lenaToken}` },
  })).json()) as { data: { items: { id: string; name: string }[] } };
  const adminId = admin.data.items.find((r) => r.name === 'Administrator')!.id;
  const refused = await fetch(`${lena.session.organization.server_url}/api/roles/${lena.session.organization.id}/${adminId}`, {
    method: 'PUT',
    headers: { Authorization: `Bearer ${lenaToken}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Boss', description: '' }),
  });
  expect(refused.status).toBe(403);
  expect(((await refused.json()) as { message: string }).message).toBe('Your role does not allow update on role');
});
