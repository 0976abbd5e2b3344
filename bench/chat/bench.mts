// Conversation benchmark: the built interface in headless Chromium against an in-process
// devserver on free ports. Two tickets are filled through the API: one whose newest page is 50
// messages with markup, one with 5,000 messages. Measured in the page, from the history answer's
// body to the end of the frame that paints the messages (so the network is left out), and, from
// outside, the history requests, messages and bytes fetched while the big ticket opens.
// A third ticket of the same size is opened with 20 sent messages still waiting in its outbox
// (kept from an earlier session): its first paint, and how long until the server confirms them all.
// In the big ticket the reader then scrolls back through older pages: their renders and the rows in the DOM.
// Prints Markdown. Run through bench/chat.sh.
import { randomBytes } from 'node:crypto';
import type { Browser, Page, Response } from 'playwright-core';
import { DEMO_PASSWORD, median, organizationNamed, run, signIn, signedInPage, staged, tenantToken, type Organization, type Session } from '../support/browser';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const BIG = Number(process.env.BENCH_MESSAGES ?? 5000);
const PAGE = 50;
// How long the big ticket is watched after its first page is painted, for any further loads.
const SETTLE_MS = 2000;
// In-app switches between the two conversations per run, after the first page loads.
const SWITCHES = 3;
// Unsent messages waiting in the outbox when the third ticket opens.
const PENDING = 20;
// Older pages the reader scrolls back through in the big ticket, per run.
const BACK = Number(process.env.BENCH_BACK_PAGES ?? 40);
const FRAME = 1000 / 60;

