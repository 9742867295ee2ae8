// Axis-aligned rectangle of the plane: extents, view frames, selection and export
// frames. The all-zero frame is the empty frame for Union, AddPoint and Inflate; a
// frame of XGEO_NO_DATA bounds is not empty for them. Bounds are never checked for order.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "XPt2D.h"

class XParserXML;
class XError;

class XFrame {
 public:
  XFrame() = default;
  XFrame(double xmin, double ymin, double xmax, double ymax)
      : Xmin(xmin), Ymin(ymin), Xmax(xmax), Ymax(ymax) {}

  // Reads the <frame> element that the parser's start node names; false, with code 7
  // to the sink, when it is missing (the frame is then unchanged).
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // Writes the <frame> element in the stream's current format; true when the stream is good.
  virtual bool XmlWrite(std::ostream& out) const;

  double Width() const { return Xmax - Xmin; }
  double Height() const { return Ymax - Ymin; }

  // Widens this frame to cover the other one.
  XFrame& Union(const XFrame& other);
  // Widens this frame to cover the point.
  XFrame& AddPoint(const XPt2D& p);
  // Moves every side outward by d.
  XFrame& Inflate(double d);
  // Moves every side outward by k times the width (X sides) or height (Y sides).
  XFrame& Scale(double k);
  // Snaps the bounds outward to multiples of step (step > 0).
  void RoundOut(double step);

  // True when the frames overlap, touching included.
  bool Intersect(const XFrame& other) const;
  // True when the point lies in the frame, bounds included.
  bool IsIn(const XPt2D& p) const;
  // True when this frame lies within the other, bounds included.
  bool IsInside(const XFrame& other) const;
  bool Equal(const XFrame& other) const;
  bool Different(const XFrame& other) const;
  // Corner i clockwise from the top left: 0 and 4 (Xmin, Ymax), 1 (Xmax, Ymax),
  // 2 (Xmax, Ymin), 3 (Xmin, Ymin); the no-data point for any other i.
  XPt2D Corner(uint32_t i) const;
  // Sum of the distances between the corresponding corners of the two frames.
  double CornerDistance(const XFrame& other) const;

  double Xmin = 0.0;  // west bound
  double Ymin = 0.0;  // south bound
  double Xmax = 0.0;  // east bound
  double Ymax = 0.0;  // north bound

 private:
  bool IsZero() const { return Xmin == 0.0 && Ymin == 0.0 && Xmax == 0.0 && Ymax == 0.0; }
};
