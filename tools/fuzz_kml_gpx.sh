#!/usr/bin/env bash
# Builds and runs the libFuzzer programs of the KML and GPX readers, by hand:
#   tools/fuzz_kml_gpx.sh <target> [seconds]
# with <target> one of kml (XKml::Read, every object walked and written back with
# XKmlWriter) and gpx (XGpxFile::Read into a fresh base, every object walked). Needs
# clang-14 and libclang-rt-14-dev; seeds are small documents written here, and any
# .kml or .gpx files given in SEEDS (a folder). Crashes are left in
# build-fuzz-kml-gpx/<target>/crashes/.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:?usage: fuzz_kml_gpx.sh kml|gpx [seconds]}
seconds=${2:-60}
case "$target" in
  kml) entry=FuzzKml ;;
  gpx) entry=FuzzGpx ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac
source "$top/tools/fuzz_formats.sh"

out="$top/build-fuzz-kml-gpx"
mkdir -p "$out/$target/corpus" "$out/$target/crashes"
binary="$out/fuzz_$target"
fuzz_formats_build "$entry" "$binary"

# Seeds: one small document of each kind, and the caller's files.
corpus="$out/$target/corpus"
if [ -z "$(ls -A "$corpus")" ]; then
  if [ "$target" = kml ]; then
    cat >"$corpus/seed.kml" <<'KML'
<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document><Folder>
<Placemark><name>R&amp;D &#233;</name><Point><coordinates>2.35,48.85,35</coordinates></Point></Placemark>
<Placemark><MultiGeometry><LineString><coordinates>2.3,48.8 2.31,48.81</coordinates></LineString>
<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 0,9 9,9 0,0</coordinates></LinearRing>
</outerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>1,1 1,2 2,2 1,1</coordinates>
</LinearRing></innerBoundaryIs></Polygon></MultiGeometry></Placemark></Folder></Document></kml>
KML
  else
    cat >"$corpus/seed.gpx" <<'GPX'
<?xml version="1.0" encoding="ISO-8859-1"?>
<gpx version="1.1" creator="t"><wpt lat="48.85" lon="2.35"><ele>35</ele><name>R&amp;D</name></wpt>
<rte><rtept lat="48.8" lon="2.3"/><rtept lat="48.81" lon="2.31"/></rte>
<trk><trkseg><trkpt lat="48.1" lon="2.1"/></trkseg><trkseg></trkseg></trk></gpx>
GPX
  fi
  if [ -n "${SEEDS:-}" ]; then
    find "$SEEDS" -name "*.$target" -size -64k -exec cp {} "$corpus/" \;
  fi
fi

fuzz_formats_run "$binary" "$out/$target" "$seconds"
