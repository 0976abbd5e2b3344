#!/bin/sh
# Runs every libFuzzer target for SECONDS each (default 60), growing its corpus in place.
# Usage: host/tests/fuzz/run.sh [SECONDS]
set -eu
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
host=$(cd "$here/../.." && pwd)
out=${TAVRIX_FUZZ_BUILD:-$host/../build/fuzz}
mkdir -p "$out"
flags="-std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -I$host"
build() {
    name=$1; shift
    clang++ $flags -o "$out/$name" "$@"
}
build asset_resolver "$here/FuzzAssetResolver.cpp" \
    "$host/shell/assets/AssetResolver.cpp" "$host/shell/assets/AssetTable.cpp" \
    "$host/shell/assets/PercentDecode.cpp"
for target in "$out"/*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    mkdir -p "$here/corpus/$name"
    echo "fuzzing $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -max_len=65536 "$here/corpus/$name" 2>&1 | tail -n 3
done
