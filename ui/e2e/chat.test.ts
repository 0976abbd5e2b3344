import { expect, test } from '@playwright/test';
import { resetDemo, seed, signIn, type Organization, type Tokens } from './support/session';

async function newTicket(s: Tokens, org: Organization): Promise<string> {
  const res = await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${s.access}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ title: 'Conversation in the browser', description: 'The first words', priority: 1 }),
  });
  const id = ((await res.json()) as { data: { id: string } }).data.id;
  // The creating client posts the description as the first message.
  await fetch(`${org.server_url}/api/chat/${id}/messages?organization_id=${org.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${s.access}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ content: 'The first words' }),
  });
  return id;
}

test.afterAll(resetDemo);

// A 1×1 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=', 'base64');

test('reply, note, image through the object store, edit and delete in a ticket conversation', async ({ page }) => {
  const session = await signIn();
  const org = session.organizations.find((o) => o.nick_name === 'northwind') ?? session.organizations[0];
  const ticketId = await newTicket(session, org);
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/tickets/${ticketId}/chat`);

  const conversation = page.getByRole('region', { name: 'Conversation' });
  await expect(conversation.getByText('The first words')).toBeVisible();
  await expect(page.getByRole('status').filter({ hasText: 'Reconnecting to chat' })).toHaveCount(0);

  const box = page.getByRole('textbox', { name: 'Type a message...' });
  await box.click();
  await box.pressSequentially('Hello **there** friend');
  await box.press('Enter');
  const reply = conversation.getByRole('article').filter({ hasText: 'Hello there friend' });
  await expect(reply).toBeVisible();
  await expect(reply.locator('strong')).toHaveText('there');

  await page.getByRole('button', { name: 'Note', exact: true }).click();
  const note = page.getByRole('textbox', { name: 'Add an internal note...' });
  await note.click();
  await note.pressSequentially('Only for agents');
  await note.press('Enter');
  const shownNote = conversation.getByRole('article').filter({ hasText: 'Only for agents' });
  await expect(shownNote).toContainText('Internal note · agents only');

  // An image goes to the object store by a signed PUT and comes back through file_url.
  await page.getByRole('group', { name: 'Message kind' }).getByRole('button', { name: 'Reply' }).click();
  const put = page.waitForRequest((r) => r.method() === 'PUT' && r.url().includes('/storage/'));
  await page.getByLabel('File to attach').setInputFiles({ name: 'pixel.png', mimeType: 'image/png', buffer: PNG });
  await page.getByRole('button', { name: 'Send', exact: true }).click();
  expect((await put).url()).toContain('signature=');
  const image = conversation.getByRole('img', { name: 'pixel.png' });
  await expect(image).toBeVisible();
  await expect.poll(() => image.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(1);

  // Edit, then delete, the reply.
  await reply.hover();
  await reply.getByRole('button', { name: 'Edit message' }).click();
  const edit = page.getByRole('textbox', { name: 'Edit message text' });
  await edit.fill('Hello again');
  await edit.press('Enter');
  const edited = conversation.getByRole('article').filter({ hasText: 'Hello again' });
  await expect(edited).toContainText('(edited)');
  await edited.hover();
  await edited.getByRole('button', { name: 'Delete message' }).click();
  const ask = page.getByRole('alertdialog');
  await expect(ask).toContainText('Delete this message?');
  await ask.getByRole('button', { name: 'Delete' }).click();
  await expect(conversation.getByText('Hello again')).toHaveCount(0);
});
