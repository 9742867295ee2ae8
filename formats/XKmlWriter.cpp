/*
 * Writes map objects as a KML document, one Style and one Placemark for each object that can be
 * loaded. The converter functions choose the objects and the file name, Write opens the stream and
 * frames the document, and WritePlacemark picks the geometry element that suits the object.
 * Positions go through WriteLonLat, which converts them from the data projection, and heights go
 * out as 0. The number format is set once on the stream in Write, and the other functions rely on
 * it.
 */
#include "XKmlWriter.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <ostream>

#include "XClassExport.h"
#include "XGeoClass.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XGeoVector.h"
#include "XXmlText.h"

namespace {

// Colours of a style as KML writes them: aabbggrr in lower-case hexadecimal.
std::string KmlColor(unsigned alpha, unsigned r, unsigned g, unsigned b) {
  // Masking to eight bits keeps each component at two digits, so the text is eight characters
  // long. Alpha 127 with pure red gives "7f0000ff": blue comes before green, and red is last.
  char text[16];
  std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", alpha & 0xFF, b & 0xFF, g & 0xFF, r & 0xFF);
  return text;
}

// The initial values serve objects without a representation: a half transparent magenta line and a
// half transparent green fill, in the aabbggrr order.
struct KmlStyle {
  std::string line = "7fff00ff";
  std::string fill = "7f00ff00";
  unsigned width = 2;
};

KmlStyle StyleOf(XGeoVector* object) {
  KmlStyle style;
  const XGeoRepres* repres = object->Repres();
  if (repres == nullptr) return style;
  // alpha = 255 - 2.55 t rounded half up, in integers so that t = 50 gives 127 exactly.
  const unsigned t = repres->transparency > 100 ? 100u : repres->transparency;
  // The limit of 100 on t keeps this unsigned subtraction from wrapping: t = 100 gives 25550 / 100
  // = 255 and so alpha 0, whereas 101 would subtract 258 from 255.
  const unsigned alpha = 255 - (255 * t + 50) / 100;
  uint8_t r, g, b;
  repres->Color(r, g, b);
  style.line = KmlColor(alpha, r, g, b);
  repres->FillColor(r, g, b);
  // A fill colour of -1 gets alpha 0, which makes the fill fully transparent whatever r, g and b
  // hold.
  style.fill = KmlColor(repres->fill_color == -1 ? 0 : alpha, r, g, b);
  // A size of 0 is written as width 1, so that the line stays visible.
  style.width = repres->size == 0 ? 1 : repres->size;
  return style;
}

bool IsMultiPoint(int type) { return type == XGeoVectorMPoint2D || type == XGeoVectorMPoint3D; }
bool IsMultiLine(int type) { return type == XGeoVectorMLine2D || type == XGeoVectorMLine3D; }

}  // namespace

// Longitude comes first, as KML wants it. The height is left to the callers, which add ",0"
// themselves.
void XKmlWriter::WriteLonLat(std::ostream& out, double x, double y) {
  double lon, lat;
  XGeoPref().Convert(XGeoPref::ProjDefault, ProjRGF93, x, y, &lon, &lat, 0.0);
  out << lon << "," << lat;
}

// Writes the vertices from first up to, but not including, end. The blank after each ",0"
// separates the tuples.
void XKmlWriter::WriteLineString(std::ostream& out, const XGeoVector* object, uint32_t first,
                                 uint32_t end) {
  out << "<LineString>\n<extrude>1</extrude>\n<tessellate>1</tessellate>\n<coordinates>\n";
  for (uint32_t i = first; i < end; i++) {
    const XPt2D p = object->Pt(i);
    WriteLonLat(out, p.X, p.Y);
    out << ",0 ";
  }
  out << "</coordinates>\n</LineString>\n";
}

// One Polygon per outer ring, holes as its inner rings; several polygons go into a
// MultiGeometry, so that islands stay islands.
void XKmlWriter::WritePolygons(std::ostream& out, const XGeoVector* object) {
  struct Range {
    uint32_t first, end;
  };
  std::vector<std::vector<Range>> polygons;
  for (const XGeoPolygonRings& group : object->GroupRings()) {
    std::vector<Range> rings;
    // Runs once more than there are holes: k = 0 is the outer ring and k is hole k - 1. The outer
    // ring must stay first, because the writing loop below tells the boundaries apart by position
    // alone.
    for (size_t k = 0; k <= group.Holes.size(); k++) {
      Range r;
      object->PartRange(k == 0 ? group.Outer : group.Holes[k - 1], r.first, r.end);
      rings.push_back(r);
    }
    polygons.push_back(rings);
  }
  // A surface without parts is one ring of all its vertices.
  if (polygons.empty()) polygons.push_back({{0, object->NbPt()}});
  // Computed after the fallback above, so a surface without parts counts as one polygon and gets
  // no MultiGeometry around it.
  const bool multi = polygons.size() > 1;
  if (multi) out << "<MultiGeometry>\n";
  for (const std::vector<Range>& rings : polygons) {
    out << "<Polygon>\n<extrude>1</extrude>\n<tessellate>1</tessellate>\n";
    for (size_t k = 0; k < rings.size(); k++) {
      const char* boundary = k == 0 ? "outerBoundaryIs" : "innerBoundaryIs";
      out << "<" << boundary << ">\n<LinearRing>\n<coordinates>\n";
      for (uint32_t i = rings[k].first; i < rings[k].end; i++) {
        const XPt2D p = object->Pt(i);
        WriteLonLat(out, p.X, p.Y);
        out << ",0\n";
      }
      out << "</coordinates>\n</LinearRing>\n</" << boundary << ">\n";
    }
    out << "</Polygon>\n";
  }
  if (multi) out << "</MultiGeometry>\n";
}

