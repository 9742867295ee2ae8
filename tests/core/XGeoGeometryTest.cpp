// The geometry classes: kinds, accessors, load state and the hit tests that differ by
// kind of geometry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "XGeoFixtures.h"
#include "XGeoLabel.h"
#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

// The rows list what each kind must answer before it has been given any geometry. A new simple
// line or polygon already counts one part, while the multi-part kinds count 0 until they receive a
// part list.
TEST(XGeoGeometry, KindsOfTheClassTree) {
  struct Case {
    std::unique_ptr<XGeoVector> object;
    int type;
    bool is3D, closed;
    uint32_t parts;
    uint16_t importance;
  };
  Case cases[] = {
      {std::make_unique<XGeoPoint2D>(), 1, false, false, 0, 1},
      {std::make_unique<XGeoPoint3D>(), 2, true, false, 0, 1},
      {std::make_unique<XGeoMPoint2D>(), 3, false, false, 0, 1},
      {std::make_unique<XGeoMPoint3D>(), 4, true, false, 0, 1},
      {std::make_unique<XGeoLine2D>(), 5, false, false, 1, 10},
      {std::make_unique<XGeoLine3D>(), 6, true, false, 1, 10},
      {std::make_unique<XGeoMLine2D>(), 7, false, false, 0, 10},
      {std::make_unique<XGeoMLine3D>(), 8, true, false, 0, 10},
      {std::make_unique<XGeoPoly2D>(), 9, false, true, 1, 10},
      {std::make_unique<XGeoPoly3D>(), 10, true, true, 1, 10},
      {std::make_unique<XGeoMPoly2D>(), 11, false, true, 0, 10},
      {std::make_unique<XGeoMPoly3D>(), 12, true, true, 0, 10},
      {std::make_unique<XGeoLabel>(), 1, false, false, 0, 0},
  };
  // Rows are taken by reference because each owns its object through a unique_ptr, which cannot be
  // copied.
  for (const Case& c : cases) {
    // Adds the type number to failure messages. The 2D point and the label both report 1, so a
    // trace of 1 can mean either row.
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.object->TypeVector(), c.type);
    EXPECT_EQ(c.object->Is3D(), c.is3D);
    EXPECT_EQ(c.object->IsClosed(), c.closed);
    EXPECT_EQ(c.object->NbPart(), c.parts);
    EXPECT_EQ(c.object->Importance(), c.importance);
    EXPECT_EQ(c.object->State, 22u);
    EXPECT_EQ(c.object->Pts(), nullptr);
    EXPECT_EQ(c.object->Parts(), nullptr);
    EXPECT_EQ(c.object->ZRange(), nullptr);
    // Types 1 and 2, the label among them, need no load, so both calls succeed at once. From type
    // 3 up an object without geometry is not loaded, and asking for a load must fail.
    const bool point = c.type <= 2;
    EXPECT_EQ(c.object->IsLoaded(), point);
    EXPECT_EQ(c.object->LoadGeom(), point);
  }
}

// With no vertices even index 0 is out of range. The accessors must answer -1e38, the "no value"
// number, instead of reading an array that does not exist.
TEST(XGeoGeometry, NewLine3DHoldsNothing) {
  XGeoLine3D line;
  EXPECT_EQ(line.NbPt(), 0u);
  EXPECT_EQ(line.Pt(0).X, -1e38);
  EXPECT_EQ(line.Pt(0).Y, -1e38);
  EXPECT_EQ(line.Z(0), -1e38);
  EXPECT_EQ(line.ZMin(), -1e38);
  EXPECT_FALSE(line.IsLoaded());
  EXPECT_FALSE(line.LoadGeom());
}

