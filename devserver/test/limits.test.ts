// Abuse limits: failed sign-in attempts per account and per address, and the
// frame rate of one chat socket.
import WebSocket from 'ws';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { authorizeQuery, call, directory, orgToken, PASSWORD, pkce, signIn, start } from './helpers';

let s: DevServer;

beforeAll(async () => {
  s = await start({
    limits: { signInFailuresPerAccount: 4, signInFailuresPerAddress: 7, signInWindowMs: 60_000, chatFrameBurst: 5, chatFramesPerSecond: 1 },
  });
});
afterAll(() => s.close());

async function attempt(username: string, password: string) {
  const params = authorizeQuery(pkce().challenge);
  params.set('username', username);
  params.set('password', password);
  const res = await fetch(`${s.authUrl}/oauth/authorize`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: params,
    redirect: 'manual',
  });
  return { status: res.status, retryAfter: res.headers.get('retry-after'), text: await res.text() };
}
const advance = (ms: number) => call(`${s.authUrl}/__test__/clock`, { body: { advance_ms: ms } });

describe('sign-in attempts', () => {
  it('answers 429 with a retry time once an account had too many wrong passwords, and lets it in again later', async () => {
    await call(`${s.authUrl}/__test__/reset`, { method: 'POST' });
    for (let i = 0; i < 4; i++) expect((await attempt('demo', 'wrong')).status).toBe(401);
    // The right password does not get through either until the wait is over.
    const locked = await attempt('demo', PASSWORD);
    expect(locked.status).toBe(429);
    expect(Number(locked.retryAfter)).toBeGreaterThan(0);
    expect(Number(locked.retryAfter)).toBeLessThanOrEqual(60);
    expect(locked.text).toMatch(/Too many sign-in attempts\. Try again in \d+ (seconds?|minutes?)\./);
    // Another account from the same address is not locked by it.
    expect((await attempt('lena', PASSWORD)).status).toBe(302);
    await advance(61_000);
    expect((await attempt('demo', PASSWORD)).status).toBe(302);
  });

  it('limits wrong passwords from one address across accounts', async () => {
    await call(`${s.authUrl}/__test__/reset`, { method: 'POST' });
    const names = ['demo', 'ravi', 'lena', 'nobody', 'demo', 'ravi', 'lena'];
    for (const n of names) expect((await attempt(n, 'wrong')).status).toBe(401);
    const r = await attempt('ravi', PASSWORD);
    expect(r.status).toBe(429);
    expect(Number(r.retryAfter)).toBeGreaterThan(0);
    await advance(61_000);
    expect((await attempt('ravi', PASSWORD)).status).toBe(302);
  });

  it('counts only failures: many good sign-ins stay allowed', async () => {
    await call(`${s.authUrl}/__test__/reset`, { method: 'POST' });
    for (let i = 0; i < 12; i++) expect((await attempt('demo', PASSWORD)).status).toBe(302);
  });
});

describe('chat frames', () => {
  it('stores a burst up to the limit and answers the rest with the wait', async () => {
    await call(`${s.authUrl}/__test__/reset`, { method: 'POST' });
    const t = await signIn(s);
    const nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
    const token = await orgToken(nw.server_url, nw.id, t.access);
    const ticket = (await call(`${nw.server_url}/api/tickets?organization_id=${nw.id}`, { token, body: { title: 'Flood', priority: 1 } })).body.data.id;
    const ws = new WebSocket(`${nw.server_url.replace(/^http/, 'ws')}/api/chat/${ticket}/ws?token=${encodeURIComponent(token)}`);
    const frames: any[] = [];
    ws.on('message', (d) => frames.push(JSON.parse(d.toString())));
    await new Promise((r) => ws.on('open', r));
    for (let i = 0; i < 30; i++) ws.send(JSON.stringify({ content: `flood ${i}`, type: 1, client_id: `f${i}` }));
    await expect.poll(() => frames.length).toBe(30);
    const stored = frames.filter((f) => typeof f.id === 'string');
    const refused = frames.filter((f) => f.type === 'error');
    expect(stored.length).toBeGreaterThanOrEqual(5);
    expect(stored.length).toBeLessThanOrEqual(6);
    expect(refused[0]).toMatchObject({
      type: 'error',
      message: expect.stringMatching(/^Too many messages: wait \d+ seconds?/),
      retry_after_ms: expect.any(Number),
    });
    // Each refusal names its message, so the sender shows which ones failed.
    expect(new Set(refused.map((f) => f.client_id)).size).toBe(refused.length);
    expect(refused.every((f) => /^f\d+$/.test(f.client_id))).toBe(true);
    const history = (await call(`${nw.server_url}/api/chat/${ticket}/messages?organization_id=${nw.id}&limit=100`, { token })).body.data;
    expect(history.items.filter((m: any) => m.content.startsWith('flood'))).toHaveLength(stored.length);
    ws.close();
  });
});
