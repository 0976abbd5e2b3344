import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, ORG_ID, seedSession, SERVER, type FakeRequest } from '../../tickets/testing/fakeTenant';
import { renderRoutes } from '../../tickets/testing/renderRoutes';
import { showToast } from '../../shell/notifications/centre';
import { Component as ApiIntegrationPage } from './ApiIntegrationPage';
import { ENDPOINTS } from './publicApi';
import { baseUrlOf, PLACEHOLDER_BASE_URL } from './ReferenceSection';
import { observedByRecency, permissionCell, preselection, scopeState, selectionCount, unknownScopes, type ApiToken } from './tokens';

vi.mock('../../shell/notifications/centre', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/notifications/centre')>()),
  showToast: vi.fn(),
}));

const token = (o: Partial<ApiToken> = {}): ApiToken => ({
  id: 't1',
  name: 'Backend',
  masked: 'tvx_••••••••••••abcd',
  scopes: [],
  scopes_assigned: true,
  observed_scopes: [],
  created_at: '2026-03-01T10:00:00Z',
  last_used_at: null,
  revoked: false,
  ...o,
});

describe('token permissions', () => {
  it.each([
    ['scopes_assigned false', { scopes_assigned: false, scopes: ['desk.tickets.read'] }, 'unassigned'],
    ['scopes null', { scopes_assigned: true, scopes: null }, 'unassigned'],
    ['scopes not a list', { scopes_assigned: true, scopes: 'desk.tickets.read' }, 'unassigned'],
    ['an empty list', { scopes_assigned: true, scopes: [] }, 'assigned'],
  ])('a token with %s is %s', (_, o, kind) => {
    expect(scopeState(token(o as Partial<ApiToken>)).kind).toBe(kind);
  });

  it('shows three badges and counts the rest, keeping unknown ids raw; the dialog pre-ticks known ones in catalogue order', () => {
    const t = token({ scopes: ['desk.tickets.read', 'desk.contacts.read', 'desk.billing.write', 'desk.metadata.read'] });
    expect(permissionCell(t)).toEqual({
      kind: 'badges',
      badges: [
        { id: 'desk.tickets.read', label: 'Read tickets' },
        { id: 'desk.contacts.read', label: 'Read contacts' },
        { id: 'desk.billing.write', label: 'desk.billing.write', hint: 'Unrecognised permission: desk.billing.write' },
      ],
      more: { label: '+1 more', hint: 'desk.tickets.read, desk.contacts.read, desk.billing.write, desk.metadata.read' },
    });
    expect(preselection(t)).toEqual(['desk.contacts.read', 'desk.tickets.read', 'desk.metadata.read']);
    expect(unknownScopes(t)).toEqual(['desk.billing.write']);
  });

  it('pre-ticks an unassigned token from what it was seen using, most recent shown first', () => {
    const t = token({
      scopes_assigned: false,
      scopes: null,
      observed_scopes: [
        { scope: 'desk.tickets.write', last_seen_at: '2026-03-01T10:00:00Z' },
        { scope: 'desk.old.scope', last_seen_at: null },
        { scope: 'desk.contacts.read', last_seen_at: '2026-03-02T10:00:00Z' },
      ],
    });
    expect(permissionCell(t)).toEqual({ kind: 'unassigned' });
    expect(preselection(t)).toEqual(['desk.contacts.read', 'desk.tickets.write']);
    expect(observedByRecency(t.observed_scopes).map((o) => o.scope)).toEqual(['desk.contacts.read', 'desk.tickets.write', 'desk.old.scope']);
  });

  it.each([
    [0, 'No permissions selected yet'],
    [1, '1 permission selected'],
    [2, '2 permissions selected'],
  ])('counts %i ticked as "%s"', (n, text) => expect(selectionCount(n)).toBe(text));

  it('falls back to a placeholder base URL', () => {
    expect(baseUrlOf('http://127.0.0.1:4801/')).toBe('http://127.0.0.1:4801');
    expect(baseUrlOf(undefined)).toBe(PLACEHOLDER_BASE_URL);
    expect(baseUrlOf('  ')).toBe(PLACEHOLDER_BASE_URL);
  });
});

const tokensPath = `/api/organizations/${ORG_ID}/api-tokens`;
const render = () =>
  renderRoutes([{ path: '/:organization_nickname/settings/api-integration', Component: ApiIntegrationPage }], `/${NICK}/settings/api-integration`);

beforeEach(() => {
  seedSession();
  vi.mocked(showToast).mockClear();
});
afterEach(() => vi.unstubAllGlobals());

// Screens typed into with the keyboard take a while on a busy machine.
const SCREEN_TEST_MS = 20_000;

