// The ticket list rendered by a real browser: the built interface in headless Chromium against
// an in-process devserver on free ports. Measured inside the page, from the list answer's last
// byte (resource timing) to the end of the frame that paints the new rows, so the network is
// left out. Also the scripts the list loads as the start page (files, gzip size, which chunks). Writes JSON to the file named by BENCH_OUT.
import { spawn, type ChildProcess } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium, type Browser, type Page, type Response } from 'playwright-core';
import { startDevServer, DEFAULT_APP_ID, DEFAULT_DEMO_PASSWORD, type DevServer } from '../../devserver/src/server';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
// Each run opens the list afresh, goes to page 2, then back and forth this many times.
const SWITCHES = 2;
const UI_DIR = fileURLToPath(new URL('../../ui/', import.meta.url));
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

function run(args: string[], env: Record<string, string>): Promise<void> {
  return new Promise((resolve, reject) => {
    const p = spawn(process.execPath, [viteBin, ...args], { cwd: UI_DIR, env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    p.stderr.on('data', (d: Buffer) => (err += d.toString()));
    p.on('error', reject);
    p.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`vite ${args[0]} exited ${code}: ${err}`))));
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
      response_type: 'code',
      client_id: 'tavrix-front',
      redirect_uri: redirect,
      state: randomBytes(8).toString('hex'),
      scope: 'openid profile',
      code_challenge: createHash('sha256').update(verifier).digest('base64url'),
      code_challenge_method: 'S256',
      username: 'demo',
      password: process.env.DEVSERVER_DEMO_PASSWORD ?? DEFAULT_DEMO_PASSWORD,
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

interface Sample {
  /** Wall time from the start (answer read, or click) to the end of the frame showing the rows. */
  toPainted: number;
  /** Script: the answer or click handled, the controller, React's render and commit. */
  toCommit: number;
  /** From the commit to the start of the next frame: the rest of that task, other tasks, or idle. */
  commitToFrame: number;
  /** That frame's style, layout and paint on the main thread. */
  frame: number;
  /** Script plus the frame: the work on the way, leaving out what runs between them. */
  work: number;
  /** Main-thread busy time from the start to the end of the frame, from the timeline. */
  busy: number;
}

type Measured = Omit<Sample, 'busy'> & { sig: string; index: number };

type Bench = { answers: { path: string; end: number }[]; clicks: number[]; frames: { sig: string; commit: number; raf: number; painted: number }[] };

/**
 * Waits for a new set of rows to be painted and for the list to settle, then measures from what
 * started it: the list answer read just before, or the click when the rows came from the cache.
 */
async function sampleAfter(page: Page, framesBefore: number, from: 'answer' | 'click'): Promise<Measured> {
  await page.waitForFunction((n) => {
    const b = (window as unknown as { __bench: Bench }).__bench;
    return b.frames.length > n && b.frames[b.frames.length - 1].painted > 0;
  }, framesBefore);
  // A cached page is fetched again behind the rows shown; let that finish before going on.
  await page.locator('section[aria-label="Ticket list"] [aria-busy]').waitFor({ state: 'detached' });
  const b = await page.evaluate(() => (window as unknown as { __bench: Bench }).__bench);
  const f = b.frames[b.frames.length - 1];
  const answer = Math.max(-1, ...b.answers.map((a) => a.end).filter((t) => t <= f.commit));
  const click = Math.max(-1, ...b.clicks.filter((t) => t <= f.commit));
  // The start must be the latest event, or the rows did not come the way this sample expects.
  const start = from === 'answer' ? answer : click;
  if (start < 0 || start < Math.max(answer, click)) throw new Error(`rows ${f.sig} did not follow a ${from}`);
  const toCommit = f.commit - start;
  const frame = f.painted - f.raf;
  return { sig: f.sig, index: b.frames.length - 1, toPainted: f.painted - start, toCommit, commitToFrame: f.raf - f.commit, frame, work: toCommit + frame };
}

interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
}

/**
 * Adds each sample's main-thread busy time: the union of the page's main-thread slices from the
 * start to the end of the frame. The page's n-th rows-committed and rows-painted marks belong to
 * its n-th change of rows.
 */
function withBusy(trace: Buffer, measured: Measured[]): Sample[] {
  const events = (JSON.parse(trace.toString('utf8')) as { traceEvents: TraceEvent[] }).traceEvents;
  const committed = events.filter((e) => e.name === 'rows-committed').sort((a, b) => a.ts - b.ts);
  const painted = events.filter((e) => e.name === 'rows-painted').sort((a, b) => a.ts - b.ts);
  const main = committed[0];
  const slices = events.filter((e) => e.ph === 'X' && e.pid === main.pid && e.tid === main.tid && (e.dur ?? 0) > 0).sort((a, b) => a.ts - b.ts);
  return measured.map(({ sig: _sig, index, ...m }) => {
    const hi = painted[index].ts;
    const lo = committed[index].ts - m.toCommit * 1000;
    let busy = 0;
    let reached = lo;
    for (const e of slices) {
      const end = Math.min(hi, e.ts + e.dur!);
      const begin = Math.max(reached, e.ts);
      if (e.ts >= hi) break;
      if (end > begin) {
        busy += end - begin;
        reached = end;
      }
    }
    return { ...m, busy: busy / 1000 };
  });
}

async function frames(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as { __bench: Bench }).__bench.frames.length);
}

interface Script { name: string; gzip: number }

