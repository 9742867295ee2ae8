// Ring orientation, normalised arc length and resampling, the displacement field
// (against a quadrature of its integrals) and the densification of homologous
// outlines.
#include "XPolygonMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "AlgoTestTools.h"
#include "StarPolygons.h"

namespace {

using Ring = std::vector<XPt2D>;

Ring Square(double x, double y, double side, bool closed = true) {
  Ring r = {XPt2D(x, y), XPt2D(x + side, y), XPt2D(x + side, y + side), XPt2D(x, y + side)};
  if (closed) r.push_back(r.front());
  return r;
}

Ring Reversed(Ring r) {
  XPolygonMapping::Reverse(r);
  return r;
}

TEST(XPolygonMapping, OrientationOfRings) {
  const struct {
    const char* what;
    Ring ring;
    bool ccw;
  } cases[] = {
      {"unit square", Square(0, 0, 1), true},
      {"reversed", Reversed(Square(0, 0, 1)), false},
      {"without its closing point", Square(0, 0, 1, false), true},
      {"reversed, not closed", Reversed(Square(0, 0, 1, false)), false},
      // A bow tie turns both ways: its left loop (at the lower X of the two lowest
      // points, tied within 1e-6) is counter-clockwise, its right loop is not.
      {"tie in Y goes to the lower X",
       {XPt2D(0, 0), XPt2D(4, 2), XPt2D(4, -5e-7), XPt2D(0, 2), XPt2D(0, 0)},
       true},
      {"the same bow tie listed the other way",
       {XPt2D(4, -5e-7), XPt2D(0, 2), XPt2D(0, 0), XPt2D(4, 2), XPt2D(4, -5e-7)},
       true},
      // A repeated lowest vertex: the next one after it decides.
      {"next point equal to the lowest",
       {XPt2D(0, 0), XPt2D(0, 0), XPt2D(1, 0), XPt2D(1, 1), XPt2D(0, 1), XPt2D(0, 0)},
       true},
      {"lowest vertex inside the list",
       {XPt2D(1, 1), XPt2D(0, 1), XPt2D(0.5, -1), XPt2D(1, 1)},
       true},
      {"the same, clockwise", {XPt2D(0, 1), XPt2D(1, 1), XPt2D(0.5, -1), XPt2D(0, 1)}, false},
      {"no point", {}, false},
      {"one point", {XPt2D(1, 1)}, false},
      {"two points", {XPt2D(0, 0), XPt2D(1, 0)}, false},
  };
  for (const auto& c : cases) {
    // The rings of the short cases are read through an exactly sized heap copy, so
    // that a read past them is caught by the sanitizer.
    const Ring ring(c.ring.begin(), c.ring.end());
    EXPECT_EQ(XPolygonMapping::IsCounterClockwise(ring), c.ccw) << c.what;
  }
}

TEST(XPolygonMapping, CumulativeLengths) {
  std::vector<double> cum;
  EXPECT_EQ(XPolygonMapping::CumulativeLength({XPt2D(0, 0), XPt2D(3, 0), XPt2D(3, 4)}, cum), 7.);
  ASSERT_EQ(cum.size(), 3u);
  EXPECT_EQ(cum[0], 0.);
  EXPECT_DOUBLE_EQ(cum[1], 3. / 7.);
  EXPECT_EQ(cum[2], 1.0);
  // No length: the lengths are not divided.
  EXPECT_EQ(XPolygonMapping::CumulativeLength({XPt2D(2, 2), XPt2D(2, 2), XPt2D(2, 2)}, cum), 0.);
  EXPECT_EQ(cum, (std::vector<double>{0., 0., 0.}));
  // One point: the array is left alone.
  cum = {5., 6.};
  EXPECT_EQ(XPolygonMapping::CumulativeLength({XPt2D(1, 1)}, cum), 0.);
  EXPECT_EQ(cum, (std::vector<double>{5., 6.}));
}

TEST(XPolygonMapping, ResampleAtPositions) {
  XPolygonMapping mapping(0.001);
  const Ring line = {XPt2D(0, 0), XPt2D(3, 0), XPt2D(3, 4)};
  Ring out;
  ASSERT_TRUE(mapping.Resample(line, out, {0., 0.5, 3. / 7. + 0.0005, 1.}));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], XPt2D(0, 0));
  EXPECT_NEAR(out[1].X, 3., 1e-12);
  EXPECT_NEAR(out[1].Y, 0.5, 1e-12);
  EXPECT_EQ(out[2], XPt2D(3, 0));  // within the tolerance of a vertex: the vertex itself
  EXPECT_EQ(out[3], XPt2D(3, 4));
  EXPECT_FALSE(mapping.Resample(line, out, {0.25, 1.5}));
  EXPECT_EQ(out.size(), 2u);
  EXPECT_FALSE(mapping.Resample(line, out, {-0.5}));

  Ring ring = {XPt2D(1, 2), XPt2D(3, 4), XPt2D(5, 6)};
  XPolygonMapping::Reverse(ring);
  EXPECT_EQ(ring, (Ring{XPt2D(5, 6), XPt2D(3, 4), XPt2D(1, 2)}));
}

