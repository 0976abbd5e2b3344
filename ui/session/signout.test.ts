import { beforeEach, describe, expect, it, vi } from 'vitest';
import { navigateTo } from '../shell/navigation';
import { registerSignOutStep, signOut, type SignOutContext } from './signout';
import { getUser, saveOrganization, setUser, storeOrganizationToken, storeTokens } from './store';
import { fakeFetch, json, jwt, setPath } from './testSupport';

vi.mock('../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));

const ORG_A = jwt({ org_id: 'org-a' });

beforeEach(() => {
  vi.mocked(navigateTo).mockClear();
  setPath('/acme/account');
  saveOrganization({ id: 'org-a', name: 'Acme', nick_name: 'acme', server_url: 'http://tenant-a.test' });
});

describe('signOut', () => {
  it('runs the push step, then the availability step, with the session still stored, then clears it', async () => {
    storeTokens('acc', 'ref');
    storeOrganizationToken(ORG_A);
    fakeFetch(() => json(200, {}));
    const seen: [string, SignOutContext, string | null][] = [];
    // Registered out of order on purpose: the order is fixed by the names.
    const offAvailability = registerSignOutStep('availability', (ctx) => {
      seen.push(['availability', ctx, localStorage.getItem('access_token')]);
    });
    const offPush = registerSignOutStep('push', async (ctx) => {
      seen.push(['push', ctx, localStorage.getItem('access_token')]);
      throw new Error('push service gone');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    try {
      await signOut();
    } finally {
      offAvailability();
      offPush();
    }
    const ctx = { bearer: ORG_A, accessToken: 'acc', organizationToken: ORG_A };
    expect(seen).toEqual([
      ['push', ctx, 'acc'],
      ['availability', ctx, 'acc'],
    ]);
    expect(warn).toHaveBeenCalledWith('[session] sign-out step push failed:', expect.any(Error));
  });

  it('posts the logout form detached and goes to "/" replacing the entry; organization records remain', async () => {
    storeTokens('acc', 'ref');
    storeOrganizationToken(ORG_A);
    setUser({ id: 'u1', first_name: 'Ada', last_name: 'B', username: 'ada', email: 'a@x.test' });
    const f = fakeFetch(() => json(200, {}));
    await signOut();
    expect(f.sent).toHaveLength(1);
    const [req] = f.sent;
    expect(req.url).toBe('http://127.0.0.1:4800/oauth/logout');
    expect(req.method).toBe('POST');
    expect(req.headers.get('Content-Type')).toBe('application/x-www-form-urlencoded');
    expect(Object.fromEntries(new URLSearchParams(String(req.body)))).toEqual({ client_id: 'tavrix-front', refresh_token: 'ref' });
    expect(req.init).toMatchObject({ credentials: 'include', redirect: 'manual', keepalive: true });
    for (const key of ['access_token', 'refresh_token', 'app_access_token', 'user']) expect(localStorage.getItem(key)).toBeNull();
    expect(getUser()).toBeNull();
    expect(localStorage.getItem('acme_organization')).not.toBeNull();
    expect(navigateTo).toHaveBeenCalledWith('/', { replace: true });
  });

  it('sends only the client id without a refresh token and ignores a failing logout', async () => {
    const f = fakeFetch(() => Promise.reject(new TypeError('Failed to fetch')));
    await signOut();
    expect(Object.fromEntries(new URLSearchParams(String(f.sent[0].body)))).toEqual({ client_id: 'tavrix-front' });
    expect(navigateTo).toHaveBeenCalledWith('/', { replace: true });
  });

  it('a removed step no longer runs, and a second registration replaces the first', async () => {
    fakeFetch(() => json(200, {}));
    const first = vi.fn();
    const second = vi.fn();
    registerSignOutStep('push', first);
    const off = registerSignOutStep('push', second);
    const offOther = registerSignOutStep('later', vi.fn());
    await signOut();
    expect([first.mock.calls.length, second.mock.calls.length]).toEqual([0, 1]);
    off();
    offOther();
    await signOut();
    expect(second).toHaveBeenCalledTimes(1);
  });
});
