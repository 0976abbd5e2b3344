// Turns a Router into a node:http request listener: body reading, CORS,
// injected faults, envelopes for errors.
import type { IncomingMessage, ServerResponse } from 'node:http';
import { HttpError, type Reply } from './envelope';
import { corsHeaders, PREFLIGHT_HEADERS } from './cors';
import type { Request, Router } from './router';

const MAX_BODY = 2 * 1024 * 1024;

export interface FaultSource {
  /** A status to answer instead of handling the request, when a fault is armed for it. */
  take(server: string, method: string, path: string): number | null;
}

export interface ListenerOptions {
  name: string;
  router: Router;
  allowedOrigins: ReadonlySet<string>;
  faults?: FaultSource;
  /** Holds requests while a test has stalled the server (test controls pass). */
  stall?: { wait(): Promise<void>; readonly active: boolean };
  log?: (line: string) => void;
  /** Runs after each answered write (rights and sessions may have changed). */
  afterWrite?: () => void;
}

const READS = new Set(['GET', 'HEAD', 'OPTIONS']);

function readBody(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on('data', (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new HttpError(413, 'The request body is too large'));
        req.resume();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function parseCookies(header: string | undefined): Map<string, string> {
  const map = new Map<string, string>();
  if (!header) return map;
  for (const part of header.split(';')) {
    const i = part.indexOf('=');
    if (i < 0) continue;
    const k = part.slice(0, i).trim();
    const v = part.slice(i + 1).trim();
    try {
      map.set(k, decodeURIComponent(v));
    } catch {
      map.set(k, v);
    }
  }
  return map;
}

export function makeRequest(raw: IncomingMessage, url: URL, body: Buffer, params: Record<string, string>): Request {
  let cookies: Map<string, string> | undefined;
  const contentType = () => (raw.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
  const parseJson = (): unknown => {
    if (body.length === 0) throw new HttpError(400, 'A JSON request body is required');
    const ct = contentType();
    if (ct !== '' && ct !== 'application/json' && !ct.endsWith('+json'))
      throw new HttpError(415, `Expected a JSON body (content type application/json), got ${ct}`);
    try {
      return JSON.parse(body.toString('utf8'));
    } catch (e) {
      throw new HttpError(400, `Malformed JSON body: ${(e as Error).message}`);
    }
  };
  return {
    method: raw.method ?? 'GET',
    path: url.pathname,
    url,
    query: url.searchParams,
    headers: raw.headers,
    params,
    raw,
    body,
    json: parseJson,
    jsonOrEmpty: () => (body.length === 0 ? {} : parseJson()),
    form: () => {
      const ct = contentType();
      if (ct !== 'application/x-www-form-urlencoded') throw new HttpError(415, 'Expected a form body (content type application/x-www-form-urlencoded)');
      return new URLSearchParams(body.toString('utf8'));
    },
    contentType,
    cookie: (name) => {
      cookies ??= parseCookies(raw.headers.cookie);
      return cookies.get(name);
    },
  };
}

function send(res: ServerResponse, reply: Reply, extra: Record<string, string> | null, head: boolean) {
  const headers: Record<string, string | string[]> = { 'Cache-Control': 'no-store', ...(extra ?? {}), ...(reply.headers ?? {}) };
  let payload: Buffer | undefined;
  if (reply.json !== undefined) {
    payload = Buffer.from(JSON.stringify(reply.json));
    headers['Content-Type'] = 'application/json; charset=utf-8';
  } else if (reply.html !== undefined) {
    payload = Buffer.from(reply.html);
    headers['Content-Type'] = 'text/html; charset=utf-8';
    headers['X-Frame-Options'] = 'DENY';
    headers['Content-Security-Policy'] ??= "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; frame-ancestors 'none'; base-uri 'none'";
  } else if (reply.body !== undefined) {
    payload = reply.body;
    headers['Content-Type'] = reply.contentType ?? 'application/octet-stream';
  }
  headers['X-Content-Type-Options'] = 'nosniff';
  if (payload) headers['Content-Length'] = String(payload.length);
  res.writeHead(reply.status, headers);
  res.end(head ? undefined : payload);
}

export function createListener(opts: ListenerOptions) {
  const log = opts.log ?? (() => {});
  return async (raw: IncomingMessage, res: ServerResponse) => {
    const origin = typeof raw.headers.origin === 'string' ? raw.headers.origin : undefined;
    const cors = corsHeaders(origin, opts.allowedOrigins);
    const method = raw.method ?? 'GET';
    let url: URL;
    try {
      url = new URL(raw.url ?? '/', 'http://devserver.invalid');
    } catch {
      send(res, { status: 400, json: { success: false, message: 'Malformed request URL' } }, cors, false);
      return;
    }
    if (method === 'OPTIONS') {
      if (!cors) {
        send(res, { status: 403, json: { success: false, message: 'Origin not allowed' } }, null, false);
      } else {
        send(res, { status: 204 }, { ...cors, ...PREFLIGHT_HEADERS }, false);
      }
      return;
    }
    if (opts.stall?.active && !url.pathname.startsWith('/__test__/')) await opts.stall.wait();
    try {
      const faulty = opts.faults?.take(opts.name, method, url.pathname);
      if (faulty !== null && faulty !== undefined) {
        raw.resume();
        send(res, { status: faulty, json: { success: false, message: `Injected failure (${faulty})` } }, cors, false);
        return;
      }
      const { handler, params, streamBody } = opts.router.match(method, url.pathname);
      const body = streamBody ? Buffer.alloc(0) : await readBody(raw);
      const reply = await handler(makeRequest(raw, url, body, params));
      send(res, reply, cors, method === 'HEAD');
    } catch (e) {
      if (e instanceof HttpError) {
        send(res, { status: e.status, json: { success: false, message: e.message, ...e.extra } }, cors, false);
      } else {
        log(`[${opts.name}] ${method} ${url.pathname} failed: ${(e as Error)?.stack ?? String(e)}`);
        send(res, { status: 500, json: { success: false, message: 'Internal server error' } }, cors, false);
      }
    }
    // Also after a refusal: some (a reused refresh token) still end a session.
    if (!READS.has(method)) opts.afterWrite?.();
  };
}
