// The kanban board in a real browser: the board harness (bench/ticket-board/harness, built with
// the application's styles) in headless Chromium against an in-process devserver on free ports,
// the workspace filled to BENCH_TICKETS tickets so the board's load is a full 500. Measured in
// the page: the board's render from the list answer's body to the end of the frame that paints
// its cards, and each drop of a card on another column from the drop event to the end of the
// frame that paints the card in its new column. Prints Markdown.
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import {
  busyBetween,
  DEMO_PASSWORD,
  median,
  organizationNamed,
  run,
  signIn,
  signedInPage,
  staged,
  tenantToken,
  threadSlices,
  type Organization,
  type TraceEvent,
} from '../support/browser';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const DROPS = Number(process.env.BENCH_DROPS ?? 10);
const TICKETS = Number(process.env.BENCH_TICKETS ?? 2000);
const FRAME = 1000 / 60;
const COLUMNS = ['Open', 'In Progress', 'Waiting Customer', 'In Review', 'Resolved', 'Closed'];
const CONFIG = fileURLToPath(new URL('./vite.config.mts', import.meta.url));

interface Frame {
  sig: string;
  cards: number;
  commit: number;
  raf: number;
  painted: number;
}
interface Bench {
  answers: number[];
  frames: Frame[];
  drops: { start: number; frames: number; id: string }[];
}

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

/**
 * Main-thread busy time of each of `count` spans marked `{what}-start-{i}` to `{what}-painted-{i}`:
 * the union of the page's main-thread slices between the two marks.
 */
function busyOf(events: TraceEvent[], what: string, count: number): number[] {
  const mark = (name: string) => events.find((e) => e.name === name);
  const first = mark(`${what}-start-0`);
  if (!first) throw new Error(`no ${what} marks in the timeline`);
  const slices = threadSlices(events, first);
  return Array.from({ length: count }, (_, i) => {
    const hi = mark(`${what}-painted-${i}`)?.ts;
    if (hi === undefined) throw new Error(`${what} ${i} has no painted mark`);
    return busyBetween(slices, mark(`${what}-start-${i}`)!.ts, hi);
  });
}

const sampleOf = (start: number, f: Frame): Sample => ({
  toCommit: f.commit - start,
  commitToFrame: f.raf - f.commit,
  frame: f.painted - f.raf,
  work: f.commit - start + (f.painted - f.raf),
  wall: f.painted - start,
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
      method: 'PUT',
      headers: h,
      body: JSON.stringify({ name: 'Waiting Customer', order_number: s.order_number, system_status: s.system_status }),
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
    const s = await signIn(auth, { password: DEMO_PASSWORD, redirect: `${origin}/auth/callback` });
    const org = organizationNamed(s, 'northwind');
    const { context, page } = await signedInPage(browser, origin, s, org, {
      viewport: { width: 1920, height: 1000 },
      scripts: [new URL('page.js', import.meta.url)],
    });
    // The timeline gives each drop's main-thread busy time; BENCH_TRACE=FILE keeps the last
    // run's, with JavaScript samples, for looking into where the time goes.
    const keep = process.env.BENCH_TRACE && r === RUNS - 1 ? process.env.BENCH_TRACE : null;
    const categories = [
      'devtools.timeline',
      'disabled-by-default-devtools.timeline',
      'blink.user_timing',
      ...(keep ? ['v8.execute', 'disabled-by-default-v8.cpu_profiler'] : []),
    ];
    await browser.startTracing(page, { categories, ...(keep ? { path: keep } : {}) });
    await page.goto(`/?nick=${org.nick_name}`);
    await page.waitForFunction(
      () => {
        const b = (window as unknown as { __bench: Bench }).__bench;
        return b.frames.some((f) => f.cards >= 500 && f.painted > 0);
      },
      undefined,
      { timeout: 60_000 },
    );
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
      const id = await page.evaluate(
        ([f, t]) => (window as unknown as { __benchDrop: (a: string, b: string) => Promise<string | null> }).__benchDrop(f, t),
        [from, to],
      );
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
    const moved = await page.evaluate(() =>
      Array.from(document.querySelectorAll('[data-column] [data-count]'), (el) => Number(el.textContent)).reduce((a, n) => a + n, 0),
    );
    if (moved !== cards) throw new Error(`the board holds ${moved} cards after the drops, ${cards} before`);
    await context.close();
  }
  return { renders, drops, floors, cards };
}

const stat = (xs: Sample[], k: keyof Sample) => {
  const v = xs.map((x) => x[k]).filter((x): x is number => x !== undefined);
  return v.length ? `${median(v).toFixed(1)} ms (max ${Math.max(...v).toFixed(1)})` : '—';
};

run(() =>
  staged(
    'board',
    async (stage) => {
      const { server, origin } = stage;
      const s = await signIn(server.authUrl, { password: DEMO_PASSWORD, redirect: stage.redirect });
      const org = organizationNamed(s, 'northwind');
      await prepare(org, await tenantToken(s, org));
      const added = await fetch(`${server.authUrl}/__test__/bulk-tickets`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ nick_name: 'northwind', count: TICKETS }),
      });
      if (!added.ok) throw new Error(`bulk tickets answered ${added.status}`);
      await stage.build();
      const browser = await stage.open();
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
    },
    { config: CONFIG },
  ),
);
