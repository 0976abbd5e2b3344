import { randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';
import { organizationNamed, resetDemo, seed, signIn, tenantToken } from './support/session';

// The live ticket hub against devserver (started by the Playwright config): events from another
// user reach an open workspace, and a dropped socket comes back within the back-off.

/** The page's hub log lines, each with the time it was seen. */
function hubLog(page: Page): { text: string; at: number }[] {
  const lines: { text: string; at: number }[] = [];
  page.on('console', (m) => {
    if (m.text().startsWith('[TicketHub]')) lines.push({ text: m.text(), at: Date.now() });
  });
  return lines;
}
const connections = (lines: { text: string }[]) => lines.filter((l) => l.text === '[TicketHub] Connected').length;

/** Demo's northwind workspace open in the page, its hub connected once. */
async function openConnected(page: Page) {
  const demo = await signIn('demo');
  const org = organizationNamed(demo, 'northwind');
  const log = hubLog(page);
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/ticket-status`);
  await expect.poll(() => connections(log)).toBe(1);
  return { org, log };
}

test.beforeEach(resetDemo);

test('a ticket another user creates raises a toast and a list entry in the open workspace', async ({ page }) => {
  const { org } = await openConnected(page);

  const lena = await signIn('lena');
  const lenaToken = await tenantToken(lena, org);
  const title = `Printer on fire ${randomBytes(3).toString('hex')}`;
  const created = await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${lenaToken}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ title, priority: 1 }),
  });
  expect(created.status).toBe(201);
  const number = ((await created.json()) as { data: { ticket_number: string } }).data.ticket_number;

  const toast = page.getByRole('status').filter({ hasText: `New ticket ${number}` });
  await expect(toast).toBeVisible();
  await expect(toast).toContainText(title);

  await page.getByRole('button', { name: /^Notifications, \d+ unread$/ }).click();
  const panel = page.getByRole('region', { name: 'Notifications' });
  await expect(panel.getByRole('listitem').filter({ hasText: `New ticket ${number}` })).toBeVisible();
});

test('closing every socket on the server leads to a reconnect within the first back-off step', async ({ page }) => {
  const { org, log } = await openConnected(page);

  const closedAt = Date.now();
  expect((await fetch(`${org.server_url}/__test__/close-sockets`, { method: 'POST' })).status).toBe(200);
  await expect.poll(() => log.some((l) => /^\[TicketHub\] Closed \(code 1012(: .+)?\), retry #1$/.test(l.text))).toBe(true);
  await expect.poll(() => connections(log), { timeout: 5000 }).toBe(2);
  // The first retry waits 1 to 2 s; allow for the round trips around it.
  const reconnected = log.filter((l) => l.text === '[TicketHub] Connected')[1].at;
  expect(reconnected - closedAt).toBeGreaterThanOrEqual(900);
  expect(reconnected - closedAt).toBeLessThan(3500);
});
