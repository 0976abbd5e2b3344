import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, orgToken, signIn, startAsDemo, type Org } from './helpers';

let s: DevServer;
let owner: string;
let nw: Org;
let hb: Org;

const api = (org: Org, token: string, path: string, o: Parameters<typeof call>[1] = {}) =>
  call(`${org.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${org.id}`, { token, ...o });
const list = (q = '', org = nw, token = owner) => api(org, token, `/api/saved-replies${q ? `?q=${encodeURIComponent(q)}` : ''}`);
const make = (body: unknown, token = owner, org = nw) => api(org, token, '/api/saved-replies', { method: 'POST', body });

beforeAll(async () => {
  ({ s, nw, hb, nwToken: owner } = await startAsDemo());
});
afterAll(() => s.close());

describe('saved replies', () => {
  it('are created, listed by title, searched, changed and deleted', async () => {
    const a = await make({ title: 'Thanks', body: 'Hi {{requester.first_name}}, thank you!' });
    expect(a.status).toBe(201);
    await make({ title: '  Apology ', body: 'Sorry about ticket {{ticket.number}}.' });
    expect((await list()).body.data.items.map((x: { title: string }) => x.title)).toEqual(['Apology', 'Thanks']);
    expect((await list('ticket')).body.data.items.map((x: { title: string }) => x.title)).toEqual(['Apology']);
    expect((await list('100%')).body.data.items).toEqual([]);
    const put = await api(nw, owner, `/api/saved-replies/${a.body.data.id}`, { method: 'PUT', body: { title: 'Thank you', body: 'Cheers' } });
    expect(put.body.data).toMatchObject({ title: 'Thank you', body: 'Cheers' });
    expect((await api(nw, owner, `/api/saved-replies/${a.body.data.id}`, { method: 'DELETE' })).status).toBe(200);
    expect((await list()).body.data.items.map((x: { title: string }) => x.title)).toEqual(['Apology']);
  });

  it.each([
    ['no title', { body: 'x' }, 400, /title/],
    ['a blank body', { title: 'Blank', body: '   ' }, 400, /body is required/],
    ['a title already used', { title: 'apology', body: 'x' }, 409, /already exists/],
    ['a body too long', { title: 'Long', body: 'x'.repeat(5001) }, 400, /at most 5000/],
  ])('refuse %s with a clear message', async (_name, body, status, message) => {
    const before = (await list()).body.data.items;
    const r = await make(body);
    expect(r.status).toBe(status);
    expect(r.body.message).toMatch(message);
    expect((await list()).body.data.items).toEqual(before);
  });

  it('are per organization, read by agents and changed only with the settings right', async () => {
    // demo is only an agent in harbor.
    const t = await signIn(s);
    const agentToken = await orgToken(hb.server_url, hb.id, t.access);
    expect((await list('', hb, agentToken)).body.data.items).toEqual([]);
    const r = await make({ title: 'Mine', body: 'x' }, agentToken, hb);
    expect(r.status).toBe(403);
    const id = (await list()).body.data.items[0].id as string;
    // Nor may they delete one, whatever organization it belongs to.
    expect((await api(hb, agentToken, `/api/saved-replies/${id}`, { method: 'DELETE' })).status).toBe(403);
    expect((await call(`${nw.server_url}/api/saved-replies?organization_id=${nw.id}`)).status).toBe(401);
  });
});
