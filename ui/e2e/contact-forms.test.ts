import { expect, test, type Page } from '@playwright/test';
import { AUTH, ownedOrganization, seed, signIn, tenantToken } from './support/session';

/** Map tiles come from devserver's test tile, so the map draws without a network. */
async function serveTestTiles(page: Page) {
  const tile = Buffer.from(await (await fetch(`${AUTH}/__test__/tiles/0/0/0.png`)).arrayBuffer());
  await page.route(/^https:\/\/tile\.openstreetmap\.org\//, (route) => route.fulfill({ status: 200, contentType: 'image/png', body: tile }));
}

test('an attribute made in settings labels a phone of a contact created with a map-picked address, then edited', async ({ page }) => {
  const session = await signIn();
  const org = ownedOrganization(session);
  const orgToken = await tenantToken(session, org);
  await seed(page, session, org);
  await serveTestTiles(page);
  const nick = org.nick_name;
  const tag = Date.now().toString(36);
  const label = `Satellite ${tag}`;
  const company = `Quill Labs ${tag}`;

  // An attribute of the phone kind.
  await page.goto(`/${nick}/settings/attribute`);
  await page.getByRole('button', { name: 'Create' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create Attribute' });
  await dialog.getByRole('textbox', { name: 'Name' }).fill(label);
  await dialog.getByRole('combobox', { name: 'Type', exact: true }).selectOption({ label: 'Phone Number' });
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByRole('table').getByRole('row', { name: new RegExp(label) })).toContainText('Phone Number');

  // The create form, from the list's Create.
  await page.goto(`/${nick}/contacts`);
  await page.getByRole('button', { name: 'Create', exact: true }).click();
  await expect(page).toHaveURL(`/${nick}/contacts/new`);
  await expect(page.getByRole('heading', { name: 'Create Contact' })).toBeVisible();
  await expect(page.getByRole('textbox', { name: 'Code', exact: true })).toHaveValue(/^CONT-\d{5}$/);
  await page.getByRole('textbox', { name: 'First Name' }).fill('Ada');
  await page.getByRole('textbox', { name: 'Last Name' }).fill('Quill');
  await page.getByRole('textbox', { name: /Company Name/ }).fill(company);

  await page.getByRole('combobox', { name: 'Phone 1 country' }).selectOption({ label: 'United Kingdom (+44)' });
  const first = page.getByRole('textbox', { name: 'Phone 1 number' });
  await expect(first).toHaveValue('+44');
  await first.click();
  await first.pressSequentially('7700900123');
  // Enter adds the next row; leaving the box formatted the number on the server.
  await first.press('Enter');
  await expect(first).toHaveValue('+44 7700 900123');
  await page.getByRole('combobox', { name: 'Phone 2 label' }).selectOption({ label });
  await page.getByRole('textbox', { name: 'Phone 2 number' }).fill('+44 20 7946 0001');
  await page.getByRole('radio', { name: 'Primary 2' }).check();
  await page.getByRole('textbox', { name: 'Email 1' }).fill(`ada.${tag}@quill.example`);
  await page.getByRole('textbox', { name: 'Address 1 line 1' }).fill('1 Dock Road');
  await page.getByRole('textbox', { name: 'Address 1 city' }).fill('Kochi');

  await page.getByRole('button', { name: 'Map for address 1' }).click();
  const map = page.getByRole('dialog', { name: 'Select Location on Map' });
  await expect(map.locator('.leaflet-tile-loaded').first()).toBeVisible();
  await expect(map).toContainText('© OpenStreetMap contributors');
  const box = (await map.getByRole('application', { name: 'Map' }).boundingBox())!;
  await page.mouse.click(box.x + box.width * 0.3, box.y + box.height * 0.4);
  await expect(map.locator('.leaflet-interactive')).toHaveCount(1);
  await page.keyboard.press('Escape');
  await expect(map).toBeHidden();
  const latitude = await page.getByRole('textbox', { name: 'Address 1 latitude' }).inputValue();
  const longitude = await page.getByRole('textbox', { name: 'Address 1 longitude' }).inputValue();
  expect(latitude).toMatch(/^-?\d+\.\d{6}$/);
  expect(longitude).toMatch(/^-?\d+\.\d{6}$/);

  await page.getByRole('button', { name: 'Save Contact' }).click();
  await expect(page).toHaveURL(`/${nick}/contacts`);

  // In the list and its view.
  await page.getByRole('searchbox', { name: 'Search contacts' }).fill(company);
  const table = page.getByRole('table');
  await expect(table.getByRole('row')).toHaveCount(2);
  await table.getByRole('link', { name: 'Ada Quill' }).click();
  await expect(page.getByRole('heading', { name: 'Ada Quill' })).toBeVisible();
  await expect(page.getByText('+44 20 7946 0001')).toBeVisible();

  const id = new URL(page.url()).searchParams.get('id')!;
  const read = async () => {
    const res = await fetch(`${org.server_url}/api/contacts/${id}?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${orgToken}` } });
    return (
      (await res.json()) as {
        data: {
          phone_numbers: { number: string; is_primary: boolean; attribute_label: { name: string } }[];
          addresses: { latitude: string; longitude: string }[];
        };
      }
    ).data;
  };
  const stored = await read();
  expect(stored.phone_numbers.map((p) => [p.number, p.is_primary, p.attribute_label.name])).toEqual([
    ['+44 7700 900123', false, 'Mobile'],
    ['+44 20 7946 0001', true, label],
  ]);
  expect(stored.addresses[0]).toMatchObject({ latitude, longitude });

  // The view's Edit; the second phone removed.
  await page.getByRole('link', { name: 'Edit' }).click();
  await expect(page.getByRole('heading', { name: 'Edit Contact' })).toBeVisible();
  await expect(page.getByRole('textbox', { name: 'Phone 2 number' })).toHaveValue('+44 20 7946 0001');
  await expect(page.getByRole('combobox', { name: 'Phone 2 label' })).toHaveValue(/.+/);
  await page.getByRole('button', { name: 'Remove phone 2' }).click();
  await expect(page.getByRole('radio', { name: 'Set primary phone 1' })).toBeChecked();
  await page.getByRole('button', { name: 'Save Contact' }).click();
  await expect(page).toHaveURL(`/${nick}/contacts`);
  expect((await read()).phone_numbers.map((p) => [p.number, p.is_primary])).toEqual([['+44 7700 900123', true]]);
});
