#!/bin/sh
# devserver benchmarks: start-up with the demo seed and 200 concurrent hub sockets;
# requests and the SLA watch at 10,000 tickets (BENCH_TICKETS, BENCH_REQUESTS).
# Prints Markdown on standard output. BENCH_RUNS and BENCH_SOCKETS override the defaults.
set -eu
cd "$(dirname "$0")/.."
./node_modules/.bin/tsx bench/devserver/bench.mts
exec ./node_modules/.bin/tsx bench/devserver/scale.mts
