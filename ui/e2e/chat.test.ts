import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';

// The build points at devserver's default ports; the Playwright config starts it.
const AUTH = 'http://127.0.0.1:4800';
const REDIRECT = `http://127.0.0.1:${process.env.UI_PREVIEW_PORT ?? 4173}/auth/callback`;
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';

interface Session {
  access: string;
  refresh: string;
  organization: { id: string; nick_name: string; server_url: string; [k: string]: unknown };
}

/** Signs the demo user in through the authorization page, the way the browser would. */
async function signIn(): Promise<Session> {
  const verifier = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  const form = new URLSearchParams({
    response_type: 'code', client_id: 'tavrix-front', redirect_uri: REDIRECT, state: 'e2e', scope: 'openid profile',
    code_challenge: challenge, code_challenge_method: 'S256', username: 'demo', password: process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo',
  });
  const authorize = await fetch(`${AUTH}/oauth/authorize`, { method: 'POST', body: form, redirect: 'manual' });
  const code = new URL(authorize.headers.get('location') ?? 'x:/').searchParams.get('code');
  if (!code) throw new Error(`sign-in failed with ${authorize.status}`);
  const token = await fetch(`${AUTH}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: REDIRECT, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  const dir = await fetch(`${AUTH}/api/organization/app/${APP_ID}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  const orgs = ((await dir.json()) as { data: Session['organization'][] }).data;
  const org = orgs.find((o) => o.nick_name === 'northwind') ?? orgs[0];
  return { access: tokens.access_token, refresh: tokens.refresh_token, organization: org };
}

async function newTicket(s: Session): Promise<string> {
  const res = await fetch(`${s.organization.server_url}/api/tickets?organization_id=${s.organization.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${s.access}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ title: 'Conversation in the browser', description: 'The first words', priority: 1 }),
  });
  return ((await res.json()) as { data: { id: string } }).data.id;
}

async function openConversation(page: Page, s: Session, ticketId: string): Promise<void> {
  await page.context().addCookies(
    [['access_token', s.access], ['refresh_token', s.refresh]].map(([name, value]) => ({
      name, value: encodeURIComponent(value), domain: '127.0.0.1', path: '/', sameSite: 'Lax' as const,
    })),
  );
  await page.addInitScript((v) => {
    if (sessionStorage.getItem('e2e-seeded')) return;
    sessionStorage.setItem('e2e-seeded', '1');
    localStorage.setItem('access_token', v.access);
    localStorage.setItem('refresh_token', v.refresh);
    localStorage.setItem(`${v.organization.nick_name}_organization`, JSON.stringify(v.organization));
  }, s);
  await page.goto(`/${s.organization.nick_name}/tickets/${ticketId}/chat`);
}

test.afterAll(async () => {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
});

// A 1×1 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=', 'base64');

test('reply, note, image through the object store, edit and delete in a ticket conversation', async ({ page }) => {
  const session = await signIn();
  const ticketId = await newTicket(session);
  await openConversation(page, session, ticketId);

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
