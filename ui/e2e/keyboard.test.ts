import { expect, test } from '@playwright/test';
import { contrastOf } from './support/contrast';
import { organizationNamed, seed, signIn } from './support/session';

test('the first Tab offers a skip link to the main content, and an opened ticket takes the focus to its conversation', async ({ page }) => {
  const session = await signIn('demo');
  const org = organizationNamed(session, 'northwind');
  await seed(page, session, org);
  const list = await (await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}&page=1&limit=5`, { headers: { Authorization: `Bearer ${session.access}` } })).json();
  await page.goto(`/${org.nick_name}/dashboard`);
  await expect(page.getByRole('main')).toBeVisible();

  await page.keyboard.press('Tab');
  const skip = page.getByRole('link', { name: 'Skip to main content' });
  await expect(skip).toBeFocused();
  for (const scheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    expect((await contrastOf(skip)).ratio, scheme).toBeGreaterThanOrEqual(4.5);
  }
  await page.keyboard.press('Enter');
  await expect(page.getByRole('main')).toBeFocused();
  expect(new URL(page.url()).hash).toBe('');

  await page.goto(`/${org.nick_name}/tickets/${list.data.items[0].id}`);
  await expect(page.getByRole('region', { name: 'Conversation' })).toBeFocused();
});
