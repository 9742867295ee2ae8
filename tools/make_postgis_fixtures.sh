#!/usr/bin/env bash
# Writes the PostGIS fixtures of the database tests into the database that the
# VELMOR_PG_* variables name (the test command's throwaway cluster): tables written
# by shp2pgsql from a shapefile that ogr2ogr writes, by ogr2ogr -f PostgreSQL from the
# WKT CSVs of tests/data/databases/wkt, and by a few SQL lines; then ANALYZE, after
# which one table (public.fresh) is made and left unanalysed. The password reaches the
# tools through the environment, never their command lines.
set -euo pipefail
data=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/data/databases/wkt" && pwd)
export PGHOST=${VELMOR_PG_HOST:?} PGPORT=${VELMOR_PG_PORT:?} PGDATABASE=${VELMOR_PG_DATABASE:?}
export PGUSER=${VELMOR_PG_USER:?} PGPASSWORD=${VELMOR_PG_PASSWORD:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sql() { psql -X -q -v ON_ERROR_STOP=1 >/dev/null; }

echo 'CREATE SCHEMA other;' | sql

# public.roads: lines with names and widths, through a UTF-8 shapefile.
ogr2ogr -f "ESRI Shapefile" -lco ENCODING=UTF-8 -a_srs EPSG:2154 -nlt LINESTRING \
  -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES "$work/roads.shp" "$data/pg_roads.csv" -nln roads
shp2pgsql -s 2154 -I -S -W UTF-8 "$work/roads.shp" public.roads 2>/dev/null | sql

# pg <csv> <table> <geometry column> <geometry type>: a table of the public schema
# unless its name says another, its key gid.
pg() {
  ogr2ogr -f PostgreSQL "PG:dbname=$PGDATABASE" "$data/$1.csv" -nln "$2" -a_srs EPSG:2154 \
    -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES -lco GEOMETRY_NAME="$3" -lco FID=gid \
    -nlt "$4"
}
pg pg_other_roads other.roads g POINT
pg roads_z roads_z geom LINESTRING25D
pg parcels parcels geom POLYGON
pg networks networks geom MULTILINESTRING
pg mixed mixed geom GEOMETRY

sql <<'SQL'
-- ogr2ogr writes POINT EMPTY as NULL: the GEOMETRY table keeps kinds it can show, and
-- a collection; the NULL geometry of a typed table is in public.parcels.
DELETE FROM public.mixed WHERE geom IS NULL;
INSERT INTO public.mixed (name, geom) VALUES ('collection', ST_GeomFromText(
  'GEOMETRYCOLLECTION (POINT (700000 6600000), LINESTRING (700000 6600000, 700010 6600010))', 2154));
INSERT INTO public.parcels (name, geom) VALUES ('vide', NULL);

CREATE TABLE public.twogeoms (id serial PRIMARY KEY, name text, geom geometry(Point, 2154),
  geom2 geometry(Point, 2154));
INSERT INTO public.twogeoms (name, geom, geom2) VALUES
  ('p', ST_GeomFromText('POINT (700000 6600000)', 2154), ST_GeomFromText('POINT (1 2)', 2154));

CREATE TABLE public.nokey AS SELECT name, geom FROM public.roads;

CREATE TABLE public.pointzm (id serial PRIMARY KEY, geom geometry(PointZM, 2154));
INSERT INTO public.pointzm (geom) VALUES
  (ST_GeomFromText('POINT ZM (700000 6600000 12.5 7)', 2154)),
  (ST_GeomFromText('POINT ZM (700100 6600100 -3 8)', 2154));

-- A text key holding a character outside Latin-1, and one inside it.
CREATE TABLE public.places (code text PRIMARY KEY, name text, rank integer,
  geom geometry(Point, 2154));
INSERT INTO public.places VALUES
  ('œuvre-1', 'œuvre', 1, ST_GeomFromText('POINT (700200 6600200)', 2154)),
  ('é-2', 'é', 2, ST_GeomFromText('POINT (700300 6600300)', 2154)),
  ('plain', NULL, 3, ST_GeomFromText('POINT (700400 6600400)', 2154));

CREATE TABLE public."ro""ad s.x" ("k""ey .1" serial PRIMARY KEY, "na""me s.x" text,
  "g""eom .x" geometry(LineString, 2154));
INSERT INTO public."ro""ad s.x" ("na""me s.x", "g""eom .x") VALUES
  ('n', ST_GeomFromText('LINESTRING (700000 6600000, 700100 6600100, 700200 6600000)', 2154));

-- Read by the connection-reset test alone.
CREATE TABLE public.reset_probe (id serial PRIMARY KEY, name text, geom geometry(Point, 2154));
INSERT INTO public.reset_probe (name, geom) VALUES ('é', ST_GeomFromText('POINT (1 2)', 2154));

-- A function that writes, for the conditions that try to.
CREATE TABLE public.log (n integer);
CREATE FUNCTION public.sneaky() RETURNS boolean LANGUAGE plpgsql AS
  $$ BEGIN INSERT INTO public.log VALUES (1); RETURN true; END $$;

-- A million rows, so that the estimate is one that a float shows in exponent form.
CREATE UNLOGGED TABLE public.many (id integer, geom geometry(Point, 2154));
INSERT INTO public.many SELECT i FROM generate_series(1, 1000000) i;
ALTER TABLE public.many ADD PRIMARY KEY (id);

-- The connection dialog's tables, readable by every user: nine and ten points on a
-- diagonal from (700100, 6600100) every 300 m, named "a" and "b" in turn; ten's last
-- point lies far outside the Lambert 93 territory.
CREATE SCHEMA dlg;
CREATE TABLE dlg.nine (id serial PRIMARY KEY, name text, geom geometry(Point, 2154));
INSERT INTO dlg.nine (name, geom) SELECT CASE WHEN i % 2 = 0 THEN 'a' ELSE 'b' END,
  ST_MakePoint(700100 + 300 * i, 6600100 + 300 * i)::geometry(Point, 2154)
  FROM generate_series(0, 8) i;
CREATE TABLE dlg.ten (id serial PRIMARY KEY, name text, geom geometry(Point, 2154));
INSERT INTO dlg.ten (name, geom) SELECT name, geom FROM dlg.nine ORDER BY id;
INSERT INTO dlg.ten (name, geom) VALUES ('a', ST_GeomFromText('POINT (10 10)', 2154));
GRANT USAGE ON SCHEMA dlg TO PUBLIC;
GRANT SELECT ON ALL TABLES IN SCHEMA dlg TO PUBLIC;

-- The catalogues are the superuser's: the test role analyses its own tables.
SET client_min_messages = error;
ANALYZE;

CREATE TABLE public.fresh (id serial PRIMARY KEY, geom geometry(Point, 2154));
INSERT INTO public.fresh (geom) VALUES (ST_GeomFromText('POINT (700000 6600000)', 2154));
SQL
