import { expect, test } from '@playwright/test';
import { ownedOrganization, resetDemo, seed, signIn } from './support/session';

// Put the demo data back for the suites that come after this one.
test.afterAll(resetDemo);

test('create, edit, reorder and delete a ticket status', async ({ page }) => {
  // Managing statuses takes the owner's rights.
  const session = await signIn();
  const org = ownedOrganization(session);
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/ticket-status`);

  const table = page.getByRole('table');
  await expect(table).toBeVisible();
  const rows = table.getByRole('row');
  const before = await rows.count();

  // Create at the end of the first page.
  await page.getByRole('button', { name: 'Create Status' }).click();
  let dialog = page.getByRole('dialog', { name: 'Create Ticket Status' });
  await dialog.getByLabel('Name').fill('E2E Review');
  await dialog.getByLabel('Order Number').fill('90');
  await dialog.getByLabel('Status').selectOption({ label: 'In Progress' });
  await dialog.getByRole('button', { name: 'Save Changes' }).click();
  await expect(dialog).toBeHidden();
  const created = table.getByRole('row').filter({ hasText: 'E2E Review' });
  await expect(created).toContainText('90');
  await expect(created).toContainText('In Progress');
  await expect(rows).toHaveCount(before + 1);

  // Edit its name and state.
  await created.getByRole('button', { name: 'Edit E2E Review' }).click();
  dialog = page.getByRole('dialog', { name: 'Edit Ticket Status' });
  await expect(dialog.getByLabel('Name')).toHaveValue('E2E Review');
  await dialog.getByLabel('Name').fill('E2E Checked');
  await dialog.getByLabel('Status').selectOption({ label: 'Resolved' });
  await dialog.getByRole('button', { name: 'Save Changes' }).click();
  await expect(dialog).toBeHidden();
  const edited = table.getByRole('row').filter({ hasText: 'E2E Checked' });
  await expect(edited).toContainText('Resolved');

  // Move it to the first place: the server shifts the others down.
  const firstLabel = await rows
    .nth(1)
    .getByRole('button', { name: /^Edit / })
    .getAttribute('aria-label');
  const firstName = (firstLabel ?? '').replace(/^Edit /, '');
  await edited.getByRole('button', { name: 'Edit E2E Checked' }).click();
  dialog = page.getByRole('dialog', { name: 'Edit Ticket Status' });
  await dialog.getByLabel('Order Number').fill('1');
  await dialog.getByRole('button', { name: 'Save Changes' }).click();
  const ask = page.getByRole('alertdialog', { name: 'Reorder statuses' });
  await ask.getByRole('button', { name: 'Insert and shift' }).click();
  await expect(dialog).toBeHidden();
  await expect(rows.nth(1)).toContainText('E2E Checked');
  await expect(rows.nth(1).getByRole('cell').nth(1)).toHaveText('1');
  const formerFirst = table.getByRole('row').filter({ has: page.getByRole('button', { name: `Edit ${firstName}`, exact: true }) });
  await expect(formerFirst.getByRole('cell').nth(1)).toHaveText('2');

  // Delete it again.
  await rows.nth(1).getByRole('button', { name: 'Delete E2E Checked' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await expect(table.getByRole('row').filter({ hasText: 'E2E Checked' })).toHaveCount(0);
  await expect(rows).toHaveCount(before);
});
