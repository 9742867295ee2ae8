/*
 * Gives a vector object its base behaviour: style and selection, attribute lookup, and output as
 * XML, as an HTML information page and as a GeoJSON Feature. The writers read counts, vertices,
 * heights and parts through virtual calls, whose base bodies answer zero or no-data. WriteHtml and
 * WriteGeoJson open an XGeoLoad bracket before they read vertices; XmlWrite does not, so its
 * caller decides what is loaded. WriteHtml also runs the measures and appends the GeoJSON text,
 * whose inner bracket finds the geometry present and leaves it loaded. The helpers at the end hold
 * and free the coordinate arrays.
 */
#include "XGeoVector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoRepres.h"
#include "XParserXML.h"
#include "XPolygone2D.h"
#include "XStringTool.h"

namespace {

const char* const kHr = "<hr style=\"width: 100%; height: 2px;\">";

// One measure row of the information page.
}  // namespace

// ---------------------------------------------------------------------------------
// Construction, state and style

XGeoVector::XGeoVector() {
  // No-data in the four bounds marks a frame that is not set yet. IsNear and SetCoordFormat read
  // Bounds directly, so they mean something only once real bounds are in place.
  Bounds = XFrame(XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA);
  State = XGeoStateInitial;
}

XGeoVector::~XGeoVector() {
  // The style's own flag decides: one marked owned dies with the object, another is left alone.
  // Even a style that is not owned must still exist at this point, because its flag is read.
  if (OwnRepres != nullptr && OwnRepres->owned) delete OwnRepres;
}

void XGeoVector::HtmlRow(std::ostream& out, const std::string& name, const std::string& value) {
  out << "<TR><TD><I>" << XStringTool::HtmlEscape(name) << " : </I><BR></TD> <TD>"
      << XStringTool::HtmlEscape(value) << "<BR></TD></TR>";
}

// Label and unit go out unescaped, unlike the texts of HtmlRow, so pass fixed text without markup.
// The number takes the format that SetCoordFormat left on the stream.
void XGeoVector::HtmlMeasureRow(std::ostream& out, const char* label, double value,
                                const char* unit) {
  out << "<TR><TD><I>" << label << " : </I><BR></TD> <TD><B>" << value << unit
      << "</B><BR></TD></TR>";
}

// Answers null unless both links exist, so callers may follow OwnerLayer from the result without
// testing it again.
XGeoClass* XGeoVector::ClassInLayer() const {
  if (OwnerClass == nullptr || OwnerClass->OwnerLayer == nullptr) return nullptr;
  return OwnerClass;
}

bool XGeoVector::Selectable() const {
  if ((State & XGeoStateSelectable) == 0) return false;
  XGeoClass* cls = ClassInLayer();
  // An object outside any layer has no further level to ask: its own bit, tested above, decides.
  if (cls == nullptr) return true;
  return (cls->State & XGeoStateSelectable) != 0 &&
         (cls->OwnerLayer->State & XGeoStateSelectable) != 0;
}

// The object takes charge of the new style when that style's owned flag is set. Passing null drops
// the own style, and Repres then falls back to the class.
void XGeoVector::SetRepres(XGeoRepres* repres) {
  // Setting the same style again must not free it under the object.
  if (repres == OwnRepres) return;
  if (OwnRepres != nullptr && OwnRepres->owned) delete OwnRepres;
  OwnRepres = repres;
}

XGeoRepres* XGeoVector::Repres() {
  if (OwnRepres != nullptr) return OwnRepres;
  // This asks OwnerClass directly and not ClassInLayer, so a class that is in no layer still lends
  // its style.
  if (OwnerClass != nullptr) return OwnerClass->Repres();
  return nullptr;
}

bool XGeoVector::IsNear(const XPt2D& p, double d) {
  // With a frame from 0 to 10 in X and d = 2, X = -2 and X = 12 still pass and 12.1 does not. Only
  // the frame is tested, so no geometry is loaded.
  return p.X >= Bounds.Xmin - d && p.X <= Bounds.Xmax + d && p.Y >= Bounds.Ymin - d &&
         p.Y <= Bounds.Ymax + d;
}

