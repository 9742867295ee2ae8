// The geometric tests and measures of the vector interface, and the load bracket that
// every one of them keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XGeoFixtures.h"

namespace {

// Clockwise 10 x 10 square with an anticlockwise 2 x 2 hole, heights on the outer ring.
std::unique_ptr<XTestMPoly3D> HoledSquare() {
  // Vertices 0 to 4 are the outer ring and 5 to 9 the hole; each ring repeats its first vertex,
  // and the second array holds the start index of each ring. The frame centre (5, 5) falls in the
  // hole, so it serves as a point that is in the frame but not in the surface.
  return std::make_unique<XTestMPoly3D>(
      std::vector<XPt3D>{XPt3D(0, 0, 10), XPt3D(0, 10, 20), XPt3D(10, 10, 30), XPt3D(10, 0, 20),
                         XPt3D(0, 0, 10), XPt3D(4, 4, 0), XPt3D(6, 4, 0), XPt3D(6, 6, 0),
                         XPt3D(4, 6, 0), XPt3D(4, 4, 0)},
      std::vector<int32_t>{0, 5});
}

// A two-part 3D line.
std::unique_ptr<XTestMLine3D> TwoPartLine() {
  // Vertices 0 to 2 make the first part and 3 to 4 the second. The step from (10, 0) to (0, 10)
  // belongs to no part, so a measure that ran over the vertices without looking at the part starts
  // would come out too long.
  return std::make_unique<XTestMLine3D>(
      std::vector<XPt3D>{XPt3D(0, 0, 0), XPt3D(5, 5, 10), XPt3D(10, 0, 5), XPt3D(0, 10, 0),
                         XPt3D(10, 10, 20)},
      std::vector<int32_t>{0, 3});
}

std::unique_ptr<XTestPoly2D> Ring(const std::vector<XPt2D>& points) {
  std::vector<XPt3D> v;
  for (const XPt2D& p : points) v.push_back(P2(p.X, p.Y));
  return std::make_unique<XTestPoly2D>(v);
}

// Seventeen significant digits bring a double back unchanged when a tool reads the text again. The
// stream's default of six would turn 102.3456789 into 102.346 and move the points and grid corners
// handed to the external programs.
std::string Num(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

}  // namespace

// ---------------------------------------------------------------------------------
// Load state: every operation that reads vertices leaves it as found

TEST(XGeoMeasures, EveryOperationLeavesTheLoadStateAsFound) {
  const std::vector<XGeoOperation> ops = {
      {"IsNear", [](XGeoVector& v) { v.IsNear(XPt2D(2, 2), 0.5); }},
      {"IsIn", [](XGeoVector& v) { v.IsIn(XPt2D(2, 2)); }},
      {"IsInRadius", [](XGeoVector& v) { v.IsInRadius(XPt2D(2, 2), 0.5); }},
      {"IntersectSegment", [](XGeoVector& v) { v.IntersectSegment(XPt2D(-1, 5), XPt2D(11, 5)); }},
      {"ContainsFrame", [](XGeoVector& v) { v.ContainsFrame(XFrame(1, 1, 2, 2)); }},
      {"IntersectFrame", [](XGeoVector& v) { v.IntersectFrame(XFrame(5, 5, 20, 20)); }},
      {"IsEndPoint", [](XGeoVector& v) { v.IsEndPoint(XPt2D(0, 0)); }},
      {"SegmentRelation",
       [](XGeoVector& v) { v.SegmentRelation(XPt2D(1, 1), XPt2D(3, 3), 0.001); }},
      {"FindPoint",
       [](XGeoVector& v) {
         uint32_t i = 0;
         v.FindPoint(XPt2D(5, 5), i, 0.001);
       }},
      {"IsNear3D",
       [](XGeoVector& v) {
         v.IsNear3D(XPt2D(0, 0), 1, XFrame(0, 0, 10, 10), 0, 0, XPt3D(1, 0, 0), XPt3D(0, 1, 0), 1);
       }},
      {"Length", [](XGeoVector& v) { v.Length(); }},
      {"Length3D", [](XGeoVector& v) { v.Length3D(); }},
      {"LengthMinMax",
       [](XGeoVector& v) {
         double a, b;
         v.LengthMinMax(a, b);
       }},
      {"Area", [](XGeoVector& v) { v.Area(); }},
      {"Slope",
       [](XGeoVector& v) {
         double a, b;
         v.Slope(a, b);
       }},
      {"SlopeStat",
       [](XGeoVector& v) {
         double a, b;
         v.SlopeStat(a, b);
       }},
      {"Denivele",
       [](XGeoVector& v) {
         double a, b;
         v.Denivele(a, b);
       }},
      {"Centroid", [](XGeoVector& v) { v.Centroid(); }},
      {"CentroidFiltered", [](XGeoVector& v) { v.CentroidFiltered(1); }},
      {"LabelPosition",
       [](XGeoVector& v) {
         uint16_t angle = 0;
         v.LabelPosition(&angle);
       }},
      {"InteriorPoint", [](XGeoVector& v) { v.InteriorPoint(); }},
      {"LabelPoint", [](XGeoVector& v) { v.LabelPoint(1); }},
      {"Simplify",
       [](XGeoVector& v) {
         std::vector<XPt2D> out;
         v.Simplify(out, 4);
       }},
      {"FilterByAngle",
       [](XGeoVector& v) {
         std::vector<XPt2D> out;
         v.FilterByAngle(out, 0.1);
       }},
      {"CrossingsAtY",
       [](XGeoVector& v) {
         std::vector<double> out;
         v.CrossingsAtY(out, 5, 0.001);
       }},
      {"Rasterize",
       [](XGeoVector& v) {
         double x0, y0;
         uint32_t w, h;
         uint8_t* mask = nullptr;
         // On success the mask is an array that the caller has to release with delete[]; after a
         // refusal there is nothing to release here.
         if (v.Rasterize(1, x0, y0, w, h, mask)) delete[] mask;
       }},
      {"WriteHtml",
       [](XGeoVector& v) {
         std::ostringstream out;
         v.WriteHtml(out);
       }},
      {"WriteGeoJson",
       [](XGeoVector& v) {
         std::ostringstream out;
         v.WriteGeoJson(out, nullptr);
       }},
  };
  const std::vector<XGeoMaker> objects = {
      {"polygon", [] { return HoledSquare(); }},
      {"line", [] { return TwoPartLine(); }},
      {"segment",
       [] {
         return std::make_unique<XTestLine3D>(std::vector<XPt3D>{XPt3D(0, 10, 1), XPt3D(10, 0, 2)});
       }},
      {"multipoint",
       [] {
         return std::make_unique<XTestMPoint3D>(
             std::vector<XPt3D>{XPt3D(0, 0, 1), XPt3D(2, 2, 2), XPt3D(10, 10, 3)});
       }},
  };
  ExpectLoadStateKept(objects, ops, false);
}

TEST(XGeoMeasures, FailedLoadsGiveNeutralResults) {
  auto v = HoledSquare();
  v->failLoad = true;
  // The outputs begin with values that no neutral answer has, so an operation that forgot to reset
  // them would show. The rules differ: LengthMinMax sets both values to 0, Simplify and
  // CrossingsAtY empty their vector, but FindPoint leaves the index as it was.
  double a = 1, b = 1;
  uint32_t index = 7;
  std::vector<XPt2D> pts = {XPt2D(1, 1)};
  std::vector<double> xs = {1};
  EXPECT_FALSE(v->IsIn(XPt2D(2, 2)));
  EXPECT_FALSE(v->IntersectFrame(XFrame(5, 5, 20, 20)));
  EXPECT_EQ(v->SegmentRelation(XPt2D(0, 0), XPt2D(0, 10), 0.001), 0);
  EXPECT_FALSE(v->FindPoint(XPt2D(0, 0), index, 1));
  EXPECT_EQ(index, 7u);
  EXPECT_EQ(v->Length(), 0);
  EXPECT_EQ(v->LengthMinMax(a, b), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(v->Area(), 0);
  // An X of -1e38 marks a point that could not be computed. InteriorPoint and LabelPoint do not
  // return it here: they fall back on the frame centre, which needs no vertices. That centre is in
  // this polygon's hole, so the fallback is no promise of an inside point.
  EXPECT_EQ(v->Centroid().X, -1e38);
  EXPECT_EQ(v->InteriorPoint(), XPt2D(5, 5));  // the frame centre
  EXPECT_EQ(v->LabelPoint(1), XPt2D(5, 5));
  EXPECT_FALSE(v->Simplify(pts, 3));
  EXPECT_TRUE(pts.empty());
  EXPECT_FALSE(v->CrossingsAtY(xs, 5, 0.001));
  EXPECT_TRUE(xs.empty());
}

// ---------------------------------------------------------------------------------
// Point in surface

TEST(XGeoMeasures, IsInOnVerticesFrameEdgesAndHoles) {
  // The ring covers the half of its 10 x 10 frame where x + y is at most 10. The frame test alone
  // thus cannot answer: (10, 5) passes it, has a sum of 15, and must be refused by the ring
  // itself.
  auto triangle = Ring({XPt2D(0, 0), XPt2D(0, 10), XPt2D(10, 0), XPt2D(0, 0)});
  EXPECT_TRUE(triangle->IsIn(XPt2D(0, 10)));  // a vertex that starts an edge
  EXPECT_TRUE(triangle->IsIn(XPt2D(0, 0)));
  EXPECT_TRUE(triangle->IsIn(XPt2D(2, 2)));
  EXPECT_FALSE(triangle->IsIn(XPt2D(10, 10)));  // frame corner outside the ring
  EXPECT_FALSE(triangle->IsIn(XPt2D(10, 5)));   // frame edge outside the ring
  EXPECT_FALSE(triangle->IsIn(XPt2D(11, 5)));   // outside the frame

  auto holed = HoledSquare();
  EXPECT_TRUE(holed->IsIn(XPt2D(2, 2)));
  EXPECT_FALSE(holed->IsIn(XPt2D(5, 5)));
  EXPECT_TRUE(holed->IsIn(XPt2D(4, 4)));

  XTestLine2D open({P2(0, 0), P2(0, 10), P2(10, 0), P2(0, 0)});
  EXPECT_FALSE(open.IsIn(XPt2D(2, 2)));  // only closed kinds have an inside
  EXPECT_EQ(open.loads, 0);
}

TEST(XGeoMeasures, IsInWhenTheRayMeetsVertices) {
  // The centre of a square of 2^-10 degrees, whose diagonal through the centre passes
  // through two corners.
  const double h = std::ldexp(1.0, -10);
  // With a side that is a power of two, the corners and the centre are exact in a double, so the
  // diagonal meets the corners exactly and not just nearly.
  const XPt2D centre(2 + h / 2, 48 + h / 2);
  for (bool clockwise : {true, false}) {
    std::vector<XPt2D> r = {XPt2D(2, 48), XPt2D(2, 48 + h), XPt2D(2 + h, 48 + h), XPt2D(2 + h, 48),
                            XPt2D(2, 48)};
    if (!clockwise) std::reverse(r.begin(), r.end());
    EXPECT_TRUE(Ring(r)->IsIn(centre)) << clockwise;
  }

  // A square with a tooth hanging from its top edge: from (0, 0) the ray touches the
  // tooth's tip (5, 5) and leaves through the corner (10, 10).
  auto toothed = Ring({XPt2D(-10, -10), XPt2D(-10, 10), XPt2D(4, 10), XPt2D(5, 5), XPt2D(6, 10),
                       XPt2D(10, 10), XPt2D(10, -10), XPt2D(-10, -10)});
  // Touching the tip must not change the in or out state, while leaving through the corner must
  // change it once although two edges end there. Counting every edge that holds a met vertex would
  // give two at the tip and two at the corner, an even total, and put (0, 0) outside.
  EXPECT_TRUE(toothed->IsIn(XPt2D(0, 0)));
  EXPECT_TRUE(toothed->IsIn(XPt2D(-3, -3)));
  EXPECT_FALSE(toothed->IsIn(XPt2D(5, 8)));   // in the notch above the tip
  EXPECT_TRUE(toothed->IsIn(XPt2D(5, 4.5)));  // just below the tip
}

TEST(XGeoMeasures, IsInRadius) {
  auto holed = HoledSquare();
  // From (2, 2) the outline is 2 away and the nearest hole corner, (4, 4), about 2.83; a radius of
  // 1.5 clears both and 2.5 does not. From (2.5, 5) the outline is 2.5 away but the hole only 1.5,
  // so there the hole alone decides. A radius of 0 leaves the plain inside test.
  EXPECT_TRUE(holed->IsInRadius(XPt2D(2, 2), 0));
  EXPECT_TRUE(holed->IsInRadius(XPt2D(2, 2), 1.5));
  EXPECT_FALSE(holed->IsInRadius(XPt2D(2, 2), 2.5));  // reaches the outline
  EXPECT_FALSE(holed->IsInRadius(XPt2D(2.5, 5), 2));  // reaches the hole
  EXPECT_FALSE(holed->IsInRadius(XPt2D(5, 5), 20));
}

// ---------------------------------------------------------------------------------
// Segment and frame tests

TEST(XGeoMeasures, SegmentRelations) {
  XTestLine2D line({P2(0, 0), P2(10, 0), P2(10, 10)});
  struct Case {
    XPt2D a, b;
    // The code is 3 for the same edge in either direction, -1 for a segment that carries an edge
    // on in the same line from a shared end, 2 for a shared end at an angle, 1 for a crossing and
    // 0 for no contact. The cases also fix a priority: (10, 0) belongs to both edges, so the
    // segment to (20, 0) meets the second one at an angle, yet the answer is -1 and not 2.
    int expected;
  };
  const Case cases[] = {
      {XPt2D(10, 0), XPt2D(0, 0), 3},  // an edge taken backwards
      {XPt2D(0, 0), XPt2D(10, 0), 3},
      {XPt2D(10, 0), XPt2D(20, 0), -1},  // collinear, sharing an end
      {XPt2D(10, 10), XPt2D(10, 15), -1},
      {XPt2D(10, 0), XPt2D(15, -5), 2},  // sharing an end only
      {XPt2D(5, -5), XPt2D(5, 5), 1},    // crossing
      {XPt2D(20, 20), XPt2D(30, 30), 0},
      {XPt2D(10.0005, 0), XPt2D(0.0004, 0), 3},  // ends equal within the tolerance
  };
  for (const Case& c : cases)
    EXPECT_EQ(line.SegmentRelation(c.a, c.b, 0.001), c.expected) << c.a.X << " " << c.a.Y;
}

TEST(XGeoMeasures, SegmentAndFrameTests) {
  XTestLine2D diagonal({P2(0, 0), P2(10, 10)});
  EXPECT_TRUE(diagonal.IntersectSegment(XPt2D(0, 10), XPt2D(10, 0)));
  EXPECT_FALSE(diagonal.IntersectSegment(XPt2D(0, 1), XPt2D(9, 10)));
  // Frame answers without loading: the object's frame inside, or two corners in f.
  diagonal.ResetCounts();
  EXPECT_TRUE(diagonal.IntersectFrame(XFrame(-1, -1, 11, 11)));
  // The corners (0, 0) and (10, 0) of the object's frame are both in f, and so is the whole side
  // between them. An object touches every side of its own frame, so it must meet f, and no vertex
  // is needed to know it.
  EXPECT_TRUE(diagonal.IntersectFrame(XFrame(-1, -1, 11, 5)));
  EXPECT_EQ(diagonal.loads, 0);
  // A band crossing the middle: found through a side of f.
  EXPECT_TRUE(diagonal.IntersectFrame(XFrame(4, -100, 6, 100)));
  EXPECT_FALSE(diagonal.IntersectFrame(XFrame(6, 0, 10, 3)));
  EXPECT_EQ(diagonal.loads, 2);

  // A frame inside a polygon meets it through its corners.
  auto holed = HoledSquare();
  EXPECT_TRUE(holed->IntersectFrame(XFrame(1, 1, 2, 2)));
  EXPECT_TRUE(holed->ContainsFrame(XFrame(1, 1, 2, 2)));
  EXPECT_FALSE(holed->ContainsFrame(XFrame(1, 1, 5, 5)));  // a corner in the hole
  // All four corners lie in the surface although the hole from 4 to 6 is between them, so a true
  // answer does not mean that the frame is fully covered.
  EXPECT_TRUE(holed->ContainsFrame(XFrame(3, 3, 7, 7)));   // corners only are tested
  EXPECT_FALSE(holed->ContainsFrame(XFrame(8, 8, 12, 12)));
}

TEST(XGeoMeasures, EndPointsAndVertexSearch) {
  XTestLine2D line({P2(0, 0), P2(5, 5), P2(10, 0)});
  EXPECT_TRUE(line.IsEndPoint(XPt2D(0, 0)));
  EXPECT_TRUE(line.IsEndPoint(XPt2D(10, 0)));
  EXPECT_FALSE(line.IsEndPoint(XPt2D(5, 5)));
  EXPECT_FALSE(line.IsEndPoint(XPt2D(0, 0.0001)));

  uint32_t index = 99;
  EXPECT_TRUE(line.FindPoint(XPt2D(5.005, 4.995), index, 0.01));
  EXPECT_EQ(index, 1u);
  EXPECT_TRUE(line.FindPoint(XPt2D(0.005, 0.005), index, 0.01));
  EXPECT_EQ(index, 0u);
  index = 99;
  // Just outside the frame: the tolerance does not widen the frame test.
  EXPECT_FALSE(line.FindPoint(XPt2D(-0.001, 0), index, 0.01));
  EXPECT_EQ(index, 99u);
}

TEST(XGeoMeasures, HitTestInA3DView) {
  // With the axes below, the vertices fall on the screen at (2, 10 - 8) = (2, 2) and (5, 10 - 5) =
  // (5, 5). The first point tried is 0.5 from a vertex. The second, (3.5, 3.5), lies on the drawn
  // segment but about 2.1 from both ends, and is refused: the distance counts from vertices, not
  // from the line between them.
  XTestLine3D line({XPt3D(2, 8, 1), XPt3D(5, 5, 3)});
  // Screen axes: X to the right, Y down from the frame's top; heights ignored.
  const XPt3D u(1, 0, 0), v(0, 1, 0);
  EXPECT_TRUE(line.IsNear3D(XPt2D(2.5, 2), 1, XFrame(0, 0, 10, 10), 0, 0, u, v, 1));
  EXPECT_FALSE(line.IsNear3D(XPt2D(3.5, 3.5), 1, XFrame(0, 0, 10, 10), 0, 0, u, v, 1));
  // Heights enter through the third axis.
  EXPECT_TRUE(line.IsNear3D(XPt2D(1, 2), 0.5, XFrame(0, 0, 10, 10), 0, 10, XPt3D(0, 0, 0.1), v, 1));
  XTestLine2D flat({P2(2, 8), P2(5, 5)});
  EXPECT_FALSE(flat.IsNear3D(XPt2D(2, 2), 1, XFrame(0, 0, 10, 10), 0, 0, u, v, 1));
  EXPECT_EQ(flat.loads, 0);
}

// ---------------------------------------------------------------------------------
// Measures

TEST(XGeoMeasures, LengthsAndArea) {
  auto line = TwoPartLine();
  const double d55 = std::sqrt(50.0);
  EXPECT_DOUBLE_EQ(line->Length(), 2 * d55 + 10);  // no jump between the parts
  EXPECT_DOUBLE_EQ(line->Length3D(), std::sqrt(150.0) + std::sqrt(75.0) + std::sqrt(500.0));
  double shortest = 0, longest = 0;
  EXPECT_DOUBLE_EQ(line->LengthMinMax(shortest, longest), 2 * d55 + 10);
  EXPECT_DOUBLE_EQ(shortest, d55);
  EXPECT_DOUBLE_EQ(longest, 10);

  std::vector<XPt2D> cw = {XPt2D(0, 0), XPt2D(0, 10), XPt2D(10, 10), XPt2D(10, 0), XPt2D(0, 0)};
  std::vector<XPt2D> ccw(cw.rbegin(), cw.rend());
  // The area is signed: a clockwise ring counts as positive and the same ring reversed as
  // negative. That is how the 2 x 2 hole, turned the other way, brings 100 down to 96 below; a
  // hole with the outer ring's orientation would add to it instead.
  EXPECT_DOUBLE_EQ(Ring(cw)->Area(), 100);
  EXPECT_DOUBLE_EQ(Ring(ccw)->Area(), -100);
  EXPECT_DOUBLE_EQ(HoledSquare()->Area(), 96);  // opposite orientations subtract

  // Points and multipoints have no length.
  XTestMPoint3D points({XPt3D(0, 0, 0), XPt3D(3, 4, 0)});
  EXPECT_EQ(points.Length(), 0);
  EXPECT_EQ(points.loads, 0);
  XTestLine2D flat({P2(0, 0), P2(3, 4)});
  EXPECT_EQ(flat.Length3D(), 5);
}

TEST(XGeoMeasures, SlopesAndHeightDifferences) {
  XTestLine3D climbing({XPt3D(0, 0, 0), XPt3D(10, 0, 1), XPt3D(20, 0, 3)});
  double min = 1, max = 1;
  EXPECT_DOUBLE_EQ(climbing.Slope(min, max), 0.15);
  EXPECT_EQ(min, 0);  // min and max start at 0
  EXPECT_DOUBLE_EQ(max, 0.2);

  double climb = 0, descent = 0;
  XTestLine3D hill({XPt3D(0, 0, 100), XPt3D(1, 0, 120), XPt3D(2, 0, 90), XPt3D(3, 0, 95)});
  // The heights change by +20, -30 and +5. Climb sums the rises to 25, descent sums the falls as a
  // positive 30, and the result is the first less the second.
  EXPECT_DOUBLE_EQ(hill.Denivele(climb, descent), -5);
  EXPECT_DOUBLE_EQ(climb, 25);
  EXPECT_DOUBLE_EQ(descent, 30);

  // Stretches end at the first vertex farther than the longest segment (1) from the
  // anchor; a stretch's length runs along its vertices.
  XTestLine3D stretches({XPt3D(0, 0, 0), XPt3D(1, 0, 1), XPt3D(1, 1, 3), XPt3D(2, 1, 3),
                         XPt3D(2, 2, 1), XPt3D(3, 2, 0)});
  // From (0, 0) the vertex at distance 1 is not farther than 1, so the first stretch ends at (1,
  // 1), 1.414 away. The next starts there, passes (2, 1) and ends at (2, 2).
  EXPECT_DOUBLE_EQ(stretches.SlopeStat(min, max), 0);
  EXPECT_DOUBLE_EQ(max, 1.5);  // (3 - 0) over 2, not over the straight 1.414
  EXPECT_DOUBLE_EQ(min, -1);   // (1 - 3) over 2
  // Zero plane length: no slope.
  XTestLine3D vertical({XPt3D(1, 1, 0), XPt3D(1, 1, 10)});
  EXPECT_EQ(vertical.Slope(min, max), 0);
  EXPECT_EQ(vertical.SlopeStat(min, max), 0);
  XTestLine2D flat({P2(0, 0), P2(1, 1)});
  EXPECT_EQ(flat.Denivele(climb, descent), 0);
  EXPECT_EQ(flat.loads, 0);
}

TEST(XGeoMeasures, Centroids) {
  XTestLine2D line({P2(0, 0), P2(0.1, 0), P2(5, 0), P2(10, 0)});
  // The centroid is the plain mean of the vertices, not weighted by length: (0 + 0.1 + 5 + 10) / 4
  // = 3.775. CentroidFiltered with a distance of 1 leaves out the vertex that is 0.1 from the
  // first, and the mean of 0, 5 and 10 is 5.
  EXPECT_DOUBLE_EQ(line.Centroid().X, 15.1 / 4);
  const XPt2D filtered = line.CentroidFiltered(1);
  EXPECT_DOUBLE_EQ(filtered.X, 5);  // (0.1, 0) is thinned out
  EXPECT_DOUBLE_EQ(filtered.Y, 0);
  EXPECT_FALSE(line.IsLoaded());

  XGeoPoint2D point;
  point.Bounds = XFrame(3, 4, 3, 4);
  EXPECT_EQ(point.Centroid(), XPt2D(3, 4));
  EXPECT_EQ(point.CentroidFiltered(1), XPt2D(3, 4));
}

// ---------------------------------------------------------------------------------
// Label points

TEST(XGeoMeasures, LabelPositionAlongLines) {
  struct Case {
    std::vector<XPt3D> points;
    XPt2D position;
    // Degrees, anticlockwise from the X axis and below 360, so a fall of 18.4 degrees gives 342.
    // The label sits at the middle of one segment: where lengths differ it is the longest, such as
    // the one of 14 from (6, -2) to (20, -2), and among the three equal ones it is the second.
    uint16_t angle;
  };
  const Case cases[] = {
      {{P2(0, 10), P2(10, 0)}, XPt2D(5, 5), 320},  // falling to the right: 315 to tens
      {{P2(10, 0), P2(0, 10)}, XPt2D(5, 5), 320},  // read left to right the same
      {{P2(0, 0), P2(10, 3)}, XPt2D(5, 1.5), 20},  // 17 degrees to tens
      {{P2(0, 0), P2(0, 5)}, XPt2D(0, 2.5), 90},
      {{P2(0, 0), P2(4, 0), P2(4, 4), P2(4, 8)}, XPt2D(4, 2), 90},
      {{P2(0, 0), P2(3, -1), P2(6, -2), P2(20, -2)}, XPt2D(13, -2), 0},
      {{P2(0, 0), P2(6, -2), P2(7, -6)}, XPt2D(3, -1), 342},  // not brought to tens
  };
  for (const Case& c : cases) {
    XTestLine2D line(c.points);
    uint16_t angle = 999;
    XPt2D p = line.LabelPosition(&angle);
    EXPECT_DOUBLE_EQ(p.X, c.position.X);
    EXPECT_DOUBLE_EQ(p.Y, c.position.Y);
    EXPECT_EQ(angle, c.angle) << c.points.size();
  }
  XTestLine2D two({P2(0, 10), P2(10, 0)});
  EXPECT_EQ(two.LabelPosition(nullptr), XPt2D(5, 5));
  EXPECT_EQ(two.loads, 0);  // no angle wanted, nothing read

  XGeoPoint2D point;
  point.Bounds = XFrame(3, 4, 3, 4);
  uint16_t angle = 999;
  EXPECT_EQ(point.LabelPosition(&angle), XPt2D(3, 4));
  EXPECT_EQ(angle, 0);
}

namespace {

// A U whose arms and base are 0.4 wide: the frame centre, the centroid and every ring
// around the centre fall in the gap.
std::unique_ptr<XTestPoly2D> ThinU() {
  return Ring({XPt2D(0, 0), XPt2D(0, 10), XPt2D(0.4, 10), XPt2D(0.4, 0.4), XPt2D(9.6, 0.4),
               XPt2D(9.6, 10), XPt2D(10, 10), XPt2D(10, 0), XPt2D(0, 0)});
}

}  // namespace

TEST(XGeoMeasures, InteriorAndLabelPointsOfAU) {
  auto u = ThinU();
  const XPt2D interior = u->InteriorPoint();
  // Vertex 1 is (0, 10), with neighbours (0, 0) and (0.4, 10); their middle lies in the left arm,
  // which runs from x = 0 to 0.4.
  EXPECT_EQ(interior, XPt2D(0.2, 5));  // the middle of the neighbours of vertex 1
  const XPt2D label = u->LabelPoint(0.12);
  EXPECT_DOUBLE_EQ(label.X, 0.25);
  EXPECT_DOUBLE_EQ(label.Y, 9.75);
  EXPECT_TRUE(u->IsInRadius(label, 0.12));
  // Below a hundredth of the frame, straight to the interior point.
  EXPECT_EQ(u->LabelPoint(0.05), interior);

  // Outside answers.
  XTestLine2D open({P2(0, 0), P2(10, 4)});
  EXPECT_EQ(open.InteriorPoint(), XPt2D(5, 2));
  EXPECT_EQ(open.LabelPoint(1), XPt2D(5, 2));
  auto square = Ring({XPt2D(0, 0), XPt2D(0, 10), XPt2D(10, 10), XPt2D(10, 0), XPt2D(0, 0)});
  EXPECT_EQ(square->InteriorPoint(), XPt2D(5, 5));
  EXPECT_EQ(square->LabelPoint(1), XPt2D(5, 5));
  // A ring with no inside point among the candidates, and a search on a frame of zero
  // size, both end.
  auto flat = Ring({XPt2D(0, 0), XPt2D(10, 0), XPt2D(3.3, 0), XPt2D(0, 0)});
  EXPECT_EQ(flat->InteriorPoint().X, -1e38);
  XTestPoly2D empty(std::vector<XPt3D>{});
  empty.Bounds = XFrame(1, 1, 1, 1);
  EXPECT_EQ(empty.LabelPoint(1).X, -1e38);
  // An infinite distance clears no point: the search ends at the interior point.
  EXPECT_EQ(u->LabelPoint(std::numeric_limits<double>::infinity()), interior);
}

TEST(XGeoMeasures, LabelPointsInsideByOgr) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  vtest::TempDir dir;
  auto u = ThinU();
  u->hasAttributes = false;
  const std::string file = dir.File("u.geojson");
  std::ostringstream text;
  ASSERT_TRUE(u->WriteGeoJson(text, nullptr));
  ASSERT_TRUE(vtest::WriteFile(file, text.str()));
  // A clearance of 0.3 fits nowhere in arms 0.4 wide, so the third point cannot have the distance
  // asked for but must still be inside. ST_Contains is false for a point on the outline, so this
  // asks for more than IsIn, which accepts vertices.
  for (const XPt2D& p : {u->InteriorPoint(), u->LabelPoint(0.12), u->LabelPoint(0.3)}) {
    vtest::ProgramResult r =
        vtest::RunProgram({"ogrinfo", "-ro", "-q", file, "-dialect", "sqlite", "-sql",
                           "SELECT ST_Contains(geometry, MakePoint(" + Num(p.X) + ", " + Num(p.Y) +
                               ")) AS c FROM u"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("c (Integer) = 1"), std::string::npos) << p.X << " " << p.Y << r.out;
  }
}

// ---------------------------------------------------------------------------------
// Simplification, filtering, crossings

TEST(XGeoMeasures, SimplifyKeepsTheCorners) {
  auto square = Ring({XPt2D(0, 0), XPt2D(0, 5), XPt2D(0, 10), XPt2D(5, 10), XPt2D(10, 10),
                      XPt2D(10, 5), XPt2D(10, 0), XPt2D(5, 0), XPt2D(0, 0)});
  std::vector<XPt2D> out;
  ASSERT_TRUE(square->Simplify(out, 4));
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out.front(), out.back());
  for (const XPt2D& corner : {XPt2D(0, 0), XPt2D(0, 10), XPt2D(10, 10), XPt2D(10, 0)})
    EXPECT_NE(std::find(out.begin(), out.end(), corner), out.end()) << corner.X << corner.Y;

  // A tiny bump goes first, whatever n leaves.
  auto bumped =
      Ring({XPt2D(0, 0), XPt2D(0, 10), XPt2D(5, 10.01), XPt2D(10, 10), XPt2D(10, 0), XPt2D(0, 0)});
  ASSERT_TRUE(bumped->Simplify(out, 4));
  EXPECT_EQ(std::find(out.begin(), out.end(), XPt2D(5, 10.01)), out.end());
  EXPECT_EQ(out.size(), 5u);

  XTestLine2D shortLine({P2(0, 0), P2(1, 1)});
  ASSERT_TRUE(shortLine.Simplify(out, 1));
  EXPECT_EQ(out, (std::vector<XPt2D>{XPt2D(0, 0), XPt2D(1, 1)}));
}

TEST(XGeoMeasures, FilterByAngleDropsStraightVertices) {
  auto square = Ring({XPt2D(0, 0), XPt2D(0, 5), XPt2D(0, 10), XPt2D(5, 10), XPt2D(10, 10),
                      XPt2D(10, 5), XPt2D(10, 0), XPt2D(5, 0), XPt2D(0, 0)});
  std::vector<XPt2D> out;
  ASSERT_TRUE(square->FilterByAngle(out, 0.1));
  // Unlike the result of Simplify, this one is not closed: the four corners come once each, and a
  // caller that needs a ring has to repeat the first.
  EXPECT_EQ(out, (std::vector<XPt2D>{XPt2D(0, 0), XPt2D(0, 10), XPt2D(10, 10), XPt2D(10, 0)}));
  // A wide tolerance also drops slight turns.
  auto slight =
      Ring({XPt2D(0, 0), XPt2D(0, 10), XPt2D(0.5, 20), XPt2D(10, 20), XPt2D(10, 0), XPt2D(0, 0)});
  // At (0, 10) the direction changes by about 0.5 / 10 = 0.05 radian. That is under the tolerance
  // of 0.1 and over 0.01, so the vertex goes here and stays in the second call.
  ASSERT_TRUE(slight->FilterByAngle(out, 0.1));
  EXPECT_EQ(std::find(out.begin(), out.end(), XPt2D(0, 10)), out.end());
  ASSERT_TRUE(slight->FilterByAngle(out, 0.01));
  EXPECT_NE(std::find(out.begin(), out.end(), XPt2D(0, 10)), out.end());
}

TEST(XGeoMeasures, CrossingsWithAHorizontal) {
  auto holed = HoledSquare();
  std::vector<double> xs;
  ASSERT_TRUE(holed->CrossingsAtY(xs, 5, 0.001));
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<double>{0, 4, 6, 10}));
  // A vertex on the line gives one value per edge; horizontal edges give none.
  ASSERT_TRUE(holed->CrossingsAtY(xs, 10, 0.001));
  EXPECT_EQ(xs, (std::vector<double>{0, 10}));
  auto diamond = Ring({XPt2D(0, 5), XPt2D(5, 10), XPt2D(10, 5), XPt2D(5, 0), XPt2D(0, 5)});
  ASSERT_TRUE(diamond->CrossingsAtY(xs, 7.5, 0.001));
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<double>{2.5, 7.5}));
  ASSERT_TRUE(diamond->CrossingsAtY(xs, 5, 0.001));
  // The vertices (0, 5) and (10, 5) each end two sloping edges, so both values come twice. Code
  // that pairs the values to find the inside stretches has to allow for that.
  EXPECT_EQ(xs.size(), 4u);
}

