import { expect, test, type Page } from '@playwright/test';

// The build points at devserver's default ports; the Playwright config starts it.
const AUTH = 'http://127.0.0.1:4800';
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';
const PASSWORD = process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo';

interface Organization {
  id: string;
  nick_name: string;
}

/** The directory as devserver answers it for the page's stored access token. */
async function directoryOf(page: Page): Promise<Organization[]> {
  const access = await page.evaluate(() => localStorage.getItem('access_token'));
  expect(access).toBeTruthy();
  const res = await fetch(`${AUTH}/api/organization/app/${APP_ID}`, { headers: { Authorization: `Bearer ${access}` } });
  return ((await res.json()) as { data: Organization[] }).data;
}

/** From "/login" through devserver's authorization page back into the application. */
async function signInThroughTheBrowser(page: Page, next?: string): Promise<void> {
  await page.goto(next ? `/login?next=${encodeURIComponent(next)}` : '/login');
  await page.waitForURL((url) => url.origin === AUTH && url.pathname === '/oauth/authorize');
  await page.getByLabel('Username or e-mail').fill('demo');
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign in' }).click();
}

test('signing in through the authorization page opens the first organization, and the start page goes back there', async ({ page }) => {
  await signInThroughTheBrowser(page);
  await page.waitForURL(/\/[^/]+\/dashboard$/);

  const organizations = await directoryOf(page);
  expect(organizations.length).toBeGreaterThan(1);
  const [first, second] = organizations;
  expect(new URL(page.url()).pathname).toBe(`/${first.nick_name}/dashboard`);
  const stored = await page.evaluate((nick) => JSON.parse(localStorage.getItem(`${nick}_organization`) ?? 'null'), first.nick_name);
  expect(stored).toMatchObject({ id: first.id, nick_name: first.nick_name });
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem('user') ?? 'null'))).toMatchObject({ username: 'demo' });
  // The pending flow is spent.
  expect(await page.evaluate(() => Object.keys(sessionStorage).filter((k) => k.startsWith('oauth:flow:')))).toEqual([]);

  // The start page opens the organization this device keeps, here the second one.
  await page.evaluate(
    ([a, b]) => {
      localStorage.removeItem(`${a.nick_name}_organization`);
      localStorage.setItem(`${b.nick_name}_organization`, JSON.stringify(b));
    },
    [first, second],
  );
  await page.goto('/');
  await page.getByRole('button', { name: 'Go to Dashboard' }).first().click();
  await page.waitForURL(`**/${second.nick_name}/dashboard`);
});

test('a safe next path is opened after sign-in, another site is not', async ({ page }) => {
  await signInThroughTheBrowser(page, '//evil.example/steal');
  await page.waitForURL(/\/[^/]+\/dashboard$/);
  expect(page.url()).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/[^/]+\/dashboard$/);

  const [first] = await directoryOf(page);
  await page.evaluate(() => localStorage.clear());
  await signInThroughTheBrowser(page, `/${first.nick_name}/tickets`);
  await page.waitForURL(`**/${first.nick_name}/tickets`);
});

test('signing out lands on the start page and keeps the organization records', async ({ page }) => {
  await signInThroughTheBrowser(page);
  await page.waitForURL(/\/[^/]+\/dashboard$/);
  const nick = new URL(page.url()).pathname.split('/')[1];

  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('menuitem', { name: 'Log out' }).click();
  await page.waitForURL((url) => url.pathname === '/');

  await expect(page.getByRole('button', { name: 'Sign In' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Get Started Now' })).toBeVisible();
  const left = await page.evaluate((n) => ({
    access: localStorage.getItem('access_token'),
    refresh: localStorage.getItem('refresh_token'),
    user: localStorage.getItem('user'),
    record: localStorage.getItem(`${n}_organization`),
  }), nick);
  expect(left).toMatchObject({ access: null, refresh: null, user: null });
  expect(JSON.parse(left.record ?? 'null')).toMatchObject({ nick_name: nick });
});

test('a callback whose state was never issued says so and offers a new start', async ({ page }) => {
  await page.goto('/auth/callback?code=anything&state=never-issued');
  await expect(page.getByRole('heading', { name: 'Sign-in failed' })).toBeVisible();
  await expect(page.getByRole('alert')).toHaveText('Login state expired or unknown — please try again');
  await expect(page.getByRole('link', { name: 'Try again' })).toHaveAttribute('href', '/login');
});
