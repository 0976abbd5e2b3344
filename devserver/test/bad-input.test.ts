// Every route of every server, walked with bad tokens, hostile path and query
// values and malformed or mistyped bodies: the answer is never a server error,
// and never hangs.
import WebSocket from 'ws';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDevServer, type DevServer } from '../src/server';
import { directory, orgToken, PASSWORD, signIn, start } from './helpers';

// A hang detector (a runaway pattern, a lost answer), not a speed target: a busy test
// machine must not trip it, and speed is measured by the benchmarks.
const SLOWEST_MS = 5000;

const serverName = (d: DevServer, base: string) => (base === d.authUrl ? 'auth' : `tenant-${d.tenantUrls.indexOf(base) + 1}`);

// The route table, read from a short-lived server so each route can be a case of its own.
const ROUTES: { server: string; method: string; pattern: string }[] = await (async () => {
  const t = await startDevServer({ memory: true, authPort: 0, tenantPorts: [0, 0], demoPassword: PASSWORD, log: () => {} });
  try {
    return t.routes.map((r) => ({ server: serverName(t, r.base), method: r.method, pattern: r.pattern }));
  } finally {
    await t.close();
  }
})();

let s: DevServer;
let orgs: { id: string; server_url: string }[] = [];
const tokens = new Map<string, string>();

beforeAll(async () => {
  // Loose sign-in limits: the walk sends many wrong passwords from one address.
  s = await start({ limits: { signInFailuresPerAccount: 1e9, signInFailuresPerAddress: 1e9 } });
  orgs = await directory(s, (await signIn(s)).access);
});
afterAll(() => s.close());

/** A working token for the server at `base` (the organization there, or the access token), signed in again when a walk ended it. */
async function goodToken(base: string): Promise<{ token: string; org: string | null }> {
  const org = orgs.find((o) => o.server_url === base) ?? null;
  const probe = org ? `${base}/api/permissions/me?organization_id=${org.id}` : `${base}/api/auth/user`;
  const held = tokens.get(base);
  if (held && (await fetch(probe, { headers: { Authorization: `Bearer ${held}` } })).status === 200) return { token: held, org: org?.id ?? null };
  const access = (await signIn(s)).access;
  const token = org ? await orgToken(base, org.id, access) : access;
  tokens.set(base, token);
  return { token, org: org?.id ?? null };
}

const deep = (n: number) => `${'['.repeat(n)}${']'.repeat(n)}`;
const FIELDS = [
  'name',
  'title',
  'email',
  'content',
  'description',
  'priority',
  'status',
  'role_id',
  'agent_id',
  'permission_ids',
  'files',
  'password',
  'username',
  'ticket_status_id',
  'contact_id',
  'ids',
  'page',
  'limit',
  'type',
  'view_type',
  'organization_id',
  'refresh_token',
  'code',
  'value',
  'values',
];
const typed = (v: unknown) => JSON.stringify(Object.fromEntries(FIELDS.map((f) => [f, v])));

const BODIES: { type: string; body: string }[] = [
  { type: 'application/json', body: '{"name": ' },
  { type: 'application/json', body: 'null' },
  { type: 'application/json', body: '[1, "two", {}]' },
  { type: 'application/json', body: deep(5000) },
  { type: 'application/json', body: typed(-1.5e308) },
  { type: 'application/json', body: typed({ $gt: '', __proto__: { admin: true } }) },
  { type: 'application/json', body: typed(['x', 1, null]) },
  { type: 'application/json', body: typed("' OR 1=1 --\u0000\u202e" + 'x'.repeat(70_000)) },
  {
    type: 'application/x-www-form-urlencoded',
    body: 'username=%00%ff&password=' + 'p'.repeat(5000) + '&client_id[]=x&grant_type=refresh_token&refresh_token=..',
  },
  { type: 'multipart/form-data; boundary=zz', body: '--zz\r\nContent-Disposition: form-data; name="attachments"; filename="../../x"\r\n\r\nabc' },
  { type: 'text/plain', body: '\u0000\u0001\u0002' },
];

/** Values for the path's parameters: ones that look right (to reach deeper), and hostile ones. */
function paramSets(org: string | null): ((name: string) => string)[] {
  return [
    (name) => (name === 'org' && org ? org : '00000000-0000-4000-8000-000000000000'),
    () => encodeURIComponent('../../../etc/passwd'),
    () => encodeURIComponent("1' OR '1'='1"),
    () => 'x'.repeat(3000),
    () => '%E0%A4%A',
  ];
}

