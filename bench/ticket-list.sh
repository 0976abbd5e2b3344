#!/bin/sh
# Ticket list benchmark: requests caused by 100 hub events in one second (fake timers, fake
# server), the rendering of a page of rows in headless Chromium (the built interface against
# devserver on free ports; see bench/ticket-list/browser.ts), and the scripts the start page loads. Prints Markdown on standard output.
# BENCH_RUNS overrides the number of runs (default 5); CHROMIUM the browser (/usr/bin/chromium);
# BENCH_TRACE=FILE keeps the last run's timeline with JavaScript samples.
set -eu
cd "$(dirname "$0")/.."
hub=$(mktemp)
render=$(mktemp)
trap 'rm -f "$hub" "$render"' EXIT
BENCH_OUT="$hub" ./node_modules/.bin/vitest run --config bench/ticket-list/vitest.config.mts >/dev/null 2>&1 || {
  echo "ticket list hub measurements failed" >&2
  exit 1
}
BENCH_OUT="$render" node node_modules/tsx/dist/cli.mjs bench/ticket-list/browser.ts >/dev/null || {
  echo "ticket list render measurements failed" >&2
  exit 1
}
exec node -e '
const fs = require("fs");
const r = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
const b = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
const ok = (x) => (x ? "yes" : "NO");
const frame = 1000 / 60;
const ms = (v) => `${v.median.toFixed(1)} ms (max ${v.max.toFixed(1)})`;
console.log("## Ticket list");
console.log();
console.log(`Medians over ${r.runs} runs; 100 mixed hub events (new message, new ticket, status, unread count) 10 ms apart on page 1.`);
console.log();
console.log("| Measure | Median | Max | Budget | Within |");
console.log("|---|---|---|---|---|");
console.log(`| counts requests per burst | ${r.counts.median} | ${r.counts.max} | ≤ 2 | ${ok(r.counts.max <= 2)} |`);
console.log(`| silent reloads per burst | ${r.silent.median} | ${r.silent.max} | ≤ 2 | ${ok(r.silent.max <= 2)} |`);
console.log();
console.log(`Rendering a page of ${b.rows} rows in headless Chromium ${b.browser} (1440×900, the wide table), the built interface against devserver; ${b.runs} runs, each opening the list afresh, going to page 2 (its answer from the server), then back and forth ${b.cached.samples / b.runs} times between pages the list has cached.`);
console.log("Start: the list answer read by the page (network left out), or the click for a cached page. Main-thread busy is from the browser timeline, start to the end of the frame that paints the rows; the other columns are taken in the page: script up to the rows committed to the DOM, then up to the start of the next frame (the rest of that task and any other tasks, else idle), and the style, layout and paint of that frame.");
console.log();
console.log(`| Render | Samples | Main-thread busy | Start to painted | Script to commit | Commit to frame | Frame | Budget | Within |`);
console.log("|---|---|---|---|---|---|---|---|---|");
for (const [name, s] of [["list opened (answer → painted)", b.first], ["page 2 (answer → painted)", b.fresh], ["cached page switch (click → painted)", b.cached]])
  console.log(`| ${name} | ${s.samples} | ${ms(s.busy)} | ${ms(s.toPainted)} | ${ms(s.toCommit)} | ${ms(s.commitToFrame)} | ${ms(s.frame)} | one frame (${frame.toFixed(1)} ms) busy | ${ok(s.busy.median <= frame)} |`);
const sc = b.scripts;
const screens = ["TicketDetail", "ChatComponent"].filter((n) => sc.names.includes(n));
console.log();
console.log("Scripts the start page (the ticket list) loads until its rows are painted and 0.5 s after, each file counted at its gzip -9 size:");
console.log();
console.log("| Measure | Median | Max | Budget | Within |");
console.log("|---|---|---|---|---|");
console.log(`| script files | ${sc.files} | — | — | — |`);
console.log(`| scripts, gzip | ${sc.kb.toFixed(1)} KB | ${sc.maxKb.toFixed(1)} KB | ≤ 120 KB | ${ok(sc.maxKb <= 120)} |`);
console.log(`| detail or conversation code loaded | ${screens.length ? screens.join(", ") : "none"} | — | none | ${ok(screens.length === 0)} |`);
console.log();
console.log(`Files: ${sc.names.join(", ")}.`);
' "$hub" "$render"
