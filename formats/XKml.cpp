/*
 * Turns a KML document into geometry objects held in memory, in two stages. Document and Folder
 * elements are first walked recursively to gather the placemark parsers in one list; each
 * placemark then passes its texts and its geometry to new objects. Points, lines and polygon rings
 * all get their vertices from XKmlReadCoordinates, which also converts them to the data
 * projection. The charset found at the start of Read is shared state that the later text
 * conversion depends on. The import touches the base only after the file has been read.
 */
#include "XKml.h"

#include <charconv>
#include <cmath>

#include "XError.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoPref.h"
#include "XMemVertices.h"
#include "XParserXML.h"
#include "XPath.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void SkipBlanks(const std::string& text, size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) pos++;
}

// A finite number in the C form at pos, blanks before it skipped, as a stream reads it
// (a leading "+" accepted); pos moves past it.
bool ReadNumber(const std::string& text, size_t& pos, double& value) {
  // Works on a copy of the position, so a failed read leaves both pos and value as they were.
  size_t at = pos;
  SkipBlanks(text, at);
  // std::from_chars refuses a leading plus, so it is stepped over here, but not in front of a
  // second sign: "+5" reads as 5, while "+-5" fails.
  if (at < text.size() && text[at] == '+' && at + 1 < text.size() && text[at + 1] != '-' &&
      text[at + 1] != '+')
    at++;
  const char* begin = text.data() + at;
  const char* end = text.data() + text.size();
  double v = 0;
  const auto result = std::from_chars(begin, end, v, std::chars_format::general);
  // from_chars also accepts "inf" and "nan", hence the test for a finite value; a number out of
  // the range of a double comes back as an error.
  if (result.ec != std::errc() || !std::isfinite(v)) return false;
  value = v;
  pos = size_t(result.ptr - text.data());
  return true;
}

// The attributes of a placemark, in this order, each when its text is not empty; the
// names are UTF-8 like every text of the source.
const struct {
  // Starts with the name of the element the parser stands on, as in the other ReadNode calls here.
  const char* path;
  const char* name;
} kPlacemarkTexts[] = {{"/Placemark/name", "Nom"},
                       {"/Placemark/address", "Adresse"},
                       {"/Placemark/phoneNumber", "T\xC3\xA9l\xC3\xA9phone"},
                       {"/Placemark/Snippet", "Snippet"},
                       {"/Placemark/description", "Description"}};

}  // namespace

std::vector<XPt3D> XKmlReadCoordinates(const std::string& text, bool single) {
  std::vector<XPt3D> points;
  XGeoPref pref;
  // Declared outside the loop so that a height carries over to the next tuple: "2.5,48.5,35
  // 2.6,48.6" gives both points the height 35.
  double z = 0.0;
  size_t pos = 0;
  while (true) {
    SkipBlanks(text, pos);
    if (pos >= text.size()) break;
    double lon, lat;
    if (!ReadNumber(text, pos, lon)) break;
    SkipBlanks(text, pos);
    if (pos >= text.size()) break;
    const char separator = text[pos++];
    if (!ReadNumber(text, pos, lat)) break;
    bool last = single;
    // Blanks are not skipped before this test, because a blank after the latitude ends the tuple:
    // in "2.5,48.5 2.6,48.6" the 2.6 starts a new tuple and is not taken for a height.
    if (pos < text.size() && text[pos] == separator) {
      pos++;
      // A failed read leaves z unchanged, so the point is still added, with the height before it,
      // and the loop ends after it.
      if (!ReadNumber(text, pos, z)) last = true;
    }
    double x, y;
    // A position that converts to an infinite value or NaN is refused too; the points gathered
    // before it are still returned.
    if (!pref.Convert(ProjRGF93, XGeoPref::ProjDefault, lon, lat, &x, &y, 0.0) ||
        !std::isfinite(x) || !std::isfinite(y))
      break;
    points.push_back(XPt3D(x, y, z));
    if (last) break;
  }
  return points;
}

// ---------------------------------------------------------------------------------
// Objects

XKmlPt::~XKmlPt() = default;

