// Helpers of the PostGIS tests: a source connected to the test command's cluster, the
// fixture tables loaded into a base of its own, and psql's answers split into rows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DatabasesTestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XPostgreMap.h"
#include "XPostgreVector.h"

namespace dtest {

// A new source connected with the test role; null (and a test failure) when it fails.
inline std::unique_ptr<XPostgreMap> ConnectedSource() {
  const PgServer* pg = Postgis();
  if (!pg) return nullptr;
  auto source = std::make_unique<XPostgreMap>();
  const bool ok = source->Connect(pg->host.c_str(), pg->port.c_str(), pg->database.c_str(),
                                  pg->user.c_str(), pg->password.c_str());
  EXPECT_TRUE(ok) << "connection to the test database";
  return ok ? std::move(source) : nullptr;
}

// The lines of psql's answer, each split at "|".
inline std::vector<std::vector<std::string>> PsqlRows(const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(Psql(sql));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
      fields.push_back(line.substr(start, bar - start));
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

// The rows of psql's answer by their first field.
inline std::map<std::string, std::vector<std::string>> PsqlByKey(const std::string& sql) {
  std::map<std::string, std::vector<std::string>> byKey;
  for (auto& row : PsqlRows(sql)) byKey[row[0]] = row;
  return byKey;
}

// The listed tables loaded, with the extent and the condition, into a base of its own.
struct Loaded {
  XGeoBase base;
  XPostgreMap* source = nullptr;
  bool ok = false;

  Loaded(const std::vector<std::string>& tables, XFrame extent = XFrame(),
         const std::string& condition = std::string(), XWait* wait = nullptr) {
    std::unique_ptr<XPostgreMap> connected = ConnectedSource();
    if (!connected) return;
    source = connected.release();
    base.AddMap(source);
    ok = source->ReadTables(&base, &extent, wait, &tables, nullptr, condition);
  }
  XGeoClass* Class(const std::string& name) const {
    return base.FindClass("PostgreSQL_" + Postgis()->database, name);
  }
};

}  // namespace dtest
