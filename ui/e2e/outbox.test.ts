import { expect, test, type Page, type WebSocketRoute } from '@playwright/test';
import { organizationNamed, resetDemo, seed, signIn, tenantToken, type Organization, type Tokens } from './support/session';

async function newTicket(s: Tokens, org: Organization, title: string): Promise<string> {
  const headers = { Authorization: `Bearer ${await tenantToken(s, org)}`, 'Content-Type': 'application/json' };
  const res = await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}`, {
    method: 'POST',
    headers,
    body: JSON.stringify({ title, description: 'Opening words', priority: 1 }),
  });
  const id = ((await res.json()) as { data: { id: string } }).data.id;
  // The creating client posts the description as the first message.
  await fetch(`${org.server_url}/api/chat/${id}/messages?organization_id=${org.id}`, {
    method: 'POST',
    headers,
    body: JSON.stringify({ content: 'Opening words' }),
  });
  return id;
}

async function history(s: Tokens, org: Organization, ticketId: string): Promise<{ content: string; attachments?: { file_name: string }[] }[]> {
  const res = await fetch(`${org.server_url}/api/chat/${ticketId}/messages?page=1&limit=50&organization_id=${org.id}`, {
    headers: { Authorization: `Bearer ${await tenantToken(s, org)}` },
  });
  return ((await res.json()) as { data: { items: { content: string; attachments?: { file_name: string }[] }[] } }).data.items;
}

const control = (org: Organization, method: 'POST' | 'DELETE') => fetch(`${org.server_url}/__test__/stall`, { method });

/** The unassigned ticket asks to be taken first. */
async function justView(page: Page) {
  await page.getByRole('dialog', { name: 'Assign this ticket to yourself?' }).getByRole('button', { name: 'Just View' }).click();
}

async function open(page: Page, title: string, path = 'chat') {
  const demo = await signIn('demo');
  const org = organizationNamed(demo, 'northwind');
  const ticketId = await newTicket(demo, org, title);
  await seed(page, demo, org);
  await page.goto(path === 'chat' ? `/${org.nick_name}/tickets/${ticketId}/chat` : `/${org.nick_name}/tickets/${ticketId}`);
  if (path !== 'chat') await justView(page);
  const conversation = page.getByRole('region', { name: 'Conversation' });
  await expect(conversation.getByText('Opening words')).toBeVisible();
  await expect(conversation.getByText('Live', { exact: true })).toBeVisible();
  return { demo, org, ticketId, conversation };
}

async function say(page: Page, text: string) {
  const box = page.getByRole('textbox', { name: 'Type a message...' });
  await box.click();
  await box.pressSequentially(text);
  await box.press('Enter');
}

test.beforeEach(resetDemo);
test.afterAll(resetDemo);

test('messages sent to a frozen server show pending, then failed, and are delivered exactly once when it answers again', async ({ page }) => {
  test.setTimeout(60_000);
  const { demo, org, ticketId, conversation } = await open(page, 'Frozen server');
  expect((await control(org, 'POST')).status).toBe(200);
  try {
    for (const n of [1, 2, 3]) await say(page, `frozen ${n}`);
    await expect(conversation.getByRole('article', { name: 'Message sending' })).toHaveCount(3);
    await expect(page.getByRole('textbox', { name: 'Type a message...' })).toHaveText('');
    await expect(conversation.getByRole('article', { name: 'Message not sent' })).toHaveCount(3, { timeout: 20_000 });
    await expect(conversation.getByRole('button', { name: 'Retry' })).toHaveCount(3);
  } finally {
    await control(org, 'DELETE');
  }
  await expect(conversation.getByRole('article', { name: /^Message (not sent|sending)$/ })).toHaveCount(0, { timeout: 15_000 });
  for (const n of [1, 2, 3]) await expect(conversation.getByRole('article').filter({ hasText: `frozen ${n}` })).toHaveCount(1);
  // A reload re-reads the history: still exactly one of each, on the server too.
  await page.reload();
  await expect(conversation.getByText('frozen 3')).toBeVisible();
  const stored = (await history(demo, org, ticketId)).map((m) => m.content).filter((c) => c.startsWith('frozen'));
  expect(stored.sort()).toEqual(['frozen 1', 'frozen 2', 'frozen 3']);
  for (const n of [1, 2, 3]) await expect(conversation.getByRole('article').filter({ hasText: `frozen ${n}` })).toHaveCount(1);
});

// A 1×1 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=', 'base64');

test('an attachment sent to a frozen server survives a reload and is stored once when the server answers again', async ({ page }) => {
  test.setTimeout(60_000);
  const { demo, org, ticketId, conversation } = await open(page, 'Frozen upload');
  expect((await control(org, 'POST')).status).toBe(200);
  try {
    await page.getByLabel('File to attach').setInputFiles({ name: 'pixel.png', mimeType: 'image/png', buffer: PNG });
    await page.getByRole('button', { name: 'Send', exact: true }).click();
    await expect(conversation.getByRole('article', { name: 'Message sending' })).toContainText('pixel.png');
    // The upload's request is cut by the reload; only the kept file can bring the message now.
    await page.reload();
  } finally {
    await control(org, 'DELETE');
  }
  await expect(conversation.getByRole('img', { name: 'pixel.png' })).toBeVisible({ timeout: 15_000 });
  await expect(conversation.getByRole('article', { name: /^Message (not sent|sending)$/ })).toHaveCount(0);
  const withFile = (await history(demo, org, ticketId)).filter((m) => m.attachments?.some((a) => a.file_name === 'pixel.png'));
  expect(withFile).toHaveLength(1);
  await page.reload();
  await expect(conversation.getByRole('img', { name: 'pixel.png' })).toHaveCount(1);
});

test('a message another user posts while the conversation is disconnected shows after the reconnect, without a reload', async ({ page }) => {
  // The chat socket passes through the test, which can cut it and keep it down.
  let down = false;
  let current: WebSocketRoute | null = null;
  await page.routeWebSocket(/\/api\/chat\/.*\/ws/, (ws) => {
    if (down) return void ws.close({ code: 1006 });
    current = ws;
    ws.connectToServer();
  });
  const { org, ticketId, conversation } = await open(page, 'Missed while away');
  down = true;
  await current!.close({ code: 1006 });
  await expect(conversation.getByText(/^Reconnecting to chat… next attempt at/)).toBeVisible();

  const lena = await signIn('lena');
  const posted = await fetch(`${org.server_url}/api/chat/${ticketId}/messages?organization_id=${org.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${await tenantToken(lena, org)}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ content: 'Posted while you were away' }),
  });
  expect(posted.status).toBe(201);
  await page.waitForTimeout(1500);
  await expect(conversation.getByText('Posted while you were away')).toHaveCount(0);

  down = false;
  await expect(conversation.getByText('Posted while you were away')).toBeVisible({ timeout: 15_000 });
  await expect(conversation.getByText('Live', { exact: true })).toBeVisible();
  await expect(conversation.getByText('Posted while you were away')).toHaveCount(1);
});

