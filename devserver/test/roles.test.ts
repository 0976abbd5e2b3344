import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { asUsers, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org;
let hb: Org;
const { api } = asUsers(() => s);

async function roleNamed(org: Org, name: string, who = 'demo') {
  const items = (await api(who, org, `/api/roles/${org.id}?page=1&limit=50`)).body.data.items as { id: string; name: string; is_owner: boolean }[];
  return items.find((r) => r.name === name)!;
}
async function permissionIds(org: Org, roleId: string) {
  return ((await api('demo', org, `/api/role-permissions/${roleId}`)).body.data.permissions as { id: string }[]).map((p) => p.id);
}

beforeAll(async () => {
  ({ s, nw, hb } = await startAsDemo());
});
afterAll(() => s.close());

describe('permission catalogue and roles', () => {
  it('lists the catalogue with one id per resource and action, without an organization in the request', async () => {
    const r = await api('demo', nw, '/api/permissions');
    expect(r.status).toBe(200);
    const list = r.body.data as { id: string; resource: string; action: string }[];
    expect(new Set(list.map((p) => p.id)).size).toBe(list.length);
    expect(list).toContainEqual({ id: 'ticket:read', resource: 'ticket', action: 'read' });
    expect(list.map((p) => p.resource)).toEqual(expect.arrayContaining(['chat', 'knowledge_base', 'organization']));
  });

  it('pages roles, creates, renames and deletes one', async () => {
    const page = await api('demo', nw, `/api/roles/${nw.id}?page=1&limit=2`);
    expect(page.body.data.items).toHaveLength(2);
    expect(page.body.data.pagination).toMatchObject({ total: 4, totalPages: 2 });
    const made = await api('demo', nw, `/api/roles/${nw.id}`, { body: { name: 'Night shift', description: '' } });
    expect(made.status).toBe(201);
    const id = made.body.data.id as string;
    expect((await api('demo', nw, `/api/roles/${nw.id}`, { body: { name: 'night SHIFT' } })).status).toBe(409);
    expect((await api('demo', nw, `/api/roles/${nw.id}/${id}`, { method: 'PUT', body: { name: 'Late shift', description: 'After 18:00' } })).status).toBe(200);
    expect((await api('demo', nw, `/api/roles/${nw.id}/${id}`)).body.data).toMatchObject({ name: 'Late shift', description: 'After 18:00' });
    expect((await api('demo', nw, `/api/roles/${nw.id}/${id}`, { method: 'DELETE' })).status).toBe(200);
    expect((await api('demo', nw, `/api/roles/${nw.id}/${id}`)).status).toBe(404);
  });

  it.each([
    ['a blank name', 'POST', { name: '   ' }, 400, /name is required/],
    ['a missing name', 'POST', { description: 'x' }, 400, /name must be a text/],
  ])('refuses %s', async (_what, method, body, status, message) => {
    const r = await api('demo', nw, `/api/roles/${nw.id}`, { method, body });
    expect(r.status).toBe(status);
    expect(r.body.message).toMatch(message);
  });

  it('keeps the owner role and roles that agents hold', async () => {
    const owner = await roleNamed(nw, 'Owner');
    const agent = await roleNamed(nw, 'Agent');
    const del = await api('demo', nw, `/api/roles/${nw.id}/${agent.id}`, { method: 'DELETE' });
    expect(del.status).toBe(409);
    expect(del.body.message).toMatch(/agents hold this role/);
    expect((await api('demo', nw, `/api/roles/${nw.id}/${owner.id}`, { method: 'DELETE' })).status).toBe(409);
    expect((await api('demo', nw, `/api/role-permissions/${owner.id}`, { method: 'PUT', body: { permission_ids: [] } })).status).toBe(409);
  });

  it('replaces a role permission set and refuses unknown ids', async () => {
    const watcher = await roleNamed(nw, 'Watcher');
    const bad = await api('demo', nw, `/api/role-permissions/${watcher.id}`, { method: 'PUT', body: { permission_ids: ['ticket:read', 'ticket:fly'] } });
    expect(bad.status).toBe(400);
    expect(bad.body.message).toMatch(/Unknown permission: ticket:fly/);
    const set = await api('demo', nw, `/api/role-permissions/${watcher.id}`, {
      method: 'PUT',
      body: { permission_ids: ['ticket:read', 'contact:read', 'ticket:read'] },
    });
    expect(set.status).toBe(200);
    expect((await permissionIds(nw, watcher.id)).sort()).toEqual(['contact:read', 'ticket:read']);
    await api('demo', nw, `/api/role-permissions/${watcher.id}`, { method: 'PUT', body: { permission_ids: [] } });
    expect(await permissionIds(nw, watcher.id)).toEqual([]);
  });
});

describe('the server enforces roles', () => {
  it('refuses a user without the permission and admits them once their role holds it', async () => {
    const admin = await roleNamed(nw, 'Administrator');
    const all = await permissionIds(nw, admin.id);
    await api('demo', nw, `/api/role-permissions/${admin.id}`, {
      method: 'PUT',
      body: { permission_ids: all.filter((p) => p !== 'role:read' && p !== 'sla_policy:create') },
    });
    const denied = await api('lena', nw, `/api/roles/${nw.id}?page=1&limit=10`);
    expect(denied.status).toBe(403);
    expect(denied.body).toMatchObject({ success: false, message: 'Your role does not allow read on role' });
    const create = await api('lena', nw, `/api/sla-policies?organization_id=${nw.id}`, {
      body: { name: 'Sneaky', priority: 0, response_time: 5, resolution_time: 10 },
    });
    expect(create.status).toBe(403);
    const mine = (await api('lena', nw, `/api/permissions/me?organization_id=${nw.id}`)).body.data;
    expect(mine.permissions).not.toContainEqual({ resource: 'role', action: 'read' });

    await api('demo', nw, `/api/role-permissions/${admin.id}`, { method: 'PUT', body: { permission_ids: all } });
    expect((await api('lena', nw, `/api/roles/${nw.id}?page=1&limit=10`)).status).toBe(200);
  });

  it('lets nobody grant a permission they do not hold', async () => {
    const agent = await roleNamed(hb, 'Agent', 'ravi');
    const held = (await api('ravi', hb, `/api/role-permissions/${agent.id}`)).body.data.permissions.map((p: { id: string }) => p.id) as string[];
    await api('ravi', hb, `/api/role-permissions/${agent.id}`, { method: 'PUT', body: { permission_ids: [...held, 'role:read', 'role:update'] } });
    // demo is an agent in harbor: may now edit roles, but only within what the role already holds.
    const grab = await api('demo', hb, `/api/role-permissions/${agent.id}`, {
      method: 'PUT',
      body: { permission_ids: [...held, 'role:read', 'role:update', 'organization:update'] },
    });
    expect(grab.status).toBe(403);
    expect(grab.body.message).toBe('You cannot grant permissions you do not hold: organization:update');
    const trim = await api('demo', hb, `/api/role-permissions/${agent.id}`, {
      method: 'PUT',
      body: { permission_ids: ['role:read', 'role:update', 'ticket:read'] },
    });
    expect(trim.status).toBe(200);
  });
});
