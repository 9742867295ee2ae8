// The clipping sweep on small polygons whose results are known vertex by vertex:
// squares inside, overlapping, sharing a side or coinciding, empty and far-away
// contours, a contour given twice and a self-crossing ring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlgoTestTools.h"
#include "XPolyContour.h"
#include "XPolygone2D.h"

namespace {

using atest::Contour;
using atest::Ring;

// The four corners run anticlockwise with y upwards, and the first is not repeated at the end. The
// outer contours expected below run the other way, so a result cannot match merely by handing the
// input ring back.
Ring Square(double x0, double y0, double x1, double y1) {
  return {XPt2D(x0, y0), XPt2D(x1, y0), XPt2D(x1, y1), XPt2D(x0, y1)};
}

// The unit square as the sweep emits it.
const Contour kUnit{0, {XPt2D(1, 0), XPt2D(0, 0), XPt2D(0, 1), XPt2D(1, 1)}};
// The 3 x 3 square with the hole (1,1)-(2,2): the hole first.
const std::vector<Contour> kFramed{{1, {XPt2D(2, 2), XPt2D(1, 2), XPt2D(1, 1), XPt2D(2, 1)}},
                                   {0, {XPt2D(3, 0), XPt2D(0, 0), XPt2D(0, 3), XPt2D(3, 3)}}};

struct ClipCase {
  const char* name;
  int op;
  std::vector<Ring> subject;
  std::vector<Ring> clip;
  // Contours in the order the sweep emits them, each from its first emitted vertex; Same() accepts
  // neither another order nor another start.
  std::vector<Contour> expected;
  // Net area, holes subtracted: the 3 x 3 square with the unit hole counts 9 - 1 = 8.
  double area;
};

const int kDiff = XPolyContour::ClipDifference;
const int kInter = XPolyContour::ClipIntersection;
const int kXor = XPolyContour::ClipXor;
const int kUnion = XPolyContour::ClipUnion;

const Ring kA = Square(0, 0, 2, 2);
// Overlaps kA in (1,1)-(2,2), of area 1. Hence the areas in the table: A minus B is 4 - 1 = 3, A
// and B is 1, A or B is 4 + 4 - 1 = 7.
const Ring kB = Square(1, 1, 3, 3);
const Ring kU = Square(0, 0, 1, 1);

// The table is built when the test calls this, after the namespace-level rings and contours it
// copies have been initialised. In a row, {} is an operand with no contour, while {Ring{}} is one
// with a single contour of no vertices; both must act as the empty set.
std::vector<ClipCase> Cases() {
  // Each operand is read with the even-odd rule before the two are combined. A square given twice
  // in one operand therefore cancels out (area 0), while the same square in both operands of a
  // union counts once (area 1). The bow-tie crosses itself at (1,1) and leaves two triangles of
  // area 1, emitted as one contour that passes (1,1) twice. A shared vertical side leaves no
  // vertex at its ends, but a shared horizontal one does: (1,1) and (0,1) stay in the middle of
  // the straight sides of the last result.
  return {
      {"square united with an empty polygon", kUnion, {}, {kU}, {kUnit}, 1},
      {"square with an inner square, xor",
       kXor,
       {Square(0, 0, 3, 3)},
       {Square(1, 1, 2, 2)},
       kFramed,
       8},
      {"square with an inner square, minus",
       kDiff,
       {Square(0, 0, 3, 3)},
       {Square(1, 1, 2, 2)},
       kFramed,
       8},
      {"A minus B",
       kDiff,
       {kA},
       {kB},
       {{0, {XPt2D(1, 1), XPt2D(2, 1), XPt2D(2, 0), XPt2D(0, 0), XPt2D(0, 2), XPt2D(1, 2)}}},
       3},
      {"A and B",
       kInter,
       {kA},
       {kB},
       {{0, {XPt2D(2, 1), XPt2D(1, 1), XPt2D(1, 2), XPt2D(2, 2)}}},
       1},
      {"A or B",
       kUnion,
       {kA},
       {kB},
       {{0,
         {XPt2D(3, 1), XPt2D(2, 1), XPt2D(2, 0), XPt2D(0, 0), XPt2D(0, 2), XPt2D(1, 2), XPt2D(1, 3),
          XPt2D(3, 3)}}},
       7},
      {"intersection with a contour without vertices", kInter, {kU}, {Ring{}}, {}, 0},
      {"union with a contour without vertices", kUnion, {kU}, {Ring{}}, {kUnit}, 1},
      {"xor with a contour without vertices", kXor, {kU}, {Ring{}}, {kUnit}, 1},
      {"contour without vertices as subject of a union", kUnion, {Ring{}}, {kU}, {kUnit}, 1},
      {"difference of a contour without vertices", kDiff, {kU}, {Ring{}}, {kUnit}, 1},
      {"boxes that do not overlap, intersection", kInter, {kU}, {Square(5, 5, 6, 6)}, {}, 0},
      {"boxes that do not overlap, difference", kDiff, {kU}, {Square(5, 5, 6, 6)}, {kUnit}, 1},
      {"a square given twice", kUnion, {}, {kU, kU}, {}, 0},
      {"coinciding squares, union", kUnion, {kU}, {kU}, {kUnit}, 1},
      {"coinciding squares, intersection", kInter, {kU}, {kU}, {kUnit}, 1},
      {"coinciding squares, xor", kXor, {kU}, {kU}, {}, 0},
      {"coinciding squares, difference", kDiff, {kU}, {kU}, {}, 0},
      {"bow-tie",
       kUnion,
       {},
       {{XPt2D(0, 0), XPt2D(2, 2), XPt2D(2, 0), XPt2D(0, 2)}},
       {{0, {XPt2D(2, 0), XPt2D(1, 1), XPt2D(0, 0), XPt2D(0, 2), XPt2D(1, 1), XPt2D(2, 2)}}},
       2},
      {"a square holding a second contour",
       kUnion,
       {},
       {Square(0, 0, 3, 3), Square(1, 1, 2, 2)},
       kFramed,
       8},
      {"vertical shared side, union",
       kUnion,
       {kU},
       {Square(1, 0, 2, 1)},
       {{0, {XPt2D(2, 0), XPt2D(0, 0), XPt2D(0, 1), XPt2D(2, 1)}}},
       2},
      {"vertical shared side, xor",
       kXor,
       {kU},
       {Square(1, 0, 2, 1)},
       {{0, {XPt2D(2, 0), XPt2D(0, 0), XPt2D(0, 1), XPt2D(2, 1)}}},
       2},
      {"vertical shared side, intersection", kInter, {kU}, {Square(1, 0, 2, 1)}, {}, 0},
      {"vertical shared side, difference", kDiff, {kU}, {Square(1, 0, 2, 1)}, {kUnit}, 1},
      {"horizontal shared side, union",
       kUnion,
       {kU},
       {Square(0, 1, 1, 2)},
       {{0, {XPt2D(1, 1), XPt2D(1, 0), XPt2D(0, 0), XPt2D(0, 1), XPt2D(0, 2), XPt2D(1, 2)}}},
       2},
  };
}

// Compares by position: hole value, vertex count, then vertex by vertex. The same ring started at
// another vertex counts as different, which is what pins down the order of the sweep's output.
bool Same(const std::vector<Contour>& a, const std::vector<Contour>& b) {
  // The counts are compared first, here and for the vertices of each contour, so that the indexing
  // into b stays in range.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].hole != b[i].hole || a[i].points.size() != b[i].points.size()) return false;
    for (size_t k = 0; k < a[i].points.size(); ++k)
      if (a[i].points[k] != b[i].points[k]) return false;
  }
  return true;
}

