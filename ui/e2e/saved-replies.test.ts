import { expect, test } from '@playwright/test';
import { contrastOf } from './support/contrast';
import { ownedOrganization, resetDemo, seed, signIn } from './support/session';

test.afterAll(resetDemo);

test('a saved reply made in the ticket settings goes into a reply filled for the ticket', async ({ page }) => {
  const session = await signIn();
  const org = ownedOrganization(session);
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/settings/ticket/saved-replies`);

  await page.getByRole('button', { name: 'New Saved Reply' }).click();
  const dialog = page.getByRole('dialog', { name: 'New Saved Reply' });
  await dialog.getByLabel('Title').fill('Thanks for waiting');
  await dialog.getByLabel('Text').fill('Hi {{requester.first_name}}, {{ticket.number}} is done. {{agent.name}}');
  await dialog.getByLabel('Text').press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await expect(dialog).toBeHidden();
  const row = page.getByRole('listitem').filter({ hasText: 'Thanks for waiting' });
  await expect(row).toBeVisible();

  for (const scheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    for (const el of [row.getByText('Thanks for waiting'), row.getByText('is done'), page.getByText('Replies your team inserts')])
      expect((await contrastOf(el)).ratio, scheme).toBeGreaterThanOrEqual(4.5);
  }
  await page.emulateMedia({ colorScheme: 'light' });

  // A ticket with a requester: its first name and number fill the placeholders.
  const list = await (
    await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}&page=1&limit=50`, { headers: { Authorization: `Bearer ${session.access}` } })
  ).json();
  const ticket = (
    list.data.items as { id: string; ticket_number: string; contact?: { name?: string; display_name?: string } | null; contact_name?: string }[]
  ).find((t) => t.contact_name || t.contact?.display_name || t.contact?.name)!;
  const contactName = ticket.contact_name || ticket.contact?.display_name || ticket.contact?.name || '';
  await page.goto(`/${org.nick_name}/tickets/${ticket.id}`);
  const box = page.getByRole('textbox', { name: 'Type a message...' });
  await box.click();
  await box.pressSequentially('/thanks');
  await expect(page.getByRole('listbox', { name: 'Saved replies' })).toContainText('Thanks for waiting');
  await box.press('Enter');
  const want = `Hi ${contactName.trim().split(/\s+/)[0]}, ${ticket.ticket_number} is done. Demo User`;
  await expect(box).toHaveText(want);
  await box.press('Enter');
  await expect(page.getByRole('region', { name: 'Conversation' }).getByRole('article').filter({ hasText: want })).toBeVisible();
});