// ---------------------------------------------------------------------------------
// Geometry access of the base: nothing is held

XPt2D XGeoVector::Pt(uint32_t) const { return XPt2D(XGEO_NO_DATA, XGEO_NO_DATA); }
// No-data and not 0, because 0 is a real height. The writers take a height as present when it is
// greater than XGEO_NO_DATA.
double XGeoVector::Z(uint32_t) const { return XGEO_NO_DATA; }
int XGeoVector::Part(int) const { return 0; }
bool XGeoVector::PrepareDraw(const double&) { return true; }
XPt2D XGeoVector::NamePosition() const { return XPt2D(XGEO_NO_DATA, XGEO_NO_DATA); }
double XGeoVector::ZAt(const XPt2D&) { return XGEO_NO_DATA; }
// The two output arguments are left as they were, so a caller must test the answer before reading
// them.
bool XGeoVector::FindNearest(const XPt2D&, double&, double&) { return false; }
int XGeoVector::PointColor(uint32_t) const { return 0; }

void XGeoVector::PartRange(uint32_t p, uint32_t& first, uint32_t& end) const {
  const uint32_t n = NbPt();
  // Part starts are signed and come from the data: a negative one becomes 0 and one past the
  // vertex list becomes n, so a range never leads outside the vertices.
  auto clamp = [n](int v) -> uint32_t {
    return v < 0 ? 0u : std::min<uint32_t>(static_cast<uint32_t>(v), n);
  };
  first = clamp(Part(static_cast<int>(p)));
  // A part ends where the next one starts, and the last one at the vertex count. With starts 0, 4,
  // 9 and 12 vertices, part 1 is [4, 9) and part 2 is [9, 12).
  end = (p + 1 < NbPart()) ? clamp(Part(static_cast<int>(p + 1))) : n;
  // Starts out of order give an empty range. Callers compute end - first in unsigned arithmetic,
  // which would wrap to a huge count if end were smaller.
  if (end < first) end = first;
}

std::string XGeoVector::TypeString() const {
  switch (TypeVector()) {
    case XGeoVectorNull:
      return "Null";
    case XGeoVectorPoint2D:
      return "Point 2D";
    case XGeoVectorPoint3D:
      return "Point 3D";
    case XGeoVectorMPoint2D:
      return "Multi-Point 2D";
    case XGeoVectorMPoint3D:
      return "Multi-Point 3D";
    case XGeoVectorLine2D:
      return "Ligne 2D";
    case XGeoVectorLine3D:
      return "Ligne 3D";
    case XGeoVectorMLine2D:
      return "Multi-Ligne 2D";
    case XGeoVectorMLine3D:
      return "Multi-Ligne 3D";
    case XGeoVectorPoly2D:
      return "Polygone 2D";
    case XGeoVectorPoly3D:
      return "Polygone 3D";
    case XGeoVectorMPoly2D:
      return "Multi-Polygone 2D";
    case XGeoVectorMPoly3D:
      return "Multi-Polygone 3D";
    case XGeoVectorRaster:
      return "Raster";
    case XGeoVectorDtm:
      return "MNT";
    default:
      return "Type inconnu";
  }
}

// ---------------------------------------------------------------------------------
// Attributes

bool XGeoVector::ReadAttributes(std::vector<std::string>&) const { return false; }
bool XGeoVector::WriteAttributes(const std::vector<std::string>&) { return false; }

// The first matching name wins. An empty answer means no attributes, no such name or an empty
// value, and the caller cannot tell these apart.
std::string XGeoVector::FindAttribute(const std::string& name, bool lower) const {
  std::vector<std::string> list;
  if (!ReadAttributes(list)) return std::string();
  // Testing i + 1 against the size copes with an empty list and leaves out a last name that has no
  // value.
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    // With lower set, only the stored name is lowered, so the caller must pass its name in lower
    // case already: "source" finds "SOURCE", while "SOURCE" finds nothing.
    if ((lower ? XStringTool::AsciiLower(list[i]) : list[i]) == name) return list[i + 1];
  }
  return std::string();
}

