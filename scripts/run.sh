#!/usr/bin/env bash
# Builds the optimised program in build-run/ and starts Velmor on the sample project
# beside it (sample/exemple.xap); arguments, when given, replace the sample.
#
#   bash scripts/run.sh                 the sample village
#   bash scripts/run.sh -xuvlog a.xap   the program's own options and files
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); Velmor needs one" >&2
  exit 1
fi
bash scripts/setup.sh
generator=()
if [ ! -f build-run/CMakeCache.txt ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S . -B build-run "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target Velmor
if [ $# -eq 0 ]; then
  set -- "$top/build-run/bin/sample/exemple.xap"
fi
exec "$top/build-run/bin/Velmor" "$@"
