import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../bridge/testing';
import { clearSession, getOrganization, getTokens, getUser } from '../store';

const nav = vi.hoisted(() => ({ goTo: vi.fn(async (_path: string, _replace?: boolean) => undefined) }));
vi.mock('../navigate', () => ({ goTo: nav.goTo, currentPath: () => window.location.pathname }));

import {
  completeSignIn,
  enterOrganization,
  handleAuthorizationCallback,
  handleOAuthDeepLink,
  listenForOAuthDeepLinks,
  oauthCallbackError,
  startAuthorization,
  OAUTH_FLOW_PREFIX,
} from '.';
import { resetHandledDeepLinks } from './deeplink';

const AUTH = 'http://127.0.0.1:4800';
const ACME = { id: 'org-1', name: 'Acme', nick_name: 'acme', server_url: 'http://127.0.0.1:4801', logo_url: '' };
const BETA = { id: 'org-2', name: 'Beta', nick_name: 'beta', server_url: 'http://127.0.0.1:4802', logo_url: '' };

interface Sent {
  path: string;
  method: string;
  body: string;
}

type Answer = { status: number; body?: unknown; raw?: string };

/** Fake authentication server: answers by path, records every request. */
function fakeServer(routes: Record<string, Answer | (() => Answer)>) {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string, init: RequestInit = {}) => {
      const url = new URL(input);
      sent.push({ path: url.pathname, method: init.method ?? 'GET', body: String(init.body ?? '') });
      const route = routes[url.pathname];
      const answer = typeof route === 'function' ? route() : (route ?? { status: 404, body: { success: false } });
      return new Response(answer.raw ?? JSON.stringify(answer.body ?? {}), { status: answer.status });
    }),
  );
  return { sent, to: (path: string) => sent.filter((s) => s.path === path) };
}

const TOKENS: Answer = { status: 200, body: { access_token: 'acc', refresh_token: 'ref' } };
const DESKTOP_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';

let bridge: FakeBridge | null = null;

function onDesktop(): FakeBridge {
  bridge = installFakeBridge({}, { userAgent: DESKTOP_UA });
  return bridge;
}

beforeEach(() => {
  clearSession();
  nav.goTo.mockClear();
  resetHandledDeepLinks();
});

