import { beforeEach, afterEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { config } from '../../config';
import { fakeTenant, NICK, ORG_ID, seedSession, type FakeRequest } from '../../tickets/testing/fakeTenant';
import { renderRoutes } from '../../tickets/testing/renderRoutes';
import { showToast } from '../../shell/notifications/centre';
import { Component as ApiIntegrationPage } from './ApiIntegrationPage';

vi.mock('../../shell/notifications/centre', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/notifications/centre')>()),
  showToast: vi.fn(),
}));

const T = `/api/organizations/${ORG_ID}`;
const APPS = `/api/organization/${ORG_ID}/connect/apps`;
const SITE = 'b1b1b1b1-0000-4000-8000-000000000001';
const ok = (data: unknown) => ({ body: { success: true, data } });

const apps = (connected: boolean) => ({
  apps: [
    {
      app_id: config.appId,
      name: 'Tavrix',
      slug: 'omberly-desk',
      connect: { available: true, connectable: true, connected, connected_app_ids: connected ? [SITE] : [] },
    },
    {
      app_id: SITE,
      name: 'Sitewright',
      slug: 'builder',
      description: 'Sites',
      data_center: { region: 'eu-west' },
      connect: {
        available: true,
        connectable: true,
        connected,
        connected_app_ids: connected ? [config.appId] : [],
        event_types: ['a', 'b'],
        scopes: ['x', 'y', 'z'],
        granted_scopes: connected ? ['x'] : [],
      },
    },
  ],
});

const action = {
  key: 'make_ticket',
  label: 'Open a ticket',
  description: 'From a form',
  event_types: ['site.form_submitted'],
  source_apps: [],
  fields: [
    { name: 'max_per_hour', label: 'Per hour', type: 'int', required: false, description: 'Leave empty for no limit.' },
    { name: 'notify', label: 'Notify', type: 'bool', required: false },
    { name: 'priority', label: 'Priority', type: 'enum', required: true, options: ['low', 'very_high'], default: 'low' },
    { name: 'status_id', label: 'Status', type: 'text', source: 'ticket_statuses' },
  ],
};

type Handler = (req: FakeRequest) => { status?: number; body: unknown } | undefined;
function tenant(over: Handler = () => undefined, o: { connected?: boolean; rules?: unknown[] } = {}) {
  return fakeTenant((req) => {
    const own = over(req);
    if (own) return own;
    if (req.path === APPS) return ok(apps(o.connected ?? false));
    if (req.path === `${T}/integration-status`)
      return ok({
        broker_configured: true,
        outbox: { published: 4, pending: 1, failed: 2 },
        supported_scopes: ['desk.tickets.read'],
        recent_failures: [{ event_type: 'ticket.created', subject: 'NW-7', attempt_count: 3, last_error: '' }],
      });
    if (req.path === `${T}/integration-rules/actions`) return ok([action]);
    if (req.path === `${T}/integration-rules` && req.method === 'GET') return ok(o.rules ?? []);
    if (req.path === `${T}/integration-rules/deliveries`)
      return ok([
        {
          id: 'd1',
          source_app: 'builder',
          source_ref: 'form#1',
          event_type: 'site.form_submitted',
          outcome: 'ticket_created',
          error: '',
          target_ref: 'NW-8',
          processed_at: '2026-03-01T10:00:00Z',
        },
      ]);
    if (req.path === '/api/ticket-status') return ok({ items: [{ id: 's1', name: 'Open' }] });
    if (req.path === `${T}/api-tokens`) return ok([]);
    return undefined;
  });
}

const render = () =>
  renderRoutes([{ path: '/:organization_nickname/settings/api-integration', Component: ApiIntegrationPage }], `/${NICK}/settings/api-integration`);
const region = (name: string) => screen.getByRole('region', { name });

beforeEach(() => {
  seedSession();
  vi.mocked(showToast).mockClear();
});
afterEach(() => vi.unstubAllGlobals());

