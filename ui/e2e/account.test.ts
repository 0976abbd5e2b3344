import { randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';
import { AUTH, PASSWORD, resetDemo, seed, signIn } from './support/session';

/** The newest code devserver mailed to `to`. */
async function mailedCode(to: string): Promise<string> {
  const res = await fetch(`${AUTH}/dev/mailbox.json?to=${encodeURIComponent(to)}`);
  const [mail] = ((await res.json()) as { data: { body: string }[] }).data;
  const code = /\b(\d{6})\b/.exec(mail?.body ?? '')?.[1];
  if (!code) throw new Error(`no code mailed to ${to}`);
  return code;
}

function fresh(prefix: string) {
  const tag = randomBytes(4).toString('hex');
  return { username: `${prefix}${tag}`, email: `${prefix}${tag}@example.test` };
}

async function typeCode(page: Page, code: string) {
  await page.getByLabel('Digit 1').click();
  await page.keyboard.type(code);
}

test('sign up, enter the mailed code and land signed in', async ({ page }) => {
  const who = fresh('nia');
  await page.goto('/signup');
  await expect(page).toHaveTitle('Sign Up | Tavrix');
  await page.getByLabel('First Name').fill('Nia');
  await page.getByLabel('Last Name').fill('Long');
  await page.getByLabel('Username').fill(who.username);
  await page.getByLabel('Email').fill(who.email);
  await page.getByLabel('Password', { exact: true }).fill('Long-enough-1');
  await page.getByLabel('Confirm Password').fill('Long-enough-1');
  // The country list from the keyboard: open, search, choose.
  await page.getByLabel('country', { exact: true }).focus();
  await page.keyboard.press('Enter');
  await page.keyboard.type('united kingdom');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(page.getByLabel('country', { exact: true })).toBeFocused();
  await expect(page.getByText('+44', { exact: true })).toBeVisible();
  await page.getByLabel('Phone Number').fill('7700900123');
  const registered = page.waitForResponse((r) => r.url().endsWith('/api/auth/register'));
  await page.getByRole('button', { name: 'Sign Up' }).click();
  const answer = (await (await registered).json()) as { data: { user_id: string } };
  await expect(page.getByText('Signup successful!')).toBeVisible();

  await page.goto(`/otp?email=${encodeURIComponent(who.email)}&type=signup&user_id=${answer.data.user_id}`);
  await expect(page.getByText(`${who.email.slice(0, 2)}${'*'.repeat(who.email.indexOf('@') - 2)}@example.test`)).toBeVisible();
  await typeCode(page, await mailedCode(who.email));
  await page.keyboard.press('Enter');
  // A new account has no organization yet: signed in, it is asked to create one.
  await expect(page).toHaveURL(/\/organization\/create$/);
  expect(await page.evaluate(() => !!localStorage.getItem('access_token') && !!localStorage.getItem('refresh_token'))).toBe(true);
});

test('a wrong code is refused with the server text and Verify stays usable', async ({ page }) => {
  const who = fresh('otp');
  const reg = await fetch(`${AUTH}/api/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ first_name: 'O', last_name: 'T', username: who.username, email: who.email, password: 'Long-enough-1' }),
  });
  const { data } = (await reg.json()) as { data: { user_id: string } };
  const code = await mailedCode(who.email);
  await page.goto(`/otp?email=${encodeURIComponent(who.email)}&type=signup&user_id=${data.user_id}`);
  await typeCode(page, code === '000000' ? '111111' : '000000');
  await page.getByRole('button', { name: 'Verify' }).click();
  await expect(page.getByRole('alert')).toHaveText('The code is invalid or has expired');
  await expect(page.getByRole('button', { name: 'Verify' })).toBeEnabled();
});

test('reset a forgotten password, then sign in with the new one; the old one is refused', async ({ page }) => {
  const who = fresh('rae');
  await fetch(`${AUTH}/api/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ first_name: 'Rae', last_name: 'Stone', username: who.username, email: who.email, password: 'Old-pass-123' }),
  });
  // devserver spaces codes 30 seconds apart; move its clock past the sign-up code.
  await fetch(`${AUTH}/__test__/clock`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ advance_ms: 31_000 }) });

  await page.goto(`/forgot-password?email=${encodeURIComponent(who.email)}`);
  await page.getByRole('button', { name: 'Send OTP' }).click();
  await expect(page).toHaveURL(/\/reset-password\?email=/);
  await expect(page.getByLabel('Email')).toHaveValue(who.email);
  await page.getByLabel('OTP').fill(await mailedCode(who.email));
  await page.getByLabel('New password').fill('New-pass-456');
  await page.getByLabel('Confirm password').fill('New-pass-456');
  await page.getByRole('button', { name: 'Reset password' }).click();

  // "/login" leaves for the authentication server's sign-in page.
  await expect(page.getByRole('heading', { name: 'Sign in' })).toBeVisible();
  await page.getByLabel('Username or e-mail').fill(who.username);
  await page.getByLabel('Password').fill('Old-pass-123');
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  await expect(page.getByRole('alert')).toBeVisible();
  await page.getByLabel('Password').fill('New-pass-456');
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  await expect(page).toHaveURL(/\/organization\/create$/);
});

