import { expect, test, type Page } from '@playwright/test';
import { ownedOrganization, resetDemo, seed, signIn } from './support/session';

/** Opens a page of the organization the demo user owns. */
async function open(page: Page, path: string): Promise<void> {
  const session = await signIn();
  const org = ownedOrganization(session);
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}${path}`);
}

test.afterAll(resetDemo);

test('invite an agent and put them in a team', async ({ page }) => {
  await open(page, '/agents');
  await expect(page.getByRole('table')).toBeVisible();

  // Someone without an account is refused with the server's message.
  await page.getByRole('button', { name: 'Invite Agent' }).first().click();
  let dialog = page.getByRole('dialog', { name: 'Invite Agent' });
  await dialog.getByRole('textbox', { name: 'Email' }).fill('nobody@nowhere.test');
  await dialog.getByRole('button', { name: 'Send Invite' }).click();
  await expect(page.getByText('No account uses this email yet. Ask the person to sign up first, then invite them.')).toBeVisible();
  await dialog.getByRole('button', { name: 'Cancel' }).click();

  await page.getByRole('button', { name: 'Invite Agent' }).first().click();
  dialog = page.getByRole('dialog', { name: 'Invite Agent' });
  await dialog.getByRole('combobox', { name: 'Role' }).selectOption({ label: 'Agent' });
  await dialog.getByRole('textbox', { name: 'Email' }).fill('kenji@harbor.test');
  await dialog.getByRole('button', { name: 'Send Invite' }).click();
  await expect(dialog).toBeHidden();
  const row = page.getByRole('row').filter({ hasText: 'kenji@harbor.test' });
  await expect(row).toContainText('Agent');

  // Into a new team, on the insights screen's Teams tab.
  await page.goto(page.url().replace(/\/agents.*$/, '/insights'));
  await page.getByRole('tab', { name: 'Teams' }).click();
  await page.getByPlaceholder('New team, e.g. Flutter Team').fill('Escalations');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  const editor = page.getByRole('group', { name: 'Members of Escalations' });
  await editor.getByRole('searchbox', { name: 'Search agents' }).fill('kenji');
  await editor.getByRole('checkbox', { name: 'Kenji Sato · kenji@harbor.test' }).check();
  await editor.getByRole('button', { name: 'Save members' }).click();
  await expect(editor).toBeHidden();
  const team = page.getByRole('list', { name: 'Teams' }).getByRole('listitem').filter({ hasText: 'Escalations' });
  await expect(team).toContainText('Kenji Sato');
  await expect(team.getByRole('button', { name: 'Add or remove agents of Escalations' })).toHaveText('1');
});

test('a select field defined for tickets is offered by the form renderer', async ({ page }) => {
  await open(page, '/settings/ticket/custom-fields');
  await expect(page.getByText('Manage custom fields for tickets')).toBeVisible();

  await page.getByRole('button', { name: 'Add Field' }).click();
  const dialog = page.getByRole('dialog', { name: 'Add Field' });
  await dialog.getByPlaceholder('field_name').fill('tier');
  await dialog.getByPlaceholder('Display Label').fill('Tier');
  await dialog.getByRole('combobox', { name: 'Field Type' }).selectOption('select');
  const option = dialog.getByRole('textbox', { name: 'Option label' });
  await option.fill('Gold');
  await option.press('Enter');
  await option.fill('Silver Plus');
  await dialog.getByRole('button', { name: 'Add', exact: true }).click();
  await dialog.getByRole('button', { name: 'Create' }).click();
  await expect(dialog).toBeHidden();

  const listed = page.getByRole('list', { name: 'Custom fields' }).getByRole('listitem').filter({ hasText: 'Tier' });
  await expect(listed).toContainText('select');
  const preview = page.getByRole('region', { name: 'Form preview' });
  const select = preview.getByRole('combobox', { name: 'Tier' });
  await expect(select.getByRole('option')).toHaveText(['Select option', 'Gold', 'Silver Plus']);
  await select.selectOption({ label: 'Silver Plus' });
  await expect(select).toHaveValue('silver_plus');

  // Switched off, the field leaves the forms.
  await listed.getByRole('switch', { name: 'Active: Tier' }).click();
  await expect(select).toHaveCount(0);
});
