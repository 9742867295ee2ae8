/*
 * Runs outside programs for the database tests and hands back their output, builds the shared
 * GeoPackage fixtures, and compares reads made from two threads with a single-threaded pass. The
 * program wrappers report a non-zero exit as a non-fatal failure, so the calling test goes on with
 * whatever was printed. Fixture building is guarded twice: a static flag limits it to one attempt
 * per process, and a file lock with a stamp lets concurrent processes share one result.
 */
#include "DatabasesTestTools.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "XGeoClass.h"
#include "XGeoVector.h"

namespace dtest {

std::string Python(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  vtest::ProgramResult r = vtest::RunProgram(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::string Xmllint(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xmllint"};
  argv.insert(argv.end(), args.begin(), args.end());
  vtest::ProgramResult r = vtest::RunProgram(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

namespace {
std::string SourceDir() {
  std::string data = VELMOR_TEST_DATA;  // <source>/tests/data
  return data.substr(0, data.size() - std::string("/tests/data").size());
}
}  // namespace

const std::string& GpkgFixtures() {
  static std::string path;
  static bool made = false;
  if (made) return path;
  // Set before the first early return, so a missing tool or a failed script is not tried again in
  // this process.
  made = true;
  if (!vtest::HaveTool("ogr2ogr")) return path;
  // The fixtures are remade when the script or a CSV changes; the stamp holds a hash
  // of them. Test processes that start together wait on the lock for the first one.
  const std::string script = SourceDir() + "/tools/make_gpkg_fixtures.sh";
  std::string inputs = vtest::ReadFile(script);
  std::vector<std::string> csvs;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(VELMOR_TEST_DATA) + "/databases/wkt"))
    csvs.push_back(entry.path().string());
  // Directory order is unspecified; sorting keeps the hash the same for the same files. Paths are
  // hashed too, so a renamed CSV also remakes the fixtures.
  std::sort(csvs.begin(), csvs.end());
  for (const std::string& csv : csvs) inputs += csv + vtest::ReadFile(csv);
  const std::string stamp = std::to_string(std::hash<std::string>()(inputs));

  const std::string root = std::string(VELMOR_BIN_DIR) + "/../test-fixtures";
  std::filesystem::create_directories(root);
  const std::string dir = root + "/gpkg";
  // The lock file lies beside the fixture folder, not in it, because remove_all deletes that
  // folder while the lock is held.
  const int lock = open((root + "/gpkg.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0) return path;
  flock(lock, LOCK_EX);
  // Read under the lock: a process that waited finds the stamp of the one before it and skips the
  // script.
  if (vtest::ReadFile(dir + "/stamp") != stamp) {
    std::filesystem::remove_all(dir);
    vtest::ProgramResult run = vtest::RunProgram({"bash", script, dir});
    if (run.status == 0)
      vtest::WriteFile(dir + "/stamp", stamp);
    else
      std::fprintf(stderr, "fixtures: %s\n", run.err.c_str());
  }
  if (vtest::ReadFile(dir + "/stamp") == stamp) path = dir;
  flock(lock, LOCK_UN);
  close(lock);
  return path;
}

std::string Gpkg(const std::string& name) { return GpkgFixtures() + "/" + name + ".gpkg"; }

std::string Sqlite(const std::string& path, const std::string& sql,
                   const std::vector<std::string>& options) {
  // With -bail, sqlite3 stops at the first failing statement instead of running the rest on a
  // half-edited file.
  std::vector<std::string> argv = {"sqlite3", "-batch", "-bail"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(path);
  vtest::ProgramResult r = vtest::RunProgram(argv, sql);
  EXPECT_EQ(r.status, 0) << sql << "\n" << r.err;
  return r.out;
}

std::string EditedCopy(const std::string& from, const std::string& dest, const std::string& sql) {
  std::filesystem::copy_file(from, dest, std::filesystem::copy_options::overwrite_existing);
  // The query writes the DROP statements itself, one per trigger, with quotes in a name doubled.
  // They must run ahead of the caller's edits, which could otherwise fire those triggers.
  const std::string drops =
      Sqlite(dest,
             "SELECT 'DROP TRIGGER \"' || replace(name, '\"', '\"\"') || '\";' FROM sqlite_master "
             "WHERE type = 'trigger' AND name LIKE 'rtree%';");
  Sqlite(dest, drops + sql);
  return dest;
}

std::string PythonGdal(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  vtest::ProgramResult r = vtest::RunProgram(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

int RenderAndGuiMismatches(XGeoClass* drawn, XGeoClass* inspected, int rounds) {
  // Reference copies, taken before Unload. Both threads read them without a lock, which holds as
  // long as nothing changes them after this pass.
  std::vector<std::vector<double>> geometry;
  for (XGeoVector* o : drawn->Objects) {
    EXPECT_TRUE(o->LoadGeom2D());
    geometry.emplace_back(o->Pts(), o->Pts() + 2 * o->NbPt());
    o->Unload();
  }
  std::vector<std::vector<std::string>> attributes;
  for (XGeoVector* o : inspected->Objects) {
    attributes.emplace_back();
    EXPECT_TRUE(o->ReadAttributes(attributes.back()));
  }
  std::atomic<int> wrong{0};
  std::thread render([&] {
    for (int round = 0; round < rounds; round++)
      for (size_t k = 0; k < drawn->Objects.size(); k++) {
        XGeoVector* o = drawn->Objects[k];
        // The order of the test matters: after a failed load the points are not read.
        if (!o->LoadGeom2D() ||
            std::vector<double>(o->Pts(), o->Pts() + 2 * o->NbPt()) != geometry[k])
          wrong++;
        o->Unload();
      }
  });
  std::thread gui([&] {
    for (int round = 0; round < rounds; round++)
      for (size_t k = 0; k < inspected->Objects.size(); k++) {
        std::vector<std::string> list;
        if (!inspected->Objects[k]->ReadAttributes(list) || list != attributes[k]) wrong++;
      }
  });
  render.join();
  gui.join();
  return wrong.load();
}

ErrorLog::ErrorLog() : path_(dir_.File("log.xml")) {
  out_.open(path_, std::ios::out | std::ios::binary | std::ios::trunc);
  // The root element is closed from the start, so a log without errors is well-formed too. The
  // flush lets xmllint, another process, see it.
  out_ << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<log> </log>" << std::flush;
  // The sink keeps a pointer to out_. Members are destroyed in reverse order of declaration, so
  // sink_, declared last, goes before the stream.
  sink_ = std::make_unique<XErrorXml>(&out_);
}

ErrorLog::~ErrorLog() = default;

std::string ErrorLog::Errors() const {
  std::string text = Xmllint({"--xpath", "concat(count(/log/Error), '|', /log/Error[1])", path_});
  if (!text.empty() && text.back() == '\n') text.pop_back();  // xmllint ends its output with one
  return text;
}

std::string ErrorLog::One(const std::string& origin, int code) {
  return "1|" + XErrorXml::CodeText(code) + "\n" + origin;
}

}  // namespace dtest
