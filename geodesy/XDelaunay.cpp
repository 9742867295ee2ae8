/*
 * Gathers point objects, lays their coordinates out in one flat array and hands it to
 * XDelaunayCore, whose triangles are copied back as index triples. AddPoint comes first, then
 * Triangulate; the lookups find nothing until Triangulate has succeeded. Index i means the same
 * point in m_Points and in m_WorkPoints, which ties a triangle to both its objects and its
 * coordinates, so AddPoint drops any earlier result.
 */
#include "XDelaunay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "XDelaunayCore.h"
#include "XGeoVector.h"

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

template <class T>
std::unique_ptr<T[]> Allocate(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

XDelaunay::~XDelaunay() = default;

// Keeps m_Points and m_Keys: the same objects can be triangulated again, and duplicates of them
// are still refused.
void XDelaunay::Clear() {
  m_WorkPoints.reset();
  m_Triangles.reset();
  m_nTriangleCount = 0;
}

// Hashes the bit patterns, so equal keys must have equal bits. The multiplier matters: a plain XOR
// would give 0 for every point whose x equals its y.
size_t XDelaunay::KeyHash::operator()(const std::pair<double, double>& k) const {
  uint64_t a, b;
  std::memcpy(&a, &k.first, 8);
  std::memcpy(&b, &k.second, 8);
  return std::hash<uint64_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
}

bool XDelaunay::AddPoint(XGeoVector* point) {
  Clear();
  if (!point) return false;
  const XFrame f = point->Frame();
  if (!std::isfinite(f.Xmin) || !std::isfinite(f.Ymax)) return false;
  // Adding 0 turns -0 into 0, so the two equal keys hash alike.
  if (!m_Keys.insert({f.Xmin + 0.0, f.Ymax + 0.0}).second) return false;
  m_Points.push_back(point);
  return true;
}

bool XDelaunay::Prepare() {
  Clear();
  const size_t n = m_Points.size();
  m_WorkPoints = Allocate<double>(2 * (n + 3));
  if (!m_WorkPoints) {
    Clear();
    return false;
  }
  // A stable sort stays within the list whatever the coordinates (not-a-number ones
  // included).
  std::stable_sort(m_Points.begin(), m_Points.end(), CompareXmin);
  // Runs after the sort, so that pair i belongs to m_Points[i]. An object with several vertices is
  // placed at its first one, which needs its geometry loaded; the others use the frame corner.
  for (size_t i = 0; i < n; i++) {
    XGeoVector* object = m_Points[i];
    XPt2D p(object->Frame().Xmin, object->Frame().Ymax);
    if (object->NbPt() > 1) {
      XGeoLoad load(object);
      if (!load.Ok()) {
        Clear();
        return false;
      }
      p = object->Pt(0);
      if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
        Clear();
        return false;
      }
    }
    m_WorkPoints[2 * i] = p.X;
    m_WorkPoints[2 * i + 1] = p.Y;
  }
  return true;
}

bool XDelaunay::CircumCircle(const double* p, const double* a, const double* b, const double* c,
                             double* centre, double* r2) {
  const double x1 = a[0], y1 = a[1], x2 = b[0], y2 = b[1], x3 = c[0], y3 = c[1];
  const double dy12 = std::fabs(y1 - y2), dy23 = std::fabs(y2 - y3);
  if (dy12 < kEpsilon && dy23 < kEpsilon) return false;
  double xc, yc;
  // The centre is where the perpendicular bisectors of ab and bc meet. A level edge has a vertical
  // bisector without a finite slope, so its middle gives xc directly. With a (0,0), b (4,0), c
  // (0,4): xc = 2, m2 = 1, yc = 2 and the squared radius is 8.
  if (dy12 < kEpsilon) {
    const double m2 = -(x3 - x2) / (y3 - y2);
    const double mx2 = 0.5 * (x2 + x3), my2 = 0.5 * (y2 + y3);
    xc = 0.5 * (x2 + x1);
    yc = m2 * (xc - mx2) + my2;
  } else if (dy23 < kEpsilon) {
    const double m1 = -(x2 - x1) / (y2 - y1);
    const double mx1 = 0.5 * (x1 + x2), my1 = 0.5 * (y1 + y2);
    xc = 0.5 * (x3 + x2);
    yc = m1 * (xc - mx1) + my1;
  } else {
    const double m1 = -(x2 - x1) / (y2 - y1), m2 = -(x3 - x2) / (y3 - y2);
    const double mx1 = 0.5 * (x1 + x2), mx2 = 0.5 * (x2 + x3);
    const double my1 = 0.5 * (y1 + y2), my2 = 0.5 * (y2 + y3);
    xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
    // The edge with the larger ordinate difference divides by the larger number, which limits
    // rounding error.
    yc = dy12 > dy23 ? m1 * (xc - mx1) + my1 : m2 * (xc - mx2) + my2;
  }
  const double rsqr = (x2 - xc) * (x2 - xc) + (y2 - yc) * (y2 - yc);
  const double drsqr = (p[0] - xc) * (p[0] - xc) + (p[1] - yc) * (p[1] - yc);
  centre[0] = xc;
  centre[1] = yc;
  *r2 = rsqr;
  return drsqr <= rsqr;
}

