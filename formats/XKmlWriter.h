// KML 2.2 writing: XKmlWriter writes an ordered list of objects as one document, one
// Style and one Placemark per object, in geographic longitude and latitude;
// XKmlConverter drives it for the KML export (one file for a list of objects, or one
// file per class in a folder per layer).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class XGeoBase;
class XGeoClass;
class XGeoVector;
class XWait;

class XKmlWriter {
 public:
  explicit XKmlWriter(bool attributes = false) : Attributes(attributes) {}

  // Writes the document to the file (created, or truncated when it exists). False when
  // the file cannot be opened (nothing is then created) or a write failed. Objects
  // whose geometry cannot be loaded are left out; the style identifiers keep the list
  // positions. Lines end with "\n"; the file is ASCII.
  bool Write(const char* path);
  // One object's Style and Placemark; false, nothing written, when the geometry cannot
  // be loaded, else whether the stream is still good.
  bool WritePlacemark(std::ostream& out, XGeoVector* object, unsigned index);

  std::vector<XGeoVector*> Objects;  // in writing order; not owned, may repeat
  bool Attributes;                   // every placemark carries the object's attributes

 private:
  // Longitude and latitude of a vertex of the data projection, six decimals each.
  static void WriteLonLat(std::ostream& out, double x, double y);
  static void WriteLineString(std::ostream& out, const XGeoVector* object, uint32_t first,
                              uint32_t end);
  static void WritePolygons(std::ostream& out, const XGeoVector* object);
};

class XKmlConverter {
 public:
  // The document of the objects (the drawn ones only with VisibleOnly), in list order;
  // an empty list gives an empty Document. The result of XKmlWriter::Write.
  bool ConvertObjects(const std::vector<XGeoVector*>& objects, const char* path);
  // The document of the class's objects, written to the folder, "/", the class's name
  // as one path component and ".kml".
  bool ConvertClass(XGeoClass* cls, const std::string& folder);
  // One document per class of every drawn layer (XClassExport::ConvertBase); the
  // classes not drawn are left out too with VisibleOnly. A class file that cannot be
  // written is listed in failed, when given. False only when the user cancelled.
  bool ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                   std::vector<std::string>* failed = nullptr);

  bool VisibleOnly = false;  // leave out the objects, and the classes, that are not drawn
  bool Attributes = false;   // passed to the writer
};
