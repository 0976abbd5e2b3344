#!/bin/sh
# Host benchmark: medians over several launches under Xvfb; prints Markdown.
# Usage: bench/host.sh [RUNS] [BASELINE_BUILD]   (builds build/host when needed)
# With a baseline build directory (tavrix and tavrix-test built from another commit), the
# launches alternate between the two and the report compares their medians.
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
