import { createHmac } from 'node:crypto';
import { expect, test } from '@playwright/test';
import { ownedOrganization, resetDemo, seed, signIn, tenantToken, type Organization } from './support/session';

test.afterAll(resetDemo);

// The demo workspace's business number at devserver's platform stand-in.
const PHONE_NUMBER_ID = '555000111';

function delivery(id: string, from: string, text: string) {
  return JSON.stringify({
    object: 'whatsapp_business_account',
    entry: [
      {
        id: '100200300400500',
        changes: [
          {
            field: 'messages',
            value: {
              messaging_product: 'whatsapp',
              metadata: { display_phone_number: '15550001111', phone_number_id: PHONE_NUMBER_ID },
              contacts: [{ profile: { name: 'Maya Lindqvist' }, wa_id: from }],
              messages: [{ from, id, timestamp: String(Math.floor(Date.now() / 1000)), type: 'text', text: { body: text } }],
            },
          },
        ],
      },
    ],
  });
}

function deliver(org: Organization, body: string, secret = process.env.WHATSAPP_APP_SECRET!) {
  const signature = `sha256=${createHmac('sha256', secret).update(body).digest('hex')}`;
  return fetch(`${org.server_url}/api/whatsapp/webhook`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Hub-Signature-256': signature },
    body,
  });
}

test('a platform admin subscribes the webhook, and a signed message is answered and opens a ticket', async ({ page }) => {
  const session = await signIn();
  const org = ownedOrganization(session);
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/settings/whatsapp`);

  await expect(page.getByRole('heading', { name: 'WhatsApp', level: 1 })).toBeVisible();
  await expect(page.getByText('Not subscribed')).toBeVisible();
  await page.getByRole('button', { name: 'Subscribe', exact: true }).click();
  const confirm = page.getByRole('alertdialog').or(page.getByRole('dialog'));
  await expect(confirm).toContainText('Subscribe the WhatsApp webhook?');
  await confirm.getByRole('button', { name: 'Subscribe' }).click();
  await expect(page.getByText('Webhook subscribed')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Subscribe again' })).toBeVisible();
  await expect(page.getByText(`Delivering to ${org.server_url}/api/whatsapp/webhook`)).toBeVisible();
  await expect(page.getByLabel('Points to this server')).toBeVisible();

  const text = `Where is my order ${Date.now()}?`;
  expect((await deliver(org, delivery(`wamid.e2e${Date.now()}`, '447700900777', text))).status).toBe(200);
  const forged = `Forged message ${Date.now()}`;
  expect((await deliver(org, delivery(`wamid.forged${Date.now()}`, '447700900778', forged), 'not-the-secret')).status).toBe(401);

  // The table refreshes by itself every 5 seconds.
  const row = page.getByRole('row').filter({ hasText: text });
  await expect(row).toContainText('Replied', { timeout: 10_000 });
  await expect(row).toContainText('+447700900777');
  await expect(row).toContainText('Maya Lindqvist');
  await expect(page.getByText(forged)).toHaveCount(0);

  // The message opened a ticket in the workspace.
  const token = await tenantToken(session, org);
  const found = await fetch(`${org.server_url}/api/tickets/search?organization_id=${org.id}&filter_type=all&q=${encodeURIComponent(text)}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const items = ((await found.json()) as { data: { items: { id: string; title: string }[] } }).data.items;
  expect(items.map((t) => t.title)).toEqual([text]);
  await page.goto(`/${org.nick_name}/tickets/${items[0].id}`);
  // Nobody has it yet: opening it offers to take it.
  await expect(page.getByRole('heading', { name: 'Assign this ticket to yourself?' })).toBeVisible();
  await expect(page.getByText(text).first()).toBeAttached();
  const forgedSearch = await fetch(`${org.server_url}/api/tickets/search?organization_id=${org.id}&filter_type=all&q=${encodeURIComponent(forged)}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  expect(((await forgedSearch.json()) as { data: { items: unknown[] } }).data.items).toHaveLength(0);
});

test('an ordinary user sees that only platform admins manage the webhook', async ({ page }) => {
  const session = await signIn('lena');
  const org = session.organizations.find((o) => o.nick_name === 'northwind')!;
  await seed(page, session, org);
  await page.goto(`/${org.nick_name}/settings/whatsapp`);
  await expect(page.getByRole('alert').first()).toContainText('Only Omberly platform admins can manage the WhatsApp webhook on this server.');
  await expect(page.getByRole('button', { name: 'Subscribe', exact: true })).toBeDisabled();
});