test('a draft typed in a ticket is there again after a reload', async ({ page }) => {
  const { conversation } = await open(page, 'Draft kept', 'detail');
  await conversation.getByRole('button', { name: 'Note', exact: true }).click();
  const note = page.getByRole('textbox', { name: 'Add an internal note...' });
  await note.click();
  await note.pressSequentially('Check the invoice before answering');
  await page.reload();
  await justView(page);
  await expect(page.getByRole('textbox', { name: 'Add an internal note...' })).toHaveText('Check the invoice before answering');
  await page.getByRole('textbox', { name: 'Add an internal note...' }).press('Enter');
  await expect(conversation.getByRole('article').filter({ hasText: 'Check the invoice before answering' })).toContainText('Internal note · agents only');
  await page.reload();
  await justView(page);
  await expect(page.getByRole('textbox', { name: 'Type a message...' })).toHaveText('');
});

test('a 16 KB message without spaces wraps inside its bubble', async ({ page }) => {
  const { conversation } = await open(page, 'Long words');
  const word = 'x'.repeat(16_000);
  const box = page.getByRole('textbox', { name: 'Type a message...' });
  await box.click();
  await page.keyboard.insertText(word);
  await box.press('Enter');
  const bubble = conversation
    .getByRole('article')
    .filter({ hasText: word.slice(0, 100) })
    .locator('p')
    .first();
  await expect(bubble).toBeVisible();
  const log = page.getByRole('log', { name: 'Messages' });
  const [bubbleWidth, paneWidth, overflow] = await Promise.all([
    bubble.evaluate((el) => el.getBoundingClientRect().width),
    log.evaluate((el) => el.clientWidth),
    log.evaluate((el) => el.scrollWidth - el.clientWidth),
  ]);
  expect(bubbleWidth).toBeLessThan(paneWidth);
  expect(overflow).toBeLessThanOrEqual(1);

  // A code block keeps its lines and scrolls sideways in its own box.
  await box.click();
  await box.pressSequentially('```');
  await box.press('Shift+Enter');
  await page.keyboard.insertText(`log ${'y'.repeat(3000)}`);
  await box.press('Shift+Enter');
  await box.pressSequentially('```');
  await box.press('Enter');
  const code = conversation.locator('pre').filter({ hasText: 'log yyy' });
  await expect(code).toBeVisible();
  // Rows out of view are not laid out; measure the block once it is in view and laid out.
  await code.scrollIntoViewIfNeeded();
  await expect.poll(() => code.evaluate((el) => el.scrollWidth - el.clientWidth)).toBeGreaterThan(100);
  const [codeWidth, codeScroll, after] = await Promise.all([
    code.evaluate((el) => el.getBoundingClientRect().width),
    code.evaluate((el) => el.scrollWidth - el.clientWidth),
    log.evaluate((el) => el.scrollWidth - el.clientWidth),
  ]);
  expect(codeWidth).toBeLessThan(paneWidth);
  expect(codeScroll).toBeGreaterThan(100);
  expect(after).toBeLessThanOrEqual(1);
});