test('a changed name shows in the account menu', async ({ page }) => {
  const session = await signIn('lena');
  const org = session.organizations[0];
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/profile`);
  await page.getByRole('link', { name: /Edit Profile/ }).click();
  await expect(page.getByLabel('First Name')).toHaveValue('Lena');
  await page.getByLabel('First Name').fill('Magdalena');
  await page.getByLabel('Phone Number').fill('7700900123');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await expect(page.getByText('Changes saved.')).toBeVisible();
  await page.getByRole('button', { name: 'Account menu' }).first().click();
  await expect(page.getByRole('menu')).toContainText('Magdalena Fischer');
  await page.keyboard.press('Escape');
  // Put the seeded name back for the other tests.
  await page.getByLabel('First Name').fill('Lena');
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await expect(page.getByText('Changes saved.')).toBeVisible();
});

for (const [stored, password, confirm] of [
  ['ar', 'كلمة السر', 'تأكيد كلمة السر'],
  ['fr', 'Password', 'Confirm Password'],
] as const) {
  test(`with the stored language "${stored}" the sign-up screen labels the passwords "${password}"`, async ({ page }) => {
    await page.addInitScript((v) => localStorage.setItem('language', v), stored);
    await page.goto('/signup');
    await expect(page.getByLabel(password, { exact: true })).toBeVisible();
    await expect(page.getByLabel(confirm, { exact: true })).toBeVisible();
    await expect(page.getByRole('heading', { name: 'Create Your Account' })).toBeVisible();
  });
}

test.describe('account deletion', () => {
  // The deleted account is one of the demo users: put the demo data back for the files after this one.
  test.afterAll(() => resetDemo());

  test('closes the account after the typed confirmation; 30 days later signing in with it fails', async ({ page }) => {
    const session = await signIn('lena');
    const org = session.organizations[0];
    await seed(page, session, org);
    await page.goto(`/${org.nick_name}/profile/delete-account`);
    const remove = page.getByRole('button', { name: 'Delete my account' });
    await page.getByLabel('Type lena@northwind.test to confirm').fill('LENA@northwind.test');
    await page.getByLabel('Current Password').fill(PASSWORD);
    await expect(remove).toBeDisabled();
    await page.getByRole('checkbox').check();
    await expect(remove).toBeEnabled();
    await remove.click();
    const dialog = page.getByRole('alertdialog');
    await expect(dialog).toContainText('Delete your account?');
    await dialog.getByRole('button', { name: 'Delete my account' }).click();
    await expect(page.getByRole('heading', { name: 'Your account has been closed' })).toBeVisible();
    await expect(page.getByText(/^You have until .*\d{4} to change your mind$/)).toBeVisible();
    await page.getByRole('button', { name: 'Done' }).click();
    await expect(page).not.toHaveURL(/\/profile\//);
    // The account is kept for 30 days (a sign-in then would reopen it), and erased after them.
    await fetch(`${AUTH}/__test__/clock`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ advance_ms: 31 * 24 * 3600 * 1000 }),
    });
    await expect(signIn('lena')).rejects.toThrow(/sign-in of lena/);
  });
});