const QUERIES = (org: string | null) => [
  `organization_id=${org ?? ''}&page=1&limit=10`,
  `organization_id=${encodeURIComponent("' OR 1=1")}&page=-3&limit=abc&q=%3Cscript%3E&filter_type=__proto__&sort[]=x`,
];

const BAD_TOKENS = [undefined, 'garbage', 'eyJhbGciOiJub25lIn0.eyJzdWIiOiJ4IiwidHlwIjoib3JnIn0.', `Bearer ${'A'.repeat(9000)}`];

async function timed(url: string, init: RequestInit) {
  const started = performance.now();
  const res = await fetch(url, { ...init, redirect: 'manual' });
  await res.arrayBuffer();
  return { status: res.status, ms: performance.now() - started };
}

describe('bad input on every route', () => {
  it('knows the routes of all three servers', () => {
    expect(s.routes.length).toBeGreaterThan(100);
    expect(new Set(s.routes.map((r) => r.base)).size).toBe(3);
  });

  const walk = async (route: { base: string; method: string; pattern: string }) => {
    const good = await goodToken(route.base);
    const failures: string[] = [];
    const send = async (path: string, query: string, token: string | undefined, b: { type: string; body: string } | null) => {
      const headers: Record<string, string> = token ? { Authorization: token.startsWith('Bearer ') ? token : `Bearer ${token}` } : {};
      if (b) headers['Content-Type'] = b.type;
      const r = await timed(`${route.base}${path}?${query}`, { method: route.method, headers, body: b?.body });
      if (r.status >= 500 || r.ms > SLOWEST_MS)
        failures.push(`${route.method} ${path.slice(0, 80)}?${query.slice(0, 40)} ${b?.body.slice(0, 30) ?? ''} → ${r.status} in ${Math.round(r.ms)} ms`);
    };
    const bodies = route.method === 'GET' || route.method === 'HEAD' ? [null] : BODIES;
    const sets = paramSets(good.org).map((param) => route.pattern.replace(/:([A-Za-z]+)/g, (_m, name: string) => param(name)));
    const queries = QUERIES(good.org);
    // Bad tokens are refused before anything else is read.
    for (const token of BAD_TOKENS) await send(sets[0], queries[0], token, bodies[0]);
    // With a working token every hostile path, query and body reaches the route itself.
    for (const path of sets) for (const query of queries) for (const b of bodies) await send(path, query, good.token, b);
    expect(failures).toEqual([]);
  };

  // Test controls are left out: they are not served outside tests, and reset the data.
  it.each(ROUTES.filter((r) => !r.pattern.startsWith('/__test__')))('$method $pattern ($server)', async (r) => {
    await walk(s.routes.find((x) => x.method === r.method && x.pattern === r.pattern && serverName(s, x.base) === r.server)!);
  });

  it('the object store and the sockets refuse hostile requests without a server error', async () => {
    const base = s.tenantUrls[0];
    const failures: string[] = [];
    for (const path of [
      '/storage/',
      '/storage/..%2F..%2Fetc%2Fpasswd',
      `/storage/${'k/'.repeat(400)}`,
      '/storage/a?signature=zz&expires=1e400',
      '/storage/%E0%A4%A',
    ]) {
      for (const method of ['GET', 'PUT', 'DELETE', 'OPTIONS', 'HEAD']) {
        const r = await timed(`${base}${path}`, {
          method,
          headers: { Origin: 'https://evil.example', 'Content-Type': 'x/y' },
          body: method === 'PUT' ? 'abc' : undefined,
        });
        if (r.status >= 500 || r.ms > SLOWEST_MS) failures.push(`${method} ${path} → ${r.status}`);
      }
    }
    for (const path of [
      '/api/tickets/ws?token=garbage',
      '/api/tickets/ws?organization_id=..',
      '/api/chat/not-a-ticket/ws?token=x',
      `/api/chat/${'0'.repeat(8)}-0000-4000-8000-${'0'.repeat(12)}/ws`,
      '/elsewhere/ws',
    ]) {
      const status = await new Promise<number>((done) => {
        const ws = new WebSocket(`${base.replace(/^http/, 'ws')}${path}`);
        ws.on('unexpected-response', (_req, res) => done(res.statusCode ?? 0));
        ws.on('open', () => {
          ws.close();
          done(101);
        });
        ws.on('error', () => done(0));
      });
      if (status >= 500 || status === 0 || status === 101) failures.push(`socket ${path} → ${status}`);
    }
    expect(failures).toEqual([]);
  });
});
