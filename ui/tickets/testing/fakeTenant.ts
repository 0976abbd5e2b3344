// A fake tenant server behind a stubbed fetch, for unit tests of ticket code.
import { vi } from 'vitest';

export const NICK = 'acme';
export const ORG_ID = 'org-1';
export const SERVER = 'http://127.0.0.1:4801';

export interface FakeRequest {
  method: string;
  url: URL;
  path: string;
  body: unknown;
}

export type FakeReply = { status?: number; body?: unknown };
export type FakeHandler = (req: FakeRequest) => FakeReply | Promise<FakeReply> | undefined;

/** Stores the workspace's organization record and a signed-in session. */
export function seedSession(): void {
  localStorage.setItem(`${NICK}_organization`, JSON.stringify({ id: ORG_ID, name: 'Acme', nick_name: NICK, server_url: SERVER, logo_url: null }));
  localStorage.setItem('access_token', 'header.eyJ1c2VyX2lkIjoidTEifQ.sig');
  localStorage.setItem('refresh_token', 'refresh-1');
}

/**
 * Replaces fetch. The handler answers by request; unanswered requests get a
 * 404. Permission checks pass as owner unless the handler answers them.
 */
export function fakeTenant(handler: FakeHandler) {
  const requests: FakeRequest[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(input instanceof Request ? input.url : String(input));
    const method = (init?.method ?? (input instanceof Request ? input.method : 'GET')).toUpperCase();
    const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
    if (signal?.aborted) throw new DOMException('The operation was aborted.', 'AbortError');
    let body: unknown;
    if (typeof init?.body === 'string') body = JSON.parse(init.body);
    const req: FakeRequest = { method, url, path: url.pathname, body };
    requests.push(req);
    let reply = await handler(req);
    if (!reply && req.path === '/api/permissions/me') reply = { body: { success: true, data: { permissions: [], is_owner: true } } };
    const { status = 200, body: out = {} } = reply ?? { status: 404, body: { success: false, message: 'Not found' } };
    return new Response(JSON.stringify(out), { status, headers: { 'Content-Type': 'application/json' } });
  });
  vi.stubGlobal('fetch', fetchMock);
  return {
    requests,
    /** Requests other than permission checks. */
    calls: () => requests.filter((r) => r.path !== '/api/permissions/me'),
  };
}
