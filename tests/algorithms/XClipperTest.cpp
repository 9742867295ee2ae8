// The integer polygon clipper: rounding, orientation, the text forms, combining two
// instances, offsets, large scales and coordinates the library cannot hold, and the
// merge of many random polygons against GEOS's union.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AlgoTestTools.h"
#include "TestTools.h"
#include "XClipper.h"
#include "XGeoMem.h"
#include "XPolygone2D.h"

namespace {

using atest::Ring;

// Corners run counter-clockwise when x0 < x1 and y0 < y1, and the first one isn't repeated at the
// end.
XPolygone2D Square(double x0, double y0, double x1, double y1) {
  XPolygone2D r;
  r.Points = {XPt2D(x0, y0), XPt2D(x1, y0), XPt2D(x1, y1), XPt2D(x0, y1)};
  return r;
}

// A leading separator gives an empty first word, while a separator at the very end adds nothing,
// because getline stops there. So "a\nb\n" splits into two words, and the word counts checked
// below rely on it.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> words;
  std::string word;
  std::istringstream in(text);
  while (std::getline(in, word, separator)) words.push_back(word);
  return words;
}

// A polygon object whose parts are the rings, each closed by its first vertex.
std::unique_ptr<XGeoMemMPoly2D> PolygonObject(const std::vector<Ring>& rings) {
  auto object = std::make_unique<XGeoMemMPoly2D>();
  int32_t n = 0;
  // One more than the ring's size, for the repeated first vertex: rings of 4 and 4 vertices need
  // 10 slots.
  for (const Ring& r : rings) n += static_cast<int32_t>(r.size() + 1);
  EXPECT_TRUE(object->Alloc(static_cast<int32_t>(rings.size()), n));
  uint32_t k = 0;
  for (size_t i = 0; i < rings.size(); ++i) {
    // SetPart takes the index of the part's first vertex. k runs on across the rings, so for two
    // squares the parts start at 0 and 5. It must be called before k moves past the ring.
    object->SetPart(static_cast<int32_t>(k), static_cast<uint32_t>(i));
    for (const XPt2D& p : rings[i]) object->SetPt(p.X, p.Y, k++);
    object->SetPt(rings[i][0].X, rings[i][0].Y, k++);
  }
  return object;
}

TEST(XClipper, RoundsHalvesTowardsPositiveInfinity) {
  struct Case {
    int scale;
    double value;
    ClipperLib::cInt expected;
  };
  // 0.125 and 2.5 are exact in binary, so the products 12.5 and 2.5 are true halves. The negative
  // ones tell the rule apart from rounding away from zero, which would give -13 and -3. The last
  // two cases aren't halves and go to the nearest integer.
  for (const Case& c : {Case{100, 0.125, 13}, Case{100, -0.125, -12}, Case{1, 2.5, 3},
                        Case{1, -2.5, -2}, Case{100, 0.124, 12}, Case{1, -2.6, -3}}) {
    XClipper clipper(c.scale, false);
    XPolygone2D ring;
    ring.Points = {XPt2D(c.value, c.value)};
    ClipperLib::Path path;
    ASSERT_TRUE(clipper.ToPath(ring, path));
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].X, c.expected) << c.value << " at scale " << c.scale;
  }
}

TEST(XClipper, FirstUnionGivesTheRingAsAnOuterRing) {
  XClipper clipper(100, false);
  clipper.Union(Square(0, 0, 1, 1));
  ASSERT_EQ(clipper.Solution().size(), 1u);
  EXPECT_EQ(clipper.Solution()[0].size(), 4u);
  // An outer ring counts as negative, and the area is in the caller's units: 100 x 100 integer
  // units divided by the scale squared is 1.
  EXPECT_DOUBLE_EQ(clipper.Area(), -1.0);
  // The ring is the clip operand: the difference removes it from the result.
  clipper.Difference(Square(0, 0, 0.5, 1));
  EXPECT_DOUBLE_EQ(clipper.Area(), -0.5);
}

TEST(XClipper, WriteMifClosesEachRing) {
  XClipper clipper(100, false);
  clipper.Union(Square(0, 0, 1, 2));
  std::ostringstream out;
  ASSERT_TRUE(clipper.WriteMif(out));
  const std::vector<std::string> lines = Split(out.str(), '\n');
  // REGION, the vertex count, then five vertices: four corners and the first one again. The start
  // corner is left open, so the loop accepts any corner and only the last vertex is tied to the
  // first.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "REGION 1");
  EXPECT_EQ(lines[1], "5");
  EXPECT_EQ(lines[6], lines[2]);
  for (size_t i = 2; i < 7; ++i)
    EXPECT_TRUE(lines[i] == "0.00 0.00" || lines[i] == "1.00 0.00" || lines[i] == "1.00 2.00" ||
                lines[i] == "0.00 2.00")
        << lines[i];
}

