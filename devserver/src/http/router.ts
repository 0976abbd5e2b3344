// A tiny router over node:http: method + path pattern with ":name" segments.
import type { IncomingHttpHeaders, IncomingMessage } from 'node:http';
import { HttpError, type Reply } from './envelope';

export interface Request {
  method: string;
  path: string;
  url: URL;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  params: Record<string, string>;
  raw: IncomingMessage;
  body: Buffer;
  /** Parsed JSON body; answers 400 for a missing or malformed body. */
  json(): unknown;
  /** JSON body when present, otherwise an empty object. */
  jsonOrEmpty(): unknown;
  /** Form-encoded body. */
  form(): URLSearchParams;
  contentType(): string;
  cookie(name: string): string | undefined;
}

export type Handler = (req: Request) => Reply | Promise<Reply>;

export interface RouteOptions {
  /** The handler reads `raw` itself; the listener leaves the body unread (for bodies beyond the JSON limit). */
  streamBody?: boolean;
}

interface Route {
  method: string;
  segments: string[];
  handler: Handler;
  streamBody: boolean;
}

export class Router {
  private routes: Route[] = [];

  add(method: string, pattern: string, handler: Handler, o: RouteOptions = {}): this {
    this.routes.push({ method, segments: pattern.split('/').filter(Boolean), handler, streamBody: !!o.streamBody });
    return this;
  }
  get(p: string, h: Handler) {
    return this.add('GET', p, h);
  }
  post(p: string, h: Handler, o?: RouteOptions) {
    return this.add('POST', p, h, o);
  }
  put(p: string, h: Handler) {
    return this.add('PUT', p, h);
  }
  patch(p: string, h: Handler) {
    return this.add('PATCH', p, h);
  }
  delete(p: string, h: Handler) {
    return this.add('DELETE', p, h);
  }

  /** Every route as method and pattern, in the order they were added. */
  list(): { method: string; pattern: string }[] {
    return this.routes.map((r) => ({ method: r.method, pattern: `/${r.segments.join('/')}` }));
  }

  /** Finds the handler; throws 404 or 405 envelopes when nothing fits. */
  match(method: string, path: string): { handler: Handler; params: Record<string, string>; streamBody: boolean } {
    const parts = path.split('/').filter(Boolean);
    let methodMismatch = false;
    for (const route of this.routes) {
      const params = matchSegments(route.segments, parts);
      if (!params) continue;
      if (route.method !== method && !(method === 'HEAD' && route.method === 'GET')) {
        methodMismatch = true;
        continue;
      }
      return { handler: route.handler, params, streamBody: route.streamBody };
    }
    if (methodMismatch) throw new HttpError(405, `Method ${method} is not allowed on ${path}`);
    throw new HttpError(404, `No such endpoint: ${method} ${path}`);
  }
}

function matchSegments(pattern: string[], parts: string[]): Record<string, string> | null {
  if (pattern.length !== parts.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < pattern.length; i++) {
    const p = pattern[i];
    let part: string;
    try {
      part = decodeURIComponent(parts[i]);
    } catch {
      return null;
    }
    if (p.startsWith(':')) params[p.slice(1)] = part;
    else if (p !== part) return null;
  }
  return params;
}
