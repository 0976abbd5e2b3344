import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, claims, directory, orgToken, signIn, start } from './helpers';

let s: DevServer;
let demo: { access: string; refresh: string };
let orgs: { id: string; nick_name: string; server_url: string }[];
beforeAll(async () => {
  s = await start();
  demo = await signIn(s);
  orgs = await directory(s, demo.access);
});
afterAll(() => s.close());

const byNick = (n: string) => orgs.find((o) => o.nick_name === n)!;

describe('organization directory', () => {
  it('lists both demo organizations on different tenant servers', () => {
    expect(orgs.map((o) => o.nick_name).sort()).toEqual(['harbor', 'northwind']);
    expect(byNick('northwind').server_url).toBe(s.tenantUrls[0]);
    expect(byNick('harbor').server_url).toBe(s.tenantUrls[1]);
  });

  it('answers 404 for another application id and 400 for a malformed one', async () => {
    expect((await call(`${s.authUrl}/api/organization/app/00000000-0000-4000-8000-000000000000`, { token: demo.access })).status).toBe(404);
    const bad = await call(`${s.authUrl}/api/organization/app/not-a-uuid`, { token: demo.access });
    expect(bad.status).toBe(400);
    expect(bad.body.message).toMatch(/UUID/);
  });
});

describe('organization tokens', () => {
  it('mints a token carrying org_id, and the owner holds every permission', async () => {
    const nw = byNick('northwind');
    const token = await orgToken(nw.server_url, nw.id, demo.access);
    expect(claims(token)).toMatchObject({ org_id: nw.id, username: 'demo', role: 'Owner' });
    const me = await call(`${nw.server_url}/api/permissions/me?organization_id=${nw.id}`, { token });
    expect(me.status).toBe(200);
    expect(me.body.data.is_owner).toBe(true);
  });

  it('gives an agent its role permissions only', async () => {
    const hb = byNick('harbor');
    const me = await call(`${hb.server_url}/api/permissions/me?organization_id=${hb.id}`, { token: demo.access });
    expect(me.body.data.is_owner).toBe(false);
    const perms = me.body.data.permissions.map((p: any) => `${p.resource}:${p.action}`);
    expect(perms).toContain('ticket:read');
    expect(perms).not.toContain('insights:read');
  });

  it('refuses an organization token used for another organization', async () => {
    const nw = byNick('northwind');
    const hb = byNick('harbor');
    const nwToken = await orgToken(nw.server_url, nw.id, demo.access);
    // Same server, other organization id in the query.
    const r = await call(`${nw.server_url}/api/permissions/me?organization_id=${hb.id}`, { token: nwToken });
    expect(r.status).toBe(403);
    expect(r.body.message).toMatch(/another organization/);
    // The other tenant server does not accept this tenant's token at all.
    const other = await call(`${hb.server_url}/api/permissions/me?organization_id=${hb.id}`, { token: nwToken });
    expect(other.status).toBe(401);
    // An organization served elsewhere is not found here.
    const misrouted = await call(`${nw.server_url}/api/permissions/me?organization_id=${hb.id}`, { token: demo.access });
    expect(misrouted.status).toBe(404);
  });

  it('refuses a user who is not a member', async () => {
    const lena = await signIn(s, 'lena');
    const hb = byNick('harbor');
    const r = await call(`${hb.server_url}/api/auth/validate-user-details?organization_id=${hb.id}`, { token: lena.access });
    expect(r.status).toBe(403);
    expect(r.body.success).toBe(false);
  });

  it('answers 403 without any organization, so that clients mint one', async () => {
    const r = await call(`${s.tenantUrls[0]}/api/permissions/me`, { token: demo.access });
    expect(r.status).toBe(403);
  });

  it("stops accepting a user's tokens after the expire control, until refreshed", async () => {
    const nw = byNick('northwind');
    const t = await signIn(s);
    const token = await orgToken(nw.server_url, nw.id, t.access);
    const ex = await call(`${s.authUrl}/__test__/expire-tokens`, { body: { username: 'demo' } });
    expect(ex.status).toBe(200);
    expect((await call(`${nw.server_url}/api/permissions/me?organization_id=${nw.id}`, { token })).status).toBe(401);
    expect((await call(`${s.authUrl}/api/auth/user`, { token: t.access })).status).toBe(401);
    const r = await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: t.refresh } });
    expect(r.status).toBe(200);
    expect((await call(`${s.authUrl}/api/auth/user`, { token: r.body.access_token })).status).toBe(200);
    demo = await signIn(s);
  });
});