TEST(XClipper, SetVectorOfAPolygonWithAHole) {
  auto object = PolygonObject({Square(0, 0, 4, 4).Points, Square(1, 1, 3, 3).Points});
  XClipper clipper(100, false);
  ASSERT_TRUE(clipper.SetVector(object.get()));
  ASSERT_EQ(clipper.Solution().size(), 2u);
  // The outer ring counts -16 and the hole +4, so the sum is -12. A hole with the outer ring's
  // sign would give -20.
  EXPECT_DOUBLE_EQ(clipper.Area(), -12.0);
  std::ostringstream out;
  ASSERT_TRUE(clipper.WriteTxt(out));
  // "", then the outer block (x, y, 3, three steps), "1", then the hole's block.
  const std::vector<std::string> w = Split(out.str(), '\t');
  // 20 words are the empty one, 3 + 6 for the outer block, the "1", and 3 + 6 for the hole. The
  // second block thus starts at word 11.
  ASSERT_EQ(w.size(), 20u) << out.str();
  EXPECT_EQ(w[0], "");
  EXPECT_EQ(w[3], "3");
  EXPECT_EQ(w[10], "1");
  EXPECT_EQ(w[13], "3");
  for (int i : {1, 2}) EXPECT_TRUE(w[i] == "0.00" || w[i] == "4.00") << w[i];
  for (int i : {11, 12}) EXPECT_TRUE(w[i] == "1.00" || w[i] == "3.00") << w[i];

  XGeoMemLine3D line;
  line.AddPt(0, 0, 0);
  line.AddPt(1, 1, 0);
  EXPECT_FALSE(clipper.SetVector(&line));
  // A refused object also empties the solution, so the polygon loaded before doesn't survive the
  // failure.
  EXPECT_TRUE(clipper.Solution().empty());
  EXPECT_FALSE(clipper.SetVector(nullptr));
}

TEST(XClipper, CombineTwoInstances) {
  XClipper a(100, false), b(100, false);
  a.Union(Square(0, 0, 1, 1));
  b.Union(Square(5, 5, 6, 6));
  a.Combine(b, XClipper::ClipUnion);
  EXPECT_EQ(a.Solution().size(), 2u);
  EXPECT_DOUBLE_EQ(a.Area(), -2.0);
  // b has to stay as it was, since it is the operand of the next Combine as well.
  EXPECT_EQ(b.Solution().size(), 1u);  // unchanged
  XClipper c(100, false);
  c.Union(Square(0, 0, 1, 1));
  c.Combine(b, XClipper::ClipIntersection);
  std::ostringstream out;
  ASSERT_TRUE(c.WriteMif(out));
  // An empty result is still written successfully, as a region with no rings.
  EXPECT_EQ(out.str(), "REGION 0\n");
}

TEST(XClipper, OffsetChangesTheSolutionOnly) {
  XClipper clipper(100, false);
  clipper.Union(Square(0, 0, 1, 1));
  clipper.Offset(1);
  // Moving a unit square outwards by 1 adds 4 for the sides and a quarter disc at each corner, pi
  // in all. The tolerance covers arcs made of short segments on a 0.01 grid.
  EXPECT_NEAR(clipper.Area(), -(5 + M_PI), 0.02);
  for (const ClipperLib::Path& p : clipper.Solution()) EXPECT_LT(ClipperLib::Area(p), 0);
  // The next operation starts from the result before the offset.
  clipper.Union(Square(2, 0, 3, 1));
  // Two separate unit squares give 2. Had the union started from the offset ring, which reaches
  // from -1 to 2, the area would be above 9.
  EXPECT_DOUBLE_EQ(clipper.Area(), -2.0);
  // A hole of an offset result keeps the holes' orientation.
  XClipper framed(100, false);
  framed.Union(Square(0, 0, 10, 10));
  framed.Difference(Square(3, 3, 7, 7));
  framed.Offset(-0.5);
  // The frame shrinks from both sides: the outer ring goes to 0.5..9.5 and the hole widens to
  // 2.5..7.5, so two rings remain and exactly one is negative.
  ASSERT_EQ(framed.Solution().size(), 2u);
  int negative = 0;
  for (const ClipperLib::Path& p : framed.Solution()) negative += ClipperLib::Area(p) < 0;
  EXPECT_EQ(negative, 1);
}

