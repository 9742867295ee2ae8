/*
 * Turns Geoconcept objects into short text that a test can compare, and has ogr2ogr write input
 * files from CSV text. GeoconDescribeAll joins the lines of GeoconDescribe, which loads an
 * object's geometry, prints it and unloads it again. GeoconGdalFile works inside the caller's
 * temporary folder and gives an empty path as soon as a step fails.
 */
#include "GeoconTestTools.h"

#include <cstdio>
#include <typeinfo>

#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoconVector.h"

namespace ftest {

namespace {

// Compares the exact dynamic type, so an object of a class derived from one of these gives
// "other".
std::string Kind(const XGeoVector* o) {
  const std::type_info& t = typeid(*o);
  if (t == typeid(XGeoconPoint2D)) return "Point2D";
  if (t == typeid(XGeoconPoint3D)) return "Point3D";
  if (t == typeid(XGeoconLine2D)) return "Line2D";
  if (t == typeid(XGeoconLine3D)) return "Line3D";
  if (t == typeid(XGeoconPoly2D)) return "Poly2D";
  if (t == typeid(XGeoconPoly3D)) return "Poly3D";
  if (t == typeid(XGeoconMPoly2D)) return "MPoly2D";
  if (t == typeid(XGeoconMPoly3D)) return "MPoly3D";
  return "other";
}

// Ten significant digits hide rounding noise: 0.1 + 0.2 prints as 0.3, and 1234567.8912 as
// 1234567.891.
std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

}  // namespace

std::string GeoconTabs(const std::string& compact) {
  std::string out = compact;
  for (char& c : out)
    if (c == '|') c = '\t';
  return out;
}

std::string GeoconDescribe(XGeoVector* v) {
  const XGeoClass* cls = v->OwnerClass;
  // An object without a class, or a class without a layer, shows "?" in that place.
  std::string s = Kind(v) + " " + (cls && cls->OwnerLayer ? cls->OwnerLayer->Name() : "?") + "/" +
                  (cls ? cls->Name() : "?") + ":";
  if (!v->LoadGeom()) return s + " load failed";
  for (uint32_t i = 0; i < v->NbPt(); i++) {
    s += (i ? "," : " ") + Number(v->Pt(i).X) + " " + Number(v->Pt(i).Y);
    if (v->Is3D()) s += " " + Number(v->Z(i));
  }
  if (v->Parts()) {
    s += " rings";
    for (uint32_t p = 0; p < v->NbPart(); p++)
      s += (p ? "," : " ") + std::to_string(v->Part(int(p)));
  }
  v->Unload();
  return s;
}

std::string GeoconDescribeAll(const XGeoMap& source) {
  std::string s;
  for (XGeoObject* o : source.Objects)
    s += (s.empty() ? "" : " / ") + GeoconDescribe(static_cast<XGeoVector*>(o));
  return s;
}

std::string GeoconGdalFile(const vtest::TempDir& dir, const std::string& name,
                           const std::string& csv, const std::vector<std::string>& options) {
  const std::string table = dir.File(name + ".csv"), out = dir.File(name + ".gxt");
  if (!vtest::WriteFile(table, csv)) return "";
  std::vector<std::string> args = {"ogr2ogr", "-f", "Geoconcept"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(),
              {out, table, "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"});
  if (vtest::RunProgram(args).status != 0) return "";
  std::string text = vtest::ReadFile(out);
  // Changes the first match only, and leaves the text alone when there is none.
  const auto replace = [&text](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  if (text.find("Kind=1;") != std::string::npos) replace("\tPrivate#Graphics\n", "\n");
  // The two missing names go in before Private#Graphics, which keeps its place at the end of the
  // list.
  if (text.find("Kind=2;") != std::string::npos)
    replace("Private#Y\tPrivate#Graphics", "Private#Y\tPrivate#XP\tPrivate#YP\tPrivate#Graphics");
  return vtest::WriteFile(out, text) ? out : "";
}

}  // namespace ftest