// ---------------------------------------------------------------------------------
// Coverage mask

TEST(XGeoMeasures, RasterizeASquare) {
  auto square = Ring({XPt2D(0, 0), XPt2D(0, 10), XPt2D(10, 10), XPt2D(10, 0), XPt2D(0, 0)});
  double x0 = 0, y0 = 0;
  uint32_t w = 0, h = 0;
  uint8_t* mask = nullptr;
  ASSERT_TRUE(square->Rasterize(1, x0, y0, w, h, mask));
  // Takes over the array at once, because a failed ASSERT returns from the test and would
  // otherwise leave it behind. The plain pointer is still used for reading.
  std::unique_ptr<uint8_t[]> owned(mask);
  EXPECT_EQ(x0, 0);
  // The origin is the top left corner of the mask: y0 is the largest Y and rows go down from it. A
  // side of 10 at resolution 1 gives 10 / 1 + 1 = 11 cells, so the last row and column lie outside
  // the square and stay 0.
  EXPECT_EQ(y0, 10);
  ASSERT_EQ(w, 11u);
  ASSERT_EQ(h, 11u);
  for (uint32_t r = 0; r < h; ++r)
    for (uint32_t c = 0; c < w; ++c)
      EXPECT_EQ(mask[r * w + c], (r < 10 && c < 10) ? 255 : 0) << r << " " << c;

  XTestLine2D open({P2(0, 0), P2(10, 10)});
  EXPECT_FALSE(open.Rasterize(1, x0, y0, w, h, mask));
  EXPECT_FALSE(square->Rasterize(0, x0, y0, w, h, mask));
  // Every ordered comparison with a NaN is false, so a check such as "res <= 0" would let it
  // through; the refusal has to cover it separately.
  EXPECT_FALSE(square->Rasterize(std::nan(""), x0, y0, w, h, mask));
}

