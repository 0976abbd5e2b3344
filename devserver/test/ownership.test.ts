// Every path that sets a role: agent invitation and edit, role edit, and the
// ownership transfer. Only the owner moves the owner role, and nobody hands out
// a right they do not hold.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { asUsers, call, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org;
let hb: Org;
const { api } = asUsers(() => s);

async function role(org: Org, name: string, who: string) {
  const items = (await api(who, org, `/api/roles/${org.id}?page=1&limit=50`)).body.data.items as { id: string; name: string }[];
  return items.find((r) => r.name === name)!.id;
}
async function agent(org: Org, mail: string, who: string) {
  const items = (await api(who, org, `/api/organizations/${org.id}/agent?page=1&limit=100`)).body.data.items as {
    id: string;
    email: string;
    role_name: string;
  }[];
  return items.find((a) => a.email === mail)!;
}
const me = async (who: string, org: Org) =>
  (await api(who, org, `/api/permissions/me?organization_id=${org.id}`)).body.data as { is_owner: boolean; role: string };
const editAgent = (who: string, org: Org, id: string, email: string, roleId: string) =>
  api(who, org, `/api/organizations/${org.id}/agent/${id}`, { method: 'PUT', body: { email, role_id: roleId, participant_type: 2, status: 0 } });

beforeAll(async () => {
  ({ s, nw, hb } = await startAsDemo());
});
afterAll(() => s.close());

describe('the owner role', () => {
  it('cannot be taken, handed out or stripped by an administrator', async () => {
    const owner = await role(nw, 'Owner', 'lena');
    const watcher = await role(nw, 'Watcher', 'lena');
    const lena = await agent(nw, 'lena@northwind.test', 'lena');
    const demo = await agent(nw, 'demo@tavrix.test', 'lena');
    const attempts: [string, () => ReturnType<typeof call>, number][] = [
      ['make herself owner', () => editAgent('lena', nw, lena.id, lena.email, owner), 403],
      [
        'invite an owner',
        () => api('lena', nw, `/api/organizations/${nw.id}/agent`, { body: { email: 'priya@harbor.test', role_id: owner, participant_type: 2 } }),
        403,
      ],
      ['rename the owner role', () => api('lena', nw, `/api/roles/${nw.id}/${owner}`, { method: 'PUT', body: { name: 'Boss', description: '' } }), 409],
      ['move the owner to Watcher', () => editAgent('lena', nw, demo.id, demo.email, watcher), 403],
      [
        'take the role away without naming one',
        () => api('lena', nw, `/api/organizations/${nw.id}/agent/${demo.id}`, { method: 'PUT', body: { email: demo.email, participant_type: 2, status: 0 } }),
        403,
      ],
    ];
    for (const [what, attempt, status] of attempts) expect([what, (await attempt()).status]).toEqual([what, status]);
    expect((await me('lena', nw)).is_owner).toBe(false);
    expect(await me('demo', nw)).toMatchObject({ is_owner: true, role: 'Owner' });
    expect(await agent(nw, 'priya@harbor.test', 'demo')).toBeUndefined();
  });

  it('is not given by the owner through an edit either, and the owner role is never renamed', async () => {
    const owner = await role(nw, 'Owner', 'demo');
    const lena = await agent(nw, 'lena@northwind.test', 'demo');
    expect((await editAgent('demo', nw, lena.id, lena.email, owner)).status).toBe(403);
    expect((await api('demo', nw, `/api/roles/${nw.id}/${owner}`, { method: 'PUT', body: { name: 'Owner', description: 'changed' } })).status).toBe(409);
    expect((await me('lena', nw)).is_owner).toBe(false);
  });
});

describe('assigning roles', () => {
  it('refuses a role that holds rights the assigner lacks, on invitation and on edit', async () => {
    // demo is an agent in harbor; her role may now manage agents, but not roles or settings.
    const agentRole = await role(hb, 'Agent', 'ravi');
    const held = ((await api('ravi', hb, `/api/role-permissions/${agentRole}`)).body.data.permissions as { id: string }[]).map((p) => p.id);
    await api('ravi', hb, `/api/role-permissions/${agentRole}`, {
      method: 'PUT',
      body: { permission_ids: [...held, 'agent:create', 'agent:update', 'role:read'] },
    });
    const admin = await role(hb, 'Administrator', 'demo');
    const watcher = await role(hb, 'Watcher', 'demo');
    const self = await agent(hb, 'demo@tavrix.test', 'demo');
    const kenji = await agent(hb, 'kenji@harbor.test', 'demo');

    const up = await editAgent('demo', hb, self.id, self.email, admin);
    expect(up.status).toBe(403);
    expect(up.body.message).toMatch(/^You cannot give a role with permissions you do not hold: /);
    expect((await editAgent('demo', hb, kenji.id, kenji.email, admin)).status).toBe(403);
    expect(
      (await api('demo', hb, `/api/organizations/${hb.id}/agent`, { body: { email: 'lena@northwind.test', role_id: admin, participant_type: 2 } })).status,
    ).toBe(403);
    expect((await me('demo', hb)).role).toBe('Agent');
    // A role within her own rights is hers to give.
    const down = await editAgent('demo', hb, kenji.id, kenji.email, watcher);
    expect(down.status).toBe(200);
    expect(down.body.data.role_name).toBe('Watcher');
  });
});

describe('transferring ownership', () => {
  it('is the owner alone, and leaves exactly one owner', async () => {
    const admin = await role(nw, 'Administrator', 'demo');
    const owner = await role(nw, 'Owner', 'demo');
    const lena = await agent(nw, 'lena@northwind.test', 'demo');
    const demo = await agent(nw, 'demo@tavrix.test', 'demo');
    const transfer = (who: string, body: unknown) => api(who, nw, `/api/organizations/${nw.id}/transfer-ownership`, { body });

    expect((await transfer('lena', { agent_id: lena.id, role_id: admin })).status).toBe(403);
    expect((await transfer('demo', { agent_id: demo.id, role_id: admin })).status).toBe(400);
    expect((await transfer('demo', { agent_id: lena.id, role_id: owner })).status).toBe(400);
    expect((await me('demo', nw)).is_owner).toBe(true);

    const done = await transfer('demo', { agent_id: lena.id, role_id: admin });
    expect(done.status).toBe(200);
    expect(await me('lena', nw)).toMatchObject({ is_owner: true, role: 'Owner' });
    expect(await me('demo', nw)).toMatchObject({ is_owner: false, role: 'Administrator' });
    const list = (await api('lena', nw, `/api/organizations/${nw.id}/agent?page=1&limit=100`)).body.data.items as { role_name: string }[];
    expect(list.filter((a) => a.role_name === 'Owner')).toHaveLength(1);
    // The former owner is an administrator now, with no way back on her own.
    expect((await editAgent('demo', nw, demo.id, demo.email, owner)).status).toBe(403);
    expect((await transfer('demo', { agent_id: demo.id, role_id: admin })).status).toBe(403);
  });
});