bool XGeoVector::UpdateAttribute(const std::string& name, const std::string& value, bool lower) {
  std::vector<std::string> list;
  if (!ReadAttributes(list)) return false;
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    if ((lower ? XStringTool::AsciiLower(list[i]) : list[i]) == name) {
      list[i + 1] = value;
      // The whole list goes back, not just the changed pair, because WriteAttributes takes all
      // names and values. A name that is not found is not added.
      return WriteAttributes(list);
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------
// <xgeovector>

bool XGeoVector::XmlWrite(std::ostream& out) const {
  XGeoClass* cls = ClassInLayer();
  out << "<xgeovector>" << std::endl;
  // The layer and class elements are written even when the object has none, with empty text, so
  // the element order stays the same for every object.
  out << "<layer> " << (cls ? XmlTextEscape(cls->OwnerLayer->Name()) : std::string()) << " </layer>"
      << std::endl;
  out << "<class> " << (cls ? XmlTextEscape(cls->Name()) : std::string()) << " </class>"
      << std::endl;
  Frame().XmlWrite(out);
  out << "<type> " << TypeVector() << " </type>" << std::endl;
  out << "<nb_part> " << NbPart() << " </nb_part>" << std::endl;
  out << "<nb_pt> " << NbPt() << " </nb_pt>" << std::endl;
  out << "<part> ";
  for (uint32_t i = 0; i < NbPart(); ++i) out << Part(static_cast<int>(i)) << " ";
  out << "</part>" << std::endl;
  out << "<pt> ";
  // The count is known while unloaded but the coordinates are not, so the caller should hold the
  // geometry loaded if real vertices are wanted here.
  for (uint32_t i = 0; i < NbPt(); ++i) {
    XPt2D p = Pt(i);
    out << p.X << " " << p.Y << " ";
  }
  out << "</pt>" << std::endl;
  out << "<z> ";
  for (uint32_t i = 0; i < NbPt(); ++i) out << Z(i) << " ";
  out << "</z>" << std::endl;
  std::vector<std::string> list;
  if (ReadAttributes(list) && !list.empty()) {
    out << "<attribut_list>" << std::endl;
    for (size_t i = 0; i + 1 < list.size(); i += 2)
      out << "<attribut> <name> " << XmlTextEscape(list[i]) << " </name> <value>"
          << XmlTextEscape(list[i + 1]) << " </value> </attribut>" << std::endl;
    out << "</attribut_list>" << std::endl;
  }
  // Only the object's own style is written; one borrowed from the class is not repeated with each
  // object.
  if (OwnRepres != nullptr) OwnRepres->XmlWrite(out);
  out << "</xgeovector>" << std::endl;
  return out.good();
}

// ---------------------------------------------------------------------------------
// Information page

void XGeoVector::SetCoordFormat(std::ostream& out) const {
  // These settings stay on the stream after the call, so every number written later follows them
  // too, the measures of the information page included.
  out.setf(std::ios_base::fixed, std::ios_base::floatfield);
  out.precision((Bounds.Xmax < 180.0 && Bounds.Ymax < 180.0) ? 6 : 2);
}

bool XGeoVector::WriteHtml(std::ostream& out) {
  out << "<HTML>"
      << "<HEAD>";
  XGeoMap* map = Map();
  if (map != nullptr && map->Utf8)
    out << "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />";
  out << "</HEAD>"
      << "<BODY>";
  SetCoordFormat(out);

  XGeoClass* cls = ClassInLayer();
  if (cls != nullptr)
    out << "<I>Theme</I> : " << XStringTool::HtmlEscape(cls->OwnerLayer->Name()) << "<BR>"
        << "<I>Classe</I> : <B>" << XStringTool::HtmlEscape(cls->Name()) << "</B><BR><BR>";

  std::vector<std::string> attributes;
  // A failed read may leave something in the list. Emptying it keeps the table below and the
  // GeoJSON properties at the end from showing it.
  if (!ReadAttributes(attributes)) attributes.clear();
  if (!attributes.empty()) {
    out << kHr << "<TABLE BORDER=\"0\" CELLPADDING=\"1\" CELLSPACING=\"0\"> <TBODY> ";
    for (size_t i = 0; i + 1 < attributes.size(); i += 2) {
      std::string label = attributes[i];
      // A name of one blank stands for a name to be looked up in the class schema. Pairs take two
      // entries, so the name at index 6 belongs to attribute 3.
      if (label == " " && cls != nullptr)
        label = cls->Schema.AttributName(static_cast<uint32_t>(i / 2));
      HtmlRow(out, label, attributes[i + 1]);
    }
    out << "</TBODY></TABLE>";
  }

  // This bracket spans the rest of the page, so the measures, the vertex list and the GeoJSON
  // share one load.
  XGeoLoad load(this);
  if (!load.Ok()) {
    out << "Impossible de charger l'objet !"
        << "</BODY> </HTML>";
    // The theme, class and attributes are already written at this point, so the page is closed
    // properly and counts as a success.
    return true;
  }

  // Length answers 0 for points and multipoints, which therefore get no table of measures.
  if (Length() > 0.0) {
    out << kHr << "<TABLE BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\"> <TBODY> ";
    HtmlMeasureRow(out, "Longueur", Length(), " m");
    if (Is3D()) HtmlMeasureRow(out, "Longueur 3D", Length3D(), " m");
    double area = Area();
    HtmlMeasureRow(out, "Surface", area, " m2");
    // One hectare is 10000 square metres: 25000 m2 shows as 2.5 ha.
    HtmlMeasureRow(out, "Surface", area * 0.0001, " ha");
    double min = 0.0, max = 0.0;
    double mean = SlopeStat(min, max);
    // SlopeStat starts min and max at 0, so min is never above 0 and max never below. All three at
    // 0 means flat or without heights, and the rows are left out.
    if (!(mean == 0.0) || min < 0.0 || max > 0.0) {
      HtmlMeasureRow(out, "Pente moyenne", 100.0 * mean, " %");
      HtmlMeasureRow(out, "Pente min", 100.0 * min, " %");
      HtmlMeasureRow(out, "Pente max", 100.0 * max, " %");
    }
    double climb = 0.0, descent = 0.0;
    double d = Denivele(climb, descent);
    if (!(d == 0.0) || descent < 0.0 || climb > 0.0) {
      HtmlMeasureRow(out, "Denivele", d, " m");
      HtmlMeasureRow(out, "Denivele positive", climb, " m");
      HtmlMeasureRow(out, "Denivele negative", descent, " m");
    }
    out << "</TBODY></TABLE>";
  }

  out << kHr << "<I>Type</I> : <B>" << TypeString() << "</B><BR>"
      << "<I>Nombre de points</I> : " << NbPt() << "<BR>"
      << "<I>Nombre de parties</I> : " << NbPart() << "<BR><BR>"
      << "<I>Emprise</I> : (" << Bounds.Xmin << " ; " << Bounds.Ymin << ") - (" << Bounds.Xmax
      << " ; " << Bounds.Ymax << ")<BR>";
  if (Is3D()) {
    out << "<I>Emprise alti</I> : (";
    if (ZMin() > XGEO_NO_DATA)
      out << ZMin() << " ; ";
    else
      out << "NOZ ; ";
    if (ZMax() > XGEO_NO_DATA)
      out << ZMax() << ")<BR>";
    else
      out << "NOZ)<BR>";
  }

  out << kHr;
  const uint32_t nbPart = NbPart();
  // Starting at part 1 avoids a second separator before the first vertex.
  uint32_t nextPart = 1;
  for (uint32_t w = 0; w < NbPt(); ++w) {
    bool partStart = false;
    // A loop and not a single test, because empty parts share a start. With starts 0, 4, 4, 9,
    // vertex 4 passes two parts and gets one separator.
    while (nextPart < nbPart && Part(static_cast<int>(nextPart)) <= static_cast<int>(w)) {
      if (Part(static_cast<int>(nextPart)) == static_cast<int>(w)) partStart = true;
      ++nextPart;
    }
    if (partStart) out << kHr;
    XPt2D p = Pt(w);
    out << "[" << (w + 1) << "] : " << p.X << " ; " << p.Y;
    double z = Z(w);
    if (z > XGEO_NO_DATA) out << " ; " << z;
    if (HasPointColors()) out << " ; " << PointColor(w);
    out << "<BR>";
  }

  out << kHr;
  std::ostringstream json;
  // The text goes through a string first because it must be escaped for the page. Passing the list
  // avoids a second read of the attributes. A kind without a GeoJSON type writes nothing.
  WriteGeoJson(json, &attributes);
  out << XStringTool::HtmlEscape(json.str());
  out << "</BODY> </HTML>";
  return true;
}

// ---------------------------------------------------------------------------------
// GeoJSON Feature

const char* XGeoVector::GeoJsonType(int type) {
  switch (type) {
    case XGeoVectorPoint2D:
    case XGeoVectorPoint3D:
      return "Point";
    case XGeoVectorMPoint2D:
    case XGeoVectorMPoint3D:
      return "MultiPoint";
    case XGeoVectorLine2D:
    case XGeoVectorLine3D:
      return "LineString";
    case XGeoVectorMLine2D:
    case XGeoVectorMLine3D:
      return "MultiLineString";
    case XGeoVectorPoly2D:
    case XGeoVectorPoly3D:
      return "Polygon";
    case XGeoVectorMPoly2D:
    case XGeoVectorMPoly3D:
      return "MultiPolygon";
    default:
      return nullptr;
  }
}

// The height is decided vertex by vertex, so one geometry may mix positions of two and three
// numbers.
void XGeoVector::WriteGeoJsonPosition(std::ostream& out, uint32_t i) const {
  XPt2D p = Pt(i);
  out << "[" << p.X << " , " << p.Y;
  double z = Z(i);
  if (z > XGEO_NO_DATA) out << " , " << z;
  out << "]";
}

// Also serves lines and multipoints, whose coordinates have the same form, a flat array of
// positions.
void XGeoVector::WriteGeoJsonRing(std::ostream& out, uint32_t first, uint32_t end) const {
  out << "[ ";
  for (uint32_t i = first; i < end; ++i) {
    if (i > first) out << " , ";
    WriteGeoJsonPosition(out, i);
  }
  out << " ]";
}

// The parts of a multipolygon grouped into polygons (GroupRings), one array of rings
// each.
void XGeoVector::WriteGeoJsonPolygons(std::ostream& out) const {
  out << "[ ";
  bool firstPolygon = true;
  // With part 1 a hole of part 0 and part 2 apart, this gives two polygons: the first with rings 0
  // and 1, the second with ring 2.
  for (const XGeoPolygonRings& polygon : GroupRings()) {
    if (!firstPolygon) out << " , ";
    firstPolygon = false;
    uint32_t first, end;
    out << "[ ";
    PartRange(polygon.Outer, first, end);
    WriteGeoJsonRing(out, first, end);
    for (uint32_t h : polygon.Holes) {
      out << " , ";
      PartRange(h, first, end);
      WriteGeoJsonRing(out, first, end);
    }
    out << " ]";
  }
  out << " ]";
}

// Both refusals come before the first output, so a false answer leaves the stream untouched.
bool XGeoVector::WriteGeoJson(std::ostream& out, const std::vector<std::string>* list) {
  const int type = TypeVector();
  const char* jsonType = GeoJsonType(type);
  if (jsonType == nullptr) return false;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  SetCoordFormat(out);
  out << "{\n \"type\": \"Feature\",\n"
      << " \"geometry\": {\n"
      << "  \"type\": \"" << jsonType << "\",\n"
      << "  \"coordinates\": ";
  switch (type) {
    case XGeoVectorPoint2D:
    case XGeoVectorPoint3D:
      WriteGeoJsonPosition(out, 0);
      break;
    case XGeoVectorMPoint2D:
    case XGeoVectorMPoint3D:
    case XGeoVectorLine2D:
    case XGeoVectorLine3D:
      WriteGeoJsonRing(out, 0, NbPt());
      break;
    // Lines of a multi-line and rings of a polygon nest the same way: one array for each part, in
    // part order.
    case XGeoVectorMLine2D:
    case XGeoVectorMLine3D:
    case XGeoVectorPoly2D:
    case XGeoVectorPoly3D: {
      out << "[ ";
      for (uint32_t p = 0; p < NbPart(); ++p) {
        uint32_t first, end;
        PartRange(p, first, end);
        if (p > 0) out << " , ";
        WriteGeoJsonRing(out, first, end);
      }
      out << " ]";
      break;
    }
    // Only the two multipolygon kinds get here, since a kind without a GeoJSON type has already
    // returned.
    default:
      WriteGeoJsonPolygons(out);
  }
  out << "\n }";

  std::vector<std::string> own;
  // A null list asks for the object's own attributes; an empty list means there are none, and the
  // properties member is left out.
  if (list == nullptr) {
    if (!ReadAttributes(own)) {
      out << "}";
      return true;
    }
    list = &own;
  }
  if (!list->empty()) {
    out << ",\n \"properties\": {\n";
    bool first = true;
    for (size_t i = 0; i + 1 < list->size(); i += 2) {
      const std::string& value = (*list)[i + 1];
      // Blank values are skipped, which is why a flag and not the index decides on the comma.
      if (value.empty() || value == " ") continue;
      if (!first) out << ",\n";
      first = false;
      out << "   \"" << XStringTool::JsonEscape((*list)[i]) << "\":\""
          << XStringTool::JsonEscape(value) << "\"";
    }
    out << " }\n";
  }
  out << "}";
  return true;
}

// ---------------------------------------------------------------------------------
// Load bracket, sort predicates, array storage

XGeoLoad::XGeoLoad(XGeoVector* object, bool xyOnly) : m_Object(object) {
  // The object must not be null and must outlive the bracket. When it is already loaded,
  // m_bLoadedHere stays false and the destructor leaves the geometry to whoever loaded it.
  if (m_Object->IsLoaded()) {
    m_bOk = true;
    return;
  }
  m_bOk = xyOnly ? m_Object->LoadGeom2D() : m_Object->LoadGeom();
  m_bLoadedHere = m_bOk;
}

XGeoLoad::~XGeoLoad() {
  if (m_bLoadedHere) m_Object->Unload();
}

bool CompareXmin(XGeoVector* a, XGeoVector* b) { return a->Frame().Xmin < b->Frame().Xmin; }

// The strict comparison makes equal lengths equivalent, as std::sort requires. Length may load the
// geometry at each call, so sorting a list that is already loaded saves repeated reads.
bool CompareLengthDesc(XGeoVector* a, XGeoVector* b) { return a->Length() > b->Length(); }

XPt2D XGeoXYArray::XYPoint(uint32_t i, uint32_t n) const {
  if (i >= n || XYArray == nullptr) return XPt2D(XGEO_NO_DATA, XGEO_NO_DATA);
  // The index is widened before doubling so that it cannot overflow 32 bits. Vertex 3 is read from
  // entries 6 and 7.
  return XPt2D(XYArray[2 * static_cast<size_t>(i)], XYArray[2 * static_cast<size_t>(i) + 1]);
}

void XGeoXYArray::FreeXY() {
  delete[] XYArray;
  // Null tells XYPoint that nothing is loaded and makes a second call harmless, such as the one
  // from the destructor.
  XYArray = nullptr;
}

double XGeoZArrays::ZValue(uint32_t i, uint32_t n) const {
  if (i >= n || ZArray == nullptr) return XGEO_NO_DATA;
  return ZArray[i];
}

void XGeoZArrays::FreeZ() {
  delete[] ZArray;
  ZArray = nullptr;
  delete[] ZRangeArray;
  ZRangeArray = nullptr;
}
