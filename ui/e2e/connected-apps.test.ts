import { expect, test, type Page } from '@playwright/test';
import { expectAccessibleInBothSchemes } from './support/accessibility';
import { AUTH, organizationNamed, resetDemo, seed, signIn, tenantToken, type Organization } from './support/session';

// Connecting the stand-in Sitewright, an automation that opens a ticket for its events, and the
// health of the events this workspace sends it.
test.beforeEach(resetDemo);

const post = (url: string, body: unknown) => fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });

async function openScreen(page: Page, org: Organization) {
  await page.goto(`/${org.nick_name}/settings/api-integration`);
  await expect(page.getByRole('heading', { name: 'API Integration', level: 1 })).toBeVisible();
}

test('the owner connects Sitewright, one ticket opens per event however often it arrives, and failed deliveries recover', async ({ browser, page }, info) => {
  test.setTimeout(120_000);
  await page.setViewportSize({ width: 1440, height: 900 });

  // An administrator who is not the owner is refused.
  const lena = await signIn('lena');
  const org = organizationNamed(lena, 'northwind');
  const lenaContext = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const lenaPage = await lenaContext.newPage();
  await seed(lenaPage, lena, org);
  await openScreen(lenaPage, org);
  const lenaSite = lenaPage.getByRole('region', { name: 'Connected apps' }).getByRole('listitem', { name: 'Sitewright' });
  await expect(lenaSite).toContainText('Available');
  await lenaSite.getByRole('button', { name: 'Connect Sitewright' }).click();
  await expect(lenaPage.getByText('Only a workspace owner can connect apps.')).toBeVisible();
  await expect(lenaSite.getByRole('button', { name: 'Connect Sitewright' })).toBeVisible();
  await lenaContext.close();
  const apps = page.getByRole('region', { name: 'Connected apps' });
  const site = apps.getByRole('listitem', { name: 'Sitewright' });

  const demo = await signIn('demo');
  await seed(page, demo, org);
  await openScreen(page, org);
  await expect(apps.getByRole('listitem', { name: 'Tavrix' })).toContainText('This app');
  await expect(apps.getByRole('listitem', { name: 'OmberlyProjects' })).toContainText('Not available for Connect yet.');
  await expectAccessibleInBothSchemes(page, info, 'connected-apps');
  await site.getByRole('button', { name: 'Connect Sitewright' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByText('Sitewright is connected to this workspace.')).toBeVisible();
  await expect(site.getByRole('button', { name: 'Disconnect Sitewright' })).toBeVisible();

  // The automation, from the keyboard.
  const autos = page.getByRole('region', { name: 'Automations' });
  const card = autos.getByRole('listitem').filter({ hasText: 'Open a ticket for a website form' });
  await expect(card).toContainText('Not set up');
  await expect(card).toContainText('When site.form_submitted arrives from Sitewright.');
  await card.getByRole('button', { name: /^Set up/ }).focus();
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Open a ticket for a website form' });
  await expect(dialog).toBeVisible();
  await dialog.getByRole('checkbox', { name: 'Paused' }).focus();
  await page.keyboard.press('Space');
  await dialog.getByRole('combobox', { name: 'Priority *' }).selectOption('high');
  await dialog.getByRole('textbox', { name: 'Tickets per hour at most' }).fill('many');
  await dialog.getByRole('button', { name: 'Save automation' }).click();
  await expect(dialog.getByText('Check the highlighted fields.')).toBeVisible();
  await expect(dialog.getByText(/whole number/)).toBeVisible();
  await expectAccessibleInBothSchemes(page, info, 'automation-dialog');
  await dialog.getByRole('textbox', { name: 'Tickets per hour at most' }).fill('');
  await dialog.getByRole('button', { name: 'Save automation' }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByText('Automation saved.')).toBeVisible();
  await expect(card).toContainText('Active');

  // The same event twice: exactly one ticket, shown live.
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  const list = page.getByRole('region', { name: 'Ticket list' });
  await expect(list.getByRole('row').nth(1)).toBeVisible();
  const form = `Warranty claim ${Date.now()}`;
  const event = {
    organization_id: org.id,
    event_type: 'site.form_submitted',
    event_id: `form-${Date.now()}`,
    source_ref: 'contact-form#42',
    data: { form_name: form, message: 'My kettle broke' },
  };
  const answers = [await post(`${AUTH}/__test__/peer/send`, event), await post(`${AUTH}/__test__/peer/send`, event)];
  expect(answers.map((a) => a.status)).toEqual([200, 200]);
  const title = `Website form: ${form}`;
  await expect(list.getByText(title)).toHaveCount(1, { timeout: 10_000 });
  await page.waitForTimeout(500);
  await expect(list.getByText(title)).toHaveCount(1);
  const number = ((await answers[0].json()) as { data: { delivery: { target_ref: string } } }).data.delivery.target_ref;

  await openScreen(page, org);
  const events = autos.getByRole('table', { name: 'Recent events' });
  const row = events.getByRole('row').filter({ hasText: 'contact-form#42' });
  await expect(row).toHaveCount(1);
  await expect(row).toContainText('ticket created');
  await expect(row).toContainText(number);

  // Sitewright fails: the ticket's event is counted and listed as failed, then published once it recovers.
  const health = page.getByRole('region', { name: 'Omberly Connect' });
  const figure = (label: string) => health.locator('dt', { hasText: new RegExp(`^${label}$`) }).locator('xpath=following-sibling::dd');
  await expect(figure('Event broker')).toContainText('Connected');
  const published = Number(await figure('Published').textContent());
  await post(`${AUTH}/__test__/peer/failing`, { failing: true });
  const made = await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${await tenantToken(demo, org)}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ title: 'Sent while Sitewright is down' }),
  });
  expect(made.status).toBe(201);
  const refresh = health.getByRole('button', { name: 'Refresh Omberly Connect' });
  await expect(async () => {
    await refresh.click();
    await expect(figure('Failed')).toHaveText('1', { timeout: 1000 });
  }).toPass({ timeout: 15_000 });
  const failures = health.getByRole('table', { name: 'Recent failed deliveries' });
  await expect(failures).toContainText('ticket.created');
  await expect(failures).toContainText('503');
  await expectAccessibleInBothSchemes(page, info, 'connect-health-failed');

  await post(`${AUTH}/__test__/peer/failing`, { failing: false });
  await expect(async () => {
    await refresh.click();
    await expect(figure('Failed')).toHaveText('0', { timeout: 1000 });
  }).toPass({ timeout: 30_000 });
  await expect(health.getByText('No failed event deliveries.')).toBeVisible();
  await expect(figure('Published')).toHaveText(String(published + 1));
});
