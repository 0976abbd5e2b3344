import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pkceChallenge } from '../src/auth/crypto';
import type { DevServer } from '../src/server';
import { authorizeQuery, call, claims, exchange, getCode, NATIVE_REDIRECT, pkce, signIn, start, WEB_REDIRECT } from './helpers';

let s: DevServer;
beforeAll(async () => {
  s = await start();
});
afterAll(() => s.close());

describe('PKCE', () => {
  it('matches the RFC 7636 appendix B vector', () => {
    expect(pkceChallenge('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk')).toBe('E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM');
  });

  it('accepts the RFC vector end to end', async () => {
    const code = await getCode(s, 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM');
    const r = await exchange(s, code, 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk');
    expect(r.status).toBe(200);
    const c = claims(r.body.access_token);
    expect(c).toMatchObject({ username: 'demo', email: 'demo@tavrix.test', name: 'Demo User', role: 'user' });
    expect(c.user_id).toBe(c.sub);
    expect(typeof r.body.refresh_token).toBe('string');
  });
});

describe('authorization page', () => {
  it('shows a sign-in form with username and password fields', async () => {
    const res = await fetch(`${s.authUrl}/oauth/authorize?${authorizeQuery(pkce().challenge)}`);
    const html = await res.text();
    expect(res.status).toBe(200);
    expect(html).toContain('name="username"');
    expect(html).toContain('name="password"');
  });

  it('shows a wrong password on the page and issues no code', async () => {
    const params = authorizeQuery(pkce().challenge);
    params.set('username', 'demo');
    params.set('password', 'nope-nope');
    const res = await fetch(`${s.authUrl}/oauth/authorize`, { method: 'POST', body: params, redirect: 'manual' });
    expect(res.status).toBe(401);
    expect(await res.text()).toContain('Wrong username or password.');
  });

  it.each([
    ['an unregistered redirect URI', { redirect_uri: 'http://evil.test/auth/callback' }],
    ['a prefix of a registered URI', { redirect_uri: 'io.omberly.tavrix://oauth/callbackx' }],
    ['an unknown client', { client_id: 'someone-else' }],
  ])('refuses %s on the page without redirecting', async (_name, change) => {
    const q = authorizeQuery(pkce().challenge);
    for (const [k, v] of Object.entries(change)) q.set(k, v);
    const res = await fetch(`${s.authUrl}/oauth/authorize?${q}`, { redirect: 'manual' });
    expect(res.status).toBe(400);
    expect(res.headers.get('location')).toBeNull();
  });

  it('redirects with an error when the challenge method is not S256', async () => {
    const q = authorizeQuery(pkce().challenge);
    q.set('code_challenge_method', 'plain');
    const res = await fetch(`${s.authUrl}/oauth/authorize?${q}`, { redirect: 'manual' });
    expect(res.status).toBe(302);
    const loc = new URL(res.headers.get('location')!);
    expect(loc.searchParams.get('error')).toBe('invalid_request');
    expect(loc.searchParams.get('state')).toBe(q.get('state'));
  });
});

describe('code exchange', () => {
  it('refuses a reused code and revokes what the first use produced', async () => {
    const { verifier, challenge } = pkce();
    const code = await getCode(s, challenge);
    const first = await exchange(s, code, verifier);
    expect(first.status).toBe(200);
    const second = await exchange(s, code, verifier);
    expect(second.status).toBe(400);
    expect(second.body).toMatchObject({ success: false, error: 'invalid_grant' });
    expect(second.body.error_description).toMatch(/already been used/);
    const refresh = await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: first.body.refresh_token } });
    expect(refresh.status).toBe(401);
  });

  it('refuses a wrong verifier, and the code is spent afterwards', async () => {
    const { verifier, challenge } = pkce();
    const code = await getCode(s, challenge);
    const wrong = await exchange(s, code, pkce().verifier);
    expect(wrong.status).toBe(400);
    expect(wrong.body.error_description).toMatch(/verifier does not match/);
    expect((await exchange(s, code, verifier)).status).toBe(400);
  });

  it('refuses a redirect URI that differs from the authorization request', async () => {
    const { verifier, challenge } = pkce();
    const code = await getCode(s, challenge, { redirect: NATIVE_REDIRECT });
    const r = await exchange(s, code, verifier, WEB_REDIRECT);
    expect(r.status).toBe(400);
    expect(r.body.error_description).toMatch(/redirect_uri does not match/);
  });

  it('refuses an expired code', async () => {
    const { verifier, challenge } = pkce();
    const code = await getCode(s, challenge);
    s.ctx.clock.advance(61_000);
    try {
      const r = await exchange(s, code, verifier);
      expect(r.status).toBe(400);
      expect(r.body.error_description).toMatch(/expired/);
    } finally {
      s.ctx.clock.reset();
    }
  });

  it('works for the web callback of each development origin', async () => {
    for (const redirect of ['http://127.0.0.1:5173/auth/callback', 'http://localhost:4173/auth/callback']) {
      const { verifier, challenge } = pkce();
      const code = await getCode(s, challenge, { redirect });
      expect((await exchange(s, code, verifier, redirect)).status).toBe(200);
    }
  });
});

