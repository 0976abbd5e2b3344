import { createHash, randomBytes } from 'node:crypto';
import { expect, test, type Page } from '@playwright/test';

// The build points at devserver's default ports; the Playwright config starts it.
const AUTH = 'http://127.0.0.1:4800';
const REDIRECT = `http://127.0.0.1:${process.env.UI_PREVIEW_PORT ?? 4173}/auth/callback`;
const APP_ID = process.env.VITE_APP_ID ?? '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';

interface Session {
  access: string;
  refresh: string;
  organization: { id: string; nick_name: string; server_url: string; [k: string]: unknown };
}

/** Signs the demo user in through the authorization page, the way the browser would. */
async function signIn(): Promise<Session> {
  const verifier = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  const form = new URLSearchParams({
    response_type: 'code', client_id: 'tavrix-front', redirect_uri: REDIRECT, state: 'e2e', scope: 'openid profile',
    code_challenge: challenge, code_challenge_method: 'S256', username: 'demo', password: process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo',
  });
  const authorize = await fetch(`${AUTH}/oauth/authorize`, { method: 'POST', body: form, redirect: 'manual' });
  const location = authorize.headers.get('location');
  const code = location ? new URL(location).searchParams.get('code') : null;
  if (!code) throw new Error(`sign-in failed with ${authorize.status}`);
  const token = await fetch(`${AUTH}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: REDIRECT, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  const dir = await fetch(`${AUTH}/api/organization/app/${APP_ID}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  const orgs = ((await dir.json()) as { data: Session['organization'][] }).data;
  const owned = orgs.find((o) => o.is_owner === true);
  if (!owned) throw new Error('the demo user owns no organization');
  return { access: tokens.access_token, refresh: tokens.refresh_token, organization: owned };
}

async function api<T>(s: Session, path: string): Promise<T> {
  const sep = path.includes('?') ? '&' : '?';
  const res = await fetch(`${s.organization.server_url}${path}${sep}organization_id=${s.organization.id}`, { headers: { Authorization: `Bearer ${s.access}` } });
  return ((await res.json()) as { data: T }).data;
}

async function seed(page: Page, s: Session): Promise<void> {
  await page.context().addCookies(
    [['access_token', s.access], ['refresh_token', s.refresh]].map(([name, value]) => ({
      name, value: encodeURIComponent(value), domain: '127.0.0.1', path: '/', sameSite: 'Lax' as const,
    })),
  );
  await page.addInitScript((v) => {
    if (sessionStorage.getItem('e2e-seeded')) return;
    sessionStorage.setItem('e2e-seeded', '1');
    localStorage.setItem('access_token', v.access);
    localStorage.setItem('refresh_token', v.refresh);
    localStorage.setItem(`${v.organization.nick_name}_organization`, JSON.stringify(v.organization));
  }, s);
}

test.afterAll(async () => {
  await fetch(`${AUTH}/__test__/reset`, { method: 'POST' });
});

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
