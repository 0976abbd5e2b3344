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
  const table = page.getByRole('table', { name: 'Knowledge base entries' });
  // The demo workspace starts with four answers.
  await expect(page.getByText('4 total')).toBeVisible();
  await expectAccessibleInBothSchemes(page, info, 'knowledge-base-demo');

  await createEntry(page, {
    question: 'How do I reset my password?',
    answer: 'Open the sign-in page and choose Forgot password.',
    tags: 'account, login',
    visibility: 'Public',
  });
  await expect(page.getByText('Entry created and published to customer-facing search')).toBeVisible();
  await createEntry(page, {
    question: 'How do I reset a password for a customer by hand?',
    answer: 'Use the admin console.',
    tags: 'account',
    visibility: 'Internal only',
  });
  await expect(page.getByText('Entry created as internal only')).toBeVisible();
  await expect(page.getByText('6 total')).toBeVisible();
  await expectAccessibleInBothSchemes(page, info, 'knowledge-base-list');

  // Search from the keyboard, then narrow to what customers can see.
  const search = page.getByRole('searchbox', { name: 'Search knowledge base' });
  await search.focus();
  await page.keyboard.type('password');
  await page.keyboard.press('Enter');
  await expect(table.getByRole('row')).toHaveCount(3);
  await page.getByRole('combobox', { name: 'Visibility' }).selectOption({ label: 'Public' });
  await expect(table.getByRole('row')).toHaveCount(2);
  await expect(table).toContainText('How do I reset my password?');
  await expect(page).toHaveURL(/visibility=public/);
  await search.fill('no such words anywhere');
  await search.press('Enter');
  await expect(page.getByRole('heading', { name: 'No Matching Entries' })).toBeVisible();
  await expect(
    page.getByText('No article has been published to customer-facing search yet. Open an internal article and set its visibility to Public.'),
  ).toBeVisible();
  await expectAccessibleInBothSchemes(page, info, 'knowledge-base-empty');

  // A token that may search articles, used from outside the application.
  const issued = await fetch(`${org.server_url}/api/organizations/${org.id}/api-tokens`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${await tenantToken(demo, org)}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name: 'Help search', scopes: ['desk.knowledge.read'] }),
  });
  const secret = ((await issued.json()) as { data: { token: string } }).data.token;
  const answer = await fetch(`${org.server_url}/api/v1/knowledge-base/search`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${secret}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ query: 'reset password', threshold: 0.1 }),
  });
  expect(answer.status).toBe(200);
  const found = ((await answer.json()) as { data: { results: { question: string }[] } }).data.results.map((r) => r.question);
  expect(found).toEqual(['How do I reset my password?']);
});

test('at a narrow width entries show as cards and pass the checks', async ({ page }, info) => {
  await page.setViewportSize({ width: 420, height: 900 });
  const demo = await signIn('demo');
  const org = organizationNamed(demo, 'northwind');
  await seed(page, demo, org);
  await page.goto(`/${org.nick_name}/knowledge-base`);
  await createEntry(page, {
    question: 'Where is my parcel?',
    answer: 'Follow the tracking link in your shipping e-mail.',
    tags: 'shipping',
    visibility: 'Internal only',
  });
  await expect(page.getByRole('list', { name: 'Knowledge base entries' }).getByRole('listitem')).toHaveCount(5);
  await expectAccessibleInBothSchemes(page, info, 'knowledge-base-narrow');
});
