#!/usr/bin/env bash
# Builds the libFuzzer programs of the TIFF readers with clang (in $FUZZ_BUILD,
# default build-fuzz/) and runs each entry point for the given number of seconds
# (default 600), one second at most per input, on a copy of the seed corpus.
# Usage: tools/fuzz_tiff.sh [seconds]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
build=${FUZZ_BUILD:-$top/build-fuzz}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_tiff_image fuzz_tiff_block
# An allocation the reader cannot have must give null, as it does outside the sanitizer.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1}
for target in image block; do
  corpus=$(mktemp -d)
  cp "$top/tests/data/tiff_fuzz/$target/"* "$corpus/"
  (cd "$build" && "$build/bin/fuzz_tiff_$target" -max_total_time="$seconds" -timeout=1 \
    -rss_limit_mb=2048 -print_final_stats=1 "$corpus")
  rm -rf "$corpus"
done
