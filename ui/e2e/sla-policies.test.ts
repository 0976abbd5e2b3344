import { expect, test } from '@playwright/test';
import { ownedOrganization, resetDemo, seed, signIn, type Organization, type Tokens } from './support/session';

/** A request on the organization's tenant server with the user's access token. */
async function tenant(s: Tokens, org: Organization, path: string, init: { method?: string; body?: unknown } = {}) {
  const sep = path.includes('?') ? '&' : '?';
  const res = await fetch(`${org.server_url}${path}${sep}organization_id=${org.id}`, {
    method: init.method ?? 'GET',
    headers: { Authorization: `Bearer ${s.access}`, 'Content-Type': 'application/json' },
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
  return (await res.json()) as { success: boolean; data: Record<string, unknown> };
}

test.afterAll(resetDemo);

test('a new policy is listed and a new ticket of its priority carries its clocks', async ({ page }) => {
  const session = await signIn();
  const org = ownedOrganization(session);
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/sla-policies`);
  await expect(page).toHaveTitle('SLA Policies | Tavrix');
  const table = page.getByRole('table');
  await expect(table.getByRole('row').filter({ hasText: 'Critical' })).toContainText('15 minutes');
  await expect(page.getByText('Total: 4')).toBeVisible();

  await page.getByRole('button', { name: 'Create', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Create SLA Policy' });
  await dialog.getByLabel('Name').fill('E2E Urgent');
  await dialog.getByLabel('Priority').selectOption({ label: 'Urgent' });
  await dialog.getByLabel('First Response Time', { exact: true }).fill('5');
  await dialog.getByLabel('Resolution Time', { exact: true }).fill('1');
  await dialog.getByLabel('Resolution Time unit').selectOption({ label: 'Hours' });
  await dialog.getByLabel('Warn before breach').fill('2');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
  const row = table.getByRole('row').filter({ hasText: 'E2E Urgent' });
  await expect(row).toContainText('Urgent');
  await expect(row).toContainText('5 minutes');
  await expect(row).toContainText('1 hour');
  await expect(page.getByText('Total: 5')).toBeVisible();

  // The newest policy of a priority applies to the tickets opened after it.
  const created = await tenant(session, org, '/api/tickets', { method: 'POST', body: { title: 'E2E clock check', priority: 3 } });
  const ticket = (await tenant(session, org, `/api/tickets/${String(created.data.id)}`)).data;
  expect(ticket).toMatchObject({
    sla_policy_name: 'E2E Urgent',
    sla_response_status: 'running',
    sla_response_target_minutes: 5,
    sla_resolution_status: 'running',
    sla_resolution_target_minutes: 60,
  });

  // Editing shows whole hours in hours; then the policy goes again.
  await row.getByRole('button', { name: 'Edit E2E Urgent' }).click();
  const edit = page.getByRole('dialog', { name: 'Edit SLA Policy' });
  await expect(edit.getByLabel('Resolution Time', { exact: true })).toHaveValue('1');
  await expect(edit.getByLabel('Resolution Time unit')).toHaveValue('hours');
  await expect(edit.getByLabel('Warn before breach')).toHaveValue('2');
  await edit.getByRole('button', { name: 'Cancel' }).click();
  await row.getByRole('button', { name: 'Delete E2E Urgent' }).click();
  await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
  await expect(table.getByRole('row').filter({ hasText: 'E2E Urgent' })).toHaveCount(0);
  expect((await tenant(session, org, `/api/tickets/${String(created.data.id)}`)).data).toMatchObject({
    sla_policy_name: 'Critical',
    sla_response_target_minutes: 15,
  });
});
