#!/bin/sh
# Ticket list benchmark: requests caused by 100 hub events in one second (fake timers, fake
# server) and the time to render a page of ten rows (jsdom, so an upper bound of a browser's).
# Prints Markdown on standard output. BENCH_RUNS overrides the number of runs (default 5).
set -eu
cd "$(dirname "$0")/.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT
BENCH_OUT="$out" ./node_modules/.bin/vitest run --config bench/ticket-list/vitest.config.mts >/dev/null 2>&1 || {
  echo "ticket list measurements failed" >&2
  exit 1
}
exec node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const ok = (b) => (b ? "yes" : "NO");
const frame = 1000 / 60;
console.log("## Ticket list");
console.log();
console.log(`Medians over ${r.runs} runs; 100 mixed hub events (new message, new ticket, status, unread count) 10 ms apart on page 1.`);
console.log();
console.log("| Measure | Median | Max | Budget | Within |");
console.log("|---|---|---|---|---|");
console.log(`| counts requests per burst | ${r.counts.median} | ${r.counts.max} | ≤ 2 | ${ok(r.counts.max <= 2)} |`);
console.log(`| silent reloads per burst | ${r.silent.median} | ${r.silent.max} | ≤ 2 | ${ok(r.silent.max <= 2)} |`);
console.log(`| render of a page of 10 rows (jsdom, ${r.renderMs.samples} samples) | ${r.renderMs.median.toFixed(2)} ms | ${r.renderMs.max.toFixed(2)} ms | one frame (${frame.toFixed(1)} ms) | ${ok(r.renderMs.median <= frame)} |`);
' "$out"