describe('API Integration screen', { timeout: SCREEN_TEST_MS }, () => {
  it('generates a token with the ticked permissions, shows the secret once, then only the masked form', async () => {
    let list: ApiToken[] = [];
    const tenant = fakeTenant((req: FakeRequest) => {
      if (req.path !== tokensPath) return undefined;
      if (req.method === 'GET') return { body: { success: true, data: list } };
      list = [token({ id: 't2', name: 'Shop', scopes: ['desk.tickets.write', 'desk.tickets.read'] })];
      return { status: 201, body: { success: true, data: { ...list[0], token: 'tvx_secretvalue1234' } } };
    });
    render();
    expect(await screen.findByText('No API tokens yet. Generate one above to get started.')).toBeTruthy();
    expect(screen.getByText('Each token is scoped to Acme. The secret is shown only once when created.')).toBeTruthy();
    const generate = screen.getByRole('button', { name: 'Generate token' });
    const name = screen.getByRole('textbox', { name: 'Token name' });
    await userEvent.type(name, '   ');
    expect((generate as HTMLButtonElement).disabled).toBe(true);
    await userEvent.type(name, ' Shop {Enter}');
    expect(await screen.findByText('Select at least one permission for this token.')).toBeTruthy();
    expect(tenant.calls().filter((r) => r.method === 'POST')).toHaveLength(0);

    await userEvent.click(screen.getByRole('checkbox', { name: /Write tickets/ }));
    await userEvent.click(screen.getByRole('checkbox', { name: /Read tickets/ }));
    expect(screen.getByText('2 permissions selected')).toBeTruthy();
    await userEvent.click(generate);
    const reveal = await screen.findByRole('dialog', { name: 'Copy your API token now' });
    expect(within(reveal).getByText('tvx_secretvalue1234')).toBeTruthy();
    const [post] = tenant.calls().filter((r) => r.method === 'POST');
    expect(post.url.searchParams.has('organization_id')).toBe(false);
    expect(post.body).toEqual({ name: 'Shop', scopes: ['desk.tickets.write', 'desk.tickets.read'] });
    await userEvent.click(within(reveal).getByRole('button', { name: 'Done' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const table = await screen.findByRole('table', { name: 'API tokens' });
    expect(within(table).getByText('tvx_••••••••••••abcd')).toBeTruthy();
    expect(document.body.textContent).not.toContain('tvx_secretvalue1234');
    expect((screen.getByRole('textbox', { name: 'Token name' }) as HTMLInputElement).value).toBe('');
    expect(screen.getByText('No permissions selected yet')).toBeTruthy();
  });

  it('refuses to save no permissions for a "None granted" token, and saves the ticked ones in catalogue order', async () => {
    const tenant = fakeTenant((req) => {
      if (req.path === tokensPath) return { body: { success: true, data: [token()] } };
      if (req.method === 'PUT' && req.path === `${tokensPath}/t1/scopes`) return { body: { success: true, data: {} } };
      return undefined;
    });
    render();
    const table = await screen.findByRole('table', { name: 'API tokens' });
    expect(within(table).getByText('None granted')).toBeTruthy();
    await userEvent.click(within(table).getByRole('button', { name: 'Edit permissions of Backend' }));
    const dialog = await screen.findByRole('dialog', { name: 'Permissions for Backend' });
    expect(
      within(dialog)
        .getAllByRole('checkbox')
        .filter((c) => (c as HTMLInputElement).checked),
    ).toHaveLength(0);
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save permissions' }));
    expect(within(dialog).getByText('Select at least one permission, or revoke the token instead.')).toBeTruthy();
    await userEvent.click(within(dialog).getByRole('checkbox', { name: /Read metadata/ }));
    await userEvent.click(within(dialog).getByRole('checkbox', { name: /Read contacts/ }));
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save permissions' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(tenant.calls().find((r) => r.method === 'PUT')?.body).toEqual({ scopes: ['desk.contacts.read', 'desk.metadata.read'] });
    expect(showToast).toHaveBeenCalledWith('Permissions updated', 'success', undefined, 'The token keeps working — its secret has not changed.');
  });

  it('revokes after the question, and says so when the server refuses', async () => {
    let refuse = false;
    const tenant = fakeTenant((req) => {
      if (req.path === tokensPath) return { body: { success: true, data: [token({ scopes_assigned: false, scopes: null })] } };
      if (req.method === 'DELETE') return refuse ? { status: 500, body: { success: false } } : { body: { success: true } };
      return undefined;
    });
    render();
    const table = await screen.findByRole('table', { name: 'API tokens' });
    expect(screen.getByText(/means no permissions have been chosen for that token yet/)).toBeTruthy();
    expect(within(table).getByRole('button', { name: 'Assign permissions of Backend' })).toBeTruthy();
    await userEvent.click(within(table).getByRole('button', { name: 'Revoke Backend' }));
    const confirm = await screen.findByRole('alertdialog', { name: 'Revoke API token' });
    await userEvent.click(within(confirm).getByRole('button', { name: 'Revoke' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Revoked', 'success', undefined, 'The API token has been revoked.'));
    expect(
      tenant
        .calls()
        .filter((r) => r.method === 'DELETE')
        .map((r) => r.path),
    ).toEqual([`${tokensPath}/t1`]);
    refuse = true;
    await userEvent.click(within(table).getByRole('button', { name: 'Revoke Backend' }));
    await userEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Revoke' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Error', 'error', undefined, 'Could not revoke token.'));
  });

  it('copies to the clipboard with a tick for a moment, and says so when copying fails', async () => {
    fakeTenant((req) => (req.path === tokensPath ? { body: { success: true, data: [] } } : undefined));
    const writeText = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('denied'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render();
    const copy = await screen.findByRole('button', { name: 'Copy the base URL' });
    fireEvent.click(copy);
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Copied', 'success', undefined, 'Copied to clipboard.'));
    expect(writeText).toHaveBeenCalledWith(SERVER);
    expect(copy.querySelector('.lucide-check')).not.toBeNull();
    fireEvent.click(copy);
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Error', 'error', undefined, 'Copy failed.'));
  });

  it('shows a failed list load, and the reference of every endpoint at the organization’s address', async () => {
    fakeTenant((req) => (req.path === tokensPath ? { status: 500, body: { success: false } } : undefined));
    render();
    expect(await screen.findByText('Failed to load API tokens.')).toBeTruthy();
    const reference = screen.getByRole('region', { name: 'API Reference' });
    expect(
      within(reference)
        .getAllByRole('article')
        .map((a) => within(a).getByRole('heading').textContent),
    ).toEqual(ENDPOINTS.map((e) => e.title));
    expect(within(reference).getByText(`${SERVER}/api/v1/tickets/{ticket_id}/attachments`)).toBeTruthy();
    expect(within(reference).getByText('Request (multipart)')).toBeTruthy();
  });
});
