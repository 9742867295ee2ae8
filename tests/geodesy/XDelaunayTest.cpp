// Tests of the plane Delaunay triangulation: agreement with qhull's qdelaunay on random
// points, the small cases (one point, a triangle, a square), refused duplicates, the
// first vertex of multi-vertex objects, and the triangle search.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XDelaunay.h"
#include "XGeoPoint.h"

namespace {

std::unique_ptr<XGeoPoint2D> MakePoint(double x, double y) {
  auto p = std::make_unique<XGeoPoint2D>();
  p->Bounds = XFrame(x, y, x, y);
  return p;
}

// An object of two vertices whose geometry is loaded on demand; its frame is not its
// first vertex. Counts loads and unloads.
class TwoVertices : public XGeoVector {
 public:
  TwoVertices(double x, double y) : m_First(x, y) { Bounds = XFrame(x - 5, y - 5, x + 5, y + 5); }
  uint32_t NbPt() const override { return 2; }
  XPt2D Pt(uint32_t i) const override {
    return m_bLoaded ? (i == 0 ? m_First : XPt2D(0, 0)) : XPt2D(-1e38, -1e38);
  }
  bool LoadGeom() override {
    loads++;
    if (!loadable) return false;
    m_bLoaded = true;
    return true;
  }
  void Unload() override {
    unloads++;
    m_bLoaded = false;
  }
  bool IsLoaded() const override { return m_bLoaded; }

  int loads = 0, unloads = 0;
  bool loadable = true;

