import { expect, test, type Page } from '@playwright/test';
import { expectAccessibleInBothSchemes } from './support/accessibility';
import { organizationNamed, resetDemo, seed, signIn, tenantToken } from './support/session';

// The Knowledge Base screen, and what the public API's help search returns of it.
test.beforeEach(resetDemo);

/** Fills the open entry dialog from the keyboard and saves it with Enter in the question box. */
async function createEntry(page: Page, o: { question: string; answer: string; tags: string; visibility: 'Internal only' | 'Public' }) {
  await page.getByRole('button', { name: 'Create Entry' }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Create Knowledge Base Entry' });
  await expect(dialog).toBeVisible();
  await dialog.getByRole('combobox', { name: 'Product' }).selectOption({ label: 'Help desk' });
  await dialog.getByRole('textbox', { name: 'Answer' }).fill(o.answer);
  await dialog.getByRole('textbox', { name: 'Tags' }).fill(o.tags);
  await dialog.getByRole('combobox', { name: 'Visibility' }).selectOption({ label: o.visibility });
  await dialog.getByRole('textbox', { name: 'Question' }).focus();
  await page.keyboard.type(o.question);
  await page.keyboard.press('Enter');
  await expect(dialog).toBeHidden();
}

test('a public and an internal entry: the screen lists both, the public API search finds only the public one', async ({ page }, info) => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const demo = await signIn('demo');
  const org = organizationNamed(demo, 'northwind');
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/knowledge-base`);
  await expect(page.getByRole('heading', { name: 'No Knowledge Base Entries Yet' })).toBeVisible();
  await expectAccessibleInBothSchemes(page, info, 'knowledge-base-empty');

  await createEntry(page, { question: 'How do I reset my password?', answer: 'Open the sign-in page and choose Forgot password.', tags: 'account, login', visibility: 'Public' });
  await expect(page.getByText('Entry created and published to customer-facing search')).toBeVisible();
  await createEntry(page, { question: 'How do I reset a password for a customer by hand?', answer: 'Use the admin console.', tags: 'account', visibility: 'Internal only' });
  await expect(page.getByText('Entry created as internal only')).toBeVisible();
  const table = page.getByRole('table', { name: 'Knowledge base entries' });
  await expect(table.getByRole('row')).toHaveCount(3);
  await expect(page.getByText('2 total')).toBeVisible();
  await expectAccessibleInBothSchemes(page, info, 'knowledge-base-list');

  await page.getByRole('combobox', { name: 'Visibility' }).selectOption({ label: 'Public' });
  await expect(table.getByRole('row')).toHaveCount(2);
  await expect(table).toContainText('How do I reset my password?');
  await expect(page).toHaveURL(/visibility=public/);

  // A token that may search articles, used from outside the application.
  const issued = await fetch(`${org.server_url}/api/organizations/${org.id}/api-tokens`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${await tenantToken(demo, org)}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Help search', scopes: ['desk.knowledge.read'] }),
  });
  const secret = ((await issued.json()) as { data: { token: string } }).data.token;
  const search = await fetch(`${org.server_url}/api/v1/knowledge-base/search`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${secret}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ query: 'reset password', threshold: 0.1 }),
  });
  expect(search.status).toBe(200);
  const found = ((await search.json()) as { data: { results: { question: string }[] } }).data.results.map((r) => r.question);
  expect(found).toEqual(['How do I reset my password?']);
});

test('at a narrow width entries show as cards and pass the checks', async ({ page }, info) => {
  await page.setViewportSize({ width: 420, height: 900 });
  const demo = await signIn('demo');
  const org = organizationNamed(demo, 'northwind');
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/knowledge-base`);
  await createEntry(page, { question: 'Where is my invoice?', answer: 'Under Billing in your account.', tags: 'billing', visibility: 'Internal only' });
  await expect(page.getByRole('list', { name: 'Knowledge base entries' }).getByRole('listitem')).toHaveCount(1);
  await expectAccessibleInBothSchemes(page, info, 'knowledge-base-narrow');
});
