#include "DxfFuzzTargets.h"

#include <string>

#include "ShiftConverter.h"
#include "XDxf.h"
#include "XGeoBase.h"
#include "XGeoVector.h"

namespace ftest {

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
  // Every point moves; those west of -1e6 are refused, so that the failure path runs.
  ShiftConverter converter(6, 1e300, -1e6);
  XDxf copy;
  const std::string out = FuzzInputFile("/out.dxf", nullptr, 0);
  outcome.refused = !copy.Convert(path.c_str(), out.c_str(), &converter);
  return outcome;
}

}  // namespace ftest
