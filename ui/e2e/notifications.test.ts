import { expect, test } from '@playwright/test';
import { seed, signIn } from './support/session';

// The notification bell and the check-in row against devserver (started by the Playwright config).

test('the bell lists the notifications and reads them all; the account menu checks the agent in and out', async ({ page }) => {
  const session = await signIn();
  const org = session.organizations.find((o) => o.is_owner === true) ?? session.organizations[0];
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/dashboard`);

  const bell = page.getByRole('button', { name: /^Notifications, \d+ unread$/ });
  await expect(bell).toBeVisible();
  await bell.click();
  const panel = page.getByRole('region', { name: 'Notifications' });
  await expect(panel).toBeVisible();
  await expect(panel.getByRole('listitem').first()).toBeVisible();
  if (process.env.E2E_SHOTS) await page.screenshot({ path: `${process.env.E2E_SHOTS}/bell.png` });
  await panel.getByRole('button', { name: 'Read all' }).click();
  await expect(panel.getByRole('button', { name: 'Read all' })).toBeDisabled();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('button', { name: 'Notifications', exact: true })).toBeVisible();
  // The server kept the marks: a fresh page shows nothing unread.
  await page.reload();
  await expect(page.getByRole('button', { name: 'Notifications', exact: true })).toBeVisible();

  await page.getByRole('button', { name: 'Account menu' }).first().click();
  const item = page.getByRole('menuitemcheckbox', { name: 'Checked in (on duty)' });
  await expect(item).toBeVisible();
  const wasChecked = (await item.getAttribute('aria-checked')) === 'true';
  await item.focus();
  await page.keyboard.press('Enter');
  await expect(item).toHaveAttribute('aria-checked', wasChecked ? 'false' : 'true');
  await expect(page.getByText(wasChecked ? 'Check in when you start your duty' : 'On duty: you get new unassigned tickets')).toBeVisible();
  if (process.env.E2E_SHOTS) await page.screenshot({ path: `${process.env.E2E_SHOTS}/account-menu.png` });
});
