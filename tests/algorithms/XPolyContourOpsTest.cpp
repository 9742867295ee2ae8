// Operations and measures of polygon contours: building from a surface object,
// containment, equality, copies, the sort by area, the difference's direction and the
// frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AlgoTestTools.h"
#include "XGeoMem.h"
#include "XPolyContour.h"
#include "XPolygone2D.h"

namespace {

using atest::Ring;

// The operations take an XPolygone2D, so this wraps a plain vertex list into one.
XPolygone2D MakeRing(const Ring& points) {
  XPolygone2D r;
  r.Points = points;
  return r;
}

Ring Square(double x0, double y0, double x1, double y1) {
  return {XPt2D(x0, y0), XPt2D(x1, y0), XPt2D(x1, y1), XPt2D(x0, y1)};
}

Ring Reversed(Ring r) { return Ring(r.rbegin(), r.rend()); }

// A polygon object of two parts, each closed by its first vertex.
std::unique_ptr<XGeoMemMPoly2D> TwoPartObject(const Ring& a, const Ring& b) {
  auto object = std::make_unique<XGeoMemMPoly2D>();
  // One extra vertex per part for the repeated first one: two squares need 4 + 4 + 2 = 10.
  const int32_t n = static_cast<int32_t>(a.size() + b.size() + 2);
  EXPECT_TRUE(object->Alloc(2, n));
  uint32_t k = 0;
  for (const Ring* ring : {&a, &b}) {
    // k runs on across both parts, so at this point it is the index of the part's first vertex: 0,
    // then 5 for two squares.
    object->SetPart(static_cast<int32_t>(k), ring == &a ? 0 : 1);
    for (const XPt2D& p : *ring) object->SetPt(p.X, p.Y, k++);
    object->SetPt((*ring)[0].X, (*ring)[0].Y, k++);
  }
  return object;
}

// A surface whose geometry cannot be read.
class Unreadable : public XGeoMPoly2D {
 public:
  // The counts describe a filled surface of one part, so they give no hint of the trouble; it
  // shows when LoadGeom() is called.
  Unreadable() {
    PtCount = 4;
    PartCount = 1;
  }
  bool LoadGeom() override { return false; }
};

TEST(XPolyContourOps, SetVectorFlagsTheInnerRingWhateverTheOrientations) {
  const Ring outer = Square(0, 0, 4, 4);
  const Ring inner = Square(1, 1, 3, 3);
  // Bit 0 reverses the outer ring and bit 1 the inner one, so 0 to 3 covers the four combinations.
  for (int orientation = 0; orientation < 4; ++orientation) {
    SCOPED_TRACE(orientation);
    const Ring a = (orientation & 1) ? Reversed(outer) : outer;
    const Ring b = (orientation & 2) ? Reversed(inner) : inner;
    auto object = TwoPartObject(a, b);
    XPolyContour p;
    ASSERT_TRUE(p.SetVector(object.get()));
    ASSERT_EQ(p.NbContour(), 2u);
    // The inner ring comes out first although it was given second, with a negative area for a
    // hole. The net area is 16 - 4 = 12.
    EXPECT_EQ(p.HoleValue(0), 1);
    EXPECT_EQ(p.ContourArea(0), -4.0);
    EXPECT_EQ(p.HoleValue(1), 0);
    EXPECT_EQ(p.ContourArea(1), 16.0);
    EXPECT_EQ(p.Area(), 12.0);
  }
}

TEST(XPolyContourOps, SetVectorRefusesWhatIsNotAReadableSurface) {
  XGeoMemLine3D line;
  line.AddPt(0, 0, 0);
  line.AddPt(1, 0, 0);
  line.AddPt(1, 1, 0);
  Unreadable unreadable;
  // The line has three vertices, enough for a ring, but is not a surface.
  XGeoVector* objects[] = {nullptr, &line, &unreadable};
  for (XGeoVector* object : objects) {
    // Starts with one contour, so the count of 0 below shows that a refusal also empties the
    // polygon.
    XPolyContour p = atest::MakePolygon({Square(0, 0, 1, 1)});
    EXPECT_FALSE(p.SetVector(object));
    EXPECT_EQ(p.NbContour(), 0u);
  }
}

TEST(XPolyContourOps, ContainsSquareAndRing) {
  XPolyContour p;
  p.Union(MakeRing(Square(0, 0, 10, 10)));
  p.Difference(MakeRing(Square(6, 6, 8, 8)));
  // The second argument is half the side: this square spans 1 to 3 on both axes. Around (1,5) it
  // spans 0 to 2 in x and touches the outline at x = 0, which still counts as contained.
  EXPECT_TRUE(p.ContainsSquare(XPt2D(2, 2), 1));
  EXPECT_TRUE(p.ContainsSquare(XPt2D(1, 5), 1));     // touches the outline inside
  EXPECT_FALSE(p.ContainsSquare(XPt2D(9.5, 2), 1));  // crosses the outline
  // Spans 3.5 to 6.5 on both axes, so its corner reaches half a unit into the hole that starts at
  // (6,6).
  EXPECT_FALSE(p.ContainsSquare(XPt2D(5, 5), 1.5));  // overlaps the hole
  EXPECT_FALSE(p.ContainsSquare(XPt2D(20, 20), 1));
  EXPECT_TRUE(p.Contains(MakeRing(Square(1, 1, 3, 3))));     // inside
  EXPECT_TRUE(p.Contains(MakeRing(Square(0, 1, 3, 3))));     // touches the outline inside
  EXPECT_FALSE(p.Contains(MakeRing(Square(12, 1, 13, 3))));  // outside
}

TEST(XPolyContourOps, EqualityAndCopies) {
  const XPolyContour a = atest::MakePolygon({Square(0, 0, 2, 2)});
  // The same ring in the same direction from another start vertex: equality is about the region,
  // unlike a comparison vertex by vertex.
  const XPolyContour rotated =
      atest::MakePolygon({{XPt2D(2, 2), XPt2D(0, 2), XPt2D(0, 0), XPt2D(2, 0)}});
  // Same shape and same area, moved by half a unit, so comparing areas would not be enough to tell
  // it apart.
  const XPolyContour shifted = atest::MakePolygon({Square(0.5, 0, 2.5, 2)});
  EXPECT_TRUE(a == rotated);
  EXPECT_FALSE(a != rotated);
  EXPECT_FALSE(a == shifted);
  EXPECT_TRUE(a != shifted);

  const XPolyContour withSliver =
      atest::MakePolygon({Square(0, 0, 1, 1), {XPt2D(5, 5), XPt2D(6, 6)}});
  const XPolyContour copy(withSliver);
  ASSERT_EQ(copy.NbContour(), 1u);
  EXPECT_EQ(copy.Area(), 1.0);
  XPolyContour assigned;
  assigned = withSliver;
  EXPECT_EQ(assigned.NbContour(), 1u);
  // Assignment to itself must not clear the contours before they are read.
  assigned = assigned;
  EXPECT_EQ(assigned.NbContour(), 1u);
}

// Square() runs anticlockwise (negative area), as the sweep's holes do.
TEST(XPolyContourOps, SortByAreaPutsTheOuterContourFirstThenTheSmallerHole) {
  // The hole values 1, 2 and 3 act as labels: they show that each value moves with its contour.
  XPolyContour p;
  p.AddContour(Square(1, 1, 3, 3), 1);              // -4
  p.AddContour(Square(5, 5, 6, 6), 2);              // -1
  p.AddContour(Reversed(Square(0, 0, 10, 10)), 0);  // +100
  p.AddContour(Square(7, 7, 8, 8), 3);              // -1, after the other one
  p.SortByArea();
  const std::vector<double> areas = {p.ContourArea(0), p.ContourArea(1), p.ContourArea(2),
                                     p.ContourArea(3)};
  // Descending signed area, so among holes the smallest comes first. The two of -1 keep the order
  // in which they were added, which the hole values 2 and 3 below confirm.
  EXPECT_EQ(areas, (std::vector<double>{100, -1, -1, -4}));
  const std::vector<int32_t> holes = {p.HoleValue(0), p.HoleValue(1), p.HoleValue(2),
                                      p.HoleValue(3)};
  EXPECT_EQ(holes, (std::vector<int32_t>{0, 2, 3, 1}));
}

TEST(XPolyContourOps, DifferenceIsThisMinusTheRing) {
  XPolyContour p;
  p.Union(MakeRing(Square(0, 0, 2, 2)));
  p.Difference(MakeRing(Square(1, 1, 3, 3)));
  EXPECT_EQ(p.Area(), 3.0);
  // The area alone cannot tell the direction, as the ring minus this polygon is 3 too. The frame
  // can: what is left of this square starts at Xmin 0, what is left of the ring would start at 1.
  const XFrame f = p.Frame();
  EXPECT_EQ(f.Xmin, 0);
  EXPECT_EQ(f.Xmax, 2);
  EXPECT_EQ(f.Ymax, 2);
  // A ring without points is the empty set, so the intersection leaves no contour.
  p.Intersection(XPolygone2D());
  EXPECT_EQ(p.NbContour(), 0u);
}

TEST(XPolyContourOps, FrameSkipsContoursWithoutVertices) {
  XPolyContour p;
  XFrame f = p.Frame();
  // A polygon without contours has a frame of zeros.
  EXPECT_TRUE(f.Xmin == 0 && f.Ymin == 0 && f.Xmax == 0 && f.Ymax == 0);
  // The first contour is empty, so the bounds have to start from the first vertex found later.
  // Over (0,0), (3,-1) and (-2,5) they are -2 to 3 in x and -1 to 5 in y.
  p.AddContour({}, 0);
  p.AddContour({XPt2D(0, 0), XPt2D(3, -1)}, 0);
  p.AddContour({}, 0);
  p.AddContour({XPt2D(-2, 5)}, 0);
  f = p.Frame();
  EXPECT_EQ(f.Xmin, -2);
  EXPECT_EQ(f.Ymin, -1);
  EXPECT_EQ(f.Xmax, 3);
  EXPECT_EQ(f.Ymax, 5);
}

}  // namespace
