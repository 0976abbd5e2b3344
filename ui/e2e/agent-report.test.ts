import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { contrastOf } from './support/contrast';
import { ownedOrganization, resetDemo, seed, signIn, tenantToken } from './support/session';

test.beforeEach(resetDemo);

interface Listed {
  id: string;
  ticket_number: string;
  title: string;
  ticket_status_name: string;
  assigned_agent_id: string | null;
  assigned_agent_name: string | null;
  created_at: string;
}

const utcDay = (d: Date) => d.toISOString().slice(0, 10);
const card = (page: Page, name: string) => page.getByRole('group', { name });

test('the agent report counts what the ticket list shows for the period, and exports an agent’s tickets', async ({ page }) => {
  // Four contrast sweeps of up to 80 texts and eight screenshots after the report itself.
  test.setTimeout(90_000);
  const s = await signIn('demo');
  const org = ownedOrganization(s);
  const token = await tenantToken(s, org);
  const res = await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}&filter_type=all&page=1&limit=500`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const listed = ((await res.json()) as { data: { items: Listed[] } }).data.items;
  const now = new Date();
  const from = utcDay(new Date(now.getTime() - 7 * 86_400_000));
  const start = Date.parse(`${from}T00:00:00Z`);
  const end = Date.parse(`${utcDay(now)}T23:59:59Z`);
  const inPeriod = listed.filter((t) => t.assigned_agent_id && Date.parse(t.created_at) >= start && Date.parse(t.created_at) <= end);
  expect(inPeriod.length).toBeGreaterThan(0);
  expect(inPeriod.length).toBeLessThan(listed.filter((t) => t.assigned_agent_id).length);
  const closed = (t: Listed) => t.ticket_status_name.toLowerCase().includes('closed');
  const active = (t: Listed) => ['open', 'active', 'in progress', 'in-progress'].includes(t.ticket_status_name.toLowerCase());

  await seed(page, s, org);
  await page.goto(`/${org.nick_name}/reports/agents`);
  await expect(page.getByRole('heading', { name: 'Agent Performance Report' })).toBeVisible();
  await page.getByRole('button', { name: '7 days' }).click();
  await expect(page.getByRole('button', { name: 'Refresh' })).toBeEnabled();
  await expect(card(page, 'TOTAL ASSIGNED')).toContainText(String(inPeriod.length));
  await expect(card(page, 'ACTIVE')).toContainText(String(inPeriod.filter(active).length));
  await expect(card(page, 'CLOSED')).toContainText(String(inPeriod.filter(closed).length));
  await expect(card(page, 'PENDING')).toContainText(String(inPeriod.filter((t) => !closed(t)).length));

  // The busiest agent: the table row, then the agent view, by keyboard.
  const byAgent = new Map<string, Listed[]>();
  for (const t of inPeriod) byAgent.set(t.assigned_agent_id!, [...(byAgent.get(t.assigned_agent_id!) ?? []), t]);
  const [, theirs] = [...byAgent].sort((a, b) => b[1].length - a[1].length)[0];
  const name = theirs[0].assigned_agent_name!;
  const row = page.getByRole('table', { name: 'Agents' }).getByRole('row').filter({ hasText: name });
  await expect(row.getByRole('cell').nth(1)).toHaveText(String(theirs.length));
  await expect(row.getByRole('cell').nth(2)).toHaveText(String(theirs.filter((t) => !closed(t)).length || '—'));
  await row.getByRole('button', { name: `View ${name}` }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('heading', { name })).toBeVisible();
  await expect(page.getByText(`${theirs.length} tickets shown`)).toBeVisible();

  const downloaded = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Export CSV' }).click();
  const download = await downloaded;
  expect(download.suggestedFilename()).toBe(`agent-${name}-${utcDay(new Date())}.csv`);
  const file = join(mkdtempSync(join(tmpdir(), 'agent-e2e-')), 'tickets.csv');
  await download.saveAs(file);
  const read = 'import csv, json, sys\nprint(json.dumps(list(csv.reader(open(sys.argv[1], newline="")))))';
  const rows = JSON.parse(execFileSync('/usr/bin/python3', ['-c', read, file], { encoding: 'utf8' })) as string[][];
  expect(rows[0][0]).toBe('Ticket#');
  expect(
    rows
      .slice(1)
      .map((r) => [r[0], r[1], r[4]])
      .sort(),
  ).toEqual(theirs.map((t) => [t.ticket_number, t.title, t.ticket_status_name]).sort());

  // Opening a ticket from the table keeps the way back.
  const first = page.getByRole('table', { name: 'Agent tickets' }).getByRole('row').nth(1);
  await first.focus();
  await page.keyboard.press('Enter');
  await expect(page).toHaveURL((u) => u.pathname.includes('/tickets/') && (u.searchParams.get('from') ?? '').startsWith(`/${org.nick_name}/reports/agents?`));
  await page.goBack();

  const readable = async (scheme: string) => {
    const texts = page.locator('main h1, main h2, main p, main th, main td, main button, main li span');
    for (let i = 0; i < Math.min(await texts.count(), 80); i += 1) {
      const el = texts.nth(i);
      const text = (await el.innerText()).trim();
      if (!text || !(await el.isVisible())) continue;
      expect((await contrastOf(el)).ratio, `${scheme}: ${text}`).toBeGreaterThanOrEqual(4.5);
    }
  };
  for (const scheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.evaluate((t) => localStorage.setItem('theme', t), scheme);
    await page.reload();
    await expect(page.getByRole('button', { name: 'Refresh' })).toBeEnabled();
    for (const view of ['overview', 'agent']) {
      if (view === 'agent') {
        await page.getByRole('button', { name: `View ${name}` }).click();
        await expect(page.getByRole('button', { name: 'Back to overview' })).toBeVisible();
        await expect(page.getByRole('region', { name: 'Ticket Aging' })).toBeVisible();
      }
      await readable(`${scheme} ${view}`);
      for (const width of [1440, 390]) {
        await page.setViewportSize({ width, height: 900 });
        await page.screenshot({ path: `test-results/agents-${view}-${scheme}-${width}.png`, fullPage: true });
      }
      await page.setViewportSize({ width: 1280, height: 720 });
    }
  }
});
