// What the browser benchmarks share: devserver in this process on free ports, a copy of the
// interface (or a harness) built for it and served by vite preview, headless Chromium, a page
// signed in by seeding the session a finished sign-in leaves, and the timeline's main-thread
// busy time. Each bench keeps only what it measures.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { startDevServer, type DevServer } from '../../devserver/src/server';
import type { Organization, Tokens } from '../../devserver/src/testing/signIn';

export { organizationNamed, signIn, tenantToken, type Organization, type Session, type Tokens } from '../../devserver/src/testing/signIn';

const UI_DIR = fileURLToPath(new URL('../../ui/', import.meta.url));
const viteBin = createRequire(join(UI_DIR, 'package.json'))
  .resolve('vite/package.json')
  .replace(/package\.json$/, 'bin/vite.js');
const executablePath = process.env.CHROMIUM ?? '/usr/bin/chromium';

/** The demo user's password as devserver was started with it. */
export const DEMO_PASSWORD = process.env.DEVSERVER_DEMO_PASSWORD;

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

function vite(args: string[], config: string | undefined, env: Record<string, string> = {}): ChildProcess {
  return spawn(process.execPath, [viteBin, ...args, ...(config ? ['--config', config] : [])], {
    cwd: UI_DIR,
    env: { ...process.env, ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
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

export interface Stage {
  server: DevServer;
  /** The preview's origin, allowed by devserver. */
  origin: string;
  /** The web build's sign-in callback on the preview. */
  redirect: string;
  /** Builds the interface (or the harness of `config`) for this devserver into a folder of its own, so ui/dist stays as it is. */
  build(): Promise<void>;
  /** Serves the build and opens headless Chromium. */
  open(): Promise<Browser>;
}

/**
 * Runs `body` with devserver (in memory, with its test controls) on free ports, and stops the
 * browser, the preview and devserver after it, whatever happens.
 */
export async function staged<T>(name: string, body: (stage: Stage) => Promise<T>, o: { config?: string } = {}): Promise<T> {
  const out = mkdtempSync(join(tmpdir(), `tavrix-bench-${name}-`));
  let server: DevServer | null = null;
  let preview: ChildProcess | null = null;
  let browser: Browser | null = null;
  try {
    const previewPort = await freePort();
    const origin = `http://127.0.0.1:${previewPort}`;
    const started = await startDevServer({ memory: true, test: true, authPort: 0, tenantPorts: [0, 0], allowOrigins: [origin], log: () => {} });
    server = started;
    const stage: Stage = {
      server: started,
      origin,
      redirect: `${origin}/auth/callback`,
      build: () =>
        new Promise((resolve, reject) => {
          const p = vite(['build', '--outDir', out, '--emptyOutDir', '--logLevel', 'error'], o.config, { VITE_AUTH_SERVER_URL: started.authUrl });
          let err = '';
          p.stderr!.on('data', (d: Buffer) => (err += d.toString()));
          p.on('error', reject);
          p.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`vite build exited ${code}: ${err}`))));
        }),
      open: async () => {
        // Other previews of this project (end-to-end runs) may be up at the same time on their own ports.
        preview = vite(['preview', '--port', String(previewPort), '--strictPort', '--bypass-lock', '--outDir', out], o.config);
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
        return browser;
      },
    };
    return await body(stage);
  } finally {
    await (browser as Browser | null)?.close();
    (preview as ChildProcess | null)?.kill('SIGTERM');
    await server?.close();
    rmSync(out, { recursive: true, force: true });
  }
}

/**
 * A new browser context at `viewport` whose page starts signed in to `org`, as a finished
 * sign-in leaves the web build (tokens in storage, mirrored in cookies), with the bench's page
 * scripts (after bench/support/page.js) run before the page's own.
 */
export async function signedInPage(
  browser: Browser,
  origin: string,
  s: Tokens,
  org: Organization,
  o: { viewport: { width: number; height: number }; scripts: URL[] },
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ viewport: o.viewport, baseURL: origin });
  await context.addCookies(
    [
      ['access_token', s.access],
      ['refresh_token', s.refresh],
    ].map(([name, value]) => ({
      name,
      value: encodeURIComponent(value),
      domain: '127.0.0.1',
      path: '/',
      sameSite: 'Lax' as const,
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
  // The shared page script goes first when the bench has page scripts of its own.
  const scripts = o.scripts.length ? [new URL('./page.js', import.meta.url), ...o.scripts] : [];
  for (const script of scripts) await page.addInitScript({ path: fileURLToPath(script) });
  return { context, page };
}

export interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
}

/** The complete slices of the thread that stamped `mark`, in time order. */
export function threadSlices(events: TraceEvent[], mark: TraceEvent): TraceEvent[] {
  return events.filter((e) => e.ph === 'X' && e.pid === mark.pid && e.tid === mark.tid && (e.dur ?? 0) > 0).sort((a, b) => a.ts - b.ts);
}

/** Busy time (ms) from `lo` to `hi` (µs, timeline time): the union of the slices over that span. */
export function busyBetween(slices: TraceEvent[], lo: number, hi: number): number {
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
}

export const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** Runs a bench's main and ends the process with a failure if it throws. */
export function run(main: () => Promise<void>): void {
  main().catch((e: unknown) => {
    console.error(e);
    process.exit(1);
  });
}
