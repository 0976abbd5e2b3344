import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, directory, orgToken, signIn, start } from './helpers';

let s: DevServer;
let nw: { id: string; server_url: string };

beforeAll(async () => {
  s = await start();
  const t = await signIn(s);
  nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
});
afterAll(() => s.close());

const devicesOf = async (username: string) =>
  (await call(`${s.authUrl}/__test__/devices?username=${username}`)).body.data as { platform: string; token: string }[];
const subscription = (n: number) => JSON.stringify({ endpoint: `https://push.example.test/send/${n}`, keys: { p256dh: 'BKey', auth: 'auth' } });

describe('push devices', () => {
  it('hands out the web push key as an uncompressed P-256 point', async () => {
    const { access } = await signIn(s);
    const r = await call(`${nw.server_url}/api/devices/webpush-key`, { token: access });
    expect(r.status).toBe(200);
    const key = Buffer.from(r.body.data.public_key, 'base64url');
    expect([key.length, key[0]]).toEqual([65, 4]);
    expect((await call(`${nw.server_url}/api/devices/webpush-key`)).status).toBe(401);
  });

  it('registers once per device, removes it on request, and refuses another user', async () => {
    const demo = await signIn(s);
    const token = await orgToken(nw.server_url, nw.id, demo.access);
    const body = { platform: 'web', token: subscription(1), organization_id: nw.id };
    expect((await call(`${nw.server_url}/api/devices`, { token, body })).status).toBe(200);
    expect((await call(`${nw.server_url}/api/devices`, { token, body })).status).toBe(200);
    expect(await devicesOf('demo')).toEqual([{ platform: 'web', token: subscription(1), org_id: nw.id }]);

    const lena = await signIn(s, 'lena');
    const lenaToken = await orgToken(nw.server_url, nw.id, lena.access);
    expect((await call(`${nw.server_url}/api/devices`, { token: lenaToken, body })).status).toBe(403);
    expect((await call(`${nw.server_url}/api/devices/unregister`, { token: lenaToken, body: { token: subscription(1) } })).status).toBe(403);
    expect((await call(`${nw.server_url}/api/devices/${encodeURIComponent(subscription(1))}`, { method: 'DELETE', token: lena.access })).status).toBe(403);
    expect(await devicesOf('demo')).toHaveLength(1);

    expect((await call(`${nw.server_url}/api/devices/unregister`, { token, body: { token: subscription(1) } })).body.data).toEqual({ removed: true });
    expect(await devicesOf('demo')).toEqual([]);

    const phone = { platform: 'ios', token: 'apns/token+1', organization_id: nw.id };
    await call(`${nw.server_url}/api/devices`, { token, body: phone });
    expect((await call(`${nw.server_url}/api/devices/${encodeURIComponent('apns/token+1')}`, { method: 'DELETE', token: demo.access })).body.data).toEqual({
      removed: true,
    });
  });

  it.each([
    [{ platform: 'fax', token: 'x' }],
    [{ platform: 'web', token: '' }],
    [{ platform: 'web', token: 'x'.repeat(9000) }],
    [{ platform: 'web', token: 'x', organization_id: 'not-a-uuid' }],
  ])('refuses a bad registration %#', async (b) => {
    const { access } = await signIn(s);
    const r = await call(`${nw.server_url}/api/devices`, { token: access, body: { organization_id: nw.id, ...b } });
    expect(r.status).toBe(400);
  });

  it('drops the devices of a session that signs out, and only those', async () => {
    const a = await signIn(s);
    const b = await signIn(s);
    for (const [session, n] of [
      [a, 2],
      [b, 3],
    ] as const)
      await call(`${nw.server_url}/api/devices`, { token: session.access, body: { platform: 'web', token: subscription(n), organization_id: nw.id } });
    expect((await devicesOf('demo')).map((d) => d.token)).toEqual([subscription(2), subscription(3)]);
    await fetch(`${s.authUrl}/oauth/logout`, { method: 'POST', body: new URLSearchParams({ client_id: 'tavrix-front', refresh_token: a.refresh }) });
    expect((await devicesOf('demo')).map((d) => d.token)).toEqual([subscription(3)]);
  });
});
