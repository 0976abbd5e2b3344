// The ticket report over 10,000 tickets of one organization: the built interface in headless
// Chromium against an in-process devserver on free ports. Measured in the page from the first
// report request to the frame that paints the complete list (every page loaded, counts and
// charts worked out), split into the answers (first request sent to last answer read) and the
// page's own work after the last answer. Writes JSON to the file named by BENCH_OUT.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { DEMO_PASSWORD, median, organizationNamed, run, signIn, signedInPage, staged, tenantToken } from '../support/browser';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const TICKETS = 10_000;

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
    const s = await signIn(auth, { password: DEMO_PASSWORD, redirect: `${origin}/auth/callback` });
    const org = organizationNamed(s, 'northwind');
    const { context, page } = await signedInPage(browser, origin, s, org, { viewport: { width: 1440, height: 900 }, scripts: [] });
    await page.addInitScript({ content: watch(expected) });
    await page.goto(`/${org.nick_name}/reports/ticket`);
    await page
      .waitForFunction(() => (window as unknown as { __painted?: number }).__painted !== undefined, undefined, { timeout: 30_000 })
      .catch(async (e: unknown) => {
        // Kept after the run for a look at what the page showed; a fresh folder each time.
        const shot = join(mkdtempSync(join(tmpdir(), 'tavrix-bench-report-')), 'not-painted.png');
        await page.screenshot({ path: shot });
        console.error(`ticket report benchmark: the report never painted; screenshot in ${shot}`);
        console.error(
          await page.evaluate(() =>
            JSON.stringify(
              performance
                .getEntriesByType('resource')
                .filter((e) => e.name.includes('report'))
                .map((e) => [e.name.slice(-60), Math.round(e.startTime), Math.round((e as PerformanceResourceTiming).responseEnd)]),
            ),
          ),
        );
        throw e;
      });
    const m = await page.evaluate(() => {
      const report = performance.getEntriesByType('resource').filter((e) => e.name.includes('/api/tickets/report')) as PerformanceResourceTiming[];
      const start = Math.min(...report.map((e) => e.startTime));
      const end = Math.max(...report.map((e) => e.responseEnd));
      const painted = (window as unknown as { __painted: number }).__painted;
      return {
        total: painted - start,
        answers: end - start,
        render: painted - end,
        requests: report.length,
        shown: document.querySelectorAll('ul[aria-label="Tickets"] > li').length,
      };
    });
    samples.push(m);
    await context.close();
  }
  return samples;
}

run(() =>
  staged('report', async (stage) => {
    const { server, origin } = stage;
    // Fill northwind up to 10,000 tickets.
    const s = await signIn(server.authUrl, { password: DEMO_PASSWORD, redirect: stage.redirect });
    const org = organizationNamed(s, 'northwind');
    const orgToken = await tenantToken(s, org);
    const count = async () => {
      const res = await fetch(`${org.server_url}/api/tickets/report?organization_id=${org.id}&filter_type=all&page=1&limit=1`, {
        headers: { Authorization: `Bearer ${orgToken}` },
      });
      return ((await res.json()) as { data: { pagination: { total: number } } }).data.pagination.total;
    };
    const seeded = await count();
    const t0 = performance.now();
    const added = await fetch(`${server.authUrl}/__test__/bulk-tickets`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ nick_name: 'northwind', count: TICKETS - seeded }),
    });
    if (!added.ok) throw new Error(`bulk tickets answered ${added.status}`);
    const seedMs = performance.now() - t0;
    const total = await count();
    await stage.build();
    const browser = await stage.open();
    const samples = await measure(browser, server.authUrl, origin, total);
    const of = (k: keyof Sample) => ({ median: median(samples.map((x) => x[k])), max: Math.max(...samples.map((x) => x[k])) });
    const result = {
      runs: RUNS,
      tickets: total,
      seedMs,
      browser: browser.version(),
      total: of('total'),
      answers: of('answers'),
      render: of('render'),
      requests: of('requests'),
      shown: of('shown'),
    };
    if (process.env.BENCH_OUT) writeFileSync(process.env.BENCH_OUT, JSON.stringify(result));
    else console.log(JSON.stringify(result, null, 2));
  }),
);
