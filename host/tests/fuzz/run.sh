#!/usr/bin/env bash
# Builds every libFuzzer target (clang 19: Debian 12's clang-19, installed by scripts/bootstrap)
# and fuzzes each for SECONDS (default 60), then prints executions, coverage and findings per
# target. Exits non-zero when any target found a crash, leak or time-out.
#
# Usage: host/tests/fuzz/run.sh [--check] [SECONDS]
#   default   new inputs that add coverage are merged into the corpora in the source tree
#   --check   the short run of CI: the corpora are only read, nothing in the tree changes
# Environment: TAVRIX_FUZZ_CXX (compiler), TAVRIX_FUZZ_BUILD (build directory),
#   TAVRIX_FUZZ_JOBS (targets fuzzed at the same time, default 1).
set -euo pipefail
merge=1
if [ "${1:-}" = "--check" ]; then
    merge=0
    shift
fi
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
host=$(cd "$here/../.." && pwd)
out=${TAVRIX_FUZZ_BUILD:-$host/../build/fuzz}
cxx=${TAVRIX_FUZZ_CXX:-clang++-19}
jobs=${TAVRIX_FUZZ_JOBS:-1}

if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "fuzz: $cxx not found; scripts/bootstrap installs clang-19 and libclang-rt-19-dev" >&2
    exit 1
fi
configure() {
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
        "${@:3}" >/dev/null
    cmake --build "$2" >/dev/null
}
echo "fuzz: building the targets with $cxx"
configure "$here" "$out/host"
configure "$host/shell/updater" "$out/updater" -DTAVRIX_UPDATER_FUZZ=ON -DTAVRIX_UPDATER_TESTS=OFF

# name, binary, corpus, longest input
targets=(
    "asset_resolver $out/host/asset_resolver $here/corpus/asset_resolver 4096"
    "message_decoder $out/host/message_decoder $here/corpus/message_decoder 65536"
    "origin_check $out/host/origin_check $here/corpus/origin_check 4096"
    "opener_allow_list $out/host/opener_allow_list $here/corpus/opener_allow_list 4096"
    "path_functions $out/host/path_functions $here/corpus/path_functions 4096"
    "manifest $out/updater/updater_fuzz_manifest $host/shell/updater/fuzz/corpus/manifest 65536"
    "signature $out/updater/updater_fuzz_signature $host/shell/updater/fuzz/corpus/signature 8192"
    "archive $out/updater/updater_fuzz_archive $host/shell/updater/fuzz/corpus/archive 65536"
    "bundle_extract $out/updater/updater_fuzz_bundle_extract $host/shell/updater/fuzz/corpus/bundle_extract 65536"
)

symbolizer=$(command -v llvm-symbolizer-19 || command -v llvm-symbolizer || true)
export ASAN_SYMBOLIZER_PATH=$symbolizer
logs=$(mktemp -d)
artifacts="$out/artifacts"
mkdir -p "$artifacts"
trap 'rm -rf "$logs"' EXIT

fuzz_one() {
    local name=$1 binary=$2 corpus=$3 max_len=$4
    local scratch
    scratch=$(mktemp -d)
    # An input left by an earlier run is not a finding of this one.
    rm -f "$artifacts/$name-"*
    mkdir -p "$corpus"
    # New inputs go to a scratch directory; the corpus itself is read only.
    "$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$scratch" "$corpus" \
        >"$logs/$name.log" 2>&1 || echo "exit $?" >>"$logs/$name.log"
    if [ "$merge" = 1 ]; then
        "$binary" -merge=1 -max_len="$max_len" "$corpus" "$scratch" >/dev/null 2>&1 || true
    fi
    rm -rf "$scratch"
}

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
running=0
for entry in "${targets[@]}"; do
    # shellcheck disable=SC2086
    fuzz_one $entry &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

failed=0
printf '%-18s %12s %8s %8s %8s %9s\n' target executions exec/s cov features findings
for entry in "${targets[@]}"; do
    read -r name _ _ _ <<<"$entry"
    log="$logs/$name.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1 || true)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1 || true)
    cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | cut -d' ' -f2 || true)
    ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -n 1 | cut -d' ' -f2 || true)
    # libFuzzer writes each crash, leak, time-out or out-of-memory input as an artifact (and a
    # slow unit too, which is no finding); the log's wording varies between these.
    findings=$(find "$artifacts" -maxdepth 1 \( -name "$name-crash-*" -o -name "$name-leak-*" \
        -o -name "$name-timeout-*" -o -name "$name-oom-*" \) | wc -l)
    printf '%-18s %12s %8s %8s %8s %9s\n' "$name" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$findings"
    if [ "$findings" -gt 0 ] || grep -q '^exit ' "$log" || [ -z "$runs" ]; then
        failed=1
        echo "--- $name ---"
        tail -n 40 "$log"
    fi
done
if [ "$failed" = 1 ]; then
    echo "fuzz: findings above; the inputs are in $artifacts" >&2
    exit 1
fi
echo "fuzz: no findings"
