#!/bin/sh
# Conversation benchmark: render time of a newest page of 50 messages with markup, and what
# opening a ticket with 5,000 messages fetches, in headless Chromium against the built interface
# and a devserver on free ports. Prints Markdown on standard output.
# Then the reader scrolls back through older pages: each page's render and the rows kept in the DOM.
# BENCH_RUNS (default 5), BENCH_MESSAGES (default 5000) and BENCH_BACK_PAGES (default 40) override the defaults; CHROMIUM the browser.
set -eu
cd "$(dirname "$0")/.."
exec ./node_modules/.bin/tsx bench/chat/bench.mts