bool XKmlPt::Read(XParserXML& parser) {
  const std::vector<XPt3D> p = XKmlReadCoordinates(parser.ReadNode("/Point/coordinates"), true);
  if (p.empty()) return false;
  return SetPosition(p[0].X, p[0].Y, p[0].Z);
}

XKmlLine::XKmlLine(XKml* map) : m_Map(map) {
  State |= XGeoStateMarker;
  AttributList.clear();
}

XKmlLine::~XKmlLine() = default;

// One readable tuple is enough. On false, ReadObject deletes the line.
bool XKmlLine::Read(XParserXML& parser) {
  const std::vector<XPt3D> points = XKmlReadCoordinates(parser.ReadNode("/LineString/coordinates"));
  return !points.empty() && XSetVertices(*this, points);
}

XKmlPolygon::XKmlPolygon(XKml* map) : m_Map(map) {
  State |= XGeoStateMarker;
  AttributList.clear();
}

XKmlPolygon::~XKmlPolygon() = default;

void XKmlPolygon::ReadRing(XParserXML& parser, std::vector<XPt3D>& points) {
  const std::vector<XPt3D> ring = XKmlReadCoordinates(parser.ReadNode("/LinearRing/coordinates"));
  points.insert(points.end(), ring.begin(), ring.end());
}

// All rings share one vertex list, and starts holds the index at which each part begins, the outer
// ring at 0. With an outer ring of 5 vertices, then inner rings of 4, 0 and 4, the list has 13
// vertices and starts is {0, 5, 9}.
bool XKmlPolygon::Read(XParserXML& parser) {
  XParserXML outer = parser.FindSubParser("/Polygon/outerBoundaryIs");
  if (outer.IsEmpty()) return false;
  std::vector<XPt3D> points;
  XParserXML ring = outer.FindSubParser("/outerBoundaryIs/LinearRing");
  ReadRing(ring, points);
  if (points.empty()) return false;
  std::vector<int32_t> starts{0};
  std::vector<XParserXML> inners;
  parser.FindAllSubParser("/Polygon/innerBoundaryIs", inners);
  for (XParserXML& inner : inners) {
    const size_t before = points.size();
    XParserXML innerRing = inner.FindSubParser("/innerBoundaryIs/LinearRing");
    ReadRing(innerRing, points);
    // An inner ring that added no vertex gets no start; otherwise two parts would begin at the
    // same index.
    if (points.size() > before) starts.push_back(int32_t(before));
  }
  return XSetVertices(*this, points) && XSetParts(*this, starts);
}

// ---------------------------------------------------------------------------------
// Source

XKml::XKml() { Utf8 = true; }

XKml::~XKml() = default;

void XKml::SetClass(XGeoClass* cls) { JoinClass(cls); }

template <class Object>
void XKml::ReadObject(XParserXML& parser, const std::vector<std::string>& attributes) {
  // A geometry for which no memory can be had is left out, and the reading goes on with the next
  // one.
  Object* object = new (std::nothrow) Object(this);
  if (object == nullptr) return;
  object->WriteAttributes(attributes);
  if (object->Read(parser))
    AddObject(object);
  else
    delete object;
}

// Objects come out grouped by kind, points first, then lines, then polygons, whatever their order
// in the element. The list is cleared between searches because FindAllSubParser is used as adding
// to its list; members of one kind would otherwise be read again as the next.
void XKml::ReadMultiGeometry(XParserXML& parser, const std::vector<std::string>& attributes) {
  std::vector<XParserXML> members;
  parser.FindAllSubParser("/MultiGeometry/Point", members);
  for (XParserXML& member : members) ReadObject<XKmlPt>(member, attributes);
  members.clear();
  parser.FindAllSubParser("/MultiGeometry/LineString", members);
  for (XParserXML& member : members) ReadObject<XKmlLine>(member, attributes);
  members.clear();
  parser.FindAllSubParser("/MultiGeometry/Polygon", members);
  for (XParserXML& member : members) ReadObject<XKmlPolygon>(member, attributes);
}

