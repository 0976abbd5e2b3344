import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';

// The build points at devserver's default ports; the Playwright config starts it.
const AUTH = 'http://127.0.0.1:4800';
const REDIRECT = `http://127.0.0.1:${process.env.UI_PREVIEW_PORT ?? 4173}/auth/callback`;
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';

interface Session {
  access: string;
  refresh: string;
  organization: { id: string; nick_name: string; server_url: string; [k: string]: unknown };
}

/** Signs the demo user in through the authorization page, the way the browser would. */
async function signIn(): Promise<Session> {
  const verifier = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  const form = new URLSearchParams({
    response_type: 'code',
    client_id: 'tavrix-front',
    redirect_uri: REDIRECT,
    state: 'e2e',
    scope: 'openid profile',
    code_challenge: challenge,
    code_challenge_method: 'S256',
    username: 'demo',
    password: process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo',
  });
  const authorize = await fetch(`${AUTH}/oauth/authorize`, { method: 'POST', body: form, redirect: 'manual' });
  const location = authorize.headers.get('location');
  const code = location ? new URL(location).searchParams.get('code') : null;
  if (!code) throw new Error(`sign-in failed with ${authorize.status}`);
  const token = await fetch(`${AUTH}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: REDIRECT, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  const dir = await fetch(`${AUTH}/api/organization/app/${APP_ID}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  const orgs = ((await dir.json()) as { data: Session['organization'][] }).data;
  // Managing statuses takes the owner's rights.
  const owned = orgs.find((o) => o.is_owner === true);
  if (!owned) throw new Error('the demo user owns no organization');
  return { access: tokens.access_token, refresh: tokens.refresh_token, organization: owned };
}

async function openStatuses(page: Page, s: Session): Promise<void> {
  // The web build mirrors the tokens in cookies; the server's session check reads them.
  await page.context().addCookies(
    [
      ['access_token', s.access],
      ['refresh_token', s.refresh],
    ].map(([name, value]) => ({ name, value: encodeURIComponent(value), domain: '127.0.0.1', path: '/', sameSite: 'Lax' as const })),
  );
  await page.addInitScript((v) => {
    if (sessionStorage.getItem('e2e-seeded')) return;
    sessionStorage.setItem('e2e-seeded', '1');
    localStorage.setItem('access_token', v.access);
    localStorage.setItem('refresh_token', v.refresh);
    localStorage.setItem(`${v.organization.nick_name}_organization`, JSON.stringify(v.organization));
  }, s);
  await page.goto(`/${s.organization.nick_name}/ticket-status`);
}

// Put the demo data back for the suites that come after this one.
test.afterAll(async () => {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
});

test('create, edit, reorder and delete a ticket status', async ({ page }) => {
  const session = await signIn();
  await openStatuses(page, session);

  const table = page.getByRole('table');
  await expect(table).toBeVisible();
  const rows = table.getByRole('row');
  const before = await rows.count();

  // Create at the end of the first page.
  await page.getByRole('button', { name: 'Create Status' }).click();
  let dialog = page.getByRole('dialog', { name: 'Create Ticket Status' });
  await dialog.getByLabel('Name').fill('E2E Review');
  await dialog.getByLabel('Order Number').fill('90');
  await dialog.getByLabel('Status').selectOption({ label: 'In Progress' });
  await dialog.getByRole('button', { name: 'Save Changes' }).click();
  await expect(dialog).toBeHidden();
  const created = table.getByRole('row').filter({ hasText: 'E2E Review' });
  await expect(created).toContainText('90');
  await expect(created).toContainText('In Progress');
  await expect(rows).toHaveCount(before + 1);

  // Edit its name and state.
  await created.getByRole('button', { name: 'Edit E2E Review' }).click();
  dialog = page.getByRole('dialog', { name: 'Edit Ticket Status' });
  await expect(dialog.getByLabel('Name')).toHaveValue('E2E Review');
  await dialog.getByLabel('Name').fill('E2E Checked');
  await dialog.getByLabel('Status').selectOption({ label: 'Resolved' });
  await dialog.getByRole('button', { name: 'Save Changes' }).click();
  await expect(dialog).toBeHidden();
  const edited = table.getByRole('row').filter({ hasText: 'E2E Checked' });
  await expect(edited).toContainText('Resolved');

  // Move it to the first place: the server shifts the others down.
  const firstLabel = await rows.nth(1).getByRole('button', { name: /^Edit / }).getAttribute('aria-label');
  const firstName = (firstLabel ?? '').replace(/^Edit /, '');
  await edited.getByRole('button', { name: 'Edit E2E Checked' }).click();
  dialog = page.getByRole('dialog', { name: 'Edit Ticket Status' });
  await dialog.getByLabel('Order Number').fill('1');
  await dialog.getByRole('button', { name: 'Save Changes' }).click();
  const ask = page.getByRole('alertdialog', { name: 'Reorder statuses' });
  await ask.getByRole('button', { name: 'Insert and shift' }).click();
  await expect(dialog).toBeHidden();
  await expect(rows.nth(1)).toContainText('E2E Checked');
  await expect(rows.nth(1).getByRole('cell').nth(1)).toHaveText('1');
  const formerFirst = table.getByRole('row').filter({ has: page.getByRole('button', { name: `Edit ${firstName}`, exact: true }) });
  await expect(formerFirst.getByRole('cell').nth(1)).toHaveText('2');

  // Delete it again.
  await rows.nth(1).getByRole('button', { name: 'Delete E2E Checked' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await expect(table.getByRole('row').filter({ hasText: 'E2E Checked' })).toHaveCount(0);
  await expect(rows).toHaveCount(before);
});
