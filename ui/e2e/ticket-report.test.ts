import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { ownedOrganization, seed, signIn, tenantToken, type Organization } from './support/session';

interface Row {
  id: string;
  title: string;
  ticket_number: string;
  assigned_agent_id: string | null;
  assigned_agent_name: string | null;
  created_at: string;
}

async function everyTicket(org: Organization, token: string): Promise<Row[]> {
  const res = await fetch(`${org.server_url}/api/tickets/report?organization_id=${org.id}&filter_type=all&page=1&limit=500`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  return ((await res.json()) as { data: { items: Row[] } }).data.items;
}

const utcDay = (d: Date) => d.toISOString().slice(0, 10);
const card = (page: Page, name: string) => page.getByRole('group', { name });

test('filtering by an agent and a period changes the counts, and the export holds the list', async ({ page }) => {
  const s = await signIn('demo');
  const org = ownedOrganization(s);
  const all = await everyTicket(org, await tenantToken(s, org));
  await seed(page, s, org);
  await page.goto(`/${org.nick_name}/reports/ticket`);
  await expect(page.getByRole('heading', { name: 'Ticket Report' })).toBeVisible();
  await expect(card(page, 'Total Tickets')).toContainText(String(all.length));
  await expect(card(page, 'Total Tickets')).toContainText('All dates');

  // The agent with most tickets, chosen with the keyboard.
  const byAgent = new Map<string, Row[]>();
  for (const t of all) if (t.assigned_agent_id) byAgent.set(t.assigned_agent_id, [...(byAgent.get(t.assigned_agent_id) ?? []), t]);
  const [agentId, theirs] = [...byAgent].sort((a, b) => b[1].length - a[1].length)[0];
  const name = theirs[0].assigned_agent_name!;
  const picker = page.getByRole('combobox', { name: 'Agent' });
  await picker.focus();
  await picker.fill(name);
  await picker.press('ArrowDown');
  await picker.press('ArrowDown');
  await expect(page.getByRole('listbox', { name: 'Agents' }).getByRole('option', { selected: true })).toContainText(name);
  await picker.press('Enter');
  await expect(page.getByRole('button', { name: 'Clear agent filter' })).toBeVisible();
  await expect(card(page, 'Total Tickets')).toContainText(String(theirs.length));

  // "7 days": from is the UTC day 7 days ago, the query takes local day boundaries.
  await page.getByRole('button', { name: '7 days' }).click();
  const now = new Date();
  const from = utcDay(new Date(now.getTime() - 7 * 86_400_000));
  const to = utcDay(now);
  const [fy, fm, fd] = from.split('-').map(Number);
  const [ty, tm, td] = to.split('-').map(Number);
  const start = new Date(fy, fm - 1, fd, 0, 0, 0).getTime();
  const end = new Date(ty, tm - 1, td, 23, 59, 59).getTime();
  const inPeriod = theirs.filter((t) => Date.parse(t.created_at) >= start && Date.parse(t.created_at) <= end);
  expect(inPeriod.length).toBeLessThan(theirs.length);
  expect(inPeriod.length).toBeGreaterThan(0);
  await expect(card(page, 'Total Tickets')).toContainText(`${from} → ${to}`);
  await expect(card(page, 'Total Tickets')).toContainText(String(inPeriod.length));
  await expect(page).toHaveURL((u) => u.searchParams.get('agent') === agentId && u.searchParams.get('from') === from && u.searchParams.get('to') === to);
  await expect(page.getByRole('tab', { name: `All tickets (${inPeriod.length})` })).toBeVisible();

  const downloaded = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Export All to Excel' }).click();
  const download = await downloaded;
  expect(download.suggestedFilename()).toBe(`ticket-report-all-${org.nick_name}-${utcDay(new Date())}.xlsx`);
  const file = join(mkdtempSync(join(tmpdir(), 'report-e2e-')), download.suggestedFilename());
  await download.saveAs(file);
  const read = `
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps({'title': ws.title, 'rows': [[c.value if not c.is_date else c.value.isoformat() for c in r] for r in ws.iter_rows()]}))`;
  const book = JSON.parse(execFileSync('/usr/bin/python3', ['-W', 'ignore', '-c', read, file], { encoding: 'utf8' })) as { title: string; rows: unknown[][] };
  expect(book.title).toBe('All Tickets');
  expect(book.rows[0].slice(0, 2)).toEqual(['Ticket Number', 'Title']);
  expect(
    book.rows
      .slice(1)
      .map((r) => r[0])
      .sort(),
  ).toEqual(inPeriod.map((t) => t.ticket_number).sort());
  expect(new Set(book.rows.slice(1).map((r) => r[4]))).toEqual(new Set([name]));
});

test('a ticket opened from page 2 returns to page 2', async ({ page }) => {
  const s = await signIn('demo');
  const org = ownedOrganization(s);
  await seed(page, s, org);
  await page.goto(`/${org.nick_name}/reports/ticket`);
  const pager = page.getByRole('navigation', { name: 'Ticket pages' });
  await pager.getByRole('button', { name: '2', exact: true }).click();
  await expect(pager.getByRole('button', { name: '2', exact: true })).toHaveAttribute('aria-current', 'page');
  const first = page.getByRole('list', { name: 'Tickets' }).getByRole('button').first();
  const label = await first.getAttribute('aria-label');
  await first.focus();
  await page.keyboard.press('Enter');
  await expect(page).toHaveURL((u) => u.pathname.includes('/tickets/') && (u.searchParams.get('from') ?? '').startsWith(`/${org.nick_name}/reports/ticket?`));
  await page.goBack();
  await expect(pager.getByRole('button', { name: '2', exact: true })).toHaveAttribute('aria-current', 'page');
  await expect(page.getByRole('list', { name: 'Tickets' }).getByRole('button').first()).toHaveAttribute('aria-label', label!);
});
