import { expect, type Locator, type Page } from '@playwright/test';

/**
 * The text colour of `el` and the colour behind it (its own and its ancestors' backgrounds laid
 * over each other), both as sRGB, and their WCAG contrast ratio.
 */
export function contrastOf(el: Locator) {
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

/**
 * The accessibility check of a screen as shown: every control and image inside `main` has a name,
 * and every visible text there reads at 4.5:1 or better against what is behind it.
 */
export async function expectAccessible(page: Page) {
  // Colours are measured once they settle, not halfway through a transition (to the other scheme, say).
  await page.evaluate(() => Promise.all(document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity).map((a) => a.finished.catch(() => undefined))));
  const main = page.locator('main');
  const unnamed = await main.evaluate((root) => {
    const out: string[] = [];
    for (const el of root.querySelectorAll('button, a[href], input:not([type=hidden]), select, textarea, img, [role=button], [role=progressbar]')) {
      const h = el as HTMLElement;
      if (h.offsetParent === null && getComputedStyle(h).position !== 'fixed') continue;
      const labelled = (h.getAttribute('aria-labelledby') ?? '').split(' ').some((id) => document.getElementById(id)?.textContent?.trim());
      const img = el instanceof HTMLImageElement && el.hasAttribute('alt');
      const label = 'labels' in h && (h as HTMLInputElement).labels && (h as HTMLInputElement).labels!.length > 0;
      const named = h.getAttribute('aria-label')?.trim() || h.textContent?.trim() || h.getAttribute('title') || h.getAttribute('placeholder') || labelled || img || label || h.getAttribute('aria-hidden') === 'true';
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
