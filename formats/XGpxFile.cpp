/*
 * Turns a GPX document into way points, routes and tracks of a base. XGpxFile::Read parses the
 * document, prepares one class for each kind, then lets every object read its own element; all
 * three kinds read their positions through XGpxPoint::ReadXml, which also projects them. The
 * objects take the text charset from their map, so it has to be set before the first of them is
 * read. An element that cannot be read shortens its list instead of failing the file.
 */
#include "XGpxFile.h"

#include <cmath>
#include <cstdio>

#include "XError.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XMemVertices.h"
#include "XParserXML.h"
#include "XPath.h"

namespace {

// A number of the element; absent, NaN and infinite values read as 0.
double Number(XParserXML& node, const std::string& path) {
  const double v = node.ReadNodeAsDouble(path);
  return std::isfinite(v) ? v : 0.0;
}

// Six decimals, so 48.5 becomes "48.500000"; snprintf cuts a text that would not fit the buffer.
std::string Fixed6(double v) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.6lf", v);
  return text;
}

// The classes of every GPX file and their styles.
struct GpxClass {
  const char* name;
  uint32_t zorder;
  uint32_t symbol;  // 0: left as it is
  int32_t color;    // -1: left as it is
};
const GpxClass kWayPoints = {"WayPoint", 10000, 126, -1};
const GpxClass kRoutes = {"Route", 1000, 0, 0x00C878};
const GpxClass kTracks = {"Track", 1000, 0, 0x960078};

XGeoClass* GpxClassOf(XGeoBase* base, const GpxClass& c) {
  XGeoClass* cls = base->AddClass("GPX", c.name);
  if (cls == nullptr) return nullptr;
  XGeoRepres* repres = cls->Repres();
  // The z-order is written on each import, while the symbol and colour keep what the class already
  // has when the table holds 0 or -1.
  repres->zorder = c.zorder;
  if (c.symbol != 0) repres->symbol = c.symbol;
  if (c.color != -1) repres->color = c.color;
  return cls;
}