describe('connected apps, event delivery and automations', { timeout: 20_000 }, () => {
  it('loads each section on its own: a failed catalogue leaves health and automations working', async () => {
    tenant((req) => (req.path === APPS ? { status: 500, body: { success: false } } : undefined));
    render();
    expect(await within(region('Connected apps')).findByText('Could not load the app catalog.')).toBeTruthy();
    const health = region('Omberly Connect');
    expect(await within(health).findByText('Published')).toBeTruthy();
    expect(within(health).getByText('Connected')).toBeTruthy();
    expect(within(health).getByText('Publishing failed')).toBeTruthy();
    expect(within(health).getByText('NW-7')).toBeTruthy();
    const autos = region('Automations');
    expect(await within(autos).findByText('Not set up')).toBeTruthy();
    expect(within(autos).getByText(/arrives from any app\./)).toBeTruthy();
    const events = within(autos).getByRole('table', { name: 'Recent events' });
    expect(within(events).getByText('ticket created')).toBeTruthy();
    expect(within(events).getByText('Sitewright')).toBeTruthy();
  });

  it('shows health and automation failures in their own sections', async () => {
    tenant((req) => (req.path.startsWith(`${T}/integration`) ? { status: 500, body: { success: false } } : undefined));
    render();
    expect(await screen.findByText('Could not load Omberly Connect status.')).toBeTruthy();
    expect(await screen.findByText('Could not load automations.')).toBeTruthy();
    expect(await within(region('Connected apps')).findByText('Sitewright')).toBeTruthy();
  });

  it('connects without asking, reports a refusal, and disconnects after the question', async () => {
    let connected = false;
    let refuse = true;
    const t = tenant((req) => {
      if (req.path === `${APPS}/${SITE}/connections`) {
        if (refuse) return { status: 403, body: { success: false, message: 'Forbidden' } };
        connected = req.method === 'POST';
        return ok({});
      }
      if (req.path === APPS) return ok(apps(connected));
      return undefined;
    });
    render();
    const card = await within(region('Connected apps')).findByRole('listitem', { name: 'Sitewright' });
    const self = within(region('Connected apps')).getByRole('listitem', { name: 'Tavrix' });
    expect(within(self).getByText('This app')).toBeTruthy();
    expect(within(self).queryByRole('button')).toBeNull();
    expect(within(card).getByText('Scopes 0/3')).toBeTruthy();
    await userEvent.click(within(card).getByRole('button', { name: 'Connect Sitewright' }));
    await waitFor(() =>
      expect(showToast).toHaveBeenCalledWith('Could not update the connection', 'error', undefined, 'Only a workspace owner can connect apps.'),
    );
    refuse = false;
    await userEvent.click(within(card).getByRole('button', { name: 'Connect Sitewright' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Connected', 'success', undefined, 'Sitewright is connected to this workspace.'));
    expect(t.calls().find((r) => r.method === 'POST')?.body).toEqual({ app_id: config.appId });
    const disconnect = await within(region('Connected apps')).findByRole('button', { name: 'Disconnect Sitewright' });
    await userEvent.click(disconnect);
    const ask = await screen.findByRole('alertdialog', { name: 'Disconnect Sitewright?' });
    await userEvent.click(within(ask).getByRole('button', { name: 'Disconnect' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Disconnected', 'success', undefined, 'Sitewright is disconnected.'));
    expect(t.calls().filter((r) => r.method === 'DELETE')).toHaveLength(1);
  });

  it('edits a rule: stored number shown and sent back as a number, a default yes/no left out, 422 messages under their fields', async () => {
    let reply: { status: number; body: unknown } = {
      status: 422,
      body: { success: false, message: 'bad', errors: { fields: { priority: 'Priority is off' } } },
    };
    const t = tenant((req) => (req.method === 'PUT' ? reply : undefined), {
      rules: [{ id: 'r1', action_key: 'make_ticket', enabled: true, config: { max_per_hour: 5 } }],
    });
    render();
    const autos = region('Automations');
    expect(await within(autos).findByText('Active')).toBeTruthy();
    await userEvent.click(within(autos).getByRole('button', { name: 'Edit Open a ticket' }));
    const dialog = await screen.findByRole('dialog', { name: 'Open a ticket' });
    expect((within(dialog).getByRole('textbox', { name: 'Per hour' }) as HTMLInputElement).value).toBe('5');
    expect(within(dialog).getByRole('checkbox', { name: 'Active' })).toBeTruthy();
    const status = within(dialog).getByRole('combobox', { name: 'Status' });
    expect(
      within(status)
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['Workspace default', 'Open']);
    const priority = within(dialog).getByRole('combobox', { name: 'Priority *' });
    expect(
      within(priority)
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['low', 'very high']);
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save automation' }));
    expect(await within(dialog).findByText('Check the highlighted fields.')).toBeTruthy();
    expect(within(dialog).getByText('Priority is off')).toBeTruthy();
    expect(t.calls().find((r) => r.method === 'PUT')?.body).toEqual({
      source_app: '',
      source_event_type: 'site.form_submitted',
      action_key: 'make_ticket',
      enabled: true,
      config: { max_per_hour: 5, priority: 'low' },
    });
    reply = { status: 200, body: { success: true, data: {} } };
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save automation' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(showToast).toHaveBeenCalledWith('Saved', 'success', undefined, 'Automation saved.');
  });

  it('offers a text box for the status when the statuses cannot be loaded', async () => {
    tenant((req) => (req.path === '/api/ticket-status' ? { status: 500, body: { success: false } } : undefined));
    render();
    await userEvent.click(await within(region('Automations')).findByRole('button', { name: 'Set up Open a ticket' }));
    const dialog = await screen.findByRole('dialog', { name: 'Open a ticket' });
    expect(within(dialog).getByRole('textbox', { name: 'Status' })).toBeTruthy();
    expect((within(dialog).getByRole('checkbox', { name: 'Paused' }) as HTMLInputElement).checked).toBe(false);
  });

  it('removes a rule after the question, and says so when it cannot', async () => {
    let refuse = false;
    const t = tenant((req) => (req.method === 'DELETE' ? (refuse ? { status: 500, body: { success: false } } : ok({})) : undefined), {
      rules: [{ id: 'r1', action_key: 'make_ticket', enabled: false, config: {} }],
    });
    render();
    const autos = region('Automations');
    expect(await within(autos).findByText('Paused')).toBeTruthy();
    await userEvent.click(within(autos).getByRole('button', { name: 'Remove Open a ticket' }));
    await userEvent.click(within(await screen.findByRole('alertdialog', { name: 'Remove automation?' })).getByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Removed', 'success', undefined, 'Automation removed.'));
    expect(
      t
        .calls()
        .filter((r) => r.method === 'DELETE')
        .map((r) => r.path),
    ).toEqual([`${T}/integration-rules/r1`]);
    refuse = true;
    await userEvent.click(within(autos).getByRole('button', { name: 'Remove Open a ticket' }));
    await userEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Error', 'error', undefined, 'Could not remove the automation.'));
  });
});
