// The ticket report over 10,000 tickets of one organization: the built interface in headless
// Chromium against an in-process devserver on free ports. Measured in the page from the first
// report request to the frame that paints the complete list (every page loaded, counts and
// charts worked out), split into the answers (first request sent to last answer read) and the
// page's own work after the last answer. Writes JSON to the file named by BENCH_OUT.
import { spawn, type ChildProcess } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser } from 'playwright-core';
import { startDevServer, DEFAULT_APP_ID, DEFAULT_DEMO_PASSWORD, type DevServer } from '../../devserver/src/server';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const TICKETS = 10_000;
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

function build(out: string, env: Record<string, string>): Promise<void> {
  return new Promise((resolve, reject) => {
    const p = spawn(process.execPath, [viteBin, 'build', '--outDir', out, '--emptyOutDir', '--logLevel', 'error'], {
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
  return { access: tokens.access_token, refresh: tokens.refresh_token, organizations: ((await directory.json()) as { data: Organization[] }).data };
}

interface Sample {
  total: number;
  answers: number;
  render: number;
  requests: number;
  shown: number;
}

// In the page (plain text, so the TypeScript loader adds no helpers to it): once the complete
// list is on screen (the total badge reads the full count and "Loading more…" is gone), the end
// of the next frame is the painted time.
const watch = (expected: number) => `(() => {
  const done = () => {
    const texts = [...document.querySelectorAll('span')].map((s) => s.textContent || '');
    return texts.includes('${expected} total') && !texts.includes('Loading more…') && document.querySelector('ul[aria-label="Tickets"]') !== null;
  };
  const observer = new MutationObserver(() => {
    if (window.__painted !== undefined || !done()) return;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => (window.__painted = performance.now()), 0));
  });
  observer.observe(document, { subtree: true, childList: true, characterData: true });
})();`;

async function measure(browser: Browser, auth: string, origin: string, expected: number): Promise<Sample[]> {
  const samples: Sample[] = [];
  for (let r = 0; r < RUNS; r += 1) {
    const s = await signIn(auth, `${origin}/auth/callback`);
    const org = s.organizations.find((o) => o.nick_name === 'northwind')!;
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, baseURL: origin });
    await context.addCookies(
      [['access_token', s.access], ['refresh_token', s.refresh]].map(([name, value]) => ({
        name, value: encodeURIComponent(value), domain: '127.0.0.1', path: '/', sameSite: 'Lax' as const,
      })),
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
    await page.addInitScript({ content: watch(expected) });
    await page.goto(`/${org.nick_name}/reports/ticket`);
    await page.waitForFunction(() => (window as unknown as { __painted?: number }).__painted !== undefined, undefined, { timeout: 30_000 }).catch(async (e: unknown) => {
      await page.screenshot({ path: "/tmp/h/bench-fail.png" });
      console.error(await page.evaluate(() => JSON.stringify(performance.getEntriesByType("resource").filter((e) => e.name.includes("report")).map((e) => [e.name.slice(-60), Math.round(e.startTime), Math.round((e as PerformanceResourceTiming).responseEnd)]))));
      throw e;
    });
    const m = await page.evaluate(() => {
      const report = performance.getEntriesByType('resource').filter((e) => e.name.includes('/api/tickets/report')) as PerformanceResourceTiming[];
      const start = Math.min(...report.map((e) => e.startTime));
      const end = Math.max(...report.map((e) => e.responseEnd));
      const painted = (window as unknown as { __painted: number }).__painted;
      return { total: painted - start, answers: end - start, render: painted - end, requests: report.length, shown: document.querySelectorAll('ul[aria-label="Tickets"] > li').length };
    });
    samples.push(m);
    await context.close();
  }
  return samples;
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function main() {
  const out = mkdtempSync(join(tmpdir(), 'tavrix-bench-report-'));
  let server: DevServer | null = null;
  let preview: ChildProcess | null = null;
  let browser: Browser | null = null;
  try {
    const previewPort = await freePort();
    const origin = `http://127.0.0.1:${previewPort}`;
    server = await startDevServer({ memory: true, test: true, authPort: 0, tenantPorts: [0, 0], allowOrigins: [origin], log: () => {} });
    // Fill northwind up to 10,000 tickets.
    const s = await signIn(server.authUrl, `${origin}/auth/callback`);
    const org = s.organizations.find((o) => o.nick_name === 'northwind')!;
    const mint = await fetch(`${org.server_url}/api/auth/validate-user-details?organization_id=${org.id}`, { headers: { Authorization: `Bearer ${s.access}` } });
    const orgToken = ((await mint.json()) as { token: string }).token;
    const count = async () => {
      const res = await fetch(`${org.server_url}/api/tickets/report?organization_id=${org.id}&filter_type=all&page=1&limit=1`, { headers: { Authorization: `Bearer ${orgToken}` } });
      return ((await res.json()) as { data: { pagination: { total: number } } }).data.pagination.total;
    };
    const seeded = await count();
    const t0 = performance.now();
    const added = await fetch(`${server.authUrl}/__test__/bulk-tickets`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ nick_name: 'northwind', count: TICKETS - seeded }),
    });
    if (!added.ok) throw new Error(`bulk tickets answered ${added.status}`);
    const seedMs = performance.now() - t0;
    const total = await count();
    await build(out, { VITE_AUTH_SERVER_URL: server.authUrl });
    preview = spawn(process.execPath, [viteBin, 'preview', '--port', String(previewPort), '--strictPort', '--bypass-lock', '--outDir', out], { cwd: UI_DIR, stdio: ['ignore', 'ignore', 'pipe'] });
    let previewErr = '';
    preview.stderr?.on('data', (d: Buffer) => (previewErr += d.toString()));
    await waitFor(`${origin}/`).catch((e: Error) => {
      throw new Error(`${e.message}: ${previewErr}`);
    });
    browser = await chromium.launch({
      executablePath, headless: true,
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const samples = await measure(browser, server.authUrl, origin, total);
    const of = (k: keyof Sample) => ({ median: median(samples.map((x) => x[k])), max: Math.max(...samples.map((x) => x[k])) });
    const result = { runs: RUNS, tickets: total, seedMs, browser: browser.version(), total: of('total'), answers: of('answers'), render: of('render'), requests: of('requests'), shown: of('shown') };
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
