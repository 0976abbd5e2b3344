import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { navigateTo } from '../shell/navigation';
import { detectPlatform } from '../bridge/platform';
import { getAccessToken, storeOrganizationToken, storeTokens } from './store';
import { startSessionWatch } from './watch';
import { fakeFetch, json, setPath, settle } from './testSupport';

vi.mock('../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));
vi.mock('../bridge/platform', () => ({ detectPlatform: vi.fn(() => ({ platform: 'Web', os: 'Linux', device: 'Linux x86_64' })) }));

let stop: () => void = () => undefined;

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(navigateTo).mockClear();
  setPath('/acme/dashboard');
});

afterEach(() => {
  stop();
  vi.useRealTimers();
  delete (document as unknown as Record<string, unknown>).visibilityState;
});

describe('session watch', () => {
  it('checks at once with credentials and no cache, and keeps the session on 500', async () => {
    storeTokens('acc', 'ref');
    const f = fakeFetch(() => json(500, {}));
    stop = startSessionWatch();
    await settle();
    expect(f.sent).toHaveLength(1);
    expect(f.sent[0].url).toBe('http://127.0.0.1:4800/api/auth/session');
    expect(f.sent[0].init).toMatchObject({ credentials: 'include', cache: 'no-store' });
    // Only the status matters; an unread answer would hold its connection until collected.
    expect((await f.fn.mock.results[0].value).bodyUsed).toBe(true);
    await vi.advanceTimersByTimeAsync(60000);
    expect(f.sent).toHaveLength(2);
    expect(getAccessToken()).toBe('acc');
    expect(navigateTo).not.toHaveBeenCalled();
  });

  it.each([
    ['renewed', 200, 'a2'],
    ['refused', 401, null],
  ] as const)('after a 401 from the check, a session whose refresh is %s stays or ends', async (_name, refreshStatus, access) => {
    // The check reads the access token's cookie, which lapses every few minutes while the session lives on.
    storeTokens('acc', 'ref');
    const f = fakeFetch((req) =>
      req.url.endsWith('/api/auth/refresh') ? json(refreshStatus, refreshStatus === 200 ? { access_token: 'a2', refresh_token: 'r2' } : {}) : json(401, {}),
    );
    stop = startSessionWatch();
    await settle(30);
    expect(f.to('/api/auth/refresh')).toHaveLength(1);
    expect(getAccessToken()).toBe(access);
    if (access) expect(navigateTo).not.toHaveBeenCalled();
    else expect(navigateTo).toHaveBeenCalledWith('/login', { replace: false });
  });

  it('signs out at the next check after the server answers 401', async () => {
    storeTokens('acc', 'ref');
    let status = 200;
    const f = fakeFetch(() => json(status, {}));
    stop = startSessionWatch();
    await settle();
    status = 401;
    await vi.advanceTimersByTimeAsync(59999);
    expect(getAccessToken()).toBe('acc');
    await vi.advanceTimersByTimeAsync(1);
    expect(f.to('/api/auth/session')).toHaveLength(2);
    expect(getAccessToken()).toBeNull();
    expect(navigateTo).toHaveBeenCalledWith('/login', { replace: false });
  });

  it('checks again as soon as the page becomes visible', async () => {
    storeOrganizationToken('org');
    const f = fakeFetch(() => json(401, {}));
    localStorage.removeItem('app_access_token');
    stop = startSessionWatch();
    await settle();
    // Nothing stored: nothing asked.
    expect(f.sent).toHaveLength(0);
    storeOrganizationToken('org');
    setVisibility('hidden');
    await settle();
    expect(f.sent).toHaveLength(0);
    setVisibility('visible');
    await settle();
    expect(f.sent).toHaveLength(1);
    expect(localStorage.getItem('app_access_token')).toBeNull();
  });

  it('leaves the session alone when the server cannot be reached', async () => {
    storeTokens('acc', 'ref');
    fakeFetch(() => Promise.reject(new TypeError('Failed to fetch')));
    stop = startSessionWatch();
    await settle();
    expect(getAccessToken()).toBe('acc');
  });

  it('stopping removes the timer and the visibility listener', async () => {
    storeTokens('acc', 'ref');
    const f = fakeFetch(() => json(200, {}));
    startSessionWatch()();
    await settle();
    await vi.advanceTimersByTimeAsync(120000);
    setVisibility('visible');
    await settle();
    expect(f.sent).toHaveLength(1);
  });

  it.each(['Desktop', 'iOS', 'Android'] as const)('never runs on %s', async (platform) => {
    vi.mocked(detectPlatform).mockReturnValueOnce({ platform, os: '', device: '' });
    storeTokens('acc', 'ref');
    const f = fakeFetch(() => json(401, {}));
    stop = startSessionWatch();
    await vi.advanceTimersByTimeAsync(120000);
    setVisibility('visible');
    await settle();
    expect(f.sent).toHaveLength(0);
    expect(getAccessToken()).toBe('acc');
  });
});