afterEach(() => {
  bridge?.uninstall();
  bridge = null;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('startAuthorization', () => {
  it('builds the authorize URL with an S256 challenge of a stored 43-character verifier', async () => {
    const { url, state } = await startAuthorization('/acme/tickets');
    const u = new URL(url);
    expect(`${u.origin}${u.pathname}`).toBe(`${AUTH}/oauth/authorize`);
    expect([...u.searchParams.keys()]).toEqual(['response_type', 'client_id', 'redirect_uri', 'state', 'scope', 'code_challenge', 'code_challenge_method']);
    expect(u.searchParams.get('response_type')).toBe('code');
    expect(u.searchParams.get('client_id')).toBe('tavrix-front');
    expect(u.searchParams.get('redirect_uri')).toBe(`${window.location.origin}/auth/callback`);
    expect(u.searchParams.get('scope')).toBe('openid profile');
    expect(u.searchParams.get('code_challenge_method')).toBe('S256');
    expect(state).toMatch(/^[A-Za-z0-9_-]{32}$/);

    // The web keeps its flows per tab.
    expect(localStorage.getItem(`${OAUTH_FLOW_PREFIX}${state}`)).toBeNull();
    const flow = JSON.parse(sessionStorage.getItem(`${OAUTH_FLOW_PREFIX}${state}`)!);
    expect(flow.verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(flow.next).toBe('/acme/tickets');
    expect(typeof flow.createdAt).toBe('number');
    expect(u.searchParams.get('code_challenge')).toBe(createHash('sha256').update(flow.verifier).digest('base64url'));
  });

  it('purges every earlier flow on native platforms, only dead ones on the web', async () => {
    const fresh = JSON.stringify({ verifier: 'v'.repeat(43), next: null, createdAt: Date.now() });
    const old = JSON.stringify({ verifier: 'v'.repeat(43), next: null, createdAt: Date.now() - 600001 });
    for (const s of [sessionStorage, localStorage]) {
      s.setItem(`${OAUTH_FLOW_PREFIX}fresh`, fresh);
      s.setItem(`${OAUTH_FLOW_PREFIX}old`, old);
      s.setItem(`${OAUTH_FLOW_PREFIX}broken`, '{');
      s.setItem('unrelated', 'kept');
    }
    await startAuthorization();
    expect(sessionStorage.getItem(`${OAUTH_FLOW_PREFIX}fresh`)).toBe(fresh);
    expect(sessionStorage.getItem(`${OAUTH_FLOW_PREFIX}old`)).toBeNull();
    expect(sessionStorage.getItem(`${OAUTH_FLOW_PREFIX}broken`)).toBeNull();

    onDesktop();
    const { url, state } = await startAuthorization();
    expect(new URL(url).searchParams.get('redirect_uri')).toBe('io.omberly.tavrix://oauth/callback');
    const left = Object.keys(localStorage).filter((k) => k.startsWith(OAUTH_FLOW_PREFIX));
    expect(left).toEqual([`${OAUTH_FLOW_PREFIX}${state}`]);
    expect(localStorage.getItem('unrelated')).toBe('kept');
  });
});

describe('handleAuthorizationCallback', () => {
  const TEN_MINUTES_AND_A_SECOND = 601000;

  type Case = {
    name: string;
    native?: boolean;
    params: (state: string) => Record<string, string>;
    token?: Answer;
    before?: (state: string) => Promise<void>;
    delay?: number;
    fails?: string;
  };
  const cases: Case[] = [
    {
      name: 'an error with a description',
      params: () => ({ error: 'access_denied', error_description: 'The user cancelled' }),
      fails: 'Authorization failed: access_denied — The user cancelled',
    },
    { name: 'an error alone', params: () => ({ error: 'access_denied' }), fails: 'Authorization failed: access_denied' },
    { name: 'no state', params: () => ({ code: 'c' }), fails: 'Missing code or state on callback URL' },
    { name: 'no code', params: (s) => ({ state: s }), fails: 'Missing code or state on callback URL' },
    { name: 'an unknown state', params: () => ({ code: 'c', state: 'nobody-started-this' }), fails: 'Login state expired or unknown — please try again' },
    {
      name: 'a reused state',
      params: (s) => ({ code: 'c', state: s }),
      before: async (s) => void (await handleAuthorizationCallback({ code: 'c', state: s })),
      fails: 'Login state expired or unknown — please try again',
    },
    {
      name: 'a native flow of 10 minutes and 1 second',
      native: true,
      delay: TEN_MINUTES_AND_A_SECOND,
      params: (s) => ({ code: 'c', state: s }),
      fails: 'Login took too long — please try again',
    },
    { name: 'a web flow of 10 minutes and 1 second', delay: TEN_MINUTES_AND_A_SECOND, params: (s) => ({ code: 'c', state: s }) },
    {
      name: 'a refused exchange with a description',
      params: (s) => ({ code: 'c', state: s }),
      token: { status: 400, body: { error: 'invalid_grant', error_description: 'The code has expired' } },
      fails: 'The code has expired',
    },
    {
      name: 'a refused exchange without a description',
      params: (s) => ({ code: 'c', state: s }),
      token: { status: 400, body: { error: 'invalid_grant' } },
      fails: 'invalid_grant',
    },
    {
      name: 'a refused exchange that is not JSON',
      params: (s) => ({ code: 'c', state: s }),
      token: { status: 502, raw: '<html>Bad gateway</html>' },
      fails: 'Token exchange failed (502)',
    },
    {
      name: 'a success without tokens',
      params: (s) => ({ code: 'c', state: s }),
      token: { status: 200, body: { success: true } },
      fails: 'Token exchange failed (200)',
    },
  ];

  it.each(cases)('$name', async (c) => {
    if (c.native) onDesktop();
    vi.useFakeTimers({ toFake: ['Date'] });
    const server = fakeServer({ '/oauth/token': c.token ?? TOKENS });
    const { state } = await startAuthorization('/acme/tickets');
    await c.before?.(state);
    if (c.delay) vi.setSystemTime(Date.now() + c.delay);
    const run = handleAuthorizationCallback(c.params(state));
    if (c.fails) {
      // The whole text, not a part of it.
      await expect(run).rejects.toThrow(new Error(c.fails));
    } else {
      await expect(run).resolves.toEqual({ accessToken: 'acc', refreshToken: 'ref', next: '/acme/tickets' });
    }
    // A callback naming the flow spends it, whatever happens next.
    if (c.params(state).state === state && c.params(state).code) expect(sessionStorage.getItem(`${OAUTH_FLOW_PREFIX}${state}`)).toBeNull();
    expect(localStorage.getItem(`${OAUTH_FLOW_PREFIX}${state}`)).toBeNull();
    if (c.native && c.fails) expect(server.to('/oauth/token')).toHaveLength(0);
  });

  it('exchanges the code with the verifier and the redirect URI of the start', async () => {
    const server = fakeServer({ '/oauth/token': TOKENS });
    const { state } = await startAuthorization();
    const verifier = JSON.parse(sessionStorage.getItem(`${OAUTH_FLOW_PREFIX}${state}`)!).verifier;
    await handleAuthorizationCallback(new URLSearchParams({ code: 'the-code', state }));
    const [exchange] = server.to('/oauth/token');
    expect(exchange.method).toBe('POST');
    expect(Object.fromEntries(new URLSearchParams(exchange.body))).toEqual({
      grant_type: 'authorization_code',
      code: 'the-code',
      redirect_uri: `${window.location.origin}/auth/callback`,
      client_id: 'tavrix-front',
      code_verifier: verifier,
    });
  });
});

describe('enterOrganization', () => {
  it.each([
    ['//evil.example/steal', '/acme/dashboard'],
    ['/\\evil.example', '/acme/dashboard'],
    ['https://evil.example/', '/acme/dashboard'],
    [null, '/acme/dashboard'],
    ['/acme/tickets', '/acme/tickets'],
  ])('next %s opens %s', async (next, opened) => {
    await enterOrganization(ACME, next);
    expect(getOrganization('acme')).toEqual(ACME);
    expect(nav.goTo).toHaveBeenCalledWith(opened, true);
  });
});

describe('completeSignIn', () => {
  it('stores the tokens and the user, reports its progress and opens the first organization', async () => {
    fakeServer({
      '/oauth/token': TOKENS,
      '/api/auth/user': {
        status: 200,
        body: { success: true, data: { id: 'u1', first_name: 'Dana', last_name: 'Demo', username: 'demo', email: 'demo@tavrix.test', extra: 1 } },
      },
      '/api/organization/app/6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10': { status: 200, body: { success: true, data: [BETA, ACME] } },
    });
    const { state } = await startAuthorization();
    localStorage.setItem('app_access_token', 'left-from-someone-else');
    const progress: string[] = [];
    await completeSignIn({ code: 'c', state }, (t) => progress.push(t));
    expect(progress).toEqual(['Loading your profile…', 'Choosing your workspace…']);
    expect(getTokens()).toEqual({ accessToken: 'acc', refreshToken: 'ref' });
    expect(localStorage.getItem('app_access_token')).toBeNull();
    expect(getUser()).toEqual({ id: 'u1', first_name: 'Dana', last_name: 'Demo', username: 'demo', email: 'demo@tavrix.test' });
    expect(getOrganization('beta')).toEqual(BETA);
    expect(nav.goTo).toHaveBeenLastCalledWith('/beta/dashboard', true);
  });

  it.each([
    ['a refused directory', { status: 500, body: { success: false } }],
    ['an empty directory', { status: 200, body: { success: true, data: [] } }],
  ])('opens organization creation after %s, without a profile when that fails', async (_name, directory) => {
    fakeServer({
      '/oauth/token': TOKENS,
      '/api/auth/user': { status: 500, body: {} },
      '/api/organization/app/6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10': directory,
    });
    const { state } = await startAuthorization();
    await completeSignIn({ code: 'c', state });
    expect(getTokens()).not.toBeNull();
    expect(getUser()).toBeNull();
    expect(nav.goTo).toHaveBeenLastCalledWith('/organization/create', true);
  });
});

describe('deep links', () => {
  const signInRoutes = {
    '/oauth/token': TOKENS,
    '/api/auth/user': { status: 200, body: { data: { id: 'u1', username: 'demo' } } },
    '/api/organization/app/6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10': { status: 200, body: [ACME] },
  };

  it.each([
    'io.omberly.tavrix://oauth/other?code=c&state=s',
    'io.omberly.tavrix://elsewhere/callback?code=c&state=s',
    'https://oauth/callback?code=c&state=s',
    'not a url',
  ])('ignores %s', async (url) => {
    const server = fakeServer(signInRoutes);
    expect(await handleOAuthDeepLink(url)).toBe(false);
    expect(server.sent).toHaveLength(0);
  });

  it('signs in once when the same link arrives as an event and as the launch URL', async () => {
    const fake = onDesktop();
    const server = fakeServer(signInRoutes);
    const { state } = await startAuthorization();
    const link = `io.omberly.tavrix://oauth/callback?code=c&state=${state}`;
    let handler = -1;
    fake.on('plugin:event|listen', (args) => {
      handler = Number(args.handler);
      return 7;
    });
    fake.on('plugin:deep-link|get_current', () => [link]);
    fake.on('plugin:event|unlisten', () => null);

    const stop = listenForOAuthDeepLinks();
    await vi.waitFor(() => expect(nav.goTo).toHaveBeenCalledWith('/acme/dashboard', true));
    fake.deliver(handler, { event: 'deep-link://new-url', id: 7, payload: [link] });
    expect(await handleOAuthDeepLink(link)).toBe(true);
    await new Promise((r) => setTimeout(r, 0));

    expect(server.to('/oauth/token')).toHaveLength(1);
    expect(nav.goTo).toHaveBeenCalledTimes(1);
    expect(oauthCallbackError.get()).toBe('');
    stop();
    await vi.waitFor(() => expect(fake.calls.map((c) => c.cmd)).toContain('plugin:event|unlisten'));
  });

  it('keeps the failure of a callback link for the sign-in screen', async () => {
    onDesktop();
    fakeServer(signInRoutes);
    await startAuthorization();
    expect(await handleOAuthDeepLink('io.omberly.tavrix://oauth/callback?code=c&state=stale')).toBe(true);
    expect(oauthCallbackError.get()).toBe('Login state expired or unknown — please try again');
    expect(getTokens()).toBeNull();
  });

  it('does nothing on the web and logs what the host cannot do', async () => {
    expect(listenForOAuthDeepLinks()).toBeTypeOf('function');
    const fake = onDesktop();
    fake.on('plugin:event|listen', () => {
      throw 'listening refused';
    });
    fake.on('plugin:deep-link|get_current', () => {
      throw 'no current';
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    listenForOAuthDeepLinks();
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('[oauth] no launch deep link:', 'no current'));
    expect(warn).toHaveBeenCalledWith('[oauth] deep-link callback unavailable:', expect.anything());
  });
});
