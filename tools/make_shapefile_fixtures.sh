#!/usr/bin/env bash
# Writes the small Shapefile fixtures of the format tests into the folder given as the
# only argument, one triple per shape type, each from a WKT CSV through ogr2ogr. Every
# table has four rows and the second row has no geometry. The attributes are
# name C(20), count N(10,0), value N(12,3) and day D.
set -euo pipefail
out=${1:?usage: make_shapefile_fixtures.sh <folder>}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make <name> <geometry type> <layer options...> -- <wkt 1> <wkt 3> <wkt 4>
make() {
  local name=$1 nlt=$2
  shift 2
  local lco=()
  while [ "$1" != "--" ]; do lco+=(-lco "$1"); shift; done
  shift
  {
    echo 'name,count,value,day,WKT'
    echo "Paris,12,3.250,2024-01-15,\"$1\""
    echo 'Lyon,7,1.5,2023-12-31,'
    echo "Nice,-4,12345.678,2020-02-29,\"$2\""
    echo "Brest,0,-0.125,1999-07-04,\"$3\""
  } >"$work/$name.csv"
  echo '"String(20)","Integer(10)","Real(12.3)","Date","WKT"' >"$work/$name.csvt"
  ogr2ogr -f "ESRI Shapefile" "$out/$name.shp" "$work/$name.csv" -nln "$name" \
    -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -nlt "$nlt" "${lco[@]}"
}

make point POINT -- 'POINT (1 2)' 'POINT (3.5 -4.25)' 'POINT (-1e5 7.125)'
make pointz POINTZ -- 'POINT Z (1 2 3)' 'POINT Z (3.5 -4.25 10.5)' 'POINT Z (-7 8 -9)'
make pointm POINTM -- 'POINT M (1 2 100)' 'POINT M (3.5 -4.25 200)' 'POINT M (5 6 300)'
make mpoint MULTIPOINT -- 'MULTIPOINT ((1 2),(3 4),(5 6))' 'MULTIPOINT ((-1 -2))' 'MULTIPOINT ((0 0),(10 10))'
make mpointz MULTIPOINTZ -- 'MULTIPOINT Z ((1 2 3),(4 5 6))' 'MULTIPOINT Z ((7 8 9))' 'MULTIPOINT Z ((0 0 0),(1 1 1),(2 2 2))'
make line LINESTRING -- 'LINESTRING (0 0,1 1,2 0)' 'LINESTRING (10 10,20 20)' 'LINESTRING (5 5,6 7,8 9,10 11)'
make mline MULTILINESTRING -- 'MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4))' 'MULTILINESTRING ((10 10,20 20))' 'MULTILINESTRING ((0 5,5 5),(6 6,7 7),(8 8,9 9))'
make linez LINESTRINGZ -- 'LINESTRING Z (0 0 1,1 1 2,2 0 3)' 'LINESTRING Z (10 10 -5,20 20 -6)' 'LINESTRING Z (5 5 0,6 7 0.5)'
make linem LINESTRINGM -- 'LINESTRING M (0 0 1,1 1 2,2 0 3)' 'LINESTRING M (10 10 5,20 20 6)' 'LINESTRING M (5 5 0,6 7 1)'
make poly POLYGON -- 'POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))' 'POLYGON ((20 20,20 30,30 30,20 20))' 'POLYGON ((-5 -5,-5 5,5 5,5 -5,-5 -5))'
make polyz POLYGONZ -- 'POLYGON Z ((0 0 1,0 10 2,10 10 3,10 0 4,0 0 1))' 'POLYGON Z ((20 20 5,20 30 6,30 30 7,20 20 5))' 'POLYGON Z ((0 0 0,0 1 0,1 1 0,1 0 0,0 0 0),(0.2 0.2 1,0.4 0.2 1,0.4 0.4 1,0.2 0.2 1))'
