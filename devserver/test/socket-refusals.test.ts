// A socket refused before the upgrade gets a plain HTTP answer with the JSON envelope, the
// status and message saying why, from the hub and the conversation socket alike.
import { request } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { startAsDemo, type Org } from './helpers';

let s: DevServer;
let org: Org;
let token: string;

beforeAll(async () => {
  const demo = await startAsDemo();
  s = demo.s;
  org = demo.nw;
  token = demo.nwToken;
});

afterAll(() => s?.close());

/** The answer to an upgrade request: status, content type and body. */
function upgrade(path: string, origin?: string): Promise<{ status: number; type: string; body: unknown }> {
  return new Promise((resolve, reject) => {
    const req = request(`${org.server_url}${path}`, {
      headers: {
        Connection: 'Upgrade',
        Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==',
        ...(origin ? { Origin: origin } : {}),
      },
    });
    req.on('upgrade', () => reject(new Error(`${path} was upgraded`)));
    req.on('response', (res) => {
      let text = '';
      res.on('data', (d: Buffer) => (text += d.toString()));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, type: String(res.headers['content-type']), body: JSON.parse(text) }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('refused socket upgrades', () => {
  const ticket = '00000000-0000-4000-8000-000000000000';
  it.each([
    ['the hub at a path with no socket', () => '/api/tickets/nowhere', undefined, 404, 'No socket at this path'],
    ['the hub from a foreign origin', () => `/api/tickets/ws?token=${token}&organization_id=${org.id}`, 'https://evil.example', 403, 'Origin not allowed'],
    ['the hub without an organization', () => `/api/tickets/ws?token=${token}`, undefined, 400, 'organization_id is required'],
    ['a conversation at a malformed path', () => '/api/chat/not-a-ticket/ws', undefined, 404, 'No socket at this path'],
    ['a conversation from a foreign origin', () => `/api/chat/${ticket}/ws?token=${token}`, 'https://evil.example', 403, 'Origin not allowed'],
    ['a conversation of no ticket', () => `/api/chat/${ticket}/ws?token=${token}`, undefined, 404, 'Ticket not found'],
  ])('%s', async (_what, path, origin, status, message) => {
    const answer = await upgrade(path(), origin);
    expect(answer).toEqual({ status, type: 'application/json', body: { success: false, message } });
  });
});
