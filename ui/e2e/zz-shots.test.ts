import { test } from '@playwright/test';
import { ownedOrganization, seed, signIn } from './support/session';

for (const scheme of ['light', 'dark'] as const)
  for (const [w, h] of [[1440, 1000], [390, 844]] as const)
    test(`shot ${scheme} ${w}`, async ({ page }) => {
      await page.emulateMedia({ colorScheme: scheme });
      await page.setViewportSize({ width: w, height: h });
      const s = await signIn('demo');
      const org = ownedOrganization(s);
      await seed(page, s, org);
      await page.goto(`/${org.nick_name}/reports/ticket?status=sla_breached`);
      await page.getByRole('heading', { name: 'Ticket Report' }).waitFor();
      await page.getByText('Loading ticket report…').first().waitFor({ state: 'detached' });
      await page.waitForTimeout(300);
      await page.screenshot({ path: `/tmp/h/report-${scheme}-${w}.png` });
      await page.getByRole('list', { name: 'Tickets' }).scrollIntoViewIfNeeded();
      await page.screenshot({ path: `/tmp/h/report-${scheme}-${w}-list.png` });
      await page.getByRole('navigation', { name: 'Ticket pages' }).scrollIntoViewIfNeeded();
      await page.screenshot({ path: `/tmp/h/report-${scheme}-${w}-pager.png` });
    });
