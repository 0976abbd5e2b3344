import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';

// The notification bell and the check-in row against devserver (started by the Playwright config).
const AUTH = 'http://127.0.0.1:4800';
const REDIRECT = `http://127.0.0.1:${process.env.UI_PREVIEW_PORT ?? 4173}/auth/callback`;
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';
const PASSWORD = process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo';

interface Organization {
  id: string;
  name: string;
  nick_name: string;
  server_url: string;
  [member: string]: unknown;
}

async function signIn(): Promise<{ access: string; refresh: string; organizations: Organization[] }> {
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
      username: 'demo',
      password: PASSWORD,
    }),
    redirect: 'manual',
  });
  const location = authorize.headers.get('location');
  const code = location ? new URL(location).searchParams.get('code') : null;
  if (!code) throw new Error(`sign-in answered ${authorize.status}`);
  const token = await fetch(`${AUTH}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: REDIRECT, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  const directory = await fetch(`${AUTH}/api/organization/app/${APP_ID}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  const organizations = ((await directory.json()) as { data: Organization[] }).data;
  return { access: tokens.access_token, refresh: tokens.refresh_token, organizations };
}

async function seed(page: Page, s: { access: string; refresh: string }, org: Organization): Promise<void> {
  // The web build's session watch asks the authentication server, which reads the cookie mirrors.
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

test('the bell lists the notifications and reads them all; the account menu checks the agent in and out', async ({ page }) => {
  const session = await signIn();
  const org = session.organizations.find((o) => o.is_owner === true) ?? session.organizations[0];
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/dashboard`);

  const bell = page.getByRole('button', { name: /^Notifications, \d+ unread$/ });
  await expect(bell).toBeVisible();
  await bell.click();
  const panel = page.getByRole('region', { name: 'Notifications' });
  await expect(panel).toBeVisible();
  await expect(panel.getByRole('listitem').first()).toBeVisible();
  if (process.env.E2E_SHOTS) await page.screenshot({ path: `${process.env.E2E_SHOTS}/bell.png` });
  await panel.getByRole('button', { name: 'Read all' }).click();
  await expect(panel.getByRole('button', { name: 'Read all' })).toBeDisabled();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('button', { name: 'Notifications', exact: true })).toBeVisible();
  // The server kept the marks: a fresh page shows nothing unread.
  await page.reload();
  await expect(page.getByRole('button', { name: 'Notifications', exact: true })).toBeVisible();

  await page.getByRole('button', { name: 'Account menu' }).first().click();
  const item = page.getByRole('menuitemcheckbox', { name: 'Checked in (on duty)' });
  await expect(item).toBeVisible();
  const wasChecked = (await item.getAttribute('aria-checked')) === 'true';
  await item.focus();
  await page.keyboard.press('Enter');
  await expect(item).toHaveAttribute('aria-checked', wasChecked ? 'false' : 'true');
  await expect(page.getByText(wasChecked ? 'Check in when you start your duty' : 'On duty: you get new unassigned tickets')).toBeVisible();
  if (process.env.E2E_SHOTS) await page.screenshot({ path: `${process.env.E2E_SHOTS}/account-menu.png` });
});
