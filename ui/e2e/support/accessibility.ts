import AxeBuilder from '@axe-core/playwright';
import { expect, type Page, type TestInfo } from '@playwright/test';
import { expectAccessible } from './look';

/**
 * The shared accessibility check of the screen as it is now, and the WCAG A and AA rules over the
 * workspace's content column and any open dialog, in the light and the dark scheme, and keeps a screenshot of each in the
 * test's output folder.
 */
export async function expectAccessibleInBothSchemes(page: Page, info: TestInfo, name: string): Promise<void> {
  for (const scheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    // The theme follows the system scheme by default.
    await expect.poll(() => page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(scheme === 'dark');
    // Two frames, so the new colours are painted before they are measured.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.screenshot({ path: info.outputPath(`${name}-${scheme}.png`), fullPage: true });
    // The shared check (names and contrast inside the content column), then the WCAG rule set.
    await expectAccessible(page);
    const result = await new AxeBuilder({ page })
      .include('main')
      .include('[role="dialog"]')
      .include('[role="alertdialog"]')
      .withTags(['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'])
      .analyze();
    const problems = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    expect(problems, `${name} in the ${scheme} scheme`).toEqual([]);
  }
}
