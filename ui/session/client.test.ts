import { beforeEach, describe, expect, it, vi } from 'vitest';
import { navigateTo } from '../shell/navigation';
import { apiFetch, authFetch, currentBearer, mintOrganizationToken, requestOrganizationId, validateUserDetails, validateUserOrganization } from './client';
import { tokenBelongsToOtherOrganization } from './claims';
import { getAccessToken, getOrganizationToken, getRefreshToken, saveOrganization, storeOrganizationToken, storeTokens } from './store';
import { bearerOf, deferred, fakeFetch, json, jwt, setPath, settle, type Sent } from './testSupport';
import type { OrganizationRecord } from './wire';

vi.mock('../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));

const ACME: OrganizationRecord = { id: 'org-a', name: 'Acme', nick_name: 'acme', server_url: 'http://tenant-a.test/', logo_url: null };
const BETA: OrganizationRecord = { id: 'org-b', name: 'Beta', nick_name: 'beta', server_url: 'http://tenant-b.test', logo_url: null };
const A1 = jwt({ sub: 'u1', n: 1 });
const A2 = jwt({ sub: 'u1', n: 2 });
const ORG_A = jwt({ sub: 'u1', org_id: 'org-a' });
// Minted in a session that has since been renewed.
const STALE_ORG_A = jwt({ sub: 'u1', org_id: 'org-a', n: 1 });
const ORG_B = jwt({ sub: 'u1', org_id: 'org-b' });
const TICKETS = 'http://tenant-a.test/api/tickets?organization_id=org-a';

function path(req: Sent): string {
  return new URL(req.url).pathname;
}

beforeEach(() => {
  vi.mocked(navigateTo).mockClear();
  setPath('/acme/tickets');
  saveOrganization(ACME);
  saveOrganization(BETA);
});

describe('tokenBelongsToOtherOrganization', () => {
  it.each([
    [ORG_A, 'org-a', false],
    [jwt({ org_id: 'ORG-A' }), 'org-a', false],
    [ORG_A, 'ORG-A', false],
    [ORG_A, 'org-b', true],
    [jwt({ sub: 'u1' }), 'org-b', false],
    [jwt({ org_id: '' }), 'org-b', false],
    ['not-a-token', 'org-b', false],
    [ORG_A, null, false],
    [null, 'org-a', false],
  ])('%s against %s → %s', (token, org, expected) => {
    expect(tokenBelongsToOtherOrganization(token, org)).toBe(expected);
  });
});

describe('requestOrganizationId', () => {
  it('takes the trimmed organization_id of the URL, else the route organization', () => {
    expect(requestOrganizationId('http://t/api/x?organization_id=%20org-b%20')).toBe('org-b');
    expect(requestOrganizationId('http://t/api/x?organization_id=')).toBe('org-a');
    expect(requestOrganizationId('http://t/api/x')).toBe('org-a');
    setPath('/unknown/tickets');
    expect(requestOrganizationId('http://t/api/x')).toBeNull();
  });
});

describe('currentBearer', () => {
  it.each([
    ['the organization token of the route organization', ORG_A, true, ORG_A],
    ['the access token when the organization token is of another organization', ORG_B, true, A1],
    ['the access token without an organization token', null, true, A1],
    ['nothing without tokens', null, false, ''],
  ])('%s', (_name, orgToken, signedIn, expected) => {
    if (signedIn) storeTokens(A1, 'r1');
    if (orgToken) storeOrganizationToken(orgToken);
    expect(currentBearer()).toBe(expected);
  });
});

describe('apiFetch', () => {
  it('sends JSON headers and the caller headers, and lets the browser set the multipart type', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch(() => json(200, { success: true }));
    await apiFetch(TICKETS, { method: 'POST', body: '{}', headers: { 'X-Extra': '1', Accept: 'text/plain' } });
    const form = new FormData();
    form.append('content', 'hi');
    await apiFetch(TICKETS, { method: 'POST', body: form });
    expect(f.sent[0].headers.get('Content-Type')).toBe('application/json');
    expect(f.sent[0].headers.get('Accept')).toBe('text/plain');
    expect(f.sent[0].headers.get('X-Extra')).toBe('1');
    expect(bearerOf(f.sent[0])).toBe(A1);
    expect(f.sent[1].headers.get('Content-Type')).toBeNull();
    expect(f.sent[1].body).toBe(form);
  });

  it('keeps and sends an organization token whose org_id is the upper-case id', async () => {
    storeTokens(A1, 'r1');
    const upper = jwt({ org_id: 'ORG-A' });
    storeOrganizationToken(upper);
    const f = fakeFetch(() => json(200, {}));
    await apiFetch(TICKETS);
    expect(bearerOf(f.sent[0])).toBe(upper);
    expect(getOrganizationToken()).toBe(upper);
  });

  it('deletes the organization token of another organization and sends the access token', async () => {
    storeTokens(A1, 'r1');
    storeOrganizationToken(ORG_A);
    const f = fakeFetch(() => json(200, {}));
    await apiFetch('http://tenant-b.test/api/tickets?organization_id=org-b');
    expect(bearerOf(f.sent[0])).toBe(A1);
    expect(getOrganizationToken()).toBeNull();
  });

  it('sends no Authorization without the token pair', async () => {
    localStorage.setItem('access_token', A1);
    const f = fakeFetch(() => json(200, {}));
    await apiFetch(TICKETS);
    expect(f.sent[0].headers.has('Authorization')).toBe(false);
  });

  it('on simultaneous 401 answers refreshes once, mints once and retries each request once', async () => {
    storeTokens(A1, 'r1');
    const refresh = deferred<Response>();
    const f = fakeFetch((req) => {
      switch (path(req)) {
        case '/api/auth/refresh':
          return refresh.promise;
        case '/api/auth/validate-user-details':
          return bearerOf(req) === A2 ? json(200, { success: true, token: ORG_A }) : json(401, {});
        default:
          return bearerOf(req) === ORG_A ? json(200, { success: true, n: req.url }) : json(401, { success: false });
      }
    });
    const urls = [TICKETS, `${TICKETS}&page=2`, 'http://tenant-a.test/api/dashboard?organization_id=org-a'];
    const answers = Promise.all(urls.map((u) => apiFetch(u)));
    await settle();
    refresh.resolve(json(200, { access_token: A2, refresh_token: 'r2' }));
    const results = await answers;
    expect(results.map((r) => r.status)).toEqual([200, 200, 200]);
    expect(f.to('/api/auth/refresh')).toHaveLength(1);
    expect(f.to('/api/auth/validate-user-details')).toHaveLength(1);
    expect(f.to('/api/auth/validate-user-details')[0].url).toBe('http://tenant-a.test/api/auth/validate-user-details?organization_id=org-a');
    const tenant = f.sent.filter((r) => !path(r).startsWith('/api/auth/'));
    expect(tenant).toHaveLength(6);
    for (const u of urls) {
      const tries = tenant.filter((r) => r.url === u);
      expect(tries.map(bearerOf)).toEqual([A1, ORG_A]);
    }
    expect([getAccessToken(), getRefreshToken(), getOrganizationToken()]).toEqual([A2, 'r2', ORG_A]);
  });

  it('replaces a refused organization token with the access token another tab already renewed, without refreshing', async () => {
    // The other tab's renewal reached this one's storage before its new organization token did.
    storeTokens(A2, 'r2');
    storeOrganizationToken(STALE_ORG_A);
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/refresh') return json(200, { access_token: 'a3', refresh_token: 'r3' });
      if (path(req) === '/api/auth/validate-user-details') return bearerOf(req) === A2 ? json(200, { success: true, token: ORG_A }) : json(401, {});
      return bearerOf(req) === ORG_A ? json(200, {}) : json(401, {});
    });
    expect((await apiFetch(TICKETS)).status).toBe(200);
    expect(f.to('/api/auth/refresh')).toHaveLength(0);
    expect(f.to('/api/tickets').map(bearerOf)).toEqual([STALE_ORG_A, ORG_A]);
    expect([getAccessToken(), getRefreshToken(), getOrganizationToken()]).toEqual([A2, 'r2', ORG_A]);
  });

  it('does not refresh again for a 401 that arrives after another request refreshed', async () => {
    storeTokens(A1, 'r1');
    const late = deferred<Response>();
    let tenantCalls = 0;
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/refresh') return json(200, { access_token: A2, refresh_token: 'r2' });
      if (path(req) === '/api/auth/validate-user-details') return json(403, { success: false });
      tenantCalls += 1;
      if (tenantCalls === 2) return late.promise;
      return bearerOf(req) === A2 ? json(200, {}) : json(401, {});
    });
    const first = apiFetch(TICKETS);
    const second = apiFetch(`${TICKETS}&page=2`);
    expect((await first).status).toBe(200);
    late.resolve(json(401, {}));
    expect((await second).status).toBe(200);
    expect(f.to('/api/auth/refresh')).toHaveLength(1);
  });

  it('returns the second 401 when the retry is refused again', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/refresh') return json(200, { access_token: A2, refresh_token: 'r2' });
      if (path(req) === '/api/auth/validate-user-details') return json(403, {});
      return json(401, { message: bearerOf(req) === A2 ? 'second' : 'first' });
    });
    const res = await apiFetch(TICKETS);
    expect(res.status).toBe(401);
    expect(await res.json()).toEqual({ message: 'second' });
    expect(f.to('/api/tickets')).toHaveLength(2);
    expect(f.to('/api/auth/refresh')).toHaveLength(1);
  });

  it('without a refresh token returns the 401 unchanged and signs nobody out', async () => {
    localStorage.setItem('access_token', A1);
    const f = fakeFetch(() => json(401, { message: 'no' }));
    const res = await apiFetch(TICKETS);
    expect(res.status).toBe(401);
    expect(f.sent).toHaveLength(1);
    expect(getAccessToken()).toBe(A1);
    expect(navigateTo).not.toHaveBeenCalled();
  });

  it('signs out and returns the first 401 when the refresh is refused', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => (path(req) === '/api/auth/refresh' ? json(401, {}) : json(401, { message: 'first' })));
    const res = await apiFetch(TICKETS);
    expect(await res.json()).toEqual({ message: 'first' });
    await settle();
    expect(navigateTo).toHaveBeenCalledWith('/login', { replace: false });
    expect(getAccessToken()).toBeNull();
    expect(f.to('/api/tickets')).toHaveLength(1);
  });

  it('keeps the session and returns the first 401 when the refresh fails for a passing reason', async () => {
    storeTokens(A1, 'r1');
    fakeFetch((req) => (path(req) === '/api/auth/refresh' ? json(503, {}) : json(401, { message: 'first' })));
    const res = await apiFetch(TICKETS);
    expect(await res.json()).toEqual({ message: 'first' });
    await settle();
    expect(navigateTo).not.toHaveBeenCalled();
    expect(getTokensPair()).toEqual([A1, 'r1']);
  });

  it('retries with the access token when no organization token can be minted after a refresh', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/refresh') return json(200, { access_token: A2, refresh_token: 'r2' });
      if (path(req) === '/api/auth/validate-user-details') return json(403, {});
      return bearerOf(req) === A2 ? json(200, {}) : json(401, {});
    });
    expect((await apiFetch(TICKETS)).status).toBe(200);
    expect(f.to('/api/tickets').map(bearerOf)).toEqual([A1, A2]);
  });

  it('returns a 403 without a retry while an organization token is stored', async () => {
    storeTokens(A1, 'r1');
    storeOrganizationToken(ORG_A);
    const f = fakeFetch(() => json(403, { message: 'denied' }));
    const res = await apiFetch(TICKETS);
    expect(res.status).toBe(403);
    expect(f.sent).toHaveLength(1);
  });

  it('on a 403 without an organization token mints one and retries once with it', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/validate-user-details') return json(200, { token: ORG_A });
      return bearerOf(req) === ORG_A ? json(200, { ok: 1 }) : json(403, {});
    });
    const res = await apiFetch(TICKETS);
    expect(res.status).toBe(200);
    expect(f.to('/api/tickets').map(bearerOf)).toEqual([A1, ORG_A]);
    expect(bearerOf(f.to('/api/auth/validate-user-details')[0])).toBe(A1);
    expect(getOrganizationToken()).toBe(ORG_A);
  });

  it('does not retry a 403 with a minted token of another organization than the request one', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => (path(req) === '/api/auth/validate-user-details' ? json(200, { token: ORG_A }) : json(403, {})));
    const res = await apiFetch('http://tenant-b.test/api/tickets?organization_id=org-b');
    expect(res.status).toBe(403);
    expect(f.to('/api/tickets')).toHaveLength(1);
  });

  it('lets network errors and aborts reach the caller', async () => {
    storeTokens(A1, 'r1');
    fakeFetch(() => Promise.reject(new DOMException('aborted', 'AbortError')));
    await expect(apiFetch(TICKETS, { signal: AbortSignal.abort() })).rejects.toThrow('aborted');
  });
});

