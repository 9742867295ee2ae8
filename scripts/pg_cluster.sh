# Sourced by the test and benchmark commands: a throwaway PostgreSQL/PostGIS cluster
# for the database tests, in a fresh temporary folder, on 127.0.0.1 and a free port,
# its socket in that folder, so that several checkouts run their tests at once.
#   pg_cluster_start   creates and starts it, creates the test role and the test
#                      database with PostGIS (and pgRouting when it is installed;
#                      the routing tests skip without it), and exports
#                      VELMOR_PG_HOST, _PORT, _DATABASE, _USER and _PASSWORD;
#                      non-zero when it cannot start
#   pg_cluster_stop    stops it and removes its folder (safe to call at any time)
# The caller sets a trap that calls pg_cluster_stop however it ends. initdb refuses to
# run as root: under root every server command runs as the postgres system user.

pg_bin=/usr/lib/postgresql/15/bin
pg_share=/usr/share/postgresql/15
pg_dir=
pg_as=()

# Runs a server command from inside the cluster folder (the caller's folder may be
# closed to the postgres user).
pg_run() {
  (cd "$pg_dir" && "${pg_as[@]}" "$@")
}

pg_cluster_start() {
  if [ ! -x "$pg_bin/initdb" ]; then
    echo "pg_cluster: $pg_bin/initdb is missing (postgresql-15)" >&2
    return 1
  fi
  pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/velmor-pg.XXXXXX")
  if [ "$(id -u)" -eq 0 ]; then
    pg_as=(runuser -u postgres --)
    chown postgres: "$pg_dir"
  fi
  # UTF8 and locale C; local connections by peer, host connections by password (SCRAM).
  if ! pg_run "$pg_bin/initdb" -D "$pg_dir/data" -E UTF8 --locale=C --no-sync \
    --auth-local=peer --auth-host=scram-sha-256 >"$pg_dir/initdb.log" 2>&1; then
    cat "$pg_dir/initdb.log" >&2
    return 1
  fi
  # A port that is free now may be taken before the server binds it: try a few.
  local port started=0
  for _ in 1 2 3 4 5; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    if pg_run "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 60 \
      -o "-p $port -k $pg_dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c autovacuum=off" \
      start >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  if [ "$started" != 1 ]; then
    tail -n 20 "$pg_dir/server.log" >&2 2>/dev/null || true
    return 1
  fi
  # The test role's password is test data with a blank, a quote and a backslash.
  if ! pg_run "$pg_bin/psql" -h "$pg_dir" -p "$port" -d postgres -X -q -v ON_ERROR_STOP=1 \
    >/dev/null <<'SQL'
CREATE ROLE velmor_test LOGIN PASSWORD 'a b''c\d';
CREATE DATABASE velmor_test OWNER velmor_test;
\c velmor_test
CREATE EXTENSION postgis;
-- The connection dialog's tests: users of one database with passwords of their own (one
-- of them accented, for the text conversions), a database without PostGIS, and the
-- right to read geometry_columns in the test role's hands, so that a test can take it
-- from one of these users after a listing.
CREATE ROLE velmor_u1 LOGIN PASSWORD 'u1 pass';
CREATE ROLE velmor_u2 LOGIN PASSWORD 'u2''pass';
CREATE ROLE "josé" LOGIN PASSWORD 'm é''x';
CREATE ROLE velmor_lister LOGIN PASSWORD 'lister';
CREATE DATABASE velmor_plain OWNER velmor_test;
REVOKE SELECT ON geometry_columns FROM PUBLIC;
GRANT SELECT ON geometry_columns TO velmor_test WITH GRANT OPTION;
GRANT SELECT ON geometry_columns TO velmor_u1, velmor_u2, "josé";
SQL
  then
    return 1
  fi
  if [ -f "$pg_share/extension/pgrouting.control" ] &&
    ! pg_run "$pg_bin/psql" -h "$pg_dir" -p "$port" -d velmor_test -X -q -v ON_ERROR_STOP=1 \
      -c 'CREATE EXTENSION pgrouting;' >/dev/null; then
    return 1
  fi
  export VELMOR_PG_HOST=127.0.0.1 VELMOR_PG_PORT=$port VELMOR_PG_DATABASE=velmor_test
  export VELMOR_PG_USER=velmor_test VELMOR_PG_PASSWORD="a b'c\\d"
}

pg_cluster_stop() {
  if [ -n "$pg_dir" ] && [ -d "$pg_dir" ]; then
    if [ -f "$pg_dir/data/postmaster.pid" ]; then
      pg_run "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$pg_dir"
  fi
  pg_dir=
}