async function measure(browser: Browser, auth: string, origin: string, trace: string | null) {
  const first: Sample[] = [];
  const fresh: Sample[] = [];
  const cached: Sample[] = [];
  const startScripts: Script[][] = [];
  let rows = 0;
  for (let r = 0; r < RUNS; r += 1) {
    const s = await signIn(auth, `${origin}/auth/callback`);
    const org = s.organizations.find((o) => o.nick_name === 'northwind')!;
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, baseURL: origin });
    await context.addCookies(
      [
        ['access_token', s.access],
        ['refresh_token', s.refresh],
      ].map(([name, value]) => ({ name, value: encodeURIComponent(value), domain: '127.0.0.1', path: '/', sameSite: 'Lax' as const })),
    );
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
    // The timeline gives the main thread's busy time; BENCH_TRACE keeps the last run's, with
    // JavaScript samples, for looking into where the time goes.
    const keep = trace !== null && r === RUNS - 1;
    const categories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing', ...(keep ? ['v8.execute', 'disabled-by-default-v8.cpu_profiler'] : [])];
    await browser.startTracing(page, { categories, ...(keep ? { path: trace } : {}) });
    const measured: { into: Sample[]; m: Measured }[] = [];
    const loaded: Promise<Script>[] = [];
    const onScript = (res: Response) => {
      if (res.request().resourceType() === 'script' && res.url().startsWith(origin)) {
        loaded.push(res.body().then((b) => ({ name: new URL(res.url()).pathname.split('/').pop() ?? '', gzip: gzipSync(b, { level: 9 }).length })));
      }
    };
    page.on('response', onScript);
    await page.goto(`/${org.nick_name}/tickets?filter=AllTickets`);
    const one = await sampleAfter(page, 0, 'answer');
    // What the start page needs is loaded by the time its rows are painted; later chunks would be extra.
    await page.waitForTimeout(500);
    page.off('response', onScript);
    startScripts.push(await Promise.all(loaded));
    measured.push({ into: first, m: one });
    rows = Number(one.sig.split(':')[0]);
    const table = page.getByRole('region', { name: 'Ticket list' });
    const go = async (button: 'Next' | 'Prev', from: 'answer' | 'click') => {
      const n = await frames(page);
      await table.getByRole('button', { name: button, exact: true }).click();
      return sampleAfter(page, n, from);
    };
    // Page 2 the first time comes with its answer; after that both pages come from the cache.
    measured.push({ into: fresh, m: await go('Next', 'answer') });
    for (let i = 0; i < SWITCHES; i += 1) {
      measured.push({ into: cached, m: await go('Prev', 'click') });
      measured.push({ into: cached, m: await go('Next', 'click') });
    }
    const samples = withBusy(await browser.stopTracing(), measured.map((x) => x.m));
    measured.forEach((x, i) => x.into.push(samples[i]));
    await context.close();
  }
  return { first, fresh, cached, rows, startScripts };
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const summary = (xs: Sample[]) => {
  const of = (k: keyof Sample) => ({ median: median(xs.map((x) => x[k])), max: Math.max(...xs.map((x) => x[k])) });
  return { samples: xs.length, toPainted: of('toPainted'), toCommit: of('toCommit'), commitToFrame: of('commitToFrame'), frame: of('frame'), work: of('work'), busy: of('busy') };
};

async function main() {
  const out = mkdtempSync(join(tmpdir(), 'tavrix-bench-ui-'));
  let server: DevServer | null = null;
  let preview: ChildProcess | null = null;
  let browser: Browser | null = null;
  try {
    const previewPort = await freePort();
    const origin = `http://127.0.0.1:${previewPort}`;
    server = await startDevServer({ memory: true, test: true, authPort: 0, tenantPorts: [0, 0], allowOrigins: [origin], log: () => {} });
    // A copy of the interface pointed at this devserver, so ui/dist stays as it is.
    await run(['build', '--outDir', out, '--emptyOutDir', '--logLevel', 'error'], { VITE_AUTH_SERVER_URL: server.authUrl });
    // Other previews of this project (end-to-end runs) may be up at the same time on their own ports.
    preview = spawn(process.execPath, [viteBin, 'preview', '--port', String(previewPort), '--strictPort', '--bypass-lock', '--outDir', out], { cwd: UI_DIR, stdio: ['ignore', 'ignore', 'pipe'] });
    let previewErr = '';
    preview.stderr?.on('data', (d: Buffer) => (previewErr += d.toString()));
    await waitFor(`${origin}/`).catch((e: Error) => {
      throw new Error(`${e.message}: ${previewErr}`);
    });
    browser = await chromium.launch({
      executablePath,
      headless: true,
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const m = await measure(browser, server.authUrl, origin, process.env.BENCH_TRACE ?? null);
    const kb = m.startScripts.map((list) => list.reduce((a, x) => a + x.gzip, 0) / 1024);
    const scripts = {
      files: median(m.startScripts.map((list) => list.length)), kb: median(kb), maxKb: Math.max(...kb),
      names: m.startScripts[0].map((x) => x.name.replace(/-[\w-]{8}\.js$/, '')).sort(),
    };
    const result = { runs: RUNS, rows: m.rows, scripts, first: summary(m.first), fresh: summary(m.fresh), cached: summary(m.cached), browser: browser.version() };
    if (process.env.BENCH_OUT) writeFileSync(process.env.BENCH_OUT, JSON.stringify(result));
    else console.log(JSON.stringify(result, null, 2));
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
