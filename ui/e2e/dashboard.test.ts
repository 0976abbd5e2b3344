import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';

// The build points at devserver's default ports; the Playwright config starts it.
const AUTH = 'http://127.0.0.1:4800';
const REDIRECT = `http://127.0.0.1:${process.env.UI_PREVIEW_PORT ?? 4173}/auth/callback`;
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';
const PASSWORD = process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo';

interface Organization {
  id: string;
  nick_name: string;
  server_url: string;
  [member: string]: unknown;
}

interface Session {
  access: string;
  refresh: string;
  org: Organization;
  orgToken: string;
}

/** Signs the demo user in through devserver's authorization page and picks the workspace it owns. */
async function signIn(): Promise<Session> {
  const verifier = randomBytes(32).toString('base64url');
  const form = new URLSearchParams({
    response_type: 'code',
    client_id: 'tavrix-front',
    redirect_uri: REDIRECT,
    state: randomBytes(8).toString('hex'),
    scope: 'openid profile',
    code_challenge: createHash('sha256').update(verifier).digest('base64url'),
    code_challenge_method: 'S256',
    username: 'demo',
    password: PASSWORD,
  });
  const authorize = await fetch(`${AUTH}/oauth/authorize`, { method: 'POST', body: form, redirect: 'manual' });
  const location = authorize.headers.get('location');
  const code = location ? new URL(location).searchParams.get('code') : null;
  if (!code) throw new Error(`sign-in answered ${authorize.status}`);
  const token = await fetch(`${AUTH}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: REDIRECT, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  const directory = await fetch(`${AUTH}/api/organization/app/${APP_ID}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  const orgs = ((await directory.json()) as { data: Organization[] }).data;
  // The owner sees the decision report of the whole organization.
  const org = orgs.find((o) => o.is_owner === true);
  if (!org) throw new Error('the demo user owns no organization');
  const mint = await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  const { token: orgToken } = (await mint.json()) as { token: string };
  return { access: tokens.access_token, refresh: tokens.refresh_token, org, orgToken };
}

async function tenant<T>(s: Session, path: string): Promise<{ status: number; data: T }> {
  const sep = path.includes('?') ? '&' : '?';
  const res = await fetch(`${s.org.server_url}${path}${sep}organization_id=${s.org.id}`, { headers: { Authorization: `Bearer ${s.orgToken}` } });
  const body = (await res.json()) as { data: T };
  return { status: res.status, data: body.data };
}

async function seed(page: Page, s: Session): Promise<void> {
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
    { access: s.access, refresh: s.refresh, org: s.org },
  );
}

test('the dashboard counts what the ticket lists hold, and its breach tile opens the matching list', async ({ page }) => {
  const session = await signIn();
  await seed(page, session);
  const nick = session.org.nick_name;
  const counts = (await tenant<Record<string, number>>(session, '/api/tickets/counts')).data;

  await page.goto(`/${nick}/dashboard`);
  await expect(page).toHaveTitle('Dashboard | Tavrix');
  const overview = page.getByRole('region', { name: 'Organization Overview' });
  await expect(overview.getByRole('link', { name: `Total ${counts.all_tickets}` })).toBeVisible();
  for (const [label, key] of [['Open', 'open'], ['Pending', 'pending'], ['Closed', 'closed']] as const) {
    await expect(overview.getByRole('link', { name: `${label} ${counts[key]}` })).toHaveAttribute('href', `/${nick}/tickets?filter=${label}`);
  }

  const decision = page.getByRole('region', { name: 'Decision report' });
  await expect(decision.getByText('Whole organization')).toBeVisible();
  await expect(decision.getByRole('link', { name: `Active ${counts.all_active}` })).toBeVisible();
  await expect(decision.getByRole('link', { name: `Unassigned ${counts.new}` })).toBeVisible();
  const breached = (await tenant<{ pagination: { total: number } }>(session, '/api/tickets?page=1&limit=1&filter_type=open&sla_breached=any')).data;
  const tile = decision.getByRole('link', { name: new RegExp(`^SLA breached ${breached.pagination.total} \\d+ response · \\d+ resolution$`) });
  await tile.click();
  await expect(page).toHaveURL(
    (url) => url.pathname === `/${nick}/tickets` && url.searchParams.get('filter') === 'AllActive' && url.searchParams.get('sla_breached') === 'all',
  );
});

test('a recent ticket opens from the dashboard by keyboard', async ({ page }) => {
  const session = await signIn();
  await seed(page, session);
  const nick = session.org.nick_name;
  const board = (await tenant<{ recent_tickets: { id: string; ticket_number: string }[] }>(session, '/api/dashboard')).data;
  const newest = board.recent_tickets[0];

  await page.goto(`/${nick}/dashboard`);
  const recent = page.getByRole('region', { name: 'Recent Tickets' });
  await recent.getByRole('searchbox', { name: 'Search tickets' }).fill(newest.ticket_number);
  const row = recent.getByRole('row', { name: new RegExp(`^${newest.ticket_number} `) });
  await row.focus();
  await page.keyboard.press('Enter');
  await expect(page).toHaveURL((url) => url.pathname === `/${nick}/tickets/${newest.id}`);
});
