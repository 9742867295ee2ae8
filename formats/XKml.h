// KML reading: XKml is the source of one KML file. Read parses the whole document,
// collects the placemarks of the kml root and of its Document and Folder elements at
// any depth, and turns each placemark geometry into an object held in memory (a point,
// a line, a polygon; one object per member of a MultiGeometry), converting longitude
// and latitude to the data projection. The texts are kept as UTF-8 and the source is
// flagged UTF-8.
#pragma once

#include <string>
#include <vector>

#include "XGeoMap.h"
#include "XGeoMem.h"
#include "XPt3D.h"
#include "XXmlText.h"

class XError;
class XGeoBase;
class XGeoClass;
class XParserXML;

class XKml : public XGeoMap {
 public:
  // Empty name, no Z range, UTF-8 texts.
  XKml();
  ~XKml() override;

  // Reads the file. False only when the file cannot be opened or parsed ("XKml::Read",
  // code 7, to the sink); true otherwise, also when it holds no placemark that could be
  // read. The parsed document is released before the call returns.
  bool Read(const char* path, XError* error = nullptr);
  // Puts every object into the class, in order.
  void SetClass(XGeoClass* cls);

  // Collecting, each on a parser positioned on its element: the placemarks of a
  // Document (or Folder) before those of its Documents and Folders.
  void ReadDocument(XParserXML& parser, std::vector<XParserXML>& placemarks);
  void ReadFolder(XParserXML& parser, std::vector<XParserXML>& placemarks);
  // The objects of one placemark: its first Point, LineString, Polygon or
  // MultiGeometry, each object with the placemark's attributes.
  void ReadPlacemark(XParserXML& parser);
  void ReadMultiGeometry(XParserXML& parser, const std::vector<std::string>& attributes);

 private:
  void ReadContainer(XParserXML& parser, const std::string& name,
                     std::vector<XParserXML>& placemarks);
  // Reads one geometry element into a new object; appends it when it is usable.
  template <class Object>
  void ReadObject(XParserXML& parser, const std::vector<std::string>& attributes);

  XXmlText::Charset m_Charset = XXmlText::Utf8;  // of the document being read
};

// The objects of a KML source; they answer the source from Map.
class XKmlPt : public XGeoMemPoint3D {
 public:
  explicit XKmlPt(XKml* map) : m_Map(map) {}
  ~XKmlPt() override;
  XGeoMap* Map() const override { return m_Map; }
  // The first tuple of "/Point/coordinates"; false, and no position, when it cannot
  // be read.
  bool Read(XParserXML& parser);

 private:
  XKml* m_Map;
};

class XKmlLine : public XGeoMemLine3D {
 public:
  explicit XKmlLine(XKml* map);
  ~XKmlLine() override;
  XGeoMap* Map() const override { return m_Map; }
  // Every tuple of "/LineString/coordinates"; false when there is none or memory is
  // short.
  bool Read(XParserXML& parser);

 private:
  XKml* m_Map;
};

class XKmlPolygon : public XGeoMemMPoly3D {
 public:
  explicit XKmlPolygon(XKml* map);
  ~XKmlPolygon() override;
  XGeoMap* Map() const override { return m_Map; }
  // The outer ring, then one part per inner ring that has vertices; false without an
  // outer ring that has vertices, or when memory is short.
  bool Read(XParserXML& parser);
  // Appends the vertices of "/LinearRing/coordinates".
  static void ReadRing(XParserXML& parser, std::vector<XPt3D>& points);

 private:
  XKml* m_Map;
};

// The tuples of a KML coordinates text, converted from longitude and latitude to the
// data projection. Each tuple is a longitude, a separator (any character that is not a
// blank, the first one read counts), a latitude, and, when the separator follows the
// latitude at once, a height; a tuple without a height takes the one before it (0 for
// the first). Numbers are read in the C form whatever the locale. Reading stops at the
// end of the text, at a tuple whose longitude, separator or latitude cannot be read
// (or whose position has no conversion), and after a tuple whose height cannot be
// read; with single, after the first tuple.
std::vector<XPt3D> XKmlReadCoordinates(const std::string& text, bool single = false);

// The import of a KML file: reads it into a new source, puts its objects into the class
// named after the file (without extension) in the layer named after its folder, adds
// the source to the base and sorts the classes. The class, or null (nothing added) when
// the file cannot be read.
XGeoClass* ImportKml(XGeoBase* base, const std::string& path, XError* error = nullptr);
