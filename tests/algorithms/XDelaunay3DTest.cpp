// The 3D point triangulation: the small cases, the duplicate test against a scan of
// every stored point, a cancel, qhull's Delaunay triangles on random points, heights
// on vertices and edges, and a regular grid where floating circle tests break.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XDelaunay3D.h"
#include "XWait.h"

namespace {

using Tri = std::array<int, 3>;

// Sorting removes the start vertex and the orientation: (5, 2, 9) and (9, 5, 2) both become (2, 5,
// 9), so triangles from different sources can be compared.
Tri Sorted(int a, int b, int c) {
  Tri t{a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

// The triangles of a triangulation as sorted triples of point indices, the points
// given by their position in `order` (coordinates to index).
std::set<Tri> Triangles(const XDelaunay3D& d,
                        const std::map<std::pair<double, double>, int>& index) {
  std::set<Tri> out;
  for (int i = 0; i < d.TriangleCount(); ++i) {
    XPt3D a, b, c;
    EXPECT_TRUE(d.Triangle(i, a, b, c));
    // The lookup needs bit-equal coordinates; at() throws for a vertex that isn't one of the
    // indexed points.
    out.insert(Sorted(index.at({a.X, a.Y}), index.at({b.X, b.Y}), index.at({c.X, c.Y})));
  }
  return out;
}

// Linear interpolation in a triangle reproduces a plane up to rounding, so the expected height
// doesn't depend on which triangles were built.
double Plane(double x, double y) { return 0.3 * x - 0.2 * y + 5; }

TEST(XDelaunay3D, SmallCases) {
  XDelaunay3D none(0.1, -9999);
  EXPECT_FALSE(none.Triangulate());

  XDelaunay3D one(0.1, -9999);
  ASSERT_TRUE(one.AddPoint(XPt3D(1, 2, 3)));
  // One point is a success without triangles, whereas no points at all is a failure. Heights then
  // fall back to the value given to the constructor.
  EXPECT_TRUE(one.Triangulate());
  EXPECT_EQ(one.TriangleCount(), 0);
  EXPECT_EQ(one.ComputeZ(1, 2), -9999);
  EXPECT_EQ(one.FindTriangle(1, 2), -1);

  XDelaunay3D three(0.1, -9999);
  three.AddPoint(XPt3D(0, 0, 1));
  three.AddPoint(XPt3D(4, 0, 2));
  three.AddPoint(XPt3D(0, 3, 6));
  ASSERT_TRUE(three.Triangulate());
  ASSERT_EQ(three.TriangleCount(), 1);
  // The centroid of the three points, where the height is the mean of the corners: (1 + 2 + 6) / 3
  // = 3.
  EXPECT_NEAR(three.ComputeZ(4.0 / 3, 1), 3.0, 1e-12);
  EXPECT_EQ(three.FindTriangle(4.0 / 3, 1), 0);
  EXPECT_EQ(three.FindTriangle(10, 10), -1);
  EXPECT_EQ(three.ComputeZ(10, 10), -9999);
  EXPECT_EQ(three.ComputeZ(0, 3), 6.0);  // at a vertex
  XPt3D a, b, c;
  EXPECT_FALSE(three.Triangle(1, a, b, c));

  XDelaunay3D tolerance(0.1, -9999);
  EXPECT_TRUE(tolerance.AddPoint(XPt3D(0, 0, 0)));
  // A duplicate must be near on both axes: here X differs by 0.05 but Y by 0.5, so the point is
  // kept. The next one is within 0.1 on both and is refused.
  EXPECT_TRUE(tolerance.AddPoint(XPt3D(0.05, 0.5, 0)));
  EXPECT_FALSE(tolerance.AddPoint(XPt3D(0.05, 0.05, 0)));
  // Comparisons with NaN are false, so a distance test alone would let this point in.
  EXPECT_FALSE(tolerance.AddPoint(XPt3D(NAN, 7, 0)));
  EXPECT_FALSE(tolerance.AddPoint(XPt3D(7, INFINITY, 0)));
  EXPECT_EQ(tolerance.Points().size(), 2u);
}

// Four points of a square and its centre on the diagonal: the strict search gives -1 on
// the shared edge and at vertices, the height is the plane's there.
TEST(XDelaunay3D, EdgesAndVerticesHaveHeights) {
  XDelaunay3D d(0.1, -9999);
  for (auto p : {std::pair<double, double>{0, 0}, {2, 0}, {2, 2}, {0, 2}})
    d.AddPoint(XPt3D(p.first, p.second, Plane(p.first, p.second)));
  ASSERT_TRUE(d.Triangulate());
  ASSERT_EQ(d.TriangleCount(), 2);
  // The shared edge is one of the diagonals: its midpoint (1, 1) lies on it.
  EXPECT_EQ(d.FindTriangle(1, 1), -1);
  EXPECT_NEAR(d.ComputeZ(1, 1), Plane(1, 1), 1e-12);
  // Corners and midpoints of the outline: no triangle holds them strictly inside, yet they belong
  // to the surface and need a height.
  for (auto p : {std::pair<double, double>{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}}) {
    EXPECT_EQ(d.FindTriangle(p.first, p.second), -1);
    EXPECT_NEAR(d.ComputeZ(p.first, p.second), Plane(p.first, p.second), 1e-12);
  }
  EXPECT_EQ(d.ComputeZ(2.5, 1), -9999);
}

// The duplicate test of the interface, kept here as the reference: every stored point.
class ScanReference {
 public:
  explicit ScanReference(double tolerance) : m_dTolerance(tolerance) {}
  bool AddPoint(const XPt3D& p) {
    // Only accepted points are compared, so the outcome depends on the order of arrival and a
    // refused point blocks no later one. Both comparisons are strict: a difference equal to the
    // tolerance is no duplicate.
    for (const XPt3D& q : m_Points)
      if (std::fabs(q.X - p.X) < m_dTolerance && std::fabs(q.Y - p.Y) < m_dTolerance) return false;
    m_Points.push_back(p);
    return true;
  }

 private:
  double m_dTolerance;
  std::vector<XPt3D> m_Points;
};

TEST(XDelaunay3D, DuplicateTestAgreesWithTheScanOnALattice) {
  // The lattice step is 0.05, so many differences fall on 0.1 or 0.05 up to the last bit. Rounding
  // then decides the strict comparison, and the two sides agree only if they compare in the same
  // way.
  for (double tolerance : {0.1, 0.05, 0.0}) {
    SCOPED_TRACE(tolerance);
    std::mt19937_64 rng(52109);
    std::uniform_int_distribution<int> cell(0, 150);
    XDelaunay3D d(tolerance, -9999);
    ScanReference scan(tolerance);
    int accepted = 0, mismatches = 0;
    // After one mismatch the two stored sets differ and more follow, so the loop gives up after
    // five.
    for (int i = 0; i < 20000 && mismatches < 5; ++i) {
      const XPt3D p(0.05 * cell(rng), 0.05 * cell(rng), 0);
      // With tolerance 0 the scan's strict test can't hold, so it would accept each point; true
      // stands for that without the quadratic cost.
      const bool ours = d.AddPoint(p), reference = tolerance > 0 ? scan.AddPoint(p) : true;
      if (ours != reference) ++mismatches;
      EXPECT_EQ(ours, reference) << "point " << i << " (" << p.X << ", " << p.Y << ")";
      accepted += ours;
    }
    // Guards against agreement by refusing nearly everything; the upper bound below shows that
    // duplicates did occur.
    EXPECT_GT(accepted, 1000);
    if (tolerance > 0) {
      EXPECT_LT(accepted, 20000);
    } else {
      // Exact duplicates are stored but take no part in the triangles.
      ASSERT_TRUE(d.Triangulate());
      for (int i = 0; i < d.TriangleCount(); ++i) {
        XPt3D a, b, c;
        d.Triangle(i, a, b, c);
        EXPECT_FALSE((a.X == b.X && a.Y == b.Y) || (b.X == c.X && b.Y == c.Y) ||
                     (a.X == c.X && a.Y == c.Y));
      }
    }
  }
}

// Cancels once StepIt has been called k times; CheckCancel itself changes nothing and can be asked
// repeatedly.
class CancelAfter : public XWait {
 public:
  explicit CancelAfter(int k) : m_nLeft(k) {}
  void StepIt() override { --m_nLeft; }
  bool CheckCancel() override { return m_nLeft <= 0; }

 private:
  int m_nLeft;
};

TEST(XDelaunay3D, CancelKeepsTheTrianglesOfTheFirstPoints) {
  std::mt19937_64 rng(52119);
  std::uniform_real_distribution<double> u(0, 100);
  std::vector<XPt3D> points;
  for (int i = 0; i < 500; ++i) points.emplace_back(u(rng), u(rng), 0);
  XDelaunay3D all(0.1, -9999);
  for (const XPt3D& p : points) all.AddPoint(p);
  CancelAfter wait(200);
  // A cancelled run still reports success and keeps usable triangles.
  ASSERT_TRUE(all.Triangulate(&wait));
  // The points are stored in X order.
  const auto& stored = all.Points();
  EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end(),
                             [](const auto& a, const auto& b) { return a.X < b.X; }));
  // Both triangulations are looked up in this one index, so equal triples mean equal triangles.
  std::map<std::pair<double, double>, int> index;
  for (size_t i = 0; i < stored.size(); ++i) index[{stored[i].X, stored[i].Y}] = int(i);
  XDelaunay3D first(0.1, -9999);
  for (size_t i = 0; i < 200; ++i) first.AddPoint(XPt3D(stored[i].X, stored[i].Y, 0));
  ASSERT_TRUE(first.Triangulate());
  // n points with h on the hull give 2n - 2 - h triangles, here 398 - h. The bound keeps two empty
  // or tiny sets from passing as equal.
  EXPECT_GT(first.TriangleCount(), 300);
  EXPECT_EQ(Triangles(all, index), Triangles(first, index));
}

// Circumcircle of a triangle: centre and squared radius.
void Circle(const XPt3D& a, const XPt3D& b, const XPt3D& c, double& x, double& y, double& r2) {
  const double d = 2 * (a.X * (b.Y - c.Y) + b.X * (c.Y - a.Y) + c.X * (a.Y - b.Y));
  const double a2 = a.X * a.X + a.Y * a.Y, b2 = b.X * b.X + b.Y * b.Y, c2 = c.X * c.X + c.Y * c.Y;
  x = (a2 * (b.Y - c.Y) + b2 * (c.Y - a.Y) + c2 * (a.Y - b.Y)) / d;
  y = (a2 * (c.X - b.X) + b2 * (a.X - c.X) + c2 * (b.X - a.X)) / d;
  r2 = (a.X - x) * (a.X - x) + (a.Y - y) * (a.Y - y);
}

TEST(XDelaunay3D, AgreesWithQdelaunayAndGivesThePlane) {
  VTEST_REQUIRE_TOOL("qdelaunay");
  std::mt19937_64 rng(52129);
  std::uniform_real_distribution<double> u(0, 1000);
  const int n = 10000;
  std::vector<XPt3D> points;
  std::ostringstream input;
  // 17 digits bring each double back unchanged, so qhull works on the same points.
  input.precision(17);
  input << "2\n" << n << "\n";
  XDelaunay3D d(0.1, -9999);
  while (int(points.size()) < n) {
    const double x = u(rng), y = u(rng);
    // A refused point goes into neither list, so a position in points is also the point number in
    // qhull's input. The triangulation may store them in another order, which is why triangles are
    // matched by coordinates.
    if (!d.AddPoint(XPt3D(x, y, Plane(x, y)))) continue;
    points.emplace_back(x, y, Plane(x, y));
    input << x << ' ' << y << '\n';
  }
  ASSERT_TRUE(d.Triangulate());
  std::map<std::pair<double, double>, int> index;
  for (int i = 0; i < n; ++i) index[{points[size_t(i)].X, points[size_t(i)].Y}] = i;
  const std::set<Tri> ours = Triangles(d, index);

  // Option i prints the facet count and then the point numbers of each facet; Qt splits facets
  // with more than three points, so each line read below holds three.
  const vtest::ProgramResult r = vtest::RunProgram({"qdelaunay", "Qt", "i"}, input.str());
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream out(r.out);
  int count = 0;
  out >> count;
  std::set<Tri> qhull;
  for (int i = 0; i < count; ++i) {
    int a, b, c;
    out >> a >> b >> c;
    qhull.insert(Sorted(a, b, c));
  }
  for (const Tri& t : ours) EXPECT_TRUE(qhull.count(t)) << t[0] << " " << t[1] << " " << t[2];
  // The super triangle, 20 times the box's larger side away.
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const XPt3D& p : points) {
    x0 = std::min(x0, p.X), x1 = std::max(x1, p.X), y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y);
  }
  const double dmax = std::max(x1 - x0, y1 - y0), xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
  const XPt3D super[3] = {XPt3D(xm - 20 * dmax, ym - dmax, 0), XPt3D(xm, ym + 20 * dmax, 0),
                          XPt3D(xm + 20 * dmax, ym - dmax, 0)};
  int missing = 0;
  for (const Tri& t : qhull) {
    double cx, cy, r2;
    Circle(points[size_t(t[0])], points[size_t(t[1])], points[size_t(t[2])], cx, cy, r2);
    // A triangle of qhull can only be demanded if no corner of the super triangle lies in its
    // circle. Otherwise that corner rightly displaces it near the outline, and its absence is no
    // error.
    bool free = true;
    for (const XPt3D& s : super)
      free = free && (s.X - cx) * (s.X - cx) + (s.Y - cy) * (s.Y - cy) > r2;
    if (free && !ours.count(t)) ++missing;
  }
  EXPECT_EQ(missing, 0);
  // Limits how many triangles may be excused by the super triangle.
  EXPECT_GT(ours.size(), qhull.size() - 100);

  // Heights: inside the triangles, at every data point and on every shared edge.
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 10000; ++i) {
    XPt3D a, b, c;
    // The remainder keeps the index in range should the product round up to the count.
    d.Triangle(int(unit(rng) * d.TriangleCount()) % d.TriangleCount(), a, b, c);
    double s = unit(rng), t = unit(rng);
    // Folds the far half of the parallelogram back into the triangle: s = 0.8, t = 0.6 becomes
    // 0.2, 0.4.
    if (s + t > 1) {
      s = 1 - s;
      t = 1 - t;
    }
    const double x = a.X + s * (b.X - a.X) + t * (c.X - a.X);
    const double y = a.Y + s * (b.Y - a.Y) + t * (c.Y - a.Y);
    ASSERT_NEAR(d.ComputeZ(x, y), Plane(x, y), 1e-9) << x << " " << y;
  }
  for (const XPt3D& p : points) {
    if (d.ComputeZ(p.X, p.Y) == -9999) continue;  // a point left on the outline alone
    ASSERT_NEAR(d.ComputeZ(p.X, p.Y), p.Z, 1e-9);
    EXPECT_EQ(d.FindTriangle(p.X, p.Y), -1);
  }
  // Midpoints of the edges that two triangles share, and every triangle's vertices.
  std::map<std::pair<int, int>, int> edges;
  for (int i = 0; i < d.TriangleCount(); ++i) {
    XPt3D v[3];
    d.Triangle(i, v[0], v[1], v[2]);
    for (int k = 0; k < 3; ++k) {
      // No exception here, unlike in the loop over the points: a vertex of an existing triangle
      // must have a height.
      ASSERT_NEAR(d.ComputeZ(v[k].X, v[k].Y), v[k].Z, 1e-9);
      const int a = index.at({v[k].X, v[k].Y}), b = index.at({v[(k + 1) % 3].X, v[(k + 1) % 3].Y});
      // Ordering the pair makes both neighbours count under one key, whichever way each runs along
      // the edge.
      edges[std::minmax(a, b)]++;
    }
  }
  int shared = 0;
  for (const auto& e : edges) {
    // Edges seen once are on the outline, where a rounded midpoint may fall outside the triangles.
    if (e.second != 2) continue;
    const XPt3D& a = points[size_t(e.first.first)];
    const XPt3D& b = points[size_t(e.first.second)];
    const double x = (a.X + b.X) / 2, y = (a.Y + b.Y) / 2;
    // The rounded midpoint can lie a hair off the edge, on either side; neither case may leave a
    // gap without a height.
    ASSERT_NEAR(d.ComputeZ(x, y), Plane(x, y), 1e-9) << x << " " << y;
    ++shared;
  }
  // A triangulation has 3n - 3 - 2h inner edges with h points on the hull, close to 30000 here, so
  // this ensures the loop really tested them.
  EXPECT_GT(shared, 2 * n);
  EXPECT_EQ(d.ComputeZ(-1, 500), -9999);
  EXPECT_EQ(d.ComputeZ(500, 1001), -9999);
  EXPECT_EQ(d.FindTriangle(-1, 500), -1);
}

