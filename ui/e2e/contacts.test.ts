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
  // Deleting contacts takes a role with the delete right: the owner's.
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

interface ContactRow {
  id: string;
  name: string;
  emails: { email: string; is_primary: boolean }[];
}

/** A person with tickets and a second, non-primary e-mail address. */
async function contactWithTickets(s: Session) {
  const list = await tenant<{ items: ContactRow[] }>(s, '/api/contacts?types=0&page=1&limit=100');
  for (const c of list.data.items) {
    const second = c.emails.find((e) => !e.is_primary);
    if (!second) continue;
    const tickets = await tenant<{ items: { ticket_number: string; title: string }[] }>(s, `/api/tickets/contact/${c.id}?page=1&limit=100`);
    if (tickets.data.items.length > 0) return { contact: c, email: second.email, tickets: tickets.data.items };
  }
  throw new Error('devserver has no contact with tickets and a second e-mail');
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

test('a contact found by part of its e-mail shows its tickets and is deleted after confirming', async ({ page }) => {
  const session = await signIn();
  const { contact, email, tickets } = await contactWithTickets(session);
  await seed(page, session);
  const nick = session.org.nick_name;

  await page.goto(`/${nick}/contacts`);
  await expect(page).toHaveTitle('Contacts | Tavrix');
  await expect(page.getByText(/^Total: \d+$/)).toBeVisible();

  // Part of the second address, which the list itself does not show.
  const part = email.split('@')[0];
  await page.getByRole('searchbox', { name: 'Search contacts' }).fill(part);
  await expect(page).toHaveURL((url) => url.searchParams.get('q') === part && url.searchParams.get('page') === '1');
  const table = page.getByRole('table');
  await expect(table.getByRole('row')).toHaveCount(2);
  await table.getByRole('link', { name: contact.name }).click();

  await expect(page).toHaveURL((url) => url.pathname === `/${nick}/contacts/view` && url.searchParams.get('id') === contact.id);
  await expect(page.getByRole('heading', { name: contact.name })).toBeVisible();
  await expect(page.getByText('Total Tickets').locator('xpath=following-sibling::dd')).toHaveText(String(tickets.length));
  await page.getByRole('tab', { name: 'Tickets' }).click();
  await expect(page).toHaveURL((url) => url.searchParams.get('tab') === 'tickets');
  const ticketTable = page.getByRole('table', { name: 'Contact tickets' });
  await expect(ticketTable.getByRole('row')).toHaveCount(tickets.length + 1);
  await expect(ticketTable).toContainText(tickets[0].ticket_number);

  // Back to the search it came from, then delete.
  await page.getByRole('button', { name: 'Back to Contacts' }).click();
  await expect(page).toHaveURL((url) => url.pathname === `/${nick}/contacts` && url.searchParams.get('q') === part);
  await page.getByRole('table').getByRole('button', { name: `Delete ${contact.name}` }).click();
  const confirm = page.getByRole('alertdialog');
  await expect(confirm).toContainText('Are you sure you want to delete this contact?');
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByRole('heading', { name: 'No Contacts Yet' })).toBeVisible();
  expect((await tenant(session, `/api/contacts/${contact.id}`)).status).toBe(404);
});
