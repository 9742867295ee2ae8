// The test command's throwaway PostgreSQL cluster, as the database tests and the
// routing tests reach it: its connection values from the VELMOR_PG_* variables, and
// psql runs on the test database.
#pragma once

#include <string>

#include "TestTools.h"

namespace vtest {

struct PgServer {
  std::string host, port, database, user, password;
};
// The server, or null when the variables are not set (the test is then skipped). The
// first call also sets libpq's PG* variables of this process, so that psql reaches the
// same database without the password on any command line.
const PgServer* Postgis();
// Runs psql -XAt with the statements on the test database and gives its output, fields
// separated by "|"; a failed run fails the current test.
std::string Psql(const std::string& sql);
// True when the server is there and the test database has the extension (the test
// command creates those it finds installed).
bool HavePgExtension(const std::string& name);

}  // namespace vtest

// The cluster must be there with the extension: like a missing oracle, its absence
// fails the test under CI and skips it elsewhere.
#define VTEST_REQUIRE_PG_EXTENSION(name)                                                      \
  do {                                                                                        \
    if (!vtest::HavePgExtension(name))                                                        \
      VTEST_MISSING_ORACLE(std::string("extension PostgreSQL ") + (name) + " (VELMOR_PG_*)"); \
  } while (0)
