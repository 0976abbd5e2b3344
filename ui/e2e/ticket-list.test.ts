import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';

// The ticket list against devserver (started by the Playwright config): live arrivals from
// another user, and the advanced dialog narrowing by status and custom field.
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

async function signIn(username: string): Promise<{ access: string; refresh: string; organizations: Organization[] }> {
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

test.beforeEach(async () => {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
});

async function orgToken(access: string, org: Organization): Promise<string> {
  const minted = await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${access}` } });
  return ((await minted.json()) as { token: string }).token;
}

async function call(org: Organization, token: string, method: string, path: string, body?: unknown): Promise<Record<string, unknown>> {
  const res = await fetch(`${org.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${org.id}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(res.status, `${method} ${path}`).toBeLessThan(300);
  return ((await res.json()) as { data: Record<string, unknown> }).data;
}

const tag = () => randomBytes(3).toString('hex');

test('a ticket created by another user appears at the top of the open list without a reload', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  const table = page.getByRole('region', { name: 'Ticket list' });
  await expect(table.getByRole('row').nth(1)).toBeVisible();
  let navigations = 0;
  page.on('framenavigated', (f) => {
    if (f === page.mainFrame()) navigations += 1;
  });

  const lena = await signIn('lena');
  const title = `Scanner jammed ${tag()}`;
  const created = await call(org, await orgToken(lena.access, org), 'POST', '/api/tickets', { title, priority: 2 });
  const number = String(created.ticket_number);

  const first = table.getByRole('row').nth(1);
  await expect(first.getByRole('button', { name: number, exact: true })).toBeVisible({ timeout: 10_000 });
  await expect(first).toContainText(title);
  expect(navigations).toBe(0);
});

test('the advanced dialog narrows the list by status and custom field', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  const token = await orgToken(demo.access, org);
  const t = tag();
  const field = await call(org, token, 'POST', '/api/custom-fields', {
    entity_type: 'ticket',
    name: `severity_${t}`,
    label: `Severity ${t}`,
    field_type: 'select',
    options: [
      { label: 'Sev One', value: 'sev_one', is_active: true },
      { label: 'Sev Two', value: 'sev_two', is_active: true },
    ],
  });
  const wanted = await call(org, token, 'POST', '/api/tickets', { title: `Wanted ${t}`, priority: 1 });
  const other = await call(org, token, 'POST', '/api/tickets', { title: `Other ${t}`, priority: 1 });
  await call(org, token, 'PUT', `/api/custom-field-values/ticket/${String(wanted.id)}`, [{ field_definition_id: field.id, value: 'sev_one' }]);
  await call(org, token, 'PUT', `/api/custom-field-values/ticket/${String(other.id)}`, [{ field_definition_id: field.id, value: 'sev_two' }]);
  const detail = await call(org, token, 'GET', `/api/tickets/${String(wanted.id)}`);
  const statuses = (await call(org, token, 'GET', '/api/ticket-status?page=1&limit=100')) as unknown as { items?: { id: string; name: string }[] } | { id: string; name: string }[];
  const list = Array.isArray(statuses) ? statuses : (statuses.items ?? []);
  const statusName = list.find((s) => s.id === detail.ticket_status_id)!.name;

  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  const table = page.getByRole('region', { name: 'Ticket list' });
  await expect(table.getByText(`Other ${t}`)).toBeVisible();

  await page.getByRole('button', { name: 'More options' }).click();
  await page.getByRole('menuitem', { name: 'Advanced' }).click();
  const dialog = page.getByRole('dialog', { name: 'Filters' });
  await dialog.getByRole('checkbox', { name: statusName, exact: true }).check();
  await dialog.getByRole('combobox', { name: 'Field 1' }).selectOption({ label: `Severity ${t}` });
  await dialog.getByRole('combobox', { name: 'Value 1' }).selectOption({ label: 'Sev One' });
  await dialog.getByRole('button', { name: 'Apply' }).click();

  await expect(dialog).toBeHidden();
  await expect(table.getByText(`Wanted ${t}`)).toBeVisible();
  await expect(table.getByText(`Other ${t}`)).toHaveCount(0);
  expect(new URL(page.url()).searchParams.get('ticket_status_ids')).toBe(String(detail.ticket_status_id));
});

test("a row's actions menu opens from the pointer and from the keyboard", async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  const table = page.getByRole('region', { name: 'Ticket list' });
  const row = table.getByRole('row').nth(1);
  const number = (await row.getByRole('button').first().textContent())!;
  const trigger = row.getByRole('button', { name: `Actions for ${number}` });
  await expect(trigger).toHaveAttribute('aria-haspopup', 'menu');
  await expect(trigger).toHaveAttribute('aria-expanded', 'false');

  await trigger.click();
  await expect(page.getByRole('menu')).toBeVisible();
  await expect(trigger).toHaveAttribute('aria-expanded', 'true');
  await page.getByRole('menuitem', { name: 'Edit' }).click();
  const dialog = page.getByRole('dialog', { name: 'Edit Ticket' });
  await expect(dialog).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();

  const next = table.getByRole('row').nth(2);
  const nextNumber = (await next.getByRole('button').first().textContent())!;
  await next.getByRole('button', { name: nextNumber, exact: true }).focus();
  await page.keyboard.press('Tab');
  const nextTrigger = next.getByRole('button', { name: `Actions for ${nextNumber}` });
  await expect(nextTrigger).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('menuitem', { name: 'Open' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('menu')).toBeHidden();
  await expect(nextTrigger).toBeFocused();
});