function getTokensPair() {
  return [getAccessToken(), getRefreshToken()];
}

describe('authFetch', () => {
  it('sends the access token (never the organization token) with credentials to the auth base', async () => {
    storeTokens(A1, 'r1');
    storeOrganizationToken(ORG_A);
    const f = fakeFetch(() => json(200, { data: {} }));
    await authFetch('/api/auth/user');
    const [req] = f.sent;
    expect(req.url).toBe('http://127.0.0.1:4800/api/auth/user');
    expect(bearerOf(req)).toBe(A1);
    expect(req.init.credentials).toBe('include');
    expect(req.headers.get('Content-Type')).toBe('application/json');
    expect(req.headers.get('Accept')).toBe('application/json');
  });

  it('refreshes a 401 once and returns the retried answer', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/refresh') return json(200, { access_token: A2, refresh_token: 'r2' });
      return bearerOf(req) === A2 ? json(200, { ok: true }) : json(401, {});
    });
    const res = await authFetch('/api/auth/user');
    expect(res.status).toBe(200);
    expect(f.to('/api/auth/user').map(bearerOf)).toEqual([A1, A2]);
  });

  it('returns the first answer and signs out when the refresh is refused', async () => {
    storeTokens(A1, 'r1');
    fakeFetch((req) => (path(req) === '/api/auth/refresh' ? json(403, {}) : json(401, { first: true })));
    const res = await authFetch('/api/auth/user');
    expect(await res.json()).toEqual({ first: true });
    await settle();
    expect(navigateTo).toHaveBeenCalledWith('/login', { replace: false });
  });

  it('leaves the content type of form data to the browser', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch(() => json(200, {}));
    await authFetch('/api/organization/org-a/logo', { method: 'POST', body: new FormData() });
    expect(f.sent[0].headers.get('Content-Type')).toBeNull();
  });
});

