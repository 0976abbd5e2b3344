import { expect, test, type Page } from '@playwright/test';
import { AUTH, ownedOrganization, resetDemo, seed, signIn, type Organization, type Session } from './support/session';

// The web build with several tabs of one origin and long-open pages, against short-lived tokens.

async function control(path: string, body?: unknown): Promise<Record<string, unknown>> {
  const res = await fetch(`${AUTH}/__test__/${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return ((await res.json()) as { data: Record<string, unknown> }).data;
}

const refreshes = async () => (await control('refreshes')) as { refreshes: number; refused: number };

/** Records every address the page's main frame shows (also those set by the history API). */
function addresses(page: Page): URL[] {
  const seen: URL[] = [];
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) seen.push(new URL(frame.url()));
  });
  return seen;
}

async function newTicket(s: Session, org: Organization, title: string): Promise<string> {
  const mint = await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${s.access}` } });
  const token = ((await mint.json()) as { token: string }).token;
  const res = await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ title, description: 'Opened for a long session', priority: 1 }),
  });
  const id = ((await res.json()) as { data: { id: string } }).data.id;
  // The creating client posts the description as the first message.
  await fetch(`${org.server_url}/api/chat/${id}/messages?organization_id=${org.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ content: 'Opened for a long session' }),
  });
  return id;
}

test.afterEach(resetDemo);

test('two tabs whose tokens lapsed act at once: both stay signed in and one refresh reaches the server', async ({ context }) => {
  const session = await signIn('demo');
  const org = ownedOrganization(session);
  const first = await context.newPage();
  await seed(first, session, org);
  await first.goto(`/${org.nick_name}/tickets?filter=MyTickets`);
  await expect(first.getByRole('region', { name: 'Ticket list' }).getByRole('row').nth(1)).toBeVisible();
  // The second tab shares the first one's storage.
  const second = await context.newPage();
  await second.goto(`/${org.nick_name}/dashboard`);
  await expect(second.getByRole('region', { name: 'Decision report' })).toBeVisible();
  const [one, two] = [addresses(first), addresses(second)];

  const before = await refreshes();
  await control('expire-tokens', { username: 'demo' });
  await Promise.all([
    first
      .getByRole('navigation', { name: 'Ticket filters' })
      .getByRole('button', { name: /^Pending/ })
      .click(),
    second.getByRole('button', { name: 'Refresh' }).click(),
  ]);
  await expect(first.getByRole('region', { name: 'Ticket list' }).getByRole('row').nth(1)).toBeVisible();
  await expect(second.getByRole('region', { name: 'Decision report' })).toBeVisible();
  await expect.poll(async () => (await refreshes()).refreshes - before.refreshes).toBe(1);
  // Nothing else asks again a moment later (hub sockets, session checks).
  await first.waitForTimeout(1500);
  expect(await refreshes()).toEqual({ refreshes: before.refreshes + 1, refused: before.refused });
  for (const page of [first, second]) {
    expect(await page.evaluate(() => [localStorage.getItem('access_token') !== null, localStorage.getItem('refresh_token') !== null])).toEqual([true, true]);
  }
  expect([...one, ...two].filter((u) => u.pathname === '/login' || u.pathname === '/')).toEqual([]);
});

test('a conversation left open for ten token lifetimes, with activity in between, never reaches sign-in', async ({ page }) => {
  const LIFETIME_S = 4;
  test.setTimeout(120_000);
  await control('token-lifetime', { seconds: LIFETIME_S });
  // The tabs of the test before may still be closing after its reset, and their sockets' last
  // renewals are refused: only what this test's page asks counts.
  const before = await refreshes();
  const session = await signIn('demo');
  const org = ownedOrganization(session);
  const ticket = await newTicket(session, org, 'Long-open conversation');
  await seed(page, session, org);
  const seen = addresses(page);
  await page.goto(`/${org.nick_name}/tickets/${ticket}`);
  await page.getByRole('button', { name: 'Just View' }).click();
  const conversation = page.getByRole('region', { name: 'Conversation' });
  await expect(conversation.getByText('Opened for a long session')).toBeVisible();

  for (let round = 1; round <= 10; round += 1) {
    await page.waitForTimeout(LIFETIME_S * 1000);
    // The user comes back to the tab: the session check runs with the lapsed cookie.
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    // A colleague writes: the conversation's socket brings it in.
    const lena = await signIn('lena');
    const posted = await fetch(`${org.server_url}/api/chat/${ticket}/messages?organization_id=${org.id}`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${lena.access}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ content: `Still here ${round}`, type: 1 }),
    });
    expect(posted.ok).toBe(true);
    await expect(conversation.getByRole('article').filter({ hasText: `Still here ${round}` })).toBeVisible();
    // The page asks its server again (the notification list) with a lapsed token.
    await page.getByRole('button', { name: /^Notifications/ }).click();
    await expect(page.getByRole('dialog').or(page.getByRole('menu'))).toBeVisible();
    await page.keyboard.press('Escape');
  }
  expect(seen.filter((u) => u.pathname !== `/${org.nick_name}/tickets/${ticket}`)).toEqual([]);
  const counted = await refreshes();
  expect(counted.refused - before.refused).toBe(0);
  expect(counted.refreshes - before.refreshes).toBeGreaterThanOrEqual(5);
});

test('signing out in one tab signs the other out', async ({ context }) => {
  const session = await signIn('demo');
  const org = ownedOrganization(session);
  const first = await context.newPage();
  await seed(first, session, org);
  await first.goto(`/${org.nick_name}/dashboard`);
  const second = await context.newPage();
  await second.goto(`/${org.nick_name}/tickets`);
  await expect(second.getByRole('navigation', { name: 'Main navigation' })).toBeVisible();

  await first.getByRole('button', { name: 'Account menu' }).click();
  await first.getByRole('menuitem', { name: 'Log out' }).click();
  await expect(second).toHaveURL((url) => url.pathname === '/');
  await expect(second.getByRole('navigation', { name: 'Main navigation' })).toHaveCount(0);
});

test('switching organization in one tab takes the other tab there too', async ({ context }) => {
  const session = await signIn('demo');
  const org = ownedOrganization(session);
  const other = session.organizations.find((o) => o.id !== org.id)!;
  const first = await context.newPage();
  await seed(first, session, org);
  await first.goto(`/${org.nick_name}/dashboard`);
  const second = await context.newPage();
  await second.goto(`/${org.nick_name}/tickets`);
  await expect(second.getByRole('navigation', { name: 'Main navigation' })).toBeVisible();

  await first.getByRole('button', { name: `Organization: ${org.name}` }).click();
  await first.getByRole('menu', { name: 'Organizations' }).getByRole('menuitem').filter({ hasText: other.name }).click();
  await expect(first).toHaveURL((url) => url.pathname === `/${other.nick_name}/dashboard`);
  await expect(second).toHaveURL((url) => url.pathname === `/${other.nick_name}/dashboard`);
  await expect(second.getByRole('button', { name: `Organization: ${other.name}` })).toBeVisible();
});
