// Stand-in of the attribute query: the members the main window and the project file use
// (the name, layer and class, the objects found, the run, the XML element), until its
// subsystem builds the real class under this name. Its run finds nothing.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "XParserXML.h"

class XError;
class XGeoBase;
class XGeoVector;

class XGeoQuery {
 public:
  XGeoQuery() = default;
  virtual ~XGeoQuery() = default;
  XGeoQuery(const XGeoQuery&) = delete;
  XGeoQuery& operator=(const XGeoQuery&) = delete;

  // Searches the base; the number of objects found, which results then lists.
  virtual uint32_t Run(XGeoBase*, bool) {
    results.clear();
    return 0;
  }
  // The <xgeoquery> element the parser's start node names; false when it is missing.
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* = nullptr) {
    XParserXML sub = parser.FindSubParser("/xgeoquery", static_cast<int>(index));
    if (sub.IsEmpty()) return false;
    name = sub.ReadNode("/xgeoquery/name");
    layer = sub.ReadNode("/xgeoquery/layer");
    class_name = sub.ReadNode("/xgeoquery/class");
    return true;
  }
  virtual bool XmlWrite(std::ostream& out) const {
    out << "<xgeoquery>\n<name> " << name << " </name>\n<layer> " << layer << " </layer>\n<class> "
        << class_name << " </class>\n</xgeoquery>\n";
    return out.good();
  }

  std::string name;
  std::string layer;                 // empty: every layer
  std::string class_name;            // empty: every class of the layers searched
  std::vector<XGeoVector*> results;  // the objects found by the last run; not owned
};
