// Conversation benchmark: the built interface in headless Chromium against an in-process
// devserver on free ports. Two tickets are filled through the API: one whose newest page is 50
// messages with markup, one with 5,000 messages. Measured in the page, from the history answer's
// body to the end of the frame that paints the messages (so the network is left out), and, from
// outside, the history requests, messages and bytes fetched while the big ticket opens.
// A third ticket of the same size is opened with 20 sent messages still waiting in its outbox
// (kept from an earlier session): its first paint, and how long until the server confirms them all.
// Prints Markdown. Run through bench/chat.sh.
import { spawn, type ChildProcess } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page, type Response } from 'playwright-core';
import { startDevServer, DEFAULT_APP_ID, DEFAULT_DEMO_PASSWORD, type DevServer } from '../../devserver/src/server';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const BIG = Number(process.env.BENCH_MESSAGES ?? 5000);
const PAGE = 50;
// How long the big ticket is watched after its first page is painted, for any further loads.
const SETTLE_MS = 2000;
// In-app switches between the two conversations per run, after the first page loads.
const SWITCHES = 3;
// Unsent messages waiting in the outbox when the third ticket opens.
const PENDING = 20;
const UI_DIR = fileURLToPath(new URL('../../ui/', import.meta.url));
const viteBin = createRequire(join(UI_DIR, 'package.json')).resolve('vite/package.json').replace(/package\.json$/, 'bin/vite.js');
const executablePath = process.env.CHROMIUM ?? '/usr/bin/chromium';
const FRAME = 1000 / 60;

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address() as { port: number };
      s.close(() => resolve(port));
    });
  });
}

function build(outDir: string, env: Record<string, string>): Promise<void> {
  return new Promise((resolve, reject) => {
    const p = spawn(process.execPath, [viteBin, 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'], {
      cwd: UI_DIR, env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'],
    });
    let err = '';
    p.stderr.on('data', (d: Buffer) => (err += d.toString()));
    p.on('error', reject);
    p.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`vite build exited ${code}: ${err}`))));
  });
}

