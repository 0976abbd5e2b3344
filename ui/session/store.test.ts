import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearOrganizationToken,
  clearSession,
  getOrganization,
  getTokens,
  getUser,
  isSignedIn,
  listOrganizations,
  reloadUser,
  saveOrganization,
  setUser,
  storeOrganizationToken,
  storeTokens,
  userStore,
} from './store';
import type { UserRecord } from './wire';

const USER: UserRecord = { id: 'u1', first_name: 'Ada', last_name: 'Byron', username: 'ada', email: 'ada@example.test' };

function spyCookies() {
  const proto = Object.getOwnPropertyDescriptor(Document.prototype, 'cookie')!;
  const set = vi.fn(function (this: Document, v: string) {
    proto.set!.call(this, v);
  });
  Object.defineProperty(Document.prototype, 'cookie', { ...proto, set });
  return {
    writes: () => set.mock.calls.map((c) => String(c[0])),
    restore: () => Object.defineProperty(Document.prototype, 'cookie', proto),
  };
}

afterEach(() => {
  setUser(null);
});

describe('tokens', () => {
  it('stores both tokens with 30-day cookie mirrors', () => {
    const cookies = spyCookies();
    try {
      storeTokens('acc', 'ref');
      storeOrganizationToken('org');
      expect(cookies.writes()).toEqual([
        'access_token=acc; path=/; max-age=2592000; SameSite=Lax',
        'refresh_token=ref; path=/; max-age=2592000; SameSite=Lax',
        'app_access_token=org; path=/; max-age=2592000; SameSite=Lax',
      ]);
      expect(document.cookie).toContain('access_token=acc');
      clearOrganizationToken();
      expect(cookies.writes().at(-1)).toBe('app_access_token=; path=/; max-age=0; SameSite=Lax');
      expect(localStorage.getItem('app_access_token')).toBeNull();
    } finally {
      cookies.restore();
      clearSession();
    }
  });

  it('counts as signed in only with both tokens', () => {
    expect([getTokens(), isSignedIn()]).toEqual([null, false]);
    localStorage.setItem('access_token', 'acc');
    expect([getTokens(), isSignedIn()]).toEqual([null, false]);
    localStorage.setItem('refresh_token', 'ref');
    expect([getTokens(), isSignedIn()]).toEqual([{ accessToken: 'acc', refreshToken: 'ref' }, true]);
  });

  it('clearSession expires the three cookies and removes the user, keeping organization records and the rest', () => {
    storeTokens('acc', 'ref');
    storeOrganizationToken('org');
    setUser(USER);
    saveOrganization({ id: '1', name: 'Acme', nick_name: 'acme', server_url: 'http://t', logo_url: null });
    localStorage.setItem('push_device', '{"token":"x"}');
    localStorage.setItem('language', 'fr');
    const cookies = spyCookies();
    try {
      clearSession();
      expect(cookies.writes()).toEqual([
        'access_token=; path=/; max-age=0; SameSite=Lax',
        'refresh_token=; path=/; max-age=0; SameSite=Lax',
        'app_access_token=; path=/; max-age=0; SameSite=Lax',
      ]);
    } finally {
      cookies.restore();
    }
    expect(document.cookie).not.toMatch(/access_token=acc|refresh_token=ref|app_access_token=org/);
    for (const key of ['access_token', 'refresh_token', 'app_access_token', 'user']) expect(localStorage.getItem(key)).toBeNull();
    expect(getUser()).toBeNull();
    expect(getOrganization('acme')?.name).toBe('Acme');
    expect(localStorage.getItem('push_device')).not.toBeNull();
    expect(localStorage.getItem('language')).toBe('fr');
  });
});

describe('organization records', () => {
  it('are stored per nickname, replaced by a later save and listed', () => {
    saveOrganization({ id: '1', name: 'Acme', nick_name: 'acme', server_url: 'http://a', logo_url: null });
    saveOrganization({ id: '1', name: 'Acme Ltd', nick_name: 'acme', server_url: 'http://a', logo_url: null });
    saveOrganization({ id: '2', name: 'Beta', nick_name: 'beta', server_url: 'http://b' });
    expect(JSON.parse(localStorage.getItem('acme_organization')!).name).toBe('Acme Ltd');
    expect(getOrganization('beta')?.id).toBe('2');
    expect(getOrganization('ghost')).toBeNull();
    expect(getOrganization('')).toBeNull();
    expect(
      listOrganizations()
        .map((o) => o.nick_name)
        .sort(),
    ).toEqual(['acme', 'beta']);
  });

  it('reads a damaged record as none', () => {
    localStorage.setItem('acme_organization', '{broken');
    expect(getOrganization('acme')).toBeNull();
  });
});

describe('user store', () => {
  it('writes the whole record back on every change and removes it when set to nothing', () => {
    setUser(USER);
    expect(JSON.parse(localStorage.getItem('user')!)).toEqual(USER);
    setUser({ ...USER, avatar_url: 'http://a/avatar.png' });
    expect(JSON.parse(localStorage.getItem('user')!).avatar_url).toBe('http://a/avatar.png');
    setUser(null);
    expect(localStorage.getItem('user')).toBeNull();
  });

  it('follows a record written by another window', () => {
    localStorage.setItem('user', JSON.stringify(USER));
    window.dispatchEvent(new StorageEvent('storage', { key: 'user' }));
    expect(userStore.getState().user).toEqual(USER);
    localStorage.removeItem('user');
    reloadUser();
    expect(getUser()).toBeNull();
  });

  it('starts from the stored record', async () => {
    localStorage.setItem('user', JSON.stringify(USER));
    vi.resetModules();
    const fresh = await import('./store');
    expect(fresh.getUser()).toEqual(USER);
  });
});
