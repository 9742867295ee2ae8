/*
 * Combines, tests and converts axis-aligned rectangles. An extent is gathered by starting from the
 * all-zero frame, which Union and AddPoint replace outright, then widening it; the tests give that
 * frame no special meaning and see it as the point (0, 0).
 */
#include "XFrame.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "XBase.h"
#include "XError.h"
#include "XParserXML.h"

bool XFrame::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/frame", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XFrame::XmlRead", XErrFormat);
  Xmin = sub.ReadNodeAsDouble("/frame/xmin", 0);
  Ymin = sub.ReadNodeAsDouble("/frame/ymin", 0);
  Xmax = sub.ReadNodeAsDouble("/frame/xmax", 0);
  Ymax = sub.ReadNodeAsDouble("/frame/ymax", 0);
  return true;
}

bool XFrame::XmlWrite(std::ostream& out) const {
  out << "<frame> " << std::endl;
  // The stream's precision decides what survives: at the default of 6 digits, 1234567.8 is written
  // as 1.23457e+06.
  out << "<xmin> " << Xmin << " </xmin>" << std::endl;
  out << "<ymin> " << Ymin << " </ymin>" << std::endl;
  out << "<xmax> " << Xmax << " </xmax>" << std::endl;
  out << "<ymax> " << Ymax << " </ymax>" << std::endl;
  out << "</frame>" << std::endl;
  return out.good();
}

XFrame& XFrame::Union(const XFrame& other) {
  // Merging an empty frame would drag the bounds to the origin: 500..600 would become 0..600.
  if (other.IsZero()) return *this;
  if (IsZero()) {
    *this = other;
    return *this;
  }
  Xmin = std::min(Xmin, other.Xmin);
  Ymin = std::min(Ymin, other.Ymin);
  Xmax = std::max(Xmax, other.Xmax);
  Ymax = std::max(Ymax, other.Ymax);
  return *this;
}

XPt2D XFrame::Corner(uint32_t i) const {
  switch (i) {
    case 0:
    // Index 4 repeats corner 0, so joining corners i and i + 1 for i from 0 to 3 closes the
    // outline.
    case 4:
      return XPt2D(Xmin, Ymax);
    case 1:
      return XPt2D(Xmax, Ymax);
    case 2:
      return XPt2D(Xmax, Ymin);
    case 3:
      return XPt2D(Xmin, Ymin);
    default:
      return XPt2D(XGEO_NO_DATA, XGEO_NO_DATA);
  }
}

XFrame& XFrame::AddPoint(const XPt2D& p) {
  if (IsZero()) {
    Xmin = Xmax = p.X;
    Ymin = Ymax = p.Y;
    return *this;
  }
  Xmin = std::min(Xmin, p.X);
  Ymin = std::min(Ymin, p.Y);
  Xmax = std::max(Xmax, p.X);
  Ymax = std::max(Ymax, p.Y);
  return *this;
}

XFrame& XFrame::Inflate(double d) {
  if (IsZero()) return *this;
  Xmin -= d;
  Ymin -= d;
  Xmax += d;
  Ymax += d;
  return *this;
}

XFrame& XFrame::Scale(double k) {
  // Both sizes are taken before any bound moves, otherwise the second side would use the widened
  // size. With k = 0.05, 0..100 becomes -5..105.
  double w = Width(), h = Height();
  Xmin -= k * w;
  Xmax += k * w;
  Ymin -= k * h;
  Ymax += k * h;
  return *this;
}

void XFrame::RoundOut(double step) {
  // With step 10, -88..2112 becomes -90..2120; a bound already on a multiple stays.
  Xmin = step * std::floor(Xmin / step);
  Ymin = step * std::floor(Ymin / step);
  Xmax = step * std::ceil(Xmax / step);
  Ymax = step * std::ceil(Ymax / step);
}

bool XFrame::Intersect(const XFrame& other) const {
  // Two frames are apart only when one lies wholly beyond the other on some axis.
  return !(Xmin > other.Xmax || other.Xmin > Xmax || Ymin > other.Ymax || other.Ymin > Ymax);
}

bool XFrame::IsIn(const XPt2D& p) const {
  return Xmin <= p.X && p.X <= Xmax && Ymin <= p.Y && p.Y <= Ymax;
}

bool XFrame::IsInside(const XFrame& other) const {
  return other.Xmin <= Xmin && other.Ymin <= Ymin && Xmax <= other.Xmax && Ymax <= other.Ymax;
}

bool XFrame::Equal(const XFrame& other) const {
  // The comparison is exact, with no tolerance for rounding.
  return Xmin == other.Xmin && Ymin == other.Ymin && Xmax == other.Xmax && Ymax == other.Ymax;
}

bool XFrame::Different(const XFrame& other) const { return !Equal(other); }

double XFrame::CornerDistance(const XFrame& other) const {
  return Dist(XPt2D(Xmin, Ymin), XPt2D(other.Xmin, other.Ymin)) +
         Dist(XPt2D(Xmax, Ymin), XPt2D(other.Xmax, other.Ymin)) +
         Dist(XPt2D(Xmax, Ymax), XPt2D(other.Xmax, other.Ymax)) +
         Dist(XPt2D(Xmin, Ymax), XPt2D(other.Xmin, other.Ymax));
}
