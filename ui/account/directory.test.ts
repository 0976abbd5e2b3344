import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../bridge/testing';
import { clearSession, getOrganization, getTokens, getUser, saveOrganization, setUser, storeTokens } from '../session';

const nav = vi.hoisted(() => ({ navigateTo: vi.fn(async (_to: string, _opts?: unknown) => undefined) }));
vi.mock('../shell/navigation', () => ({ navigateTo: nav.navigateTo, setRouter: () => undefined }));

import { goToSignIn, openDashboard, refreshProfile, switchOrganization, userSummary } from './directory';

const DIRECTORY = '/api/organization/app/6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';
const ACME = { id: 'org-1', name: 'Acme', nick_name: 'acme', server_url: 'http://127.0.0.1:4801', logo_url: '' };
const BETA = { id: 'org-2', name: 'Beta', nick_name: 'beta', server_url: 'http://127.0.0.1:4802', logo_url: '' };

type Answer = { status: number; body?: unknown } | Error;

function fakeServer(routes: Record<string, Answer | Answer[]>) {
  const sent: { url: string; bearer: string | null }[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string, init: RequestInit = {}) => {
      const url = new URL(input);
      sent.push({ url: url.pathname, bearer: new Headers(init.headers).get('Authorization') });
      const route = routes[url.pathname];
      const answer = Array.isArray(route) ? route.shift() : route;
      if (answer instanceof Error) throw answer;
      return new Response(JSON.stringify(answer?.body ?? {}), { status: answer?.status ?? 404 });
    }),
  );
  return sent;
}

function token(claims: Record<string, unknown>): string {
  return `e30.${btoa(JSON.stringify(claims)).replace(/=+$/, '')}.sig`;
}

const assign = vi.fn();
let bridge: FakeBridge | null = null;

beforeEach(() => {
  clearSession();
  nav.navigateTo.mockClear();
  assign.mockClear();
  vi.stubGlobal('location', { ...window.location, origin: window.location.origin, pathname: window.location.pathname, assign });
});

afterEach(() => {
  bridge?.uninstall();
  bridge = null;
  vi.unstubAllGlobals();
});

describe('openDashboard', () => {
  it('opens the organization whose record this device keeps, else the first', async () => {
    storeTokens('acc', 'ref');
    localStorage.setItem('language', 'en');
    saveOrganization(BETA);
    fakeServer({ [DIRECTORY]: { status: 200, body: { data: [ACME, BETA] } } });
    await openDashboard();
    expect(nav.navigateTo).toHaveBeenLastCalledWith('/beta/dashboard');

    localStorage.removeItem('beta_organization');
    localStorage.setItem('gone_organization', '{not json');
    fakeServer({ [DIRECTORY]: { status: 200, body: { data: [ACME, BETA] } } });
    await openDashboard();
    expect(nav.navigateTo).toHaveBeenLastCalledWith('/acme/dashboard');
    expect(getOrganization('acme')).toEqual(ACME);
  });

  it.each([
    ['a refused directory', { status: 500, body: { success: false } }],
    ['an empty directory', { status: 200, body: { data: [] } }],
    ['an entry without a nickname', { status: 200, body: { data: [{ id: 'x', name: 'X' }] } }],
  ])('opens organization creation after %s', async (_name, answer) => {
    storeTokens('acc', 'ref');
    fakeServer({ [DIRECTORY]: answer });
    await openDashboard();
    expect(nav.navigateTo).toHaveBeenLastCalledWith('/organization/create');
  });

  it('goes to sign-in when signed out or when the directory cannot be reached', async () => {
    const sent = fakeServer({});
    await openDashboard();
    expect(sent).toHaveLength(0);
    expect(assign).toHaveBeenLastCalledWith(`http://127.0.0.1:4800/site/signin.html?next=${encodeURIComponent(`${window.location.origin}/login`)}`);

    storeTokens('acc', 'ref');
    fakeServer({ [DIRECTORY]: new TypeError('Failed to fetch') });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await openDashboard();
    expect(warn).toHaveBeenCalledWith('Could not open the dashboard:', expect.any(TypeError));
    expect(assign).toHaveBeenCalledTimes(2);
  });
});

describe('goToSignIn', () => {
  it('opens the sign-in screen inside the host', async () => {
    bridge = installFakeBridge({}, { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' });
    await goToSignIn();
    expect(nav.navigateTo).toHaveBeenCalledWith('/login');
    expect(assign).not.toHaveBeenCalled();
  });
});

describe('switchOrganization', () => {
  it('does nothing for the current organization', async () => {
    window.history.replaceState(null, '', '/acme/tickets');
    vi.unstubAllGlobals();
    storeTokens('acc', 'ref');
    const sent = fakeServer({});
    await switchOrganization(ACME);
    expect(sent).toHaveLength(0);
    expect(nav.navigateTo).not.toHaveBeenCalled();
    expect(getOrganization('acme')).toBeNull();
    window.history.replaceState(null, '', '/');
  });
});

describe('refreshProfile and the summary', () => {
  it('merges the profile into the stored user', async () => {
    storeTokens('acc', 'ref');
    setUser({ id: 'u1', first_name: 'Old', last_name: '', username: 'demo', email: 'old@tavrix.test', avatar_url: 'a.png' });
    fakeServer({
      '/api/auth/profile': { status: 200, body: { data: { id: 'u1', first_name: 'Dana', last_name: 'Demo', username: 'demo', email: 'dana@tavrix.test' } } },
    });
    expect(await refreshProfile()).toEqual({ name: 'Dana Demo', email: 'dana@tavrix.test', avatar: '' });
    expect(getUser()).toEqual({ id: 'u1', first_name: 'Dana', last_name: 'Demo', username: 'demo', email: 'dana@tavrix.test', avatar_url: '' });
  });

  it('ends the local session when the renewal is refused, keeps the cache on other failures', async () => {
    storeTokens(token({ username: 'demo', email: 'demo@tavrix.test' }), 'ref');
    fakeServer({ '/api/auth/profile': { status: 500 } });
    expect(await refreshProfile()).toEqual({ name: 'demo', email: 'demo@tavrix.test', avatar: '' });

    const sent = fakeServer({ '/api/auth/profile': { status: 401 }, '/api/auth/refresh': { status: 401, body: { success: false } } });
    expect(await refreshProfile()).toBeNull();
    expect(getTokens()).toBeNull();
    expect(sent.map((s) => s.url)).toEqual(['/api/auth/profile', '/api/auth/refresh']);
    expect(userSummary()).toBeNull();
  });

  it('sends the profile request once more after a renewal', async () => {
    storeTokens('old', 'ref');
    const sent = fakeServer({
      '/api/auth/profile': [{ status: 401 }, { status: 200, body: { id: 'u1', first_name: '', last_name: '', username: 'demo', email: '' } }],
      '/api/auth/refresh': { status: 200, body: { access_token: 'new', refresh_token: 'ref2' } },
    });
    expect(await refreshProfile()).toEqual({ name: 'demo', email: '', avatar: '' });
    expect(sent.map((s) => s.bearer)).toEqual(['Bearer old', null, 'Bearer new']);
  });
});
