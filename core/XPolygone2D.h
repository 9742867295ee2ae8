// Ordered list of points read as a ring. The area implies the closing edge; the
// inside test does not, so callers of IsIn repeat the first point at the end.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "XFrame.h"
#include "XPt2D.h"

class XParserXML;
class XError;

class XPolygone2D {
 public:
  XPolygone2D() = default;
  virtual ~XPolygone2D();

  // Reads the <polygon2d> element that the parser's start node names and appends its
  // points; false, with code 7 to the sink, when it is missing.
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // Writes the <polygon2d> element, coordinates in fixed notation with 2 decimals; the
  // stream's format is restored afterwards. True when the stream is good.
  virtual bool XmlWrite(std::ostream& out) const;

  // Frame of the points; the all-zero frame when the list is empty.
  XFrame Frame() const { return FrameOf(Points); }
  // The same for any point list.
  static XFrame FrameOf(const std::vector<XPt2D>& points);
  // Signed area, positive when the points run clockwise (Y north); 0 under 3 points.
  double Area() const;
  // Mean of the points; (0, 0) when the list is empty.
  XPt2D Centroid() const;
  // Crossing-parity test; vertices are outside.
  bool IsIn(const XPt2D& p) const;
  // True when some point of the other polygon lies inside this one.
  bool Intersects(const XPolygone2D& other) const;
  // Replaces every point by (tx + sx X, ty + sy Y).
  void Affine(double tx, double ty, double sx, double sy);
  // Moves every point away from the centroid by d.
  XPolygone2D Grow(double d) const;

  std::vector<XPt2D> Points;  // the ring, open to callers
};
