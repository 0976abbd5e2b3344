// The kanban board in a real browser: the board harness (bench/ticket-board/harness, built with
// the application's styles) in headless Chromium against an in-process devserver on free ports,
// the workspace filled to BENCH_TICKETS tickets so the board's load is a full 500. Measured in
// the page: the board's render from the list answer's body to the end of the frame that paints
// its cards, and each drop of a card on another column from the drop event to the end of the
// frame that paints the card in its new column. Prints Markdown.
import { spawn, type ChildProcess } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadavg } from 'node:os';
import { chromium, type Browser, type Page } from 'playwright-core';
import { startDevServer, DEFAULT_APP_ID, DEFAULT_DEMO_PASSWORD, type DevServer } from '../../devserver/src/server';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const DROPS = Number(process.env.BENCH_DROPS ?? 10);
const TICKETS = Number(process.env.BENCH_TICKETS ?? 2000);
const FRAME = 1000 / 60;
const COLUMNS = ['Open', 'In Progress', 'Waiting Customer', 'In Review', 'Resolved', 'Closed'];
const UI_DIR = fileURLToPath(new URL('../../ui/', import.meta.url));
const CONFIG = fileURLToPath(new URL('./vite.config.mts', import.meta.url));
const viteBin = createRequire(join(UI_DIR, 'package.json')).resolve('vite/package.json').replace(/package\.json$/, 'bin/vite.js');
const executablePath = process.env.CHROMIUM ?? '/usr/bin/chromium';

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

