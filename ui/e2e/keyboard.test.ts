import { expect, test } from '@playwright/test';
import { contrastOf } from './support/contrast';
import { organizationNamed, resetDemo, seed, signIn } from './support/session';

test('the first Tab offers a skip link to the main content, and an opened ticket takes the focus to its conversation', async ({ page }) => {
  const session = await signIn('demo');
  const org = organizationNamed(session, 'northwind');
  await seed(page, session, org);
  const list = await (
    await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}&page=1&limit=5`, { headers: { Authorization: `Bearer ${session.access}` } })
  ).json();
  await page.goto(`/${org.nick_name}/dashboard`);
  await expect(page.getByRole('main')).toBeVisible();

  await page.keyboard.press('Tab');
  const skip = page.getByRole('link', { name: 'Skip to main content' });
  await expect(skip).toBeFocused();
  for (const scheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    expect((await contrastOf(skip)).ratio, scheme).toBeGreaterThanOrEqual(4.5);
  }
  await page.keyboard.press('Enter');
  await expect(page.getByRole('main')).toBeFocused();
  expect(new URL(page.url()).hash).toBe('');

  await page.goto(`/${org.nick_name}/tickets/${list.data.items[0].id}`);
  await expect(page.getByRole('region', { name: 'Conversation' })).toBeFocused();
});

test.describe('the ticket list from the keyboard', () => {
  test.afterAll(resetDemo);

  test('list → ticket → reply → close with the keyboard alone, in fewer than 10 key presses after sign-in', async ({ page }) => {
    const session = await signIn('demo');
    const org = organizationNamed(session, 'northwind');
    await seed(page, session, org);
    await page.setViewportSize({ width: 1440, height: 900 });
    // My own tickets: no offer to take one over gets in the way.
    await page.goto(`/${org.nick_name}/tickets?filter=MyTickets`);
    const firstRow = page.getByRole('region', { name: 'Ticket list' }).locator('tr[data-ticket-id]').first();
    await expect(firstRow).toBeVisible();
    const id = await firstRow.getAttribute('data-ticket-id');

    let presses = 0;
    const press = async (key: string) => {
      presses += 1;
      await page.keyboard.press(key);
    };
    await press('j');
    await expect(firstRow).toBeFocused();
    await press('r');
    const box = page.getByRole('textbox', { name: 'Type a message...' });
    await expect(box).toBeFocused();
    await press('o');
    await press('k');
    await press('Enter');
    const conversation = page.getByRole('region', { name: 'Conversation' });
    await expect(conversation.getByText('ok', { exact: true })).toBeVisible();
    await press('Escape');
    await expect(conversation).toBeFocused();
    await press('e');
    await expect(page.getByRole('button', { name: /^Status: / })).toHaveAccessibleName(/Closed/);
    expect(presses).toBeLessThan(10);

    // The server has both: the reply and the closed status.
    const headers = { Authorization: `Bearer ${session.access}` };
    const ticket = await (await fetch(`${org.server_url}/api/tickets/${id}?organization_id=${org.id}`, { headers })).json();
    const statuses = await (await fetch(`${org.server_url}/api/ticket-status?organization_id=${org.id}&page=1&limit=100`, { headers })).json();
    const closed = (statuses.data.items ?? statuses.data).find((s: { system_status: number }) => s.system_status === 4);
    expect(String(ticket.data.ticket_status_id)).toBe(String(closed.id));
    const messages = await (await fetch(`${org.server_url}/api/chat/${id}/messages?organization_id=${org.id}&page=1&limit=20`, { headers })).json();
    expect(JSON.stringify(messages.data)).toContain('"content":"ok"');
  });

  test('the palette finds commands with their keys and screens, and Escape gives the focus back to the row', async ({ page }) => {
    const session = await signIn('demo');
    const org = organizationNamed(session, 'northwind');
    await seed(page, session, org);
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
    const rows = page.getByRole('region', { name: 'Ticket list' }).locator('tr[data-ticket-id]');
    await expect(rows.first()).toBeVisible();
    await page.keyboard.press('j');
    await page.keyboard.press('j');
    await expect(rows.nth(1)).toBeFocused();

    await page.keyboard.press('Control+k');
    const search = page.getByRole('combobox', { name: 'Search' });
    await expect(search).toBeFocused();
    await search.fill('assign');
    const assign = page.getByRole('option', { name: /Assign to me/ });
    await expect(assign).toBeVisible();
    await expect(assign.locator('kbd')).toHaveText('A');
    await search.fill('sla');
    await expect(page.getByRole('group', { name: 'Screens' }).getByRole('option', { name: 'SLA policies' })).toBeVisible();
    await search.fill('shortcuts');
    await expect(page.getByRole('option', { name: /Keyboard shortcuts/ })).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await expect(rows.nth(1)).toBeFocused();

    // "?" lists every shortcut, from the same registry, and gives the focus back too.
    await page.keyboard.press('?');
    const help = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
    await expect(help).toBeVisible();
    const list = help.getByRole('region', { name: 'Ticket list' });
    for (const [title, key] of [
      ['Next ticket', 'J'],
      ['Open ticket', 'Enter'],
      ['Reply', 'R'],
      ['Add note', 'N'],
      ['Assign to me', 'A'],
      ['Close ticket', 'E'],
    ]) {
      await expect(list.getByRole('listitem').filter({ hasText: title }).locator('kbd').first()).toHaveText(key);
    }
    await expect(help.getByRole('region', { name: 'Everywhere' })).toContainText('Keyboard shortcuts');
    await page.keyboard.press('Escape');
    await expect(help).toHaveCount(0);
    await expect(rows.nth(1)).toBeFocused();
  });
});
