// Stand-in of the thematic analysis: the members the main window and the project file use
// (the name, layer and class, the objects placed, the computation, the XML element), until
// its subsystem builds the real class under this name. Its computation places nothing.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "XParserXML.h"

class XError;
class XGeoBase;
class XGeoVector;

class XGeoAnalyst {
 public:
  XGeoAnalyst() = default;
  virtual ~XGeoAnalyst() = default;
  XGeoAnalyst(const XGeoAnalyst&) = delete;
  XGeoAnalyst& operator=(const XGeoAnalyst&) = delete;

  // Colours the class by its ranges; the number of objects placed.
  virtual int Compute(XGeoBase*) {
    placed.clear();
    return 0;
  }
  // The <xgeoanalyst> element the parser's start node names; false when it is missing.
  virtual bool XmlRead(XParserXML& parser, int index = 0, XError* = nullptr) {
    XParserXML sub = parser.FindSubParser("/xgeoanalyst", index);
    if (sub.IsEmpty()) return false;
    name = sub.ReadNode("/xgeoanalyst/name");
    layer_name = sub.ReadNode("/xgeoanalyst/layer");
    class_name = sub.ReadNode("/xgeoanalyst/class");
    return true;
  }
  virtual bool XmlWrite(std::ostream& out) const {
    out << "<xgeoanalyst>\n<name> " << name << " </name>\n<layer> " << layer_name
        << " </layer>\n<class> " << class_name << " </class>\n</xgeoanalyst>\n";
    return out.good();
  }

  std::string name;
  std::string layer_name = "Non defini";
  std::string class_name = "Non defini";
  std::vector<XGeoVector*> placed;  // the objects coloured by the analysis; not owned
};
