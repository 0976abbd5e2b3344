import { beforeEach, describe, expect, it, vi } from 'vitest';
import { navigateTo } from '../shell/navigation';
import { chatUploadRequest, sendDetached, whatsappWebhookRequest } from './outside';
import { getAccessToken, getOrganizationToken, saveOrganization, storeOrganizationToken, storeTokens } from './store';
import { bearerOf, fakeFetch, json, jwt, setPath, settle, type Sent } from './testSupport';

vi.mock('../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));

const A1 = jwt({ sub: 'u1', n: 1 });
const A2 = jwt({ sub: 'u1', n: 2 });
const ORG_A = jwt({ org_id: 'org-a', n: 1 });
const ORG_A2 = jwt({ org_id: 'org-a', n: 2 });

function path(req: Sent) {
  return new URL(req.url).pathname;
}

beforeEach(() => {
  vi.mocked(navigateTo).mockClear();
  setPath('/acme/tickets/t1');
  saveOrganization({ id: 'org-a', name: 'Acme', nick_name: 'acme', server_url: 'http://tenant-a.test' });
});

describe('chat upload', () => {
  it('sends the form with the chosen bearer and no JSON content type', async () => {
    storeTokens(A1, 'r1');
    storeOrganizationToken(ORG_A);
    const f = fakeFetch(() => json(200, { success: true }));
    const form = new FormData();
    form.append('content', 'File Attachment');
    await chatUploadRequest('acme', 't 1', form);
    expect(f.sent[0].url).toBe('http://tenant-a.test/api/chat/t%201/upload');
    expect(f.sent[0].body).toBe(form);
    expect(f.sent[0].headers.get('Content-Type')).toBeNull();
    expect(bearerOf(f.sent[0])).toBe(ORG_A);
  });

  it('on 401 refreshes, re-mints for the upload nickname and retries once with the new token', async () => {
    storeTokens(A1, 'r1');
    storeOrganizationToken(ORG_A);
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/refresh') return json(200, { access_token: A2, refresh_token: 'r2' });
      if (path(req) === '/api/auth/validate-user-details') return json(200, { token: ORG_A2 });
      return json(401, {});
    });
    setPath('/');
    const res = await chatUploadRequest('acme', 't1', new FormData());
    expect(res.status).toBe(401);
    expect(f.to('/api/chat/t1/upload').map(bearerOf)).toEqual([ORG_A, ORG_A2]);
    expect(bearerOf(f.to('/api/auth/validate-user-details')[0])).toBe(A2);
  });

  it('on 403 without an organization token mints one and retries once', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/validate-user-details') return json(200, { token: ORG_A });
      return bearerOf(req) === ORG_A ? json(200, {}) : json(403, {});
    });
    expect((await chatUploadRequest('acme', 't1', new FormData())).status).toBe(200);
    expect(f.to('/api/chat/t1/upload')).toHaveLength(2);
  });

  it('returns the first answer and signs out when the refresh is refused', async () => {
    storeTokens(A1, 'r1');
    fakeFetch((req) => (path(req) === '/api/auth/refresh' ? json(401, {}) : json(401, { first: true })));
    const res = await chatUploadRequest('acme', 't1', new FormData());
    expect(await res.json()).toEqual({ first: true });
    await settle();
    expect(getAccessToken()).toBeNull();
    expect(navigateTo).toHaveBeenCalledWith('/login', { replace: false });
  });

  it('throws "Organization not found" for an unknown nickname', async () => {
    await expect(chatUploadRequest('ghost', 't1', new FormData())).rejects.toThrow('Organization not found');
  });
});

describe('WhatsApp webhook administration', () => {
  it.each([
    [{ kind: 'status' } as const, 'GET', 'http://tenant-a.test/api/admin/whatsapp/webhook'],
    [{ kind: 'subscribe' } as const, 'POST', 'http://tenant-a.test/api/admin/whatsapp/webhook/subscribe'],
    [{ kind: 'events' } as const, 'GET', 'http://tenant-a.test/api/admin/whatsapp/webhook/events?limit=20'],
    [{ kind: 'events', limit: 5 } as const, 'GET', 'http://tenant-a.test/api/admin/whatsapp/webhook/events?limit=5'],
  ])('%j → %s %s with the access token, never the organization token', async (call, method, url) => {
    storeTokens(A1, 'r1');
    storeOrganizationToken(ORG_A);
    const f = fakeFetch(() => json(200, {}));
    await whatsappWebhookRequest('acme', call);
    expect([f.sent[0].method, f.sent[0].url, bearerOf(f.sent[0]), f.sent[0].headers.get('Accept')]).toEqual([method, url, A1, 'application/json']);
  });

  it('refreshes a 401 once and keeps the organization token out of it', async () => {
    storeTokens(A1, 'r1');
    const f = fakeFetch((req) => {
      if (path(req) === '/api/auth/refresh') return json(200, { access_token: A2, refresh_token: 'r2' });
      return json(401, {});
    });
    const res = await whatsappWebhookRequest('acme', { kind: 'status' });
    expect(res.status).toBe(401);
    expect(f.to('/api/admin/whatsapp/webhook').map(bearerOf)).toEqual([A1, A2]);
    expect(f.to('/api/auth/validate-user-details')).toHaveLength(0);
    expect(getOrganizationToken()).toBeNull();
  });
});

describe('detached sends', () => {
  it('survive leaving the page and swallow failures', async () => {
    const f = fakeFetch(() => Promise.reject(new TypeError('Failed to fetch')));
    sendDetached('http://tenant-a.test/api/devices/unregister', { method: 'POST', body: '{}' });
    await settle();
    expect(f.sent[0].init.keepalive).toBe(true);
  });
});