function vite(args: string[], env: Record<string, string> = {}): ChildProcess {
  return spawn(process.execPath, [viteBin, ...args, '--config', CONFIG], { cwd: UI_DIR, env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
}

function build(out: string, env: Record<string, string>): Promise<void> {
  return new Promise((resolve, reject) => {
    const p = vite(['build', '--outDir', out], env);
    let err = '';
    p.stderr!.on('data', (d: Buffer) => (err += d.toString()));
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

interface Organization {
  id: string;
  nick_name: string;
  server_url: string;
  [member: string]: unknown;
}

async function signIn(auth: string, redirect: string): Promise<{ access: string; refresh: string; organizations: Organization[] }> {
  const verifier = randomBytes(32).toString('base64url');
  const authorize = await fetch(`${auth}/oauth/authorize`, {
    method: 'POST',
    body: new URLSearchParams({
      response_type: 'code', client_id: 'tavrix-front', redirect_uri: redirect, state: randomBytes(8).toString('hex'), scope: 'openid profile',
      code_challenge: createHash('sha256').update(verifier).digest('base64url'), code_challenge_method: 'S256',
      username: 'demo', password: process.env.DEVSERVER_DEMO_PASSWORD ?? DEFAULT_DEMO_PASSWORD,
    }),
    redirect: 'manual',
  });
  const location = authorize.headers.get('location');
  const code = location ? new URL(location).searchParams.get('code') : null;
  if (!code) throw new Error(`sign-in answered ${authorize.status}`);
  const token = await fetch(`${auth}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', client_id: 'tavrix-front', code, redirect_uri: redirect, code_verifier: verifier }),
  });
  const tokens = (await token.json()) as { access_token: string; refresh_token: string };
  const directory = await fetch(`${auth}/api/organization/app/${DEFAULT_APP_ID}`, { headers: { Authorization: `Bearer ${tokens.access_token}` } });
  const organizations = ((await directory.json()) as { data: Organization[] }).data;
  return { access: tokens.access_token, refresh: tokens.refresh_token, organizations };
}

interface Frame { sig: string; cards: number; commit: number; raf: number; painted: number }
interface Bench { answers: number[]; frames: Frame[]; drops: { start: number; frames: number; id: string }[] }

interface Sample {
  /** Script: the event or answer handled, the model, React's render and commit. */
  toCommit: number;
  /** From the commit to the start of the next frame: the rest of that task, other tasks, or idle. */
  commitToFrame: number;
  /** That frame's style, layout and paint on the main thread. */
  frame: number;
  /** Script plus frame: the main-thread work of the change. */
  work: number;
  /** Wall time from the start to the end of the frame. */
  wall: number;
  /** Main-thread busy time from the start to the end of the frame, from the timeline (drops only). */
  busy?: number;
}

interface TraceEvent { name: string; ph: string; ts: number; dur?: number; pid: number; tid: number }

/**
 * Main-thread busy time of each of `count` spans marked `{what}-start-{i}` to `{what}-painted-{i}`:
 * the union of the page's main-thread slices between the two marks.
 */
function busyOf(events: TraceEvent[], what: string, count: number): number[] {
  const mark = (name: string) => events.find((e) => e.name === name);
  const first = mark(`${what}-start-0`);
  if (!first) throw new Error(`no ${what} marks in the timeline`);
  const slices = events.filter((e) => e.ph === 'X' && e.pid === first.pid && e.tid === first.tid && (e.dur ?? 0) > 0).sort((a, b) => a.ts - b.ts);
  return Array.from({ length: count }, (_, i) => {
    const lo = mark(`${what}-start-${i}`)!.ts;
    const hi = mark(`${what}-painted-${i}`)?.ts;
    if (hi === undefined) throw new Error(`${what} ${i} has no painted mark`);
    let busy = 0;
    let reached = lo;
    for (const e of slices) {
      if (e.ts >= hi) break;
      const end = Math.min(hi, e.ts + e.dur!);
      const begin = Math.max(reached, e.ts);
      if (end > begin) {
        busy += end - begin;
        reached = end;
      }
    }
    return busy / 1000;
  });
}

const sampleOf = (start: number, f: Frame): Sample => ({
  toCommit: f.commit - start, commitToFrame: f.raf - f.commit, frame: f.painted - f.raf, work: f.commit - start + (f.painted - f.raf), wall: f.painted - start,
});

const bench = (page: Page) => page.evaluate(() => (window as unknown as { __bench: Bench }).__bench);

async function prepare(org: Organization, token: string) {
  const h = { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' };
  const base = `${org.server_url}/api/ticket-status`;
  const list = await fetch(`${base}?organization_id=${org.id}&page=1&limit=100`, { headers: h });
  const statuses = ((await list.json()) as { data: { items: { id: string; name: string; order_number: number; system_status: number }[] } }).data.items;
  // The demo workspace calls its waiting status "Waiting for Customer"; the board's column is
  // "Waiting Customer". Renamed so every loaded ticket has a column and the board holds 500 cards.
  for (const s of statuses.filter((x) => x.name === 'Waiting for Customer')) {
    const r = await fetch(`${base}/${s.id}?organization_id=${org.id}`, {
      method: 'PUT', headers: h, body: JSON.stringify({ name: 'Waiting Customer', order_number: s.order_number, system_status: s.system_status }),
    });
    if (!r.ok) throw new Error(`renaming a status answered ${r.status}`);
  }
}

async function measure(browser: Browser, auth: string, origin: string) {
  const renders: Sample[] = [];
  const drops: Sample[] = [];
  const floors: number[] = [];
  let cards = 0;
  for (let r = 0; r < RUNS; r += 1) {
    const s = await signIn(auth, `${origin}/auth/callback`);
    const org = s.organizations.find((o) => o.nick_name === 'northwind')!;
    const context = await browser.newContext({ viewport: { width: 1920, height: 1000 }, baseURL: origin });
    const page = await context.newPage();
    await page.addInitScript(
      (v) => {
        localStorage.setItem('access_token', v.access);
        localStorage.setItem('refresh_token', v.refresh);
        localStorage.setItem(`${v.org.nick_name}_organization`, JSON.stringify(v.org));
      },
      { access: s.access, refresh: s.refresh, org },
    );
    await page.addInitScript({ path: fileURLToPath(new URL('page.js', import.meta.url)) });
    // The timeline gives each drop's main-thread busy time; BENCH_TRACE=FILE keeps the last
    // run's, with JavaScript samples, for looking into where the time goes.
    const keep = process.env.BENCH_TRACE && r === RUNS - 1 ? process.env.BENCH_TRACE : null;
    const categories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing', ...(keep ? ['v8.execute', 'disabled-by-default-v8.cpu_profiler'] : [])];
    await browser.startTracing(page, { categories, ...(keep ? { path: keep } : {}) });
    await page.goto(`/?nick=${org.nick_name}`);
    await page.waitForFunction(() => {
      const b = (window as unknown as { __bench: Bench }).__bench;
      return b.frames.some((f) => f.cards >= 500 && f.painted > 0);
    }, undefined, { timeout: 60_000 });
    let b = await bench(page);
    const full = b.frames.find((f) => f.cards >= 500)!;
    const answer = Math.max(...b.answers.filter((t) => t <= full.commit));
    renders.push(sampleOf(answer, full));
    cards = full.cards;

    const runDrops: Sample[] = [];
    for (let i = 0; i < DROPS; i += 1) {
      const from = COLUMNS[(r + i) % COLUMNS.length];
      const to = COLUMNS[(r + i + 1 + (i % 3)) % COLUMNS.length];
      const answered = page.waitForResponse((res) => res.request().method() === 'PUT' && /\/api\/tickets\/[^/]+\/status\//.test(res.url()));
      const id = await page.evaluate(([f, t]) => (window as unknown as { __benchDrop: (a: string, b: string) => Promise<string | null> }).__benchDrop(f, t), [from, to]);
      if (!id) throw new Error(`no card in ${from}`);
      await page.waitForFunction(() => {
        const x = (window as unknown as { __bench: Bench }).__bench;
        const d = x.drops[x.drops.length - 1];
        return x.frames.length > d.frames && x.frames[d.frames].painted > 0;
      });
      b = await bench(page);
      const d = b.drops[b.drops.length - 1];
      runDrops.push(sampleOf(d.start, b.frames[d.frames]));
      // The server's answer, and its small re-render, before the next drop; then one floor frame.
      const res = await answered;
      if (!res.ok()) throw new Error(`status change answered ${res.status()}`);
      await page.waitForTimeout(50);
      await page.evaluate(() => (window as unknown as { __benchFloor: () => Promise<void> }).__benchFloor());
      await page.waitForTimeout(20);
    }
    const events = (JSON.parse((await browser.stopTracing()).toString('utf8')) as { traceEvents: TraceEvent[] }).traceEvents;
    const busy = busyOf(events, 'drop', DROPS);
    runDrops.forEach((x, i) => drops.push({ ...x, busy: busy[i] }));
    floors.push(...busyOf(events, 'floor', DROPS));
    const moved = await page.evaluate(() => Array.from(document.querySelectorAll('[data-column] [data-count]'), (el) => Number(el.textContent)).reduce((a, n) => a + n, 0));
    if (moved !== cards) throw new Error(`the board holds ${moved} cards after the drops, ${cards} before`);
    await context.close();
  }
  return { renders, drops, floors, cards };
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const stat = (xs: Sample[], k: keyof Sample) => {
  const v = xs.map((x) => x[k]).filter((x): x is number => x !== undefined);
  return v.length ? `${median(v).toFixed(1)} ms (max ${Math.max(...v).toFixed(1)})` : '—';
};

async function main() {
  const out = mkdtempSync(join(tmpdir(), 'tavrix-bench-board-'));
  let server: DevServer | null = null;
  let preview: ChildProcess | null = null;
  let browser: Browser | null = null;
  try {
    const previewPort = await freePort();
    const origin = `http://127.0.0.1:${previewPort}`;
    server = await startDevServer({ memory: true, test: true, authPort: 0, tenantPorts: [0, 0], allowOrigins: [origin], log: () => {} });
    const s = await signIn(server.authUrl, `${origin}/auth/callback`);
    const org = s.organizations.find((o) => o.nick_name === 'northwind')!;
    const mint = await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${s.access}` } });
    const orgToken = ((await mint.json()) as { token: string }).token;
    await prepare(org, orgToken);
    const added = await fetch(`${server.authUrl}/__test__/bulk-tickets`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ nick_name: 'northwind', count: TICKETS }),
    });
    if (!added.ok) throw new Error(`bulk tickets answered ${added.status}`);
    await build(out, { VITE_AUTH_SERVER_URL: server.authUrl });
    preview = vite(['preview', '--port', String(previewPort), '--outDir', out]);
    let previewErr = '';
    preview.stderr?.on('data', (d: Buffer) => (previewErr += d.toString()));
    await waitFor(`${origin}/`).catch((e: Error) => {
      throw new Error(`${e.message}: ${previewErr}`);
    });
    browser = await chromium.launch({
      executablePath, headless: true,
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const m = await measure(browser, server.authUrl, origin);
    const ok = (x: boolean) => (x ? 'yes' : 'NO');
    const dropBusy = median(m.drops.map((x) => x.busy!));
    const floor = median(m.floors);
    const within = dropBusy <= FRAME;
    console.log(`## Kanban board

Medians over ${RUNS} runs in headless Chromium ${browser.version()} (software rendering, 1920×1000), the board harness (the board with the application's styles and live region, built for production) against devserver; the workspace holds ${TICKETS + 140} tickets and the board loads page 1 of "all" at 500 rows: ${m.cards} cards in six columns, each column drawing the cards in its view. Each run opens the board afresh, then drops ${DROPS} cards, one at a time, on another column through the page's drag and drop events (focused as a press focuses it, picked up and dragged over the column first; the column's highlight is painted before the drop).
Render: the list answer's body read to the end of the frame that paints the cards. Drop: the drop event to the end of the frame that paints the card in its new column (the status request is built and sent after that frame, its answer comes later; the focus on the moved card and the spoken move come in the frame after). Busy is the main thread's busy time over that span, from the browser timeline (the budget's measure); the other columns are taken in the page: script up to React's commit, then up to the start of the next frame (the rest of that task, other tasks, else idle), and that frame's style, layout and paint; work = script + frame. Load average at the end: ${loadavg()[0].toFixed(1)} on this machine's cores.

| Measure | Samples | Main-thread busy | Work | Script to commit | Commit to frame | Frame | Wall | Budget | Within |
|---|---|---|---|---|---|---|---|---|---|
| board of ${m.cards} cards rendered (answer → painted) | ${m.renders.length} | — | ${stat(m.renders, 'work')} | ${stat(m.renders, 'toCommit')} | ${stat(m.renders, 'commitToFrame')} | ${stat(m.renders, 'frame')} | ${stat(m.renders, 'wall')} | — | — |
| drop on another column (drop → painted) | ${m.drops.length} | ${stat(m.drops, 'busy')} | ${stat(m.drops, 'work')} | ${stat(m.drops, 'toCommit')} | ${stat(m.drops, 'commitToFrame')} | ${stat(m.drops, 'frame')} | ${stat(m.drops, 'wall')} | one frame (${FRAME.toFixed(1)} ms) busy | ${ok(within)} |
| floor: a frame changing one character in a 1-pixel box (same page, same load) | ${m.floors.length} | ${floor.toFixed(1)} ms (max ${Math.max(...m.floors).toFixed(1)}) | — | — | — | — | — | — | — |

A drop costs ${(dropBusy / floor).toFixed(1)}× the floor frame of the same runs (${dropBusy.toFixed(1)} ms against ${floor.toFixed(1)} ms of main-thread busy time).
`);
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