// False before anything is written when the geometry cannot be loaded, so the document never holds
// half an element for such an object. The index names the style and is repeated in styleUrl, so it
// must be unique within the document.
bool XKmlWriter::WritePlacemark(std::ostream& out, XGeoVector* object, unsigned index) {
  // Has to live until the end of the function, since the vertices are read all the way down.
  XGeoLoad load(object);
  if (!load.Ok()) return false;
  const bool utf8 = XXmlText::SourceIsUtf8(object);
  const KmlStyle style = StyleOf(object);
  out << "<Style id=\"" << index << "\">\n";
  out << "<LineStyle>\n<color> " << style.line << " </color>\n<width> " << style.width
      << " </width>\n</LineStyle>\n";
  if (object->IsClosed())
    out << "<PolyStyle>\n<color> " << style.fill << " </color>\n</PolyStyle>\n";
  out << "</Style>\n<Placemark>\n";

  std::vector<std::string> list;
  if (Attributes && object->ReadAttributes(list)) {
    out << "<ExtendedData>\n";
    // Names and values alternate in the list. The test on i + 1 drops a last name without value:
    // five strings give two Data elements.
    for (size_t i = 0; i + 1 < list.size(); i += 2)
      out << "<Data name=\"" << XXmlText::Write(list[i], utf8) << "\"> <value>"
          << XXmlText::Write(list[i + 1], utf8) << "</value></Data>\n";
    out << "</ExtendedData>\n";
  }

  const uint32_t n = object->NbPt();
  const int type = object->TypeVector();
  if (n >= 2) {
    out << "<styleUrl>#" << index << "</styleUrl>\n";
    // Closed objects are tested first, so the type checks below see only open ones. A multiline
    // that reports no parts falls through to the last branch and becomes one line string of all
    // its vertices.
    if (object->IsClosed()) {
      WritePolygons(out, object);
    } else if (IsMultiPoint(type)) {
      // Each point of a multipoint stands alone.
      out << "<MultiGeometry>\n";
      for (uint32_t i = 0; i < n; i++) {
        const XPt2D p = object->Pt(i);
        out << "<Point>\n<coordinates>";
        WriteLonLat(out, p.X, p.Y);
        out << ",0</coordinates>\n</Point>\n";
      }
      out << "</MultiGeometry>\n";
    } else if (IsMultiLine(type) && object->NbPart() > 0) {
      // One line string per part: no segment joins two parts.
      out << "<MultiGeometry>\n";
      for (uint32_t p = 0; p < object->NbPart(); p++) {
        uint32_t first, end;
        object->PartRange(p, first, end);
        // A part without vertices is skipped, as it would give a LineString with no coordinates.
        if (first < end) WriteLineString(out, object, first, end);
      }
      out << "</MultiGeometry>\n";
    } else {
      WriteLineString(out, object, 0, n);
    }
  } else {
    out << "<name>" << XXmlText::Write(object->Name(), utf8) << "</name>\n<Point>\n<coordinates>";
    const XFrame frame = object->Frame();
    WriteLonLat(out, frame.Xmin, frame.Ymax);
    out << ",0</coordinates>\n</Point>\n";
  }
  out << "</Placemark>\n";
  return out.good();
}

bool XKmlWriter::Write(const char* path) {
  if (path == nullptr) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // Must precede all output. The classic locale gives a decimal point and no digit grouping;
  // another locale could write 2,5 for a longitude, where the comma separates coordinates, or
  // 1,000 for a style index.
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
      << "<Document>\n";
  // The result is ignored on purpose: an object that cannot be loaded is left out and the rest is
  // still written. Its index is not reused, so the ids stay unique.
  for (size_t i = 0; i < Objects.size(); i++) WritePlacemark(out, Objects[i], unsigned(i));
  out << "</Document>\n</kml>\n";
  // Closing flushes the buffer, so the state is tested afterwards to catch a write that fails only
  // then.
  out.close();
  return !out.fail();
}

// Without any object to write, the file is still created, with an empty Document.
bool XKmlConverter::ConvertObjects(const std::vector<XGeoVector*>& objects, const char* path) {
  XKmlWriter writer(Attributes);
  for (XGeoVector* object : objects)
    if (!VisibleOnly || object->IsVisible()) writer.Objects.push_back(object);
  return writer.Write(path);
}

// A null class gives false and no file.
bool XKmlConverter::ConvertClass(XGeoClass* cls, const std::string& folder) {
  if (cls == nullptr) return false;
  const std::string path = XClassExport::ClassStem(folder, cls) + ".kml";
  return ConvertObjects(cls->Objects, path.c_str());
}

bool XKmlConverter::ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                                std::vector<std::string>* failed) {
  return XClassExport::ConvertBase(*this, base, folder, wait, failed);
}
