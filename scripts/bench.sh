#!/usr/bin/env bash
# Builds the optimised configuration in build-bench/ and runs the benchmark programs
# named on the command line (by source name, e.g. xml_parse), or all of them. The
# PostGIS and routing benchmarks get a throwaway PostgreSQL/PostGIS cluster, stopped
# at the end.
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
# The PostGIS and routing benchmarks read a throwaway cluster of their own, as the
# tests do.
source scripts/pg_cluster.sh
trap pg_cluster_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for name in "$@"; do
  echo "== $name"
  if { [ "$name" = postgis_open ] || [ "$name" = routing ]; } && [ -z "${VELMOR_PG_HOST:-}" ]; then
    pg_cluster_start || { echo "bench: the PostgreSQL/PostGIS cluster could not start" >&2; exit 1; }
  fi
  "build-bench/bin/bench_$name"
done