namespace {

// Whether the segment AB meets the closed box [x0, x1] x [y0, y1] (Liang-Barsky).
bool SegmentMeetsBox(const XPt2D& a, const XPt2D& b, double x0, double y0, double x1, double y1) {
  // The range t0 to t1 is the stretch of AB still within the sides handled so far, as fractions of
  // its length. For AB from (-1, 0.5) to (1, 0.5) and the unit box, the left side raises t0 to 0.5
  // and the right one leaves t1 at 1, so they meet.
  double t0 = 0, t1 = 1;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X - x0, x1 - a.X, a.Y - y0, y1 - a.Y};
  for (int i = 0; i < 4; ++i) {
    // AB runs parallel to this side, and dividing by p would fail. It is either beyond the side
    // over its whole length, or the side sets no limit.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    // Equal values still count as contact, so a segment that only touches a corner or a side meets
    // the box.
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

TEST(XGeoMeasures, RasterizeAgreesWithGdal) {
  VTEST_REQUIRE_TOOL("gdal_rasterize");
  VTEST_REQUIRE_TOOL("gdal_translate");
  vtest::TempDir dir;
  const std::vector<XPt2D> ring = {XPt2D(100.3, 200.2),   XPt2D(100.5, 209.7), XPt2D(104.2, 205.1),
                                   XPt2D(108.9, 209.6),   XPt2D(109.4, 200.5), XPt2D(105.1, 203.3),
                                   XPt2D(102.35, 201.15), XPt2D(100.3, 200.2)};
  auto shape = Ring(ring);
  shape->hasAttributes = false;
  const double res = 0.5;
  double x0 = 0, y0 = 0;
  uint32_t w = 0, h = 0;
  uint8_t* mask = nullptr;
  ASSERT_TRUE(shape->Rasterize(res, x0, y0, w, h, mask));
  std::unique_ptr<uint8_t[]> owned(mask);

  const std::string json = dir.File("shape.geojson");
  std::ostringstream text;
  ASSERT_TRUE(shape->WriteGeoJson(text, nullptr));
  ASSERT_TRUE(vtest::WriteFile(json, text.str()));
  const std::string tif = dir.File("shape.tif"), asc = dir.File("shape.asc");
  // The -te option takes the smallest X and Y, then the largest. The mask is anchored at its top,
  // so the bottom is y0 - h * res. With the same extent and cell size the two grids can be
  // compared cell by cell.
  vtest::ProgramResult r = vtest::RunProgram(
      {"gdal_rasterize", "-q", "-burn", "255", "-ot", "Byte", "-tr", Num(res), Num(res), "-te",
       Num(x0), Num(y0 - h * res), Num(x0 + w * res), Num(y0), "-l", "shape", json, tif});
  ASSERT_EQ(r.status, 0) << r.err;
  r = vtest::RunProgram({"gdal_translate", "-q", "-of", "AAIGrid", tif, asc});
  ASSERT_EQ(r.status, 0) << r.err;

  std::istringstream grid(vtest::ReadFile(asc));
  std::string word;
  uint32_t cols = 0, rows = 0;
  // An AAIGrid header with square cells has five lines of key and value: the two sizes, two for
  // the corner, and the cell size. Reading one more or one less would shift every cell value that
  // follows.
  for (int i = 0; i < 5; ++i) {
    std::string key;
    grid >> key >> word;
    if (key == "ncols") cols = static_cast<uint32_t>(std::stoul(word));
    if (key == "nrows") rows = static_cast<uint32_t>(std::stoul(word));
  }
  ASSERT_EQ(cols, w);
  ASSERT_EQ(rows, h);
  int compared = 0, inside = 0;
  for (uint32_t row = 0; row < h; ++row) {
    for (uint32_t col = 0; col < w; ++col) {
      int value = -1;
      // The value is read before the skip below, so that the stream stays in step with row and
      // col.
      grid >> value;
      const double cx0 = x0 + col * res, cx1 = cx0 + res;
      const double cy1 = y0 - row * res, cy0 = cy1 - res;
      bool crossed = false;
      for (size_t i = 0; i + 1 < ring.size() && !crossed; ++i)
        crossed = SegmentMeetsBox(ring[i], ring[i + 1], cx0, cy0, cx1, cy1);
      // A cell that the outline meets may be only partly covered, and whether it is burnt depends
      // on the rule in use. The other cells are wholly in or wholly out, so there both programs
      // must agree.
      if (crossed) continue;
      ++compared;
      if (value == 255) ++inside;
      EXPECT_EQ(mask[row * w + col], value) << "row " << row << " col " << col;
    }
  }
  // These two limits keep the test from passing on a comparison that skipped nearly everything or
  // found no covered cell.
  EXPECT_GT(compared, 100);
  EXPECT_GT(inside, 20);
}