async function api(org: Organization, token: string, path: string, body: unknown): Promise<any> {
  const res = await fetch(`${org.server_url}${path}?organization_id=${org.id}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const json = (await res.json()) as { success?: boolean; message?: string; data?: unknown };
  if (!res.ok) throw new Error(`${path} answered ${res.status}: ${json.message}`);
  return json.data;
}

// Replies and notes as agents write them: bold, italic, code, strike-through, links, quotes, code blocks.
const MARKUP = [
  (i: number) =>
    `Thanks for the report — I checked **order ${10400 + i}** and the _shipping label_ was printed twice. Details: https://status.example.com/incidents/${i}`,
  (i: number) =>
    `> Customer: the export is missing columns since Monday\n\nConfirmed. The \`export_v2\` job skips ~~empty~~ *optional* columns; fix number ${i} is on its way.`,
  (i: number) => '```\nGET /api/orders/' + i + ' 500\nretry-after: 30\n```\nThe log above shows the failing call; ***please retry*** after the window.',
  (i: number) => `Steps for you:\n**1.** Open _Settings_\n**2.** Choose __Billing__\n**3.** Press \`Save\` — screenshots at www.example.org/help/${i}`,
  (i: number) =>
    `Update ${i}: the carrier confirmed pickup at 14:${String(i % 60).padStart(2, '0')}. Tracking https://track.example.net/${1000 + i} and the _signed_ note are **attached**.`,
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
  await page.waitForFunction(
    ([n, from]) => {
      const b = (window as unknown as { __bench: Frames }).__bench;
      return b.frames.slice(from).some((f) => f.count >= n && f.painted > 0);
    },
    [count, after.frames] as const,
    { timeout: 30_000 },
  );
  const b = await page.evaluate(() => (window as unknown as { __bench: Frames }).__bench);
  const f = b.frames.slice(after.frames).find((x) => x.count >= count && x.painted > 0)!;
  const answer = b.answers
    .slice(after.answers)
    .filter((a) => a.end <= f.commit)
    .sort((x, y) => y.end - x.end)[0];
  if (!answer) throw new Error('no history answer before the messages appeared');
  const script = f.commit - answer.end;
  const frame = f.painted - f.raf;
  return { script, frame, work: script + frame, wall: f.painted - answer.end };
}

interface Opening {
  requests: number;
  messages: number;
  historyBytes: number;
  apiBytes: number;
  shown: number;
  pages: string[];
}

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

interface Back {
  renders: Render[];
  maxRows: number;
  maxElements: number;
  firstElements: number;
}

/** Scrolls the open conversation to the top BACK times: each older page's render and the rows and elements in the list. */
async function scrollBack(page: Page): Promise<Back> {
  const list = page.locator('section[aria-label="Conversation"] [role="log"]');
  const count = () => list.evaluate((el) => ({ rows: el.querySelectorAll('[id^="chat-message-"]').length, elements: el.getElementsByTagName('*').length }));
  const first = await count();
  const out: Back = { renders: [], maxRows: first.rows, maxElements: first.elements, firstElements: first.elements };
  for (let k = 0; k < BACK; k += 1) {
    const before = await marks(page);
    const top = await page.evaluate(() => document.querySelector('section[aria-label="Conversation"] [id^="chat-message-"]')?.id ?? '');
    // The reader scrolls up: a wheel turn at the top of the list.
    await list.hover();
    await page.mouse.wheel(0, -400);
    await list.evaluate((el) => {
      el.scrollTop = 0;
      el.dispatchEvent(new Event('scroll'));
    });
    await page.waitForFunction(
      ([from, old]) => {
        const b = (window as unknown as { __bench: Frames & { frames: { sig: string }[] } }).__bench;
        return b.frames.slice(from).some((f) => f.painted > 0 && (f as unknown as { sig: string }).sig.split(':')[1] !== old);
      },
      [before.frames, top] as const,
      { timeout: 30_000 },
    );
    const b = await page.evaluate(() => (window as unknown as { __bench: Frames }).__bench);
    const f = (b.frames.slice(before.frames) as (Frames['frames'][number] & { sig: string })[]).find((x) => x.painted > 0 && x.sig.split(':')[1] !== top)!;
    const answer = b.answers
      .slice(before.answers)
      .filter((a) => a.end <= f.commit)
      .sort((x, y) => y.end - x.end)[0];
    if (answer) {
      const script = f.commit - answer.end;
      const frame = f.painted - f.raf;
      out.renders.push({ script, frame, work: script + frame, wall: f.painted - answer.end });
    }
    // The loading line goes before the next turn.
    await page.waitForFunction(
      () => !document.querySelector('section[aria-label="Conversation"] [role="log"]')?.textContent?.includes('Loading older messages'),
    );
    const c = await count();
    out.maxRows = Math.max(out.maxRows, c.rows);
    out.maxElements = Math.max(out.maxElements, c.elements);
  }
  return out;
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
  await page.evaluate(
    ([where, list]) => {
      const payload = (localStorage.getItem('access_token') ?? '').split('.')[1] ?? '';
      const claims = JSON.parse(atob(payload.replace(/-/g, '+').replace(/_/g, '/'))) as { user_id?: string; id?: string; sub?: string };
      localStorage.setItem(`desk:outbox:${claims.user_id ?? claims.id ?? claims.sub ?? ''}:${where}`, JSON.stringify(list));
    },
    [`${org.nick_name}:${ticketId}`, entries] as const,
  );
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
  const backs: Back[] = [];
  for (let r = 0; r < RUNS; r += 1) {
    const { context, page } = await signedInPage(browser, origin, demo, org, {
      viewport: { width: 1440, height: 900 },
      scripts: [new URL('page.js', import.meta.url)],
    });

    await page.goto(`/${org.nick_name}/tickets/${small}/chat`);
    smallRenders.push(await rendered(page, PAGE));

    const seen: Promise<Omit<Opening, 'shown'>>[] = [];
    const onResponse = (res: Response) => {
      const url = new URL(res.url());
      if (!url.href.startsWith(org.server_url)) return;
      seen.push(
        res.body().then(
          (body) => {
            if (url.pathname !== `/api/chat/${big}/messages`)
              return { requests: 0, messages: 0, historyBytes: 0, apiBytes: body.length, pages: [] as string[] };
            const items = ((JSON.parse(body.toString('utf8')) as { data?: { items?: unknown[] } }).data?.items ?? []).length;
            return { requests: 1, messages: items, historyBytes: body.length, apiBytes: body.length, pages: [url.searchParams.get('page') ?? '?'] };
          },
          () => ({ requests: 0, messages: 0, historyBytes: 0, apiBytes: 0, pages: [] as string[] }),
        ),
      );
    };
    page.on('response', onResponse);
    await page.goto(`/${org.nick_name}/tickets/${big}/chat`);
    bigRenders.push(await rendered(page, PAGE));
    await page.waitForTimeout(SETTLE_MS);
    page.off('response', onResponse);
    const shown = await page.locator('section[aria-label="Conversation"] [id^="chat-message-"]').count();
    const parts: Omit<Opening, 'shown'>[] = await Promise.all(seen);
    openings.push(
      parts.reduce(
        (a, p) => ({
          requests: a.requests + p.requests,
          messages: a.messages + p.messages,
          historyBytes: a.historyBytes + p.historyBytes,
          apiBytes: a.apiBytes + p.apiBytes,
          shown,
          pages: [...a.pages, ...p.pages],
        }),
        { requests: 0, messages: 0, historyBytes: 0, apiBytes: 0, shown, pages: [] as string[] },
      ),
    );
    backs.push(await scrollBack(page));
    for (let k = 0; k < SWITCHES; k += 1) {
      warmSmall.push(await switchTo(page, `/${org.nick_name}/tickets/${small}/chat`));
      warmBig.push(await switchTo(page, `/${org.nick_name}/tickets/${big}/chat`));
    }
    const q = await openWithOutbox(page, org, queued, r);
    outboxRenders.push(q.render);
    confirmations.push(q.confirmed);
    await context.close();
  }
  return { smallRenders, bigRenders, warmSmall, warmBig, openings, outboxRenders, confirmations, backs };
}

const ms = (x: number) => `${x.toFixed(1)} ms`;
const within = (b: boolean) => (b ? 'yes' : 'NO');

run(() =>
  staged('chat', async (stage) => {
    const { server, origin } = stage;
    const built = stage.build();

    const demo = await signIn(server.authUrl, { username: 'demo', password: DEMO_PASSWORD, redirect: stage.redirect });
    const lena = await signIn(server.authUrl, { username: 'lena', password: DEMO_PASSWORD, redirect: stage.redirect });
    const org = organizationNamed(demo, 'northwind');
    const tokens = [await tenantToken(demo, org), await tenantToken(lena, org)];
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
    const browser = await stage.open();
    const m = await measure(browser, origin, demo, org, small, big, queued);

    const row = (label: string, xs: Render[]) => {
      const work = median(xs.map((x) => x.work));
      return `| ${label} | ${ms(median(xs.map((x) => x.script)))} | ${ms(median(xs.map((x) => x.frame)))} | ${ms(work)} | ${ms(Math.max(...xs.map((x) => x.work)))} | ${ms(median(xs.map((x) => x.wall)))} | ${within(work < FRAME)} |`;
    };
    const o = m.openings;
    const messages = median(o.map((x) => x.messages));
    console.log('## Conversation');
    console.log();
    console.log(
      `Medians over ${RUNS} runs in headless Chromium ${browser.version()} (software rendering), built interface, 1440×900. ` +
        `Render = from the history answer's body in the page to the end of the frame that paints the messages: script (state update, React render and commit) ` +
        `plus that frame's style, layout and paint; "wall" adds the idle wait for the frame. The ${BIG + 1} messages (with the first words) were posted through the API in ${(fillMs / 1000).toFixed(1)} s.`,
    );
    console.log();
    console.log('| Newest page of 50 messages with markup | Script | Frame | Render | Max render | Wall | One frame (16.7 ms) |');
    console.log('|---|---|---|---|---|---|---|');
    console.log(row('ticket with 51 messages, page load', m.smallRenders));
    console.log(row(`ticket with ${BIG + 1} messages, page load`, m.bigRenders));
    console.log(row(`ticket with 51 messages, opened from another ticket (${SWITCHES} per run)`, m.warmSmall));
    console.log(row(`ticket with ${BIG + 1} messages, opened from another ticket`, m.warmBig));
    console.log(row(`ticket with ${BIG + 1} messages and ${PENDING} unsent outbox entries, opened from another ticket`, m.outboxRenders));
    console.log();
    const stored = (await (
      await fetch(`${org.server_url}/api/chat/${queued}/messages?page=1&limit=1&organization_id=${org.id}`, {
        headers: { Authorization: `Bearer ${tokens[0]}` },
      })
    ).json()) as { data: { pagination: { total: number } } };
    console.log(
      `The ${PENDING} outbox entries were sent when the socket opened and all confirmed ${ms(median(m.confirmations))} (median; max ${ms(Math.max(...m.confirmations))}) after the first paint; ` +
        `the server then held ${stored.data.pagination.total - BIG - 1} of them over ${RUNS} runs (${PENDING * RUNS} expected, one per client id).`,
    );
    console.log();
    console.log(`| Opening the ticket with ${BIG + 1} messages (${SETTLE_MS / 1000} s after the first paint) | Median | Max | Budget | Within |`);
    console.log('|---|---|---|---|---|');
    console.log(
      `| history requests | ${median(o.map((x) => x.requests))} | ${Math.max(...o.map((x) => x.requests))} | 1 | ${within(Math.max(...o.map((x) => x.requests)) === 1)} |`,
    );
    console.log(
      `| messages fetched | ${messages} | ${Math.max(...o.map((x) => x.messages))} | ${PAGE} (the newest page) | ${within(Math.max(...o.map((x) => x.messages)) <= PAGE)} |`,
    );
    console.log(
      `| messages shown | ${median(o.map((x) => x.shown))} | ${Math.max(...o.map((x) => x.shown))} | ${PAGE} | ${within(Math.max(...o.map((x) => x.shown)) <= PAGE)} |`,
    );
    console.log(
      `| history bytes fetched | ${(median(o.map((x) => x.historyBytes)) / 1024).toFixed(1)} KiB | ${(Math.max(...o.map((x) => x.historyBytes)) / 1024).toFixed(1)} KiB | — | — |`,
    );
    console.log(
      `| all tenant API bytes fetched | ${(median(o.map((x) => x.apiBytes)) / 1024).toFixed(1)} KiB | ${(Math.max(...o.map((x) => x.apiBytes)) / 1024).toFixed(1)} KiB | — | — |`,
    );
    console.log();
    const backRenders = m.backs.flatMap((x) => x.renders);
    console.log(
      `Scrolling back through ${BACK} older pages of the ticket with ${BIG + 1} messages (${BACK * PAGE + PAGE} messages held), each page from the server (answer → painted):`,
    );
    console.log();
    console.log('| Scrolling back | Median | Max | Budget | Within |');
    console.log('|---|---|---|---|---|');
    console.log(
      `| older page render (${backRenders.length} pages) | ${ms(median(backRenders.map((x) => x.work)))} | ${ms(Math.max(...backRenders.map((x) => x.work)))} | one frame (16.7 ms) | ${within(median(backRenders.map((x) => x.work)) < FRAME)} |`,
    );
    console.log(
      `| message rows in the DOM, most at any point | ${median(m.backs.map((x) => x.maxRows))} | ${Math.max(...m.backs.map((x) => x.maxRows))} | ≤ 150 (three pages) | ${within(Math.max(...m.backs.map((x) => x.maxRows)) <= 150)} |`,
    );
    console.log(
      `| elements in the list, most at any point (${median(m.backs.map((x) => x.firstElements))} on opening) | ${median(m.backs.map((x) => x.maxElements))} | ${Math.max(...m.backs.map((x) => x.maxElements))} | bounded | — |`,
    );
    console.log();
    console.log(`History pages requested per run: ${o.map((x) => x.pages.join(', ')).join(' / ')}.`);
  }),
);