async function waitFor(url: string, ms = 30_000): Promise<void> {
  const end = Date.now() + ms;
  for (;;) {
    try {
      if ((await fetch(url)).ok) return;
    } catch {
      // not listening yet
    }
    if (Date.now() > end) throw new Error(`${url} did not answer`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

interface Organization { id: string; nick_name: string; server_url: string; [member: string]: unknown }
interface Session { access: string; refresh: string; organizations: Organization[] }

async function signIn(auth: string, redirect: string, username: string): Promise<Session> {
  const verifier = randomBytes(32).toString('base64url');
  const authorize = await fetch(`${auth}/oauth/authorize`, {
    method: 'POST',
    body: new URLSearchParams({
      response_type: 'code', client_id: 'tavrix-front', redirect_uri: redirect, state: randomBytes(8).toString('hex'), scope: 'openid profile',
      code_challenge: createHash('sha256').update(verifier).digest('base64url'), code_challenge_method: 'S256',
      username, password: process.env.DEVSERVER_DEMO_PASSWORD ?? DEFAULT_DEMO_PASSWORD,
    }),
    redirect: 'manual',
  });
  const location = authorize.headers.get('location');
  const code = location ? new URL(location).searchParams.get('code') : null;
  if (!code) throw new Error(`sign-in of ${username} answered ${authorize.status}`);
  const token = await fetch(`${auth}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: redirect, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  const directory = await fetch(`${auth}/api/organization/app/${DEFAULT_APP_ID}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  return { access: tokens.access_token, refresh: tokens.refresh_token, organizations: ((await directory.json()) as { data: Organization[] }).data };
}

async function api(org: Organization, token: string, path: string, body: unknown): Promise<any> {
  const res = await fetch(`${org.server_url}${path}?organization_id=${org.id}`, {
    method: 'POST', headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  const json = (await res.json()) as { success?: boolean; message?: string; data?: unknown };
  if (!res.ok) throw new Error(`${path} answered ${res.status}: ${json.message}`);
  return json.data;
}

// Replies and notes as agents write them: bold, italic, code, strike-through, links, quotes, code blocks.
const MARKUP = [
  (i: number) => `Thanks for the report — I checked **order ${10400 + i}** and the _shipping label_ was printed twice. Details: https://status.example.com/incidents/${i}`,
  (i: number) => `> Customer: the export is missing columns since Monday\n\nConfirmed. The \`export_v2\` job skips ~~empty~~ *optional* columns; fix number ${i} is on its way.`,
  (i: number) => '```\nGET /api/orders/' + i + ' 500\nretry-after: 30\n```\nThe log above shows the failing call; ***please retry*** after the window.',
  (i: number) => `Steps for you:\n**1.** Open _Settings_\n**2.** Choose __Billing__\n**3.** Press \`Save\` — screenshots at www.example.org/help/${i}`,
  (i: number) => `Update ${i}: the carrier confirmed pickup at 14:${String(i % 60).padStart(2, '0')}. Tracking https://track.example.net/${1000 + i} and the _signed_ note are **attached**.`,
];

async function fill(org: Organization, tokens: string[], ticketId: string, count: number, parallel: number): Promise<void> {
  let next = 0;
  const worker = async () => {
    for (let i = next++; i < count; i = next++) {
      const body: Record<string, unknown> = { content: MARKUP[i % MARKUP.length](i) };
      if (i % 7 === 3) body.view_type = 1;
      await api(org, tokens[i % tokens.length], `/api/chat/${ticketId}/messages`, body);
    }
  };
  await Promise.all(Array.from({ length: parallel }, worker));
}

type Frames = { answers: { path: string; end: number }[]; frames: { count: number; commit: number; raf: number; painted: number }[] };

interface Render {
  /** Reading the answer, the component's state update, React's render and commit. */
  script: number;
  /** The frame's style, layout and paint. */
  frame: number;
  /** script + frame: the rendering work. */
  work: number;
  /** Wall time from the answer to the painted frame, idle time before the frame included. */
  wall: number;
}

const marks = (page: Page) =>
  page.evaluate(() => {
    const b = (window as unknown as { __bench: Frames }).__bench;
    return { frames: b.frames.length, answers: b.answers.length };
  });

/** Waits for a page of messages painted (after the given marks) and pairs it with the history answer before it. */
async function rendered(page: Page, count: number, after = { frames: 0, answers: 0 }): Promise<Render> {
  await page.waitForFunction(([n, from]) => {
    const b = (window as unknown as { __bench: Frames }).__bench;
    return b.frames.slice(from).some((f) => f.count >= n && f.painted > 0);
  }, [count, after.frames] as const, { timeout: 30_000 });
  const b = await page.evaluate(() => (window as unknown as { __bench: Frames }).__bench);
  const f = b.frames.slice(after.frames).find((x) => x.count >= count && x.painted > 0)!;
  const answer = b.answers.slice(after.answers).filter((a) => a.end <= f.commit).sort((x, y) => y.end - x.end)[0];
  if (!answer) throw new Error('no history answer before the messages appeared');
  const script = f.commit - answer.end;
  const frame = f.painted - f.raf;
  return { script, frame, work: script + frame, wall: f.painted - answer.end };
}

interface Opening { requests: number; messages: number; historyBytes: number; apiBytes: number; shown: number; pages: string[] }

/** Opens another ticket's conversation inside the running application, as its links do. */
async function switchTo(page: Page, path: string): Promise<Render> {
  const before = await marks(page);
  await page.evaluate((p) => {
    history.pushState(null, '', p);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
  const r = await rendered(page, PAGE, before);
  await page.waitForTimeout(SETTLE_MS / 2);
  return r;
}

/** Opens a ticket whose outbox holds PENDING unsent messages: the first paint and the time until all are confirmed. */
async function openWithOutbox(page: Page, org: Organization, ticketId: string, run: number): Promise<{ render: Render; confirmed: number }> {
  const entries = Array.from({ length: PENDING }, (_, i) => ({
    client_id: `bench-${run}-${i}-${randomBytes(4).toString('hex')}`,
    content: MARKUP[i % MARKUP.length](i),
    created_at: new Date(Date.now() - (PENDING - i) * 1000).toISOString(),
    state: i % 2 ? 'failed' : 'pending',
  }));
  // The outbox is the signed-in user's: its key names the user of the stored access token.
  await page.evaluate(([where, list]) => {
    const payload = (localStorage.getItem('access_token') ?? '').split('.')[1] ?? '';
    const claims = JSON.parse(atob(payload.replace(/-/g, '+').replace(/_/g, '/'))) as { user_id?: string; id?: string; sub?: string };
    localStorage.setItem(`desk:outbox:${claims.user_id ?? claims.id ?? claims.sub ?? ''}:${where}`, JSON.stringify(list));
  }, [`${org.nick_name}:${ticketId}`, entries] as const);
  const before = await marks(page);
  await page.evaluate((p) => {
    history.pushState(null, '', p);
    dispatchEvent(new PopStateEvent('popstate'));
  }, `/${org.nick_name}/tickets/${ticketId}/chat`);
  const render = await rendered(page, PAGE, before);
  await page.waitForFunction(() => document.querySelectorAll('[data-outbox]').length === 0, undefined, { timeout: 30_000, polling: 'raf' });
  const done = await page.evaluate(() => performance.now());
  const b = await page.evaluate(() => (window as unknown as { __bench: Frames }).__bench);
  const painted = b.frames.slice(before.frames).find((x) => x.count >= PAGE && x.painted > 0)!.painted;
  return { render, confirmed: done - painted };
}

async function measure(browser: Browser, origin: string, demo: Session, org: Organization, small: string, big: string, queued: string) {
  const outboxRenders: Render[] = [];
  const confirmations: number[] = [];
  const smallRenders: Render[] = [];
  const bigRenders: Render[] = [];
  const warmSmall: Render[] = [];
  const warmBig: Render[] = [];
  const openings: Opening[] = [];
  for (let r = 0; r < RUNS; r += 1) {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, baseURL: origin });
    await context.addCookies(
      [['access_token', demo.access], ['refresh_token', demo.refresh]].map(([name, value]) => ({
        name, value: encodeURIComponent(value), domain: '127.0.0.1', path: '/', sameSite: 'Lax' as const,
      })),
    );
    const page = await context.newPage();
    await page.addInitScript((v) => {
      localStorage.setItem('access_token', v.access);
      localStorage.setItem('refresh_token', v.refresh);
      localStorage.setItem(`${v.org.nick_name}_organization`, JSON.stringify(v.org));
    }, { access: demo.access, refresh: demo.refresh, org });
    await page.addInitScript({ path: fileURLToPath(new URL('page.js', import.meta.url)) });

    await page.goto(`/${org.nick_name}/tickets/${small}/chat`);
    smallRenders.push(await rendered(page, PAGE));

    const seen: Promise<Opening>[] = [];
    const onResponse = (res: Response) => {
      const url = new URL(res.url());
      if (!url.href.startsWith(org.server_url)) return;
      seen.push(res.body().then((body) => {
        if (url.pathname !== `/api/chat/${big}/messages`) return { requests: 0, messages: 0, historyBytes: 0, apiBytes: body.length, pages: [] as string[] };
        const items = ((JSON.parse(body.toString('utf8')) as { data?: { items?: unknown[] } }).data?.items ?? []).length;
        return { requests: 1, messages: items, historyBytes: body.length, apiBytes: body.length, pages: [url.searchParams.get('page') ?? '?'] };
      }, () => ({ requests: 0, messages: 0, historyBytes: 0, apiBytes: 0, pages: [] as string[] })));
    };
    page.on('response', onResponse);
    await page.goto(`/${org.nick_name}/tickets/${big}/chat`);
    bigRenders.push(await rendered(page, PAGE));
    await page.waitForTimeout(SETTLE_MS);
    page.off('response', onResponse);
    const shown = await page.locator('section[aria-label="Conversation"] [id^="chat-message-"]').count();
    const parts: Omit<Opening, 'shown'>[] = await Promise.all(seen);
    openings.push(parts.reduce((a, p) => ({
      requests: a.requests + p.requests, messages: a.messages + p.messages, historyBytes: a.historyBytes + p.historyBytes, apiBytes: a.apiBytes + p.apiBytes, shown,
      pages: [...a.pages, ...p.pages],
    }), { requests: 0, messages: 0, historyBytes: 0, apiBytes: 0, shown, pages: [] as string[] }));
    for (let k = 0; k < SWITCHES; k += 1) {
      warmSmall.push(await switchTo(page, `/${org.nick_name}/tickets/${small}/chat`));
      warmBig.push(await switchTo(page, `/${org.nick_name}/tickets/${big}/chat`));
    }
    const q = await openWithOutbox(page, org, queued, r);
    outboxRenders.push(q.render);
    confirmations.push(q.confirmed);
    await context.close();
  }
  return { smallRenders, bigRenders, warmSmall, warmBig, openings, outboxRenders, confirmations };
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x: number) => `${x.toFixed(1)} ms`;
const within = (b: boolean) => (b ? 'yes' : 'NO');

async function main() {
  const out = mkdtempSync(join(tmpdir(), 'tavrix-bench-chat-'));
  let server: DevServer | null = null;
  let preview: ChildProcess | null = null;
  let browser: Browser | null = null;
  try {
    const previewPort = await freePort();
    const origin = `http://127.0.0.1:${previewPort}`;
    server = await startDevServer({ memory: true, test: true, authPort: 0, tenantPorts: [0, 0], allowOrigins: [origin], log: () => {} });
    // A copy of the interface pointed at this devserver, so ui/dist stays as it is.
    const built = build(out, { VITE_AUTH_SERVER_URL: server.authUrl });

    const redirect = `${origin}/auth/callback`;
    const demo = await signIn(server.authUrl, redirect, 'demo');
    const lena = await signIn(server.authUrl, redirect, 'lena');
    const org = demo.organizations.find((o) => o.nick_name === 'northwind')!;
    const orgToken = async (s: Session) =>
      ((await (await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${s.access}` } })).json()) as { token: string }).token;
    const tokens = [await orgToken(demo), await orgToken(lena)];
    const ticket = async (title: string) => {
      const description = 'Opened for the conversation benchmark';
      const id = (await api(org, tokens[0], '/api/tickets', { title, description, priority: 1 })).id as string;
      // The creating client posts the description as the first message.
      await api(org, tokens[0], `/api/chat/${id}/messages`, { content: description });
      return id;
    };
    const small = await ticket('A page of messages with markup');
    const big = await ticket(`${BIG} messages`);
    const queued = await ticket(`${BIG} messages and an outbox`);
    const t0 = performance.now();
    await fill(org, tokens, small, PAGE, 4);
    await fill(org, tokens, big, BIG, 8);
    const fillMs = performance.now() - t0;
    await fill(org, tokens, queued, BIG, 8);
    await built;

    preview = spawn(process.execPath, [viteBin, 'preview', '--port', String(previewPort), '--strictPort', '--outDir', out], { cwd: UI_DIR, stdio: 'ignore' });
    await waitFor(`${origin}/`);
    browser = await chromium.launch({
      executablePath, headless: true,
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const m = await measure(browser, origin, demo, org, small, big, queued);

    const row = (label: string, xs: Render[]) => {
      const work = median(xs.map((x) => x.work));
      return `| ${label} | ${ms(median(xs.map((x) => x.script)))} | ${ms(median(xs.map((x) => x.frame)))} | ${ms(work)} | ${ms(Math.max(...xs.map((x) => x.work)))} | ${ms(median(xs.map((x) => x.wall)))} | ${within(work < FRAME)} |`;
    };
    const o = m.openings;
    const messages = median(o.map((x) => x.messages));
    console.log('## Conversation');
    console.log();
    console.log(`Medians over ${RUNS} runs in headless Chromium ${browser.version()} (software rendering), built interface, 1440×900. ` +
      `Render = from the history answer's body in the page to the end of the frame that paints the messages: script (state update, React render and commit) ` +
      `plus that frame's style, layout and paint; "wall" adds the idle wait for the frame. The ${BIG + 1} messages (with the first words) were posted through the API in ${(fillMs / 1000).toFixed(1)} s.`);
    console.log();
    console.log('| Newest page of 50 messages with markup | Script | Frame | Render | Max render | Wall | One frame (16.7 ms) |');
    console.log('|---|---|---|---|---|---|---|');
    console.log(row('ticket with 51 messages, page load', m.smallRenders));
    console.log(row(`ticket with ${BIG + 1} messages, page load`, m.bigRenders));
    console.log(row(`ticket with 51 messages, opened from another ticket (${SWITCHES} per run)`, m.warmSmall));
    console.log(row(`ticket with ${BIG + 1} messages, opened from another ticket`, m.warmBig));
    console.log(row(`ticket with ${BIG + 1} messages and ${PENDING} unsent outbox entries, opened from another ticket`, m.outboxRenders));
    console.log();
    const stored = await (await fetch(`${org.server_url}/api/chat/${queued}/messages?page=1&limit=1&organization_id=${org.id}`, { headers: { Authorization: `Bearer ${tokens[0]}` } })).json() as { data: { pagination: { total: number } } };
    console.log(`The ${PENDING} outbox entries were sent when the socket opened and all confirmed ${ms(median(m.confirmations))} (median; max ${ms(Math.max(...m.confirmations))}) after the first paint; ` +
      `the server then held ${stored.data.pagination.total - BIG - 1} of them over ${RUNS} runs (${PENDING * RUNS} expected, one per client id).`);
    console.log();
    console.log(`| Opening the ticket with ${BIG + 1} messages (${SETTLE_MS / 1000} s after the first paint) | Median | Max | Budget | Within |`);
    console.log('|---|---|---|---|---|');
    console.log(`| history requests | ${median(o.map((x) => x.requests))} | ${Math.max(...o.map((x) => x.requests))} | 1 | ${within(Math.max(...o.map((x) => x.requests)) === 1)} |`);
    console.log(`| messages fetched | ${messages} | ${Math.max(...o.map((x) => x.messages))} | ${PAGE} (the newest page) | ${within(Math.max(...o.map((x) => x.messages)) <= PAGE)} |`);
    console.log(`| messages shown | ${median(o.map((x) => x.shown))} | ${Math.max(...o.map((x) => x.shown))} | ${PAGE} | ${within(Math.max(...o.map((x) => x.shown)) <= PAGE)} |`);
    console.log(`| history bytes fetched | ${(median(o.map((x) => x.historyBytes)) / 1024).toFixed(1)} KiB | ${(Math.max(...o.map((x) => x.historyBytes)) / 1024).toFixed(1)} KiB | — | — |`);
    console.log(`| all tenant API bytes fetched | ${(median(o.map((x) => x.apiBytes)) / 1024).toFixed(1)} KiB | ${(Math.max(...o.map((x) => x.apiBytes)) / 1024).toFixed(1)} KiB | — | — |`);
    console.log();
    console.log(`History pages requested per run: ${o.map((x) => x.pages.join(', ')).join(' / ')}.`);
  } finally {
    await browser?.close();
    preview?.kill('SIGTERM');
    await server?.close();
    rmSync(out, { recursive: true, force: true });
  }
}

main().catch((e: unknown) => {
  console.error(e);
  process.exit(1);
});
