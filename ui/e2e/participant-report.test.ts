import { expect, test, type Page } from '@playwright/test';
import { contrastOf } from './support/contrast';
import { ownedOrganization, resetDemo, seed, signIn, tenantToken } from './support/session';

test.beforeEach(resetDemo);

async function texts(page: Page, selector: string) {
  const all = page.locator(selector);
  const out: { text: string; ratio: number }[] = [];
  for (let i = 0; i < Math.min(await all.count(), 40); i += 1) {
    const el = all.nth(i);
    const text = (await el.innerText()).trim();
    if (text && (await el.isVisible())) out.push({ text, ratio: (await contrastOf(el)).ratio });
  }
  return out;
}

test('a requester added in a ticket appears in the participants report, readable in both schemes', async ({ page }) => {
  const s = await signIn('demo');
  const org = ownedOrganization(s);
  const token = await tenantToken(s, org);
  const api = (path: string, init: RequestInit = {}) =>
    fetch(`${org.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${org.id}`, {
      ...init,
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    }).then((r) => r.json() as Promise<{ data: unknown }>);
  const ticket = ((await api('/api/tickets?filter_type=all&page=1&limit=5')).data as { items: { id: string; ticket_number: string }[] }).items[0];
  const base = `/api/organizations/${org.id}/tickets/${ticket.id}/participants`;
  const taking = ((await api(`${base}?page=1&limit=100`)).data as { user_id: string }[]).map((p) => p.user_id);
  const person = ((await api('/api/participants/requesters')).data as { id: string; user_name: string; email: string }[]).find((p) => !taking.includes(p.id))!;
  await api(base, { method: 'POST', body: JSON.stringify({ type: 0, user_id: person.id }) });

  await seed(page, s, org);
  await page.goto(`/${org.nick_name}/reports/participants`);
  await expect(page.getByRole('heading', { name: 'Participant Report' })).toBeVisible();
  await page.getByRole('button', { name: 'Today' }).click();
  await expect(page.getByText(/^Custom range: \d{4}-\d{2}-\d{2} → \d{4}-\d{2}-\d{2}$/)).toBeVisible();
  const row = page.getByRole('row').filter({ hasText: ticket.ticket_number }).filter({ hasText: person.user_name });
  await expect(row).toHaveCount(1);
  await expect(row).toContainText('Requester');
  await expect(row).toContainText('Never');

  // Only that requester's rows, picked with the keyboard.
  const picker = page.getByRole('combobox', { name: 'Participant' });
  await picker.focus();
  await picker.fill(person.user_name);
  await picker.press('ArrowDown');
  await picker.press('Enter');
  await expect(page.getByRole('button', { name: 'Clear participant' })).toBeVisible();
  const rows = page.getByRole('table').getByRole('row');
  await expect(rows).toHaveCount(2);
  await page.getByRole('tab', { name: 'Per Participant' }).click();
  await expect(page.getByRole('table').getByRole('row').nth(1)).toContainText(person.user_name);
  await page.getByRole('button', { name: 'Clear participant' }).click();
  await page.getByRole('tab', { name: 'Breakdown' }).focus();
  await page.keyboard.press('ArrowLeft');
  await expect(page.getByRole('tab', { name: 'Per Participant' })).toHaveAttribute('aria-selected', 'true');

  for (const scheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.evaluate((t) => localStorage.setItem('theme', t), scheme);
    await page.reload();
    await page.getByRole('button', { name: 'Refresh' }).waitFor();
    for (const tab of ['Ticket-wise', 'Per Participant', 'Breakdown']) {
      await page.getByRole('tab', { name: tab }).click();
      for (const t of await texts(page, 'main h1, main p, main th, main td span, main td, main label, main [role=tab], main button'))
        expect(t.ratio, `${scheme} ${tab}: ${t.text}`).toBeGreaterThanOrEqual(4.5);
    }
    for (const width of [1440, 390]) {
      await page.setViewportSize({ width, height: 900 });
      await page.screenshot({ path: `test-results/participants-${scheme}-${width}.png`, fullPage: true });
    }
  }
});
