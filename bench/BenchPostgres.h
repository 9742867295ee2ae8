// The throwaway PostgreSQL cluster that scripts/bench.sh starts for the database
// benchmarks: its connection values from the VELMOR_PG_* variables, also copied into
// libpq's PG* variables so that psql and ogr2ogr reach it without a password on any
// command line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

struct BenchPgServer {
  std::string host, port, database, user, password;
};

// False, with a message, when a variable is missing (the benchmark was not started by
// scripts/bench.sh).
inline bool BenchReadPgServer(BenchPgServer& s) {
  const char* names[] = {"VELMOR_PG_HOST", "VELMOR_PG_PORT", "VELMOR_PG_DATABASE", "VELMOR_PG_USER",
                         "VELMOR_PG_PASSWORD"};
  const char* pg[] = {"PGHOST", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD"};
  std::string* fields[] = {&s.host, &s.port, &s.database, &s.user, &s.password};
  for (int i = 0; i < 5; i++) {
    const char* value = std::getenv(names[i]);
    if (!value || !*value) {
      std::fprintf(stderr, "no server: run it through scripts/bench.sh, which starts one\n");
      return false;
    }
    *fields[i] = value;
    setenv(pg[i], value, 1);
  }
  return true;
}
