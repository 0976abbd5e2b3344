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

/** Signs the demo user in through the authorization page and picks the organization it owns. */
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
  const owned = orgs.find((o) => o.is_owner === true);
  if (!owned) throw new Error('the demo user owns no organization');
  return { access: tokens.access_token, refresh: tokens.refresh_token, organization: owned };
}

async function open(page: Page, s: Session, path: string): Promise<void> {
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
  await page.goto(`/${s.organization.nick_name}${path}`);
}

test.afterAll(async () => {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
});

test('invite an agent and put them in a team', async ({ page }) => {
  const session = await signIn();
  await open(page, session, '/agents');
  await expect(page.getByRole('table')).toBeVisible();

  // Someone without an account is refused with the server's message.
  await page.getByRole('button', { name: 'Invite Agent' }).first().click();
  let dialog = page.getByRole('dialog', { name: 'Invite Agent' });
  await dialog.getByRole('textbox', { name: 'Email' }).fill('nobody@nowhere.test');
  await dialog.getByRole('button', { name: 'Send Invite' }).click();
  await expect(page.getByText('No account uses this email yet. Ask the person to sign up first, then invite them.')).toBeVisible();
  await dialog.getByRole('button', { name: 'Cancel' }).click();

  await page.getByRole('button', { name: 'Invite Agent' }).first().click();
  dialog = page.getByRole('dialog', { name: 'Invite Agent' });
  await dialog.getByRole('combobox', { name: 'Role' }).selectOption({ label: 'Agent' });
  await dialog.getByRole('textbox', { name: 'Email' }).fill('kenji@harbor.test');
  await dialog.getByRole('button', { name: 'Send Invite' }).click();
  await expect(dialog).toBeHidden();
  const row = page.getByRole('row').filter({ hasText: 'kenji@harbor.test' });
  await expect(row).toContainText('Agent');

  // Into a new team.
  await page.getByPlaceholder('New team, e.g. Flutter Team').fill('Escalations');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  const editor = page.getByRole('group', { name: 'Members of Escalations' });
  await editor.getByRole('searchbox', { name: 'Search agents' }).fill('kenji');
  await editor.getByRole('checkbox', { name: 'Kenji Sato · kenji@harbor.test' }).check();
  await editor.getByRole('button', { name: 'Save members' }).click();
  await expect(editor).toBeHidden();
  const team = page.getByRole('list', { name: 'Teams' }).getByRole('listitem').filter({ hasText: 'Escalations' });
  await expect(team).toContainText('Kenji Sato');
  await expect(team.getByRole('button', { name: 'Add or remove agents of Escalations' })).toHaveText('1');
});

test('a select field defined for tickets is offered by the form renderer', async ({ page }) => {
  const session = await signIn();
  await open(page, session, '/settings/ticket/custom-fields');
  await expect(page.getByText('Manage custom fields for tickets')).toBeVisible();

  await page.getByRole('button', { name: 'Add Field' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Field' });
  await dialog.getByPlaceholder('field_name').fill('tier');
  await dialog.getByPlaceholder('Display Label').fill('Tier');
  await dialog.getByRole('combobox', { name: 'Field Type' }).selectOption('select');
  const option = dialog.getByRole('textbox', { name: 'Option label' });
  await option.fill('Gold');
  await option.press('Enter');
  await option.fill('Silver Plus');
  await dialog.getByRole('button', { name: 'Add', exact: true }).click();
  await dialog.getByRole('button', { name: 'Create' }).click();
  await expect(dialog).toBeHidden();

  const listed = page.getByRole('list', { name: 'Custom fields' }).getByRole('listitem').filter({ hasText: 'Tier' });
  await expect(listed).toContainText('select');
  const preview = page.getByRole('region', { name: 'Form preview' });
  const select = preview.getByRole('combobox', { name: 'Tier' });
  await expect(select.getByRole('option')).toHaveText(['Select option', 'Gold', 'Silver Plus']);
  await select.selectOption({ label: 'Silver Plus' });
  await expect(select).toHaveValue('silver_plus');

  // Switched off, the field leaves the forms.
  await listed.getByRole('switch', { name: 'Active: Tier' }).click();
  await expect(preview).toBeHidden();
});
