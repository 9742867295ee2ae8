#!/usr/bin/env bash
# Writes the GeoPackage fixtures of the database tests into the folder given as the
# only argument: one file per WKT CSV of tests/data/databases/wkt, its table named
# after the CSV, in EPSG:2154, with the field types that GDAL detects. A CSV written
# without a declared geometry type gives a table of type GEOMETRY.
set -euo pipefail
out=${1:?usage: make_gpkg_fixtures.sh <folder>}
data=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/data/databases/wkt" && pwd)
mkdir -p "$out"

# make <csv name> [ogr2ogr options...]
make() {
  local name=$1
  shift
  rm -f "$out/$name.gpkg"
  ogr2ogr -f GPKG -a_srs EPSG:2154 -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES \
    "$out/$name.gpkg" "$data/$name.csv" -nln "$name" "$@"
}

make roads -nlt LINESTRING
make roads_z -nlt LINESTRING25D
make peaks -nlt POINT25D
make parcels -nlt POLYGON
make parcels_z -nlt POLYGON25D
make networks -nlt MULTILINESTRING
make mixed
