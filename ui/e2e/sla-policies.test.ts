import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';

// The build points at devserver's default ports; the Playwright config starts it.
const AUTH = 'http://127.0.0.1:4800';
const REDIRECT = `http://127.0.0.1:${process.env.UI_PREVIEW_PORT ?? 4173}/auth/callback`;
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';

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

/** Signs the demo user in through the authorization page and picks the organization it owns. */
async function signIn(): Promise<Session> {
  const verifier = randomBytes(32).toString('base64url');
  const form = new URLSearchParams({
    response_type: 'code',
    client_id: 'tavrix-front',
    redirect_uri: REDIRECT,
    state: 'e2e',
    scope: 'openid profile',
    code_challenge: createHash('sha256').update(verifier).digest('base64url'),
    code_challenge_method: 'S256',
    username: 'demo',
    password: process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo',
  });
  const authorize = await fetch(`${AUTH}/oauth/authorize`, { method: 'POST', body: form, redirect: 'manual' });
  const code = new URL(authorize.headers.get('location') ?? 'x:/').searchParams.get('code');
  if (!code) throw new Error(`sign-in failed with ${authorize.status}`);
  const token = await fetch(`${AUTH}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: REDIRECT, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  const dir = await fetch(`${AUTH}/api/organization/app/${APP_ID}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  const owned = ((await dir.json()) as { data: Organization[] }).data.find((o) => o.is_owner === true);
  if (!owned) throw new Error('the demo user owns no organization');
  return { access: tokens.access_token, refresh: tokens.refresh_token, organization: owned };
}

async function seed(page: Page, s: Session): Promise<void> {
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
}

/** A request on the organization's tenant server with the user's access token. */
async function tenant(s: Session, path: string, init: { method?: string; body?: unknown } = {}) {
  const sep = path.includes('?') ? '&' : '?';
  const res = await fetch(`${s.organization.server_url}${path}${sep}organization_id=${s.organization.id}`, {
    method: init.method ?? 'GET',
    headers: { Authorization: `Bearer ${s.access}`, 'Content-Type': 'application/json' },
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
  return (await res.json()) as { success: boolean; data: Record<string, unknown> };
}

test.afterAll(async () => {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
});

test('a new policy is listed and a new ticket of its priority carries its clocks', async ({ page }) => {
  const session = await signIn();
  await seed(page, session);
  await page.goto(`/${session.organization.nick_name}/sla-policies`);
  await expect(page).toHaveTitle('SLA Policies | Tavrix');
  const table = page.getByRole('table');
  await expect(table.getByRole('row').filter({ hasText: 'Critical' })).toContainText('15 minutes');
  await expect(page.getByText('Total: 4')).toBeVisible();

  await page.getByRole('button', { name: 'Create', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Create SLA Policy' });
  await dialog.getByLabel('Name').fill('E2E Urgent');
  await dialog.getByLabel('Priority').selectOption({ label: 'Urgent' });
  await dialog.getByLabel('First Response Time', { exact: true }).fill('5');
  await dialog.getByLabel('Resolution Time', { exact: true }).fill('1');
  await dialog.getByLabel('Resolution Time unit').selectOption({ label: 'Hours' });
  await dialog.getByLabel('Warn before breach').fill('2');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
  const row = table.getByRole('row').filter({ hasText: 'E2E Urgent' });
  await expect(row).toContainText('Urgent');
  await expect(row).toContainText('5 minutes');
  await expect(row).toContainText('1 hour');
  await expect(page.getByText('Total: 5')).toBeVisible();

  // The newest policy of a priority applies to the tickets opened after it.
  const created = await tenant(session, '/api/tickets', { method: 'POST', body: { title: 'E2E clock check', priority: 3 } });
  const ticket = (await tenant(session, `/api/tickets/${String(created.data.id)}`)).data;
  expect(ticket).toMatchObject({
    sla_policy_name: 'E2E Urgent',
    sla_response_status: 'running',
    sla_response_target_minutes: 5,
    sla_resolution_status: 'running',
    sla_resolution_target_minutes: 60,
  });

  // Editing shows whole hours in hours; then the policy goes again.
  await row.getByRole('button', { name: 'Edit E2E Urgent' }).click();
  const edit = page.getByRole('dialog', { name: 'Edit SLA Policy' });
  await expect(edit.getByLabel('Resolution Time', { exact: true })).toHaveValue('1');
  await expect(edit.getByLabel('Resolution Time unit')).toHaveValue('hours');
  await expect(edit.getByLabel('Warn before breach')).toHaveValue('2');
  await edit.getByRole('button', { name: 'Cancel' }).click();
  await row.getByRole('button', { name: 'Delete E2E Urgent' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await expect(table.getByRole('row').filter({ hasText: 'E2E Urgent' })).toHaveCount(0);
  expect((await tenant(session, `/api/tickets/${String(created.data.id)}`)).data).toMatchObject({ sla_policy_name: 'Critical', sla_response_target_minutes: 15 });
});
