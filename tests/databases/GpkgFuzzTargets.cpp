#include "GpkgFuzzTargets.h"

#include <string>
#include <vector>

#include "FuzzInputs.h"
#include "XGeoBase.h"
#include "XGpkgMap.h"
#include "XWKBGeom.h"

namespace dtest {

namespace {

// Every point, Z value and part start of a decode; false when a part start leaves the
// points or goes backwards, or an array its counts need is missing.
bool WalkDecoded(const XWKBGeom& g) {
  volatile double sum = 0;
  if (!g.XY) return false;
  for (uint32_t i = 0; i < g.NbPoint; i++)
    sum = sum + g.XY[2 * size_t(i)] + g.XY[2 * size_t(i) + 1];
  if (g.Z)
    for (uint32_t i = 0; i < g.NbPoint; i++) sum = sum + g.Z[i];
  if (g.NbPart > 0 && !g.Parts) return false;
  for (uint32_t p = 0; p < g.NbPart; p++) {
    const int32_t start = g.Parts[p];
    if (start < 0 || uint32_t(start) > g.NbPoint) return false;
    if (p == 0 ? start != 0 : start < g.Parts[p - 1]) return false;
  }
  XFrame frame;
  double zmin = 0, zmax = 0;
  g.Frame(frame);
  g.ZRange(zmin, zmax);
  return true;
}

}  // namespace

GpkgFuzzOutcome FuzzWkb(const uint8_t* data, size_t size) {
  GpkgFuzzOutcome outcome;
  XWKBGeom g(true);
  outcome.refused = !g.Read(data, size);
  if (!outcome.refused)
    outcome.coherent = WalkDecoded(g);
  else
    outcome.coherent = g.XY == nullptr && g.NbPoint == 0 && g.NbPart == 0;
  return outcome;
}

GpkgFuzzOutcome FuzzGpkgBlob(const uint8_t* data, size_t size) {
  GpkgFuzzOutcome outcome;
  XFrame frame;
  double zmin = XGEO_NO_DATA, zmax = XGEO_NO_DATA;
  outcome.refused = !XGpkgMap::ReadBlobHeader(data, size, frame, zmin, zmax);
  const int header = XGpkgMap::BlobHeaderSize(data, size);
  if (header > 0) {
    XWKBGeom g(true);
    if (g.Read(data + header, size - size_t(header))) outcome.coherent = WalkDecoded(g);
  }
  return outcome;
}

GpkgFuzzOutcome FuzzGpkgFile(const uint8_t* data, size_t size) {
  GpkgFuzzOutcome outcome;
  const std::string path = vtest::FuzzInputFile("/f.gpkg", data, size);
  {
    XGeoBase base;
    outcome.refused = !ImportGpkg(&base, path.c_str(), nullptr);
    std::vector<XGeoVector*> objects;
    for (XGeoMap* map : base.Maps) map->CollectVectors(objects);
    for (XGeoVector* o : objects) {
      if (o->LoadGeom() && !vtest::FuzzWalkGeometry(o, true, true)) outcome.coherent = false;
      o->Unload();
      if (o->LoadGeom2D() && !vtest::FuzzWalkGeometry(o, true, true)) outcome.coherent = false;
      o->Unload();
      std::vector<std::string> list;
      o->ReadAttributes(list);
      if (list.size() % 2 != 0) outcome.coherent = false;
    }
  }
  // A damaged header may ask for a journal or a write-ahead log: start each input
  // without what the previous one left.
  for (const char* side : {"-journal", "-wal", "-shm"}) ::unlink((path + side).c_str());
  return outcome;
}

}  // namespace dtest
