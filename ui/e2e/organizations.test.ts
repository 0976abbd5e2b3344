import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './support/look';
import { AUTH, organizationNamed, ownedOrganization, resetDemo, seed, signIn, tenantToken, type Organization } from './support/session';

test.beforeEach(resetDemo);

// A real 1×1 PNG, so the browser decodes and shrinks it like any chosen picture.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
const logoFile = { name: 'mark.png', mimeType: 'image/png', buffer: PNG };

async function api(org: Organization, token: string, path: string, init: { method?: string; body?: unknown } = {}) {
  const res = await fetch(`${org.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${org.id}`, {
    method: init.method ?? (init.body ? 'POST' : 'GET'),
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: init.body ? JSON.stringify(init.body) : undefined,
  });
  return (await res.json()) as { data: { id: string; items: { id: string }[]; grants: { upload_url: string; key: string }[] } };
}

/** Screenshots in both schemes, wide and narrow, each passing the accessibility check. */
async function lookAt(page: Page, name: string) {
  for (const scheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.evaluate((s) => document.documentElement.classList.toggle('dark', s === 'dark'), scheme);
    for (const width of [1280, 420]) {
      await page.setViewportSize({ width, height: 900 });
      await expectAccessible(page);
      if (process.env.E2E_SHOTS) await page.screenshot({ path: `${process.env.E2E_SHOTS}/${name}-${scheme}-${width}.png`, fullPage: true });
    }
  }
  await page.setViewportSize({ width: 1280, height: 900 });
}