TEST(XGeoGeometry, PointsKeepTheirPositionInTheFrame) {
  XGeoPoint2D p;
  // A point has no vertex array: its position is the frame itself, with minimum and maximum equal
  // on both axes. That is why Pts() stays null below although NbPt() is 1.
  p.Bounds = XFrame(3, 4, 3, 4);
  EXPECT_EQ(p.NbPt(), 1u);
  // Index 7 is far past the only vertex and still returns the position.
  EXPECT_EQ(p.Pt(7), XPt2D(3, 4));
  EXPECT_EQ(p.Z(0), -1e38);
  EXPECT_EQ(p.Pts(), nullptr);
  EXPECT_EQ(p.Rotation(), 0);
  EXPECT_FALSE(p.IsTiePoint());
  EXPECT_EQ(p.TiePoint(), XPt3D(0, 0, 0));
  // The click test is the square around the point.
  EXPECT_TRUE(p.IsNear(XPt2D(3.9, 4.9), 1));
  // Here x is off by 1.1, more than the tolerance of 1. The hit above is off by 0.9 on both axes,
  // about 1.27 in a straight line, so a circular test would have refused it.
  EXPECT_FALSE(p.IsNear(XPt2D(4.1, 4), 1));

  XGeoPoint3D q;
  q.Bounds = XFrame(3, 4, 3, 4);
  // The single height serves every index asked for and both ends of the Z range. A 3D point whose
  // height was never set reports -1e38.
  q.PointZ = 12.5;
  EXPECT_EQ(q.Z(0), 12.5);
  EXPECT_EQ(q.Z(99), 12.5);
  EXPECT_EQ(q.ZMin(), 12.5);
  EXPECT_EQ(q.ZMax(), 12.5);
  EXPECT_EQ(XGeoPoint3D().ZMin(), -1e38);
}

TEST(XGeoGeometry, PointsMeetFramesWithAMargin) {
  const XFrame f(0, 0, 100, 100);
  struct Case {
    double x, y;
    bool expected;
  };
  // For this frame, 100 units wide, the margin reaches at least 5 units and stops before 5.5: 105
  // and -5 still meet it, 105.5 and 106 do not.
  const Case cases[] = {{105, 50, true}, {106, 50, false}, {-5, -5, true}, {50, 105.5, false}};
  for (const Case& c : cases) {
    XGeoPoint2D p;
    p.Bounds = XFrame(c.x, c.y, c.x, c.y);
    EXPECT_EQ(p.Intersect(f), c.expected) << c.x << " " << c.y;
  }
  // Multipoints share the widened test.
  XTestMPoint3D m({XPt3D(104, 104, 0), XPt3D(110, 110, 0)});
  EXPECT_TRUE(m.Intersect(f));
  // Only the frame is moved; the vertex at (104, 104) stays where it was. The answer turns false
  // because Intersect looks at Bounds and not at the vertices.
  m.Bounds = XFrame(106, 106, 110, 110);
  EXPECT_FALSE(m.Intersect(f));
}

TEST(XGeoGeometry, PointNameAndImportanceFromAttributes) {
  struct Case {
    std::vector<std::string> attributes;
    std::string name;
    uint16_t importance;
  };
  // Attributes alternate name and value. Names match in any letter case but only as a whole, so
  // "nom_long" gives no name, and the first match in list order wins: "Paris" in the first row,
  // "Lutece" in the second. An importance that is empty or not a number falls back to 1, while
  // leading blanks are skipped.
  const Case cases[] = {
      {{"ID", "1", "NoM", "Paris", "Toponyme", "Lutece"}, "Paris", 1},
      {{"TOPONYME", "Lutece", "name", "Paris", "Importance", "3"}, "Lutece", 3},
      {{"nom_long", "x", "IMPORTANCE", ""}, "", 1},
      {{"importance", "abc"}, "", 1},
      {{"importance", " 12"}, "", 12},
      {{}, "", 1},
  };
  for (const Case& c : cases) {
    XAttrPoint<> p(0, 0, c.attributes);
    EXPECT_EQ(p.Name(), c.name);
    EXPECT_EQ(p.Importance(), c.importance);
  }
  XAttrPoint<> unread(0, 0);
  unread.hasAttributes = false;
  EXPECT_EQ(unread.Name(), "");
  EXPECT_EQ(unread.Importance(), 1);
  EXPECT_EQ(XGeoLine2D().Importance(), 10);
  EXPECT_EQ(XGeoMPoly3D().Importance(), 10);
}

TEST(XGeoGeometry, LabelAnswersItsOwnFields) {
  XGeoLabel label;
  label.Bounds = XFrame(5, 6, 5, 6);
  EXPECT_EQ(label.Importance(), 0);
  EXPECT_EQ(label.Rotation(), 0);
  label.SetName("Mont Aiguille");
  label.LabelImportance = 3;
  label.LabelRotation = 45;
  EXPECT_EQ(label.Name(), "Mont Aiguille");
  EXPECT_EQ(label.Importance(), 3);
  EXPECT_EQ(label.Rotation(), 45);
  // Old entries are put in on purpose: ReadAttributes must replace the list, not append to it. The
  // label builds its two pairs from its own fields, the importance written as text.
  std::vector<std::string> list = {"old", "values", "here"};
  EXPECT_TRUE(label.ReadAttributes(list));
  EXPECT_EQ(list, (std::vector<std::string>{"Nom", "Mont Aiguille", "Importance", "3"}));
  // With true as second argument the lookup ignores letter case, so "importance" finds the entry
  // stored as "Importance".
  EXPECT_EQ(label.FindAttribute("importance", true), "3");
}

