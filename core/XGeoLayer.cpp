/*
 * Manages the classes a layer owns, from creation through lookup, totals and XML to deletion.
 * NewClass sets the back pointer to the layer but does not list the class, so the method that
 * called it must either append the class to Classes or delete it. The frame and the object count
 * are computed from the classes at each call, so neither needs refreshing when a class changes.
 */
#include "XGeoLayer.h"

#include <algorithm>
#include <ostream>

#include "XError.h"
#include "XGeoClass.h"
#include "XParserXML.h"

XGeoLayer::XGeoLayer() = default;

XGeoLayer::~XGeoLayer() {
  for (XGeoClass* cls : Classes) delete cls;
  Classes.clear();
}

XFrame XGeoLayer::Frame() const {
  XFrame f;
  for (const XGeoClass* cls : Classes) f.Union(cls->Frame());
  return f;
}

XGeoClass* XGeoLayer::NewClass() {
  XGeoClass* cls = new XGeoClass;
  cls->OwnerLayer = this;
  return cls;
}

XGeoClass* XGeoLayer::AddClass(const std::string& name) {
  for (XGeoClass* cls : Classes)
    if (cls->ClassName == name) return cls;
  XGeoClass* cls = NewClass();
  cls->SetName(name);
  Classes.push_back(cls);
  return cls;
}

bool XGeoLayer::RemoveClass(XGeoClass* cls) {
  auto it = std::find(Classes.begin(), Classes.end(), cls);
  if (it == Classes.end()) return false;
  // The delete has to precede the erase, after which the iterator would no longer refer to this
  // class.
  delete *it;
  Classes.erase(it);
  return true;
}

uint32_t XGeoLayer::NbObject() const {
  size_t n = 0;
  for (const XGeoClass* cls : Classes) n += cls->Objects.size();
  return static_cast<uint32_t>(n);
}

bool XGeoLayer::XmlWrite(std::ostream& out) const {
  out << "<xgeolayer>" << std::endl;
  out << "<name> " << XmlTextEscape(LayerName) << " </name>" << std::endl;
  out << "<description> " << XmlTextEscape(Description) << " </description>" << std::endl;
  for (const XGeoClass* cls : Classes) cls->XmlWrite(out);
  out << "</xgeolayer>" << std::endl;
  return out.good();
}

bool XGeoLayer::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/xgeolayer", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XGeoLayer::XmlRead", XErrFormat);
  LayerName = XmlTextUnescape(sub.ReadNode("/xgeolayer/name", 0));
  Description = XmlTextUnescape(sub.ReadNode("/xgeolayer/description", 0));
  std::vector<XParserXML> elements;
  parser.FindAllSubParser("/xgeolayer/xgeoclass", elements);
  for (XParserXML& element : elements) {
    XGeoClass* cls = NewClass();
    // A class that cannot be read is dropped without failing the layer, and the caller's sink is
    // not passed on to it.
    if (cls->XmlRead(element, 0, nullptr))
      Classes.push_back(cls);
    else
      delete cls;
  }
  return true;
}
