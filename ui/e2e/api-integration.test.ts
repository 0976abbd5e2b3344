import { expect, test } from '@playwright/test';
import { expectAccessibleInBothSchemes } from './support/accessibility';
import { organizationNamed, resetDemo, seed, signIn, tenantToken } from './support/session';

// API tokens issued on the API Integration screen, used from outside the application by plain HTTP.
test.beforeEach(resetDemo);

test('a token with only the ticket permissions creates a ticket that arrives live, cannot create a contact, and is refused once revoked', async ({
  page,
}, info) => {
  // Three accessibility sweeps of a long screen: room for a loaded machine.
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = organizationNamed(demo, 'northwind');
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/settings/api-integration`);
  await expect(page.getByRole('heading', { name: 'API Integration', level: 1 })).toBeVisible();
  await expect(page.getByText('No API tokens yet. Generate one above to get started.')).toBeVisible();
  await expect(page.getByRole('region', { name: 'API Reference' }).getByText(`${org.server_url}/api/v1/tickets`, { exact: true })).toBeVisible();
  await expectAccessibleInBothSchemes(page, info, 'api-integration-empty');

  // The whole issue from the keyboard: name, two permissions ticked with Space, Enter generates.
  const name = page.getByRole('textbox', { name: 'Token name' });
  await name.focus();
  await page.keyboard.type('Shop backend');
  for (const caption of ['Read tickets', 'Write tickets']) {
    await page.getByRole('checkbox', { name: new RegExp(`^${caption}`) }).focus();
    await page.keyboard.press('Space');
  }
  await expect(page.getByText('2 permissions selected')).toBeVisible();
  await name.focus();
  await page.keyboard.press('Enter');
  const reveal = page.getByRole('dialog', { name: 'Copy your API token now' });
  await expect(reveal).toBeVisible();
  const secret = (await reveal.getByLabel('API token', { exact: true }).textContent())!.trim();
  expect(secret).toMatch(/^tvx_/);
  await expectAccessibleInBothSchemes(page, info, 'api-integration-reveal');
  await page.keyboard.press('Escape');
  await expect(reveal).toBeHidden();
  const row = page.getByRole('table', { name: 'API tokens' }).getByRole('row').filter({ hasText: 'Shop backend' });
  await expect(row).toContainText('Read tickets');
  await expect(row).toContainText('Write tickets');
  await expect(row).toContainText('Active');
  await expect(page.getByText(secret)).toHaveCount(0);
  await expectAccessibleInBothSchemes(page, info, 'api-integration-list');

  const api = (method: string, path: string, body: unknown) =>
    fetch(`${org.server_url}${path}`, {
      method,
      headers: { Authorization: `Bearer ${secret}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });

  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  const list = page.getByRole('region', { name: 'Ticket list' });
  await expect(list.getByRole('row').nth(1)).toBeVisible();
  const title = `Order arrived damaged ${Date.now()}`;
  const created = await api('POST', '/api/v1/tickets', { title, priority: 2 });
  expect(created.status).toBe(201);
  const number = ((await created.json()) as { data: { ticket_number: string } }).data.ticket_number;
  const first = list.getByRole('row').nth(1);
  await expect(first.getByRole('button', { name: number, exact: true })).toBeVisible({ timeout: 10_000 });
  await expect(first).toContainText(title);

  const contact = await api('POST', '/api/v1/contacts', { first_name: 'Amira' });
  expect(contact.status).toBe(403);
  expect(((await contact.json()) as { message: string }).message).toContain('desk.contacts.write');

  await page.goto(`/${org.nick_name}/settings/api-integration`);
  await row.getByRole('button', { name: 'Revoke Shop backend' }).click();
  const confirm = page.getByRole('alertdialog', { name: 'Revoke API token' });
  await confirm.getByRole('button', { name: 'Revoke' }).click();
  await expect(row).toContainText('Revoked');
  await expect(row.getByRole('button')).toHaveCount(0);
  const refused = await api('POST', '/api/v1/tickets', { title: 'After revoking' });
  expect(refused.status).toBe(401);
});

test('at a narrow width tokens show as cards and the screen passes the checks', async ({ page }, info) => {
  // Two accessibility sweeps, each in both schemes: near 30 s on a loaded machine.
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 420, height: 900 });
  const demo = await signIn('demo');
  const org = organizationNamed(demo, 'northwind');
  const issued = await fetch(`${org.server_url}/api/organizations/${org.id}/api-tokens`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${await tenantToken(demo, org)}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Phone line', scopes: ['desk.tickets.read', 'desk.contacts.read', 'desk.metadata.read', 'desk.knowledge.read'] }),
  });
  expect(issued.status).toBe(201);
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/settings/api-integration`);
  const card = page.getByRole('list', { name: 'API tokens' }).getByRole('listitem');
  await expect(card).toHaveCount(1);
  await expect(card).toContainText('+1 more');
  await card.getByRole('button', { name: 'Edit permissions of Phone line' }).click();
  await expect(page.getByRole('dialog', { name: 'Permissions for Phone line' })).toBeVisible();
  await expectAccessibleInBothSchemes(page, info, 'api-integration-narrow-permissions');
  await page.keyboard.press('Escape');
  await card.scrollIntoViewIfNeeded();
  await expectAccessibleInBothSchemes(page, info, 'api-integration-narrow');
});
