// The ticket list rendered by a real browser: the built interface in headless Chromium against
// an in-process devserver on free ports. Measured inside the page, from the list answer's last
// byte (resource timing) to the end of the frame that paints the new rows, so the network is
// left out. Also the scripts the list loads as the start page (files, gzip size, which chunks). Writes JSON to the file named by BENCH_OUT.
import { writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import type { Browser, Page, Response } from 'playwright-core';
import { busyBetween, DEMO_PASSWORD, median, organizationNamed, run, signIn, signedInPage, staged, threadSlices, type TraceEvent } from '../support/browser';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
// Each run opens the list afresh, goes to page 2, then back and forth this many times.
const SWITCHES = 2;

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

/**
 * Adds each sample's main-thread busy time: the union of the page's main-thread slices from the
 * start to the end of the frame. The page's n-th rows-committed and rows-painted marks belong to
 * its n-th change of rows.
 */
function withBusy(trace: Buffer, measured: Measured[]): Sample[] {
  const events = (JSON.parse(trace.toString('utf8')) as { traceEvents: TraceEvent[] }).traceEvents;
  const committed = events.filter((e) => e.name === 'rows-committed').sort((a, b) => a.ts - b.ts);
  const painted = events.filter((e) => e.name === 'rows-painted').sort((a, b) => a.ts - b.ts);
  const slices = threadSlices(events, committed[0]);
  return measured.map(({ sig: _sig, index, ...m }) => ({ ...m, busy: busyBetween(slices, committed[index].ts - m.toCommit * 1000, painted[index].ts) }));
}

async function frames(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as { __bench: Bench }).__bench.frames.length);
}

interface Script {
  name: string;
  gzip: number;
}

async function measure(browser: Browser, auth: string, origin: string, trace: string | null) {
  const first: Sample[] = [];
  const fresh: Sample[] = [];
  const cached: Sample[] = [];
  const startScripts: Script[][] = [];
  let rows = 0;
  for (let r = 0; r < RUNS; r += 1) {
    const s = await signIn(auth, { password: DEMO_PASSWORD, redirect: `${origin}/auth/callback` });
    const org = organizationNamed(s, 'northwind');
    const { context, page } = await signedInPage(browser, origin, s, org, {
      viewport: { width: 1440, height: 900 },
      scripts: [new URL('page.js', import.meta.url)],
    });
    // The timeline gives the main thread's busy time; BENCH_TRACE keeps the last run's, with
    // JavaScript samples, for looking into where the time goes.
    const keep = trace !== null && r === RUNS - 1;
    const categories = [
      'devtools.timeline',
      'disabled-by-default-devtools.timeline',
      'blink.user_timing',
      ...(keep ? ['v8.execute', 'disabled-by-default-v8.cpu_profiler'] : []),
    ];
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
    const samples = withBusy(
      await browser.stopTracing(),
      measured.map((x) => x.m),
    );
    measured.forEach((x, i) => x.into.push(samples[i]));
    await context.close();
  }
  return { first, fresh, cached, rows, startScripts };
}

const summary = (xs: Sample[]) => {
  const of = (k: keyof Sample) => ({ median: median(xs.map((x) => x[k])), max: Math.max(...xs.map((x) => x[k])) });
  return {
    samples: xs.length,
    toPainted: of('toPainted'),
    toCommit: of('toCommit'),
    commitToFrame: of('commitToFrame'),
    frame: of('frame'),
    work: of('work'),
    busy: of('busy'),
  };
};

run(() =>
  staged('ui', async (stage) => {
    await stage.build();
    const browser = await stage.open();
    const m = await measure(browser, stage.server.authUrl, stage.origin, process.env.BENCH_TRACE ?? null);
    const kb = m.startScripts.map((list) => list.reduce((a, x) => a + x.gzip, 0) / 1024);
    const scripts = {
      files: median(m.startScripts.map((list) => list.length)),
      kb: median(kb),
      maxKb: Math.max(...kb),
      names: m.startScripts[0].map((x) => x.name.replace(/-[\w-]{8}\.js$/, '')).sort(),
    };
    const result = {
      runs: RUNS,
      rows: m.rows,
      scripts,
      first: summary(m.first),
      fresh: summary(m.fresh),
      cached: summary(m.cached),
      browser: browser.version(),
    };
    if (process.env.BENCH_OUT) writeFileSync(process.env.BENCH_OUT, JSON.stringify(result));
    else console.log(JSON.stringify(result, null, 2));
  }),
);
