#include "XDelaunay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "XGeoVector.h"

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
constexpr size_t kFirstEdges = 200;  // edge buffer at the start, in edges
constexpr size_t kMoreEdges = 100;   // and its growth
constexpr double kNoCircle = -1.;    // squared radius left by a triangle without circle

template <class T>
std::unique_ptr<T[]> Allocate(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

XDelaunay::~XDelaunay() = default;

void XDelaunay::Clear() {
  m_WorkPoints.reset();
  m_Triangles.reset();
  m_nTriangleCount = 0;
}

bool XDelaunay::AddPoint(XGeoVector* point) {
  Clear();
  if (!point) return false;
  const XFrame f = point->Frame();
  for (const XGeoVector* p : m_Points) {
    const XFrame g = p->Frame();
    if (g.Xmin == f.Xmin && g.Ymax == f.Ymax) return false;
  }
  m_Points.push_back(point);
  return true;
}

bool XDelaunay::Prepare() {
  Clear();
  const size_t n = m_Points.size();
  m_WorkPoints = Allocate<double>(2 * (n + 3));
  m_Triangles = Allocate<int32_t>(3 * 3 * n);
  if (!m_WorkPoints || !m_Triangles) {
    Clear();
    return false;
  }
  // A stable sort stays within the list whatever the coordinates (not-a-number ones
  // included).
  std::stable_sort(m_Points.begin(), m_Points.end(), CompareXmin);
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
  const size_t maxTriangles = 3 * n;
  std::unique_ptr<bool[]> complete = Allocate<bool>(maxTriangles);
  size_t maxEdges = kFirstEdges;
  std::unique_ptr<int32_t[]> edges = Allocate<int32_t>(2 * maxEdges);
  if (!complete || !edges) return false;

  double* pts = m_WorkPoints.get();
  int32_t* tri = m_Triangles.get();

  // Super triangle around the bounding box of the points.
  double xmin = pts[0], xmax = pts[0], ymin = pts[1], ymax = pts[1];
  for (size_t i = 1; i < n; i++) {
    xmin = std::min(xmin, pts[2 * i]);
    xmax = std::max(xmax, pts[2 * i]);
    ymin = std::min(ymin, pts[2 * i + 1]);
    ymax = std::max(ymax, pts[2 * i + 1]);
  }
  const double dmax = std::max(xmax - xmin, ymax - ymin);
  const double xmid = 0.5 * (xmax + xmin), ymid = 0.5 * (ymax + ymin);
  double* super = pts + 2 * n;
  super[0] = xmid - 20 * dmax;
  super[1] = ymid - dmax;
  super[2] = xmid;
  super[3] = ymid + 20 * dmax;
  super[4] = xmid + 20 * dmax;
  super[5] = ymid - dmax;
  const int32_t sn = static_cast<int32_t>(n);
  tri[0] = sn;
  tri[1] = sn + 1;
  tri[2] = sn + 2;
  complete[0] = false;
  m_nTriangleCount = 1;

  for (int32_t i = 0; i < sn; i++) {
    const double* p = pts + 2 * i;
    size_t edgeCount = 0;
    for (int32_t j = 0; j < m_nTriangleCount; j++) {
      if (complete[j]) continue;
      int32_t* t = tri + 3 * j;
      double centre[2] = {0., 0.}, r2 = kNoCircle;
      const bool inside =
          CircumCircle(p, pts + 2 * t[0], pts + 2 * t[1], pts + 2 * t[2], centre, &r2);
      // A triangle whose three vertices share one ordinate has no circle: it holds no
      // point and is left as it is.
      if (r2 == kNoCircle) continue;
      if (centre[0] < p[0] && (p[0] - centre[0]) * (p[0] - centre[0]) > r2) complete[j] = true;
      if (!inside) continue;
      if (edgeCount + 3 >= maxEdges) {
        std::unique_ptr<int32_t[]> grown = Allocate<int32_t>(2 * (maxEdges + kMoreEdges));
        if (!grown) return false;
        std::memcpy(grown.get(), edges.get(), 2 * edgeCount * sizeof(int32_t));
        edges = std::move(grown);
        maxEdges += kMoreEdges;
      }
      int32_t* e = edges.get() + 2 * edgeCount;
      e[0] = t[0], e[1] = t[1];
      e[2] = t[1], e[3] = t[2];
      e[4] = t[2], e[5] = t[0];
      edgeCount += 3;
      m_nTriangleCount--;
      std::memcpy(t, tri + 3 * m_nTriangleCount, 3 * sizeof(int32_t));
      complete[j] = complete[m_nTriangleCount];
      j--;
    }

    // Edges shared by two removed triangles are inside the cavity: drop both.
    int32_t* e = edges.get();
    for (size_t j = 0; j + 1 < edgeCount; j++)
      for (size_t k = j + 1; k < edgeCount; k++) {
        const bool reversed = e[2 * j] == e[2 * k + 1] && e[2 * j + 1] == e[2 * k];
        const bool same = e[2 * j] == e[2 * k] && e[2 * j + 1] == e[2 * k + 1];
        if (reversed || same) {
          e[2 * j] = e[2 * j + 1] = -1;
          e[2 * k] = e[2 * k + 1] = -1;
        }
      }
    // The fan of new triangles around the point.
    for (size_t j = 0; j < edgeCount; j++) {
      if (e[2 * j] < 0 || e[2 * j + 1] < 0) continue;
      if (static_cast<size_t>(m_nTriangleCount) >= maxTriangles) return false;
      int32_t* t = tri + 3 * m_nTriangleCount;
      t[0] = e[2 * j];
      t[1] = e[2 * j + 1];
      t[2] = i;
      complete[m_nTriangleCount] = false;
      m_nTriangleCount++;
    }
  }

  // Drop the triangles that use a vertex of the super triangle.
  for (int32_t j = 0; j < m_nTriangleCount; j++) {
    const int32_t* t = tri + 3 * j;
    if (static_cast<uint32_t>(t[0]) >= n || static_cast<uint32_t>(t[1]) >= n ||
        static_cast<uint32_t>(t[2]) >= n) {
      m_nTriangleCount--;
      std::memcpy(tri + 3 * j, tri + 3 * m_nTriangleCount, 3 * sizeof(int32_t));
      j--;
    }
  }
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
    if (u * v > 0 && u * w > 0) return i;
  }
  return -1;
}