TEST(XPolyContourClip, KnownResultsVertexByVertex) {
  for (const ClipCase& c : Cases()) {
    // One test runs the whole table, so the trace puts the case's name on each failure; the
    // EXPECT_ checks let the later cases run.
    SCOPED_TRACE(c.name);
    const XPolyContour subject = atest::MakePolygon(c.subject);
    const XPolyContour clip = atest::MakePolygon(c.clip);
    XPolyContour result;
    XPolyContour::Clip(c.op, subject, clip, result);
    const std::vector<Contour> got = atest::Contours(result);
    EXPECT_TRUE(Same(got, c.expected))
        << "got " << atest::Describe(got) << "\nexpected " << atest::Describe(c.expected);
    // Compared without a tolerance: the expected areas are small whole numbers, which a double
    // holds exactly.
    EXPECT_EQ(result.Area(), c.area);
    // The operands are only read.
    EXPECT_TRUE(Same(atest::Contours(subject), atest::Contours(atest::MakePolygon(c.subject))));
    // The reference is built afresh from the case by the same helpers, so anything they change in
    // a ring changes both sides alike.
    EXPECT_TRUE(Same(atest::Contours(clip), atest::Contours(atest::MakePolygon(c.clip))));
  }
}

TEST(XPolyContourClip, UnitSquareIsClockwiseOuterContour) {
  XPolyContour p;
  // A union of two empty operands comes first; the polygon must still take the next ring as usual.
  p.Union(XPolygone2D{});
  XPolygone2D ring;
  ring.Points = kU;
  p.Union(ring);
  // ASSERT_ rather than EXPECT_, since the lines below ask for contour 0.
  ASSERT_EQ(p.NbContour(), 1u);
  // kU was given anticlockwise, yet the area is positive: the direction of an emitted contour
  // follows from its role, not from the input.
  EXPECT_EQ(p.ContourArea(0), 1.0);
  EXPECT_EQ(p.HoleValue(0), 0);
}

