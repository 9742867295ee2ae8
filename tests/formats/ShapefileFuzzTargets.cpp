/*
 * Runs the Shapefile and dBASE readers over arbitrary bytes and sums up each run in a FuzzOutcome.
 * Whole .shp and .dbf inputs pass through a file, while record runs and the main header are read
 * from a string stream. A refusal is a normal result; the coherent flag falls only when something
 * accepted breaks its own sizes or array bounds.
 */
#include "ShapefileFuzzTargets.h"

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

int Reports(const XError& sink) { return sink.errors + sink.alerts; }
}  // namespace

FuzzOutcome FuzzShapefile(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  const std::string path = FuzzInputFile("/f.shp", data, size);
  XShapefile source;
  XError sink;
  outcome.refused = !source.Read(path.c_str(), &sink);
  for (XGeoObject* object : source.Objects) {
    XGeoVector* o = static_cast<XGeoVector*>(object);
    if (o->LoadGeom() && !FuzzWalkGeometry(o)) outcome.coherent = false;
    // Unloading first makes LoadGeom2D start from an object without geometry.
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
    // The next header is looked for right behind a record's contents, so a refused record ends the
    // run.
    if (!record.Read(&in, header.Number, header.ContentLength, &sink)) {
      outcome.refused = true;
      break;
    }
    // A record carries its part starts as found; only its arrays are walked.
    if (record.IsLoaded() && !FuzzWalkGeometry(&record, false)) outcome.coherent = false;
    std::ostringstream out;
    // The bytes written must be as many as the record's own content length. A failed write, or a
    // shape type that is not known, is not held against it.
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
  // The record count comes from the input and may be far too high, so the size caps it: 100 bytes
  // with records of 10 allow at most 11. A zero length counts as 1 to avoid dividing by zero.
  const uint64_t rows = std::min<uint64_t>(table.NbRecords(), size / length + 1);
  std::vector<std::string> list;
  // The 64-bit counter can pass UINT32_MAX and end the loop, where a 32-bit one would wrap to 0.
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
  // An accepted header must write back at exactly its fixed size.
  if (!outcome.refused &&
      (!header.Write(&out) || out.str().size() != size_t(XShapefileHeader::Size)))
    outcome.coherent = false;
  return outcome;
}

}  // namespace ftest
