#!/bin/sh
# Conversation benchmark: render time of a newest page of 50 messages with markup, and what
# opening a ticket with 5,000 messages fetches, in headless Chromium against the built interface
# and a devserver on free ports. Prints Markdown on standard output.
# BENCH_RUNS (default 5) and BENCH_MESSAGES (default 5000) override the defaults; CHROMIUM the browser.
set -eu
cd "$(dirname "$0")/.."
exec ./node_modules/.bin/tsx bench/chat/bench.mts
