import { expect, test, type Page } from '@playwright/test';
import { contrastOf } from './support/contrast';
import { resetDemo, seed, signIn } from './support/session';

// How the ticket list reads in the dark theme, measured in the browser rather than by class names.
test.beforeEach(resetDemo);

async function openList(page: Page, width: number, height = 900) {
  await page.setViewportSize({ width, height });
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.addInitScript(() => localStorage.setItem('theme', 'dark'));
  const demo = await signIn('demo');
  const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  return org;
}

test.describe('the dark theme', () => {
  const side = (p: Page) => p.getByRole('navigation', { name: 'Ticket filters' }).locator('[aria-current="true"]');
  const chip = (p: Page) => p.getByRole('toolbar', { name: 'Ticket filters' }).locator('[aria-pressed="true"]');
  // Medium cards carry no preview line.
  for (const [width, active, previewed] of [
    [1440, side, true],
    [1024, chip, false],
    [600, chip, true],
  ] as const) {
    test(`at ${width} px the active filter is dark with readable text, and so are the previews`, async ({ page }) => {
      await openList(page, width);
      const pill = active(page);
      await expect(pill).toBeVisible();
      const p = await contrastOf(pill);
      expect(p.background, 'active filter background luminance').toBeLessThan(0.2);
      expect(p.ratio).toBeGreaterThanOrEqual(4.5);

      if (!previewed) return;
      const previews = page.getByTestId('ticket-preview');
      await expect(previews.first()).toBeVisible();
      for (let i = 0; i < Math.min(3, await previews.count()); i += 1) expect((await contrastOf(previews.nth(i))).ratio).toBeGreaterThanOrEqual(4.5);
    });
  }
});

test('at 1440 × 900 an open ticket gets a sensible share, the split is dragged and remembered, and Maximize gives it all', async ({ page }) => {
  const org = await openList(page, 1440);
  const list = page.getByRole('region', { name: 'Ticket list' });
  const filter = page.getByRole('textbox', { name: 'Filter tickets' });
  const newTicket = page.getByRole('button', { name: 'New Ticket' });
  const [f, n] = [await filter.boundingBox(), await newTicket.boundingBox()];
  // The filter box sits in the header row, not on a row of its own.
  expect(Math.abs(f!.y + f!.height / 2 - (n!.y + n!.height / 2))).toBeLessThan(4);

  await list.getByRole('button').filter({ hasText: /^NW-/ }).first().click();
  const panel = page.getByRole('region', { name: 'Open tickets' });
  await expect(panel).toBeVisible();
  expect((await panel.boundingBox())!.width).toBeGreaterThanOrEqual(480);

  const handle = page.getByRole('separator', { name: 'Resize ticket list' });
  const h = (await handle.boundingBox())!;
  const before = (await list.boundingBox())!.width;
  await page.mouse.move(h.x + h.width / 2, h.y + 100);
  await page.mouse.down();
  await page.mouse.move(h.x + h.width / 2 - 80, h.y + 100, { steps: 5 });
  await page.mouse.up();
  const after = (await list.boundingBox())!.width;
  expect(Math.round(before - after)).toBe(80);

  await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
  await list.getByRole('button').filter({ hasText: /^NW-/ }).first().click();
  await expect(panel).toBeVisible();
  expect(Math.round((await list.boundingBox())!.width)).toBe(Math.round(after));

  await panel.getByRole('button', { name: 'Maximize' }).click();
  await expect(list).toBeHidden();
  expect((await panel.boundingBox())!.width).toBeGreaterThan(1200);
  await panel.getByRole('button', { name: 'Show list' }).click();
  await expect(list).toBeVisible();
});