TEST(XGeoGeometry, AccessorsWhileLoadedAndAfterUnload) {
  // Four vertices in two parts, starting at vertices 0 and 2. Valid vertex indexes are 0 to 3, so
  // index 4 below is the first one out of range.
  XTestMLine3D line({XPt3D(0, 0, 5), XPt3D(1, 0, 9), XPt3D(2, 0, 7), XPt3D(3, 0, 1)}, {0, 2});
  EXPECT_EQ(line.ZMin(), -1e38);
  ASSERT_TRUE(line.LoadGeom());
  EXPECT_EQ(line.Pt(2), XPt2D(2, 0));
  EXPECT_EQ(line.Pt(4).X, -1e38);
  EXPECT_EQ(line.Z(1), 9);
  EXPECT_EQ(line.Z(4), -1e38);
  EXPECT_EQ(line.Part(1), 2);
  EXPECT_EQ(line.Part(2), 0);  // Part(PartCount)
  // An index outside the part list gives 0, which is also where the first part starts. The value
  // alone cannot reveal a bad index; compare with NbPart() first.
  EXPECT_EQ(line.Part(-1), 0);
  // The lowest and highest heights are the last and second of 5, 9, 7, 1, so the range has to come
  // from all vertices and not from the two ends.
  EXPECT_EQ(line.ZMin(), 1);
  EXPECT_EQ(line.ZMax(), 9);
  EXPECT_NE(line.Parts(), nullptr);

  struct Object {
    XGeoVector* v;
    uint32_t pts, parts;
  };
  XTestMPoint3D points({XPt3D(0, 0, 1), XPt3D(1, 1, 2)});
  XTestLine3D simple({XPt3D(0, 0, 1), XPt3D(1, 1, 2), XPt3D(2, 1, 3)});
  // The line arrives still loaded from the checks above, so its first LoadGeom repeats a load.
  // After Unload the arrays and the Z range are gone, but the vertex and part counts must remain.
  for (const Object& o : {Object{&line, 4, 2}, Object{&points, 2, 0}, Object{&simple, 3, 1}}) {
    // Repeated cycles hold nothing beyond the loaded arrays (the leak checker tells).
    for (int cycle = 0; cycle < 3; ++cycle) {
      ASSERT_TRUE(o.v->LoadGeom());
      EXPECT_NE(o.v->ZRange(), nullptr);
      o.v->Unload();
    }
    EXPECT_FALSE(o.v->IsLoaded());
    EXPECT_EQ(o.v->Pts(), nullptr);
    EXPECT_EQ(o.v->Zs(), nullptr);
    EXPECT_EQ(o.v->ZRange(), nullptr);
    EXPECT_EQ(o.v->ZMin(), -1e38);
    EXPECT_EQ(o.v->ZMax(), -1e38);
    EXPECT_EQ(o.v->NbPt(), o.pts);
    EXPECT_EQ(o.v->NbPart(), o.parts);
  }
  // Destroying a loaded object frees its arrays too.
  auto loaded = std::make_unique<XTestMPoly3D>(
      std::vector<XPt3D>{XPt3D(0, 0, 0), XPt3D(0, 1, 0), XPt3D(1, 1, 0), XPt3D(0, 0, 0)});
  ASSERT_TRUE(loaded->LoadGeom());
}

