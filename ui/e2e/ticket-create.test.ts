import { randomBytes } from 'node:crypto';
import { expect, test } from '@playwright/test';
import { organizationNamed, resetDemo, seed, signIn, tenantToken, type Organization } from './support/session';

// Creating a ticket from the list's "New Ticket" against devserver (started by the Playwright config).
test.beforeEach(resetDemo);

async function call(org: Organization, token: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const res = await fetch(`${org.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${org.id}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(res.status, `${method} ${path}`).toBeLessThan(300);
  return ((await res.json()) as { data: unknown }).data;
}

test('a ticket made from "New Ticket" opens with its field value and first message, and appears in the list', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = organizationNamed(demo, 'northwind');
  const token = await tenantToken(demo, org);
  const t = randomBytes(3).toString('hex');
  const field = (await call(org, token, 'POST', '/api/custom-fields', {
    entity_type: 'ticket',
    name: `asset_${t}`,
    label: `Asset ${t}`,
    field_type: 'text',
    placeholder: 'Asset tag',
  })) as { id: string };

  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  await page.getByRole('button', { name: 'New Ticket' }).first().click();
  await expect(page).toHaveURL(/\/northwind\/tickets\/create$/);
  await expect(page.getByRole('heading', { name: 'Create Ticket' })).toBeVisible();
  await expect(page.getByLabel('Ticket Number')).not.toHaveValue('');

  const title = `Badge reader offline ${t}`;
  await page.getByLabel('Title/Subject').fill(title);
  await page.getByLabel('Description').fill(`Reader by door ${t} blinks red`);
  await page.getByLabel('Priority').selectOption({ label: 'High' });
  await page.getByLabel(`Asset ${t}`).fill(`TAG-${t}`);
  await page.getByRole('button', { name: 'Save Ticket' }).click();

  await page.waitForURL((u) => /^\/northwind\/tickets\/[^/]+$/.test(u.pathname) && !u.pathname.endsWith('/create'));
  const id = decodeURIComponent(new URL(page.url()).pathname.split('/').pop()!);
  await expect(page.getByText(title).first()).toBeVisible();
  await expect(page.getByText(`Reader by door ${t} blinks red`).first()).toBeVisible();

  const values = JSON.stringify(await call(org, token, 'GET', `/api/custom-field-values/ticket/${encodeURIComponent(id)}`));
  expect(values).toContain(field.id);
  expect(values).toContain(`TAG-${t}`);
  const ticket = (await call(org, token, 'GET', `/api/tickets/${encodeURIComponent(id)}`)) as { priority: number };
  expect(ticket.priority).toBe(2);
  const messages = JSON.stringify(await call(org, token, 'GET', `/api/chat/${encodeURIComponent(id)}/messages`));
  expect(messages).toContain(`Reader by door ${t} blinks red`);

  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  await expect(page.getByRole('region', { name: 'Ticket list' }).getByText(title)).toBeVisible();
});

test('a picked and a dropped file are listed and sent with the description as the one first message', async ({ page }) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = organizationNamed(demo, 'northwind');
  const token = await tenantToken(demo, org);
  const t = randomBytes(3).toString('hex');

  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/tickets/create`);
  await page.getByLabel('Title/Subject').fill(`Scanner jams ${t}`);
  await page.getByLabel('Description').fill(`Tray ${t} jams on page two`);

  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Attach', exact: true }).click();
  await (await chooser).setFiles({ name: `scan-${t}.pdf`, mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4 scan') });
  const attachments = page.getByRole('region', { name: 'Attachments' });
  await expect(attachments.getByText(`scan-${t}.pdf`)).toBeVisible();

  const dropped = await page.evaluateHandle((name) => {
    const dt = new DataTransfer();
    dt.items.add(new File(['png bytes'], name, { type: 'image/png' }));
    return dt;
  }, `photo-${t}.png`);
  await page.getByRole('button', { name: 'Attach files' }).dispatchEvent('drop', { dataTransfer: dropped });
  await expect(attachments.getByText(`photo-${t}.png`)).toBeVisible();

  await page.getByRole('button', { name: 'Save Ticket' }).click();
  await page.waitForURL((u) => /^\/northwind\/tickets\/[^/]+$/.test(u.pathname) && !u.pathname.endsWith('/create'));
  const id = decodeURIComponent(new URL(page.url()).pathname.split('/').pop()!);

  const data = (await call(org, token, 'GET', `/api/chat/${encodeURIComponent(id)}/messages`)) as unknown;
  const list = (Array.isArray(data) ? data : ((data as { items?: unknown[] }).items ?? [])) as Record<string, unknown>[];
  const firsts = list.filter((m) => String(m.content ?? '').includes(`Tray ${t} jams on page two`));
  expect(firsts).toHaveLength(1);
  const names = JSON.stringify(firsts[0]);
  expect(names).toContain(`scan-${t}.pdf`);
  expect(names).toContain(`photo-${t}.png`);
});