describe('bad input', () => {
  it.each([
    ['malformed JSON', '{"refresh_token": ', /Malformed JSON/],
    ['a JSON list', '[1,2]', /must be a JSON object/],
    ['a number for a text', '{"refresh_token": 42}', /refresh_token must be a text/],
    ['an empty body', '', /JSON request body is required/],
  ])('answers %s with 400 and a message', async (_n, raw, message) => {
    const r = await call(`${s.authUrl}/api/auth/refresh`, { method: 'POST', raw });
    expect(r.status).toBe(400);
    expect(r.body.success).toBe(false);
    expect(r.body.message).toMatch(message);
  });

  it('names every bad field of a registration', async () => {
    const r = await call(`${s.authUrl}/api/auth/register`, {
      body: { first_name: 'A', last_name: 7, username: 'x y', email: 'nope', password: 'short' },
    });
    expect(r.status).toBe(400);
    expect(r.body.message).toMatch(/last_name must be a text/);
    expect(r.body.message).toMatch(/email must be a valid e-mail address/);
    expect(r.body.message).toMatch(/password must be at least 8 characters/);
    expect(Object.keys(r.body.fields).sort()).toEqual(['email', 'last_name', 'password', 'username']);
  });

  it('answers an unknown path with a 404 envelope', async () => {
    const r = await call(`${s.tenantUrls[0]}/api/nothing-here`);
    expect(r.status).toBe(404);
    expect(r.body).toMatchObject({ success: false });
  });
});

describe('accounts', () => {
  it('registers, verifies with the mailed code and signs in', async () => {
    const reg = await call(`${s.authUrl}/api/auth/register`, {
      body: { first_name: 'Nia', last_name: 'Long', username: 'nia', email: 'nia@example.test', password: 'long-enough-1', phone_number: '+447700900123' },
    });
    expect(reg.status).toBe(201);
    const mail = await call(`${s.authUrl}/dev/mailbox.json?to=nia@example.test`);
    const code = /\b(\d{6})\b/.exec(mail.body.data[0].body)![1];
    const wrong = await call(`${s.authUrl}/api/auth/verify-otp`, {
      body: { user_id: reg.body.data.user_id, email: 'nia@example.test', otp: code === '000000' ? '111111' : '000000', type: 'signup' },
    });
    expect(wrong.status).toBe(400);
    const v = await call(`${s.authUrl}/api/auth/verify-otp`, {
      body: { user_id: reg.body.data.user_id, email: 'nia@example.test', otp: code, type: 'signup' },
    });
    expect(v.status).toBe(200);
    expect(claims(v.body.access_token).username).toBe('nia');
    const dir = await call(`${s.authUrl}/api/organization/app/6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10`, { token: v.body.access_token });
    expect(dir.body.data).toEqual([]);
    const dup = await call(`${s.authUrl}/api/auth/register`, {
      body: { first_name: 'Nia', last_name: 'Long', username: 'nia2', email: 'NIA@example.test', password: 'long-enough-1' },
    });
    expect(dup.status).toBe(409);
  });

  it('creates an organization with the five system statuses, on a tenant server', async () => {
    const countries = (await call(`${s.authUrl}/api/country/address_phone_filter`)).body.data;
    const types = (await call(`${s.authUrl}/api/attribute/type?type=2`)).body.data;
    const body = {
      app_id: '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10',
      name: 'Acme Help',
      nick_name: 'acme',
      email: 'help@acme.test',
      phone_number: '2025550199',
      address: {
        line1: '1 Main St',
        line2: '',
        city: 'Springfield',
        region: '',
        postal_code: '12345',
        country_id: countries[0].id,
        attribute_id: types.find((t: any) => t.name === 'Work').id,
        latitude: '',
        longitude: '',
      },
    };
    const r = await call(`${s.authUrl}/api/organization/create`, { token: demo.access, body });
    expect(r.status).toBe(201);
    expect(r.body.data).toMatchObject({ nick_name: 'acme', name: 'Acme Help' });
    expect(s.tenantUrls).toContain(r.body.data.server_url);
    expect((await call(`${s.authUrl}/api/organization/create`, { token: demo.access, body })).status).toBe(409);
    expect((await call(`${s.authUrl}/api/organization/create`, { token: demo.access, body: { ...body, nick_name: 'abc' } })).body.message).toMatch(
      /nick_name must be at least 4/,
    );
    const dir = await directory(s, demo.access);
    const acme = dir.find((o) => o.nick_name === 'acme')!;
    const statuses = await call(`${acme.server_url}/api/ticket-status?organization_id=${acme.id}&page=1&limit=10`, { token: demo.access });
    expect(statuses.body.data.items.map((x: any) => x.status_name)).toEqual(['Open', 'In Progress', 'Waiting for Customer', 'Resolved', 'Closed']);
  });

  it('resets a forgotten password with the mailed code and ends other sessions', async () => {
    const before = await signIn(s, 'lena');
    const f = await call(`${s.authUrl}/api/auth/forgot-password`, { body: { email: 'lena@northwind.test' } });
    expect(f.body.message).toBe('If this email exists, an OTP has been sent');
    const unknown = await call(`${s.authUrl}/api/auth/forgot-password`, { body: { email: 'nobody@nowhere.test' } });
    expect(unknown.body).toEqual(f.body);
    const mail = await call(`${s.authUrl}/dev/mailbox.json?to=lena@northwind.test`);
    const code = /\b(\d{6})\b/.exec(mail.body.data[0].body)![1];
    const r = await call(`${s.authUrl}/api/auth/reset-password`, { body: { email: 'lena@northwind.test', otp: code, new_password: 'brand-new-pass' } });
    expect(r.status).toBe(200);
    expect((await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: before.refresh } })).status).toBe(401);
    const again = await call(`${s.authUrl}/api/auth/reset-password`, { body: { email: 'lena@northwind.test', otp: code, new_password: 'another-pass-1' } });
    expect(again.status).toBe(400);
  });
});
