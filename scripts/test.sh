#!/usr/bin/env bash
# Installs what is missing, builds Velmor with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/ and runs every test, the database tests against
# a throwaway PostgreSQL/PostGIS cluster. The exit status is the tests'. A second run
# rebuilds only what changed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

bash scripts/setup.sh

# Every C++ source keeps the layout of .clang-format.
bash scripts/check-format.sh

build=build
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DVELMOR_SANITIZE=ON -DVELMOR_BENCH=ON -DVELMOR_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# The database tests read a throwaway PostgreSQL/PostGIS cluster of their own, stopped
# and removed however this command ends; its connection values reach them in the
# VELMOR_PG_* variables.
source scripts/pg_cluster.sh
trap pg_cluster_stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if ! pg_cluster_start || ! bash tools/make_postgis_fixtures.sh; then
  echo "test: the PostgreSQL/PostGIS test cluster could not be set up" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
