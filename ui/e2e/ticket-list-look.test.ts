import { expect, test, type Locator, type Page } from '@playwright/test';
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

/**
 * The text colour of `el` and the colour behind it (its own and its ancestors' backgrounds laid
 * over each other), both as sRGB, and their WCAG contrast ratio.
 */
function contrastOf(el: Locator) {
  return el.evaluate((node) => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 1;
    const ctx = canvas.getContext('2d', { willReadFrequently: true })!;
    const rgba = (css: string): [number, number, number, number] => {
      ctx.clearRect(0, 0, 1, 1);
      ctx.fillStyle = css;
      ctx.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
      return [r, g, b, a / 255];
    };
    const layers: [number, number, number, number][] = [];
    for (let e: Element | null = node; e; e = e.parentElement) {
      const c = rgba(getComputedStyle(e).backgroundColor);
      if (c[3] > 0) layers.push(c);
      if (c[3] >= 1) break;
    }
    let bg: [number, number, number] = [255, 255, 255];
    for (const [r, g, b, a] of layers.reverse()) bg = [r * a + bg[0] * (1 - a), g * a + bg[1] * (1 - a), b * a + bg[2] * (1 - a)];
    const [fr, fg, fb, fa] = rgba(getComputedStyle(node).color);
    const fg3 = [fr * fa + bg[0] * (1 - fa), fg * fa + bg[1] * (1 - fa), fb * fa + bg[2] * (1 - fa)];
    const lum = (c: number[]) => {
      const [r, g, b] = c.map((v) => {
        const s = v / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const [l1, l2] = [lum(fg3), lum(bg)].sort((a, b) => b - a);
    return { ratio: (l1 + 0.05) / (l2 + 0.05), background: lum(bg) };
  });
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