describe('refresh', () => {
  it('rotates the refresh token and detects reuse of a spent one', async () => {
    const t = await signIn(s);
    const r1 = await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: t.refresh } });
    expect(r1.status).toBe(200);
    expect(r1.body.refresh_token).not.toBe(t.refresh);
    expect(claims(r1.body.access_token).username).toBe('demo');

    // The spent token comes back: the whole family ends, including the newest token.
    const reuse = await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: t.refresh } });
    expect(reuse.status).toBe(401);
    expect(reuse.body.message).toMatch(/already used/);
    const newest = await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: r1.body.refresh_token } });
    expect(newest.status).toBe(401);
    const session = await call(`${s.authUrl}/api/auth/session`, { token: r1.body.access_token });
    expect(session.status).toBe(401);
  });

  it('ends the session on logout', async () => {
    const t = await signIn(s);
    expect((await call(`${s.authUrl}/api/auth/session`, { token: t.access })).status).toBe(200);
    const res = await fetch(`${s.authUrl}/oauth/logout`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ client_id: 'tavrix-front', refresh_token: t.refresh }),
    });
    expect(res.status).toBe(200);
    expect((await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: t.refresh } })).status).toBe(401);
    expect((await call(`${s.authUrl}/api/auth/session`, { token: t.access })).status).toBe(401);
  });

  it('accepts the access token cookie for the session check', async () => {
    const t = await signIn(s);
    const r = await call(`${s.authUrl}/api/auth/session`, { headers: { Cookie: `access_token=${t.access}` } });
    expect(r.status).toBe(200);
    expect(r.body.data.user.username).toBe('demo');
  });

  it('refuses an access token after it expires, while refresh still works', async () => {
    const t = await signIn(s);
    s.ctx.clock.advance(16 * 60_000);
    try {
      expect((await call(`${s.authUrl}/api/auth/user`, { token: t.access })).status).toBe(401);
      const r = await call(`${s.authUrl}/api/auth/refresh`, { body: { refresh_token: t.refresh } });
      expect(r.status).toBe(200);
      expect((await call(`${s.authUrl}/api/auth/user`, { token: r.body.access_token })).status).toBe(200);
    } finally {
      s.ctx.clock.reset();
    }
  });
});

describe('CORS', () => {
  it('admits the application origins and nothing else', async () => {
    const ok = await fetch(`${s.authUrl}/api/auth/refresh`, {
      method: 'OPTIONS',
      headers: { Origin: 'io.omberly.tavrix://localhost', 'Access-Control-Request-Method': 'POST' },
    });
    expect(ok.status).toBe(204);
    expect(ok.headers.get('access-control-allow-origin')).toBe('io.omberly.tavrix://localhost');
    const bad = await fetch(`${s.authUrl}/api/auth/refresh`, {
      method: 'OPTIONS',
      headers: { Origin: 'http://evil.test', 'Access-Control-Request-Method': 'POST' },
    });
    expect(bad.status).toBe(403);
    expect(bad.headers.get('access-control-allow-origin')).toBeNull();
    const get = await fetch(`${s.authUrl}/healthz`, { headers: { Origin: 'http://localhost:5173' } });
    expect(get.headers.get('access-control-allow-origin')).toBe('http://localhost:5173');
  });
});
