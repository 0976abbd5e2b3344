import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, claims, directory, openChatSocket, orgCall, orgToken, startAsDemo, type Org } from './helpers';

let s: DevServer;
let token: string;
let access: string;
let nw: Org;
let ticketId: string;

const api = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);

const openChat = (ticket: string, bearer: string) => openChatSocket(nw.server_url, ticket, bearer);

beforeAll(async () => {
  ({ s, access, nw, nwToken: token } = await startAsDemo());
  const created = await api('/api/tickets', { body: { title: 'Chat check', description: 'first words', priority: 1 } });
  ticketId = created.body.data.id;
  // The creating client posts the description as the first message.
  await api(`/api/chat/${ticketId}/messages`, { body: { content: 'first words' } });
});
afterAll(() => s.close());

describe('history', () => {
  it('pages newest first with the total, and refuses another organization’s ticket', async () => {
    for (const content of ['one', 'two', 'three']) expect((await api(`/api/chat/${ticketId}/messages`, { body: { content } })).status).toBe(201);
    const p1 = await api(`/api/chat/${ticketId}/messages?page=1&limit=2`);
    expect(p1.body.data.items.map((m: any) => m.content)).toEqual(['three', 'two']);
    expect(p1.body.data.pagination.total).toBe(4);
    const p2 = await api(`/api/chat/${ticketId}/messages?page=2&limit=2`);
    expect(p2.body.data.items.map((m: any) => m.content)).toEqual(['one', 'first words']);
    const own = p1.body.data.items[0];
    expect(own).toMatchObject({ sender_id: claims(token).user_id ?? claims(token).sub, type: 1, view_type: 0, is_edited: false, attachments: [] });
    const hb = (await directory(s, access)).find((o) => o.nick_name === 'harbor')!;
    const other = await call(`${hb.server_url}/api/chat/${ticketId}/messages?organization_id=${hb.id}`, {
      token: await orgToken(hb.server_url, hb.id, access),
    });
    expect(other.status).toBe(404);
  });

  it('takes 16384 bytes of text and refuses one more', async () => {
    const exact = 'é'.repeat(8192);
    expect((await api(`/api/chat/${ticketId}/messages`, { body: { content: exact } })).status).toBe(201);
    const over = await api(`/api/chat/${ticketId}/messages`, { body: { content: `${exact}a` } });
    expect(over.status).toBe(413);
    expect(over.body.success).toBe(false);
  });
});

describe('chat socket', () => {
  it('broadcasts a sent reply and note to every socket of the ticket, the sender included', async () => {
    const a = await openChat(ticketId, token);
    const b = await openChat(ticketId, access); // the access token also works: the ticket names the organization
    try {
      a.ws.send(JSON.stringify({ content: 'Hello from the socket', type: 1 }));
      const [ma, mb] = await Promise.all([a.next(), b.next()]);
      expect(ma).toMatchObject({ content: 'Hello from the socket', type: 1, view_type: 0, sender_name: 'Demo User' });
      expect(mb.id).toBe(ma.id);
      b.ws.send(JSON.stringify({ content: 'Internal only', type: 1, view_type: 1 }));
      expect(await a.next()).toMatchObject({ content: 'Internal only', view_type: 1 });
      await b.next();
      a.ws.send(JSON.stringify({ content: '', type: 1 }));
      expect(await a.next()).toMatchObject({ type: 'error', message: 'content must be a non-empty text' });
      // A status change writes a system message into the conversation.
      const statuses = (await api('/api/ticket-status?page=1&limit=50')).body.data.items as { id: string; name: string; system_status: number }[];
      const progress = statuses.find((x) => x.system_status === 1)!;
      expect((await api(`/api/tickets/${ticketId}/status/${progress.id}`, { method: 'PUT' })).status).toBeLessThan(300);
      expect(await a.next()).toMatchObject({ type: 5, content: `Status changed from Open to ${progress.name}`, sender_name: 'Demo User' });
    } finally {
      a.ws.close();
      b.ws.close();
    }
  });

  it('refuses a bad token, an unknown ticket and a malformed path', async () => {
    await expect(openChat(ticketId, 'garbage')).rejects.toThrow(/401/);
    await expect(openChat('00000000-0000-4000-8000-000000000000', token)).rejects.toThrow(/404/);
    await expect(openChat('not-a-ticket', token)).rejects.toThrow(/404/);
  });
});

describe('edit and delete', () => {
  it('lets the author edit and delete, and nobody else', async () => {
    const made = (await api(`/api/chat/${ticketId}/messages`, { body: { content: 'typo heer' } })).body.data;
    const path = `/api/organizations/${nw.id}/tickets/${ticketId}/messages/${made.id}`;
    const edited = await call(`${nw.server_url}${path}`, { token, method: 'PUT', body: { content: '  typo here  ' } });
    expect(edited.body.data).toMatchObject({ content: 'typo here', is_edited: true });
    expect((await call(`${nw.server_url}${path}`, { token, method: 'PUT', body: { content: '   ' } })).status).toBe(400);
    // A seeded customer message belongs to someone else.
    const theirs = s.ctx.store.get<{ id: string; ticket_id: string }>(
      "SELECT id, ticket_id FROM messages WHERE org_id = ? AND sender_type = 'contact' LIMIT 1",
      nw.id,
    )!;
    const foreign = `${nw.server_url}/api/organizations/${nw.id}/tickets/${theirs.ticket_id}/messages/${theirs.id}`;
    expect((await call(foreign, { token, method: 'PUT', body: { content: 'hijack' } })).status).toBe(403);
    expect((await call(foreign, { token, method: 'DELETE' })).status).toBe(403);
    expect((await call(`${nw.server_url}${path}`, { token, method: 'DELETE' })).status).toBe(200);
    const after = (await api(`/api/chat/${ticketId}/messages?limit=100`)).body.data.items.map((m: any) => m.id);
    expect(after).not.toContain(made.id);
  });
});