 private:
  XPt2D m_First;
  bool m_bLoaded = false;
};

std::array<int, 3> Sorted(int a, int b, int c) {
  std::array<int, 3> t = {a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

// The triangulation as first built, step by step as its description gives it: the
// super triangle, the points in the given order, every triangle not yet complete tested
// against each point, the cavity's doubled edges dropped and the fan added, then the
// triangles of the super triangle removed. Quadratic, and kept here as the reference
// that the faster point location must reproduce. The triangles as sorted index triples.
std::set<std::array<int, 3>> ReferenceTriangles(const std::vector<XPt2D>& sorted) {
  const int n = int(sorted.size());
  std::vector<double> pts(2 * (n + 3));
  double xmin = sorted[0].X, xmax = xmin, ymin = sorted[0].Y, ymax = ymin;
  for (int i = 0; i < n; i++) {
    pts[2 * i] = sorted[i].X;
    pts[2 * i + 1] = sorted[i].Y;
    xmin = std::min(xmin, sorted[i].X), xmax = std::max(xmax, sorted[i].X);
    ymin = std::min(ymin, sorted[i].Y), ymax = std::max(ymax, sorted[i].Y);
  }
  const double dmax = std::max(xmax - xmin, ymax - ymin);
  const double xmid = 0.5 * (xmax + xmin), ymid = 0.5 * (ymax + ymin);
  const double super[6] = {xmid - 20 * dmax, ymid - dmax,      xmid,
                           ymid + 20 * dmax, xmid + 20 * dmax, ymid - dmax};
  std::copy(super, super + 6, pts.begin() + 2 * n);
  std::vector<std::array<int, 3>> tri = {{n, n + 1, n + 2}};
  std::vector<bool> complete = {false};
  for (int i = 0; i < n; i++) {
    const double* p = &pts[2 * i];
    std::vector<std::array<int, 2>> edges;
    for (size_t j = 0; j < tri.size(); j++) {
      if (complete[j]) continue;
      double centre[2], r2 = -1;
      const std::array<int, 3> t = tri[j];
      const bool inside =
          XDelaunay::CircumCircle(p, &pts[2 * t[0]], &pts[2 * t[1]], &pts[2 * t[2]], centre, &r2);
      if (r2 < 0) continue;
      if (centre[0] < p[0] && (p[0] - centre[0]) * (p[0] - centre[0]) > r2) complete[j] = true;
      if (!inside) continue;
      edges.push_back({t[0], t[1]});
      edges.push_back({t[1], t[2]});
      edges.push_back({t[2], t[0]});
      tri[j] = tri.back();
      complete[j] = complete.back();
      tri.pop_back();
      complete.pop_back();
      j--;
    }
    for (size_t j = 0; j + 1 < edges.size(); j++)
      for (size_t k = j + 1; k < edges.size(); k++) {
        const bool same = (edges[j][0] == edges[k][0] && edges[j][1] == edges[k][1]) ||
                          (edges[j][0] == edges[k][1] && edges[j][1] == edges[k][0]);
        if (same) edges[j] = edges[k] = {-1, -1};
      }
    for (const auto& e : edges)
      if (e[0] >= 0 && e[1] >= 0) {
        tri.push_back({e[0], e[1], i});
        complete.push_back(false);
      }
  }
  std::set<std::array<int, 3>> out;
  for (const auto& t : tri)
    if (t[0] < n && t[1] < n && t[2] < n) out.insert(Sorted(t[0], t[1], t[2]));
  return out;
}

}  // namespace

TEST(XDelaunay, AgreesWithQdelaunay) {
  VTEST_REQUIRE_TOOL("qdelaunay");
  VTEST_REQUIRE_TOOL("qconvex");
  const int n = 2000;
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> ux(650000, 660000), uy(6860000, 6870000);
  std::vector<std::unique_ptr<XGeoPoint2D>> points;
  std::map<const XGeoVector*, int> index;
  std::ostringstream input;
  input.precision(17);
  input << "2\n" << n << "\n";
  XDelaunay delaunay;
  for (int i = 0; i < n; i++) {
    const double x = ux(random), y = uy(random);
    points.push_back(MakePoint(x, y));
    index[points.back().get()] = i;
    input << x << " " << y << "\n";
    ASSERT_TRUE(delaunay.AddPoint(points.back().get()));
  }
  ASSERT_TRUE(delaunay.Triangulate());

  auto run = vtest::RunProgram({"qdelaunay", "Qt", "i"}, input.str());
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream out(run.out);
  int count = 0;
  out >> count;
  std::set<std::array<int, 3>> reference;
  for (int k = 0; k < count; k++) {
    int a, b, c;
    ASSERT_TRUE(out >> a >> b >> c);
    reference.insert(Sorted(a, b, c));
  }
  run = vtest::RunProgram({"qconvex", "Fx"}, input.str());
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream hullText(run.out);
  std::set<int> hull;
  hullText >> count;
  for (int k = 0, v; k < count && hullText >> v; k++) hull.insert(v);
  ASSERT_GT(hull.size(), 3u);

  std::set<std::array<int, 3>> ours;
  for (int t = 0; t < delaunay.TriangleCount(); t++) {
    XGeoVector *a, *b, *c;
    ASSERT_TRUE(delaunay.Triangle(t, &a, &b, &c));
    const std::array<int, 3> tri = Sorted(index[a], index[b], index[c]);
    EXPECT_TRUE(reference.count(tri)) << tri[0] << " " << tri[1] << " " << tri[2];
    ours.insert(tri);
  }
  EXPECT_EQ(ours.size(), static_cast<size_t>(delaunay.TriangleCount()));  // no triangle twice
  int interior = 0;
  for (const std::array<int, 3>& tri : reference) {
    if (hull.count(tri[0]) || hull.count(tri[1]) || hull.count(tri[2])) continue;
    interior++;
    EXPECT_TRUE(ours.count(tri)) << tri[0] << " " << tri[1] << " " << tri[2];
  }
  EXPECT_GT(interior, 3500);

  // The search finds the triangle that holds a position (the centroid of a triangle).
  for (int t = 0; t < delaunay.TriangleCount(); t += 97) {
    double a[2], b[2], c[2];
    ASSERT_TRUE(delaunay.TriangleCoords(t, a, b, c));
    EXPECT_EQ(delaunay.FindTriangle((a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3), t);
  }
}

TEST(XDelaunay, EqualsTheReferenceTriangleForTriangle) {
  // 1,000 random points, and a lattice with jitter, whose many nearly cocircular
  // quadruples test the circle decisions.
  std::mt19937 random(77);
  std::uniform_real_distribution<double> u(0, 1);
  for (int layout = 0; layout < 2; layout++) {
    SCOPED_TRACE(layout);
    std::vector<std::unique_ptr<XGeoPoint2D>> points;
    XDelaunay delaunay;
    for (int i = 0; i < 1000; i++) {
      const double x = layout == 0 ? 1000 * u(random) : (i % 40) * 10 + 0.01 * u(random);
      const double y = layout == 0 ? 1000 * u(random) : (i / 40) * 10 + 0.01 * u(random);
      points.push_back(MakePoint(650000 + x, 6860000 + y));
      ASSERT_TRUE(delaunay.AddPoint(points.back().get()));
    }
    ASSERT_TRUE(delaunay.Triangulate());
    std::map<const XGeoVector*, int> index;
    std::vector<XPt2D> sorted;
    for (XGeoVector* p : delaunay.Points()) {
      index[p] = int(sorted.size());
      sorted.emplace_back(p->Frame().Xmin, p->Frame().Ymax);
    }
    std::set<std::array<int, 3>> ours;
    for (int t = 0; t < delaunay.TriangleCount(); t++) {
      XGeoVector *a, *b, *c;
      ASSERT_TRUE(delaunay.Triangle(t, &a, &b, &c));
      ours.insert(Sorted(index[a], index[b], index[c]));
    }
    EXPECT_EQ(ours.size(), size_t(delaunay.TriangleCount()));
    const std::set<std::array<int, 3>> reference = ReferenceTriangles(sorted);
    EXPECT_GT(reference.size(), 1850u);
    EXPECT_TRUE(ours == reference) << ours.size() << " triangles against " << reference.size();
  }
}

TEST(XDelaunay, SmallSets) {
  // A square: two triangles; the point on their shared edge is held by neither.
  auto p0 = MakePoint(0, 0), p1 = MakePoint(10, 0), p2 = MakePoint(0, 10), p3 = MakePoint(10, 10);
  XDelaunay square;
  for (XGeoPoint2D* p : {p0.get(), p1.get(), p2.get(), p3.get()}) ASSERT_TRUE(square.AddPoint(p));
  ASSERT_TRUE(square.Triangulate());
  ASSERT_EQ(square.TriangleCount(), 2);
  EXPECT_EQ(square.FindTriangle(5, 5), -1);  // on the diagonal, whichever it is
  const int a = square.FindTriangle(1, 3), b = square.FindTriangle(9, 7);
  const int c = square.FindTriangle(3, 1), d = square.FindTriangle(7, 9);
  EXPECT_GE(a, 0);
  EXPECT_GE(b, 0);
  EXPECT_GE(c, 0);
  EXPECT_GE(d, 0);
  EXPECT_EQ(std::set<int>({a, b, c, d}).size(), 2u);
  EXPECT_EQ(square.FindTriangle(0, 5), -1);    // on the outline
  EXPECT_EQ(square.FindTriangle(10, 10), -1);  // at a vertex
  EXPECT_EQ(square.FindTriangle(11, 5), -1);   // outside
  XGeoVector *u, *v, *w;
  EXPECT_FALSE(square.Triangle(2, &u, &v, &w));
  EXPECT_FALSE(square.Triangle(-1, &u, &v, &w));
  double x[2], y[2], z[2];
  EXPECT_FALSE(square.TriangleCoords(2, x, y, z));

  // Three points: one triangle naming the three objects.
  XDelaunay three;
  auto q0 = MakePoint(5, 1), q1 = MakePoint(1, 2), q2 = MakePoint(3, 8);
  for (XGeoPoint2D* p : {q0.get(), q1.get(), q2.get()}) ASSERT_TRUE(three.AddPoint(p));
  ASSERT_TRUE(three.Triangulate());
  ASSERT_EQ(three.TriangleCount(), 1);
  ASSERT_TRUE(three.Triangle(0, &u, &v, &w));
  EXPECT_EQ(std::set<XGeoVector*>({u, v, w}),
            std::set<XGeoVector*>({q0.get(), q1.get(), q2.get()}));
  // Sorted by x.
  EXPECT_EQ(three.Points()[0], q1.get());
  EXPECT_EQ(three.Points()[2], q0.get());
  EXPECT_EQ(three.FindTriangle(3, 3), 0);

  // A duplicate is refused and still discards the triangulation.
  auto dup = MakePoint(3, 8);
  EXPECT_FALSE(three.AddPoint(dup.get()));
  EXPECT_EQ(three.TriangleCount(), 0);
  EXPECT_EQ(three.FindTriangle(3, 3), -1);
  EXPECT_FALSE(three.AddPoint(nullptr));
  ASSERT_TRUE(three.Triangulate());
  EXPECT_EQ(three.TriangleCount(), 1);
  EXPECT_EQ(three.Points().size(), 3u);

  // One point: true without triangle. No point: false.
  XDelaunay one, none;
  auto lone = MakePoint(4, 4);
  ASSERT_TRUE(one.AddPoint(lone.get()));
  EXPECT_TRUE(one.Triangulate());
  EXPECT_EQ(one.TriangleCount(), 0);
  EXPECT_EQ(one.FindTriangle(4, 4), -1);
  EXPECT_FALSE(none.Triangulate());
  EXPECT_EQ(none.FindTriangle(0, 0), -1);

  // Points on one line: no triangle, and no harm.
  XDelaunay line;
  std::vector<std::unique_ptr<XGeoPoint2D>> row;
  for (int i = 0; i < 6; i++) {
    row.push_back(MakePoint(i, 3));
    ASSERT_TRUE(line.AddPoint(row.back().get()));
  }
  EXPECT_TRUE(line.Triangulate());
  EXPECT_EQ(line.TriangleCount(), 0);
}

TEST(XDelaunay, NonFinitePointsAreRefusedAndTheRestTriangulate) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::unique_ptr<XGeoPoint2D>> points;
  XDelaunay delaunay;
  for (const XPt2D& p : {XPt2D(0, 0), XPt2D(10, 0), XPt2D(0, 10), XPt2D(10, 10)}) {
    points.push_back(MakePoint(p.X, p.Y));
    ASSERT_TRUE(delaunay.AddPoint(points.back().get()));
  }
  for (const XPt2D& p : {XPt2D(nan, 5), XPt2D(5, nan), XPt2D(inf, 5), XPt2D(5, -inf)}) {
    points.push_back(MakePoint(p.X, p.Y));
    EXPECT_FALSE(delaunay.AddPoint(points.back().get())) << p.X << " " << p.Y;
  }
  ASSERT_TRUE(delaunay.Triangulate());
  EXPECT_EQ(delaunay.Points().size(), 4u);
  EXPECT_EQ(delaunay.TriangleCount(), 2);
  // -0 and 0 are one position.
  auto zero = MakePoint(-0.0, -0.0);
  EXPECT_FALSE(delaunay.AddPoint(zero.get()));
}

TEST(XDelaunay, FirstVertexOfMultiVertexObjects) {
  TwoVertices a(0, 0), b(10, 0);
  auto c = MakePoint(4, 9);
  XDelaunay d;
  ASSERT_TRUE(d.AddPoint(&a));
  ASSERT_TRUE(d.AddPoint(&b));
  ASSERT_TRUE(d.AddPoint(c.get()));
  ASSERT_TRUE(b.LoadGeom());  // the caller's own load stays as it was
  ASSERT_TRUE(d.Triangulate());
  ASSERT_EQ(d.TriangleCount(), 1);
  EXPECT_EQ(a.loads, 1);
  EXPECT_EQ(a.unloads, 1);
  EXPECT_FALSE(a.IsLoaded());
  EXPECT_EQ(b.loads, 1);
  EXPECT_EQ(b.unloads, 0);
  EXPECT_TRUE(b.IsLoaded());
  double p[3][2];
  ASSERT_TRUE(d.TriangleCoords(0, p[0], p[1], p[2]));
  std::set<std::pair<double, double>> corners;
  for (auto& q : p) corners.insert({q[0], q[1]});
  EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {10, 0}, {4, 9}}));

  // An object whose geometry cannot be read fails the triangulation.
  a.loadable = false;
  EXPECT_FALSE(d.Triangulate());
  EXPECT_EQ(d.TriangleCount(), 0);
}

TEST(XDelaunay, CircumCircle) {
  const double a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {0, 4};
  struct Case {
    double x, y;
    bool inside;
  } cases[] = {{2, 2, true}, {4, 4, true}, {4.001, 4, false}, {-1, -1, false}, {2, -0.5, true}};
  for (const Case& k : cases) {
    const double p[2] = {k.x, k.y};
    double centre[2], r2;
    EXPECT_EQ(XDelaunay::CircumCircle(p, a, b, c, centre, &r2), k.inside) << k.x << ", " << k.y;
    EXPECT_DOUBLE_EQ(centre[0], 2);
    EXPECT_DOUBLE_EQ(centre[1], 2);
    EXPECT_DOUBLE_EQ(r2, 8);
  }
  // Three vertices on one horizontal line: no circle, outputs untouched.
  const double f[2] = {9, 0}, p[2] = {1, 0};
  double centre[2] = {-7, -7}, r2 = -7;
  EXPECT_FALSE(XDelaunay::CircumCircle(p, a, b, f, centre, &r2));
  EXPECT_EQ(centre[0], -7);
  EXPECT_EQ(r2, -7);
}
