#!/usr/bin/env bash
# Builds and runs the libFuzzer programs of the MIF/MID reader and reprojection, by hand:
#   tools/fuzz_mifmid.sh <target> [seconds]
# with <target> one of read (XMifMid::Read, every LoadGeom, every ReadRow and ReadValue)
# and convert (XMifMid::Convert, then the copy read back). An input holds both files of
# a pair: the .mif, a NUL byte, the .mid. Needs clang-14 and libclang-rt-14-dev; seeds
# are the Shapefile test fixtures (tools/make_shapefile_fixtures.sh) written as MIF/MID
# by ogr2ogr, and a pair holding every kind of object. Crashes are left in
# build-fuzz-mifmid/<target>/crashes/.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:?usage: fuzz_mifmid.sh read|convert [seconds]}
seconds=${2:-60}
case "$target" in
  read) entry=FuzzMifMid ;;
  convert) entry=FuzzMifMidConvert ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac
source "$top/tools/fuzz_formats.sh"

out="$top/build-fuzz-mifmid"
mkdir -p "$out/$target/corpus" "$out/$target/crashes"
binary="$out/fuzz_$target"
fuzz_formats_build "$entry" "$binary"

# Seeds: the Shapefile fixtures as pairs, and every kind of object.
if [ -z "$(ls -A "$out/$target/corpus")" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if command -v ogr2ogr >/dev/null; then
    bash "$top/tools/make_shapefile_fixtures.sh" "$work/shp"
    for f in "$work"/shp/*.shp; do
      name=$(basename "$f" .shp)
      ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF "$work/$name.mif" "$f" 2>/dev/null || continue
      { cat "$work/$name.mif"; printf '\0'; cat "$work/$name.mid"; } >"$out/$target/corpus/$name"
    done
  fi
  {
    printf 'Version 300\nCharset "WindowsLatin1"\nDelimiter ","\nColumns 2\n  name Char(20)\n'
    printf '  n Decimal (10,2)\nData\n\nPoint 1 2\n    Symbol (35,0,12)\nLine 0 0 1 1\n'
    printf 'Pline 3\n1 2\n3 4\n5 6\nPLINE MULTIPLE 2\n  2\n0 0\n1 1\n  1\n2 2\n'
    printf 'Region 1\n  4\n0 0\n0 1\n1 1\n0 0\n    Center 0.5 0.5\nArc 0 0 10 10\n    0 90\n'
    printf 'Ellipse 0 0 4 2\nRect 1 1 2 2\nRoundrect 1 1 3 3\n    0.5\n'
    printf 'Text\n    "Say ""hi"""\n    1 1 5 2\n    Font ("Arial",0,12,0)\n'
    printf 'Multipoint 3\n 20 20\n 21 21\n 22 22\nNONE\n'
    printf 'Collection 2\n  Region 1\n    3\n0 0\n0 1\n0 0\n  Pline 2\n2 2\n3 3\n'
    printf '\0'
    for i in 0 1 2 3 4 5 6 7 8 9 10 11 12 13; do printf '"r%d, ""q""",%d.5\n' "$i" "$i"; done
  } >"$out/$target/corpus/every_kind"
fi

fuzz_formats_run "$binary" "$out/$target" "$seconds"
