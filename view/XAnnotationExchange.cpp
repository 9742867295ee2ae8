// The forms in which an annotation leaves or enters the program: its <xannotation>
// element (annotation file and backup), a KML placemark (import), a MIF object with its
// MID row and a CSV line (exports).
#include <ostream>
#include <sstream>

#include "XAnnotation.h"
#include "XCsvConverter.h"
#include "XError.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XKml.h"
#include "XParserXML.h"
#include "XStringTool.h"
#include "XXmlText.h"

namespace {

constexpr uint32_t kNoColour = 0xFFFFFFFFu;
// MIF colour of "no colour": white, as the class export writes it.
constexpr unsigned long kMifWhite = 16777215UL;

// The MIF colour number of a colour word.
unsigned long MifColour(int32_t word) {
  return uint32_t(word) == kNoColour ? kMifWhite : (unsigned long)(uint32_t(word) & 0xFFFFFFu);
}

// Appends the points of a KML coordinates text, converted to the data projection.
void AppendKmlPoints(XAnnotation& a, const std::string& text, bool single) {
  for (const XPt3D& p : XKmlReadCoordinates(text, single)) a.AddPt(p.X, p.Y);
}

}  // namespace

bool XAnnotation::XmlWrite(std::ostream& out) const {
  out << "<xannotation>\n";
  out << "\t<primitive> " << m_nKind << " </primitive>\n";
  out << "\t<text> " << XmlTextEscape(m_Text) << " </text>\n";
  out << "\t<points>\n";
  XGeoPref pref;
  for (const XPt2D& p : m_Points) {
    double lon = 0., lat = 0.;
    pref.Convert(XGeoPref::ProjDefault, ProjRGF93, p.X, p.Y, &lon, &lat);
    out << "\t\t" << lon << " " << lat << "\n";
  }
  out << "\t</points>\n";
  if (OwnRepres) OwnRepres->XmlWrite(out);
  for (size_t i = 0; i + 1 < m_Attributes.size(); i += 2) {
    out << "\t<attribut>\n";
    out << "\t\t<name> " << XmlTextEscape(m_Attributes[i]) << " </name>\n";
    out << "\t\t<value> " << XmlTextEscape(m_Attributes[i + 1]) << " </value>\n";
    out << "\t</attribut>\n";
  }
  out << "</xannotation>\n";
  return out.good();
}

bool XAnnotation::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/xannotation", int(index));
  if (sub.IsEmpty()) return XErrorError(error, "XAnnotation::XmlRead", XErrFormat);
  // The kind is kept as read: an unknown code behaves as the empty kind.
  m_nKind = sub.ReadNodeAsUInt32("/xannotation/primitive", 0);
  m_Text = XmlTextUnescape(sub.ReadNode("/xannotation/text", 0));

  // Longitude and latitude pairs; a pair that cannot be read in full ends the list.
  const std::string points = sub.ReadNode("/xannotation/points", 0);
  size_t pos = 0;
  XGeoPref pref;
  double lon = 0., lat = 0.;
  while (XScanDouble(points, pos, lon) && XScanDouble(points, pos, lat)) {
    double x = 0., y = 0.;
    pref.Convert(ProjRGF93, XGeoPref::ProjDefault, lon, lat, &x, &y);
    m_Points.emplace_back(x, y);
  }
  m_Vertices.reset();
  ComputeFrame();

  XParserXML repres = sub.FindSubParser("/xannotation/xgeorepres", 0);
  if (OwnRepres) OwnRepres->XmlRead(repres, 0, nullptr);

  m_Attributes.clear();
  for (int i = 0;; i++) {
    XParserXML attribute = sub.FindSubParser("/xannotation/attribut", i);
    if (attribute.IsEmpty()) break;
    m_Attributes.push_back(XmlTextUnescape(attribute.ReadNode("/attribut/name", 0)));
    m_Attributes.push_back(XmlTextUnescape(attribute.ReadNode("/attribut/value", 0)));
  }
  return true;
}

