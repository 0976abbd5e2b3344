// Presence on a ticket over the hub: told to the others who have it open, never text, rate-limited, gone on close.
import WebSocket from 'ws';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, directory, orgToken, signIn, start, type Org } from './helpers';

let s: DevServer;
let nw: Org;

interface Sock {
  frames: any[];
  ws: WebSocket;
  send(frame: unknown): void;
}

function hub(token: string): Promise<Sock> {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`${nw.server_url.replace(/^http/, 'ws')}/api/tickets/ws?token=${token}&organization_id=${nw.id}`);
    const frames: any[] = [];
    ws.on('message', (d) => {
      const f = JSON.parse(d.toString());
      if (f.type === 'TICKET_PRESENCE') frames.push(f.data);
    });
    ws.on('error', reject);
    ws.on('open', () => resolve({ ws, frames, send: (f) => ws.send(JSON.stringify(f)) }));
  });
}

const settle = () => new Promise((r) => setTimeout(r, 150));
const token = async (username: string) => orgToken(nw.server_url, nw.id, (await signIn(s, username)).access);

let demo: string;
let lena: string;
let ticketId: string;

beforeAll(async () => {
  s = await start();
  nw = (await directory(s, (await signIn(s)).access)).find((o: { nick_name: string }) => o.nick_name === 'northwind')!;
});
afterAll(() => s.close());
beforeEach(async () => {
  demo = await token('demo');
  lena = await token('lena');
  ticketId = (await call(`${nw.server_url}/api/tickets?organization_id=${nw.id}`, { token: demo, body: { title: 'Presence', priority: 1 } })).body.data.id;
});

describe('presence on a ticket', () => {
  it('is told to those who have the ticket open, with a snapshot for newcomers, and goes when the socket closes', async () => {
    const a = await hub(demo);
    const b = await hub(lena);
    b.send({ type: 'presence', ticket_id: ticketId, state: 'viewing' });
    await settle();
    expect(a.frames).toEqual([]); // demo does not have the ticket open
    a.send({ type: 'presence', ticket_id: ticketId, state: 'viewing' });
    await settle();
    expect(a.frames).toEqual([{ ticket_id: ticketId, user_id: expect.any(String), name: 'Lena Fischer', state: 'viewing' }]);
    expect(b.frames.map((f) => [f.name, f.state])).toEqual([['Demo User', 'viewing']]);

    b.send({ type: 'presence', ticket_id: ticketId, state: 'replying', content: 'secret draft' });
    b.send({ type: 'presence', ticket_id: ticketId, state: 'replying' });
    await settle();
    expect(a.frames.map((f) => f.state)).toEqual(['viewing', 'replying']);
    expect(JSON.stringify(a.frames)).not.toContain('secret');

    b.ws.close();
    await settle();
    expect(a.frames.at(-1)).toMatchObject({ name: 'Lena Fischer', state: 'left' });
    a.ws.close();
  });

  it.each([
    ['an unknown ticket', () => ({ type: 'presence', ticket_id: '00000000-0000-4000-8000-000000000000', state: 'viewing' })],
    ['an unknown state', () => ({ type: 'presence', ticket_id: ticketId, state: 'shouting' })],
    ['another kind of frame', () => ({ type: 'message', ticket_id: ticketId, state: 'viewing' })],
  ])('ignores %s', async (_name, frame) => {
    const a = await hub(demo);
    const b = await hub(lena);
    a.send({ type: 'presence', ticket_id: ticketId, state: 'viewing' });
    await settle();
    b.send(frame());
    b.ws.send('not json');
    await settle();
    expect(a.frames).toEqual([]);
    a.ws.close();
    b.ws.close();
  });

  it('drops frames beyond the rate limit', async () => {
    const a = await hub(demo);
    const b = await hub(lena);
    a.send({ type: 'presence', ticket_id: ticketId, state: 'viewing' });
    await settle();
    for (let i = 0; i < 60; i++) b.send({ type: 'presence', ticket_id: ticketId, state: i % 2 === 0 ? 'replying' : 'viewing' });
    await settle();
    expect(a.frames.length).toBeGreaterThan(0);
    expect(a.frames.length).toBeLessThanOrEqual(20);
    a.ws.close();
    b.ws.close();
  });
});