test('a customer organization created with a logo shows in the list and its view with its tickets', async ({ page }) => {
  const session = await signIn();
  const org = ownedOrganization(session);
  const token = await tenantToken(session, org);
  await seed(page, session, org);
  const name = `Kestrel Works ${Date.now().toString(36)}`;

  await page.goto(`/${org.nick_name}/organizations`);
  await expect(page.getByRole('heading', { name: 'Organizations' })).toBeVisible();
  await page.getByRole('button', { name: 'Create', exact: true }).click();
  await expect(page.getByRole('heading', { name: 'Create Organization' })).toBeVisible();
  await expect(page.getByRole('textbox', { name: 'Code', exact: true })).toHaveValue(/^CUST-\d{5}$/);
  // A file that is no image is refused before anything is sent.
  await page.locator('input[type=file]').setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
  await expect(page.getByRole('alert')).toHaveText('Choose a PNG, JPEG, WebP or GIF image.');
  await page.locator('input[type=file]').setInputFiles(logoFile);
  await expect(page.getByRole('img', { name: 'Logo preview' })).toBeVisible();
  await page.getByRole('textbox', { name: 'Name', exact: true }).fill(name);
  await page.getByRole('textbox', { name: 'Phone 1 number' }).fill('+44 20 7946 0999');
  await lookAt(page, 'organization-create');
  await page.getByRole('button', { name: 'Save Organization' }).click();
  await expect(page).toHaveURL(new RegExp(`/${org.nick_name}/organizations$`));

  await page.getByRole('searchbox', { name: 'Search organizations' }).fill(name);
  const row = page.getByRole('row', { name: new RegExp(name) });
  await expect(row).toBeVisible();
  const logo = row.locator('img');
  await expect(logo).toHaveAttribute('src', /\/storage\/orgs\//);
  expect(await logo.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0);
  await lookAt(page, 'organizations');

  const created = (await api(org, token, `/api/contacts/search?types=1&page=1&limit=10&q=${encodeURIComponent(name)}`)).data.items[0];
  const ticket = (
    await api(org, token, '/api/tickets', { body: { title: `Pallets for ${name}`, description: 'Short shipment', priority: 2, customer_id: created.id } })
  ).data;

  await row.getByRole('link', { name }).click();
  await expect(page.getByRole('heading', { name })).toBeVisible();
  await expect(page.locator('header img')).toHaveAttribute('src', /\/storage\/orgs\//);
  await page.getByRole('tab', { name: 'Tickets' }).click();
  await expect(page.getByText(`Pallets for ${name}`).first()).toBeVisible();
  await lookAt(page, 'organization-view');
  await page.getByRole('button', { name: 'Back to Organizations' }).click();
  await expect(page).toHaveURL(new RegExp(`/${org.nick_name}/organizations\\?`));
  expect(ticket.id).toBeTruthy();
});

test('the owner changes the workspace logo and sees it in the sidebar', async ({ page }) => {
  const session = await signIn();
  const org = ownedOrganization(session);
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/settings/organization`);
  await expect(page).toHaveURL(`/${org.nick_name}/settings/organization/profile`);
  await expect(page.getByText(String(org.name))).toBeVisible();
  await page.locator('input[type=file]').setInputFiles(logoFile);
  const switcher = page.getByRole('button', { name: `Organization: ${org.name}` });
  await expect(switcher.locator('img')).toHaveAttribute('src', /\/storage\/orgs\//);
  await expect(page.getByRole('button', { name: 'Change' })).toBeVisible();
  await lookAt(page, 'organization-profile');
  // The stored record keeps the new logo across a reload.
  await page.reload();
  await expect(switcher.locator('img')).toHaveAttribute('src', /\/storage\/orgs\//);
  await page.getByRole('button', { name: 'Remove' }).click();
  await expect(switcher.locator('img')).toHaveCount(0);
});

test('another member sees the workspace logo read-only and the server refuses the change', async ({ page }) => {
  // lena administers northwind without owning it; demo is an agent of harbor.
  const lena = await signIn('lena');
  const org = organizationNamed(lena, 'northwind');
  await seed(page, lena, org);
  await page.goto(`/${org.nick_name}/settings/organization/profile`);
  await expect(page.getByText('Only an owner can change this.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Upload' })).toHaveCount(0);
  await expect(page.locator('input[type=file]')).toHaveCount(0);
  await lookAt(page, 'organization-profile-member');
  const demo = await signIn();
  for (const [s, o] of [
    [lena, org],
    [demo, organizationNamed(demo, 'harbor')],
  ] as const) {
    const form = new FormData();
    form.append('file', new Blob([new Uint8Array(PNG)], { type: 'image/png' }), 'logo.jpg');
    const refused = await fetch(`${AUTH}/api/organization/${o.id}/logo`, { method: 'POST', body: form, headers: { Authorization: `Bearer ${s.access}` } });
    expect(refused.status).toBe(403);
  }
});

test('the storage screen lists a file uploaded in a ticket conversation, linked to its ticket', async ({ page }) => {
  const session = await signIn();
  const org = ownedOrganization(session);
  const token = await tenantToken(session, org);
  await seed(page, session, org);
  const ticket = (await api(org, token, '/api/tickets', { body: { title: 'Scanned manifests', description: 'see attachment', priority: 1 } })).data;
  const size = 7_000_000;
  const [grant] = (
    await api(org, token, `/api/chat/${ticket.id}/upload-grant`, {
      body: { files: [{ file_name: 'manifest-scan.pdf', size_bytes: size, mime_type: 'application/pdf' }] },
    })
  ).data.grants;
  expect((await fetch(grant.upload_url, { method: 'PUT', body: Buffer.alloc(size, 1), headers: { 'Content-Type': 'application/pdf' } })).status).toBe(200);
  await api(org, token, `/api/chat/${ticket.id}/upload-complete`, {
    body: { content: 'Scan', files: [{ key: grant.key, file_name: 'manifest-scan.pdf', mime_type: 'application/pdf' }] },
  });

  await page.goto(`/${org.nick_name}/dashboard`);
  await page.getByRole('link', { name: /^Storage:/ }).click();
  await expect(page.getByRole('heading', { name: 'Storage', exact: true })).toBeVisible();
  await expect(page.getByText(/files? on the Growth plan/)).toBeVisible();
  await expect(page.getByRole('progressbar', { name: 'Storage used' })).toBeVisible();
  const file = page.getByRole('listitem').filter({ hasText: 'manifest-scan.pdf' });
  await expect(file).toContainText('6.7 MB');
  await lookAt(page, 'storage');
  await file.getByRole('link', { name: 'view ticket of manifest-scan.pdf' }).click();
  await expect(page).toHaveURL(`/${org.nick_name}/tickets/${ticket.id}`);
});
