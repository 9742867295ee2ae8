// Polygon made of any number of contours, each an outer contour or a hole, with the
// four boolean operations against a simple ring, containment tests built from them,
// areas, the frame, a sort by area and four text forms (<poly_contour> XML, a MIF
// REGION, a tab-separated line, one vertex per line).
//
// Every operation that changes the geometry runs the clipping sweep (Clip), which also
// normalises the polygon: afterwards the contours are those the sweep emits (outer
// contours clockwise with Y up, holes anticlockwise, no repeated closing vertex, none
// under three vertices) with their hole flags set by it. Operands are read with the
// even-odd rule, whatever their orientation and hole flags.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "XFrame.h"
#include "XPt2D.h"

class XGeoVector;
class XPolygone2D;
class XParserXML;
class XError;

class XPolyContour {
 public:
  // Operation codes of Clip.
  enum ClipOperation : int { ClipDifference = 0, ClipIntersection = 1, ClipXor = 2, ClipUnion = 3 };

  XPolyContour() = default;
  // The source as the sweep emits it (its union with an empty polygon).
  XPolyContour(const XPolyContour& source);
  XPolyContour& operator=(const XPolyContour& other);
  // Moves take the contours as they are.
  XPolyContour(XPolyContour&& source) noexcept = default;
  XPolyContour& operator=(XPolyContour&& other) noexcept = default;
  virtual ~XPolyContour();

  virtual void Clear();
  // Rebuilds the polygon from a surface object: the exclusive-or of its parts, so that a
  // part inside another becomes a hole. False (polygon empty) for a null object, an
  // object that is not a surface, or a geometry that does not load.
  virtual bool SetVector(XGeoVector* object);

  virtual void Union(const XPolygone2D& ring);
  // This polygon minus the ring.
  virtual void Difference(const XPolygone2D& ring);
  virtual void Xor(const XPolygone2D& ring);
  virtual void Intersection(const XPolygone2D& ring);

  // True when the other polygon (the ring, the square) adds nothing to this one.
  virtual bool Contains(const XPolyContour& other) const;
  virtual bool Contains(const XPolygone2D& ring) const;
  virtual bool ContainsSquare(const XPt2D& centre, double halfSide) const;

  // Appends the contours of the index-th <poly_contour> element. Errors to the sink
  // with the origin "XPolyContour::XmlRead": 7 when the element is missing, 10 when a
  // contour's nb_pt differs from its numbers of <x> and <y> values, 1 when memory is
  // short. Contours appended before a failure stay.
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // The <poly_contour> element, coordinates with 2 decimals. True when the stream is good.
  virtual bool XmlWrite(std::ostream& out) const;
  // One line, without its end: per contour the first vertex, the vertex count minus
  // one and the differences to each further vertex; after the first contour the count
  // of further contours. Contours without vertices are not written.
  virtual bool WriteTxt(std::ostream& out) const;
  // A MIF REGION clause.
  virtual bool WriteMif(std::ostream& out) const;
  // One line per vertex: prefix, contour index, vertex index, X, Y, separated by the
  // separator. Leaves the stream in fixed notation with 2 decimals.
  virtual bool WritePoints(std::ostream& out, const char* prefix, char separator) const;

  // True when the exclusive-or of the two polygons is empty.
  bool operator==(const XPolyContour& other) const;
  bool operator!=(const XPolyContour& other) const;

  uint32_t NbContour() const { return static_cast<uint32_t>(m_Contours.size()); }
  // Signed area of contour i: positive clockwise with Y up; 0 for a missing contour or
  // one of fewer than 3 vertices.
  double ContourArea(uint32_t i) const;
  // Sum of the signed contour areas.
  double Area() const;
  // Frame of the vertices of all contours; all zeros when there is none.
  XFrame Frame() const;
  // Contours and hole flags by decreasing signed area, equal areas in their order.
  void SortByArea();
  // Vertices and hole flag of contour i; false when there is no such contour.
  bool GetContour(uint32_t i, std::vector<XPt2D>& points, bool& hole) const;
  // Appends a contour with the hole value as given.
  void AddContour(const std::vector<XPt2D>& points, int32_t hole);
  // Hole value of contour i as stored (0 for a missing contour).
  int32_t HoleValue(uint32_t i) const { return i < m_Holes.size() ? m_Holes[i] : 0; }

  // result := subject (op) clip, op being one of the codes above (another code gives an
  // empty result). The result may be one of the operands; the operands are only read,
  // so several clips may read one polygon at once.
  static void Clip(int operation, const XPolyContour& subject, const XPolyContour& clip,
                   XPolyContour& result);

 private:
  // Runs Clip with this polygon as subject and result and the ring as clip.
  void ClipRing(int operation, const XPolygone2D& ring);

  std::vector<std::vector<XPt2D>> m_Contours;
  std::vector<int32_t> m_Holes;  // one per contour; non-zero marks a hole
};
