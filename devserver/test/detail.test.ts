import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, directory, orgToken, signIn, start } from './helpers';

let s: DevServer;
let token: string;
let nw: { id: string; server_url: string };
let ticket: { id: string; assigned_agent_id: string | null };

const api = (path: string, o: Parameters<typeof call>[1] = {}) => call(`${nw.server_url}${path}`, { token, ...o });
const org = (path: string) => `/api/organizations/${nw.id}${path}`;

beforeAll(async () => {
  s = await start();
  const t = await signIn(s);
  nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
  token = await orgToken(nw.server_url, nw.id, t.access);
  const list = await api(`/api/tickets?organization_id=${nw.id}&filter_type=all&page=1&limit=50`);
  ticket = list.body.data.items.find((x: { assigned_agent_id: string | null }) => x.assigned_agent_id);
});
afterAll(() => s.close());

describe('participants', () => {
  it('lists the assignee first, adds agents and requesters, removes them, and refuses duplicates', async () => {
    const path = org(`/tickets/${ticket.id}/participants?page=1&limit=10`);
    const before = (await api(path)).body.data as any[];
    expect(before[0]).toMatchObject({ id: ticket.assigned_agent_id, type: 2 });

    const agents = (await api(org('/participants/agents'))).body.data as any[];
    const other = agents.find((a) => !before.some((p) => p.user_id === a.user_id))!;
    const requesters = (await api('/api/participants/requesters?organization_id=' + nw.id)).body.data as any[];
    const person = requesters[0];
    expect(person).toMatchObject({ id: expect.any(String), user_name: expect.any(String) });

    const base = org(`/tickets/${ticket.id}/participants`);
    expect((await api(base, { method: 'POST', body: { type: 2, user_id: other.user_id } })).status).toBe(201);
    expect((await api(base, { method: 'POST', body: { type: 0, user_id: person.id } })).status).toBe(201);
    expect((await api(base, { method: 'POST', body: { type: 2, user_id: other.user_id } })).status).toBe(409);

    const after = (await api(path)).body.data as any[];
    expect(after).toHaveLength(before.length + 2);
    expect(after[0].id).toBe(ticket.assigned_agent_id);
    const req = after.find((p) => p.user_id === person.id);
    expect(req.type).toBe(0);

    expect((await api(`${base}/${ticket.assigned_agent_id}`, { method: 'DELETE' })).status).toBe(409);
    expect((await api(`${base}/${req.id}`, { method: 'DELETE' })).status).toBe(200);
    expect((await api(`${base}/${req.id}`, { method: 'DELETE' })).status).toBe(404);
    expect((await api(path)).body.data).toHaveLength(before.length + 1);
  });

  it.each([
    [{ type: 2, user_id: 'nope' }, 400],
    [{ type: 1, user_id: '00000000-0000-4000-8000-000000000000' }, 400],
    [{ type: 0, user_id: '00000000-0000-4000-8000-000000000000' }, 404],
  ])('answers bad additions %j with %i and a message', async (body, status) => {
    const r = await api(org(`/tickets/${ticket.id}/participants`), { method: 'POST', body });
    expect(r.status).toBe(status);
    expect(r.body.message).toEqual(expect.any(String));
  });

  it('searches agents by name or e-mail', async () => {
    const all = (await api(org('/participants/agents'))).body.data as any[];
    const one = all[0];
    const found = (await api(org(`/participants/agents?search=${encodeURIComponent(one.email)}`))).body.data as any[];
    expect(found.map((a) => a.user_id)).toContain(one.user_id);
    expect((await api(org('/participants/agents?search=%25%25nobody%25'))).body.data).toEqual([]);
  });
});

