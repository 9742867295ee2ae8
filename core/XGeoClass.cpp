/*
 * Keeps a class's list of object pointers together with the frame that covers them, answers Z
 * range, kind and proximity queries by walking that list, and stores the class's own settings as
 * XML. Nothing here creates or deletes an object. Adding an object widens the frame at once,
 * whereas removing or clearing leaves it as it was, so UpdateFrame has to run afterwards when a
 * tight frame matters. The objects are not written to the XML, and reading does not touch the
 * list.
 */
#include "XGeoClass.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "XBase.h"
#include "XError.h"
#include "XGeoVector.h"
#include "XParserXML.h"

namespace {

double FrameSize(const XGeoVector* obj) {
  const XFrame f = obj->Frame();
  return (f.Xmax - f.Xmin) + (f.Ymax - f.Ymin);
}

// Stable sort of the objects by decreasing key. Each key is computed once: a length
// may load the geometry from its file, which a comparison sort would do n log n times.
template <class Key>
void SortByKeyDesc(std::vector<XGeoVector*>& objects, Key key) {
  std::vector<std::pair<double, XGeoVector*>> keyed;
  keyed.reserve(objects.size());
  for (XGeoVector* obj : objects) keyed.emplace_back(key(obj), obj);
  // Only the keys are compared, and strictly, so equal ones keep their former order: keys 5, 9, 5
  // give the 9 first, then the two 5s as they stood.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) objects[i] = keyed[i].second;
}

}  // namespace

bool CompareFrameSizeDesc(XGeoVector* a, XGeoVector* b) { return FrameSize(a) > FrameSize(b); }

XGeoClass::XGeoClass() = default;

XGeoClass::~XGeoClass() = default;

double XGeoClass::ZMin() const {
  double z = XGEO_NO_DATA;
  for (const XGeoVector* obj : Objects) {
    const double v = obj->ZMin();
    // XGEO_NO_DATA in z means that nothing has been found yet. It lies below the usable values, so
    // v < z alone would never replace it. Objects giving no data, 12 and 7 take z to 12, then to
    // 7.
    if (v > XGEO_NO_DATA && (z <= XGEO_NO_DATA || v < z)) z = v;
  }
  return z;
}

double XGeoClass::ZMax() const {
  double z = XGEO_NO_DATA;
  for (const XGeoVector* obj : Objects) {
    const double v = obj->ZMax();
    if (v > XGEO_NO_DATA && v > z) z = v;
  }
  return z;
}

bool XGeoClass::AddVector(XGeoVector* obj) {
  Objects.push_back(obj);
  Bounds.Union(obj->Frame());
  return true;
}

bool XGeoClass::RemoveVector(XGeoVector* obj) {
  auto it = std::find(Objects.begin(), Objects.end(), obj);
  if (it == Objects.end()) return false;
  Objects.erase(it);
  return true;
}

bool XGeoClass::ClearVector() {
  Objects.clear();
  return true;
}

bool XGeoClass::UpdateFrame() {
  // Restarting from a fresh frame lets the result shrink after removals; a union onto the old one
  // could only grow.
  Bounds = XFrame();
  for (const XGeoVector* obj : Objects) Bounds.Union(obj->Frame());
  return true;
}

bool XGeoClass::IsRaster() const {
  return !Objects.empty() && Objects.front()->TypeVector() == XGeoVectorRaster;
}

bool XGeoClass::IsDtm() const {
  return !Objects.empty() && Objects.front()->TypeVector() == XGeoVectorDtm;
}

bool XGeoClass::IsVector() const {
  if (Objects.empty()) return false;
  const int type = Objects.front()->TypeVector();
  return type != XGeoVectorRaster && type != XGeoVectorDtm && type != 15;
}

bool XGeoClass::SortBySize() {
  SortByKeyDesc(Objects, FrameSize);
  return true;
}

bool XGeoClass::SortByLength() {
  SortByKeyDesc(Objects, [](XGeoVector* obj) { return obj->Length(); });
  return true;
}

size_t XGeoClass::FindObjects(std::vector<XGeoVector*>& list, const XPt2D& p) {
  list.clear();
  for (XGeoVector* obj : Objects)
    if (obj->IsEndPoint(p)) list.push_back(obj);
  return list.size();
}

size_t XGeoClass::FindNear(std::vector<XGeoVector*>& list, const XPt2D& p, double d) {
  list.clear();
  for (XGeoVector* obj : Objects)
    if (obj->IsNear(p, d)) list.push_back(obj);
  return list.size();
}

bool XGeoClass::XmlWrite(std::ostream& out) const {
  out << "<xgeoclass>" << std::endl;
  out << "<name> " << XmlTextEscape(ClassName) << " </name>" << std::endl;
  out << "<description> " << XmlTextEscape(Description) << " </description>" << std::endl;
  out << "<state> " << State << " </state>" << std::endl;
  Bounds.XmlWrite(out);
  ClassRepres.XmlWrite(out);
  Schema.XmlWrite(out);
  out << "</xgeoclass>" << std::endl;
  return out.good();
}

bool XGeoClass::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/xgeoclass", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XGeoClass::XmlRead", XErrFormat);
  ClassName = XmlTextUnescape(sub.ReadNode("/xgeoclass/name", 0));
  Description = XmlTextUnescape(sub.ReadNode("/xgeoclass/description", 0));
  State = static_cast<uint32_t>(sub.ReadNodeAsInt("/xgeoclass/state", 0));
  // Each part is looked up from the parser given, as its own reader reports it missing.
  const int i = static_cast<int>(index);
  XParserXML frame = parser.FindSubParser("/xgeoclass/frame", i);
  // Once the element itself is found the read succeeds: what the three part readers return does
  // not change the result, and each is handed the caller's sink.
  Bounds.XmlRead(frame, 0, error);
  XParserXML repres = parser.FindSubParser("/xgeoclass/xgeorepres", i);
  ClassRepres.XmlRead(repres, 0, error);
  XParserXML schema = parser.FindSubParser("/xgeoclass/xgeoschema", i);
  Schema.XmlRead(schema, 0, error);
  return true;
}
