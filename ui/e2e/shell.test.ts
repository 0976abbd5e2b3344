import { expect, test } from '@playwright/test';
import { seed, signIn, tenantToken, type Organization, type Session } from './support/session';

/** A ticket of the organization as its tenant server lists it. */
async function someTicket(s: Session, org: Organization): Promise<{ id: string; title: string; ticket_number: string }> {
  const token = await tenantToken(s, org);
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
