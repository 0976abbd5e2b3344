// Open sockets follow the receiver's rights: they close when the session ends or
// the right to read goes, and what they push is what the receiver may read now.
import WebSocket from 'ws';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, directory, orgToken, signIn, start } from './helpers';

type Org = { id: string; server_url: string };
let s: DevServer;
let nw: Org;

interface Sock {
  frames: any[];
  closed: Promise<number>;
  ws: WebSocket;
}

function open(path: string): Promise<Sock> {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`${nw.server_url.replace(/^http/, 'ws')}${path}`);
    const frames: any[] = [];
    const closed = new Promise<number>((done) => ws.on('close', (code) => done(code)));
    ws.on('message', (d) => frames.push(JSON.parse(d.toString())));
    ws.on('unexpected-response', (_req, res) => reject(new Error(`refused ${res.statusCode}`)));
    ws.on('error', reject);
    ws.on('open', () => resolve({ ws, frames, closed }));
  });
}

const within = <T>(p: Promise<T>, ms = 3000) =>
  Promise.race([p, new Promise<never>((_, no) => setTimeout(() => no(new Error(`no close within ${ms} ms`)), ms))]);

async function session(username: string) {
  const t = await signIn(s, username);
  return { ...t, org: await orgToken(nw.server_url, nw.id, t.access) };
}
const api = (token: string, path: string, o: Parameters<typeof call>[1] = {}) =>
  call(`${nw.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${nw.id}`, { token, ...o });

async function roleId(owner: string, name: string) {
  const items = (await api(owner, `/api/roles/${nw.id}?page=1&limit=50`)).body.data.items as { id: string; name: string }[];
  return items.find((r) => r.name === name)!.id;
}
async function dropPermissions(owner: string, role: string, drop: string[]) {
  const id = await roleId(owner, role);
  const held = ((await api(owner, `/api/role-permissions/${id}`)).body.data.permissions as { id: string }[]).map((p) => p.id);
  const r = await api(owner, `/api/role-permissions/${id}`, { method: 'PUT', body: { permission_ids: held.filter((p) => !drop.includes(p)) } });
  expect(r.status).toBe(200);
}
async function lenaAgentId(owner: string) {
  const items = (await api(owner, `/api/organizations/${nw.id}/agent?page=1&limit=100`)).body.data.items as { id: string; email: string }[];
  return items.find((a) => a.email === 'lena@northwind.test')!.id;
}

let demo: Awaited<ReturnType<typeof session>>;
let lena: Awaited<ReturnType<typeof session>>;
let ticketId: string;

beforeAll(async () => {
  s = await start();
  nw = (await directory(s, (await signIn(s)).access)).find((o) => o.nick_name === 'northwind')!;
});
afterAll(() => s.close());
beforeEach(async () => {
  await call(`${s.authUrl}/__test__/reset`, { method: 'POST' });
  demo = await session('demo');
  lena = await session('lena');
  ticketId = (await api(demo.org, '/api/tickets', { body: { title: 'Quarterly figures', priority: 1 } })).body.data.id;
});

// What ends lena's right, and the close code her sockets must get for it.
const ENDINGS: [string, () => Promise<unknown>, { chat: number; hub: number }][] = [
  [
    'she signs out',
    () =>
      call(`${s.authUrl}/oauth/logout`, {
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        raw: new URLSearchParams({ client_id: 'tavrix-front', refresh_token: lena.refresh }).toString(),
      }),
    { chat: 4401, hub: 4401 },
  ],
  ['her token expires', () => call(`${s.authUrl}/__test__/clock`, { body: { advance_ms: 16 * 60_000 } }), { chat: 4401, hub: 4401 }],
  [
    'she is removed from the organization',
    async () => api(demo.org, `/api/organizations/${nw.id}/agent/${await lenaAgentId(demo.org)}`, { method: 'DELETE' }),
    { chat: 4403, hub: 4403 },
  ],
  ['her role loses chat:read and ticket:read', () => dropPermissions(demo.org, 'Administrator', ['chat:read', 'ticket:read']), { chat: 4403, hub: 4403 }],
];

describe('sockets close when the right to read ends', () => {
  it.each(ENDINGS)('when %s', async (_what, end, codes) => {
    const chat = await open(`/api/chat/${ticketId}/ws?token=${encodeURIComponent(lena.org)}`);
    const hub = await open(`/api/tickets/ws?token=${encodeURIComponent(lena.org)}&organization_id=${nw.id}`);
    await end();
    expect(await within(chat.closed)).toBe(codes.chat);
    expect(await within(hub.closed)).toBe(codes.hub);
    // Nothing said afterwards reaches her.
    await api(demo.org, `/api/chat/${ticketId}/messages`, { body: { content: 'the secret figures' } });
    expect(JSON.stringify([...chat.frames, ...hub.frames])).not.toContain('secret figures');
  });
});

describe('each pushed frame is checked against the receiver', () => {
  it('keeps the hub open for ticket events but sends no message text once chat:read is gone', async () => {
    const hub = await open(`/api/tickets/ws?token=${encodeURIComponent(lena.org)}&organization_id=${nw.id}`);
    await dropPermissions(demo.org, 'Administrator', ['chat:read']);
    await api(demo.org, `/api/chat/${ticketId}/messages`, { body: { content: 'the secret figures' } });
    await api(demo.org, '/api/tickets', { body: { title: 'Another ticket', priority: 1 } });
    await expect.poll(() => hub.frames.map((f) => f.type)).toContain('NEW_TICKET');
    expect(JSON.stringify(hub.frames)).not.toContain('secret figures');
    expect(hub.ws.readyState).toBe(WebSocket.OPEN);
    hub.ws.close();
  });
});