// Reads every element of path below the document with read, appending each object to
// the map and the class; the first one that cannot be read ends the list.
template <class Object, class ReadFn>
void ReadAll(XGpxFile* map, XParserXML& document, const std::string& path, XGeoClass* cls,
             ReadFn read) {
  std::vector<XParserXML> nodes;
  document.FindAllSubParser(path, nodes);
  for (XParserXML& node : nodes) {
    Object* object = new (std::nothrow) Object(map);
    if (object == nullptr) return;
    // The object joins the map and the class only after a successful read, so a failed one can
    // simply be deleted here: nothing else points to it yet.
    if (!read(*object, node)) {
      delete object;
      return;
    }
    map->AddObject(object);
    object->OwnerClass = cls;
    cls->AddVector(object);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------
// Points

bool XGpxPoint::ReadXml(XParserXML& parser, int index, const std::string& path,
                        XXmlText::Charset charset) {
  // Paths inside the sub-parser start again at the element itself, which is why the children are
  // read as path + "/lat", for example "/wpt/lat", and not from the document root.
  XParserXML node = parser.FindSubParser(path, index);
  if (node.IsEmpty()) return false;
  auto text = [&node, &path, charset](const char* name) {
    return XXmlText::Read(node.ReadNode(path + name), charset);
  };
  // An absent number gives 0 and does not reject the point; only an empty node or a failed
  // projection does.
  Latitude = Number(node, path + "/lat");
  Longitude = Number(node, path + "/lon");
  Elevation = Number(node, path + "/ele");
  MagVar = Number(node, path + "/magvar");
  GeoidHeight = Number(node, path + "/geoidheight");
  Hdop = Number(node, path + "/hdop");
  Vdop = Number(node, path + "/vdop");
  Pdop = Number(node, path + "/pdop");
  AgeOfDgpsData = Number(node, path + "/ageofdgpsdata");
  Time = text("/time");
  Name = text("/name");
  Comment = text("/cmt");
  Description = text("/desc");
  Source = text("/src");
  Type = text("/type");
  Symbol = text("/sym");
  Fix = text("/fix");
  Sat = node.ReadNodeAsUInt32(path + "/sat");
  DgpsId = node.ReadNodeAsUInt32(path + "/dgpsid");
  // Longitude goes in as x and latitude as y, with a height of 0. Refusing non-finite results
  // keeps them out of the frames and vertex arrays built from X and Y.
  if (!XGeoPref().Convert(ProjRGF93, XGeoPref::ProjDefault, Longitude, Latitude, &X, &Y, 0.0) ||
      !std::isfinite(X) || !std::isfinite(Y))
    return false;
  // The height is not projected, and a point without an elevation gets Z 0 rather than the no-data
  // value.
  Z = Elevation;
  return true;
}

XGpxWayPt::~XGpxWayPt() = default;

bool XGpxWayPt::ReadXml(XParserXML& parser, int index, const std::string& path) {
  if (!Data.ReadXml(parser, index, path, m_Map != nullptr ? m_Map->Charset() : XXmlText::Utf8))
    return false;
  // The frame of a way point has no extent: both corners are the projected position.
  Bounds = XFrame(Data.X, Data.Y, Data.X, Data.Y);
  PointZ = Data.Z;
  return true;
}

bool XGpxWayPt::ReadAttributes(std::vector<std::string>& list) const {
  // Names and values alternate, as in the other attribute lists. The position is given in the
  // degrees of the file, not in the projected X and Y.
  list = {"Latitude",    Fixed6(Data.Latitude),
          "Longitude",   Fixed6(Data.Longitude),
          "Elevation",   Fixed6(Data.Elevation),
          "Date",        Data.Time,
          "Nom",         Data.Name,
          "Commentaire", Data.Comment,
          "Description", Data.Description};
  return true;
}

// ---------------------------------------------------------------------------------
// Routes and tracks

void XGpxPathInfo::Read(XParserXML& node, const std::string& element, XXmlText::Charset charset) {
  const std::string path = "/" + element;
  Name = XXmlText::Read(node.ReadNode(path + "/name"), charset);
  Comment = XXmlText::Read(node.ReadNode(path + "/cmt"), charset);
  Description = XXmlText::Read(node.ReadNode(path + "/desc"), charset);
  Source = XXmlText::Read(node.ReadNode(path + "/src"), charset);
  Type = XXmlText::Read(node.ReadNode(path + "/type"), charset);
  Number = node.ReadNodeAsUInt32(path + "/number");
}

void XGpxPathInfo::Attributes(std::vector<std::string>& list) const {
  // Source and Type are read from the file but not listed here.
  list = {"Numero", std::to_string(Number), "Nom",      Name, "Commentaire",
          Comment,  "Description",          Description};
}

XGpxRoute::XGpxRoute(XGpxFile* map) : m_Map(map) {
  State |= XGeoStateMarker;
  AttributList.clear();
}

XGpxRoute::~XGpxRoute() = default;

bool XGpxRoute::ReadAttributes(std::vector<std::string>& list) const {
  Info.Attributes(list);
  return true;
}

bool XGpxRoute::ReadXml(XParserXML& parser, int index) {
  // The index counts elements within the parser given. ReadAll passes a parser for one element,
  // hence index 0 there.
  XParserXML node = parser.FindSubParser("/rte", index);
  if (node.IsEmpty()) return false;
  const XXmlText::Charset charset = m_Map != nullptr ? m_Map->Charset() : XXmlText::Utf8;
  Info.Read(node, "rte", charset);
  Points.clear();
  std::vector<XParserXML> nodes;
  node.FindAllSubParser("/rte/rtept", nodes);
  std::vector<XPt3D> vertices;
  for (XParserXML& pointNode : nodes) {
    XGpxPoint p;
    // The first unreadable point ends the route but keeps those before it: if the third of five
    // fails, two remain, just enough for the check below.
    if (!p.ReadXml(pointNode, 0, "/rtept", charset)) break;
    Points.push_back(p);
    vertices.push_back(XPt3D(p.X, p.Y, p.Z));
  }
  if (Points.size() < 2) return false;
  return XSetVertices(*this, vertices, false);
}

bool XGpxTrackSeg::ReadXml(XParserXML& parser, int index, XXmlText::Charset charset) {
  XParserXML node = parser.FindSubParser("/trkseg", index);
  if (node.IsEmpty()) return false;
  // The frame starts empty and grows by one point at a time, so a segment without points keeps the
  // default frame.
  Frame = XFrame();
  Points.clear();
  std::vector<XParserXML> nodes;
  node.FindAllSubParser("/trkseg/trkpt", nodes);
  for (XParserXML& pointNode : nodes) {
    XGpxPoint p;
    if (!p.ReadXml(pointNode, 0, "/trkpt", charset)) break;
    Points.push_back(p);
    Frame.Union(XFrame(p.X, p.Y, p.X, p.Y));
  }
  // A segment without points still counts as read and keeps its place in the track.
  return true;
}

XGpxTrack::XGpxTrack(XGpxFile* map) : m_Map(map) { State |= XGeoStateMarker; }

XGpxTrack::~XGpxTrack() = default;

bool XGpxTrack::ReadAttributes(std::vector<std::string>& list) const {
  Info.Attributes(list);
  return true;
}

bool XGpxTrack::ReadXml(XParserXML& parser, int index) {
  XParserXML node = parser.FindSubParser("/trk", index);
  if (node.IsEmpty()) return false;
  const XXmlText::Charset charset = m_Map != nullptr ? m_Map->Charset() : XXmlText::Utf8;
  Info.Read(node, "trk", charset);
  Segments.clear();
  std::vector<XParserXML> nodes;
  node.FindAllSubParser("/trk/trkseg", nodes);
  for (XParserXML& segmentNode : nodes) {
    XGpxTrackSeg segment;
    if (!segment.ReadXml(segmentNode, 0, charset)) break;
    Segments.push_back(std::move(segment));
  }
  if (Segments.empty()) return false;

  std::vector<XPt3D> vertices;
  std::vector<int32_t> starts;
  for (const XGpxTrackSeg& segment : Segments) {
    // The start is taken before the segment's points are appended, so it is the index of its first
    // vertex. Segments of 3, 0 and 2 points give the starts 0, 3, 3: an empty segment shares its
    // start with the next one.
    starts.push_back(int32_t(vertices.size()));
    for (const XGpxPoint& p : segment.Points) vertices.push_back(XPt3D(p.X, p.Y, p.Z));
  }
  // The vertices are set before the parts, whose starts are indices into them.
  if (!XSetVertices(*this, vertices) || !XSetParts(*this, starts)) return false;
  // The range starts from the first point of the first segment: no-data when it is empty.
  if (Segments[0].Points.empty()) ZRangeArray[0] = XGEO_NO_DATA;
  return true;
}

// ---------------------------------------------------------------------------------
// Source

XGpxFile::XGpxFile() { Utf8 = true; }

XGpxFile::~XGpxFile() = default;

bool XGpxFile::Read(const char* path, XGeoBase* base, XError* error) {
  if (path == nullptr || base == nullptr) return XErrorError(error, "XGpxFile::Read", XErrRead);
  m_strPath = path;
  MapName = XPath().Name(path);
  m_Charset = XXmlText::DeclaredCharsetOfFile(path);
  // The document lives only for this call.
  XParserXML document;
  if (!document.Parse(path)) return XErrorError(error, "XGpxFile::Read", XErrRead);
  // A file that does not parse is reported as a read error, one that parses but has no gpx root as
  // a format error.
  if (!document.FindNode("/gpx")) return XErrorError(error, "XGpxFile::Read", XErrFormat);
  // The classes are requested before any element is looked for, so a file without routes still
  // yields a Route class.
  XGeoClass* wayPoints = GpxClassOf(base, kWayPoints);
  XGeoClass* routes = GpxClassOf(base, kRoutes);
  XGeoClass* tracks = GpxClassOf(base, kTracks);
  if (wayPoints == nullptr || routes == nullptr || tracks == nullptr) return false;
  Bounds = XFrame();
  // Each list ends on its own: an unreadable way point stops the way points, but routes and tracks
  // are still read. Their outcome does not change the result, which is true from here on.
  ReadAll<XGpxWayPt>(this, document, "/gpx/wpt", wayPoints,
                     [](XGpxWayPt& o, XParserXML& node) { return o.ReadXml(node, 0, "/wpt"); });
  ReadAll<XGpxRoute>(this, document, "/gpx/rte", routes,
                     [](XGpxRoute& o, XParserXML& node) { return o.ReadXml(node, 0); });
  ReadAll<XGpxTrack>(this, document, "/gpx/trk", tracks,
                     [](XGpxTrack& o, XParserXML& node) { return o.ReadXml(node, 0); });
  return true;
}

XGpxFile* ImportGpx(XGeoBase* base, const std::string& path, XError* error) {
  if (base == nullptr) return nullptr;
  XGpxFile* map = new XGpxFile;
  // Read returns false only before its first ReadAll, so no class holds an object of this map when
  // it is deleted. A failure return added after that point would break this.
  if (!map->Read(path.c_str(), base, error)) {
    delete map;
    return nullptr;
  }
  // The base receives the map only once it has been read; until then this function alone holds it.
  base->AddMap(map);
  base->SortClass();
  return map;
}
