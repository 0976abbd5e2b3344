#!/bin/sh
# Kanban board benchmark: the board of 500 cards rendered and cards dropped on another column, in
# headless Chromium (the board harness against devserver on free ports; see
# bench/ticket-board/browser.ts). Prints Markdown on standard output. BENCH_RUNS (default 5),
# BENCH_DROPS (drops per run, default 10) and BENCH_TICKETS override the defaults; CHROMIUM the
# browser (/usr/bin/chromium); BENCH_TRACE=FILE keeps the last run's timeline with JavaScript samples.
set -eu
cd "$(dirname "$0")/.."
exec node node_modules/tsx/dist/cli.mjs bench/ticket-board/browser.ts
