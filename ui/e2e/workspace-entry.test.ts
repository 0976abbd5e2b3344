import { expect, test } from '@playwright/test';
import { AUTH, organizationNamed, ownedOrganization, seed, signIn } from './support/session';

// Opening a workspace address directly (a link, a bookmark, Back) must show that organization's
// own data, or send a signed-out visitor to sign-in.

test('an organization opened by its address, never entered on this device, is made current first', async ({ page }) => {
  const session = await signIn('demo');
  const owned = ownedOrganization(session); // northwind
  const other = organizationNamed(session, 'harbor');
  // The device knows only harbor, as after working there.
  await seed(page, session, other);

  await page.goto(`/${owned.nick_name}/sla-policies`);
  await expect(page.getByRole('table').getByRole('row').filter({ hasText: 'Critical' })).toBeVisible();
  await expect(page.getByText('No SLA policies found')).toHaveCount(0);

  // The owner passes the page gates of the organization in the address.
  await page.goto(`/${owned.nick_name}/ticket-status`);
  await expect(page.getByRole('heading', { name: 'Access Denied' })).toHaveCount(0);
  await expect(page.getByRole('table')).toBeVisible();

  const stored = await page.evaluate((nick) => localStorage.getItem(`${nick}_organization`), owned.nick_name);
  expect(JSON.parse(stored ?? 'null')).toMatchObject({ id: owned.id, nick_name: owned.nick_name, server_url: owned.server_url });
  // Its own organization token is the current one.
  const claim = await page.evaluate(() => {
    const token = localStorage.getItem('app_access_token') ?? '';
    const part = token.split('.')[1] ?? '';
    try {
      return (JSON.parse(atob(part.replace(/-/g, '+').replace(/_/g, '/'))) as { org_id?: string }).org_id ?? null;
    } catch {
      return null;
    }
  });
  expect(claim?.toLowerCase()).toBe(owned.id.toLowerCase());

  // Back to the other organization by its address: its tickets, not an empty list.
  await page.goto(`/${other.nick_name}/tickets?filter=New`);
  await expect(
    page
      .getByRole('region', { name: 'Ticket list' })
      .getByRole('button', { name: /^HB-\d+$/ })
      .first(),
  ).toBeVisible();
});

test('an organization the user is not in shows "Organization not found"', async ({ page }) => {
  const session = await signIn('demo');
  await seed(page, session, ownedOrganization(session));
  await page.goto('/not-my-team/dashboard');
  await expect(page.getByRole('heading', { name: 'Organization not found' })).toBeVisible();
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toHaveCount(0);
});

test('after sign-out, Back and a bookmark of the workspace go to sign-in with the address to return to', async ({ page }) => {
  const session = await signIn('demo');
  const org = ownedOrganization(session);
  await seed(page, session, org);
  // Sign-in leaves for the authentication server's page; it only has to be reached.
  await page.route(`${AUTH}/oauth/authorize**`, (route) => route.fulfill({ contentType: 'text/html', body: '<h1>Sign in here</h1>' }));
  const visited: URL[] = [];
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) visited.push(new URL(frame.url()));
  });
  const signInPages = () => visited.filter((u) => u.pathname === '/login').map((u) => u.searchParams.get('next'));

  await page.goto(`/${org.nick_name}/tickets?filter=MyTickets`);
  // Sign-out replaces the page it happens on: Back goes to the one before.
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('link', { name: 'Dashboard' }).click();
  await page.waitForURL((url) => url.pathname === `/${org.nick_name}/dashboard`);
  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('menuitem', { name: 'Log out' }).click();
  await page.waitForURL((url) => url.pathname === '/');

  await page.goBack();
  await expect(page.getByRole('heading', { name: 'Sign in here' })).toBeVisible();
  expect(signInPages()).toEqual([`/${org.nick_name}/tickets?filter=MyTickets`]);

  await page.goto(`/${org.nick_name}/dashboard`);
  await expect(page.getByRole('heading', { name: 'Sign in here' })).toBeVisible();
  expect(signInPages()).toEqual([`/${org.nick_name}/tickets?filter=MyTickets`, `/${org.nick_name}/dashboard`]);
});
