import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { NO_ACCOUNT_MESSAGE } from '../src/tenant/agents';
import { call, directory, orgToken, signIn, start } from './helpers';

let s: DevServer;
let token: string; // demo, owner of northwind
let lenaToken: string; // lena, administrator of northwind
let nw: { id: string; server_url: string };
let roles: { id: string; name: string }[];

const api = (path: string, o: Parameters<typeof call>[1] = {}) => call(`${nw.server_url}/api/organizations/${nw.id}${path}`, { token, ...o });

async function agentByEmail(mail: string) {
  const list = await api(`/agent?page=1&limit=100&q=${encodeURIComponent(mail)}`);
  return (list.body.data.items as { id: string; email: string; role_id: string | null; participant_type: number; status: number; name: string }[]).find(
    (a) => a.email === mail,
  );
}

beforeAll(async () => {
  s = await start();
  const t = await signIn(s);
  nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
  token = await orgToken(nw.server_url, nw.id, t.access);
  lenaToken = await orgToken(nw.server_url, nw.id, (await signIn(s, 'lena')).access);
  const perms = await call(`${nw.server_url}/api/permissions/me?organization_id=${nw.id}`, { token });
  expect(perms.status).toBe(200);
  // Roles come from the role family when present; the seeded role ids are read from the agents otherwise.
  const agents = (await api('/agent?page=1&limit=100')).body.data.items as { role_id: string; role_name: string }[];
  roles = [...new Map(agents.filter((a) => a.role_id).map((a) => [a.role_id, { id: a.role_id, name: a.role_name }])).values()];
});
afterAll(() => s.close());

describe('invitations', () => {
  it('adds a person with an account as an agent of the chosen role and type', async () => {
    const role = roles.find((r) => r.name === 'Watcher')!;
    const r = await api('/agent', { method: 'POST', body: { email: 'Kenji@Harbor.test', role_id: role.id, participant_type: 1 } });
    expect(r.status).toBe(201);
    expect(r.body.data).toMatchObject({ email: 'kenji@harbor.test', name: 'Kenji Sato', role_id: role.id, role_name: 'Watcher', participant_type: 1 });
    expect(await agentByEmail('kenji@harbor.test')).toBeTruthy();
  });

  it.each([
    ['an e-mail without an account', { email: 'nobody@nowhere.test', participant_type: 2 }, 404, NO_ACCOUNT_MESSAGE],
    ['an existing agent', { email: 'amara@northwind.test', participant_type: 2 }, 409, 'This person is already an agent of this organization'],
    ['a malformed e-mail', { email: 'not-an-email', participant_type: 2 }, 400, 'email must be a valid e-mail address'],
    ['an unknown participant type', { email: 'priya@harbor.test', participant_type: 3 }, 400, 'participant_type must be at most 2'],
    ['a role of no organization', { email: 'priya@harbor.test', role_id: '00000000-0000-4000-8000-000000000000' }, 404, 'Role not found in this organization'],
  ])('refuses %s', async (_, body, status, message) => {
    const r = await api('/agent', { method: 'POST', body });
    expect(r.status).toBe(status);
    expect(r.body.success).toBe(false);
    expect(r.body.message).toContain(message);
  });

  it('needs the right to create agents', async () => {
    // demo works harbor with the Agent role, which only reads agents; lena administers northwind.
    const t = await signIn(s);
    const hb = (await directory(s, t.access)).find((o) => o.nick_name === 'harbor')!;
    const hbToken = await orgToken(hb.server_url, hb.id, t.access);
    const refused = await call(`${hb.server_url}/api/organizations/${hb.id}/agent`, {
      method: 'POST',
      token: hbToken,
      body: { email: 'lena@northwind.test', participant_type: 2 },
    });
    expect(refused.status).toBe(403);
    const allowed = await call(`${nw.server_url}/api/organizations/${nw.id}/agent`, {
      method: 'POST',
      token: lenaToken,
      body: { email: 'priya@harbor.test', participant_type: 2 },
    });
    expect(allowed.status).toBe(201);
    expect(allowed.body.data.role_name).toBe('');
  });
});

describe('changing and removing agents', () => {
  it('changes the role and type and keeps the person', async () => {
    const amara = (await agentByEmail('amara@northwind.test'))!;
    const admin = roles.find((r) => r.name === 'Administrator')!;
    const r = await api(`/agent/${amara.id}`, { method: 'PUT', body: { email: 'amara@northwind.test', role_id: admin.id, participant_type: 1, status: 0 } });
    expect(r.status).toBe(200);
    expect(r.body.data).toMatchObject({ role_name: 'Administrator', participant_type: 1, name: 'Amara Okafor' });
  });

  it('refuses an address that belongs to nobody', async () => {
    const amara = (await agentByEmail('amara@northwind.test'))!;
    const r = await api(`/agent/${amara.id}`, { method: 'PUT', body: { email: 'ghost@nowhere.test', participant_type: 2, status: 0 } });
    expect(r.status).toBe(404);
    expect(r.body.message).toBe(NO_ACCOUNT_MESSAGE);
  });

  it('never removes the owner', async () => {
    const owner =
      (await agentByEmail('demo@tavrix.test')) ?? (await api('/agent?page=1&limit=100')).body.data.items.find((a: { name: string }) => a.name === 'Demo User');
    const r = await api(`/agent/${owner.id}`, { method: 'DELETE' });
    expect(r.status).toBe(409);
  });

  it('removes an agent and its team memberships', async () => {
    const kenji = (await agentByEmail('kenji@harbor.test'))!;
    const team = (await api('/agent-teams', { method: 'POST', body: { name: 'Leaving' } })).body.data;
    await api(`/agent-teams/${team.id}/members`, { method: 'PUT', body: { agent_ids: [kenji.id] } });
    const r = await api(`/agent/${kenji.id}`, { method: 'DELETE' });
    expect(r.status).toBe(200);
    expect(await agentByEmail('kenji@harbor.test')).toBeUndefined();
    const teams = (await api('/agent-teams')).body.data as { id: string; member_count: number }[];
    expect(teams.find((t) => t.id === team.id)?.member_count).toBe(0);
  });
});

