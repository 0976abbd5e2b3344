import { beforeEach, describe, expect, it, vi } from 'vitest';
import { navigateTo } from '../shell/navigation';
import { forceSignOut, refreshAccessToken, RefreshRejectedError, RefreshTransientError } from './refresh';
import { getAccessToken, getOrganizationToken, getRefreshToken, storeOrganizationToken, storeTokens } from './store';
import { deferred, fakeFetch, json, setPath, settle } from './testSupport';

vi.mock('../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));

const REFRESH = '/api/auth/refresh';

beforeEach(() => {
  vi.mocked(navigateTo).mockClear();
  setPath('/acme/tickets');
});

describe('refreshAccessToken', () => {
  it('sends one POST for simultaneous callers, with the refresh token as the only member', async () => {
    storeTokens('a1', 'r1');
    storeOrganizationToken('org-old');
    const answer = deferred<Response>();
    const f = fakeFetch(() => answer.promise);
    const calls = [refreshAccessToken(), refreshAccessToken('a1'), refreshAccessToken()];
    await settle();
    answer.resolve(json(200, { access_token: 'a2', refresh_token: 'r2' }));
    expect(await Promise.all(calls)).toEqual(['a2', 'a2', 'a2']);
    expect(f.to(REFRESH)).toHaveLength(1);
    const [req] = f.sent;
    expect(req.method).toBe('POST');
    expect(req.headers.get('Content-Type')).toBe('application/json');
    expect(req.init.credentials).toBe('include');
    expect(JSON.parse(String(req.body))).toEqual({ refresh_token: 'r1' });
    expect([getAccessToken(), getRefreshToken(), getOrganizationToken()]).toEqual(['a2', 'r2', null]);
  });

  it('returns the stored token without a request when the caller saw an older one', async () => {
    storeTokens('a2', 'r2');
    const f = fakeFetch(() => json(500, {}));
    expect(await refreshAccessToken('a1')).toBe('a2');
    expect(f.sent).toHaveLength(0);
  });

  it('starts a new refresh once the previous one has ended', async () => {
    storeTokens('a1', 'r1');
    let n = 1;
    const f = fakeFetch(() => {
      n += 1;
      return json(200, { access_token: `a${n}`, refresh_token: `r${n}` });
    });
    expect(await refreshAccessToken()).toBe('a2');
    expect(await refreshAccessToken()).toBe('a3');
    expect(f.to(REFRESH)).toHaveLength(2);
  });

  it.each([401, 403])('adopts the tokens another window stored while the answer was %i', async (status) => {
    storeTokens('a1', 'r1');
    fakeFetch(() => {
      // The other window wins the rotation while this request is on its way.
      storeTokens('a-other', 'r-other');
      return json(status, { success: false });
    });
    expect(await refreshAccessToken()).toBe('a-other');
    expect(getRefreshToken()).toBe('r-other');
  });

  it.each([
    ['no refresh token', null, RefreshRejectedError, 'no refresh token'],
    ['401', () => json(401, { success: false }), RefreshRejectedError, 'refresh rejected'],
    ['403', () => json(403, {}), RefreshRejectedError, 'refresh rejected'],
    ['network failure', () => Promise.reject(new TypeError('Failed to fetch')), RefreshTransientError, 'network'],
    ['200 without refresh_token', () => json(200, { access_token: 'a2' }), RefreshTransientError, 'malformed refresh response'],
    ['200 with empty access_token', () => json(200, { access_token: '', refresh_token: 'r2' }), RefreshTransientError, 'malformed refresh response'],
    ['200 that is not JSON', () => new Response('<html>', { status: 200 }), RefreshTransientError, 'malformed refresh response'],
    ['502', () => json(502, {}), RefreshTransientError, 'refresh failed with 502'],
  ] as const)('%s fails with its kind and message and leaves the tokens alone', async (_name, answer, kind, message) => {
    if (answer) storeTokens('a1', 'r1');
    else localStorage.setItem('access_token', 'a1');
    const f = fakeFetch(() => (answer ? answer() : json(200, {})));
    const err = await refreshAccessToken().catch((e: unknown) => e);
    expect(err).toBeInstanceOf(kind);
    expect((err as Error).message).toBe(message);
    if (!answer) expect(f.sent).toHaveLength(0);
    expect(getAccessToken()).toBe('a1');
    expect(getRefreshToken()).toBe(answer ? 'r1' : null);
    expect(navigateTo).not.toHaveBeenCalled();
  });
});

describe('forceSignOut', () => {
  it.each(['/login', '/login/help', '/otp', '/otp/verify', '/signup', '/signup/details'])('on %s leaves the tokens and the page alone', async (path) => {
    setPath(path);
    storeTokens('a1', 'r1');
    await forceSignOut();
    expect(getAccessToken()).toBe('a1');
    expect(navigateTo).not.toHaveBeenCalled();
  });

  it('clears the session and goes to "/login" once, however often it is called meanwhile', async () => {
    storeTokens('a1', 'r1');
    localStorage.setItem('acme_organization', JSON.stringify({ id: '1', nick_name: 'acme' }));
    const nav = deferred<undefined>();
    vi.mocked(navigateTo).mockImplementationOnce(() => nav.promise);
    const first = forceSignOut();
    await forceSignOut();
    expect(navigateTo).toHaveBeenCalledTimes(1);
    expect(navigateTo).toHaveBeenCalledWith('/login', { replace: false });
    expect(getAccessToken()).toBeNull();
    expect(localStorage.getItem('acme_organization')).not.toBeNull();
    nav.resolve(undefined);
    await first;
    // The mark is cleared when the navigation has finished.
    storeTokens('a3', 'r3');
    await forceSignOut();
    expect(navigateTo).toHaveBeenCalledTimes(2);
  });

  it('clears the mark when the navigation fails', async () => {
    storeTokens('a1', 'r1');
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.mocked(navigateTo).mockRejectedValueOnce(new Error('blocked'));
    await forceSignOut();
    await forceSignOut();
    expect(navigateTo).toHaveBeenCalledTimes(2);
  });
});
