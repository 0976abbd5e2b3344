import { expect, test } from '@playwright/test';
import { organizationNamed, resetDemo, seed, signIn } from './support/session';

test.afterAll(resetDemo);

test('a second agent sees who is viewing and replying on a ticket, and sees it go', async ({ browser }) => {
  const [demo, lena] = await Promise.all([signIn('demo'), signIn('lena')]);
  const org = organizationNamed(demo, 'northwind');
  const list = await (
    await fetch(`${org.server_url}/api/tickets?organization_id=${org.id}&page=1&limit=5`, { headers: { Authorization: `Bearer ${demo.access}` } })
  ).json();
  const ticketId = list.data.items[0].id as string;

  const first = await browser.newContext();
  const second = await browser.newContext();
  const a = await first.newPage();
  const b = await second.newPage();
  await seed(a, demo, org);
  await seed(b, lena, organizationNamed(lena, 'northwind'));
  await b.goto(`/${org.nick_name}/tickets/${ticketId}`);
  await a.goto(`/${org.nick_name}/tickets/${ticketId}`);

  const seen = b.getByRole('status').filter({ hasText: 'Demo User is' });
  await expect(seen).toHaveText('Demo User is viewing');
  // And the other way round: the one who came first is told to the newcomer.
  await expect(a.getByRole('status').filter({ hasText: 'is viewing' })).toContainText('Lena Fischer is viewing');

  const box = a.getByRole('textbox', { name: 'Type a message...' });
  await box.click();
  await box.pressSequentially('Working on it');
  await expect(seen).toHaveText('Demo User is replying');
  await expect(b.getByText('Working on it')).toHaveCount(0);

  // Leaving the ticket, then closing the window.
  await a.goto(`/${org.nick_name}/tickets`);
  await expect(seen).toHaveCount(0);
  await a.goto(`/${org.nick_name}/tickets/${ticketId}`);
  await expect(seen).toHaveText('Demo User is viewing');
  await first.close();
  await expect(seen).toHaveCount(0);
  await second.close();
});
