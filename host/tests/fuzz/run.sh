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
build message_decoder "$here/FuzzMessageDecoder.cpp" \
    "$host/shell/bridge/MessageDecoder.cpp" "$host/shell/bridge/Param.cpp"
for target in "$out"/*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    mkdir -p "$here/corpus/$name"
    echo "fuzzing $name for ${seconds}s"
    # New inputs go to a scratch directory; only those adding coverage are merged into the corpus.
    scratch=$(mktemp -d)
    "$target" -max_total_time="$seconds" -max_len=65536 "$scratch" "$here/corpus/$name" 2>&1 | tail -n 3
    "$target" -merge=1 "$here/corpus/$name" "$scratch" >/dev/null 2>&1
    rm -rf "$scratch"
done