TEST(XGeoGeometry, SegmentHitTest) {
  XTestLine2D line({P2(0, 0), P2(10, 0)});
  struct Case {
    double x, y;
    bool expected;
  };
  // With d = 1 the accepted area is the closed box from -1 to 11 in x and -1 to 1 in y. Its corner
  // (11, 1) is a hit although it lies about 1.41 from the end of the segment.
  const Case cases[] = {
      {5, 0.5, true},   {5, 1.5, false}, {10.8, 0.8, true},  // square corner of the box
      {-1.5, 0, false}, {5, 1.0, true},                      // exactly d counts as near
      {5, -1.0, true},  {11, 1, true},   {11.01, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(line.IsNear(XPt2D(c.x, c.y), 1), c.expected) << c.x << " " << c.y;

  // A zero-length segment is skipped.
  XTestLine2D dot({P2(3, 3), P2(3, 3)});
  // Even a click exactly on the doubled vertex misses, since no segment is left to test.
  EXPECT_FALSE(dot.IsNear(XPt2D(3, 3), 1));
}

TEST(XGeoGeometry, MultiPartLineHasNoSegmentAcrossTheGap) {
  XTestMLine2D line({P2(0, 0), P2(4, 0), P2(6, 0), P2(10, 0)}, {0, 2});
  // (5, 0) is 1 away from both parts, beyond the 0.5 allowed. It could only be hit by a segment
  // from vertex 1 to vertex 2, which belong to different parts.
  EXPECT_FALSE(line.IsNear(XPt2D(5, 0), 0.5));
  EXPECT_TRUE(line.IsNear(XPt2D(4.4, 0), 0.5));
  EXPECT_TRUE(line.IsNear(XPt2D(8, 0.2), 0.5));
  // A plain line over the same vertices joins them.
  XTestLine2D joined({P2(0, 0), P2(4, 0), P2(6, 0), P2(10, 0)});
  EXPECT_TRUE(joined.IsNear(XPt2D(5, 0), 0.5));
}

TEST(XGeoGeometry, MultipointHitAndFrameTests) {
  XTestMPoint3D m({XPt3D(0, 0, 1), XPt3D(10, 10, 2)});
  EXPECT_TRUE(m.IsNear(XPt2D(11, 10), 1));       // distance exactly 1
  // Off by 0.8 on both axes is about 1.13 in a straight line. Multipoints measure that distance,
  // unlike the square used for a single point.
  EXPECT_FALSE(m.IsNear(XPt2D(10.8, 10.8), 1));  // within the box, not the distance
  EXPECT_FALSE(m.IsNear(XPt2D(5, 5), 1));
  // Clears the load counter so that it shows the next call alone. A frame around the whole
  // multipoint is answered from the bounds, without loading.
  m.ResetCounts();
  EXPECT_TRUE(m.IntersectFrame(XFrame(-1, -1, 11, 11)));  // frame inside
  EXPECT_EQ(m.loads, 0);
  EXPECT_TRUE(m.IntersectFrame(XFrame(9, 9, 20, 20)));
  // This frame overlaps the bounds, 0 to 10, but holds neither point, so the vertices have to
  // decide.
  EXPECT_FALSE(m.IntersectFrame(XFrame(2, 2, 8, 8)));
  // When the geometry cannot be loaded both tests answer false, even for the frame that was met
  // two lines earlier.
  m.failLoad = true;
  EXPECT_FALSE(m.IntersectFrame(XFrame(9, 9, 20, 20)));
  EXPECT_FALSE(m.IsNear(XPt2D(0, 0), 1));
}

TEST(XGeoGeometry, SurfacesAreHitInsideOnly) {
  XTestPoly2D square({P2(0, 0), P2(0, 10), P2(10, 10), P2(10, 0), P2(0, 0)});
  EXPECT_TRUE(square.IsNear(XPt2D(5, 5), 0.1));
  // The click is 0.05 outside the edge and the tolerance is 0.1, yet it misses: the distance plays
  // no part for surfaces.
  EXPECT_FALSE(square.IsNear(XPt2D(10.05, 5), 0.1));  // near the outline, outside
  // The second part, from vertex 5, is the hole from 4 to 6. Both rings repeat their first vertex
  // at the end, and they run in opposite directions.
  XTestMPoly3D holed(
      {XPt3D(0, 0, 0), XPt3D(0, 10, 0), XPt3D(10, 10, 0), XPt3D(10, 0, 0), XPt3D(0, 0, 0),
       XPt3D(4, 4, 0), XPt3D(6, 4, 0), XPt3D(6, 6, 0), XPt3D(4, 6, 0), XPt3D(4, 4, 0)},
      {0, 5});
  EXPECT_TRUE(holed.IsNear(XPt2D(2, 2), 0.1));
  EXPECT_FALSE(holed.IsNear(XPt2D(5, 5), 0.1));  // in the hole
}