// Exclusive-or of two overlapping squares: two outer contours of area 3, the one
// around B's free part first.
TEST(XPolyContourClip, XorOfOverlappingSquares) {
  XPolyContour result;
  XPolyContour::Clip(kXor, atest::MakePolygon({kA}), atest::MakePolygon({kB}), result);
  const std::vector<Contour> got = atest::Contours(result);
  ASSERT_EQ(got.size(), 2u) << atest::Describe(got);
  for (uint32_t i = 0; i < 2; ++i) {
    // Neither part is a hole: each square loses the shared unit, 4 - 1 = 3, and the two remainders
    // meet at the corners (2,1) and (1,2).
    EXPECT_EQ(got[i].hole, 0);
    EXPECT_EQ(result.ContourArea(i), 3.0);
  }
  // B spans 1 to 3 on both axes, so its remainder keeps to X >= 1 and Y >= 1. A's remainder holds
  // the corner (0,0) and would fail here, so the bounds tell the two contours apart without fixing
  // their vertices.
  for (const XPt2D& p : got[0].points) {
    EXPECT_GE(p.X, 1);
    EXPECT_GE(p.Y, 1);
  }
  for (const XPt2D& p : got[1].points) {
    EXPECT_LE(p.X, 2);
    EXPECT_LE(p.Y, 2);
  }
}

// The result may be either operand; a result that is neither is replaced whole.
TEST(XPolyContourClip, ResultMayBeAnOperand) {
  XPolyContour a = atest::MakePolygon({kA});
  const XPolyContour b = atest::MakePolygon({kB});
  // Here a is both subject and result, so its contours must have been read before the result
  // replaces them. Below, c plays the same double part as clip operand.
  XPolyContour::Clip(kInter, a, b, a);
  EXPECT_EQ(a.Area(), 1.0);
  XPolyContour c = atest::MakePolygon({kB});
  XPolyContour::Clip(kDiff, atest::MakePolygon({kA}), c, c);
  EXPECT_EQ(c.Area(), 3.0);
  // A far square of area 100: if any of it were left after the union, the area below could not be
  // 7.
  XPolyContour d = atest::MakePolygon({Square(10, 10, 20, 20)});
  XPolyContour::Clip(kUnion, atest::MakePolygon({kA}), b, d);
  EXPECT_EQ(d.Area(), 7.0);
  XPolyContour::Clip(7, atest::MakePolygon({kA}), b, d);  // no such operation
  // d held the union before this call, so an unknown operation empties the result instead of
  // leaving it as it was.
  EXPECT_EQ(d.NbContour(), 0u);
}

// A contour holding a coordinate that is not finite takes no part.
TEST(XPolyContourClip, NonFiniteContoursTakeNoPart) {
  // One vertex is finite, one has a NaN and one an infinity. The contour is dropped as a whole,
  // and the union is then the unit square alone.
  const Ring bad{XPt2D(0, 0), XPt2D(NAN, 1), XPt2D(1, INFINITY)};
  XPolyContour result;
  XPolyContour::Clip(kUnion, atest::MakePolygon({kU}), atest::MakePolygon({bad}), result);
  EXPECT_TRUE(Same(atest::Contours(result), {kUnit}));
}

}  // namespace