bool XDelaunay::Triangulate() {
  const size_t n = m_Points.size();
  if (n == 0 || !Prepare()) return false;
  // The shared exact core; the work points keep the objects' order by X.
  XDelaunayCore core;
  if (!core.Build(m_WorkPoints.get(), n)) {
    Clear();
    return false;
  }
  const size_t count = core.TriangleCount();
  // A single point succeeds with no triangles, so success does not imply a count above 0.
  m_Triangles = Allocate<int32_t>(3 * std::max<size_t>(count, 1));
  if (!m_Triangles) {
    Clear();
    return false;
  }
  // The core is local to this call, so its triangles must be copied before it goes.
  for (size_t t = 0; t < count; t++)
    std::memcpy(m_Triangles.get() + 3 * t, core.Triangle(t), 3 * sizeof(int32_t));
  m_nTriangleCount = static_cast<int32_t>(count);
  return true;
}

bool XDelaunay::Triangle(int i, XGeoVector** a, XGeoVector** b, XGeoVector** c) const {
  if (i < 0 || i >= m_nTriangleCount || !m_Triangles) return false;
  const int32_t* t = m_Triangles.get() + 3 * i;
  *a = m_Points[static_cast<size_t>(t[0])];
  *b = m_Points[static_cast<size_t>(t[1])];
  *c = m_Points[static_cast<size_t>(t[2])];
  return true;
}

bool XDelaunay::TriangleCoords(int i, double* a, double* b, double* c) const {
  if (i < 0 || i >= m_nTriangleCount || !m_Triangles) return false;
  const int32_t* t = m_Triangles.get() + 3 * i;
  double* out[3] = {a, b, c};
  for (int k = 0; k < 3; k++) {
    out[k][0] = m_WorkPoints[2 * static_cast<size_t>(t[k])];
    out[k][1] = m_WorkPoints[2 * static_cast<size_t>(t[k]) + 1];
  }
  return true;
}

int XDelaunay::FindTriangle(double x, double y) const {
  if (!m_Triangles) return -1;
  const double* pts = m_WorkPoints.get();
  for (int32_t i = 0; i < m_nTriangleCount; i++) {
    const int32_t* t = m_Triangles.get() + 3 * i;
    const double ax = pts[2 * t[0]], ay = pts[2 * t[0] + 1];
    const double bx = pts[2 * t[1]], by = pts[2 * t[1] + 1];
    const double cx = pts[2 * t[2]], cy = pts[2 * t[2] + 1];
    if (x < ax && x < bx && x < cx) continue;
    if (x > ax && x > bx && x > cx) continue;
    if (y < ay && y < by && y < cy) continue;
    if (y > ay && y > by && y > cy) continue;
    const double u = (y - by) * (cx - bx) - (cy - by) * (x - bx);
    const double v = (y - ay) * (bx - ax) - (x - ax) * (by - ay);
    const double w = (y - cy) * (ax - cx) - (x - cx) * (ay - cy);
    // Equal signs mean the position is on the same side of all three edges, whichever way the
    // triangle turns. For (0,0), (4,0), (0,4), position (1,1) gives 8, 4, 4; (2,0) gives v = 0 and
    // is refused.
    if (u * v > 0 && u * w > 0) return i;
  }
  return -1;
}