// The attribute list alternates name and value, so both are pushed together or not at all. The
// geometry kinds are tried in a fixed order, not in document order, and the first kind present
// decides: if its coordinates cannot be read, the placemark gives no object and the other kinds
// are not tried.
void XKml::ReadPlacemark(XParserXML& parser) {
  std::vector<std::string> attributes;
  for (const auto& text : kPlacemarkTexts) {
    const std::string value = parser.ReadNode(text.path);
    if (value.empty()) continue;
    attributes.push_back(text.name);
    attributes.push_back(XXmlText::Read(value, m_Charset));
  }
  XParserXML geometry = parser.FindSubParser("/Placemark/Point");
  if (!geometry.IsEmpty()) return ReadObject<XKmlPt>(geometry, attributes);
  geometry = parser.FindSubParser("/Placemark/LineString");
  if (!geometry.IsEmpty()) return ReadObject<XKmlLine>(geometry, attributes);
  geometry = parser.FindSubParser("/Placemark/Polygon");
  if (!geometry.IsEmpty()) return ReadObject<XKmlPolygon>(geometry, attributes);
  geometry = parser.FindSubParser("/Placemark/MultiGeometry");
  if (!geometry.IsEmpty()) ReadMultiGeometry(geometry, attributes);
}

// Shared by Document and Folder, which differ only in the element name that starts each path. All
// levels add to the same placemarks list, while inner is local to each level, so the recursion
// cannot disturb the loop of its caller.
void XKml::ReadContainer(XParserXML& parser, const std::string& name,
                         std::vector<XParserXML>& placemarks) {
  // The parser bounds the nesting depth, and so this recursion.
  parser.FindAllSubParser("/" + name + "/Placemark", placemarks);
  std::vector<XParserXML> inner;
  parser.FindAllSubParser("/" + name + "/Document", inner);
  for (XParserXML& document : inner) ReadDocument(document, placemarks);
  inner.clear();
  parser.FindAllSubParser("/" + name + "/Folder", inner);
  for (XParserXML& folder : inner) ReadFolder(folder, placemarks);
}

void XKml::ReadDocument(XParserXML& parser, std::vector<XParserXML>& placemarks) {
  ReadContainer(parser, "Document", placemarks);
}

void XKml::ReadFolder(XParserXML& parser, std::vector<XParserXML>& placemarks) {
  ReadContainer(parser, "Folder", placemarks);
}

bool XKml::Read(const char* path, XError* error) {
  if (path == nullptr) return XErrorError(error, "XKml::Read", XErrFormat);
  // Must be set before ReadPlacemark runs, which converts every attribute value with it.
  m_Charset = XXmlText::DeclaredCharsetOfFile(path);
  // The document and the placemark list live only for this call.
  XParserXML document;
  if (!document.Parse(path)) {
    XErrorError(error, "XKml::Read", XErrFormat);
    return false;
  }
  std::vector<XParserXML> placemarks;
  std::vector<XParserXML> containers;
  document.FindAllSubParser("/kml/Document", containers);
  for (XParserXML& container : containers) ReadDocument(container, placemarks);
  containers.clear();
  document.FindAllSubParser("/kml/Folder", containers);
  for (XParserXML& container : containers) ReadFolder(container, placemarks);
  // Placemarks directly under the root are added last, so their objects follow those of the
  // Documents and Folders.
  document.FindAllSubParser("/kml/Placemark", placemarks);
  for (XParserXML& placemark : placemarks) ReadPlacemark(placemark);
  return true;
}

XGeoClass* ImportKml(XGeoBase* base, const std::string& path, XError* error) {
  if (base == nullptr) return nullptr;
  XKml* map = new XKml;
  // Reading comes before AddClass, so a file that cannot be parsed leaves no empty class in the
  // base. Until AddMap the source belongs to this function, which deletes it on each failure.
  if (!map->Read(path.c_str(), error)) {
    delete map;
    return nullptr;
  }
  XPath p;
  XGeoClass* cls = base->AddClass(p.Name(p.Path(path.c_str()).c_str()), p.BaseName(path.c_str()));
  if (cls == nullptr) {
    delete map;
    return nullptr;
  }
  map->SetClass(cls);
  base->AddMap(map);
  base->SortClass();
  return cls;
}
