#!/usr/bin/env bash
# Builds and runs the libFuzzer program of the DXF reader and its reprojection, by hand:
#   tools/fuzz_dxf.sh [seconds]
# (XDxf::Read into a fresh base, every object loaded and walked, then XDxf::Convert of
# the same bytes). Needs clang-14 and libclang-rt-14-dev; seeds are small drawings
# written here, and any .dxf files given in SEEDS (a folder). Crashes are left in
# build-fuzz-dxf/crashes/.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
source "$top/tools/fuzz_formats.sh"

out="$top/build-fuzz-dxf"
mkdir -p "$out/corpus" "$out/crashes"
binary="$out/fuzz_dxf"
fuzz_formats_build FuzzDxf "$binary"

# Seeds: one small drawing with every entity the reader takes, and the caller's files.
corpus="$out/corpus"
if [ -z "$(ls -A "$corpus")" ]; then
  printf '%s\n' 0 SECTION 2 HEADER 9 '$ACADVER' 1 AC1021 9 '$EXTMIN' 10 0 20 0 0 ENDSEC \
    0 SECTION 2 BLOCKS 0 BLOCK 2 B 10 0 20 0 0 LINE 10 1 20 1 11 2 21 2 0 ENDBLK 0 ENDSEC \
    0 SECTION 2 ENTITIES 0 POINT 8 a 10 1 20 2 30 3 0 TEXT 8 t 10 5 20 6 40 2.5 1 Gare \
    0 INSERT 8 a 2 B 10 7 20 8 0 LINE 8 r 10 1 20 2 30 3 11 4 21 5 31 6 \
    0 LWPOLYLINE 8 b 90 4 70 1 10 0 20 0 10 0 20 5 10 5 20 5 10 5 20 0 \
    0 POLYLINE 8 p 66 1 70 1 10 0 20 0 30 0 0 VERTEX 10 1 20 1 30 1 0 VERTEX 10 2 20 2 30 2 \
    0 VERTEX 10 3 20 1 30 3 0 SEQEND 0 ELLIPSE 10 1 20 1 11 5 21 0 40 0.5 \
    0 HATCH 8 h 2 LINE 10 0 20 0 0 ENDSEC 0 EOF >"$corpus/seed.dxf"
  if [ -n "${SEEDS:-}" ]; then
    find "$SEEDS" -name "*.dxf" -size -64k -exec cp {} "$corpus/" \;
  fi
fi

fuzz_formats_run "$binary" "$out" "$seconds"
