/*
 * Answers the frame, click and attribute questions for points and multipoints. A single point
 * needs only Bounds and its attributes, while a multipoint tries its frame first and goes to its
 * vertices when that does not settle the answer. The 3D multipoint releases its Z arrays together
 * with the XY ones.
 */
#include "XGeoPoint.h"

#include <algorithm>
#include <cmath>

#include "XParserXML.h"
#include "XStringTool.h"

XGeoPoint2D::XGeoPoint2D() = default;
XGeoPoint2D::~XGeoPoint2D() = default;

bool XGeoPoint2D::Intersect(const XFrame& f) const {
  // The same margin serves both axes: a frame 200 wide and 100 high is widened by 10 on every
  // side.
  const double m = 0.05 * std::max(f.Width(), f.Height());
  if (Bounds.Xmin > f.Xmax + m || f.Xmin - m > Bounds.Xmax) return false;
  if (Bounds.Ymin > f.Ymax + m || f.Ymin - m > Bounds.Ymax) return false;
  return true;
}

std::string XGeoPoint2D::Name() const {
  std::vector<std::string> list;
  if (!ReadAttributes(list)) return std::string();
  // Names sit at even positions, values after them; the bound skips a last name without a value.
  // List order decides, not the order of the three keys.
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    const std::string name = XStringTool::AsciiLower(list[i]);
    if (name == "toponyme" || name == "nom" || name == "name") return list[i + 1];
  }
  return std::string();
}

uint16_t XGeoPoint2D::Importance() const {
  std::string value = FindAttribute("importance", true);
  int32_t number = 0;
  if (value.empty() || !XScanInt32(value, number)) return 1;
  // Read as an unsigned 16-bit count: larger or negative values wrap.
  return static_cast<uint16_t>(static_cast<uint32_t>(number));
}

XGeoPoint3D::XGeoPoint3D() = default;
XGeoPoint3D::~XGeoPoint3D() = default;

XGeoMPoint2D::XGeoMPoint2D() = default;
XGeoMPoint2D::~XGeoMPoint2D() = default;

bool XGeoMPoint2D::IsNear(const XPt2D& p, double d) {
  if (!XGeoVector::IsNear(p, d)) return false;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  for (uint32_t i = 0; i < NbPt(); ++i) {
    XPt2D q = Pt(i);
    // The two axis tests discard distant points before the distance is computed.
    if (std::fabs(p.X - q.X) <= d && std::fabs(p.Y - q.Y) <= d && Dist(p, q) <= d) return true;
  }
  return false;
}

bool XGeoMPoint2D::IntersectFrame(const XFrame& f) {
  if (Frame().IsInside(f)) return true;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  for (uint32_t i = 0; i < NbPt(); ++i)
    if (f.IsIn(Pt(i))) return true;
  return false;
}

XGeoMPoint3D::XGeoMPoint3D() = default;
XGeoMPoint3D::~XGeoMPoint3D() = default;

void XGeoMPoint3D::Unload() {
  XGeoMPoint2D::Unload();
  FreeZ();
}