// The displacement field by a composite Simpson rule over every edge.
XPt2D Quadrature(const Ring& p, const Ring& q, const XPt2D& x) {
  const int steps = 4000;
  double w = 0., wx = 0., wy = 0.;
  for (size_t i = 0; i < p.size(); i++) {
    const size_t j = (i + 1) % p.size();
    const double length = Dist(p[i], p[j]);
    const XPt2D d1 = q[i] - p[i], d2 = q[j] - p[j];
    for (int k = 0; k <= steps; k++) {
      const double u = double(k) / steps;
      const double factor = (k == 0 || k == steps) ? 1. : (k % 2 ? 4. : 2.);
      const double inv = 1. / Dist2(p[i] + u * (p[j] - p[i]), x);
      const XPt2D d = d1 + u * (d2 - d1);
      w += factor * length * inv;
      wx += factor * length * inv * d.X;
      wy += factor * length * inv * d.Y;
    }
  }
  return XPt2D(wx / w, wy / w);
}

TEST(XPolygonMapping, DisplacementField) {
  XPolygonMapping mapping(0.001);
  const Ring p = Square(0, 0, 10, false);
  Ring q;
  for (const XPt2D& v : p) q.push_back(v + XPt2D(3, -2));
  // A uniform move is given everywhere, far from the ring too.
  for (const XPt2D& x : {XPt2D(500, -300), XPt2D(5, 5), XPt2D(-20, 3)}) {
    const XPt2D d = mapping.Transform(p, q, x);
    EXPECT_NEAR(d.X, 3., 1e-9);
    EXPECT_NEAR(d.Y, -2., 1e-9);
  }
  // On the ring: a vertex's own displacement, the mean of the ends' at a midpoint.
  Ring moved = p;
  moved[1] = moved[1] + XPt2D(1, 0);
  moved[2] = moved[2] + XPt2D(0, 4);
  const XPt2D atVertex = mapping.Transform(p, moved, p[2]);
  EXPECT_NEAR(atVertex.X, 0., 1e-12);
  EXPECT_NEAR(atVertex.Y, 4., 1e-12);
  const XPt2D atMiddle = mapping.Transform(p, moved, (p[1] + p[2]) / 2);
  EXPECT_NEAR(atMiddle.X, 0.5, 1e-12);
  EXPECT_NEAR(atMiddle.Y, 2., 1e-12);
  // The two forms agree.
  std::vector<double> ps, qs;
  for (size_t i = 0; i < p.size(); i++) {
    ps.insert(ps.end(), {p[i].X, p[i].Y});
    qs.insert(qs.end(), {moved[i].X, moved[i].Y});
  }
  const XPt2D a = mapping.Transform(p, moved, XPt2D(13, 7));
  const XPt2D b = mapping.Transform(ps.data(), qs.data(), uint32_t(p.size()), XPt2D(13, 7));
  EXPECT_EQ(a, b);
  // Arrays of different sizes, and edges all shorter than the tolerance.
  EXPECT_EQ(mapping.Transform(p, Ring(3, XPt2D(1, 1)), XPt2D(1, 1)), XPt2D(0, 0));
  const Ring tiny = {XPt2D(0, 0), XPt2D(0.0001, 0), XPt2D(0.0001, 0.0001)};
  EXPECT_EQ(mapping.Transform(tiny, Square(5, 5, 1, false), XPt2D(3, 3)), XPt2D(0, 0));
}

