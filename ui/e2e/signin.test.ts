import { expect, test, type Page } from '@playwright/test';
import { AUTH, directory, PASSWORD, type Organization } from './support/session';

/** The directory as devserver answers it for the page's stored access token. */
async function directoryOf(page: Page): Promise<Organization[]> {
  const access = await page.evaluate(() => localStorage.getItem('access_token'));
  expect(access).toBeTruthy();
  return directory(access ?? '');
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
  const left = await page.evaluate(
    (n) => ({
      access: localStorage.getItem('access_token'),
      refresh: localStorage.getItem('refresh_token'),
      user: localStorage.getItem('user'),
      record: localStorage.getItem(`${n}_organization`),
    }),
    nick,
  );
  expect(left).toMatchObject({ access: null, refresh: null, user: null });
  expect(JSON.parse(left.record ?? 'null')).toMatchObject({ nick_name: nick });
});

test('a callback whose state was never issued says so and offers a new start', async ({ page }) => {
  await page.goto('/auth/callback?code=anything&state=never-issued');
  await expect(page.getByRole('heading', { name: 'Sign-in failed' })).toBeVisible();
  await expect(page.getByRole('alert')).toHaveText('Login state expired or unknown — please try again');
  await expect(page.getByRole('link', { name: 'Try again' })).toHaveAttribute('href', '/login');
});

/** A new, verified account that belongs to no organization. */
async function newAccount(): Promise<{ username: string; password: string; email: string }> {
  const tag = `${Date.now().toString(36)}${Math.floor(Math.random() * 1e6).toString(36)}`;
  const account = { username: `e2e-${tag}`, password: 'correct-horse-42', email: `e2e-${tag}@tavrix.test` };
  const register = await fetch(`${AUTH}/api/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ first_name: 'Eve', last_name: 'Tester', ...account }),
  });
  const { data } = (await register.json()) as { data: { user_id: string } };
  const mailbox = await fetch(`${AUTH}/dev/mailbox.json?to=${encodeURIComponent(account.email)}`);
  const [mail] = ((await mailbox.json()) as { data: { body: string }[] }).data;
  const otp = /\b(\d{6})\b/.exec(mail.body)?.[1];
  const verify = await fetch(`${AUTH}/api/auth/verify-otp`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ user_id: data.user_id, otp }),
  });
  expect(verify.status).toBe(200);
  return account;
}

test('a user without organizations is brought to creation and lands on the new organization', async ({ page }) => {
  const account = await newAccount();
  await page.goto('/login');
  await page.waitForURL((url) => url.origin === AUTH);
  await page.getByLabel('Username or e-mail').fill(account.username);
  await page.getByLabel('Password').fill(account.password);
  await page.getByRole('button', { name: 'Sign in' }).click();
  await page.waitForURL('**/organization/create');

  await expect(page.getByLabel('Email')).toHaveValue(account.email);
  await expect(page.getByLabel('Address Type')).not.toHaveValue('');
  const nick = `o${Date.now().toString(36)}`.slice(0, 12);
  await page.getByLabel('Nick Name').fill('abc');
  await page.getByLabel('Organization Name').fill('Evening Support');
  await page.getByRole('button', { name: 'Create Organization' }).click();
  await expect(page.getByText('Nick Name must be 4 to 20 characters')).toBeVisible();
  await expect(page.getByText('Country is required')).toBeVisible();

  await page.getByLabel('Nick Name').fill(nick);
  const country = page.getByLabel('Country');
  const firstCountry = await country.locator('option').nth(1).getAttribute('value');
  await country.selectOption(firstCountry!);
  await page.getByLabel('City').fill('Springfield');
  await page.getByRole('button', { name: 'Create Organization' }).click();
  await page.waitForURL(`**/${nick}/dashboard`);
  const record = await page.evaluate((n) => JSON.parse(localStorage.getItem(`${n}_organization`) ?? 'null'), nick);
  expect(record).toMatchObject({ nick_name: nick, name: 'Evening Support' });
});
