/*
 * Reads the connection values once, keeps them for the whole process and copies them into the
 * environment, where psql finds them.
 */
#include "PgTestTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestTools.h"

namespace vtest {

const PgServer* Postgis() {
  static PgServer server;
  // -1 means not read yet, 0 that a value is unset or empty, 1 that all five are there.
  static int state = -1;
  if (state < 0) {
    const char* names[] = {"VELMOR_PG_HOST", "VELMOR_PG_PORT", "VELMOR_PG_DATABASE",
                           "VELMOR_PG_USER", "VELMOR_PG_PASSWORD"};
    std::string* fields[] = {&server.host, &server.port, &server.database, &server.user,
                             &server.password};
    state = 1;
    for (int i = 0; i < 5; i++) {
      const char* value = std::getenv(names[i]);
      if (!value || !*value) state = 0;
      *fields[i] = value ? value : "";
    }
    if (state == 1) {
      setenv("PGHOST", server.host.c_str(), 1);
      setenv("PGPORT", server.port.c_str(), 1);
      setenv("PGDATABASE", server.database.c_str(), 1);
      setenv("PGUSER", server.user.c_str(), 1);
      setenv("PGPASSWORD", server.password.c_str(), 1);
    }
  }
  return state == 1 ? &server : nullptr;
}

std::string Psql(const std::string& sql) {
  // psql gets no connection options, so it relies on the variables that this call to Postgis sets.
  EXPECT_NE(Postgis(), nullptr);
  vtest::ProgramResult r =
      vtest::RunProgram({"psql", "-X", "-A", "-t", "-q", "-v", "ON_ERROR_STOP=1"}, sql);
  EXPECT_EQ(r.status, 0) << sql << "\n" << r.err;
  return r.out;
}

bool HavePgExtension(const std::string& name) {
  // Tested first, because Psql would fail the test when there is no server.
  if (Postgis() == nullptr) return false;
  return Psql("SELECT count(*) FROM pg_extension WHERE extname = '" + name + "';") == "1\n";
}

}  // namespace vtest
