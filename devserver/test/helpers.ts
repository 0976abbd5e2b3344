import { createHash, randomBytes } from 'node:crypto';
import WebSocket from 'ws';
import { startDevServer, type DevServer, type DevServerOptions } from '../src/server';
import { signInTokens } from '../src/testing/signIn';

export const NATIVE_REDIRECT = 'io.omberly.tavrix://oauth/callback';
export const WEB_REDIRECT = 'http://127.0.0.1:5173/auth/callback';
export const PASSWORD = 'test-password-1';

export async function start(options: DevServerOptions = {}): Promise<DevServer> {
  return startDevServer({ memory: true, test: true, authPort: 0, tenantPorts: [0, 0], demoPassword: PASSWORD, log: () => {}, ...options });
}

export function pkce() {
  const verifier = randomBytes(32).toString('base64url');
  return { verifier, challenge: createHash('sha256').update(verifier).digest('base64url') };
}

export function authorizeQuery(challenge: string, redirect = NATIVE_REDIRECT, state = 'st-' + randomBytes(6).toString('hex')) {
  return new URLSearchParams({
    response_type: 'code',
    client_id: 'tavrix-front',
    redirect_uri: redirect,
    state,
    scope: 'openid profile',
    code_challenge: challenge,
    code_challenge_method: 'S256',
  });
}

/** Signs in on the authorization page and answers the code from the redirect. */
export async function getCode(s: DevServer, challenge: string, o: { username?: string; password?: string; redirect?: string } = {}) {
  const params = authorizeQuery(challenge, o.redirect);
  params.set('username', o.username ?? 'demo');
  params.set('password', o.password ?? PASSWORD);
  const res = await fetch(`${s.authUrl}/oauth/authorize`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: params,
    redirect: 'manual',
  });
  if (res.status !== 302) throw new Error(`authorize answered ${res.status}: ${await res.text()}`);
  const location = new URL(res.headers.get('location')!);
  if (location.searchParams.get('state') !== params.get('state')) throw new Error('state not echoed');
  return location.searchParams.get('code')!;
}

export async function exchange(s: DevServer, code: string, verifier: string, redirect = NATIVE_REDIRECT) {
  const res = await fetch(`${s.authUrl}/oauth/token`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ grant_type: 'authorization_code', code, redirect_uri: redirect, client_id: 'tavrix-front', code_verifier: verifier }),
  });
  return { status: res.status, body: (await res.json()) as Record<string, any> };
}

export function signIn(s: DevServer, username = 'demo') {
  return signInTokens(s.authUrl, { username, password: PASSWORD });
}

export async function call(url: string, o: { method?: string; token?: string; body?: unknown; raw?: string; headers?: Record<string, string> } = {}) {
  const headers: Record<string, string> = { Accept: 'application/json', ...(o.headers ?? {}) };
  if (o.token) headers.Authorization = `Bearer ${o.token}`;
  let body: string | undefined;
  if (o.raw !== undefined) {
    body = o.raw;
    headers['Content-Type'] ??= 'application/json';
  } else if (o.body !== undefined) {
    body = JSON.stringify(o.body);
    headers['Content-Type'] = 'application/json';
  }
  const res = await fetch(url, { method: o.method ?? (body ? 'POST' : 'GET'), headers, body });
  const text = await res.text();
  let json: any = null;
  try {
    json = JSON.parse(text);
  } catch {
    json = null;
  }
  return { status: res.status, body: json, headers: res.headers };
}

export async function directory(s: DevServer, access: string) {
  const r = await call(`${s.authUrl}/api/organization/app/6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10`, { token: access });
  return r.body.data as { id: string; nick_name: string; server_url: string }[];
}

export async function orgToken(serverUrl: string, orgId: string, access: string) {
  const r = await call(`${serverUrl}/api/auth/validate-user-details?organization_id=${orgId}`, { token: access });
  return r.body.token as string;
}

export function claims(token: string): Record<string, any> {
  return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}

export type Org = { id: string; server_url: string };

/**
 * devserver with the demo user signed in, and demo's organization tokens for
 * northwind, which demo owns, and harbor, where demo is an agent.
 */
export async function startAsDemo(options: DevServerOptions = {}) {
  const s = await start(options);
  const t = await signIn(s);
  const orgs = await directory(s, t.access);
  const nw = orgs.find((o) => o.nick_name === 'northwind')!;
  const hb = orgs.find((o) => o.nick_name === 'harbor')!;
  const nwToken = await orgToken(nw.server_url, nw.id, t.access);
  const hbToken = await orgToken(hb.server_url, hb.id, t.access);
  return { s, access: t.access, nw, hb, nwToken, hbToken };
}

/**
 * Calls as any seeded user: each user's token for an organization is fetched once and kept.
 * `server` is read at call time, so the fixture can be made before the server starts.
 */
export function asUsers(server: () => DevServer) {
  const tokens: Record<string, string> = {};
  const as = async (username: string, org: Org) => {
    const key = `${username}@${org.id}`;
    tokens[key] ??= await orgToken(org.server_url, org.id, (await signIn(server(), username)).access);
    return tokens[key];
  };
  const api = async (who: string, org: Org, path: string, o: Parameters<typeof call>[1] = {}) =>
    call(`${org.server_url}${path}`, { token: await as(who, org), ...o });
  return { as, api };
}

/** A call on one organization's tenant API, the organization's id added to the query. */
export function orgCall(org: Org, token: string, path: string, o: Parameters<typeof call>[1] = {}) {
  return call(`${org.server_url}${path}${path.includes('?') ? '&' : '?'}organization_id=${org.id}`, { token, ...o });
}

export interface ChatSocket {
  ws: WebSocket;
  /** The next frame in order; with `ms`, null when none comes within that time. */
  next(ms?: number): Promise<any>;
}

/** A ticket's conversation socket, open; a refused upgrade rejects with its status. */
export function openChatSocket(serverUrl: string, ticket: string, token: string): Promise<ChatSocket> {
  const ws = new WebSocket(`${serverUrl.replace(/^http/, 'ws')}/api/chat/${ticket}/ws?token=${encodeURIComponent(token)}`);
  const queue: any[] = [];
  const waiting: ((v: any) => void)[] = [];
  ws.on('message', (d) => {
    const v = JSON.parse(d.toString());
    const w = waiting.shift();
    if (w) w(v);
    else queue.push(v);
  });
  const next = (ms?: number) =>
    queue.length
      ? Promise.resolve(queue.shift())
      : new Promise((r) => {
          waiting.push(r);
          if (ms === undefined) return;
          setTimeout(() => {
            const i = waiting.indexOf(r);
            if (i >= 0) waiting.splice(i, 1);
            r(null);
          }, ms);
        });
  return new Promise((resolve, reject) => {
    ws.on('unexpected-response', (_req, res) => reject(new Error(`refused ${res.statusCode}`)));
    ws.on('error', reject);
    ws.on('open', () => resolve({ ws, next }));
  });
}
