#include "DxfFuzzTargets.h"

#include <string>

#include "XDxf.h"
#include "XGeoBase.h"
#include "XGeoVector.h"
#include "XGeodConverter.h"

namespace ftest {

namespace {

// Moves every point; refuses those west of -1e6, so that the failure path runs too.
class ShiftConverter : public XGeodConverter {
 public:
  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double) override {
    if (x < -1e6) return false;
    *xOut = x + 1000;
    *yOut = y + 2000;
    return true;
  }
};

}  // namespace

FuzzOutcome FuzzDxf(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  const std::string path = FuzzInputFile("/f.dxf", data, size);
  {
    XGeoBase base;
    XDxf* source = new XDxf;
    if (!source->Read(path.c_str(), &base)) {
      delete source;
      outcome.coherent = false;  // an existing file always reads
      return outcome;
    }
    base.AddMap(source);
    for (XGeoObject* object : source->Objects) {
      XGeoVector* v = static_cast<XGeoVector*>(object);
      if (v->LoadGeom() && !FuzzWalkGeometry(v)) outcome.coherent = false;
      v->Unload();
      outcome.reports++;
    }
  }
  ShiftConverter converter;
  XDxf copy;
  const std::string out = FuzzInputFile("/out.dxf", nullptr, 0);
  outcome.refused = !copy.Convert(path.c_str(), out.c_str(), &converter);
  return outcome;
}

}  // namespace ftest
