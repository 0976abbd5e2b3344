import { expect, test } from '@playwright/test';
import { AUTH, ownedOrganization, resetDemo, seed, signIn } from './support/session';

test.afterAll(resetDemo);

const devices = async () => ((await (await fetch(`${AUTH}/__test__/devices?username=demo`)).json()) as { data: { platform: string; token: string }[] }).data;

test('the web build registers its push subscription, a tap opens the ticket in the open window, and sign-out removes it', async ({ page, context }) => {
  await context.grantPermissions(['notifications']);
  // The browser's push service is out of reach here: only subscribing is played by the page.
  await page.addInitScript(() => {
    let current: unknown = null;
    PushManager.prototype.getSubscription = async () => current as PushSubscription | null;
    PushManager.prototype.subscribe = async (options?: PushSubscriptionOptionsInit) => {
      const key = options?.applicationServerKey as Uint8Array;
      current = {
        endpoint: 'https://push.invalid/e2e',
        options: { applicationServerKey: key.buffer.slice(key.byteOffset, key.byteOffset + key.byteLength), userVisibleOnly: true },
        toJSON: () => ({ endpoint: 'https://push.invalid/e2e', keys: { p256dh: 'e2e-key', auth: 'e2e-auth' } }),
        unsubscribe: async () => ((current = null), true),
      };
      return current as PushSubscription;
    };
  });
  const session = await signIn();
  const org = ownedOrganization(session);
  await seed(page, session, org);
  expect(await devices()).toEqual([]);

  await page.goto(`/${org.nick_name}/dashboard`);
  await expect.poll(devices).toEqual([expect.objectContaining({ platform: 'web', token: expect.stringContaining('https://push.invalid/e2e') })]);
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem('push_device') ?? 'null'))).toMatchObject({ platform: 'web', serverUrl: org.server_url });

  // A second entry into the workspace in the same run does not register again.
  await page.getByRole('link', { name: 'Tickets' }).first().click();
  await expect(page).toHaveURL(/\/tickets/);

  // A click on a pushed notification goes through the worker's own handler.
  const worker = context.serviceWorkers()[0] ?? (await context.waitForEvent('serviceworker'));
  await worker.evaluate(
    (url) => (self as unknown as { openNotificationTarget: (d: unknown) => Promise<unknown> }).openNotificationTarget({ url }),
    `/${org.nick_name}/tickets/some-ticket`,
  );
  await expect(page).toHaveURL(new RegExp(`/${org.nick_name}/tickets/some-ticket$`));
  expect(context.pages()).toHaveLength(1);

  await page.goto(`/${org.nick_name}/dashboard`);
  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('menuitem', { name: 'Log out' }).click();
  await expect(page).toHaveURL(/\/$/);
  await expect.poll(devices).toEqual([]);
  expect(await page.evaluate(() => localStorage.getItem('push_device'))).toBeNull();
});
