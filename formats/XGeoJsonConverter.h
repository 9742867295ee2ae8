// GeoJSON writing: each object as one Feature in geographic longitude and latitude
// (degrees, six decimals), a class as one FeatureCollection file, the data base as
// one file per class in a folder per drawn layer.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class XGeoBase;
class XGeoClass;
class XGeoVector;
class XWait;

class XGeoJsonConverter {
 public:
  // One file per class of every drawn layer (XClassExport::ConvertBase), the layer
  // folders existing beforehand; with VisibleOnly the classes that are not drawn are
  // left out. A class file that cannot be written is listed in failed, when given.
  // False only when the user cancelled.
  bool ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait = nullptr,
                   std::vector<std::string>* failed = nullptr);
  // The FeatureCollection of the class's objects (the drawn ones only with
  // VisibleOnly), written to the folder, "/", the class's name as one path component
  // and ".json", replacing a file there. False when the file cannot be opened or a
  // write failed.
  bool ConvertClass(XGeoClass* cls, const std::string& folder);
  // One Feature: its geometry by the object's type (points, lines, polygons and their
  // multiple forms; a multipolygon's parts grouped into polygons with their holes),
  // a height where the vertex has one, and its attributes as "properties" in UTF-8
  // (texts of a source without the UTF-8 flag read as Latin-1), escaped as JSON
  // strings. False, nothing written, for another type or when the geometry cannot be
  // loaded.
  bool WriteFeature(XGeoVector* object, std::ostream& out);

  bool VisibleOnly = false;  // leave out the objects, and the classes, that are not drawn
};
