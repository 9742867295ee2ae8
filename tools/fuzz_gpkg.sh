#!/usr/bin/env bash
# Builds and runs the libFuzzer programs of the WKB decoder and the GeoPackage source,
# by hand:
#   tools/fuzz_gpkg.sh <target> [seconds]
# with <target> one of wkb (XWKBGeom::Read), blob (ReadBlobHeader and the decode that
# follows) and file (ImportGpkg, then LoadGeom and ReadAttributes of every object).
# Needs clang-14 and libclang-rt-14-dev; seeds come from the test fixtures
# (tools/make_gpkg_fixtures.sh, which needs ogr2ogr): their blobs, their WKB, or the
# files. Crashes are left in build-fuzz-gpkg/<target>/.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:?usage: fuzz_gpkg.sh wkb|blob|file [seconds]}
seconds=${2:-60}
case "$target" in
  wkb) entry=FuzzWkb ;;
  blob) entry=FuzzGpkgBlob ;;
  file) entry=FuzzGpkgFile ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac
cxx=${CXX:-clang++-14}
if ! command -v "$cxx" >/dev/null; then
  echo "$cxx is missing (apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 1
fi

out="$top/build-fuzz-gpkg"
mkdir -p "$out/$target/corpus" "$out/$target/crashes"
binary="$out/fuzz_$target"
"$cxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DVELMOR_FUZZ_TARGET="$entry" -I"$top/core" -I"$top/databases" -I"$top/tests/databases" \
  -I"$top/tests/common" "$top"/core/X*.cpp "$top"/databases/X*.cpp \
  "$top/tests/databases/GpkgFuzzTargets.cpp" "$top/tests/databases/fuzz/fuzz_target.cpp" \
  -lsqlite3 -o "$binary"

# Seeds: the fixtures, whole or as the blobs and WKB of their rows.
if [ -z "$(ls -A "$out/$target/corpus")" ]; then
  fixtures=$(mktemp -d)
  trap 'rm -rf "$fixtures"' EXIT
  bash "$top/tools/make_gpkg_fixtures.sh" "$fixtures"
  if [ "$target" = file ]; then
    cp "$fixtures"/*.gpkg "$out/$target/corpus/"
  else
    python3 - "$target" "$out/$target/corpus" "$fixtures"/*.gpkg <<'PY'
import os, sqlite3, sys
target, corpus = sys.argv[1], sys.argv[2]
sizes = {0: 8, 1: 40, 2: 56, 3: 56, 4: 72}
for path in sys.argv[3:]:
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    for table, column in db.execute("SELECT table_name, column_name FROM gpkg_geometry_columns"):
        quoted = lambda name: '"' + name.replace('"', '""') + '"'
        for i, (blob,) in enumerate(db.execute("SELECT %s FROM %s" % (quoted(column), quoted(table)))):
            if blob is None or len(blob) < 8:
                continue
            data = blob if target == "blob" else blob[sizes.get((blob[3] >> 1) & 7, 8):]
            with open(os.path.join(corpus, "%s-%d" % (table, i)), "wb") as f:
                f.write(data)
PY
  fi
fi

# The allocation limit is what a small input could justify, with room for SQLite's
# caches; a slower input than a second counts as a failure.
cd "$out/$target"
"$binary" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=64 \
  -max_len=262144 -artifact_prefix="$out/$target/crashes/" corpus
