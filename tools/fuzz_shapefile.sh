#!/usr/bin/env bash
# Builds and runs the libFuzzer programs of the Shapefile and dBASE readers, by hand:
#   tools/fuzz_shapefile.sh <target> [seconds]
# with <target> one of shp (XShapefile::Read and every LoadGeom), record
# (XShapefileRecord::Read), dbf (XDBaseFile::Read and every ReadRecord) and header (the
# 100-byte main header, all of the .shx that is ever read). Needs clang-14 and
# libclang-rt-14-dev; seeds come from the test fixtures (tools/make_shapefile_fixtures.sh,
# which needs ogr2ogr). Crashes are left in build-fuzz-shapefile/<target>/.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:?usage: fuzz_shapefile.sh shp|record|dbf|header [seconds]}
seconds=${2:-60}
case "$target" in
  shp) entry=FuzzShapefile ;;
  record) entry=FuzzShapefileRecords ;;
  dbf) entry=FuzzDBase ;;
  header) entry=FuzzShapefileHeader ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac
source "$top/tools/fuzz_formats.sh"

out="$top/build-fuzz-shapefile"
mkdir -p "$out/$target/corpus" "$out/$target/crashes"
binary="$out/fuzz_$target"
fuzz_formats_build "$entry" "$binary"

# Seeds: the fixtures, cut to what each target reads.
if [ -z "$(ls -A "$out/$target/corpus")" ]; then
  fixtures=$(mktemp -d)
  trap 'rm -rf "$fixtures"' EXIT
  bash "$top/tools/make_shapefile_fixtures.sh" "$fixtures"
  for f in "$fixtures"/*.shp "$fixtures"/*.dbf; do
    name=$(basename "$f")
    case "$target:$name" in
      shp:*.shp) cp "$f" "$out/$target/corpus/$name" ;;
      dbf:*.dbf) cp "$f" "$out/$target/corpus/$name" ;;
      record:*.shp) tail -c +101 "$f" >"$out/$target/corpus/$name" ;;
      header:*.shp) head -c 100 "$f" >"$out/$target/corpus/$name" ;;
    esac
  done
fi

fuzz_formats_run "$binary" "$out/$target" "$seconds"
