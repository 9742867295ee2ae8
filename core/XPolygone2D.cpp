#include "XPolygone2D.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "XError.h"
#include "XParserXML.h"

XPolygone2D::~XPolygone2D() = default;

namespace {

// The values of the "/polygon2d/<tag>" children, read as ReadNodeAsDouble(path, i) would
// read them for every i, in one pass: a child counts for existence whatever its value,
// while the i-th value is taken among the non-empty ones only.
struct XCoordColumn {
  size_t count = 0;                 // children present
  std::vector<std::string> values;  // their non-empty values, in order

  XCoordColumn(XParserXML& sub, const std::string& path) {
    std::vector<std::string> all;
    count = sub.ReadArrayNode(path, all);
    for (std::string& v : all)
      if (!v.empty()) values.push_back(std::move(v));
  }
  double At(size_t i) const {
    if (i >= count || i >= values.size()) return 0.0;
    return XScanDouble(values[i]);
  }
};

}  // namespace

bool XPolygone2D::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/polygon2d", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XPolygone2D::XmlRead", XErrFormat);
  uint32_t count = sub.ReadNodeAsUInt32("/polygon2d/nb_pt", 0);
  XCoordColumn xs(sub, "/polygon2d/x");
  XCoordColumn ys(sub, "/polygon2d/y");
  // A damaged count must not allocate more points than the element could describe;
  // a missing partner of a present coordinate still reads as 0.
  size_t n = std::min<size_t>(count, std::max(xs.count, ys.count));
  Points.reserve(Points.size() + n);
  for (size_t i = 0; i < n; ++i) Points.emplace_back(xs.At(i), ys.At(i));
  return true;
}

bool XPolygone2D::XmlWrite(std::ostream& out) const {
  std::ios_base::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  out.setf(std::ios_base::fixed, std::ios_base::floatfield);
  out.precision(2);
  out << "<polygon2d>" << std::endl;
  out << "<nb_pt> " << Points.size() << " </nb_pt>" << std::endl;
  for (const XPt2D& p : Points)
    out << "<x> " << p.X << "</x> "
        << "<y> " << p.Y << "</y> " << std::endl;
  out << "</polygon2d>" << std::endl;
  out.precision(precision);
  out.flags(flags);
  return out.good();
}

XFrame XPolygone2D::FrameOf(const std::vector<XPt2D>& points) {
  if (points.empty()) return XFrame();
  XFrame f(points[0].X, points[0].Y, points[0].X, points[0].Y);
  for (const XPt2D& p : points) {
    f.Xmin = std::min(f.Xmin, p.X);
    f.Ymin = std::min(f.Ymin, p.Y);
    f.Xmax = std::max(f.Xmax, p.X);
    f.Ymax = std::max(f.Ymax, p.Y);
  }
  return f;
}

double XPolygone2D::Area() const {
  size_t n = Points.size();
  if (n < 3) return 0.0;
  double a = 0.0;
  for (size_t i = 0; i + 1 < n; ++i)
    a += (Points[i + 1].X - Points[i].X) * (Points[i].Y + Points[i + 1].Y);
  a += (Points[0].X - Points[n - 1].X) * (Points[n - 1].Y + Points[0].Y);
  return 0.5 * a;
}

XPt2D XPolygone2D::Centroid() const {
  XPt2D g;
  if (Points.empty()) return g;
  double n = static_cast<double>(Points.size());
  for (const XPt2D& p : Points) g = g + p / n;
  return g;
}

// Counts the crossings of the edges with the diagonal half-line from p towards
// increasing X and Y; the edge from the last point back to the first is not tested.
bool XPolygone2D::IsIn(const XPt2D& p) const {
  size_t n = Points.size();
  if (n < 3) return false;
  if (!Frame().IsIn(p)) return false;
  double d = p.X - p.Y;
  size_t crossings = 0;
  for (size_t j = 0; j + 1 < n; ++j) {
    const XPt2D& a = Points[j];
    const XPt2D& b = Points[j + 1];
    if (a == p) return false;
    double da = a.X - a.Y;
    double db = b.X - b.Y;
    double t = (da - d) / (da - db);
    if (!(t > 0.0 && t <= 1.0)) continue;
    XPt2D i = a + t * (b - a);
    if (i.X - p.X > 0.0 && i.Y - p.Y > 0.0) ++crossings;
  }
  return (crossings % 2) == 1;
}

bool XPolygone2D::Intersects(const XPolygone2D& other) const {
  for (const XPt2D& p : other.Points)
    if (IsIn(p)) return true;
  return false;
}

void XPolygone2D::Affine(double tx, double ty, double sx, double sy) {
  for (XPt2D& p : Points) p = XPt2D(tx + sx * p.X, ty + sy * p.Y);
}

XPolygone2D XPolygone2D::Grow(double d) const {
  XPolygone2D grown;
  XPt2D g = Centroid();
  grown.Points.reserve(Points.size());
  for (const XPt2D& p : Points) {
    double gp = Dist(g, p);
    grown.Points.push_back(g + (p - g) * (d + gp) / gp);
  }
  return grown;
}
