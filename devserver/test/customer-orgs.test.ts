import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { objectStore } from '../src/chat/messages';
import type { DevServer } from '../src/server';
import { backfillSizes } from '../src/storage/backfillSizes';
import { call, directory, orgCall, signIn, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org & { nick_name: string };
let hb: Org & { nick_name: string };
let nwToken: string;
let hbToken: string;
let access: string;

const PNG = Buffer.concat([Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'), Buffer.alloc(64, 1)]);

async function upload(url: string, token: string, field: string, data: Buffer, name = 'logo.jpg', type = 'image/jpeg', method = 'POST') {
  const form = new FormData();
  form.append(field, new Blob([new Uint8Array(data)], { type }), name);
  const res = await fetch(url, { method, body: form, headers: { Authorization: `Bearer ${token}` } });
  return { status: res.status, body: (await res.json()) as any };
}

const nwApi = (path: string, o: Parameters<typeof orgCall>[3] = {}) => orgCall(nw, nwToken, path, o);

beforeAll(async () => {
  const d = await startAsDemo();
  ({ s, nwToken, hbToken } = d);
  access = (await signIn(s)).access;
  const orgs = (await directory(s, access)) as (Org & { nick_name: string })[];
  nw = orgs.find((o) => o.nick_name === 'northwind')!;
  hb = orgs.find((o) => o.nick_name === 'harbor')!;
});
afterAll(() => s.close());

describe('customer organization logos', () => {
  it('stores an image under the field logo, answers a signed address that serves it, and removes it', async () => {
    const made = await nwApi('/api/contacts', { body: { type: 1, company_name: 'Logo Works', organization_id: nw.id } });
    expect(made.status).toBe(201);
    const id = made.body.data.id;
    const url = `${nw.server_url}/api/contacts/${id}/logo?organization_id=${nw.id}`;
    // The declared type is not trusted: a PNG sent as JPEG is stored as what it is.
    const up = await upload(url, nwToken, 'logo', PNG);
    expect(up.status).toBe(200);
    const served = await fetch(up.body.data.logo_url);
    expect([served.status, served.headers.get('content-type')]).toEqual([200, 'image/png']);
    expect((await nwApi(`/api/contacts/${id}`)).body.data.logo_url).toBe(up.body.data.logo_url);
    expect((await nwApi(`/api/contacts/overview/${id}`)).body.data.logo_url).toBe(up.body.data.logo_url);

    // A second logo replaces the first object.
    const again = await upload(url, nwToken, 'logo', PNG);
    expect(again.status).toBe(200);
    expect((await fetch(up.body.data.logo_url)).status).toBe(404);

    const gone = await nwApi(`/api/contacts/${id}/logo`, { method: 'DELETE' });
    expect(gone.status).toBe(200);
    expect((await nwApi(`/api/contacts/${id}`)).body.data.logo_url).toBe('');
    expect((await fetch(again.body.data.logo_url)).status).toBe(404);
  });

  it('refuses what is not a small image with a clear message and keeps the saved logo', async () => {
    const id = (await nwApi('/api/contacts', { body: { type: 1, company_name: 'Careful Co', organization_id: nw.id } })).body.data.id;
    const url = `${nw.server_url}/api/contacts/${id}/logo?organization_id=${nw.id}`;
    const saved = (await upload(url, nwToken, 'logo', PNG)).body.data.logo_url;
    const cases: [string, string, Buffer, number, RegExp][] = [
      ['text as an image', 'logo', Buffer.from('<svg onload=alert(1)>'), 415, /PNG, JPEG, WebP or GIF/],
      ['too large', 'logo', Buffer.concat([PNG, Buffer.alloc(512 * 1024)]), 413, /512 KB/],
      ['wrong field', 'file', PNG, 400, /"logo"/],
      ['empty file', 'logo', Buffer.alloc(0), 400, /"logo"/],
    ];
    for (const [what, field, data, status, message] of cases) {
      const r = await upload(url, nwToken, field, data);
      expect([what, r.status]).toEqual([what, status]);
      expect(r.body.message).toMatch(message);
    }
    expect((await nwApi(`/api/contacts/${id}`)).body.data.logo_url).toBe(saved);
    const missing = await upload(`${nw.server_url}/api/contacts/00000000-0000-4000-8000-000000000000/logo?organization_id=${nw.id}`, nwToken, 'logo', PNG);
    expect(missing.status).toBe(404);
  });

  it("is refused with another workspace's token", async () => {
    const id = (await nwApi('/api/contacts', { body: { type: 1, company_name: 'Fenced Ltd', organization_id: nw.id } })).body.data.id;
    const r = await upload(`${nw.server_url}/api/contacts/${id}/logo?organization_id=${nw.id}`, hbToken, 'logo', PNG);
    expect(r.status).toBeGreaterThanOrEqual(401);
    expect(r.status).toBeLessThanOrEqual(403);
    expect((await nwApi(`/api/contacts/${id}`)).body.data.logo_url).toBe('');
  });
});

describe('workspace logo', () => {
  it('lets the owner change and remove it, seen in the directory; refuses an agent', async () => {
    const up = await upload(`${s.authUrl}/api/organization/${nw.id}/logo`, access, 'file', PNG);
    expect(up.status).toBe(200);
    expect((await fetch(up.body.data.logo_url)).status).toBe(200);
    const listed = (await directory(s, access)) as unknown as { id: string; logo_url: string }[];
    expect(listed.find((o) => o.id === nw.id)!.logo_url).toBe(up.body.data.logo_url);

    // demo is an agent of harbor, not an owner.
    const refused = await upload(`${s.authUrl}/api/organization/${hb.id}/logo`, access, 'file', PNG);
    expect(refused.status).toBe(403);
    expect(refused.body.message).toBe('Only an owner can change the workspace logo');
    const refusedRemove = await call(`${s.authUrl}/api/organization/${hb.id}/logo`, { method: 'DELETE', token: access });
    expect(refusedRemove.status).toBe(403);

    const bad = await upload(`${s.authUrl}/api/organization/${nw.id}/logo`, access, 'file', Buffer.from('GIF7 not really'));
    expect(bad.status).toBe(415);

    const removed = await call(`${s.authUrl}/api/organization/${nw.id}/logo`, { method: 'DELETE', token: access });
    expect(removed.status).toBe(200);
    expect(((await directory(s, access)) as unknown as { id: string; logo_url: string }[]).find((o) => o.id === nw.id)!.logo_url).toBe('');
    expect((await fetch(up.body.data.logo_url)).status).toBe(404);
  });
});

describe('imports from the outside products', () => {
  it.each([
    ['/api/erp/sync/contacts', 3, 'Alderbank Foods'],
    ['/api/erp/sync/zq-contacts', 2, 'Dunmore Studio'],
  ])('%s creates its records once, then skips them', async (path, count, name) => {
    const first = await nwApi(path, { method: 'POST' });
    expect(first.status).toBe(200);
    expect(first.body.data).toEqual({ created: count, skipped: 0 });
    const second = await nwApi(path, { method: 'POST' });
    expect(second.body.data).toEqual({ created: 0, skipped: count });
    const found = await nwApi(`/api/contacts/search?types=1&page=1&limit=10&q=${encodeURIComponent(name)}`);
    expect(found.body.data.items.map((c: any) => [c.company_name, c.type])).toEqual([[name, 1]]);
  });
});

describe('storage usage', () => {
  it('counts the stored sizes, lists the largest files with their tickets and backfills unsized rows', async () => {
    const ticketId = (await nwApi('/api/tickets', { body: { title: 'Sizes', description: 'files', priority: 1 } })).body.data.id;
    const before = (await nwApi(`/api/organizations/${nw.id}/storage?top=0`)).body.data;
    const [g] = (
      await nwApi(`/api/chat/${ticketId}/upload-grant`, {
        body: { files: [{ file_name: 'big-report.pdf', size_bytes: 6_500_000, mime_type: 'application/pdf' }] },
      })
    ).body.data.grants;
    expect((await fetch(g.upload_url, { method: 'PUT', body: Buffer.alloc(6_500_000, 7), headers: { 'Content-Type': 'application/pdf' } })).status).toBe(200);
    const done = await nwApi(`/api/chat/${ticketId}/upload-complete`, {
      body: { content: 'Report', files: [{ key: g.key, file_name: 'big-report.pdf', mime_type: 'application/pdf' }] },
    });
    expect(done.status).toBe(201);

    const after = (await nwApi(`/api/organizations/${nw.id}/storage?top=3`)).body.data;
    expect(after.used_bytes - before.used_bytes).toBe(6_500_000);
    expect(after.file_count - before.file_count).toBe(1);
    expect(after.largest_files.length).toBeLessThanOrEqual(3);
    expect(after.largest_files[0]).toMatchObject({ size_bytes: 6_500_000, ticket_id: ticketId, mime_type: 'application/pdf' });
    const sizes = after.largest_files.map((f: any) => f.size_bytes);
    expect(sizes).toEqual([...sizes].sort((a: number, b: number) => b - a));

    // A row stored without a size: counted from the object store, and backfilled for good.
    s.ctx.store.run('UPDATE attachments SET size_bytes = NULL WHERE storage_key = ?', g.key);
    expect((await nwApi(`/api/organizations/${nw.id}/storage?top=0`)).body.data.used_bytes).toBe(after.used_bytes);
    const result = backfillSizes(s.ctx.store, objectStore(s.ctx));
    expect(result.sized).toBeGreaterThanOrEqual(1);
    expect(s.ctx.store.get<{ size_bytes: number }>('SELECT size_bytes FROM attachments WHERE storage_key = ?', g.key)!.size_bytes).toBe(6_500_000);
    expect(backfillSizes(s.ctx.store, objectStore(s.ctx)).sized).toBe(0);
  });

  it('refuses a top outside 0..100', async () => {
    for (const top of ['-1', '101', 'x']) expect((await nwApi(`/api/organizations/${nw.id}/storage?top=${top}`)).status).toBe(400);
  });
});
