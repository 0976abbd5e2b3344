// Test helpers of the session: tokens with chosen claims and a fake fetch
// that records every request. Never the network.
import { vi } from 'vitest';

function b64url(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** An unsigned token carrying `claims`. */
export function jwt(claims: Record<string, unknown>): string {
  return `${b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }))}.${b64url(JSON.stringify(claims))}.sig`;
}

export interface Sent {
  url: string;
  method: string;
  headers: Headers;
  body: string | FormData | null;
  init: RequestInit;
}

export type Handler = (req: Sent) => Response | Promise<Response>;

export function json(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

/** Replaces fetch; `sent` lists every request in order. */
export function fakeFetch(handler: Handler) {
  const sent: Sent[] = [];
  const fn = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    const body = init.body == null ? null : init.body instanceof FormData ? init.body : String(init.body);
    const req: Sent = { url, method: (init.method ?? 'GET').toUpperCase(), headers: new Headers(init.headers), body, init };
    sent.push(req);
    return handler(req);
  });
  vi.stubGlobal('fetch', fn);
  return {
    sent,
    fn,
    to(path: string): Sent[] {
      return sent.filter((r) => new URL(r.url).pathname === path);
    },
  };
}

/** A promise with its resolver, to hold an answer back. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

export function bearerOf(req: Sent): string | null {
  const h = req.headers.get('Authorization');
  return h ? h.replace(/^Bearer /, '') : null;
}

/** Moves the page to `path` without a navigation. */
export function setPath(path: string): void {
  window.history.replaceState(null, '', path);
}

/** Lets pending promise callbacks run. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await Promise.resolve();
}
