import WebSocket from 'ws';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, openChatSocket, orgCall, startAsDemo, type ChatSocket, type Org } from './helpers';

let s: DevServer;
let token: string;
let nw: Org;
let ticketId: string;

const api = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);
const control = (path: string, method = 'POST') => call(`${nw.server_url}/__test__/${path}`, { method, body: {} });

// Frames that do not come are waited for two seconds at the most.
async function openChat(): Promise<ChatSocket> {
  const sock = await openChatSocket(nw.server_url, ticketId, token);
  return { ws: sock.ws, next: (ms = 2000) => sock.next(ms) };
}

const total = async () => (await api(`/api/chat/${ticketId}/messages?page=1&limit=50`)).body.data.pagination.total as number;

beforeAll(async () => {
  ({ s, nw, nwToken: token } = await startAsDemo());
  ticketId = (await api('/api/tickets', { body: { title: 'Outbox check', description: 'first words', priority: 1 } })).body.data.id;
});
afterAll(() => s.close());

describe('messages sent with a client id', () => {
  it('stores one message however often the same client id is sent, and echoes it with that id', async () => {
    const a = await openChat();
    const before = await total();
    a.ws.send(JSON.stringify({ content: 'once only', type: 1, client_id: 'c-1' }));
    const first = await a.next();
    expect(first).toMatchObject({ content: 'once only', client_id: 'c-1' });
    a.ws.send(JSON.stringify({ content: 'once only', type: 1, client_id: 'c-1' }));
    expect(await a.next()).toMatchObject({ id: first.id, client_id: 'c-1' });
    expect(await total()).toBe(before + 1);
    const items = (await api(`/api/chat/${ticketId}/messages?page=1&limit=5`)).body.data.items;
    expect(items.find((m: any) => m.id === first.id)).toMatchObject({ client_id: 'c-1' });
    a.ws.close();
  });

  it.each<[unknown, string]>([
    ['', 'empty'],
    ['x'.repeat(101), 'too long'],
    ['a b', 'a space'],
    [7, 'a number'],
  ])('refuses a client id that is %s (%s)', async (clientId) => {
    const a = await openChat();
    a.ws.send(JSON.stringify({ content: 'bad id', type: 1, client_id: clientId }));
    expect(await a.next()).toMatchObject({ type: 'error' });
    a.ws.close();
  });
  it('names the client id of a refused frame, so the sender knows which message failed', async () => {
    const a = await openChat();
    a.ws.send(JSON.stringify({ content: 'x'.repeat(16385), type: 1, client_id: 'c-big' }));
    expect(await a.next()).toMatchObject({ type: 'error', client_id: 'c-big' });
    a.ws.close();
  });
});

describe('messages sent over HTTP with a client id', () => {
  const png = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
  const viaComplete = async (clientId: string) => {
    const [g] = (await api(`/api/chat/${ticketId}/upload-grant`, { body: { files: [{ file_name: 'a.png', size_bytes: png.length, mime_type: 'image/png' }] } }))
      .body.data.grants;
    await fetch(g.upload_url, { method: 'PUT', body: png, headers: { 'Content-Type': 'image/png' } });
    return api(`/api/chat/${ticketId}/upload-complete`, { body: { content: 'shot', client_id: clientId, files: [{ key: g.key, file_name: 'a.png' }] } });
  };
  const viaForm = async (clientId: string) => {
    const form = new FormData();
    form.append('content', 'form shot');
    form.append('client_id', clientId);
    form.append('attachments', new Blob([png], { type: 'image/png' }), 'a.png');
    const res = await fetch(`${nw.server_url}/api/chat/${ticketId}/upload?organization_id=${nw.id}`, {
      method: 'POST',
      body: form,
      headers: { Authorization: `Bearer ${token}` },
    });
    return { status: res.status, body: (await res.json()) as any };
  };
  const viaPost = (clientId: string) => api(`/api/chat/${ticketId}/messages`, { body: { content: 'posted', client_id: clientId } });

  it.each([
    ['a posted text', viaPost],
    ['an upload completed after direct puts', viaComplete],
    ['an upload through the server', viaForm],
  ])('stores %s once however often it is sent with the same client id', async (_name, send) => {
    const id = `h-${Math.random().toString(36).slice(2)}`;
    const before = await total();
    const first = await send(id);
    expect(first.status).toBe(201);
    expect(first.body.data.client_id).toBe(id);
    const again = await send(id);
    expect(again.status).toBe(200);
    expect(again.body.data.id).toBe(first.body.data.id);
    expect(await total()).toBe(before + 1);
  });

  it.each([viaPost, viaForm])('refuses a malformed client id', async (send) => {
    expect((await send('a b')).status).toBe(400);
  });
});

describe('the stall control', () => {
  it('holds answers and frames without closing until released, then delivers them once', async () => {
    const a = await openChat();
    const before = await total();
    expect((await control('stall')).status).toBe(200);
    try {
      let answered = false;
      const held = api(`/api/chat/${ticketId}/messages?page=1&limit=1`).then((r) => {
        answered = true;
        return r;
      });
      a.ws.send(JSON.stringify({ content: 'while frozen', type: 1, client_id: 'c-stall' }));
      expect(await a.next(400)).toBeNull();
      expect(answered).toBe(false);
      expect(a.ws.readyState).toBe(WebSocket.OPEN);
      expect((await control('stall', 'DELETE')).status).toBe(200);
      expect(await a.next()).toMatchObject({ content: 'while frozen', client_id: 'c-stall' });
      expect((await held).status).toBe(200);
      expect(await total()).toBe(before + 1);
    } finally {
      await control('stall', 'DELETE');
      a.ws.close();
    }
  });
});
