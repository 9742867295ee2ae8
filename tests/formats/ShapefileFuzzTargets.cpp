#include "ShapefileFuzzTargets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "XDBaseFile.h"
#include "XError.h"
#include "XGeoVector.h"
#include "XShapefile.h"
#include "XShapefileRecord.h"

namespace ftest {

namespace {

// A private folder for the files the targets read (tmpfs when there is one).
const std::string& WorkFolder() {
  static std::string folder;
  if (folder.empty()) {
    struct stat st;
    std::string pattern =
        (::stat("/dev/shm", &st) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
        "/velmor-fuzz-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) folder = buf.data();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
  }
  return folder;
}

int Reports(const XError& sink) { return sink.errors + sink.alerts; }
}  // namespace

std::string FuzzInputFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = WorkFolder() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

bool FuzzWalkGeometry(XGeoVector* o, bool checkParts) {
  volatile double sum = 0;
  const uint32_t n = o->NbPt();
  const double* xy = o->Pts();
  // Points keep their position in their frame and hold no array.
  const bool point = o->TypeVector() == XGeoVectorPoint2D || o->TypeVector() == XGeoVectorPoint3D;
  if (point) return n == 1 && !xy;
  if (n > 0 && !xy) return false;
  for (uint32_t i = 0; i < n; i++) sum = sum + xy[2 * size_t(i)] + xy[2 * size_t(i) + 1];
  if (const double* z = o->Zs())
    for (uint32_t i = 0; i < n; i++) sum = sum + z[i];
  if (checkParts && o->Parts()) {
    for (uint32_t p = 0; p < o->NbPart(); p++) {
      const int start = o->Part(int(p));
      if (start < 0 || uint32_t(start) >= n) return false;
      if (p > 0 && start < o->Part(int(p) - 1)) return false;
    }
  }
  return true;
}

FuzzOutcome FuzzShapefile(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  const std::string path = FuzzInputFile("/f.shp", data, size);
  XShapefile source;
  XError sink;
  outcome.refused = !source.Read(path.c_str(), &sink);
  for (XGeoObject* object : source.Objects) {
    XGeoVector* o = static_cast<XGeoVector*>(object);
    if (o->LoadGeom() && !FuzzWalkGeometry(o)) outcome.coherent = false;
    o->Unload();
    if (o->LoadGeom2D() && !FuzzWalkGeometry(o)) outcome.coherent = false;
    o->Unload();
  }
  outcome.reports = Reports(sink);
  return outcome;
}

FuzzOutcome FuzzShapefileRecords(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  XError sink;
  XShapefileRecordHeader header;
  while (header.Read(&in)) {
    XShapefileRecord record;
    if (!record.Read(&in, header.Number, header.ContentLength, &sink)) {
      outcome.refused = true;
      break;
    }
    // A record carries its part starts as found; only its arrays are walked.
    if (record.IsLoaded() && !FuzzWalkGeometry(&record, false)) outcome.coherent = false;
    std::ostringstream out;
    if (record.Write(&out) && XShapeTypeKnown(record.m_ShapeType) &&
        int64_t(out.str().size()) != record.ContentLength())
      outcome.coherent = false;
  }
  outcome.reports = Reports(sink);
  return outcome;
}

FuzzOutcome FuzzDBase(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  const std::string path = FuzzInputFile("/f.dbf", data, size);
  XDBaseFile table;
  XError sink;
  if (!table.Read(path.c_str(), &sink)) {
    outcome.refused = true;
    outcome.reports = Reports(sink);
    return outcome;
  }
  // Every row the file can hold, and the one after.
  const uint64_t length = table.Header().RecordLength > 0 ? table.Header().RecordLength : 1;
  const uint64_t rows = std::min<uint64_t>(table.NbRecords(), size / length + 1);
  std::vector<std::string> list;
  for (uint64_t row = 0; row <= rows && row <= UINT32_MAX; row++) {
    if (table.ReadRecord(uint32_t(row), list) && list.size() != 2 * size_t(table.NbFields()))
      outcome.coherent = false;
  }
  table.FindField("nom", true);
  outcome.reports = Reports(sink);
  return outcome;
}

FuzzOutcome FuzzShapefileHeader(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  XShapefileHeader header;
  outcome.refused = !header.Read(&in);
  std::ostringstream out;
  if (!outcome.refused &&
      (!header.Write(&out) || out.str().size() != size_t(XShapefileHeader::Size)))
    outcome.coherent = false;
  return outcome;
}

}  // namespace ftest
