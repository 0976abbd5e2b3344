import { readFileSync } from 'node:fs';
import { expect, test, type Page } from '@playwright/test';
import { resetDemo, seed, signIn } from './support/session';

const builtPolicy = readFileSync(new URL('../dist/content-security-policy.txt', import.meta.url), 'utf8').trim();

test.afterAll(resetDemo);

/** Records every policy violation of the page from its first script on. */
async function watchViolations(page: Page) {
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { __violations: string[] }).__violations = seen;
    document.addEventListener('securitypolicyviolation', (e) => seen.push(`${e.effectiveDirective} ${e.blockedURI}`));
  });
  return () => page.evaluate(() => (window as unknown as { __violations: string[] }).__violations);
}

test('pages carry the built policy as a header and in the entry page', async ({ page }) => {
  const res = await page.goto('/northwind/dashboard');
  expect(res?.headers()['content-security-policy']).toBe(builtPolicy);
  // Read from the entry page as served: signed out, the page goes on to the sign-in server at once.
  const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]*)"/.exec((await res?.text()) ?? '')?.[1];
  expect(`${meta}; frame-ancestors 'none'`).toBe(builtPolicy);
  expect(builtPolicy).toMatch(/script-src 'self';/);
  expect(builtPolicy).toMatch(/frame-src 'none';/);
  // A context closed in the middle of that cross-site navigation can hang past the test's limit.
  await expect(page.getByRole('heading', { name: 'Sign in' })).toBeVisible();
});

test('the application works under the policy without a single violation', async ({ page }) => {
  const session = await signIn();
  const org = session.organizations.find((o) => o.nick_name === 'northwind')!;
  const violations = await watchViolations(page);
  await seed(page, session, org);
  const tickets = await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}&page=1&limit=1`, {
    headers: { Authorization: `Bearer ${session.access}` },
  });
  const ticketId = ((await tickets.json()) as { data: { items: { id: string }[] } }).data.items[0].id;
  for (const path of [
    'dashboard',
    'tickets',
    `tickets/${ticketId}`,
    'contacts',
    'organizations',
    'agents',
    'roles',
    'reports/ticket',
    'reports/participants',
    'reports/agents',
    'profile',
    'settings/organization/profile',
  ]) {
    await page.goto(`/${org.nick_name}/${path}`);
    await expect(page.getByRole('main')).toBeVisible();
    // Let the screen's requests, images and sockets start.
    await page.waitForTimeout(300);
  }
  // The live sockets and the tenant's REST calls are allowed connections.
  await page.goto(`/${org.nick_name}/tickets/${ticketId}`);
  await expect(page.getByRole('region', { name: 'Conversation' })).toBeVisible();
  expect(await violations()).toEqual([]);
  // A dialog's scroll lock injects a style element, which is refused (our own style sheet
  // holds the same lock); nothing else may be.
  await page.keyboard.press('Control+k');
  await expect(page.getByRole('dialog')).toBeVisible();
  await expect(page.locator('body')).toHaveCSS('overflow', 'hidden');
  await page.keyboard.press('Escape');
  expect((await violations()).filter((v) => v !== 'style-src-elem inline')).toEqual([]);
});

test('an injected element can do nothing: no inline script, no handler, no frame, no plugin', async ({ page }) => {
  const violations = await watchViolations(page);
  await page.goto('/');
  await expect(page.locator('#root')).not.toBeEmpty();
  await page.evaluate(() => {
    const host = document.createElement('div');
    host.innerHTML = `<img src="data:," onerror="window.__ran = 'handler'">
      <iframe src="https://example.invalid/frame"></iframe><object data="/tavrix.png"></object>`;
    document.body.append(host);
    const script = document.createElement('script');
    script.textContent = "window.__ran = 'inline'";
    document.body.append(script);
    const remote = document.createElement('script');
    remote.src = 'https://example.invalid/x.js';
    document.body.append(remote);
  });
  await expect
    .poll(async () => (await violations()).map((v) => v.split(' ')[0]).sort())
    .toEqual(expect.arrayContaining(['frame-src', 'object-src', 'script-src-attr', 'script-src-elem']));
  expect(await page.evaluate(() => (window as unknown as { __ran?: string }).__ran)).toBeUndefined();
});
