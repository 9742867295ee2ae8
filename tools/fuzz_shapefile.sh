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
cxx=${CXX:-clang++-14}
if ! command -v "$cxx" >/dev/null; then
  echo "$cxx is missing (apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 1
fi

out="$top/build-fuzz-shapefile"
mkdir -p "$out/$target/corpus" "$out/$target/crashes"
binary="$out/fuzz_$target"
"$cxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DVELMOR_FUZZ_TARGET="$entry" -I"$top/core" -I"$top/geodesy" -I"$top/formats" \
  -I"$top/tests/formats" "$top"/core/X*.cpp "$top"/geodesy/X*.cpp "$top"/formats/X*.cpp \
  "$top/tests/formats/ShapefileFuzzTargets.cpp" "$top/tests/formats/KmlGpxFuzzTargets.cpp" \
  "$top/tests/formats/fuzz/fuzz_target.cpp" -o "$binary"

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

# The allocation limit is what a small input could justify, with room for the readers'
# buffers; a slower input than a second counts as a failure.
cd "$out/$target"
"$binary" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=64 \
  -max_len=65536 -artifact_prefix="$out/$target/crashes/" corpus
