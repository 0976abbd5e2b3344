import { expect, test } from '@playwright/test';
import { ownedOrganization, seed, signIn, tenantToken, type Organization, type Tokens } from './support/session';

interface Session extends Tokens {
  org: Organization;
  orgToken: string;
}

/** Signs the demo user in and picks the workspace it owns. */
async function signInOwner(): Promise<Session> {
  const session = await signIn();
  // Deleting contacts takes a role with the delete right: the owner's.
  const org = ownedOrganization(session);
  return { access: session.access, refresh: session.refresh, org, orgToken: await tenantToken(session, org) };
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

test('a contact found by part of its e-mail shows its tickets and is deleted after confirming', async ({ page }) => {
  const session = await signInOwner();
  const { contact, email, tickets } = await contactWithTickets(session);
  await seed(page, session, session.org);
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
  await page
    .getByRole('table')
    .getByRole('button', { name: `Delete ${contact.name}` })
    .click();
  const confirm = page.getByRole('alertdialog');
  await expect(confirm).toContainText('Are you sure you want to delete this contact?');
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByRole('heading', { name: 'No Contacts Yet' })).toBeVisible();
  expect((await tenant(session, `/api/contacts/${contact.id}`)).status).toBe(404);
});
