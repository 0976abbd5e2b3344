import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';

// The build points at devserver's default ports; the Playwright config starts it.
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

interface Session {
  access: string;
  refresh: string;
  organizations: Organization[];
}

/** Signs the demo user in through devserver's authorization page and token endpoint. */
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
  const organizations = ((await directory.json()) as { data: Organization[] }).data;
  return { access: tokens.access_token, refresh: tokens.refresh_token, organizations };
}

/** A ticket of the organization as its tenant server lists it. */
async function someTicket(s: Session, org: Organization): Promise<{ id: string; title: string; ticket_number: string }> {
  const mint = await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, {
    headers: { Authorization: `Bearer ${s.access}` },
  });
  const { token } = (await mint.json()) as { token: string };
  const list = await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}&page=1&limit=10&filter_type=all`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const body = (await list.json()) as { data?: { items?: Array<{ id: string; title: string; ticket_number: string }> } };
  const items = body.data?.items;
  if (!items) throw new Error(`ticket list answered ${list.status}: ${JSON.stringify(body)}`);
  const ticket = items.find((t) => t.title && t.title.length > 8);
  if (!ticket) throw new Error('devserver listed no ticket with a title');
  return ticket;
}

/** Seeds the session the way a finished sign-in leaves it, once per test. */
async function seed(page: Page, s: Session, org: Organization): Promise<void> {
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

test('a signed-in user works in the workspace: sidebar, switcher and the search palette', async ({ page }) => {
  const session = await signIn();
  expect(session.organizations.length).toBeGreaterThanOrEqual(2);
  // The workspace the demo user owns; the other one lists the user as an agent.
  const org = session.organizations.find((o) => o.is_owner === true) ?? session.organizations[0];
  const other = session.organizations.find((o) => o !== org)!;
  const ticket = await someTicket(session, org);
  await seed(page, session, org);

  await page.goto(`/${org.nick_name}/dashboard`);
  await expect(page).toHaveTitle('Dashboard | Tavrix');
  const sidebar = page.getByRole('navigation', { name: 'Main navigation' });
  await expect(sidebar).toBeVisible();
  for (const label of ['Dashboard', 'Tickets', 'Contacts', 'Orgs', 'Reports', 'Settings']) {
    await expect(sidebar.getByRole('link', { name: label })).toBeVisible();
  }
  await expect(sidebar.getByRole('link', { name: 'Dashboard' })).toHaveAttribute('aria-current', 'page');

  // The switcher lists every organization of the directory, the current one checked.
  await page.getByRole('button', { name: `Organization: ${org.name}` }).click();
  const menu = page.getByRole('menu', { name: 'Organizations' });
  await expect(menu.getByRole('menuitem').filter({ hasText: org.name })).toContainText(org.nick_name);
  await expect(menu.getByRole('menuitem').filter({ hasText: other.name })).toContainText(other.nick_name);
  await expect(menu.getByRole('menuitem').filter({ hasText: org.name }).getByLabel('Current organization')).toBeVisible();
  await expect(menu.getByRole('menuitem', { name: 'Add Organization' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(menu).toBeHidden();

  // ⌘K / Ctrl+K opens the palette; the ticket is found by its title on the tenant server.
  await page.keyboard.press('ControlOrMeta+k');
  const input = page.getByRole('combobox', { name: 'Search' });
  await expect(input).toBeFocused();
  await input.fill(ticket.title);
  const tickets = page.getByRole('group', { name: 'Tickets' });
  const option = tickets.getByRole('option').filter({ hasText: ticket.ticket_number });
  await expect(option).toContainText(ticket.title);
  await option.hover();
  await page.keyboard.press('Enter');
  await expect(input).toBeHidden();
  await expect(page).toHaveURL((url) => url.pathname === `/${org.nick_name}/tickets/${ticket.id}` && url.searchParams.get('title') === ticket.title);
  // The ticket's id is a UUID, which never becomes a crumb.
  await expect(page.getByRole('navigation', { name: 'Breadcrumb' })).toHaveText('Tickets');
  await expect(page).toHaveTitle('Ticket | Tavrix');
});

test('an unknown path shows the 404 page', async ({ page }) => {
  await page.goto('/no/such/page/here');
  await expect(page.getByRole('heading', { name: 'Page not found' })).toBeVisible();
  await expect(page.getByText('404', { exact: true })).toBeVisible();
  await page.getByRole('button', { name: 'Home' }).click();
  await expect(page).toHaveURL((url) => url.pathname === '/');
});