describe('teams', () => {
  it('creates, renames, fills and deletes a team', async () => {
    const created = await api('/agent-teams', { method: 'POST', body: { name: '  Billing  ' } });
    expect(created.status).toBe(201);
    expect(created.body.data).toMatchObject({ name: 'Billing', member_count: 0, members: [] });
    const id = created.body.data.id as string;

    expect((await api(`/agent-teams/${id}`, { method: 'PUT', body: { name: 'Billing Desk' } })).body.data.name).toBe('Billing Desk');

    const amara = (await agentByEmail('amara@northwind.test'))!;
    const jonas = (await agentByEmail('jonas@northwind.test'))!;
    const set = await api(`/agent-teams/${id}/members`, { method: 'PUT', body: { agent_ids: [jonas.id, amara.id, amara.id] } });
    expect(set.status).toBe(200);
    expect(set.body.data.member_count).toBe(2);
    expect(set.body.data.members.map((m: { name: string }) => m.name)).toEqual(['Amara Okafor', 'Jonas Berg']);

    // An agent may be in more than one team.
    const second = (await api('/agent-teams', { method: 'POST', body: { name: 'Night shift' } })).body.data;
    await api(`/agent-teams/${second.id}/members`, { method: 'PUT', body: { agent_ids: [amara.id] } });

    const emptied = await api(`/agent-teams/${id}/members`, { method: 'PUT', body: { agent_ids: [] } });
    expect(emptied.body.data).toMatchObject({ member_count: 0, members: [] });

    expect((await api(`/agent-teams/${id}`, { method: 'DELETE' })).status).toBe(200);
    const teams = (await api('/agent-teams')).body.data as { id: string; name: string; member_count: number }[];
    expect(teams.find((t) => t.id === id)).toBeUndefined();
    expect(teams.find((t) => t.id === second.id)?.member_count).toBe(1);
    expect(await agentByEmail('jonas@northwind.test')).toBeTruthy();
  });

  it.each([
    ['a blank name', 'POST', '', { name: '   ' }, 400],
    ['a name over 100 characters', 'POST', '', { name: 'x'.repeat(101) }, 400],
    ['a taken name in another case', 'POST', '', { name: 'NIGHT SHIFT' }, 409],
    ['members that are not agents here', 'PUT', '/members', { agent_ids: ['00000000-0000-4000-8000-000000000000'] }, 404],
    ['members that are not a list', 'PUT', '/members', { agent_ids: 'all' }, 400],
  ])('refuses %s', async (_, method, suffix, body, status) => {
    const teams = (await api('/agent-teams')).body.data as { id: string; name: string }[];
    const night = teams.find((t) => t.name === 'Night shift')!;
    const path = method === 'POST' ? '/agent-teams' : `/agent-teams/${night.id}${suffix}`;
    const r = await api(path, { method, body });
    expect(r.status).toBe(status);
    expect(r.body.message).toBeTruthy();
  });

  it('keeps teams inside their organization', async () => {
    const t = await signIn(s);
    const hb = (await directory(s, t.access)).find((o) => o.nick_name === 'harbor')!;
    const hbToken = await orgToken(hb.server_url, hb.id, t.access);
    const night = ((await api('/agent-teams')).body.data as { id: string; name: string }[]).find((x) => x.name === 'Night shift')!;
    const r = await call(`${hb.server_url}/api/organizations/${hb.id}/agent-teams/${night.id}`, { method: 'DELETE', token: hbToken });
    expect([403, 404]).toContain(r.status);
  });
});

describe('duty periods', () => {
  it('records a period from check-in to check-out with its reason, and ends it when the agent is deactivated', async () => {
    const me = async (tok: string, available: boolean, reason?: string) =>
      call(`${nw.server_url}/api/me/availability?organization_id=${nw.id}`, { method: 'PUT', token: tok, body: { available, reason } });
    const lena = (await agentByEmail('lena@northwind.test'))!;
    await me(lenaToken, false, 'manual');
    await me(lenaToken, true);
    await me(lenaToken, false, 'idle');
    await me(lenaToken, true);
    const sessions = async () => (await api(`/duty/${lena.id}/sessions?range=1d`)).body.data as { ended_at: string; end_reason: string }[];
    const open = await sessions();
    expect(open[0]).toMatchObject({ ended_at: '', end_reason: '' });
    expect(open[1].end_reason).toBe('idle');

    const r = await api(`/agent/${lena.id}`, { method: 'PUT', body: { email: 'lena@northwind.test', role_id: lena.role_id, participant_type: 2, status: 1 } });
    expect(r.status).toBe(200);
    expect((await sessions())[0].end_reason).toBe('deactivated');
  });
});
