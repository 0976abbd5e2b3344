import { expect, test, type Page } from '@playwright/test';
import { ownedOrganization, resetDemo, seed as seedSession, signIn as signInAs, type Organization } from './support/session';

interface Session {
  access: string;
  refresh: string;
  organization: Organization;
}

/** Signs the demo user in and picks the workspace it owns. */
async function signIn(): Promise<Session> {
  const s = await signInAs('demo');
  return { access: s.access, refresh: s.refresh, organization: ownedOrganization(s) };
}

async function api<T>(s: Session, path: string): Promise<T> {
  const sep = path.includes('?') ? '&' : '?';
  const res = await fetch(`${s.organization.server_url}${path}${sep}organization_id=${s.organization.id}`, {
    headers: { Authorization: `Bearer ${s.access}` },
  });
  return ((await res.json()) as { data: T }).data;
}

const seed = (page: Page, s: Session) => seedSession(page, s, s.organization);

test.afterAll(resetDemo);

test('open a ticket, change its status and see it with the system message', async ({ page }) => {
  const s = await signIn();
  type Row = { id: string; title: string; ticket_status_id: string; ticket_status_name: string; assigned_agent_id: string | null };
  const rows = (await api<{ items: Row[] }>(s, '/api/tickets?filter_type=all&page=1&limit=50')).items;
  const ticket = rows.find((t) => t.assigned_agent_id)!;
  const statuses = (await api<{ items: { id: string; name: string; system_status: number }[] }>(s, '/api/ticket-status/filter?page=1&limit=10')).items;
  const target = statuses.find((o) => o.system_status !== 0 && o.id !== ticket.ticket_status_id)!;

  await seed(page, s);
  await page.goto(`/${s.organization.nick_name}/tickets/${ticket.id}`);
  await expect(page.getByRole('heading', { name: ticket.title })).toBeVisible();
  const status = page.getByRole('button', { name: /^Status: / });
  await expect(status).toHaveAccessibleName(`Status: ${ticket.ticket_status_name}`);

  await status.click();
  await page.getByRole('listbox', { name: 'Statuses' }).getByRole('button', { name: target.name, exact: true }).click();
  await expect(status).toHaveAccessibleName(`Status: ${target.name}`);
  await expect(page.getByRole('list', { name: 'Status history' }).getByRole('listitem').last()).toContainText(target.name);
  await expect(page.getByRole('region', { name: 'Conversation' })).toContainText(`changed status from ${ticket.ticket_status_name} to ${target.name}`);

  // Once progressed, Open is offered no more.
  const open = statuses.find((o) => o.system_status === 0)!;
  await status.click();
  const option = page.getByRole('listbox', { name: 'Statuses' }).getByRole('option', { name: new RegExp(open.name) });
  await expect(option).toHaveAttribute('aria-disabled', 'true');
  // A locked entry still answers a press, with the reason.
  await option.getByRole('button').click({ force: true });
  await expect(page.getByText('This ticket cannot be moved back to Open once it has progressed.')).toBeVisible();
  await expect(status).toHaveAccessibleName(`Status: ${target.name}`);
});

for (const from of ['its address', 'the ticket list'] as const) {
  test(`opening a ticket from ${from} asks once for its conversation, status history and participants`, async ({ page }) => {
    await page.setViewportSize({ width: 1440, height: 900 });
    const s = await signIn();
    type Row = { id: string; title: string; ticket_number: string };
    const ticket = (await api<{ items: Row[] }>(s, '/api/tickets?filter_type=all&page=1&limit=50')).items[0];
    const asked: string[] = [];
    page.on('request', (r) => {
      const u = new URL(r.url());
      if (r.method() === 'GET' && u.pathname.includes(ticket.id)) asked.push(u.pathname.replace(ticket.id, ':id'));
    });
    await seed(page, s);
    if (from === 'its address') await page.goto(`/${s.organization.nick_name}/tickets/${ticket.id}`);
    else {
      await page.goto(`/${s.organization.nick_name}/tickets?filter=AllTickets`);
      await page.getByRole('region', { name: 'Ticket list' }).getByRole('button', { name: ticket.ticket_number, exact: true }).click();
    }
    await expect(page.getByRole('heading', { name: ticket.title })).toBeVisible();
    await expect(page.getByRole('log', { name: 'Messages' })).toBeVisible();
    // Refreshes set off by the open (hub events, late answers) have been asked for by then.
    await page.waitForTimeout(1500);
    const times = (end: string) => asked.filter((p) => p.endsWith(end)).length;
    expect({ messages: times('/messages'), history: times('/status-history'), participants: times('/participants') }, asked.join('\n')).toEqual({
      messages: 1,
      history: 1,
      participants: 1,
    });
  });
}
