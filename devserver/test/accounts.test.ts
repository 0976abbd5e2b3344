import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { OTP_TTL_MS } from '../src/auth/accounts';
import { call, exchange, getCode, PASSWORD, pkce, signIn, start } from './helpers';

let s: DevServer;
beforeAll(async () => {
  s = await start();
});
afterAll(() => s.close());

let serial = 0;

/** Registers a fresh account and answers its id, e-mail and the code that was mailed to it. */
async function register(extra: Record<string, unknown> = {}) {
  serial += 1;
  const mail = `acct${serial}@example.test`;
  const reg = await call(`${s.authUrl}/api/auth/register`, {
    body: { first_name: 'Ada', last_name: 'Park', username: `acct${serial}`, email: mail, password: 'Long-enough-1', ...extra },
  });
  expect(reg.status).toBe(201);
  expect(JSON.stringify(reg.body)).not.toMatch(/\b\d{6}\b/);
  return { id: reg.body.data.user_id as string, email: mail, username: `acct${serial}`, code: await mailedCode(mail) };
}

async function mailedCode(to: string): Promise<string> {
  const box = await call(`${s.authUrl}/dev/mailbox.json?to=${encodeURIComponent(to)}`);
  return /\b(\d{6})\b/.exec(box.body.data[0].body)![1];
}

const otherCode = (code: string) => (code === '000000' ? '111111' : '000000');

function verify(user: { id: string; email: string }, otp: string) {
  return call(`${s.authUrl}/api/auth/verify-otp`, { body: { user_id: user.id, email: user.email, otp, type: 'signup' } });
}

/** A verified account with a session. */
async function verified() {
  const u = await register();
  const v = await verify(u, u.code);
  expect(v.status).toBe(200);
  return { ...u, access: v.body.access_token as string, refresh: v.body.refresh_token as string };
}

describe('one-time codes', () => {
  it('refuses even the right code once the attempt limit is spent', async () => {
    const u = await register();
    for (let i = 0; i < 5; i += 1) {
      const wrong = await verify(u, otherCode(u.code));
      expect(wrong.status).toBe(400);
      expect(wrong.body.error).toBe('The code is invalid or has expired');
    }
    expect((await verify(u, u.code)).status).toBe(400);
  });

  it('refuses an expired code', async () => {
    const u = await register();
    s.ctx.clock.advance(OTP_TTL_MS + 1000);
    try {
      expect((await verify(u, u.code)).status).toBe(400);
    } finally {
      s.ctx.clock.reset();
    }
  });

  it('spends a code once', async () => {
    const u = await register();
    expect((await verify(u, u.code)).status).toBe(200);
    expect((await verify(u, u.code)).status).toBe(400);
  });
});

describe('profile', () => {
  it('refuses a username another account holds, with the server text', async () => {
    const a = await verified();
    const b = await verified();
    const r = await call(`${s.authUrl}/api/auth/profile`, { method: 'PUT', token: b.access, body: { first_name: 'B', last_name: 'C', username: a.username } });
    expect(r.status).toBe(409);
    expect(r.body.message).toBe('This username is already taken');
    const own = await call(`${s.authUrl}/api/auth/profile`, {
      method: 'PUT',
      token: b.access,
      body: { first_name: 'Bea', last_name: 'C', username: b.username },
    });
    expect(own.status).toBe(200);
    expect((await call(`${s.authUrl}/api/auth/user`, { token: b.access })).body.data).toMatchObject({
      first_name: 'Bea',
      username: b.username,
      emails: [{ email: b.email, is_primary: true }],
      phone_numbers: [],
    });
  });

  it('changes the password and ends the other sessions only', async () => {
    const u = await verified();
    const second = await signInAs(u.username, 'Long-enough-1');
    const r = await call(`${s.authUrl}/api/auth/change-password`, {
      method: 'PUT',
      token: u.access,
      body: { current_password: 'Long-enough-1', new_password: 'Newer-pass-2', confirm_password: 'Newer-pass-2' },
    });
    expect(r.status).toBe(200);
    expect((await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: second.refresh } })).status).toBe(401);
    expect((await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: u.refresh } })).status).toBe(200);
  });
});

async function signInAs(username: string, password: string) {
  const { verifier, challenge } = pkce();
  const code = await getCode(s, challenge, { username, password });
  const r = await exchange(s, code, verifier);
  return { access: r.body.access_token as string, refresh: r.body.refresh_token as string };
}

describe('account deletion', () => {
  const DAY = 24 * 3600 * 1000;
  const clock = (ms: number) => s.ctx.clock.advance(ms);
  afterEach(() => s.ctx.clock.reset());

  it('closes the account at once, keeps it 30 days, and a sign-in within them cancels the deletion', async () => {
    const u = await verified();
    const body = { confirm_email: u.email, password: 'Long-enough-1', acknowledged: true };
    const wrong = await call(`${s.authUrl}/api/auth/account`, { method: 'DELETE', token: u.access, body: { ...body, password: 'nope-nope-1' } });
    expect(wrong.status).toBe(400);
    expect(wrong.body.message).toMatch(/password/);
    const before = s.ctx.clock.now();
    const r = await call(`${s.authUrl}/api/auth/account`, { method: 'DELETE', token: u.access, body });
    expect(r.status).toBe(200);
    expect(Date.parse(r.body.data.purge_after) - before).toBeGreaterThanOrEqual(30 * DAY);
    // Signed out everywhere: the session's tokens stop working at once.
    expect((await call(`${s.authUrl}/api/auth/user`, { token: u.access })).status).toBe(401);
    expect((await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: u.refresh } })).status).toBe(401);
    clock(29 * DAY);
    const back = await signInAs(u.username, 'Long-enough-1');
    expect((await call(`${s.authUrl}/api/auth/user`, { token: back.access })).status).toBe(200);
    // Cancelled: the account outlives the original date.
    clock(2 * DAY);
    await signInAs(u.username, 'Long-enough-1');
  });

  it('erases the account 30 days after it was closed: its sign-in fails from then on', async () => {
    const u = await verified();
    const r = await call(`${s.authUrl}/api/auth/account`, {
      method: 'DELETE',
      token: u.access,
      body: { confirm_email: u.email, password: 'Long-enough-1', acknowledged: true },
    });
    expect(r.status).toBe(200);
    clock(30 * DAY + 1000);
    await expect(signInAs(u.username, 'Long-enough-1')).rejects.toThrow(/authorize answered/);
    // The name and address are free again once the account is gone.
    const again = await call(`${s.authUrl}/api/auth/register`, {
      body: { first_name: 'Ada', last_name: 'Park', username: u.username, email: u.email, password: 'Long-enough-1' },
    });
    expect(again.status).toBe(201);
  });

  it('answers 409 with the names of the organizations only the user owns', async () => {
    const demo = await signIn(s);
    const r = await call(`${s.authUrl}/api/auth/account`, {
      method: 'DELETE',
      token: demo.access,
      body: { confirm_email: 'demo@tavrix.test', password: PASSWORD, acknowledged: true },
    });
    expect(r.status).toBe(409);
    expect(r.body.data.organizations).toEqual(['Northwind Support']);
  });
});
