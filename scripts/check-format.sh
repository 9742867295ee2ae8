#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the tree does not match .clang-format.
# "bash scripts/check-format.sh --fix" rewrites them in place instead.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -path ./build-bench -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print)
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
[ ${#existing[@]} -gt 0 ] || exit 0

if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${existing[@]}" | xargs -0 -P"$(nproc)" -n 20 clang-format -i
  exit 0
fi

bad=$(printf '%s\0' "${existing[@]}" | xargs -0 -P"$(nproc)" -n 20 \
  clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "These files do not match .clang-format (bash scripts/check-format.sh --fix rewrites them):" >&2
  echo "$bad" >&2
  exit 1
fi