describe('organization tokens', () => {
  it('mints once for simultaneous callers and stores the token', async () => {
    storeTokens(A1, 'r1');
    const answer = deferred<Response>();
    const f = fakeFetch(() => answer.promise);
    const calls = [mintOrganizationToken(), mintOrganizationToken(A1, 'beta'), mintOrganizationToken()];
    await settle();
    answer.resolve(json(200, { token: ORG_A }));
    expect(await Promise.all(calls)).toEqual([ORG_A, ORG_A, ORG_A]);
    expect(f.sent).toHaveLength(1);
    expect(f.sent[0].headers.get('Accept')).toBe('application/json');
    expect(getOrganizationToken()).toBe(ORG_A);
  });

  it.each([
    ['no record for the nickname', () => mintOrganizationToken(A1, 'ghost')],
    ['a record without server_url', () => (saveOrganization({ ...ACME, nick_name: 'bare', server_url: '' }), mintOrganizationToken(A1, 'bare'))],
    ['no access token', () => (localStorage.removeItem('access_token'), mintOrganizationToken())],
  ])('answers nothing without a request for %s', async (_name, call) => {
    storeTokens(A1, 'r1');
    const f = fakeFetch(() => json(200, { token: ORG_A }));
    expect(await call()).toBeNull();
    expect(f.sent).toHaveLength(0);
  });

  it.each([
    ['a refusal', () => json(403, { message: 'not a member' })],
    ['a 2xx without token', () => json(200, { token: '' })],
    ['a body that is not JSON', () => new Response('oops', { status: 200 })],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('answers nothing and never throws on %s', async (_name, answer) => {
    storeTokens(A1, 'r1');
    fakeFetch(answer);
    expect(await mintOrganizationToken()).toBeNull();
    expect(getOrganizationToken()).toBeNull();
  });

  it('shares one validate-user-details call per organization id, not across ids', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => json(200, { token: new URL(req.url).searchParams.get('organization_id') === 'org-a' ? ORG_A : ORG_B }));
    const [a, a2, b] = await Promise.all([validateUserDetails(ACME, A1), validateUserDetails(ACME), validateUserDetails(BETA, A1)]);
    expect([a.body?.token, a2.body?.token, b.body?.token]).toEqual([ORG_A, ORG_A, ORG_B]);
    expect(f.sent.map((r) => r.url)).toEqual([
      'http://tenant-a.test/api/auth/validate-user-details?organization_id=org-a',
      'http://tenant-b.test/api/auth/validate-user-details?organization_id=org-b',
    ]);
  });

  it('answers 401 without a body and sends nothing when there is no access token', async () => {
    const f = fakeFetch(() => json(200, { token: ORG_A }));
    expect(await validateUserDetails(ACME)).toEqual({ status: 401, body: null });
    expect(f.sent).toHaveLength(0);
  });

  it('refreshes a 401 once and sends again with the new access token', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/refresh') return json(200, { access_token: A2, refresh_token: 'r2' });
      return bearerOf(req) === A2 ? json(200, { token: ORG_A }) : json(401, {});
    });
    const result = await validateUserDetails(ACME, A1);
    expect(result.status).toBe(200);
    expect(f.to('/api/auth/validate-user-details').map(bearerOf)).toEqual([A1, A2]);
    expect(getOrganizationToken()).toBe(ORG_A);
  });

  it('validateUserOrganization answers the tenant answer as a JSON response', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch(() => json(200, { success: true, token: ORG_B }));
    const res = await validateUserOrganization('acme', 'org-b');
    expect(f.sent[0].url).toBe('http://tenant-a.test/api/auth/validate-user-details?organization_id=org-b');
    expect(res.status).toBe(200);
    expect(res.headers.get('Content-Type')).toBe('application/json');
    expect(await res.json()).toEqual({ success: true, token: ORG_B });
    expect(getOrganizationToken()).toBe(ORG_B);
  });

  it('validateUserOrganization passes a refusal on and signs out on a refused refresh', async () => {
    storeTokens(A1, 'r1');
    fakeFetch(() => json(403, { success: false, message: 'not a member' }));
    const refused = await validateUserOrganization('acme', 'org-b');
    expect([refused.status, await refused.json()]).toEqual([403, { success: false, message: 'not a member' }]);

    fakeFetch((req) => (path(req) === '/api/auth/refresh' ? json(401, {}) : json(401, {})));
    const res = await validateUserOrganization('acme', 'org-b');
    expect(res.status).toBe(401);
    expect(await res.text()).toBe('');
    await settle();
    expect(navigateTo).toHaveBeenCalledWith('/login', { replace: false });
  });

  it('validateUserOrganization throws "Organization not found" without a record', async () => {
    await expect(validateUserOrganization('ghost', 'org-a')).rejects.toThrow('Organization not found');
  });
});