describe('passing to a project and linked work', () => {
  it('opens a bug, links it, puts the ticket on hold, and refuses a second pass', async () => {
    const projects = (await api(org('/projects'))).body.data as any[];
    expect(projects.map((p) => p.key)).toEqual(['DESK', 'WEB']);
    const pass = (body: unknown) => api(`/api/tickets/${ticket.id}/pass-to-project?organization_id=${nw.id}`, { method: 'POST', body });

    expect((await pass({ project_id: projects[0].id, title: 'x' })).status).toBe(400);
    const r = await pass({ project_id: projects[0].id, title: 'Crash on save', description: 'Steps' });
    expect(r.status).toBe(200);
    expect(r.body.data).toEqual({ issue_key: 'DESK-1', ticket_status: expect.any(String) });
    expect(r.body.data.ticket_status).not.toBe('');
    const t = (await api(`/api/tickets/${ticket.id}?organization_id=${nw.id}`)).body.data;
    expect(t.ticket_status_name).toBe(r.body.data.ticket_status);
    const chat = (await api(`/api/chat/${ticket.id}/messages?organization_id=${nw.id}&page=1&limit=5`)).body.data;
    const texts = ((chat.items ?? chat) as any[]).map((m) => m.content);
    expect(texts).toContainEqual(expect.stringMatching(new RegExp(`^Status changed from .+ to ${r.body.data.ticket_status}$`)));

    const links = (await api(org(`/tickets/${ticket.id}/links`))).body.data as any[];
    expect(links).toEqual([expect.objectContaining({ remote_app: 'omberly-projects', remote_type: 'issue', remote_ref: 'DESK-1', remote_status: 'to_do' })]);
    expect((await pass({ project_id: projects[1].id, title: 'Again' })).status).toBe(409);
  });

  it('reads live details, refreshing the link, and names the reason when it cannot', async () => {
    const links = (await api(org(`/tickets/${ticket.id}/links`))).body.data as any[];
    const remote = () => api(org(`/tickets/${ticket.id}/links/${links[0].id}/remote`));
    const control = (path: string, method: string, body: unknown) => call(`${nw.server_url}${path}`, { method, body });

    let live = (await remote()).body.data;
    expect(live).toMatchObject({ live: true, remote: { title: 'Crash on save', status: 'to_do', project_key: 'DESK', issue_type: 'bug' } });

    expect((await control('/__test__/projects/issues/DESK-1', 'PUT', { organization_id: nw.id, status: 'in_progress' })).status).toBe(200);
    live = (await remote()).body.data;
    expect(live.link.remote_status).toBe('in_progress');

    const cases: [Record<string, unknown>, string][] = [
      [{ configured: false, granted: true }, 'connect_client_not_configured'],
      [{ configured: true, granted: false }, 'not_granted'],
    ];
    for (const [access, reason] of cases) {
      await control('/__test__/projects/access', 'POST', { organization_id: nw.id, ...access });
      expect((await remote()).body.data).toMatchObject({ live: false, reason, link: { remote_status: 'in_progress' } });
    }
    await control('/__test__/projects/access', 'POST', { organization_id: nw.id, configured: true, granted: true });
    await control('/__test__/projects/issues/DESK-1', 'PUT', { organization_id: nw.id, delete: true });
    expect((await remote()).body.data).toMatchObject({ live: false, reason: 'remote_not_found' });
  });

  it('moves the ticket on when its bug is done', async () => {
    const other = (await api(`/api/tickets?organization_id=${nw.id}&filter_type=all&page=2&limit=10`)).body.data.items[0];
    const projects = (await api(org('/projects'))).body.data as any[];
    const r = await api(`/api/tickets/${other.id}/pass-to-project?organization_id=${nw.id}`, {
      method: 'POST',
      body: { project_id: projects[1].id, title: 'Broken link' },
    });
    await call(`${nw.server_url}/__test__/projects/issues/${r.body.data.issue_key}`, { method: 'PUT', body: { organization_id: nw.id, status: 'Done' } });
    const links = (await api(org(`/tickets/${other.id}/links`))).body.data as any[];
    expect(links[0].remote_status).toBe('Done');
    const history = (await api(`/api/tickets/${other.id}/status-history?organization_id=${nw.id}`)).body.data as any[];
    expect(history.at(-1).changed_by_name).toBe('Project tracker');
  });
});
