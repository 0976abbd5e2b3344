import { randomBytes } from 'node:crypto';
import { expect, test, type Locator, type Page } from '@playwright/test';
import { organizationNamed, resetDemo, seed, signIn, tenantToken, type Organization, type Session } from './support/session';

// The keyboard ticket workspace against devserver, driven from the keyboard alone: the board
// moves a ticket to another status, three tickets are assigned at once, and a snoozed ticket
// leaves the list and comes back when its time is over, also after a reload.
test.beforeEach(resetDemo);

const tag = () => randomBytes(3).toString('hex');

async function call(org: Organization, token: string, method: string, path: string, body?: unknown): Promise<Record<string, unknown>> {
  const res = await fetch(`${org.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${org.id}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(res.status, `${method} ${path}`).toBeLessThan(300);
  return ((await res.json()) as { data: Record<string, unknown> }).data;
}

/** Tabs forward until `target` has the focus. */
async function tabTo(page: Page, target: Locator, limit = 120): Promise<void> {
  for (let i = 0; i < limit; i += 1) {
    if (await target.evaluate((el) => el === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  await expect(target).toBeFocused();
}

interface Setup {
  session: Session;
  org: Organization;
  token: string;
}

async function open(page: Page, filter = 'Recently'): Promise<Setup> {
  await page.setViewportSize({ width: 1440, height: 900 });
  const session = await signIn('demo');
  const org = organizationNamed(session, 'northwind');
  const token = await tenantToken(session, org);
  await seed(page, session, org);
  // The workspace remembers its filter on the device; this run starts on the newest tickets.
  await page.addInitScript((f) => {
    if (!sessionStorage.getItem('e2e-v2')) {
      sessionStorage.setItem('e2e-v2', '1');
      localStorage.setItem('tkv2_filter', f);
    }
  }, filter);
  return { session, org, token };
}

const list = (page: Page) => page.getByRole('region', { name: 'Tickets', exact: true });
const row = (page: Page, title: string) => list(page).getByRole('button', { name: new RegExp(title) });

test('on the board a ticket moves to another column from the keyboard, and its detail shows the new status', async ({ page }) => {
  const { org, token } = await open(page);
  const title = `Board move ${tag()}`;
  const created = await call(org, token, 'POST', '/api/tickets', { title, priority: 1 });
  await page.goto(`/${org.nick_name}/tickets-v2`);
  await expect(row(page, title)).toBeVisible();

  await page.keyboard.press('4');
  const board = page.locator('[data-board]');
  const openColumn = board.locator('section[data-column="Open"]');
  const card = openColumn.locator(`[data-card-id="${String(created.id)}"]`);
  await expect(card).toBeVisible();
  await tabTo(page, card);
  await page.keyboard.press(' ');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press(' ');
  await expect(board.locator('section[data-column="In Progress"]').locator(`[data-card-id="${String(created.id)}"]`)).toBeVisible();
  await expect.poll(async () => (await call(org, token, 'GET', `/api/tickets/${String(created.id)}`)).ticket_status_name).toBe('In Progress');

  // Enter on the card opens it in the pane beside the list.
  await tabTo(page, board.locator(`[data-card-id="${String(created.id)}"]`));
  await page.keyboard.press('Enter');
  const pane = page.getByRole('region', { name: `Ticket ${String(created.ticket_number)}` });
  await expect(pane.getByRole('heading', { name: title })).toBeVisible();
  // The board has gone for the split: the focus did not go with it.
  await expect.poll(() => page.evaluate(() => document.activeElement !== document.body)).toBe(true);
  await tabTo(page, pane.getByRole('tab', { name: 'Conversation' }));
  await page.keyboard.press('ArrowRight');
  await expect(pane.getByRole('tab', { name: 'Details' })).toBeFocused();
  await expect(pane.getByRole('tabpanel')).toContainText('In Progress');

  // Closing the only tab empties the pane and the split returns to the list, focus on a row.
  await page.keyboard.press('Control+w');
  await expect(pane).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'List', pressed: true })).toBeVisible();
  await expect(list(page).locator('[data-row-id]:focus')).toHaveCount(1);
});

test('a card dragged with the mouse to another column changes its status, is spoken, and keeps the focus', async ({ page }) => {
  const { org, token } = await open(page);
  const title = `Board drag ${tag()}`;
  const created = await call(org, token, 'POST', '/api/tickets', { title, priority: 1 });
  const id = String(created.id);
  await page.goto(`/${org.nick_name}/tickets-v2`);
  await expect(row(page, title)).toBeVisible();

  await page.keyboard.press('4');
  const board = page.locator('[data-board]');
  const card = board.locator(`section[data-column="Open"] [data-card-id="${id}"]`);
  await expect(card).toBeVisible();
  // The press focuses the card; the drop puts its element in the other column, and the focus follows it there.
  await card.dragTo(board.locator('section[data-column="In Progress"]'));
  const moved = board.locator(`section[data-column="In Progress"] [data-card-id="${id}"]`);
  await expect(moved).toBeVisible();
  await expect(moved).toBeFocused();
  await expect(page.locator('[aria-live="polite"]').getByText(`Moved ${String(created.ticket_number)} to In Progress`)).toBeAttached();
  await expect.poll(async () => (await call(org, token, 'GET', `/api/tickets/${id}`)).ticket_status_name).toBe('In Progress');
});

test('three tickets selected with X are assigned at once', async ({ page }) => {
  const { session, org, token } = await open(page);
  const t = tag();
  const made = [];
  for (const n of [1, 2, 3]) made.push(await call(org, token, 'POST', '/api/tickets', { title: `Bulk ${t} ${n}`, priority: 0 }));
  await page.goto(`/${org.nick_name}/tickets-v2`);
  await expect(row(page, `Bulk ${t} 3`)).toBeVisible();

  // The newest three are the first rows.
  await page.keyboard.press('j');
  await expect(row(page, `Bulk ${t} 3`)).toBeFocused();
  await page.keyboard.press('x');
  await page.keyboard.press('j');
  await page.keyboard.press('x');
  await page.keyboard.press('j');
  await page.keyboard.press('x');
  const bar = page.getByRole('region', { name: 'Bulk selection' });
  await expect(bar).toContainText('3 selected');

  await page.keyboard.press('a');
  const menu = page.getByRole('menu');
  await expect(menu).toBeVisible();
  await page.keyboard.press('ArrowDown');
  await expect(menu.getByRole('menuitem', { name: 'Assign to me' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(bar.getByRole('status')).toContainText('3 tickets updated.');

  const claims = JSON.parse(Buffer.from(session.access.split('.')[1], 'base64url').toString()) as { user_id?: string; id?: string; sub?: string };
  const userId = claims.user_id ?? claims.id ?? claims.sub;
  const agents = (await call(org, token, 'GET', `/api/organizations/${org.id}/agent?page=1&limit=50`)) as unknown as {
    items: { id: string; user_id: string | null }[];
  };
  const mine = agents.items.find((a) => a.user_id === userId)!;
  for (const m of made) {
    const detail = await call(org, token, 'GET', `/api/tickets/${String(m.id)}`);
    expect(detail.assigned_agent_id, String(m.ticket_number)).toBe(mine.id);
  }
  // The focus never leaves the screen: with nothing left selected it is on the bar's "All".
  await expect(bar.getByRole('button', { name: 'All', exact: true })).toBeFocused();
});

test('a snoozed ticket leaves the list and comes back when its time is over, also after a reload', async ({ page }) => {
  await page.clock.install();
  const { org, token } = await open(page);
  const title = `Snooze me ${tag()}`;
  await call(org, token, 'POST', '/api/tickets', { title, priority: 2 });
  await page.goto(`/${org.nick_name}/tickets-v2`);
  await expect(row(page, title)).toBeVisible();

  await page.keyboard.press('j');
  await expect(row(page, title)).toBeFocused();
  await page.keyboard.press('s');
  await expect(row(page, title)).toHaveCount(0);
  // The focus goes to the row now in its place.
  await expect(list(page).locator('[data-row-id]').first()).toBeFocused();

  await page.reload();
  await expect(list(page).locator('[data-row-id]').first()).toBeVisible();
  await expect(row(page, title)).toHaveCount(0);

  await page.clock.fastForward('29:00');
  await expect(row(page, title)).toHaveCount(0);
  await page.clock.fastForward('01:30');
  await expect(row(page, title)).toBeVisible();
});

test('keys typed into the search box are text, not commands, and the search narrows the list', async ({ page }) => {
  const { org, token } = await open(page);
  const t = tag();
  await call(org, token, 'POST', '/api/tickets', { title: `Xylophone ${t}`, priority: 1 });
  await call(org, token, 'POST', '/api/tickets', { title: `Other ${t}`, priority: 1 });
  await page.goto(`/${org.nick_name}/tickets-v2`);
  await expect(row(page, `Other ${t}`)).toBeVisible();

  await page.keyboard.press('/');
  const search = page.getByRole('textbox', { name: 'Search Recently' });
  await expect(search).toBeFocused();
  await page.keyboard.type(`xylophone ${t}`);
  await expect(search).toHaveValue(`xylophone ${t}`);
  await expect(row(page, `Other ${t}`)).toHaveCount(0);
  await expect(row(page, `Xylophone ${t}`)).toBeVisible();
  // "x", "o", "h", "e" and "n" went into the box: nothing was selected, opened, snoozed, edited or paged.
  await expect(page.getByRole('region', { name: 'Bulk selection' })).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'List', pressed: true })).toBeVisible();
  await expect(page).toHaveURL(/tickets-v2$/);

  // The application's own palette finds the workspace's commands and runs them here.
  await tabTo(page, page.getByRole('banner').getByRole('button', { name: /^Search…/ }));
  await page.keyboard.press('Enter');
  await expect(page.getByRole('combobox', { name: 'Search' })).toBeFocused();
  await page.keyboard.type('Board view');
  await expect(page.getByRole('option', { name: /Board view/ }).locator('kbd')).toHaveText('4');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('button', { name: 'Board', pressed: true })).toBeVisible();
  await expect(page).toHaveURL(/tickets-v2$/);
});

test('the shortcuts dialog lists the workspace keys only while it is shown, and the ticket list keys do nothing here', async ({ page }) => {
  const { org, token } = await open(page);
  const title = `Keys ${tag()}`;
  const created = await call(org, token, 'POST', '/api/tickets', { title, priority: 1 });
  const before = await call(org, token, 'GET', `/api/tickets/${String(created.id)}`);
  await page.goto(`/${org.nick_name}/tickets-v2`);
  await expect(row(page, title)).toBeVisible();

  const help = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
  const workspaceKeys = help.getByRole('region', { name: 'Ticket workspace' });
  const keysOf = (title: string) => workspaceKeys.getByRole('listitem').filter({ hasText: title }).locator('kbd');
  await page.keyboard.press('?');
  await expect(keysOf('Next ticket')).toHaveText(['J', '↓']);
  await expect(keysOf('Bulk select')).toHaveText(['Shift+X']);
  await page.keyboard.press('Escape');
  await expect(help).toHaveCount(0);

  // On the ticket list the workspace's keys are gone.
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('link', { name: 'Tickets', exact: true }).click();
  await expect(page).toHaveURL(/\/tickets(\?|$)/);
  await expect(page.getByRole('region', { name: 'Ticket list' }).locator('tr[data-ticket-id]').first()).toBeVisible();
  await page.keyboard.press('?');
  await expect(help.getByRole('region', { name: 'Ticket list' })).toBeVisible();
  await expect(workspaceKeys).toHaveCount(0);
  await page.keyboard.press('Escape');

  // Back on the workspace the list's "a" (assign to me) does not act: with nothing selected the
  // workspace's "a" has nothing to do. "x" selects the focused ticket, once (twice would undo it).
  await page.goBack();
  await expect(row(page, title)).toBeVisible();
  await page.keyboard.press('j');
  await expect(row(page, title)).toBeFocused();
  await page.keyboard.press('a');
  await expect(page.getByRole('menu')).toHaveCount(0);
  await page.keyboard.press('x');
  await expect(page.getByRole('region', { name: 'Bulk selection' })).toContainText('1 selected');
  const after = await call(org, token, 'GET', `/api/tickets/${String(created.id)}`);
  expect([after.assigned_agent_id, after.ticket_status_id]).toEqual([before.assigned_agent_id, before.ticket_status_id]);
  await page.keyboard.press('?');
  await expect(keysOf('Next ticket')).toHaveText(['J', '↓']);
  await page.keyboard.press('Escape');
  await expect(help).toHaveCount(0);

  // The workspace's own palette lists the same commands with the same keys.
  await page.keyboard.press('Control+k');
  const own = page.getByRole('combobox', { name: 'Search tickets, customers, agents…' });
  await expect(own).toBeFocused();
  await own.fill('snooze 30');
  await expect(page.getByRole('option', { name: /Snooze 30 min/ }).locator('kbd')).toHaveText('S');
});
