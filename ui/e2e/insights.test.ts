import AxeBuilder from '@axe-core/playwright';
import { expect, test, type Page } from '@playwright/test';
import { ownedOrganization, resetDemo, seed, signIn, tenantToken, type Organization, type Session } from './support/session';

test.afterAll(resetDemo);

async function tenant<T>(token: string, org: Organization, path: string, init: RequestInit = {}): Promise<T> {
  const sep = path.includes('?') ? '&' : '?';
  const res = await fetch(`${org.server_url}${path}${sep}organization_id=${org.id}`, {
    ...init,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
  });
  if (!res.ok) throw new Error(`${path} answered ${res.status}`);
  return ((await res.json()) as { data: T }).data;
}

async function openInsights(page: Page): Promise<{ s: Session; org: Organization; token: string }> {
  const s = await signIn();
  const org = ownedOrganization(s);
  await seed(page, s, org);
  await page.goto(`/${org.nick_name}/insights`);
  await expect(page.getByRole('heading', { name: 'Insights', level: 1 })).toBeVisible();
  return { s, org, token: await tenantToken(s, org) };
}

/** The last day of the trend (today on the server) and its three counts. */
async function today(page: Page) {
  const day = page
    .getByRole('group', { name: /^Ticket trend/ })
    .getByRole('button')
    .last();
  const label = (await day.getAttribute('aria-label')) ?? '';
  const [, open, closed, resolved] = label.match(/: (\d+) open, (\d+) closed, (\d+) resolved/)!.map(Number);
  return { day, open, closed, resolved };
}

const figure = async (page: Page, label: string) =>
  Number(
    (
      await page
        .getByRole('link', { name: new RegExp(`^${label} \\d+`) })
        .first()
        .innerText()
    ).match(/\d+/)![0],
  );

/** No accessibility violations in the screen (or its open dialog) in the light and dark schemes; the shell around it has its own tests. */
async function accessible(page: Page, shot: string, within = 'main') {
  for (const scheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.evaluate((s) => {
      localStorage.setItem('theme', s);
      document.documentElement.classList.toggle('dark', s === 'dark');
    }, scheme);
    const result = await new AxeBuilder({ page }).include(within).analyze();
    expect(
      result.violations.map(
        (v) => `${scheme} ${v.id}: ${v.nodes.map((n) => `${n.target.join(' ')} ${process.env.E2E_AXE_DETAIL ? n.failureSummary : ''}`).join(', ')}`,
      ),
    ).toEqual([]);
    if (process.env.E2E_SHOTS) await page.screenshot({ path: `${process.env.E2E_SHOTS}/insights-${shot}-${scheme}.png`, fullPage: true });
  }
}

test('a ticket created and resolved today moves today’s bar and the resolution figure; the day opens by keyboard', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 1000 });
  const { s, org, token } = await openInsights(page);
  const before = await today(page);
  const resolvedBefore = await figure(page, 'Resolved');

  const statuses = await tenant<{ items: { id: string; system_status: number }[] }>(token, org, '/api/ticket-status/filter?page=1&limit=20');
  const resolvedStatus = statuses.items.find((x) => x.system_status === 3)!;
  const ticket = await tenant<{ id: string }>(s.access, org, '/api/tickets', {
    method: 'POST',
    body: JSON.stringify({ title: 'Insights resolved today', description: 'x', priority: 2 }),
  });
  await tenant(s.access, org, `/api/tickets/${ticket.id}/status/${resolvedStatus.id}`, { method: 'PUT' });

  await page.reload();
  await expect.poll(async () => (await today(page)).resolved).toBe(before.resolved + 1);
  const after = await today(page);
  expect([after.open, after.closed]).toEqual([before.open, before.closed]);
  expect(await figure(page, 'Resolved')).toBe(resolvedBefore + 1);
  await accessible(page, 'tickets-wide');

  // Into that day from the keyboard: the cards count the day's tickets.
  await after.day.focus();
  await page.keyboard.press('Enter');
  await expect(page.getByText(/^Selected day · /)).toBeVisible();
  await expect(page.getByRole('region', { name: 'Selected Day Summary' })).toBeVisible();
  const recent = page.getByRole('region', { name: 'Recent Tickets' });
  await expect(recent.getByRole('row').filter({ hasText: 'Insights resolved today' })).toBeVisible();
  await expect(page.getByRole('link', { name: /^Total Tickets / })).toContainText(String(after.open + after.closed + after.resolved));

  // Other tabs render, and pass the check narrow too.
  for (const tab of ['Agents', 'Participants', 'SLA']) {
    await page.getByRole('tab', { name: tab }).click();
    await expect(page.getByRole('tab', { name: tab })).toHaveAttribute('aria-selected', 'true');
    await accessible(page, `${tab.toLowerCase()}-wide`);
  }
  await page.setViewportSize({ width: 420, height: 900 });
  await page.getByRole('tab', { name: 'Tickets' }).click();
  await accessible(page, 'tickets-narrow');
});

test('an agent who checks in appears under “On duty now” and the duty dialog shows the open period', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 1000 });
  const { org, token } = await openInsights(page);
  const menu = page.getByRole('button', { name: 'Account menu' }).first();
  await menu.click();
  const item = page.getByRole('menuitemcheckbox', { name: 'Checked in (on duty)' });
  if ((await item.getAttribute('aria-checked')) === 'true') {
    // Start from checked out, so that the period seen is the one opened here.
    await item.click();
    await expect(item).toHaveAttribute('aria-checked', 'false');
  }
  await item.focus();
  await page.keyboard.press('Enter');
  await expect(item).toHaveAttribute('aria-checked', 'true');
  await page.keyboard.press('Escape');

  const me = (
    await tenant<{ agent_id: string; name: string; available: boolean; online: boolean }[]>(token, org, `/api/organizations/${org.id}/agent-availability`)
  ).find((e) => e.available && e.online)!;
  expect(me).toBeTruthy();

  // The tab loads availability on entry.
  await page.getByRole('tab', { name: 'Teams' }).click();
  await expect(page.getByRole('list', { name: 'On duty now' }).getByRole('listitem').filter({ hasText: me.name })).toBeVisible();

  // A team with that agent, then the duty dialog from its row.
  await page.getByPlaceholder('New team, e.g. Flutter Team').fill('Day shift');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  const editor = page.getByRole('group', { name: 'Members of Day shift' });
  await editor.getByRole('checkbox', { name: new RegExp(`^${me.name} · `) }).check();
  await editor.getByRole('button', { name: 'Save members' }).click();
  await expect(editor).toBeHidden();
  const view = page.getByRole('region', { name: 'Day shift' });
  await expect(view.getByText('Checked in now')).toBeVisible();
  const row = view.getByRole('row').filter({ hasText: me.name });
  await expect(row).toContainText('Checked in');
  await accessible(page, 'teams-wide');

  await row.getByRole('button', { name: /^On duty / }).click();
  const dialog = page.getByRole('dialog', { name: `${me.name} · time on duty` });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByText('Still checked in').first()).toBeVisible();
  await expect(dialog.getByText('now', { exact: true }).first()).toBeVisible();
  await expect(dialog).toContainText(/Total (<1m|\d+h|\d+m)/);
  await accessible(page, 'duty-dialog', '[role="dialog"]');
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();

  await page.setViewportSize({ width: 420, height: 900 });
  await accessible(page, 'teams-narrow');
});
