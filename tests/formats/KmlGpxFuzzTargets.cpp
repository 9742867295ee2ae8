/*
 * Feeds arbitrary bytes to the KML and GPX readers through a file and checks that the objects they
 * yield are consistent. Both entry points pass each object to Coherent; a failed check clears the
 * coherent flag but the run goes on. The KML side also writes the objects out again and checks the
 * document's bytes.
 */
#include "KmlGpxFuzzTargets.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGpxFile.h"
#include "XKml.h"
#include "XKmlWriter.h"

namespace ftest {

namespace {

// The geometry inside its arrays, part starts from 0 to the vertex count in order (an
// empty track segment is an empty part), a finite frame, and attributes in pairs.
bool Coherent(XGeoVector* o) {
  // Part starts are tested below rather than by the walk, and equal ones pass: starts 0, 2, 2 over
  // 4 vertices mean an empty middle part.
  if (!FuzzWalkGeometry(o, false)) return false;
  if (o->Parts() != nullptr) {
    int before = 0;
    for (uint32_t p = 0; p < o->NbPart(); p++) {
      const int start = o->Part(int(p));
      if (start < before || uint32_t(start) > o->NbPt()) return false;
      before = start;
    }
  }
  const XFrame f = o->Frame();
  if (!std::isfinite(f.Xmin) || !std::isfinite(f.Ymin) || !std::isfinite(f.Xmax) ||
      !std::isfinite(f.Ymax))
    return false;
  std::vector<std::string> list;
  // An object that gives no attributes passes; a list that is given must have an even length.
  return !o->ReadAttributes(list) || list.size() % 2 == 0;
}

bool Ascii(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Where char is signed, a byte above 127 is negative and would pass the test without the cast.
  for (char c : bytes)
    if (static_cast<unsigned char>(c) > 127) return false;
  return true;
}

}  // namespace

FuzzOutcome FuzzKml(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  const std::string path = FuzzInputFile("/f.kml", data, size);
  XKml kml;
  outcome.refused = !kml.Read(path.c_str());
  XKmlWriter writer(true);
  // Runs after a refused read too, over whatever objects it left in the list.
  for (XGeoObject* object : kml.Objects) {
    XGeoVector* v = static_cast<XGeoVector*>(object);
    if (!Coherent(v)) outcome.coherent = false;
    writer.Objects.push_back(v);
  }
  outcome.reports = int(kml.Objects.size());
  const std::string out = FuzzInputFile("/out.kml", nullptr, 0);
  if (!writer.Write(out.c_str()) || !Ascii(out)) outcome.coherent = false;
  return outcome;
}

FuzzOutcome FuzzGpx(const uint8_t* data, size_t size) {
  FuzzOutcome outcome;
  const std::string path = FuzzInputFile("/f.gpx", data, size);
  XGeoBase base;
  XGpxFile* map = new XGpxFile;
  outcome.refused = !map->Read(path.c_str(), &base);
  // A refused map never reaches AddMap, so it is deleted here; once added, this function no longer
  // frees it.
  if (outcome.refused) {
    delete map;
    return outcome;
  }
  base.AddMap(map);
  for (const char* name : {"WayPoint", "Route", "Track"}) {
    XGeoClass* cls = base.FindClass("GPX", name);
    // An accepted file must have all three classes, even those it holds no object for.
    if (cls == nullptr) {
      outcome.coherent = false;
      continue;
    }
    for (XGeoVector* v : cls->Objects) {
      if (!Coherent(v)) outcome.coherent = false;
      outcome.reports++;
    }
  }
  return outcome;
}

}  // namespace ftest
