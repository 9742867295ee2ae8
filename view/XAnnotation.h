// A figure drawn on the map view: a polyline, an arrow, a curve, a polygon, an
// ellipse, a rectangle or a text. It is an object of no source and no class: the map
// view's list owns the annotations. Its kind and its defining points (in the data
// projection) give its geometry: the vertices for polylines, arrows, curves and
// polygons, two opposite corners of the frame for ellipses and rectangles, the anchor
// for a text. It carries a text (the shown text of a text annotation, the user's name
// for the others), its own representation and name/value attributes.
//
// Hit tests, editing and exports take an ellipse as its frame rectangle; its measures
// (lengths and area) are those of the drawn ellipse.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "XGeoVector.h"

class XError;
class XParserXML;

enum XAnnotationKind : uint32_t {
  XAnnotationEmpty = 0,
  XAnnotationPolyline = 10,
  XAnnotationArrow = 11,
  XAnnotationCurve = 20,
  XAnnotationPolygon = 30,
  XAnnotationEllipse = 40,
  XAnnotationRectangle = 50,
  XAnnotationText = 60
};

class XAnnotation : public XGeoVector {
 public:
  // Empty, with an own representation copied from the program-wide default.
  XAnnotation();
  ~XAnnotation() override;

  // The text when it is longer than one character, else the kind's name; a text
  // annotation always gives its text.
  std::string Name() const override;
  // Lines: within d of a segment; polygons, ellipses, rectangles: inside (d unused);
  // texts: within d of the frame's centre.
  bool IsNear(const XPt2D& p, double d) override;
  // The information text: name, attributes, measures, type, frame and points.
  bool WriteHtml(std::ostream& out) override;
  int TypeVector() const override;
  uint32_t NbPt() const override;
  // Vertices; the frame's corners clockwise from the top left for ellipses and
  // rectangles; the anchor (Xmin, Ymax) for a text; else the no-data point.
  XPt2D Pt(uint32_t i) const override;
  double* Pts() const override { return m_Vertices.get(); }
  uint32_t NbPart() const override { return 1; }
  bool IsClosed() const override;
  bool ReadAttributes(std::vector<std::string>& list) const override;
  bool WriteAttributes(const std::vector<std::string>& list) override;
  bool LoadGeom() override;
  void Unload() override { m_Vertices.reset(); }
  bool IsLoaded() const override { return m_Vertices != nullptr; }
  // The plane length of the measured outline (MeasurePath).
  double Length() override;

  uint32_t Kind() const { return m_nKind; }
  // Another kind empties the annotation first; the same kind keeps the points.
  void SetType(uint32_t kind);
  // Kind 0, no points, all-zero frame.
  void Clear();
  const std::string& Text() const { return m_Text; }
  void SetText(const std::string& text) { m_Text = text; }
  const std::vector<XPt2D>& Points() const { return m_Points; }

  void AddPt(double x, double y);
  void ComputeFrame();
  void Translate(double dx, double dy);
  // The rubber band of a drawing in progress: replaces the last point (appends with
  // fewer than two).
  void MoveLastPt(double x, double y);
  void RemoveLastPt();
  void RemovePt(uint32_t i);
  // Appends the other annotation's points, skipping one equal to the present last.
  void AppendPts(const XAnnotation& other);
  // Inserts p into the first segment within d of it; false when none is.
  bool InsertPt(const XPt2D& p, double d);
  // The first handle strictly within d of p, -1 for none.
  int FindHandle(const XPt2D& p, double d) const;
  // Moves a handle; the corner of a rectangle or an ellipse is renumbered to the
  // corner it ends on.
  void MovePt(int& index, double x, double y);
  // Drops consecutive equal points and closes a polygon; false for a polygon of fewer
  // than three points, or no point at all.
  bool RemoveDoublePoints();
  bool IsRingClosed() const;

  // The points the measures run over: the vertices of lines and polygons, the closed
  // frame of a rectangle, 360 points of the inscribed ellipse and its first again.
  std::vector<XPt2D> MeasurePath() const;
  // Length without the alteration of the data projection, and along great circles
  // of the 6371010 m sphere, in metres.
  double LengthNoAlteration();
  double GreatCircleLength();
  // The area shown to the user: of the polygon whatever its direction, of the frame
  // for a rectangle, of the inscribed ellipse (pi / 4 of the frame); else 0.
  double MeasuredArea();

  // Exchange forms (XAnnotationExchange.cpp). The XML and KML forms hold geographic
  // longitude and latitude in degrees; the MIF and CSV forms the data projection's
  // coordinates. Numbers take the stream's notation and precision.
  //
  // The <xannotation> element: kind, text, points, own representation, attributes;
  // texts written through the model's text escape. True when the stream stays good.
  bool XmlWrite(std::ostream& out) const;
  // Reads the index-th "/xannotation" below the parser's node into this new annotation
  // (points are appended). False, code 7 to the sink, when there is none.
  bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // Reads the index-th "/Placemark": a Polygon's outer ring, else a LineString, else a
  // Point with the placemark's name (as Latin-1). False when none can be read; code 7
  // to the sink only when there is no placemark.
  bool KmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // The MIF object with its style clauses, and the quoted text as its MID row; false,
  // nothing written, for a kind that has no MIF form.
  bool WriteMif(std::ostream& mif, std::ostream& mid);
  // Name, x and y of the frame's centre, tab-separated, and a newline.
  bool WriteCsv(std::ostream& out);

 private:
  // The segment AB passes the hit test of p at distance d.
  static bool NearSegment(const XPt2D& a, const XPt2D& b, const XPt2D& p, double d);

  uint32_t m_nKind = XAnnotationEmpty;
  std::vector<XPt2D> m_Points;
  std::string m_Text;
  std::unique_ptr<double[]> m_Vertices;
  std::vector<std::string> m_Attributes;
};
