#!/usr/bin/env bash
# Builds the optimised configuration in build-bench/ and runs the benchmark programs
# named on the command line (by source name, e.g. xml_parse), or all of them.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
bash scripts/setup.sh
generator=()
if [ ! -f build-bench/CMakeCache.txt ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S . -B build-bench "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)"
if [ $# -eq 0 ]; then
  mapfile -t names < <(cd build-bench/bin && ls bench_* 2>/dev/null | sed 's/^bench_//')
  set -- "${names[@]}"
fi
for name in "$@"; do
  echo "== $name"
  "build-bench/bin/bench_$name"
done