// 2 x the signed area of a, b, c, exactly on small integers.
long long Area2(const XPt3D& a, const XPt3D& b, const XPt3D& c) {
  // The casts cut off fractions, so the coordinates must be whole numbers. Half a grid cell gives
  // 1 or -1.
  return (long long)(b.X - a.X) * (long long)(c.Y - a.Y) -
         (long long)(b.Y - a.Y) * (long long)(c.X - a.X);
}

// The four corners of each cell lie on one circle, so either diagonal is valid and circle tests
// meet exact ties. The checks use integers to decide them without rounding.
TEST(XDelaunay3D, RegularGridIsExactlyDelaunay) {
  XDelaunay3D d(0.1, -9999);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_TRUE(d.AddPoint(XPt3D(x, y, Plane(x, y))));
  ASSERT_TRUE(d.Triangulate());
  long long area = 0;
  std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, XPt3D> opposite;
  int checked = 0;
  for (int i = 0; i < d.TriangleCount(); ++i) {
    XPt3D v[3];
    d.Triangle(i, v[0], v[1], v[2]);
    const long long a2 = Area2(v[0], v[1], v[2]);
    ASSERT_NE(a2, 0) << "flat triangle " << i;
    area += std::llabs(a2);
    // Makes the triangle counter-clockwise. Neighbours then run along their shared edge in
    // opposite directions, which the twin lookup needs, and the sign of the determinant below gets
    // a fixed meaning.
    if (a2 < 0) std::swap(v[1], v[2]);
    for (int k = 0; k < 3; ++k) {
      const XPt3D& a = v[k];
      const XPt3D& b = v[(k + 1) % 3];
      const XPt3D& c = v[(k + 2) % 3];
      const auto key =
          std::make_pair(std::make_pair(int(a.X), int(a.Y)), std::make_pair(int(b.X), int(b.Y)));
      const auto twin = std::make_pair(key.second, key.first);
      auto it = opposite.find(twin);
      if (it == opposite.end()) {
        // The first triangle on an edge leaves its apex here; the second one finds it under the
        // reversed key and does the check.
        opposite[key] = c;
        continue;
      }
      // The apex across the edge is not strictly inside this triangle's circle.
      const XPt3D& p = it->second;
      const long long ax = (long long)(a.X - p.X), ay = (long long)(a.Y - p.Y);
      const long long bx = (long long)(b.X - p.X), by = (long long)(b.Y - p.Y);
      const long long cx = (long long)(c.X - p.X), cy = (long long)(c.Y - p.Y);
      // Positive when p is strictly inside the circle of a, b, c, zero when it lies on it. For
      // (0,0), (1,0), (0,1) and p = (1,1) the terms are -2 + 1 + 1 = 0, a tie that passes.
      const long long det = (ax * ax + ay * ay) * (bx * cy - cx * by) -
                            (bx * bx + by * by) * (ax * cy - cx * ay) +
                            (cx * cx + cy * cy) * (ax * by - bx * ay);
      EXPECT_LE(det, 0);
      ++checked;
    }
  }
  // Twice the area of the 99 x 99 square. Absolute areas are summed, so overlapping triangles
  // can't cancel out; with the count below, each triangle is on average half a cell.
  EXPECT_EQ(area, 2LL * 99 * 99);
  EXPECT_EQ(d.TriangleCount(), 2 * 99 * 99);
  // Of the 6 * 99 * 99 triangle sides, 4 * 99 are on the outline; the rest pair up, giving 29205
  // checks.
  EXPECT_EQ(checked, 3 * 99 * 99 - 2 * 99);  // every inner edge
  // Off both diagonals of its cell, so strictly inside a triangle; the next point is a grid vertex
  // shared by several.
  EXPECT_NEAR(d.ComputeZ(50.5, 50.25), Plane(50.5, 50.25), 1e-9);
  EXPECT_NEAR(d.ComputeZ(50, 50), Plane(50, 50), 1e-9);
}

}  // namespace
