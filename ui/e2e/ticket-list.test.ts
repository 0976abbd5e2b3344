import { randomBytes } from 'node:crypto';
import { expect, test } from '@playwright/test';
import { resetDemo, seed, signIn, tenantToken, type Organization } from './support/session';

// The ticket list against devserver (started by the Playwright config): live arrivals from
// another user, and the advanced dialog narrowing by status and custom field.
test.beforeEach(resetDemo);

async function call(org: Organization, token: string, method: string, path: string, body?: unknown): Promise<Record<string, unknown>> {
  const res = await fetch(`${org.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${org.id}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(res.status, `${method} ${path}`).toBeLessThan(300);
  return ((await res.json()) as { data: Record<string, unknown> }).data;
}

const tag = () => randomBytes(3).toString('hex');

test('a ticket created by another user appears at the top of the open list without a reload', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  const table = page.getByRole('region', { name: 'Ticket list' });
  await expect(table.getByRole('row').nth(1)).toBeVisible();
  let navigations = 0;
  page.on('framenavigated', (f) => {
    if (f === page.mainFrame()) navigations += 1;
  });

  const lena = await signIn('lena');
  const title = `Scanner jammed ${tag()}`;
  const created = await call(org, await tenantToken(lena, org), 'POST', '/api/tickets', { title, priority: 2 });
  const number = String(created.ticket_number);

  const first = table.getByRole('row').nth(1);
  await expect(first.getByRole('button', { name: number, exact: true })).toBeVisible({ timeout: 10_000 });
  await expect(first).toContainText(title);
  expect(navigations).toBe(0);
});

test('the advanced dialog narrows the list by status and custom field', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  const token = await tenantToken(demo, org);
  const t = tag();
  const field = await call(org, token, 'POST', '/api/custom-fields', {
    entity_type: 'ticket',
    name: `severity_${t}`,
    label: `Severity ${t}`,
    field_type: 'select',
    options: [
      { label: 'Sev One', value: 'sev_one', is_active: true },
      { label: 'Sev Two', value: 'sev_two', is_active: true },
    ],
  });
  const wanted = await call(org, token, 'POST', '/api/tickets', { title: `Wanted ${t}`, priority: 1 });
  const other = await call(org, token, 'POST', '/api/tickets', { title: `Other ${t}`, priority: 1 });
  await call(org, token, 'PUT', `/api/custom-field-values/ticket/${String(wanted.id)}`, [{ field_definition_id: field.id, value: 'sev_one' }]);
  await call(org, token, 'PUT', `/api/custom-field-values/ticket/${String(other.id)}`, [{ field_definition_id: field.id, value: 'sev_two' }]);
  const detail = await call(org, token, 'GET', `/api/tickets/${String(wanted.id)}`);
  const statuses = (await call(org, token, 'GET', '/api/ticket-status?page=1&limit=100')) as unknown as
    { items?: { id: string; name: string }[] } | { id: string; name: string }[];
  const list = Array.isArray(statuses) ? statuses : (statuses.items ?? []);
  const statusName = list.find((s) => s.id === detail.ticket_status_id)!.name;

  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  const table = page.getByRole('region', { name: 'Ticket list' });
  await expect(table.getByText(`Other ${t}`)).toBeVisible();

  await page.getByRole('button', { name: 'More options' }).click();
  await page.getByRole('menuitem', { name: 'Advanced' }).click();
  const dialog = page.getByRole('dialog', { name: 'Filters' });
  await dialog.getByRole('checkbox', { name: statusName, exact: true }).check();
  await dialog.getByRole('combobox', { name: 'Field 1' }).selectOption({ label: `Severity ${t}` });
  await dialog.getByRole('combobox', { name: 'Value 1' }).selectOption({ label: 'Sev One' });
  await dialog.getByRole('button', { name: 'Apply' }).click();

  await expect(dialog).toBeHidden();
  await expect(table.getByText(`Wanted ${t}`)).toBeVisible();
  await expect(table.getByText(`Other ${t}`)).toHaveCount(0);
  expect(new URL(page.url()).searchParams.get('ticket_status_ids')).toBe(String(detail.ticket_status_id));
});

test("a row's actions menu opens from the pointer and from the keyboard", async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  const table = page.getByRole('region', { name: 'Ticket list' });
  const row = table.getByRole('row').nth(1);
  const number = (await row.getByRole('button').first().textContent())!;
  const trigger = row.getByRole('button', { name: `Actions for ${number}` });
  await expect(trigger).toHaveAttribute('aria-haspopup', 'menu');
  await expect(trigger).toHaveAttribute('aria-expanded', 'false');

  await trigger.click();
  await expect(page.getByRole('menu')).toBeVisible();
  await expect(trigger).toHaveAttribute('aria-expanded', 'true');
  await page.getByRole('menuitem', { name: 'Edit' }).click();
  const dialog = page.getByRole('dialog', { name: 'Edit Ticket' });
  await expect(dialog).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();

  const next = table.getByRole('row').nth(2);
  const nextNumber = (await next.getByRole('button').first().textContent())!;
  await next.getByRole('button', { name: nextNumber, exact: true }).focus();
  await page.keyboard.press('Tab');
  const nextTrigger = next.getByRole('button', { name: `Actions for ${nextNumber}` });
  await expect(nextTrigger).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('menuitem', { name: 'Open' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('menu')).toBeHidden();
  await expect(nextTrigger).toBeFocused();
});

// Each screen, the search palette, the list's dialogs and the overlay primitives are chunks of
// their own, loaded with their route or on first use; the start page must not bring any of them.
test('the start page loads no other screen and no overlay code until it is used', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  await seed(page, demo, org);
  const chunks: string[] = [];
  page.on('request', (r) => {
    if (r.resourceType() === 'script')
      chunks.push(
        new URL(r.url()).pathname
          .split('/')
          .pop()!
          .replace(/-[\w-]{8}\.js$/, ''),
      );
  });
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  await expect(page.getByRole('region', { name: 'Ticket list' }).getByRole('row').nth(1)).toBeVisible();
  // The hub's socket and polls may keep the network busy; what the start loads is in by then.
  await page.waitForLoadState('networkidle', { timeout: 3000 }).catch(() => undefined);
  const notShown = (names: string[]) =>
    names.filter((n) => n !== 'TicketListPage' && /(Page|Layout|Dialogs?|Palette|parts|TicketDetail|ChatComponent)$/.test(n));
  expect(chunks).toContain('TicketListPage');
  expect(notShown(chunks)).toEqual([]);

  // The first use brings what it needs: the bell's popover its primitives.
  await page
    .getByRole('button', { name: /^Notifications/ })
    .first()
    .click();
  await expect(page.getByRole('region', { name: 'Notifications' })).toBeVisible();
  expect(chunks).toContain('parts');
});