bool XAnnotation::KmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML placemark = parser.FindSubParser("/Placemark", int(index));
  if (placemark.IsEmpty()) return XErrorError(error, "XAnnotation::KmlRead", XErrFormat);

  XParserXML polygon = placemark.FindSubParser("/Placemark/Polygon", 0);
  if (!polygon.IsEmpty()) {
    XParserXML outer = polygon.FindSubParser("/Polygon/outerBoundaryIs", 0);
    if (outer.IsEmpty()) return false;
    XParserXML ring = outer.FindSubParser("/outerBoundaryIs/LinearRing", 0);
    if (ring.IsEmpty()) return false;
    m_nKind = XAnnotationPolygon;
    AppendKmlPoints(*this, ring.ReadNode("/LinearRing/coordinates", 0), false);
    ComputeFrame();
    return true;
  }
  XParserXML line = placemark.FindSubParser("/Placemark/LineString", 0);
  if (!line.IsEmpty()) {
    m_nKind = XAnnotationPolyline;
    AppendKmlPoints(*this, line.ReadNode("/LineString/coordinates", 0), false);
    ComputeFrame();
    return true;
  }
  XParserXML point = placemark.FindSubParser("/Placemark/Point", 0);
  if (point.IsEmpty()) return false;
  const std::vector<XPt3D> anchor =
      XKmlReadCoordinates(point.ReadNode("/Point/coordinates", 0), true);
  if (anchor.empty()) return false;
  m_nKind = XAnnotationText;
  m_Points.emplace_back(anchor[0].X, anchor[0].Y);
  // The name holds the document's references ("&#233;" from our own export) in the
  // document's encoding (UTF-8 elsewhere); the annotation keeps Latin-1.
  const XXmlText::Charset charset = XXmlText::DeclaredCharsetOfFile(parser.FileName().c_str());
  m_Text =
      XStringTool::Utf8ToLatin1(XXmlText::Read(placemark.ReadNode("/Placemark/name", 0), charset));
  ComputeFrame();
  return true;
}

bool XAnnotation::WriteMif(std::ostream& mif, std::ostream& mid) {
  const XFrame& f = Bounds;
  switch (m_nKind) {
    case XAnnotationPolyline:
    case XAnnotationArrow:
    case XAnnotationCurve:
      mif << "PLINE\n" << m_Points.size() << "\n";
      for (const XPt2D& p : m_Points) mif << p.X << " " << p.Y << "\n";
      if (m_nKind == XAnnotationCurve) mif << "SMOOTH\n";
      break;
    case XAnnotationPolygon:
      mif << "REGION 1\n" << m_Points.size() << "\n";
      for (const XPt2D& p : m_Points) mif << p.X << " " << p.Y << "\n";
      break;
    case XAnnotationEllipse:
      mif << "ELLIPSE " << f.Xmin << " " << f.Ymin << " " << f.Xmax << " " << f.Ymax << "\n";
      break;
    case XAnnotationRectangle:
      mif << "RECT " << f.Xmin << " " << f.Ymin << " " << f.Xmax << " " << f.Ymax << "\n";
      break;
    case XAnnotationText:
      mif << "POINT " << f.Xmin << " " << f.Ymin << "\n";
      break;
    default:
      return false;
  }
  mid << XQuotedField(m_Text) << "\n";

  const XGeoRepres* repres = Repres();
  if (!repres) return true;
  const unsigned long pen = MifColour(repres->color);
  const unsigned width = repres->size;
  if (m_nKind == XAnnotationText) {
    mif << "SYMBOL (35," << pen << "," << width << ")\n";
    return true;
  }
  // No line colour is pen pattern 1 (none), no fill brush pattern 1 (hollow): peers
  // read pattern 2 with the colour word of "no colour" as a solid white fill.
  const bool noPen = uint32_t(repres->color) == kNoColour;
  mif << "PEN (" << width << "," << (noPen ? 1 : 2) << "," << pen << ")\n";
  if (m_nKind >= XAnnotationPolygon) {
    const bool noFill = uint32_t(repres->fill_color) == kNoColour;
    mif << "BRUSH (" << (noFill ? 1 : 2) << "," << MifColour(repres->fill_color) << "," << pen
        << ")\n";
  }
  return true;
}

bool XAnnotation::WriteCsv(std::ostream& out) {
  out << Name() << "\t" << (Bounds.Xmin + Bounds.Xmax) * 0.5 << "\t"
      << (Bounds.Ymin + Bounds.Ymax) * 0.5 << "\n";
  return true;
}
