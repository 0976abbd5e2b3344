import { expect, test, type Browser, type Page } from '@playwright/test';
import { organizationNamed, resetDemo, seed, signIn, type Organization, type Tokens } from './support/session';

const NICK = 'northwind';

/** A page of its own browser context, signed in as the user into northwind. */
async function pageAs(browser: Browser, username: string): Promise<{ page: Page; session: Tokens & { organization: Organization } }> {
  const signedIn = await signIn(username);
  const organization = organizationNamed(signedIn, NICK);
  const context = await browser.newContext();
  const page = await context.newPage();
  await seed(page, signedIn, organization);
  return { page, session: { access: signedIn.access, refresh: signedIn.refresh, organization } };
}

test.afterAll(resetDemo);

test('a permission given to a role opens the gated page for an agent holding it', async ({ browser }) => {
  const owner = await pageAs(browser, 'demo');
  const lena = await pageAs(browser, 'lena');

  // The owner takes every role permission away from Administrator, lena's role.
  await owner.page.goto(`/${NICK}/roles`);
  const table = owner.page.getByRole('table');
  await table.getByRole('link', { name: 'Edit Administrator' }).click();
  await expect(owner.page.getByRole('heading', { name: 'Edit Role' })).toBeVisible();
  await expect(owner.page.getByLabel('Role Name')).toHaveValue('Administrator');
  const selectRoles = owner.page.getByRole('switch', { name: 'Select all Roles' });
  await expect(selectRoles).toHaveAttribute('aria-checked', 'true');
  await selectRoles.click();
  await owner.page.getByRole('button', { name: 'Save Changes' }).click();
  await expect(owner.page).toHaveURL((url) => url.pathname === `/${NICK}/roles`);

  await lena.page.goto(`/${NICK}/roles`);
  await expect(lena.page.getByRole('heading', { name: 'Access Denied' })).toBeVisible();
  await expect(lena.page.getByText('role:read')).toBeVisible();

  // Back to the role: open the Roles group and give View Roles alone.
  await owner.page.getByRole('table').getByRole('link', { name: 'Edit Administrator' }).click();
  await owner.page.getByRole('button', { name: /^Roles/ }).click();
  await expect(owner.page.getByRole('button', { name: /^Roles/ })).toContainText('0/4');
  await owner.page.getByRole('switch', { name: 'View Roles' }).click();
  await expect(owner.page.getByRole('button', { name: /^Roles/ })).toContainText('1/4');
  await owner.page.getByRole('button', { name: 'Save Changes' }).click();
  await expect(owner.page).toHaveURL((url) => url.pathname === `/${NICK}/roles`);

  await lena.page.reload();
  await expect(lena.page.getByRole('table').getByRole('link', { name: 'Edit Administrator' })).toBeVisible();
  await expect(lena.page.getByRole('heading', { name: 'Access Denied' })).toHaveCount(0);
  // The server holds the same view: lena may read roles but still not change them.
  const lenaToken = lena.session.access;
  const admin = (await (
    await fetch(`${lena.session.organization.server_url}/api/roles/${lena.session.organization.id}?page=1&limit=10`, {
      headers: { Authorization: `Bearer ${lenaToken}` },
    })
  ).json()) as { data: { items: { id: string; name: string }[] } };
  const adminId = admin.data.items.find((r) => r.name === 'Administrator')!.id;
  const refused = await fetch(`${lena.session.organization.server_url}/api/roles/${lena.session.organization.id}/${adminId}`, {
    method: 'PUT',
    headers: { Authorization: `Bearer ${lenaToken}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Boss', description: '' }),
  });
  expect(refused.status).toBe(403);
  expect(((await refused.json()) as { message: string }).message).toBe('Your role does not allow update on role');
});
