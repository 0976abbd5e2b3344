#!/bin/sh
# devserver benchmark: start-up with the demo seed and 200 concurrent hub sockets.
# Prints Markdown on standard output. BENCH_RUNS and BENCH_SOCKETS override the defaults.
set -eu
cd "$(dirname "$0")/.."
exec ./node_modules/.bin/tsx bench/devserver/bench.mts
