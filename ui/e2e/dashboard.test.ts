import { expect, test, type Page } from '@playwright/test';
import { organizationNamed, ownedOrganization, seed as seedSession, signIn as signInAs, tenantToken, type Organization } from './support/session';

interface Session {
  access: string;
  refresh: string;
  org: Organization;
  orgToken: string;
}

/** Signs the demo user in and picks the workspace it owns: the owner sees the whole organization's report. */
async function signIn(): Promise<Session> {
  const s = await signInAs('demo');
  const org = ownedOrganization(s);
  return { access: s.access, refresh: s.refresh, org, orgToken: await tenantToken(s, org) };
}

async function tenant<T>(s: Session, path: string): Promise<{ status: number; data: T }> {
  const sep = path.includes('?') ? '&' : '?';
  const res = await fetch(`${s.org.server_url}${path}${sep}organization_id=${s.org.id}`, { headers: { Authorization: `Bearer ${s.orgToken}` } });
  const body = (await res.json()) as { data: T };
  return { status: res.status, data: body.data };
}

const seed = (page: Page, s: Session) => seedSession(page, s, s.org);

test('the dashboard counts what the ticket lists hold, and its breach tile opens the matching list', async ({ page }) => {
  const session = await signIn();
  await seed(page, session);
  const nick = session.org.nick_name;
  const counts = (await tenant<Record<string, number>>(session, '/api/tickets/counts')).data;

  await page.goto(`/${nick}/dashboard`);
  await expect(page).toHaveTitle('Dashboard | Tavrix');
  const overview = page.getByRole('region', { name: 'Organization Overview' });
  await expect(overview.getByRole('link', { name: `Total ${counts.all_tickets}` })).toBeVisible();
  for (const [label, key] of [
    ['Open', 'open'],
    ['Pending', 'pending'],
    ['Closed', 'closed'],
  ] as const) {
    await expect(overview.getByRole('link', { name: `${label} ${counts[key]}` })).toHaveAttribute('href', `/${nick}/tickets?filter=${label}`);
  }

  const decision = page.getByRole('region', { name: 'Decision report' });
  await expect(decision.getByText('Whole organization')).toBeVisible();
  await expect(decision.getByRole('link', { name: `Active ${counts.all_active}` })).toBeVisible();
  await expect(decision.getByRole('link', { name: `Unassigned ${counts.new}` })).toBeVisible();
  const breached = (await tenant<{ pagination: { total: number } }>(session, '/api/tickets?page=1&limit=1&filter_type=open&sla_breached=any')).data;
  const tile = decision.getByRole('link', { name: new RegExp(`^SLA breached ${breached.pagination.total} \\d+ response · \\d+ resolution$`) });
  await tile.click();
  await expect(page).toHaveURL(
    (url) => url.pathname === `/${nick}/tickets` && url.searchParams.get('filter') === 'AllActive' && url.searchParams.get('sla_breached') === 'all',
  );
});

test('a recent ticket opens from the dashboard by keyboard', async ({ page }) => {
  const session = await signIn();
  await seed(page, session);
  const nick = session.org.nick_name;
  const board = (await tenant<{ recent_tickets: { id: string; ticket_number: string }[] }>(session, '/api/dashboard')).data;
  const newest = board.recent_tickets[0];

  await page.goto(`/${nick}/dashboard`);
  const recent = page.getByRole('region', { name: 'Recent Tickets' });
  await recent.getByRole('searchbox', { name: 'Search tickets' }).fill(newest.ticket_number);
  const row = recent.getByRole('row', { name: new RegExp(`^${newest.ticket_number} `) });
  await row.focus();
  await page.keyboard.press('Enter');
  await expect(page).toHaveURL((url) => url.pathname === `/${nick}/tickets/${newest.id}`);
});

test('an agent’s dashboard agrees with itself and with the ticket list it links to', async ({ page }) => {
  // demo is an agent in harbor, without the organization view.
  const s = await signInAs('demo');
  const org = organizationNamed(s, 'harbor');
  await seedSession(page, s, org);
  await page.goto(`/${org.nick_name}/dashboard`);

  const decision = page.getByRole('region', { name: 'Decision report' });
  await expect(decision.getByText('Tickets you are on')).toBeVisible();
  const number = async (link: string) => Number((await decision.getByRole('link', { name: new RegExp(`^${link} \\d+`) }).innerText()).match(/\d+/)![0]);
  const active = await number('Active');
  const breached = await number('SLA breached');
  const unassigned = await number('Unassigned');
  const highlights = decision.getByRole('listitem').filter({ hasText: /active tickets/ });
  await expect(highlights.first()).toHaveText(
    breached === 0
      ? `None of the ${active} active tickets has breached its SLA.`
      : `${breached} of ${active} active tickets ${breached === 1 ? 'has' : 'have'} breached an SLA.`,
  );
  // No reason explains more breaches than there are.
  for (const reason of await decision.locator('h3:text-is("Why the SLA slipped") + ul > li').all()) {
    expect(Number((await reason.innerText()).match(/^\d+/)![0])).toBeLessThanOrEqual(breached);
  }
  const badges = page.getByRole('list', { name: 'Your work' });
  const high = Number((await badges.getByText(/^High: \d+$/).textContent())!.split(': ')[1]);
  const nearing = Number((await badges.getByText(/^SLA: \d+$/).textContent())!.split(': ')[1]);
  await expect(decision.getByRole('link', { name: `${nearing} breaching within the hour` })).toBeVisible();

  // The ticket list's tabs count the same tickets.
  await decision.getByRole('link', { name: new RegExp(`^Unassigned ${unassigned}$`) }).click();
  await page.waitForURL((url) => url.pathname === `/${org.nick_name}/tickets` && url.searchParams.get('filter') === 'New');
  const tabs = page.getByRole('navigation', { name: 'Ticket filters' });
  await expect(tabs.getByRole('button', { name: high > 0 ? `High ${high}` : 'High', exact: true })).toBeVisible();
  await expect(tabs.getByRole('button', { name: unassigned > 0 ? `New ${unassigned}` : 'New', exact: true })).toBeVisible();
  await expect(tabs.getByRole('button', { name: active > 0 ? `Pending ${active}` : 'Pending', exact: true })).toBeVisible();
});
