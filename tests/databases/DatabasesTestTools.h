// Helpers of the database and reference-file tests: the outside tools they use as
// oracles (python3 writes fixtures and expected texts, xmllint reads the error logs
// and the survey indexes back), and an XML error log kept in a temporary folder.
#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GdalOracles.h"
#include "PgTestTools.h"
#include "TestTools.h"
#include "XError.h"

class XGeoClass;

namespace dtest {

// Runs a python3 script with the arguments and gives its standard output; a failed
// run fails the current test.
std::string Python(const std::string& script, const std::vector<std::string>& args = {});

// Runs xmllint with the arguments and gives its standard output; a failed run fails the
// current test.
std::string Xmllint(const std::vector<std::string>& args);

// The GeoPackage fixtures (tools/make_gpkg_fixtures.sh), written once into the build
// tree and shared by every test process until a CSV or the script changes; empty
// when ogr2ogr is missing or the script failed. Tests never edit them: they edit
// copies (EditedCopy).
const std::string& GpkgFixtures();
// A fixture's path.
std::string Gpkg(const std::string& name);

// Runs sqlite3 on the file with the statements and gives its output; a failed run
// fails the current test. Extra arguments (such as "-line") come before the file.
std::string Sqlite(const std::string& path, const std::string& sql,
                   const std::vector<std::string>& options = {});
// Copies the file to dest, drops the spatial-index triggers of the copy (they call
// functions only GDAL defines), then runs the statements on it; dest is returned.
std::string EditedCopy(const std::string& from, const std::string& dest, const std::string& sql);

// Runs a script with Debian's python3 and its GDAL module and gives its standard
// output; a failed run fails the current test.
std::string PythonGdal(const std::string& script, const std::vector<std::string>& args = {});

// The test command's PostgreSQL/PostGIS cluster (tests/common/PgTestTools.h).
using vtest::PgServer;
using vtest::Postgis;
using vtest::Psql;

// The render thread and the GUI thread on one source, as the map view and the panels
// use it: one thread loads (LoadGeom2D) and unloads every object of `drawn` while the
// other reads the attributes of every object of `inspected`, `rounds` times each. The
// results are checked against a first pass in this thread; the count of reads that
// differed or failed, both threads together (0 expected). A failing first pass fails
// the current test.
int RenderAndGuiMismatches(XGeoClass* drawn, XGeoClass* inspected, int rounds);

// An XML error log in a temporary folder, the way the main window starts one.
class ErrorLog {
 public:
  ErrorLog();
  ~ErrorLog();
  XError* Sink() { return sink_.get(); }
  // The Error elements of the log as xmllint reads them: their count, then the text of
  // the first one ("1|Erreur de format de fichier\nXKvnFile::ReadBin").
  std::string Errors() const;
  // What Errors gives for exactly one report of that origin and code.
  static std::string One(const std::string& origin, int code);

 private:
  vtest::TempDir dir_;
  std::string path_;
  std::ofstream out_;
  std::unique_ptr<XErrorXml> sink_;
};

}  // namespace dtest

// The test command's PostgreSQL/PostGIS cluster must be there (VELMOR_PG_*): like a
// missing oracle, its absence fails the test under CI and skips it elsewhere.
#define DTEST_REQUIRE_POSTGIS()                                                   \
  do {                                                                            \
    if (!dtest::Postgis()) VTEST_MISSING_ORACLE("serveur PostGIS (VELMOR_PG_*)"); \
  } while (0)
