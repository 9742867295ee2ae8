/*
 * Tests the object that ties layers, classes and sources (XGeoMap) together. Cases mostly build
 * the same structure: AddClass makes the layer and class, AddPoint or AddTo puts an object in both
 * a source and a class, and AddMap hands the source to the base. Classes are seen in two ways:
 * through Layers, in creation order, and through a drawing order that a class joins at SortClass.
 * Removal cases count live stub objects to prove what was deleted, while the queries switch flags
 * on objects, classes and layers. Results are compared as ordered pointer lists, so the order of
 * the set-up lines matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoFixtures.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoStub.h"

namespace {

// The returned pointer lets a test set fields on the object or look for it in results. No test
// deletes it: it goes with its source.
XStubVector* AddPoint(XGeoMap* map, XGeoClass* cls, double x = 0, double y = 0) {
  return AddTo(map, cls, new XStubVector(x, y));
}

// A source holding only its frame and Z range.
XGeoMap* FramedMap(const XFrame& frame, double zmin = XGEO_NO_DATA, double zmax = XGEO_NO_DATA) {
  // The fields are written directly, so frame and Z range rules can be tested without any object
  // behind them. XGEO_NO_DATA stands for a source without heights.
  XGeoMap* map = new XGeoMap("framed");
  map->Bounds = frame;
  map->MinZ = zmin;
  map->MaxZ = zmax;
  return map;
}

// Goes through NbClass and Class, which answer from the sorted list, so a class added since the
// last SortClass is missing from the result.
std::vector<std::string> DrawingOrder(const XGeoBase& base) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < base.NbClass(); ++i) names.push_back(base.Class(i)->Name());
  return names;
}

// L1 holds A (zorder 5) and B (0); L2 holds C (0) and D (4294967295).
void AddFourClasses(XGeoBase& base) {
  base.AddClass("L1", "A")->ClassRepres.zorder = 5;
  base.AddClass("L1", "B")->ClassRepres.zorder = 0;
  base.AddClass("L2", "C")->ClassRepres.zorder = 0;
  // The largest 32-bit unsigned value has to sort last. A comparison made on signed numbers would
  // see -1 and draw D first.
  base.AddClass("L2", "D")->ClassRepres.zorder = 4294967295u;
}

using Names = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------------------------
// Classes, layers and drawing order

TEST(XGeoBase, NewBase) {
  XGeoBase base;
  EXPECT_EQ(base.ObjectType(), 0);
  EXPECT_EQ(base.State, 0x16u);
  EXPECT_EQ(base.Name(), "");
  EXPECT_TRUE(base.Frame().Equal(XFrame()));
  EXPECT_EQ(base.MinZ, XGEO_NO_DATA);
  EXPECT_EQ(base.MaxZ, XGEO_NO_DATA);
  EXPECT_EQ(base.ZMin(), XGEO_NO_DATA);
  EXPECT_EQ(base.UpdateCount.load(), 0u);
  EXPECT_EQ(base.NbClass(), 0u);
  // An index past the end answers null. On an empty base even 0 is past the end.
  EXPECT_EQ(base.Class(0), nullptr);
  base.Clear();  // harmless on an empty base
  EXPECT_TRUE(base.Layers.empty());
}

TEST(XGeoBase, AddAndFindByName) {
  XGeoBase base;
  XGeoClass* a = base.AddClass("Routes", "A");
  // AddClass looks the pair up before creating anything, so a repeated call returns the same
  // class. The key is layer plus class name: "A" under "Rail" is a class of its own.
  EXPECT_EQ(base.AddClass("Routes", "A"), a);
  XGeoClass* lower = base.AddClass("Routes", "a");  // letter case counts
  EXPECT_NE(lower, a);
  XGeoClass* rail = base.AddClass("Rail", "A");
  ASSERT_EQ(base.Layers.size(), 2u);
  EXPECT_EQ(base.Layers[1]->Name(), "Rail");
  EXPECT_EQ(base.AddLayer("Routes"), base.Layers[0]);
  EXPECT_EQ(a->OwnerLayer, base.Layers[0]);

  EXPECT_EQ(base.FindLayer("Rail"), base.Layers[1]);
  EXPECT_EQ(base.FindLayer("rail"), nullptr);
  EXPECT_EQ(base.FindClass("Rail", "A"), rail);
  EXPECT_EQ(base.FindClass("Routes", "a"), lower);
  EXPECT_EQ(base.FindClass("Routes", "B"), nullptr);
  // An unknown layer gives null, just as an unknown class in a known layer does.
  EXPECT_EQ(base.FindClass("Eau", "A"), nullptr);

  XGeoMap* m1 = new XGeoMap("one");
  XGeoMap* m2 = new XGeoMap("two");
  EXPECT_TRUE(base.AddMap(m1));
  EXPECT_TRUE(base.AddMap(m2));
  EXPECT_TRUE(base.AddMap(m1));  // the same source twice keeps one entry
  EXPECT_EQ(base.Maps, (std::vector<XGeoMap*>{m1, m2}));
  EXPECT_EQ(base.FindMap("two"), m2);
  EXPECT_EQ(base.FindMap("three"), nullptr);
}

TEST(XGeoBase, SortClassGivesTheDrawingOrder) {
  XGeoBase base;
  AddFourClasses(base);
  EXPECT_EQ(base.SortClass(), 4u);
  // Order is by rising zorder, and equal values keep layer order, then creation order within the
  // layer. B and C both have 0, and B comes first because L1 was created before L2; A (5) and D
  // follow.
  EXPECT_EQ(DrawingOrder(base), (Names{"B", "C", "A", "D"}));
  EXPECT_EQ(base.Class(4), nullptr);

  // A class added after the sort is not drawn until the next sort.
  base.AddClass("L1", "E");
  EXPECT_EQ(base.NbClass(), 4u);
  EXPECT_EQ(base.Class(4), nullptr);
  EXPECT_EQ(base.SortClass(), 5u);
  // E keeps the default zorder and lands among the zeros: after B, its elder in L1, and before C
  // of L2.
  EXPECT_EQ(DrawingOrder(base), (Names{"B", "E", "C", "A", "D"}));

  // Without layers the list is kept.
  XGeoBase empty;
  XGeoClass stray;
  empty.SortedClasses = {&stray};
  EXPECT_EQ(empty.SortClass(), 0u);
  EXPECT_EQ(empty.SortedClasses, (std::vector<XGeoClass*>{&stray}));
  // Locals are destroyed in reverse order, so stray goes before empty. Clearing the list keeps a
  // dangling pointer out of the base while it is being destroyed.
  empty.SortedClasses.clear();
}

// The moved class goes in front of the one that stood at the target index before the move. Moving
// 0 to 2 puts A before C and gives B, A, C, D, so A ends at index 1. Moving down to 3 therefore
// stops just above the last class, and 4 is refused, as an index outside the list, with the order
// untouched.
TEST(XGeoBase, MoveClass) {
  struct Case {
    uint32_t from, to;
    bool ok;
    Names order;
  };
  const Case cases[] = {
      {2, 0, true, {"C", "A", "B", "D"}},  {0, 2, true, {"B", "A", "C", "D"}},
      {1, 1, true, {"A", "B", "C", "D"}},  {3, 0, true, {"D", "A", "B", "C"}},
      {0, 3, true, {"B", "C", "A", "D"}},  {4, 0, false, {"A", "B", "C", "D"}},
      {0, 4, false, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    XGeoBase base;
    for (const char* name : {"A", "B", "C", "D"}) base.AddClass("L", name);
    // MoveClass works on the sorted list, which this call fills. All four classes share one layer
    // and one zorder, so the starting order is A, B, C, D.
    base.SortClass();
    EXPECT_EQ(base.MoveClass(c.from, c.to), c.ok) << c.from << "->" << c.to;
    EXPECT_EQ(DrawingOrder(base), c.order) << c.from << "->" << c.to;
  }
}

// ---------------------------------------------------------------------------------
// Extent and Z range

TEST(XGeoBase, UpdateFrameWidensThenSnapsLargeFrames) {
  struct Case {
    XFrame source, expected;
  };
  // Each side moves out by 5% of the extent. In the first case the width of 2000 gives 100 and the
  // height of 3000 gives 150, so the frame becomes (-97, -143, 2103, 3157) and is then rounded
  // outwards to multiples of 10. The other two have one extent of only 500 and are not rounded:
  // both extents must be large, whichever one is short.
  const Case cases[] = {
      {XFrame(3, 7, 2003, 3007), XFrame(-100, -150, 2110, 3160)},
      {XFrame(3, 7, 503, 5007), XFrame(-22, -243, 528, 5257)},  // widened only
      {XFrame(3, 7, 5003, 507), XFrame(-247, -18, 5253, 532)},
  };
  for (const Case& c : cases) {
    XGeoBase base;
    base.AddMap(FramedMap(c.source));
    EXPECT_TRUE(base.UpdateFrame());
    // A tolerance is used because a 5% margin is not exact in binary floating point.
    EXPECT_NEAR(base.Bounds.Xmin, c.expected.Xmin, 1e-9);
    EXPECT_NEAR(base.Bounds.Ymin, c.expected.Ymin, 1e-9);
    EXPECT_NEAR(base.Bounds.Xmax, c.expected.Xmax, 1e-9);
    EXPECT_NEAR(base.Bounds.Ymax, c.expected.Ymax, 1e-9);
  }

  XGeoBase none;
  // With no source the call still succeeds, and the frame stays equal to a default one.
  EXPECT_TRUE(none.UpdateFrame());
  EXPECT_TRUE(none.Frame().Equal(XFrame()));

  // A given frame is the starting point.
  XGeoBase given;
  given.AddMap(FramedMap(XFrame(0, 0, 10, 10)));
  // The union of start and source is (-10, -10, 10, 10). Its extent of 20 adds a margin of 1 on
  // each side, hence 11.
  const XFrame start(-10, -10, 0, 0);
  given.UpdateFrame(&start);
  EXPECT_TRUE(given.Frame().Equal(XFrame(-11, -11, 11, 11)));
}

TEST(XGeoBase, ZRangeOnlyWidens) {
  XGeoBase base;
  XGeoMap* flat = FramedMap(XFrame(0, 0, 1, 1));
  XGeoMap* high = FramedMap(XFrame(0, 0, 1, 1), 5, 8);
  XGeoMap* low = FramedMap(XFrame(0, 0, 1, 1), 2, 6);
  base.AddMap(flat);
  // AddMap itself merges the source's Z range, with no UpdateFrame call. A source without heights
  // must not bring XGEO_NO_DATA in as if it were a height.
  EXPECT_EQ(base.MinZ, XGEO_NO_DATA);
  base.AddMap(high);
  base.AddMap(low);
  EXPECT_EQ(base.MinZ, 2);
  EXPECT_EQ(base.MaxZ, 8);

  // The Z range survives the removal of the only 3D sources.
  EXPECT_TRUE(base.RemoveMap(high));
  EXPECT_TRUE(base.RemoveMap(low));
  // UpdateFrame recomputes the extent but leaves the Z range alone; of the calls made here, Clear
  // is the one that resets it.
  base.UpdateFrame();
  EXPECT_EQ(base.MinZ, 2);
  EXPECT_EQ(base.MaxZ, 8);
  base.Clear();
  EXPECT_EQ(base.MinZ, XGEO_NO_DATA);
  EXPECT_EQ(base.MaxZ, XGEO_NO_DATA);
}

// ---------------------------------------------------------------------------------
// Removal: every deleted object leaves classes, masks and the selection

namespace {

// A source with objects of A and B at its own level and in a sub-map two levels
// deep; its second object masks class C and is selected, with an object of C.
struct XRemovalScene {
  XGeoBase base;
  XGeoClass *A, *B, *C;
  XGeoMap *map, *other;
  XStubVector *mask, *keptC, *keptA;
  // A member initializer runs before the constructor body, so this count is taken before the scene
  // creates its seven objects. The tests compare differences, which keeps them independent of
  // stubs alive elsewhere.
  int live0 = XStubVector::Live();

  XRemovalScene() {
    A = base.AddClass("L1", "A");
    B = base.AddClass("L1", "B");
    C = base.AddClass("L2", "C");
    map = new XGeoMap("map");
    other = new XGeoMap("other");
    AddPoint(map, A, 1, 1);
    mask = AddPoint(map, B, 2, 2);
    XGeoMap* sub = new XGeoMap("sub");
    XGeoMap* subsub = new XGeoMap("subsub");
    map->AddObject(sub);
    sub->AddObject(subsub);
    AddPoint(sub, B, 3, 3);
    AddPoint(subsub, A, 4, 4);
    AddPoint(subsub, B, 5, 5);
    keptA = AddPoint(other, A, 6, 6);
    keptC = AddPoint(other, C, 7, 7);
    base.AddMap(map);
    base.AddMap(other);
    base.SortClass();
    base.UpdateFrame();
    C->ClipMask = mask;
    A->ClipMask = keptC;
    // The entry to be deleted with map stands between two that stay, so the tests also see that
    // the survivors keep their order.
    base.Selection = {keptC, mask, keptA};
  }
};

}  // namespace

TEST(XGeoBase, RemoveMapUnlinksMasksAndSelection) {
  XRemovalScene s;
  // A class added after the last sort is cleaned as well.
  XGeoClass* late = s.base.AddClass("L3", "late");
  late->ClipMask = s.mask;

  // A source the base does not hold must be refused without being deleted, since this one lives on
  // the stack.
  XGeoMap stranger("stranger");
  EXPECT_FALSE(s.base.RemoveMap(&stranger));
  // Deletes the five objects under map, those of both sub-map levels included, so s.mask dangles
  // from here on. Two of the seven remain: keptA and keptC.
  EXPECT_TRUE(s.base.RemoveMap(s.map));
  EXPECT_EQ(s.base.Maps, (std::vector<XGeoMap*>{s.other}));
  EXPECT_EQ(s.A->Objects, (std::vector<XGeoVector*>{s.keptA}));
  EXPECT_TRUE(s.B->Objects.empty());
  EXPECT_EQ(s.C->ClipMask, nullptr);
  EXPECT_EQ(late->ClipMask, nullptr);
  EXPECT_EQ(s.A->ClipMask, s.keptC);
  EXPECT_EQ(s.base.Selection, (std::vector<XGeoVector*>{s.keptC, s.keptA}));
  EXPECT_EQ(XStubVector::Live() - s.live0, 2);
  // The classes stay, empty, in the drawing order.
  EXPECT_EQ(s.base.NbClass(), 3u);
  EXPECT_EQ(s.base.FindClass("L1", "B"), s.B);

  // Clear takes the remaining source and its two objects as well, which brings the live count back
  // to its starting value.
  s.base.Clear();
  EXPECT_EQ(XStubVector::Live(), s.live0);
  EXPECT_TRUE(s.base.Selection.empty());
  EXPECT_EQ(s.base.NbClass(), 0u);
}

TEST(XGeoBase, RemoveClassDeletesItsObjectsAtEveryLevel) {
  XRemovalScene s;
  // The mask belongs to A but is used by B, a class that stays. Its pointer has to be reset when
  // A's objects are deleted, or B would keep a dangling mask.
  s.B->ClipMask = s.keptA;  // a mask on an object of the removed class
  s.base.RemoveClass("L1", "A");
  EXPECT_EQ(s.base.FindClass("L1", "A"), nullptr);
  EXPECT_EQ(XStubVector::Live() - s.live0, 4);  // A's three objects, one per level
  EXPECT_EQ(s.B->ClipMask, nullptr);
  EXPECT_EQ(s.base.Selection, (std::vector<XGeoVector*>{s.keptC, s.mask}));
  EXPECT_EQ(DrawingOrder(s.base), (Names{"B", "C"}));
  // The sources keep their other objects; the sub-maps hold no deleted object.
  XGeoMap* sub = s.map->SubMap(0);
  ASSERT_NE(sub, nullptr);
  XGeoMap* subsub = sub->SubMap(0);
  ASSERT_NE(subsub, nullptr);
  EXPECT_EQ(subsub->Objects.size(), 1u);
  EXPECT_EQ(static_cast<XGeoVector*>(subsub->Objects[0])->OwnerClass, s.B);
  EXPECT_EQ(s.other->Objects, (std::vector<XGeoObject*>{s.keptC}));
  // The frame of other shrinks to the point of keptC, so removing a class also recomputes the
  // frames of the sources it took objects from.
  EXPECT_TRUE(s.other->Frame().Equal(XFrame(7, 7, 7, 7)));

  // Removing the last class of L1 drops the layer and the source left empty.
  s.base.RemoveClass("L1", "B");
  ASSERT_EQ(s.base.Layers.size(), 1u);
  EXPECT_EQ(s.base.Layers[0]->Name(), "L2");
  EXPECT_EQ(s.base.Maps.size(), 2u);  // map still holds its (empty) sub-map
  // B's three objects are gone too, mask among them, which is why C loses its clip mask. Only
  // keptC is left.
  EXPECT_EQ(XStubVector::Live() - s.live0, 1);
  EXPECT_EQ(s.C->ClipMask, nullptr);
  s.base.RemoveClass("L2", "C");
  EXPECT_TRUE(s.base.Layers.empty());
  // Removing keptC empties other, which is dropped. A source counts as empty when it has no direct
  // children, so map stays because of its sub-map.
  EXPECT_EQ(s.base.Maps, (std::vector<XGeoMap*>{s.map}));
  EXPECT_TRUE(s.base.Selection.empty());
  EXPECT_EQ(XStubVector::Live(), s.live0);

  s.base.RemoveClass("L2", "C");  // unknown now: nothing happens
  s.base.Clear();
  EXPECT_TRUE(s.base.Maps.empty());
}

TEST(XGeoBase, RemoveClassDropsEmptySourcesAndRecomputesFrames) {
  XGeoBase base;
  XGeoClass* a = base.AddClass("L", "A");
  XGeoClass* b = base.AddClass("L", "B");
  XGeoMap* onlyA = new XGeoMap("onlyA");
  XGeoMap* mixed = new XGeoMap("mixed");
  XGeoMap* empty = new XGeoMap("empty");
  AddPoint(onlyA, a, 100, 100);
  AddPoint(mixed, a, -50, -50);
  AddPoint(mixed, b, 10, 20);
  base.AddMap(onlyA);
  base.AddMap(empty);
  base.AddMap(mixed);
  base.RemoveClass("L", "A");
  // Both onlyA, emptied by the removal, and empty, which never held an object, are dropped.
  EXPECT_EQ(base.Maps, (std::vector<XGeoMap*>{mixed}));
  EXPECT_TRUE(mixed->Frame().Equal(XFrame(10, 20, 10, 20)));
  // The base frame equals the single point exactly because a margin of 5% of a zero extent is
  // zero.
  EXPECT_TRUE(base.Frame().Equal(XFrame(10, 20, 10, 20)));
  ASSERT_EQ(base.Layers.size(), 1u);
  EXPECT_EQ(base.Layers[0]->Classes, (std::vector<XGeoClass*>{b}));
}

// ---------------------------------------------------------------------------------
// Spatial questions

TEST(XGeoBase, FrameQueriesHonourVisibility) {
  XGeoBase base;
  XGeoMap* map = new XGeoMap("m");
  XGeoClass* a = base.AddClass("L1", "A");
  XGeoClass* b = base.AddClass("L2", "B");
  XStubVector* in1 = AddPoint(map, a, 1, 1);
  XStubVector* in2 = AddPoint(map, b, 2, 2);
  XStubVector* out = AddPoint(map, a, 50, 50);
  XStubVector* hidden = AddPoint(map, a, 3, 3);
  hidden->SetVisible(false);
  base.AddMap(map);
  const XFrame f(0, 0, 10, 10);

  EXPECT_EQ(base.CountObjectsInFrame(f, false), 3);
  EXPECT_EQ(base.CountObjectsInFrame(f, true), 2);
  // The vector starts with an object outside the frame to show that the query replaces its content
  // instead of appending.
  std::vector<XGeoVector*> found = {out};
  EXPECT_EQ(base.FindObjectsInFrame(found, f), 3u);
  // Results come class by class in layer order, not in the order of the source: hidden was added
  // after in2 but precedes it, being in class A of L1.
  EXPECT_EQ(found, (std::vector<XGeoVector*>{in1, hidden, in2}));
  // The point at (50, 50) is 0.5 away, within the distance of 1.
  EXPECT_EQ(base.FindNear(found, XPt2D(50.5, 50), 1.0), 1u);
  EXPECT_EQ(found, (std::vector<XGeoVector*>{out}));
  EXPECT_TRUE(base.IntersectFrame(f, true));
  EXPECT_FALSE(base.IntersectFrame(XFrame(20, 20, 30, 30), false));

  base.Layers[1]->SetVisible(false);  // a hidden layer hides its classes' objects
  EXPECT_EQ(base.CountObjectsInFrame(f, true), 1);
  a->SetVisible(false);
  EXPECT_FALSE(base.IntersectFrame(f, true));
  EXPECT_TRUE(base.IntersectFrame(f, false));

  // HideOut hides only visible objects of visible classes and layers.
  a->SetVisible(true);
  base.Layers[1]->SetVisible(true);
  // Only in1 at (1, 1) lies in this frame. in2 at (2, 2) and out are hidden through their own
  // flags, while the flags of classes and layers stay set.
  base.HideOut(XFrame(0, 0, 1.5, 1.5));
  EXPECT_TRUE(in1->IsVisible());
  EXPECT_FALSE(in2->IsVisible());
  EXPECT_FALSE(out->IsVisible());
  // ShowAll does not undo HideOut alone: it also shows the object that was hidden before that
  // call.
  base.ShowAll();
  EXPECT_TRUE(out->IsVisible() && hidden->IsVisible() && in2->IsVisible());
}

TEST(XGeoBase, SelectFrameTestsAllThreeLevels) {
  XGeoBase base;
  XGeoMap* map = new XGeoMap("m");
  XGeoClass* a = base.AddClass("L", "A");
  XStubVector* p = AddPoint(map, a, 1, 1);
  XStubVector* far = AddPoint(map, a, 40, 40);
  XStubVector* image = AddTo(map, a, new XStubVector(XFrame(5, 5, 100, 100), XGeoVectorRaster));
  // A line whose frame meets the frame but whose segment passes outside it.
  XTestLine2D* miss = AddTo(map, a, new XTestLine2D({P2(8, 30), P2(30, 8)}));
  XStubVector* locked = AddPoint(map, a, 2, 2);
  locked->SetSelectable(false);
  XStubVector* hidden = AddPoint(map, a, 3, 3);
  hidden->SetVisible(false);
  base.AddMap(map);
  const XFrame f(0, 0, 10, 10);
  (void)far;
  (void)miss;

  // The flag asks for visible objects only, so false lets hidden in. locked stays out either way,
  // because the selectable bit is checked regardless of the flag.
  EXPECT_EQ(base.SelectFrame(f, false), 3u);
  EXPECT_EQ(base.Selection, (std::vector<XGeoVector*>{p, image, hidden}));
  EXPECT_EQ(base.SelectFrame(f, true), 2u);
  EXPECT_EQ(base.Selection, (std::vector<XGeoVector*>{p, image}));
  a->SetSelectable(false);
  // Each call replaces the selection, so a search that finds nothing also empties it.
  EXPECT_EQ(base.SelectFrame(f, false), 0u);
  a->SetSelectable(true);
  base.Layers[0]->SetSelectable(false);
  EXPECT_EQ(base.SelectFrame(f, false), 0u);
  EXPECT_TRUE(base.Selection.empty());
}

TEST(XGeoBase, ClosestObjectTakesTheFirstOfEqualDistances) {
  XGeoBase base;
  EXPECT_EQ(base.ClosestObject(XPt2D(0, 0)), nullptr);
  XGeoMap* map = new XGeoMap("m");
  XGeoClass* b = base.AddClass("L2", "B");
  XGeoClass* a = base.AddClass("L1", "A");
  XStubVector* inB = AddTo(map, b, new XStubVector(XFrame(0, 0, 4, 4)));
  XStubVector* inA = AddTo(map, a, new XStubVector(XFrame(1, 1, 3, 3)));
  AddPoint(map, a, 10, 10);
  base.AddMap(map);
  // Both frames contain the point and share the centre (2, 2), so the distances tie and search
  // order decides. It follows the layers, whatever their names.
  EXPECT_EQ(base.ClosestObject(XPt2D(2, 2)), inB);  // layer L2 was created first
  EXPECT_EQ(base.ClosestObject(XPt2D(9, 9))->Frame().Xmin, 10);
  (void)inA;
}

TEST(XGeoBase, HideSelectOutAndStrict) {
  // The selection: the square (0,0)-(10,10).
  XGeoBase base;
  XGeoMap* map = new XGeoMap("m");
  XGeoClass* cls = base.AddClass("L", "A");
  // The first vertex is repeated at the end to close the ring, since only a closed outline can
  // separate inside from outside.
  XTestPoly2D* square =
      AddTo(map, cls, new XTestPoly2D({P2(0, 0), P2(10, 0), P2(10, 10), P2(0, 10), P2(0, 0)}));
  XTestLine2D* inside = AddTo(map, cls, new XTestLine2D({P2(2, 2), P2(8, 8)}));
  XTestLine2D* halfIn = AddTo(map, cls, new XTestLine2D({P2(5, 5), P2(15, 5)}));
  XTestLine2D* crossing = AddTo(map, cls, new XTestLine2D({P2(-5, 5), P2(15, 5)}));
  // Neither end is in the square, but the line cuts through it: at x = 0 it is at about y = 6.9. A
  // test on vertices alone would miss it.
  XTestLine2D* nearby = AddTo(map, cls, new XTestLine2D({P2(-5, 12), P2(12, -5.5)}));
  XTestLine2D* outsideFrame = AddTo(map, cls, new XTestLine2D({P2(20, 20), P2(30, 30)}));
  // Its frame (9, 9, 11, 11) overlaps the square's corner, yet the line runs round that corner
  // along y = 11 and x = 11. It passes the frame test and must fail the geometric one.
  XTestLine2D* cornerOut = AddTo(map, cls, new XTestLine2D({P2(9, 11), P2(11, 11), P2(11, 9)}));
  // With no vertex to test, only the frame can decide. It meets the square, so the object stays
  // visible in both modes.
  XStubVector* noVertex = AddTo(map, cls, new XStubVector(XFrame(-5, -5, 5, 5), XGeoVectorNull));
  base.AddMap(map);

  struct Expect {
    XGeoVector* obj;
    bool loose, strict;
  };
  const Expect expected[] = {
      {square, true, true},      {inside, true, true},   {halfIn, true, false},
      {crossing, true, false},   {nearby, true, false},  {outsideFrame, false, false},
      {cornerOut, false, false}, {noVertex, true, true},
  };
  for (bool strict : {false, true}) {
    // The hiding calls only switch objects off, so flags from the first pass would spoil the
    // second without this reset.
    base.ShowAll();
    if (strict)
      base.HideSelectOutStrict(square);
    else
      base.HideSelectOut(square);
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
      EXPECT_EQ(expected[i].obj->IsVisible(), strict ? expected[i].strict : expected[i].loose)
          << (strict ? "strict, object " : "object ") << i;
  }
  // Every object is left unloaded as it was found.
  for (XGeoVector* obj : {static_cast<XGeoVector*>(square), static_cast<XGeoVector*>(inside),
                          static_cast<XGeoVector*>(crossing)})
    EXPECT_FALSE(obj->IsLoaded());

  // An open line as selection, or a selection that cannot load, hides nothing.
  base.ShowAll();
  base.HideSelectOut(inside);
  EXPECT_TRUE(outsideFrame->IsVisible());
  // LoadGeom now returns false, so there is no outline to compare with. Hiding everything in that
  // case would blank the map.
  square->failLoad = true;
  base.HideSelectOutStrict(square);
  EXPECT_TRUE(outsideFrame->IsVisible());
}

TEST(XGeoBase, RasterAndAttributeLookUps) {
  XGeoBase base;
  XGeoMap* map = new XGeoMap("m");
  XGeoClass* low = base.AddClass("Raster", "ortho");
  XGeoClass* top = base.AddClass("Raster", "scan");
  XGeoClass* towns = base.AddClass("Lieux", "Villes");
  low->ClassRepres.zorder = 1;
  top->ClassRepres.zorder = 2;
  XStubVector* ortho = AddTo(map, low, new XStubVector(XFrame(0, 0, 100, 100), XGeoVectorRaster));
  XStubVector* scan = AddTo(map, top, new XStubVector(XFrame(50, 50, 150, 150), XGeoVectorRaster));
  XStubVector* paris = AddPoint(map, towns, 2, 48);
  paris->attributes = {"NOM", "Paris"};
  XStubVector* lyon = AddPoint(map, towns, 4, 45);
  lyon->attributes = {"Nom", "Lyon"};
  base.AddMap(map);
  base.SortClass();

  EXPECT_EQ(base.TopRasterName(), "scan");
  EXPECT_EQ(base.FindRaster(XFrame(60, 60, 70, 70)), scan);
  // Only ortho covers this frame. In the frame before it both images do, and the one with the
  // higher zorder wins.
  EXPECT_EQ(base.FindRaster(XFrame(10, 10, 20, 20)), ortho);
  top->SetVisible(false);
  EXPECT_EQ(base.FindRaster(XFrame(60, 60, 70, 70)), ortho);
  top->SetVisible(true);
  XGeoMap hiddenSource("hidden");
  hiddenSource.SetVisible(false);
  // Changes only the source that scan reports; its class and its owner stay the same. The search
  // must therefore check the visibility of the source as well as that of the class.
  scan->map = &hiddenSource;
  EXPECT_EQ(base.FindRaster(XFrame(60, 60, 70, 70)), ortho);
  // hiddenSource is destroyed before base, so the pointer is reset while it is still valid.
  scan->map = nullptr;
  EXPECT_EQ(base.FindRaster(XFrame(200, 200, 300, 300)), nullptr);

  // Stored class and attribute names are lowered before comparison but the arguments are not, so
  // callers must pass them in lower case: "Villes" finds nothing. The value is compared exactly,
  // as the next line shows.
  EXPECT_EQ(base.FindObjectByAttribute("villes", "nom", "Lyon"), lyon);
  EXPECT_EQ(base.FindObjectByAttribute("villes", "nom", "lyon"), nullptr);
  EXPECT_EQ(base.FindObjectByAttribute("Villes", "nom", "Lyon"), nullptr);
  EXPECT_EQ(base.FindObjectByAttribute("villes", "pop", "Lyon"), nullptr);

  XGeoBase empty;
  EXPECT_EQ(empty.TopRasterName(), "");
  EXPECT_EQ(empty.FindRaster(XFrame(0, 0, 1, 1)), nullptr);
}

// ---------------------------------------------------------------------------------
// Resolution and elevation

TEST(XGeoBase, Resolution) {
  XGeoBase base;
  EXPECT_EQ(base.Resolution(), 10.0);
  XGeoMap* map = new XGeoMap("m");
  XGeoClass* vectors = base.AddClass("L", "V");
  AddPoint(map, vectors);
  base.AddMap(map);
  // A class of points has no pixel size, so the default of 10 still holds.
  EXPECT_EQ(base.Resolution(), 10.0);
  XGeoClass* images = base.AddClass("Raster", "ortho");
  XStubVector* image = AddTo(map, images, new XStubVector(XFrame(0, 0, 1, 1), XGeoVectorRaster));
  image->pixel = 0.5;
  image->SetVisible(false);  // the objects' own visibility is not read
  EXPECT_EQ(base.Resolution(), 0.5);
  images->SetVisible(false);
  EXPECT_EQ(base.Resolution(), 10.0);
}

TEST(XGeoBase, ZFromTerrainGridsAndClouds) {
  XGeoBase base;
  EXPECT_EQ(base.ZDtm(XPt2D(0, 0)), XGEO_NO_DATA);
  EXPECT_EQ(base.ZLas(XPt2D(0, 0)), XGEO_NO_DATA);
  float cell = 1.0f;
  // Without a terrain grid the call reports failure.
  EXPECT_FALSE(base.ZDtmGrid(XPt2D(0, 0), &cell, 1.0, 1, 1));

  XGeoMap* map = new XGeoMap("m");
  XGeoClass* grids = base.AddClass("DTM", "mnt");
  XStubVector* outside = AddTo(map, grids, new XStubVector(XFrame(0, 0, 1, 1), XGeoVectorDtm));
  XStubVector* hidden = AddTo(map, grids, new XStubVector(XFrame(0, 0, 1, 1), XGeoVectorDtm));
  XStubVector* notGrid = AddTo(map, grids, new XStubVector(XFrame(0, 0, 1, 1), XGeoVectorRaster));
  XStubVector* grid = AddTo(map, grids, new XStubVector(XFrame(0, 0, 1, 1), XGeoVectorDtm));
  hidden->zAt = 1;
  hidden->SetVisible(false);
  notGrid->zAt = 2;
  grid->zAt = 123.5;
  (void)outside;
  base.AddMap(map);
  // The search passes over a grid with no height at the point, a hidden grid and an object that is
  // no grid, and takes the first usable answer.
  EXPECT_EQ(base.ZDtm(XPt2D(0, 0)), 123.5);
  EXPECT_TRUE(base.ZDtmGrid(XPt2D(0, 0), nullptr, 1.0, 5, 0));  // no row: nothing written
  float values[6] = {};
  // The six values are 3 by 2 cells. The start (10, 20) lies outside the grid's frame, yet the
  // height is returned: the object's own answer counts, not its frame.
  EXPECT_TRUE(base.ZDtmGrid(XPt2D(10, 20), values, 2.0, 3, 2));
  for (float v : values) EXPECT_EQ(v, 123.5f);

  XGeoLayer* las = base.AddLayer("LAS");
  EXPECT_EQ(base.ZLas(XPt2D(0, 0)), XGEO_NO_DATA);  // a layer without class
  XGeoClass* cloud = las->AddClass("nuage");
  XStubVector* far = AddPoint(map, cloud);
  far->hasNearest = true;
  far->nearestZ = 10;
  far->nearestDist = 5;
  XStubVector* near = AddPoint(map, cloud);
  near->hasNearest = true;
  near->nearestZ = 20;
  near->nearestDist = 1;
  XStubVector* tie = AddPoint(map, cloud);
  tie->hasNearest = true;
  tie->nearestZ = 30;
  tie->nearestDist = 1;  // equal distance: the first one found stays
  AddPoint(map, cloud);  // answers nothing
  // Heights are compared by the distance of the point they come from: 20 at distance 1 beats 10 at
  // distance 5.
  EXPECT_EQ(base.ZLas(XPt2D(0, 0)), 20);
  cloud->SetVisible(false);
  EXPECT_EQ(base.ZLas(XPt2D(0, 0)), XGEO_NO_DATA);
}
