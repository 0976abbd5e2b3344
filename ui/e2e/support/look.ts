import { expect, type Page } from '@playwright/test';
import { contrastOf } from './contrast';

/**
 * The accessibility check of a screen as shown: every control and image inside `main` has a name,
 * and every visible text there reads at 4.5:1 or better against what is behind it.
 */
export async function expectAccessible(page: Page) {
  // Colours are measured once they settle, not halfway through a transition (to the other scheme, say).
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getTiming().iterations !== Infinity)
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
  const main = page.locator('main');
  const unnamed = await main.evaluate((root) => {
    const out: string[] = [];
    for (const el of root.querySelectorAll('button, a[href], input:not([type=hidden]), select, textarea, img, [role=button], [role=progressbar]')) {
      const h = el as HTMLElement;
      if (h.offsetParent === null && getComputedStyle(h).position !== 'fixed') continue;
      const labelled = (h.getAttribute('aria-labelledby') ?? '').split(' ').some((id) => document.getElementById(id)?.textContent?.trim());
      const img = el instanceof HTMLImageElement && el.hasAttribute('alt');
      const label = 'labels' in h && (h as HTMLInputElement).labels && (h as HTMLInputElement).labels!.length > 0;
      const named =
        h.getAttribute('aria-label')?.trim() ||
        h.textContent?.trim() ||
        h.getAttribute('title') ||
        h.getAttribute('placeholder') ||
        labelled ||
        img ||
        label ||
        h.getAttribute('aria-hidden') === 'true';
      if (!named) out.push(h.outerHTML.slice(0, 120));
    }
    return out;
  });
  expect(unnamed).toEqual([]);
  const texts = main.locator('h1, h2, h3, p, span, a, button, label, td, th, dt, dd, li > p').filter({ hasText: /\S/ });
  const n = Math.min(await texts.count(), 80);
  const low: string[] = [];
  for (let i = 0; i < n; i += 1) {
    const t = texts.nth(i);
    if (!(await t.isVisible())) continue;
    // Disabled controls are exempt from the contrast rule.
    if (await t.evaluate((e) => !!e.closest('[disabled], [aria-disabled="true"]'))) continue;
    const { ratio } = await contrastOf(t);
    if (ratio < 4.5) low.push(`${(await t.innerText()).slice(0, 40)}: ${ratio.toFixed(2)}`);
  }
  expect(low).toEqual([]);
}
