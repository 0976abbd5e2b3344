import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, orgToken, signIn, startAsDemo, type Org } from './helpers';

let s: DevServer;
let owner: string;
let nw: Org;
let hb: Org;
let agentUserIds: string[];
let statusIds: string[];

const api = (org: Org, token: string, path: string, o: Parameters<typeof call>[1] = {}) =>
  call(`${org.server_url}${path}?organization_id=${org.id}`, { token, ...o });
const settings = (token = owner) => api(nw, token, '/api/ticket-settings');
const put = (body: unknown, token = owner) => api(nw, token, '/api/ticket-settings', { method: 'PUT', body });

beforeAll(async () => {
  ({ s, nw, hb, nwToken: owner } = await startAsDemo());
  const agents = (await call(`${nw.server_url}/api/organizations/${nw.id}/agent?page=1&limit=200`, { token: owner })).body.data.items as {
    user_id: string | null;
  }[];
  agentUserIds = agents.map((a) => a.user_id).filter((x): x is string => !!x);
  statusIds = ((await api(nw, owner, '/api/ticket-status')).body.data.items as { id: string }[]).map((x) => x.id);
});
afterAll(() => s.close());

describe('ticket settings', () => {
  it('start at the defaults', async () => {
    const r = await settings();
    expect(r.status).toBe(200);
    expect(r.body.data).toEqual({ show_open_confirmation: true, assign_status_id: null, auto_participant_ids: [] });
  });

  it('change only the member sent', async () => {
    expect(agentUserIds.length).toBeGreaterThan(1);
    expect((await put({ show_open_confirmation: false })).body.data.show_open_confirmation).toBe(false);
    await put({ assign_status_id: statusIds[1] });
    await put({ auto_participant_ids: [agentUserIds[0], agentUserIds[1], agentUserIds[0]] });
    expect((await settings()).body.data).toEqual({
      show_open_confirmation: false,
      assign_status_id: statusIds[1],
      auto_participant_ids: [agentUserIds[0], agentUserIds[1]],
    });
    // null is "Do not change"; an absent member stays as it was.
    await put({ assign_status_id: null });
    expect((await settings()).body.data).toMatchObject({
      assign_status_id: null,
      show_open_confirmation: false,
      auto_participant_ids: [agentUserIds[0], agentUserIds[1]],
    });
  });

  it.each([
    ['an empty object', {}, /Nothing to change/],
    ['a text for the switch', { show_open_confirmation: 'yes' }, /show_open_confirmation must be true or false/],
    ['an empty status id', { assign_status_id: '' }, /assign_status_id must be a UUID/],
    ['a status of no one', { assign_status_id: '00000000-0000-4000-8000-000000000000' }, /not a ticket status of this organization/],
    ['a user who is not an agent', { auto_participant_ids: ['00000000-0000-4000-8000-000000000001'] }, /not agents of this organization/],
    ['a list that is not one', { auto_participant_ids: 'x' }, /must be a list/],
  ])('refuse %s with a 400 and a message', async (_name, body, message) => {
    const before = (await settings()).body.data;
    const r = await put(body);
    expect(r.status).toBe(400);
    expect(r.body.success).toBe(false);
    expect(r.body.message).toMatch(message);
    expect((await settings()).body.data).toEqual(before);
  });

  it('are per organization, readable by agents and changed only with the organization permission', async () => {
    // demo is only an agent in harbor.
    const t = await signIn(s);
    const agentToken = await orgToken(hb.server_url, hb.id, t.access);
    expect((await api(hb, agentToken, '/api/ticket-settings')).body.data).toEqual({
      show_open_confirmation: true,
      assign_status_id: null,
      auto_participant_ids: [],
    });
    const r = await api(hb, agentToken, '/api/ticket-settings', { method: 'PUT', body: { show_open_confirmation: false } });
    expect(r.status).toBe(403);
    expect(typeof r.body.message).toBe('string');
    expect((await call(`${nw.server_url}/api/ticket-settings?organization_id=${nw.id}`)).status).toBe(401);
  });

  it('forget a deleted status', async () => {
    const made = await api(nw, owner, '/api/ticket-status/create', { body: { name: 'Picked up', order_number: 9, system_status: 1 } });
    expect(made.status).toBe(201);
    await put({ assign_status_id: made.body.data.id });
    expect((await api(nw, owner, `/api/ticket-status/${made.body.data.id}`, { method: 'DELETE' })).status).toBe(200);
    expect((await settings()).body.data.assign_status_id).toBeNull();
  });
});
