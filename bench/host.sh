#!/bin/sh
# Host benchmark: medians over several launches under Xvfb; prints Markdown.
# Usage: bench/host.sh [RUNS] [BASELINE_BUILD]   (builds build/host when needed)
# With a baseline build directory (tavrix and tavrix-test built from another commit), the
# launches alternate between the two and the report compares their medians.
# Then the ticket list under another user's changes (bench/host/live.py, devserver on PORT_BASE,
# the ports the interface was built for): LIVE_RUNS rounds (default 1) of LIVE_SECONDS (default
# 120) of 5 changes a second; LIVE_RUNS=0 leaves it out.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
baseline=${2:-}
build="$root/build/host"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root/host" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTAVRIX_UI_DIST="$root/ui/dist" >/dev/null
fi
cmake --build "$build" --target tavrix tavrix-test >/dev/null
report=$(mktemp)
trap 'rm -f "$report"' EXIT
# Desktop services activated on the private bus print to stdout: keep them out of the report.
"$root/scripts/with-display" dbus-run-session -- \
    /usr/bin/python3 "$root/bench/host/bench.py" --build "$build" --runs "$runs" \
    ${baseline:+--baseline "$baseline"} --out "$report" >/dev/null 2>&1
cat "$report"
live_runs=${LIVE_RUNS:-1}
if [ "$live_runs" -gt 0 ]; then
    "$root/scripts/with-display" dbus-run-session -- \
        /usr/bin/python3 "$root/bench/host/live.py" --build "$build" --runs "$live_runs" \
        --changes "${LIVE_SECONDS:-120}" ${baseline:+--baseline "$baseline"} --out "$report" >/dev/null 2>&1
    echo
    echo "### The ticket list while another user makes 5 changes a second"
    echo
    sed '/^raw: /d' "$report"
fi
