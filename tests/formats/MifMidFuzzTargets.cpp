/*
 * Cuts the input bytes into a .mif and a .mid, then drives XMifMid over the pair. FuzzMifMid reads
 * it, loads each object twice and asks for rows and values; FuzzMifMidConvert makes a shifted copy
 * and reads that back. Both treat a refusal as a normal outcome and clear the coherent flag only
 * when accepted data contradicts itself.
 */
#include "MifMidFuzzTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "XError.h"
#include "XGeoVector.h"
#include "XGeodConverter.h"
#include "XMifMid.h"
#include "XMifMidVector.h"

namespace ftest {

namespace {

// Writes the .mif and the .mid of the bytes; the .mif path.
std::string WritePair(const uint8_t* data, size_t size) {
  // The bytes "ab", NUL, "cd" give a .mif of "ab" and a .mid of "cd". Later NULs stay in the .mid;
  // without any NUL the .mid gets zero bytes.
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t mifSize = nul ? size_t(nul - data) : size;
  const std::string mif = FuzzInputFile("/m.mif", data, mifSize);
  const size_t midFrom = nul ? mifSize + 1 : size;
  FuzzInputFile("/m.mid", data + midFrom, size - midFrom);
  return mif;
}

// Every vertex of a loaded object, and its part starts: from 0, never decreasing, never
// past the vertex count.
bool Coherent(XGeoVector* o) {
  // Volatile keeps the compiler from dropping the sum, so each coordinate is really read.
  volatile double sum = 0;
  const uint32_t n = o->NbPt();
  // A point has a single vertex and no vertex array, so Pts() must be null for it.
  if (o->TypeVector() == XGeoVectorPoint2D) return n == 1 && !o->Pts();
  const double* xy = o->Pts();
  if (!xy) return false;
  for (uint32_t i = 0; i < n; i++) sum = sum + xy[2 * size_t(i)] + xy[2 * size_t(i) + 1];
  if (const int* parts = o->Parts()) {
    for (uint32_t p = 0; p < o->NbPart(); p++) {
      if (parts[p] < 0 || uint32_t(parts[p]) > n) return false;
      // Equal starts pass, so 0, 3, 3 is accepted as a part without vertices.
      if ((p == 0 && parts[p] != 0) || (p > 0 && parts[p] < parts[p - 1])) return false;
    }
  }
  return true;
}

// x + 10, y - 10; refuses the points beyond a million in x, as a converter refuses
// points outside its zone.
class ShiftConverter : public XGeodConverter {
 public:
  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double) override {
    *xOut = x + 10;
    *yOut = y - 10;
    // The limit itself is accepted, and a NaN is refused because the comparison is then false. The
    // outputs are set in either case.
    return std::fabs(x) <= 1e6;
  }
};

}  // namespace

// The .mif text must hold no NUL of its own, or WritePair would cut the pair too early.
std::string MifMidFuzzInput(const std::string& mif, const std::string& mid) {
  return mif + std::string(1, '\0') + mid;
}

FuzzOutcome FuzzMifMid(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  const std::string path = WritePair(data, size);
  XMifMid source;
  XError sink;
  outcome.refused = !source.Read(path.c_str(), &sink);
  outcome.reports = sink.errors + sink.alerts;
  uint32_t lastRow = 0;
  std::vector<std::string> list;
  for (XGeoObject* object : source.Objects) {
    XGeoVector* o = static_cast<XGeoVector*>(object);
    // The second pass loads again after Unload. A load that fails is not counted against the
    // object.
    for (int pass = 0; pass < 2; pass++) {
      if (o->LoadGeom() && !Coherent(o)) outcome.coherent = false;
      o->Unload();
    }
    const XMifMidVector* m = dynamic_cast<const XMifMidVector*>(o);
    if (!m) {
      outcome.coherent = false;
      continue;
    }
    lastRow = std::max(lastRow, m->m_Row);
    // Row 5 asks for rows 5 and 4; row 0 asks for 0 twice, as 0 - 1 would wrap to the largest
    // unsigned value.
    for (uint32_t row : {m->m_Row, m->m_Row > 0 ? m->m_Row - 1 : 0u}) {
      const bool read = source.ReadRow(row, list);
      // A row that is read must give two strings per column.
      if (read && list.size() != 2 * source.ColumnNames().size()) outcome.coherent = false;
      for (const std::string& name : source.ColumnNames()) source.ReadValue(row, name);
    }
  }
  // The answer is not checked here; the call only has to return.
  source.ReadRow(lastRow + 1, list);
  return outcome;
}

FuzzOutcome FuzzMifMidConvert(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  const std::string path = WritePair(data, size);
  const std::string copy = path.substr(0, path.size() - 4) + "c.mif";
  ShiftConverter shift;
  shift.ProjIn = 6;
  // The parity of the input size picks the target, so both values are reached without using up an
  // input byte.
  shift.ProjOut = (size % 2) ? 0 : 6;
  XError sink;
  {
    // The block destroys the source before the copy is read back.
    XMifMid source;
    outcome.refused = !source.Convert(path.c_str(), copy.c_str(), &shift, &sink);
  }
  outcome.reports = sink.errors + sink.alerts;
  XMifMid again;
  if (again.Read(copy.c_str(), nullptr))
    for (XGeoObject* object : again.Objects) {
      XGeoVector* o = static_cast<XGeoVector*>(object);
      if (o->LoadGeom() && !Coherent(o)) outcome.coherent = false;
      o->Unload();
    }
  return outcome;
}

}  // namespace ftest