TEST(XPolygonMapping, DisplacementFieldAgreesWithQuadrature) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(-1., 1.);
  XPolygonMapping mapping(0.001);
  int checked = 0;
  for (int trial = 0; trial < 30; trial++) {
    const Ring p = atest::StarRing(rng, XPt2D(50, 50), 5 + trial % 7, 10, 25);
    Ring q;
    for (const XPt2D& v : p) q.push_back(v + XPt2D(3 * unit(rng), 3 * unit(rng)));
    for (int k = 0; k < 4; k++) {
      const XPt2D x(50 + 40 * unit(rng), 50 + 40 * unit(rng));
      // Points near an edge make the integrands too steep for the quadrature.
      double nearest = 1e300;
      for (size_t i = 0; i < p.size(); i++) {
        const XPt2D& a = p[i];
        const XPt2D& b = p[(i + 1) % p.size()];
        nearest = std::min(nearest, ProjectsInSegment(a, b, x) ? DistToLine(a, b, x)
                                                               : std::min(Dist(a, x), Dist(b, x)));
      }
      if (nearest < 2.) continue;
      const XPt2D d = mapping.Transform(p, q, x);
      const XPt2D e = Quadrature(p, q, x);
      const double scale = std::max(1., std::hypot(e.X, e.Y));
      EXPECT_NEAR(d.X, e.X, 1e-7 * scale) << trial;
      EXPECT_NEAR(d.Y, e.Y, 1e-7 * scale) << trial;
      checked++;
    }
  }
  EXPECT_GT(checked, 60);
}

TEST(XPolygonMapping, DensifyHomologousOutlines) {
  XPolygonMapping mapping(0.001);
  const Ring square = Square(0, 0, 4);
  const Ring homologous = {XPt2D(0, 0), XPt2D(4, 0), XPt2D(4, 4), XPt2D(0, 4), XPt2D(0, 0)};
  Ring a, b;
  mapping.Densify(square, square, homologous, homologous, a, b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, square);

  // An extra vertex in the middle of one side: both lists get it.
  const Ring split = {XPt2D(0, 0), XPt2D(2, 0), XPt2D(4, 0), XPt2D(4, 4), XPt2D(0, 4), XPt2D(0, 0)};
  a.clear();
  b.clear();
  mapping.Densify(square, split, homologous, homologous, a, b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, split);

  // Rings given the other way round are walked in the homologous points' direction.
  a.clear();
  b.clear();
  mapping.Densify(Reversed(square), split, homologous, homologous, a, b);
  EXPECT_EQ(a, split);

  // A homologous point that is no vertex: the pairs it starts and ends are left out
  // (the section after them starts where the lists stand).
  Ring off = homologous;
  off[2] = XPt2D(4, 3);
  a.clear();
  b.clear();
  mapping.Densify(square, square, off, off, a, b);
  EXPECT_EQ(a, (Ring{XPt2D(0, 0), XPt2D(4, 0), XPt2D(0, 0)}));
  EXPECT_EQ(a, b);
}

TEST(XPolygonMapping, PairByProjection) {
  XPolygonMapping mapping(0.001);
  const Ring square = Square(0, 0, 4);
  const Ring homologous = {XPt2D(0, 0), XPt2D(4, 4), XPt2D(0, 4), XPt2D(0, 0)};
  Ring a, b;
  mapping.PairByProjection(square, square, homologous, homologous, a, b);
  EXPECT_EQ(a, b);
  // A vertex of one ring within an edge of the other is paired with its projection.
  const Ring split = {XPt2D(0, 0), XPt2D(2, 0), XPt2D(4, 0), XPt2D(4, 4), XPt2D(0, 4), XPt2D(0, 0)};
  a.clear();
  b.clear();
  mapping.PairByProjection(square, split, homologous, homologous, a, b);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(b[1], XPt2D(2, 0));
  EXPECT_EQ(a[1], XPt2D(2, 0));
  // A homologous point that is no vertex: no hang, only the closing pair.
  a.clear();
  b.clear();
  const Ring off = {XPt2D(1, 1), XPt2D(4, 4), XPt2D(1, 1)};
  mapping.PairByProjection(square, square, off, off, a, b);
  EXPECT_EQ(a, (Ring{XPt2D(1, 1)}));
}

}  // namespace
