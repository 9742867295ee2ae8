#!/usr/bin/env bash
# Builds and runs the libFuzzer program of the Geoconcept line parser, by hand:
#   tools/fuzz_geoconcept.sh [seconds]
# (XGeocon::Read into a fresh base, every line through the parser, every object loaded,
# walked and its attributes read, then XGeocon::Convert of the same bytes). Needs
# clang-14 and libclang-rt-14-dev; seeds are small files written here, and any .gxt or
# .txt files given in SEEDS (a folder). Crashes are left in build-fuzz-geoconcept/crashes/.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
source "$top/tools/fuzz_formats.sh"

out="$top/build-fuzz-geoconcept"
mkdir -p "$out/corpus" "$out/crashes"
binary="$out/fuzz_geoconcept"
fuzz_formats_build FuzzGeoconcept "$binary"

# Seeds: every kind of line the parser takes, and the caller's files.
corpus="$out/corpus"
if [ -z "$(ls -A "$corpus")" ]; then
  printf '%s\n' '//$DELIMITER "tab"' \
    $'//$FIELDS Class=c;Subclass=s;Kind=3;Fields=Private#Identifier\tnom\tvaleur\t' \
    $'1\tc\ts\tn\t2\tA\t1\t651000.5\t6862000.25\t0' \
    $'2\tc\ts\tn\t0\t0\t0\t3\t0\t10\t10\t0\t0\t-10\t1\t2\t2\t2\t1\t0\t0\t1' \
    '//$3DOBJECT' $'3\tc\tl\tn\t1\tv\t-4.49\t48.39\tNOZ\t-4.46\t48.41\t2\t-4.47\t48.40\t5\t-4.46\t48.41\t6' \
    $'4\tc\ts\tn\t0\t0\t0\t2\t0\t5\t5\t0\t0' >"$corpus/seed.gxt"
  if [ -n "${SEEDS:-}" ]; then
    find "$SEEDS" \( -name "*.gxt" -o -name "*.txt" \) -size -64k -exec cp {} "$corpus/" \;
  fi
fi

fuzz_formats_run "$binary" "$out" "$seconds"
