import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { DEFAULT_APP_ID, type DevServer } from '../src/server';
import { SITEWRIGHT_APP_ID, PROJECTS_APP_ID } from '../src/connect/catalog';
import { call, directory, orgCall, orgToken, signIn, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org;
let hb: Org;
let nwToken: string;
let hbToken: string;
let demoAccess: string;
let lenaAccess: string;

beforeAll(async () => {
  // Deliveries run only when a test asks, so each step sees the outbox as the change left it.
  ({ s, nw, hb, nwToken, hbToken } = await startAsDemo({ eventDeliveryMs: 0 }));
  demoAccess = (await signIn(s)).access;
  lenaAccess = (await signIn(s, 'lena')).access;
});
afterAll(() => s.close());
beforeEach(async () => {
  await call(`${s.authUrl}/__test__/reset`, { method: 'POST' });
  demoAccess = (await signIn(s)).access;
  lenaAccess = (await signIn(s, 'lena')).access;
  const orgs = await directory(s, demoAccess);
  nwToken = await orgToken(nw.server_url, nw.id, demoAccess);
  hbToken = await orgToken(hb.server_url, orgs.find((o) => o.id === hb.id)!.id, demoAccess);
});

const apps = (org: Org, token = demoAccess) => call(`${s.authUrl}/api/organization/${org.id}/connect/apps`, { token });
const connection = (method: 'POST' | 'DELETE', appId: string, token = demoAccess, from = DEFAULT_APP_ID, org = nw) =>
  call(`${s.authUrl}/api/organization/${org.id}/connect/apps/${appId}/connections`, { method, token, body: { app_id: from } });
const tenant = (path: string, o: Parameters<typeof call>[1] = {}, org = nw, token = nwToken) =>
  call(`${org.server_url}/api/organizations/${org.id}${path}`, { token, ...o });
const status = async () => (await tenant('/integration-status')).body.data;
const deliver = () => call(`${s.authUrl}/__test__/deliver-events`, { method: 'POST' });
const peer = () => call(`${s.authUrl}/__test__/peer/events`).then((r) => r.body.data);
const setFailing = (failing: boolean) => call(`${s.authUrl}/__test__/peer/failing`, { body: { failing } });
const send = (body: Record<string, unknown>) =>
  call(`${s.authUrl}/__test__/peer/send`, { body: { organization_id: nw.id, event_type: 'site.form_submitted', ...body } });
const newTicket = (title: string) => orgCall(nw, nwToken, '/api/tickets', { body: { title } });
const ticketCount = () => s.ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM tickets WHERE org_id = ?', nw.id)!.n;

const goodRule = { action_key: 'create_ticket_from_form', source_app: 'builder', source_event_type: 'site.form_submitted', enabled: true };

describe('app catalogue and connections', () => {
  it('lists this app and the others with what each can do', async () => {
    const r = await apps(nw);
    expect(r.status).toBe(200);
    const bySlug = Object.fromEntries(r.body.data.apps.map((a: { slug: string }) => [a.slug, a]));
    expect(bySlug['omberly-desk'].app_id).toBe(DEFAULT_APP_ID);
    expect(bySlug.builder.connect).toMatchObject({ available: true, connectable: true, connected: false, connected_app_ids: [], granted_scopes: [] });
    expect(bySlug['omberly-projects'].connect.connectable).toBe(false);
    expect(bySlug.builder.data_center.region).toBeTruthy();
  });

  it('lets only the owner connect and disconnect', async () => {
    const refused = await connection('POST', SITEWRIGHT_APP_ID, lenaAccess);
    expect(refused.status).toBe(403);
    expect((await connection('POST', SITEWRIGHT_APP_ID, demoAccess, DEFAULT_APP_ID, hb)).status).toBe(403);
    expect((await connection('POST', SITEWRIGHT_APP_ID)).status).toBe(200);
    const builder = (await apps(nw, lenaAccess)).body.data.apps.find((a: { slug: string }) => a.slug === 'builder');
    expect(builder.connect).toMatchObject({ connected: true, connected_app_ids: [DEFAULT_APP_ID] });
    expect(builder.connect.granted_scopes).toEqual(builder.connect.scopes);
    expect((await connection('DELETE', SITEWRIGHT_APP_ID, lenaAccess)).status).toBe(403);
    expect((await connection('DELETE', SITEWRIGHT_APP_ID)).status).toBe(200);
    expect((await apps(nw)).body.data.apps.find((a: { slug: string }) => a.slug === 'builder').connect.connected).toBe(false);
  });

  it.each([
    ['an app that takes no connections yet', PROJECTS_APP_ID, DEFAULT_APP_ID, 409],
    ['this app with itself', DEFAULT_APP_ID, DEFAULT_APP_ID, 400],
    ['on behalf of another app', SITEWRIGHT_APP_ID, PROJECTS_APP_ID, 400],
    ['an unknown app', '00000000-0000-4000-8000-000000000000', DEFAULT_APP_ID, 404],
  ])('refuses to connect %s', async (_, appId, from, code) => {
    expect((await connection('POST', appId, demoAccess, from)).status).toBe(code);
  });

  it('keeps the catalogue to members', async () => {
    const ravi = (await signIn(s, 'ravi')).access;
    expect((await apps(nw, ravi)).status).toBe(404);
  });
});

describe('outgoing events', () => {
  it('writes nothing while no app is connected', async () => {
    await newTicket('Nobody listens');
    expect(await status()).toMatchObject({ broker_configured: true, outbox: { published: 0, pending: 0, failed: 0 }, recent_failures: [] });
  });

  it('publishes a change to the connected app, counts failures with back-off, and recovers', async () => {
    await connection('POST', SITEWRIGHT_APP_ID);
    const made = await newTicket('Printer on fire');
    const number = made.body.data.ticket_number;
    // The event is in the outbox as soon as the ticket exists.
    expect((await status()).outbox).toEqual({ published: 0, pending: 1, failed: 0 });
    await deliver();
    expect((await status()).outbox).toEqual({ published: 1, pending: 0, failed: 0 });
    expect((await peer()).events).toMatchObject([{ event_type: 'ticket.created', subject: number, organization_id: nw.id }]);

    await setFailing(true);
    await orgCall(nw, nwToken, `/api/tickets/${made.body.data.id}/status/${await resolvedStatus()}`, { method: 'PUT' });
    await deliver();
    const failed = await status();
    expect(failed.outbox).toEqual({ published: 1, pending: 0, failed: 1 });
    expect(failed.recent_failures).toMatchObject([{ event_type: 'ticket.status_changed', subject: number, attempt_count: 1 }]);
    expect(failed.recent_failures[0].last_error).toMatch(/503.*unavailable/);
    const row = s.ctx.store.get<{ next_attempt_at: number; updated_at: number }>("SELECT * FROM event_outbox WHERE status = 'failed'")!;
    expect(row.next_attempt_at - row.updated_at).toBe(1000);
    await deliver();
    const row2 = s.ctx.store.get<{ next_attempt_at: number; updated_at: number; attempt_count: number }>("SELECT * FROM event_outbox WHERE status = 'failed'")!;
    expect([row2.attempt_count, row2.next_attempt_at - row2.updated_at]).toEqual([2, 2000]);

    await setFailing(false);
    await deliver();
    expect(await status()).toMatchObject({ outbox: { published: 2, pending: 0, failed: 0 }, recent_failures: [] });
    expect((await peer()).events.map((e: { event_type: string }) => e.event_type)).toEqual(['ticket.created', 'ticket.status_changed']);
  });

  it('drops what was not yet delivered when the app is disconnected', async () => {
    await connection('POST', SITEWRIGHT_APP_ID);
    await newTicket('Left behind');
    await connection('DELETE', SITEWRIGHT_APP_ID);
    expect((await status()).outbox.pending).toBe(0);
  });
});

async function resolvedStatus() {
  return s.ctx.store.get<{ id: string }>('SELECT id FROM ticket_statuses WHERE org_id = ? AND system_status = 3', nw.id)!.id;
}

describe('automation rules', () => {
  it('offers its actions with their fields', async () => {
    const r = await tenant('/integration-rules/actions');
    expect(r.body.data[0]).toMatchObject({ key: 'create_ticket_from_form', event_types: ['site.form_submitted'], source_apps: ['builder'] });
    expect(r.body.data[0].fields.map((f: { type: string }) => f.type)).toEqual(['text', 'enum', 'text', 'bool', 'int']);
  });

  it.each([
    ['a missing required field', {}, 'priority', /required/],
    ['an option not offered', { priority: 'whenever' }, 'priority', /one of/],
    ['a number sent as text', { priority: 'high', max_per_hour: '5' }, 'max_per_hour', /whole number/],
    ['a yes/no sent as text', { priority: 'high', include_page_url: 'yes' }, 'include_page_url', /true or false/],
    ['a status of no workspace', { priority: 'high', status_id: '00000000-0000-4000-8000-000000000000' }, 'status_id', /statuses/],
    ['a field the action lacks', { priority: 'high', colour: 'red' }, 'colour', /no such field/],
  ])('answers 422 naming the field for %s', async (_, config, field, message) => {
    const r = await tenant('/integration-rules', { method: 'PUT', body: { ...goodRule, config } });
    expect(r.status).toBe(422);
    expect(r.body.errors.fields[field]).toMatch(message);
    expect((await tenant('/integration-rules')).body.data).toEqual([]);
  });

  it('keeps one rule per action, replaced on save, and removes it', async () => {
    await tenant('/integration-rules', { method: 'PUT', body: { ...goodRule, config: { priority: 'high', max_per_hour: 5 } } });
    const saved = await tenant('/integration-rules', { method: 'PUT', body: { ...goodRule, enabled: false, config: { priority: 'low' } } });
    expect(saved.status).toBe(200);
    const rules = (await tenant('/integration-rules')).body.data;
    expect(rules).toMatchObject([{ action_key: 'create_ticket_from_form', enabled: false, config: { priority: 'low' } }]);
    expect((await tenant(`/integration-rules/${rules[0].id}`, { method: 'DELETE' })).status).toBe(200);
    expect((await tenant('/integration-rules')).body.data).toEqual([]);
  });

  it('leaves rules and health to those who manage the organization', async () => {
    for (const path of ['/integration-status', '/integration-rules', '/integration-rules/actions', '/integration-rules/deliveries'])
      expect((await tenant(path, {}, hb, hbToken)).status).toBe(403);
  });
});

describe('incoming events', () => {
  it('opens one ticket for an event however often it arrives', async () => {
    await connection('POST', SITEWRIGHT_APP_ID);
    await tenant('/integration-rules', { method: 'PUT', body: { ...goodRule, config: { priority: 'urgent', title_prefix: 'Site', include_page_url: true } } });
    const before = ticketCount();
    const event = {
      event_id: 'form-1',
      source_ref: 'contact-form#1',
      data: { form_name: 'Contact us', message: 'Call me', page_url: 'https://example.test/contact' },
    };
    const [first, second] = await Promise.all([send(event), send(event)]);
    expect([first.status, second.status]).toEqual([200, 200]);
    expect([first.body.data.duplicate, second.body.data.duplicate].sort()).toEqual([false, true]);
    expect(ticketCount()).toBe(before + 1);
    const t = s.ctx.store.get<{ title: string; priority: number; description: string; created_by_name: string }>(
      'SELECT * FROM tickets WHERE org_id = ? ORDER BY created_at DESC, rowid DESC LIMIT 1',
      nw.id,
    )!;
    expect(t).toMatchObject({ title: 'Site: Contact us', priority: 3, created_by_name: 'Sitewright automation' });
    expect(t.description).toContain('Page: https://example.test/contact');
    const deliveries = (await tenant('/integration-rules/deliveries')).body.data;
    expect(deliveries).toMatchObject([{ source_app: 'builder', source_ref: 'contact-form#1', outcome: 'ticket_created', event_type: 'site.form_submitted' }]);
    expect(deliveries[0].target_ref).toMatch(/-\d+$/);
  });

  it.each([
    ['no rule', null, 'no_matching_automation'],
    ['a paused rule', { ...goodRule, enabled: false, config: { priority: 'low' } }, 'automation_paused'],
  ])('records the event without acting on it with %s', async (_, rule, outcome) => {
    await connection('POST', SITEWRIGHT_APP_ID);
    if (rule) await tenant('/integration-rules', { method: 'PUT', body: rule });
    const before = ticketCount();
    expect((await send({ event_id: 'x' })).body.data.delivery.outcome).toBe(outcome);
    expect(ticketCount()).toBe(before);
  });

  it('stops at the hourly limit', async () => {
    await connection('POST', SITEWRIGHT_APP_ID);
    await tenant('/integration-rules', { method: 'PUT', body: { ...goodRule, config: { priority: 'low', max_per_hour: 1 } } });
    await send({ event_id: 'a' });
    const r = await send({ event_id: 'b' });
    expect(r.body.data.delivery).toMatchObject({ outcome: 'skipped_hourly_limit', target_ref: null });
  });

  it('refuses events from an app that is not connected or not signed', async () => {
    expect((await send({ event_id: 'y' })).status).toBe(403);
    await connection('POST', SITEWRIGHT_APP_ID);
    const body = JSON.stringify({ event_id: 'z', event_type: 'site.form_submitted', organization_id: nw.id });
    const forged = await call(`${nw.server_url}/api/integration/events`, {
      raw: body,
      headers: { 'X-Omberly-App': 'builder', 'X-Omberly-Signature': 'sha256=00' },
    });
    expect(forged.status).toBe(401);
    expect(s.ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM integration_deliveries')!.n).toBe(0);
  });
});
