import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';

// The live ticket hub against devserver (started by the Playwright config): events from another
// user reach an open workspace, and a dropped socket comes back within the back-off.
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

/** The page's hub log lines, each with the time it was seen. */
function hubLog(page: Page): { text: string; at: number }[] {
  const lines: { text: string; at: number }[] = [];
  page.on('console', (m) => {
    if (m.text().startsWith('[TicketHub]')) lines.push({ text: m.text(), at: Date.now() });
  });
  return lines;
}
const connections = (lines: { text: string }[]) => lines.filter((l) => l.text === '[TicketHub] Connected').length;

test.beforeEach(async () => {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
});

test('a ticket another user creates raises a toast and a list entry in the open workspace', async ({ page }) => {
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  const log = hubLog(page);
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/ticket-status`);
  await expect.poll(() => connections(log)).toBe(1);

  const lena = await signIn('lena');
  const minted = await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${lena.access}` } });
  const lenaToken = ((await minted.json()) as { token: string }).token;
  const title = `Printer on fire ${randomBytes(3).toString('hex')}`;
  const created = await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${lenaToken}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ title, priority: 1 }),
  });
  expect(created.status).toBe(201);
  const number = ((await created.json()) as { data: { ticket_number: string } }).data.ticket_number;

  const toast = page.getByRole('status').filter({ hasText: `New ticket ${number}` });
  await expect(toast).toBeVisible();
  await expect(toast).toContainText(title);

  await page.getByRole('button', { name: /^Notifications, \d+ unread$/ }).click();
  const panel = page.getByRole('region', { name: 'Notifications' });
  await expect(panel.getByRole('listitem').filter({ hasText: `New ticket ${number}` })).toBeVisible();
});

test('closing every socket on the server leads to a reconnect within the first back-off step', async ({ page }) => {
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  const log = hubLog(page);
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/ticket-status`);
  await expect.poll(() => connections(log)).toBe(1);

  const closedAt = Date.now();
  expect((await fetch(`${org.server_url}/__test__/close-sockets`, { method: 'POST' })).status).toBe(200);
  await expect.poll(() => log.some((l) => /^\[TicketHub\] Closed \(code 1012(: .+)?\), retry #1$/.test(l.text))).toBe(true);
  await expect.poll(() => connections(log), { timeout: 5000 }).toBe(2);
  // The first retry waits 1 to 2 s; allow for the round trips around it.
  const reconnected = log.filter((l) => l.text === '[TicketHub] Connected')[1].at;
  expect(reconnected - closedAt).toBeGreaterThanOrEqual(900);
  expect(reconnected - closedAt).toBeLessThan(3500);
});
