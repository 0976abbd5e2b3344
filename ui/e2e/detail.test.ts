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
  const res = await fetch(`${s.organization.server_url}${path}${sep}organization_id=${s.organization.id}`, { headers: { Authorization: `Bearer ${s.access}` } });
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
