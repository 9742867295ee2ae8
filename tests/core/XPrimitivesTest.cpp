/*
 * Checks the small geometry types, namely points, frames and polygons, together with rounding and
 * their XML form. The geometric tests use figures small enough to work out by hand and fix the
 * edge rules, such as which borders count as inside and what an empty object yields. The XML tests
 * write an object to a stream, parse that text and read it into a second object, or feed
 * hand-written XML with gaps and wrong counts. Stream format and process locale are varied too,
 * since both could change how numbers are written.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "TestTools.h"
#include "XBase.h"
#include "XErrorRecorder.h"
#include "XFrame.h"
#include "XParserXML.h"
#include "XPolygone2D.h"
#include "XPt2D.h"
#include "XPt3D.h"

namespace {

const double kPi = 3.141592653589793;

// Takes the points exactly as given and does not close the ring; a caller that wants it closed
// repeats the first point.
XPolygone2D Ring(std::initializer_list<XPt2D> points) {
  XPolygone2D p;
  p.Points.assign(points);
  return p;
}

void ExpectFrame(const XFrame& f, double xmin, double ymin, double xmax, double ymax) {
  EXPECT_DOUBLE_EQ(f.Xmin, xmin);
  EXPECT_DOUBLE_EQ(f.Ymin, ymin);
  EXPECT_DOUBLE_EQ(f.Xmax, xmax);
  EXPECT_DOUBLE_EQ(f.Ymax, ymax);
}

// Uses EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. After bad XML the test therefore goes on, with the text in the failure message.
XParserXML Parsed(const std::string& xml) {
  XParserXML parser;
  EXPECT_TRUE(parser.ParseBuffer(xml)) << xml;
  return parser;
}

// Switches the process locale to French (decimal comma) for the life of the object.
struct FrenchLocale {
  // Must be a copy: setlocale returns a pointer to storage that a later call may overwrite.
  // Members are initialized in declaration order, so the old name is saved before the next line
  // switches the locale.
  std::string old = std::setlocale(LC_ALL, nullptr);
  // On failure setlocale returns null and leaves the locale as it was, so restoring in the
  // destructor is harmless in both cases.
  bool ok = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
  ~FrenchLocale() { std::setlocale(LC_ALL, old.c_str()); }
};

}  // namespace

TEST(XPolygone2D, InsideTestOnClosedSquare) {
  // The border is not treated evenly: a point on the west edge is inside, while those on the north
  // and east edges and the vertex (0, 0) are outside.
  XPolygone2D square = Ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  struct Case {
    XPt2D p;
    bool in;
    const char* why;
  } cases[] = {
      {{5, 5}, true, "centre"},
      {{0, 0}, false, "vertex"},
      {{10, 5}, false, "east edge"},
      {{0, 5}, true, "west edge"},
      {{11, 5}, false, "outside the frame"},
      {{5, 10}, false, "north edge"},
      {{3, 8}, true, "off the diagonal"},
  };
  for (const Case& c : cases) EXPECT_EQ(square.IsIn(c.p), c.in) << c.why;
}

TEST(XPolygone2D, InsideTestIgnoresClosingEdge) {
  // The side from (0, 10) back to (10, 10) is left out. The rising diagonal from (2, 7) would meet
  // that side at (5, 10), so it crosses nothing and the point counts as outside until the ring is
  // closed.
  XPolygone2D open = Ring({{10, 10}, {10, 0}, {0, 0}, {0, 10}});
  EXPECT_FALSE(open.IsIn(XPt2D(2, 7)));
  open.Points.push_back(XPt2D(10, 10));
  EXPECT_TRUE(open.IsIn(XPt2D(2, 7)));
}

TEST(XPolygone2D, ConcaveRingAndIntersects) {
  // A U shape: the notch between the arms is outside.
  XPolygone2D u =
      Ring({{0, 0}, {0, 10}, {3, 10}, {3, 3}, {7, 3}, {7, 10}, {10, 10}, {10, 0}, {0, 0}});
  // The rising diagonal leaves the left arm at (3, 9.5): one crossing, so inside. From (5, 6) it
  // enters the right arm at (7, 8) and leaves at (9, 10): two crossings, so outside.
  EXPECT_TRUE(u.IsIn(XPt2D(1.5, 8)));
  EXPECT_FALSE(u.IsIn(XPt2D(5, 6)));
  // The diagonal from (5, 8) only grazes the vertex (7, 10): that counts as one crossing.
  EXPECT_TRUE(u.IsIn(XPt2D(5, 8)));
  EXPECT_TRUE(u.IsIn(XPt2D(5, 1.5)));
  EXPECT_TRUE(u.Intersects(Ring({{20, 20}, {5, 1.5}})));
  // The segment runs through the right arm, at about (7, 7.9), yet the answer is false: neither of
  // its ends is inside the U, and crossing edges alone do not count.
  EXPECT_FALSE(u.Intersects(Ring({{5, 6}, {20, 20}})));
  EXPECT_FALSE(u.Intersects(XPolygone2D()));
}

TEST(XPolygone2D, AreaSignFollowsOrientation) {
  // Clockwise order, with y pointing up, gives a positive area, and the reverse order a negative
  // one.
  XPolygone2D cw = Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  XPolygone2D ccw = Ring({{1, 0}, {1, 1}, {0, 1}, {0, 0}});
  EXPECT_DOUBLE_EQ(cw.Area(), 1.0);
  EXPECT_DOUBLE_EQ(ccw.Area(), -1.0);
  cw.Points.push_back(XPt2D(0, 0));
  EXPECT_DOUBLE_EQ(cw.Area(), 1.0);  // a repeated closing point changes nothing
  EXPECT_EQ(Ring({{0, 0}, {5, 5}}).Area(), 0.0);
}

TEST(XPolygone2D, EmptyPolygon) {
  XPolygone2D empty;
  // With no points there is nothing to average or bound, and the results are zeros.
  ExpectFrame(empty.Frame(), 0, 0, 0, 0);
  EXPECT_EQ(empty.Area(), 0.0);
  EXPECT_EQ(empty.Centroid(), XPt2D(0, 0));
  EXPECT_FALSE(empty.IsIn(XPt2D(0, 0)));
}

TEST(XPolygone2D, FrameCentroidAffineGrow) {
  XPolygone2D p = Ring({{1, 2}, {3, 2}, {3, 6}, {1, 6}});
  ExpectFrame(p.Frame(), 1, 2, 3, 6);
  EXPECT_EQ(p.Centroid(), XPt2D(2, 4));
  XPolygone2D closed = p;
  closed.Points.push_back(XPt2D(1, 2));
  EXPECT_DOUBLE_EQ(closed.Centroid().X, 9.0 / 5.0);  // the closing point counts twice

  // The distance is measured along the corner's diagonal, so sqrt(2) moves each corner by 1 in x
  // and 1 in y.
  XPolygone2D g = Ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}}).Grow(std::sqrt(2.0));
  ASSERT_EQ(g.Points.size(), 4u);
  EXPECT_NEAR(g.Points[0].X, -1, 1e-12);
  EXPECT_NEAR(g.Points[0].Y, -1, 1e-12);
  EXPECT_NEAR(g.Points[2].X, 3, 1e-12);
  EXPECT_NEAR(g.Points[2].Y, 3, 1e-12);

  // Works in place as offset plus factor times coordinate: (1, 2) becomes (10 + 2*1, 20 - 1*2) =
  // (12, 18).
  p.Affine(10, 20, 2, -1);
  EXPECT_EQ(p.Points[0], XPt2D(12, 18));
  EXPECT_EQ(p.Points[2], XPt2D(16, 14));
}

TEST(XFrame, UnionAddPointInflateTreatAllZeroAsEmpty) {
  // A default frame is all zeros and stands for "nothing yet", so the first union or point
  // replaces it. Taken as a real box, it would keep the origin in the result and Xmin would stay
  // 0.
  XFrame f;
  f.Union(XFrame(1, 2, 3, 4));
  ExpectFrame(f, 1, 2, 3, 4);
  f.Union(XFrame());
  ExpectFrame(f, 1, 2, 3, 4);
  f.Union(XFrame(-1, 3, 2, 8));
  ExpectFrame(f, -1, 2, 3, 8);

  XFrame g;
  g.AddPoint(XPt2D(5, 6));
  ExpectFrame(g, 5, 6, 5, 6);
  g.AddPoint(XPt2D(2, 9));
  ExpectFrame(g, 2, 6, 5, 9);

  XFrame z;
  // An empty frame stays empty; growing it to -3..3 would turn it into a real box around the
  // origin.
  z.Inflate(3);
  ExpectFrame(z, 0, 0, 0, 0);
  g.Inflate(1);
  ExpectFrame(g, 1, 5, 6, 10);

  // A frame of no-data bounds is not empty: it takes part as it stands.
  XFrame n(XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA);
  n.Union(XFrame(1, 2, 3, 4));
  // The no-data value lies far below the others, so it wins each minimum and loses each maximum.
  ExpectFrame(n, XGEO_NO_DATA, XGEO_NO_DATA, 3, 4);
  XFrame m(XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA);
  m.AddPoint(XPt2D(1, 1));
  ExpectFrame(m, XGEO_NO_DATA, XGEO_NO_DATA, 1, 1);
}

TEST(XFrame, ScaleAndRoundOut) {
  XFrame f(0, 0, 100, 50);
  // The factor applies to each side: 5% of the width 100 moves Xmin and Xmax by 5, and 5% of the
  // height 50 moves Ymin and Ymax by 2.5. A negative factor shrinks the frame.
  ExpectFrame(f.Scale(0.05), -5, -2.5, 105, 52.5);
  XFrame g(0, 0, 100, 50);
  ExpectFrame(g.Scale(-0.1), 10, 5, 90, 45);
  XFrame r(12, 17, 33, 41);
  r.RoundOut(10);
  ExpectFrame(r, 10, 10, 40, 50);
  // Minima go down and maxima go up, also below zero: -12 becomes -20 and -3 becomes 0. Truncating
  // toward zero would give -10 and cut off part of the frame.
  XFrame neg(-12, -17, -3, 0);
  neg.RoundOut(10);
  ExpectFrame(neg, -20, -20, 0, 0);
}

TEST(XFrame, Predicates) {
  XFrame a(0, 0, 10, 10);
  EXPECT_TRUE(a.Intersect(XFrame(10, 0, 20, 10)));  // shares an edge
  EXPECT_TRUE(a.Intersect(XFrame(5, 5, 6, 6)));
  EXPECT_FALSE(a.Intersect(XFrame(10.5, 0, 20, 10)));
  EXPECT_FALSE(a.Intersect(XFrame(0, -5, 10, -0.1)));
  EXPECT_TRUE(a.IsIn(XPt2D(10, 0)));
  EXPECT_FALSE(a.IsIn(XPt2D(10.01, 5)));
  EXPECT_TRUE(XFrame(1, 1, 10, 9).IsInside(a));
  EXPECT_TRUE(a.IsInside(a));
  EXPECT_FALSE(XFrame(-1, 1, 5, 5).IsInside(a));
  EXPECT_TRUE(a.Equal(XFrame(0, 0, 10, 10)));
  EXPECT_TRUE(a.Different(XFrame(0, 0, 10, 11)));
  EXPECT_DOUBLE_EQ(a.Width(), 10);
  // Moving the frame by (3, 4) moves each corner by 5.
  EXPECT_DOUBLE_EQ(a.CornerDistance(XFrame(3, 4, 13, 14)), 20.0);
}

TEST(XRound, HalfUpAndSaturating) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Halves go up, not away from zero: -2.5 + 0.5 has floor -2. Values beyond the int32 range are
  // clamped, because converting such a double directly is undefined in C++; NaN gives 0.
  struct Case {
    double x;
    int32_t r;
  } cases[] = {
      {2.5, 3},
      {2.4999, 2},
      {-2.5, -2},
      {-2.6, -3},
      {0.0, 0},
      {-0.4, 0},
      {XGEO_NO_DATA, INT32_MIN},
      {1e38, INT32_MAX},
      {-inf, INT32_MIN},
      {inf, INT32_MAX},
      {nan, 0},
      {2147483646.6, INT32_MAX},
      {2147483648.0, INT32_MAX},
      {-2147483648.0, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {-2147483647.2, -2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(XRound(c.x), c.r) << c.x;
}

TEST(XPt2D, FreeFunctions) {
  XPt2D A(0, 0), B(4, 0);
  EXPECT_GT(CrossProduct(A, B, XPt2D(1, 1)), 0);  // left of A->B
  EXPECT_LT(CrossProduct(A, B, XPt2D(1, -1)), 0);
  EXPECT_EQ(CrossProduct(A, B, XPt2D(8, 0)), 0);
  EXPECT_DOUBLE_EQ(TriangleArea(A, B, XPt2D(1, -3)), 6.0);
  double a, b, c;
  // The line is a*x + b*y + c = 0 with a = dy = 4 and b = -dx = -2. Putting in (1, 1) gives c =
  // -2, and (3, 5) checks: 12 - 10 - 2 = 0.
  LineEquation(XPt2D(1, 1), XPt2D(3, 5), a, b, c);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(c, -2);
  EXPECT_DOUBLE_EQ(DistToLine(A, B, XPt2D(2, -3)), 3.0);
  EXPECT_EQ(ProjectOnLine(A, B, XPt2D(3, 7)), XPt2D(3, 0));
  // Same side as B from A, and no farther from A than B is.
  EXPECT_TRUE(ProjectsInSegment(A, B, XPt2D(1, 1)));
  EXPECT_TRUE(ProjectsInSegment(A, B, XPt2D(4, 0)));
  EXPECT_TRUE(ProjectsInSegment(A, B, XPt2D(0, 4)));
  EXPECT_FALSE(ProjectsInSegment(A, B, XPt2D(-0.1, 1)));
  // The foot of the perpendicular, (3.9, 0), is within the segment, but the point itself is about
  // 4.03 from A, more than the length 4.
  EXPECT_FALSE(ProjectsInSegment(A, B, XPt2D(3.9, 1)));
  // The tolerance is inclusive and applies to each axis: both differences are 0.5, although the
  // points are about 0.71 apart.
  EXPECT_TRUE(Equal(XPt2D(1, 1), XPt2D(1.5, 0.5), 0.5));
  EXPECT_FALSE(Equal(XPt2D(1, 1), XPt2D(1.6, 1), 0.5));
  EXPECT_EQ(2.0 * XPt2D(1, 2) - XPt2D(1, 1) / 2.0, XPt2D(1.5, 3.5));
  EXPECT_DOUBLE_EQ(Dist(XPt2D(1, 1), XPt2D(4, 5)), 5.0);
  EXPECT_DOUBLE_EQ(DotProduct(XPt2D(1, 2), XPt2D(3, 4)), 11.0);
}

TEST(XPt2D, BisectorAngle) {
  EXPECT_NEAR(BisectorAngle(XPt2D(0, 1), XPt2D(0, 0), XPt2D(1, 0)), kPi / 4, 1e-12);
  // The bisector points at -45 degrees, which is reported as 315: negative angles are brought into
  // the full positive turn.
  EXPECT_NEAR(BisectorAngle(XPt2D(0, -1), XPt2D(0, 0), XPt2D(1, 0)), 7 * kPi / 4, 1e-12);
}

TEST(XPt3D, FreeFunctionsAndStreams) {
  XPt3D a(1, 2, 3), b(4, 6, 15);
  EXPECT_DOUBLE_EQ(Dist(a, b), 13.0);
  EXPECT_DOUBLE_EQ(DistXY(a, b), 5.0);
  EXPECT_DOUBLE_EQ(DistZ(a, b), 12.0);
  EXPECT_DOUBLE_EQ(Norm(XPt3D(2, 3, 6)), 7.0);
  EXPECT_DOUBLE_EQ(NormXY(XPt3D(3, 4, 100)), 5.0);
  EXPECT_EQ(CrossProduct(XPt3D(1, 0, 0), XPt3D(0, 1, 0)), XPt3D(0, 0, 1));
  EXPECT_DOUBLE_EQ(MixedProduct(XPt3D(1, 0, 0), XPt3D(0, 1, 0), XPt3D(0, 0, 1)), 1.0);
  EXPECT_TRUE(EqualXY(a, XPt3D(1, 2, 99), 0));
  // Going through 2D drops Z, and it comes back as 0, not 3.
  EXPECT_EQ(ToXPt3D(ToXPt2D(a)), XPt3D(1, 2, 0));
  EXPECT_EQ((a + b) * 2.0 - 2.0 * b, XPt3D(2, 4, 6));

  std::ostringstream out;
  out << XPt3D(1.5, -2, 3);
  EXPECT_EQ(out.str(), "1.5\t-2\t3");
  // Any whitespace separates the values, line breaks included, and reading stops after three, so
  // the 7 is left over.
  std::istringstream in("  4.25 5\n-6 7");
  XPt3D p;
  in >> p;
  EXPECT_EQ(p, XPt3D(4.25, 5, -6));
}

TEST(XPrimitivesXml, PointsAndFrameWriteInStreamFormatAndReadBack) {
  std::ostringstream out;
  ASSERT_TRUE(XPt2D(1.5, 1234567.891).XmlWrite(out));
  // The writer follows the stream's precision. At the default of 6 digits 1234567.891 is
  // shortened, so the next block asks for 10 to get its coordinates back exactly.
  EXPECT_EQ(out.str(), "<pt2d> \n<x> 1.5 </x>\n<y> 1.23457e+06 </y>\n</pt2d>\n");

  std::ostringstream out3;
  out3.precision(10);
  ASSERT_TRUE(XPt3D(652345.125, 6862111.5, -12.25).XmlWrite(out3));
  XParserXML p3 = Parsed(out3.str());
  XPt3D q;
  ASSERT_TRUE(q.XmlRead(p3, 0, nullptr));
  EXPECT_EQ(q, XPt3D(652345.125, 6862111.5, -12.25));

  std::ostringstream outf;
  ASSERT_TRUE(XFrame(-1, 2.5, 3, 4).XmlWrite(outf));
  EXPECT_EQ(
      outf.str(),
      "<frame> \n<xmin> -1 </xmin>\n<ymin> 2.5 </ymin>\n<xmax> 3 </xmax>\n<ymax> 4 </ymax>\n</frame>\n");
  XParserXML pf = Parsed(outf.str());
  XFrame f;
  ASSERT_TRUE(f.XmlRead(pf));
  ExpectFrame(f, -1, 2.5, 3, 4);
}

TEST(XPrimitivesXml, MissingElementIsReportedAndLeavesObjectUnchanged) {
  XParserXML parser = Parsed("<other> <x> 5 </x> </other>");
  XErrorRecorder err;
  XPt2D p(7, 8);
  EXPECT_FALSE(p.XmlRead(parser, 0, &err));
  EXPECT_EQ(p, XPt2D(7, 8));
  EXPECT_EQ(err.lastOrigin, "XPt2D::XmlRead");
  EXPECT_EQ(err.lastCode, 7);
  XPt3D p3(1, 2, 3);
  EXPECT_FALSE(p3.XmlRead(parser, 0, &err));
  EXPECT_EQ(err.lastOrigin, "XPt3D::XmlRead");
  XFrame f(1, 2, 3, 4);
  EXPECT_FALSE(f.XmlRead(parser, 0, nullptr));  // no sink: same failure, no report
  ExpectFrame(f, 1, 2, 3, 4);
  EXPECT_FALSE(f.XmlRead(parser, 0, &err));
  EXPECT_EQ(err.lastOrigin, "XFrame::XmlRead");
  XPolygone2D poly;
  EXPECT_FALSE(poly.XmlRead(parser, 0, &err));
  EXPECT_EQ(err.lastOrigin, "XPolygone2D::XmlRead");
  // Four reads were given the recorder: one for each point type, the frame's second attempt and
  // the polygon. The frame's attempt without a sink adds nothing.
  EXPECT_EQ(err.errors, 4);

  // A missing child reads as 0.
  XParserXML partial = Parsed("<pt3d> <y> 2 </y> </pt3d>");
  // The old values 1 and 3 are overwritten: a missing child sets its coordinate to 0 as long as
  // the element itself is found.
  ASSERT_TRUE(p3.XmlRead(partial));
  EXPECT_EQ(p3, XPt3D(0, 2, 0));
}

TEST(XPrimitivesXml, ReadsFromPositionedSubParser) {
  XParserXML parser = Parsed(
      "<xgeoclass> <name> a </name> <frame> <xmin> 1 </xmin> <ymax> 9 </ymax> </frame> </xgeoclass>");
  // Reading starts at the frame found by its path, so the caller need not know where the element
  // sits in the document.
  XParserXML sub = parser.FindSubParser("/xgeoclass/frame");
  XFrame f;
  ASSERT_TRUE(f.XmlRead(sub));
  ExpectFrame(f, 1, 0, 0, 9);
}

TEST(XPrimitivesXml, PolygonWritesTwoDecimalsAndRestoresStreamFormat) {
  XPolygone2D p = Ring({{1.005, 2}, {-3.14159, 1e6 + 0.125}});
  std::ostringstream out;
  // An unusual format is set first, so that the polygon's own fixed two-decimal format would show
  // up in later output if it were not undone.
  out.setf(std::ios::scientific, std::ios::floatfield);
  out.precision(4);
  ASSERT_TRUE(p.XmlWrite(out));
  // A value written afterwards shows the caller's format again.
  out << 2.5;
  std::string expected =
      "<polygon2d>\n<nb_pt> 2 </nb_pt>\n"
      "<x> 1.00</x> <y> 2.00</y> \n"
      "<x> -3.14</x> <y> 1000000.12</y> \n"
      "</polygon2d>\n2.5000e+00";
  // 1.005 is stored just below the half, so it prints as 1.00.
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(out.precision(), 4);
  EXPECT_EQ(out.flags() & std::ios::floatfield, std::ios::scientific);

  // Drops the 10 characters of "2.5000e+00" written after the closing tag, leaving only the
  // polygon.
  XParserXML parser = Parsed(out.str().substr(0, out.str().size() - 10));
  XPolygone2D q;
  q.Points.push_back(XPt2D(9, 9));
  ASSERT_TRUE(q.XmlRead(parser));
  ASSERT_EQ(q.Points.size(), 3u);  // appended after the point already there
  EXPECT_EQ(q.Points[0], XPt2D(9, 9));
  // Writing rounds to two decimals, so the points read back are the rounded ones, not the
  // originals.
  EXPECT_EQ(q.Points[1], XPt2D(1.0, 2.0));
  EXPECT_EQ(q.Points[2], XPt2D(-3.14, 1000000.12));
}

TEST(XPrimitivesXml, PolygonCountIsBoundedByItsChildren) {
  struct Case {
    const char* xml;
    size_t points;
    double lastY;
  } cases[] = {
      {"<polygon2d> <nb_pt> 4000000000 </nb_pt> <x> 1 </x> <y> 2 </y> <x> 3 </x> <y> 4 </y> </polygon2d>",
       2, 4},
      {"<polygon2d> <nb_pt> -1 </nb_pt> <x> 1 </x> <y> 2 </y> </polygon2d>", 1, 2},
      // More x than y: the missing partner reads as 0.
      {"<polygon2d> <nb_pt> 3 </nb_pt> <x> 1 </x> <y> 2 </y> <x> 3 </x> </polygon2d>", 2, 0},
      // The count still limits what is read.
      {"<polygon2d> <nb_pt> 1 </nb_pt> <x> 1 </x> <y> 2 </y> <x> 3 </x> <y> 4 </y> </polygon2d>", 1,
       2},
      {"<polygon2d> <x> 1 </x> <y> 2 </y> </polygon2d>", 0, 0},
  };
  for (const Case& c : cases) {
    XParserXML parser = Parsed(c.xml);
    XPolygone2D p;
    ASSERT_TRUE(p.XmlRead(parser)) << c.xml;
    ASSERT_EQ(p.Points.size(), c.points) << c.xml;
    // back() on an empty vector is undefined, so the last case checks only the size.
    if (c.points > 0) {
      EXPECT_EQ(p.Points.back().Y, c.lastY) << c.xml;
    }
  }
}

TEST(XPrimitivesXml, NumbersStayInCNotationUnderFrenchLocale) {
  FrenchLocale fr;
  // Without the locale the rest would run under the old one and could pass without having tested
  // the decimal comma.
  if (!fr.ok) {
    VTEST_MISSING_ORACLE("locale fr_FR.UTF-8");
  }
  std::ostringstream out;
  XFrame(0.5, 1.25, 2.75, 3.5).XmlWrite(out);
  XPolygone2D(Ring({{0.5, 1.25}})).XmlWrite(out);
  EXPECT_NE(out.str().find("<xmin> 0.5 </xmin>"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("<x> 0.50</x> <y> 1.25</y>"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find(','), std::string::npos);

  std::ostringstream one;
  XFrame(0.5, 1.25, 2.75, 3.5).XmlWrite(one);
  XParserXML parser = Parsed(one.str());
  XFrame f;
  ASSERT_TRUE(f.XmlRead(parser));
  // Reading must ignore the locale as well: a parser that expects a comma would stop at the point
  // and turn 1.25 into 1.
  ExpectFrame(f, 0.5, 1.25, 2.75, 3.5);
}
