#!/bin/sh
# Ticket report benchmark: the report over 10,000 tickets of one organization, opened in headless
# Chromium (the built interface against devserver on free ports; see bench/ticket-report/browser.ts).
# Prints Markdown on standard output. BENCH_RUNS overrides the number of runs (default 5);
# CHROMIUM the browser (/usr/bin/chromium).
set -eu
cd "$(dirname "$0")/.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT
BENCH_OUT="$out" node node_modules/tsx/dist/cli.mjs bench/ticket-report/browser.ts >/dev/null || {
  echo "ticket report measurements failed" >&2
  exit 1
}
exec node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const ms = (v) => `${Math.round(v.median)} ms`;
const max = (v) => `${Math.round(v.max)} ms`;
console.log("## Ticket report");
console.log();
console.log(`Medians over ${r.runs} runs in headless Chromium ${r.browser} (1440×900), the built interface against devserver, one organization with ${r.tickets} tickets (added by the test control in ${Math.round(r.seedMs)} ms). Each run opens the report afresh with no filters: page 1, then the other ${r.requests.median - 1} pages of 200 at once, then every count, chart and the first page of 20 tickets worked out in the page.`);
console.log("Answers: the first report request sent to the last answer read. Render: the last answer read to the end of the frame that paints the complete report. Load: both.");
console.log();
console.log("| Measure | Median | Max |");
console.log("|---|---|---|");
console.log(`| report requests | ${r.requests.median} | ${r.requests.max} |`);
console.log(`| answers (all pages) | ${ms(r.answers)} | ${max(r.answers)} |`);
console.log(`| render (page work after the last answer) | ${ms(r.render)} | ${max(r.render)} |`);
console.log(`| load (first request to painted) | ${ms(r.total)} | ${max(r.total)} |`);
console.log(`| tickets on the first page | ${r.shown.median} | ${r.shown.max} |`);
' "$out"