TEST(XClipper, LargeScalesKeepTheirResolution) {
  XClipper degrees(10000000, false);
  degrees.Union(Square(2.1234567, 48.5, 3.1234567, 49.5));
  // At this scale the seven decimals fit the grid exactly, so no rounding error is left in the
  // area beyond that of doubles.
  EXPECT_NEAR(degrees.Area(), -1.0, 1e-12);
  std::ostringstream out;
  degrees.WriteMif(out);
  EXPECT_NE(out.str().find("2.1234567 48.5000000"), std::string::npos) << out.str();
  // The area's unit square is a 64-bit product.
  XClipper fine(100000, false);
  // 100000 squared is 10^10, more than a 32-bit integer holds.
  fine.Union(Square(0, 0, 1, 1));
  EXPECT_DOUBLE_EQ(fine.Area(), -1.0);
}

TEST(XClipper, CoordinatesTheLibraryCannotHoldChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double bad : {nan, 1e300, -1e300, std::numeric_limits<double>::infinity()}) {
    XClipper clipper(100, false);
    clipper.Union(Square(0, 0, 1, 1));
    XPolygone2D ring = Square(0, 0, 2, 2);
    // Only one coordinate is bad. Dropping just that vertex would leave a triangle of area 2 that
    // covers the unit square, and the union would change the area, so the whole ring has to be
    // refused.
    ring.Points[2].X = bad;
    EXPECT_NO_THROW(clipper.Union(ring));
    EXPECT_NO_THROW(clipper.Xor(ring));
    EXPECT_NO_THROW(clipper.Difference(ring));
    EXPECT_NO_THROW(clipper.Intersection(ring));
    EXPECT_DOUBLE_EQ(clipper.Area(), -1.0);
    EXPECT_NO_THROW(clipper.Offset(bad));
    EXPECT_DOUBLE_EQ(clipper.Area(), -1.0);
    auto object = PolygonObject({ring.Points});
    EXPECT_FALSE(clipper.SetVector(object.get()));
    // Unlike the operations above, which keep the old solution, a failed SetVector leaves none.
    EXPECT_TRUE(clipper.Solution().empty());
  }
}

// Many overlapping polygons, some with holes, merged as the class-merging tool does.
const char* kUnionScript = R"PY(
import sys
from shapely.geometry import Polygon
from shapely.ops import unary_union
polygons = []
for line in open(sys.argv[1]):
    w = line.split()
    n = int(w[1])
    v = [float(x) for x in w[2:2 + 2 * n]]
    ring = list(zip(v[0::2], v[1::2]))
    if w[0] == 'P':
        polygons.append([ring])
    else:
        polygons[-1].append(ring)
print('%.17g' % unary_union([Polygon(p[0], p[1:]) for p in polygons]).area)
)PY";

TEST(XClipper, MergedAreaAgreesWithGeos) {
  VTEST_REQUIRE_PYTHON_MODULE("shapely");
  // A fixed seed gives the same polygons on each run, so a failure can be repeated.
  std::mt19937_64 rng(52106);
  std::uniform_real_distribution<double> shift(0.0, 900.0);
  XClipper object(100, false), merged(100, false);
  std::ostringstream data;
  double perimeters = 0;
  for (int i = 0; i < 2000; ++i) {
    std::vector<Ring> rings = atest::RandomStarPolygon(rng, 40);
    const double dx = shift(rng), dy = shift(rng);
    for (Ring& r : rings) {
      // P opens a new polygon in the script and H adds a ring to the last one, so the outer ring
      // has to be written first.
      data << (&r == &rings[0] ? "P " : "H ") << r.size();
      for (XPt2D& p : r) {
        // The shift is stored back into the ring, so the text file and the polygon object get the
        // same coordinates.
        p = XPt2D(p.X + dx, p.Y + dy);
        data << ' ' << atest::Full(p.X) << ' ' << atest::Full(p.Y);
      }
      data << '\n';
      for (size_t k = 0; k < r.size(); ++k) perimeters += Dist(r[k], r[(k + 1) % r.size()]);
    }
    auto polygon = PolygonObject(rings);
    ASSERT_TRUE(object.SetVector(polygon.get()));
    merged.Combine(object, XClipper::ClipUnion);
  }
  vtest::TempDir dir;
  ASSERT_TRUE(vtest::WriteFile(dir.File("polygons.txt"), data.str()));
  bool ok = false;
  const std::string out = atest::RunPython(kUnionScript, {dir.File("polygons.txt")}, ok);
  ASSERT_TRUE(ok);
  const double geos = std::stod(out);
  // Rounding to 0.01 moves a vertex by at most 0.005 on each axis, about 0.0071 in all, so the
  // area changes by less than the outline's length times 0.01. Outlines buried inside the union
  // are counted too, which leaves room for rounded intersection points.
  EXPECT_NEAR(std::fabs(merged.Area()), geos, perimeters / 100);
  EXPECT_LT(merged.Area(), 0);
}

}  // namespace
