import WebSocket from 'ws';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDevServer, type DevServer } from '../src/server';
import { call, directory, orgToken, signIn, start } from './helpers';

let s: DevServer;
beforeAll(async () => {
  s = await start();
});
afterAll(() => s.close());

describe('test controls', () => {
  it('fail the next N requests of a path with the given status', async () => {
    const armed = await call(`${s.authUrl}/__test__/fail`, { body: { path: '/healthz', status: 503, count: 2, server: 'tenant-1' } });
    expect(armed.status).toBe(200);
    expect((await call(`${s.tenantUrls[0]}/healthz`)).status).toBe(503);
    expect((await call(`${s.authUrl}/healthz`)).status).toBe(200);
    expect((await call(`${s.tenantUrls[0]}/healthz`)).status).toBe(503);
    expect((await call(`${s.tenantUrls[0]}/healthz`)).status).toBe(200);
    const bad = await call(`${s.authUrl}/__test__/fail`, { body: { path: 'healthz', status: 200 } });
    expect(bad.status).toBe(400);
    expect(bad.body.message).toMatch(/path must start with \//);
  });

  it('move the clock, which raises due SLA events on the hub', async () => {
    const t = await signIn(s);
    const nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
    const token = await orgToken(nw.server_url, nw.id, t.access);
    const created = await call(`${nw.server_url}/api/tickets?organization_id=${nw.id}`, { token, body: { title: 'Clock test', priority: 3 } });
    expect(created.status).toBe(201);
    const events: any[] = [];
    const listen = async (bearer: string) => {
      const next = new WebSocket(`${nw.server_url.replace('http', 'ws')}/api/tickets/ws?token=${bearer}&organization_id=${nw.id}`);
      next.on('message', (m) => events.push(JSON.parse(String(m))));
      await new Promise((r) => next.on('open', r));
      return next;
    };
    let ws = await listen(token);
    try {
      // Critical policy: response in 15 minutes with a 10-minute warning.
      await call(`${s.authUrl}/__test__/clock`, { body: { advance_ms: 6 * 60_000 } });
      // The first token runs out before the breach, and its socket with it: listen with a fresh one.
      ws.close();
      ws = await listen(await orgToken(nw.server_url, nw.id, (await signIn(s)).access));
      await call(`${s.authUrl}/__test__/clock`, { body: { advance_ms: 10 * 60_000 } });
      await new Promise((r) => setTimeout(r, 100));
      const mine = events.filter((e) => e.data?.ticket_id === created.body.data.id);
      expect(mine.map((e) => `${e.type}:${e.data.breach_type}`)).toEqual(['SLA_NEARING:response', 'SLA_BREACH:response']);
      const got = (
        await call(`${nw.server_url}/api/tickets/${created.body.data.id}?organization_id=${nw.id}`, {
          token: await orgToken(nw.server_url, nw.id, (await signIn(s)).access),
        })
      ).body.data;
      expect(got.sla_response_status).toBe('breached');
    } finally {
      ws.close();
    }
  });

  it('reset to the seed', async () => {
    const t = await signIn(s);
    const nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
    const q = `${nw.server_url}/api/tickets/counts?organization_id=${nw.id}`;
    await call(`${nw.server_url}/api/tickets?organization_id=${nw.id}`, { token: t.access, body: { title: 'Extra' } });
    const before = (await call(q, { token: t.access })).body.data.all_tickets;
    expect((await call(`${s.authUrl}/__test__/reset`, { method: 'POST' })).status).toBe(200);
    const t2 = await signIn(s);
    expect((await call(q, { token: t2.access })).body.data.all_tickets).toBe(140);
    expect(before).toBeGreaterThan(140);
    // Sessions from before the reset are gone with their users' rows.
    expect((await call(`${s.authUrl}/api/auth/user`, { token: t.access })).status).toBe(401);
  });

  it('shorten the lifetime of tokens issued from then on, and count refresh requests until reset', async () => {
    expect((await call(`${s.authUrl}/__test__/token-lifetime`, { body: { seconds: 0 } })).status).toBe(400);
    expect((await call(`${s.authUrl}/__test__/token-lifetime`, { body: { seconds: 2 } })).status).toBe(200);
    const t = await signIn(s);
    const nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
    const token = await orgToken(nw.server_url, nw.id, t.access);
    for (const jwt of [t.access, token]) {
      const c = JSON.parse(Buffer.from(jwt.split('.')[1], 'base64url').toString());
      expect(c.exp - c.iat).toBe(2);
    }
    const refresh = (body: unknown) => call(`${s.authUrl}/api/auth/refresh`, { body });
    const rotated = await refresh({ refresh_token: t.refresh });
    expect(rotated.status).toBe(200);
    expect((await refresh({ refresh_token: t.refresh })).status).toBe(401);
    expect((await call(`${s.authUrl}/__test__/refreshes`)).body.data).toEqual({ refreshes: 2, refused: 1 });

    await call(`${s.authUrl}/__test__/reset`, { method: 'POST' });
    expect((await call(`${s.authUrl}/__test__/refreshes`)).body.data).toEqual({ refreshes: 0, refused: 0 });
    const again = await signIn(s);
    const c = JSON.parse(Buffer.from(again.access.split('.')[1], 'base64url').toString());
    expect(c.exp - c.iat).toBe(15 * 60);
  });

  it('are absent without --test', async () => {
    const plain = await startDevServer({ memory: true, authPort: 0, tenantPorts: [0, 0], log: () => {} });
    try {
      expect((await call(`${plain.authUrl}/__test__/reset`, { method: 'POST' })).status).toBe(404);
      expect((await call(`${plain.authUrl}/downloads/desk/updater/latest.json`)).body.version).toBe('0.1.20');
    } finally {
      await plain.close();
    }
  });
});
