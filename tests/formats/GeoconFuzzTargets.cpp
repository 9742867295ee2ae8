#include "GeoconFuzzTargets.h"

#include <string>
#include <vector>

#include "ShiftConverter.h"
#include "XGeoBase.h"
#include "XGeoVector.h"
#include "XGeocon.h"

namespace ftest {

FuzzOutcome FuzzGeoconcept(const uint8_t* data, size_t size) {
  // One source kept for the whole run keeps the shared work buffers, which the last
  // source would otherwise free after every input.
  static XGeocon* keeper = new XGeocon;
  (void)keeper;
  FuzzOutcome outcome;
  const std::string path = FuzzInputFile("/f.gxt", data, size);
  {
    XGeoBase base;
    XGeocon* source = new XGeocon;
    if (!source->Read(path.c_str(), &base)) {
      delete source;
      outcome.coherent = false;  // an existing file always reads
      return outcome;
    }
    base.AddMap(source);
    std::vector<std::string> list;
    for (XGeoObject* object : source->Objects) {
      XGeoVector* v = static_cast<XGeoVector*>(object);
      if (v->LoadGeom() && !FuzzWalkGeometry(v)) outcome.coherent = false;
      v->Unload();
      if (v->ReadAttributes(list) && list.size() % 2 != 0) outcome.coherent = false;
      outcome.reports++;
    }
  }
  // Every point moves; those west of -1e6 are refused, so that the failure path runs.
  ShiftConverter converter(6, 1e300, -1e6);
  XGeocon copy;
  const std::string out = FuzzInputFile("/out.gxt", nullptr, 0);
  outcome.refused = !copy.Convert(path.c_str(), out.c_str(), &converter);
  return outcome;
}

}  // namespace ftest
