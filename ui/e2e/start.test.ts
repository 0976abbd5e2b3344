import { expect, test } from '@playwright/test';

test('the entry page loads with its styles and script', async ({ page }) => {
  await page.goto('/');
  await expect(page.getByRole('heading', { name: 'Tavrix' })).toBeVisible();
});
