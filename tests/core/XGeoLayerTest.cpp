/*
 * Checks how layers hold classes and how maps, the data sources, hold objects and nested sub-maps,
 * with their frames, Z ranges, removal and XML form. A vector can be listed twice, by its map and
 * by its class, and several cases check which of the two lists an operation changes. Maps own what
 * they hold: objects are added with new, and a test deletes by hand only those it has taken out. A
 * count of live stub objects shows what has been freed.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XErrorRecorder.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoModelXml.h"
#include "XGeoStub.h"

namespace {

// Creates the stub and passes it to the overload that takes a map pointer; from then on the map
// owns it. With a null class the object is listed by the map only.
XStubVector* AddTo(XGeoMap& map, XGeoClass* cls, const XFrame& frame = XFrame(0, 0, 1, 1)) {
  return AddTo(&map, cls, new XStubVector(frame));
}

}  // namespace

// ---------------------------------------------------------------------------------
// XGeoLayer

TEST(XGeoLayer, NewLayerAndItsClasses) {
  XGeoLayer layer;
  EXPECT_EQ(layer.ObjectType(), 3);
  EXPECT_EQ(layer.State, 22u);
  EXPECT_EQ(layer.Name(), "Sans nom");
  EXPECT_EQ(layer.Description, "Pas de description");
  EXPECT_EQ(layer.NbObject(), 0u);
  EXPECT_TRUE(layer.Frame().Equal(XFrame()));

  XGeoClass* a = layer.AddClass("Routes");
  EXPECT_EQ(a->OwnerLayer, &layer);
  EXPECT_EQ(a->Name(), "Routes");
  // Adding a name that already exists returns the class already there, so AddClass also serves to
  // find one.
  EXPECT_EQ(layer.AddClass("Routes"), a);
  XGeoClass* b = layer.AddClass("routes");  // letter case counts
  EXPECT_NE(b, a);
  XGeoClass* c = layer.AddClass("Rails");
  EXPECT_EQ(layer.Classes, (std::vector<XGeoClass*>{a, b, c}));

  // These vectors live on the stack, so a class must not delete the objects it lists.
  XStubVector p(0, 0), q(1, 1), r(2, 2);
  a->AddVector(&p);
  a->AddVector(&q);
  c->AddVector(&r);
  EXPECT_EQ(layer.NbObject(), 3u);

  XGeoClass stranger;
  EXPECT_FALSE(layer.RemoveClass(&stranger));
  EXPECT_TRUE(layer.RemoveClass(b));
  EXPECT_EQ(layer.Classes, (std::vector<XGeoClass*>{a, c}));
}

TEST(XGeoLayer, FrameIsTheUnionOfItsClasses) {
  XGeoLayer layer;
  layer.AddClass("A")->Bounds = XFrame(10, 20, 30, 40);
  layer.AddClass("B")->Bounds = XFrame(-5, 25, 15, 50);
  layer.AddClass("C");  // zero frame: empty
  // The smallest and largest values of A and B on each axis. If the zero frame of C were counted,
  // the lower y would drop from 20 to 0.
  EXPECT_TRUE(layer.Frame().Equal(XFrame(-5, 20, 30, 50)));
  // The stored frame stays zero, and the plain answers come from it.
  EXPECT_EQ(layer.XMin(), 0.0);
  EXPECT_EQ(layer.YMax(), 0.0);
  // This frame lies inside the union just computed, yet the answer is false because Intersect uses
  // the stored zero frame.
  EXPECT_FALSE(layer.Intersect(XFrame(20, 30, 25, 35)));
}

TEST(XGeoLayer, XmlRoundTrip) {
  VTEST_REQUIRE_TOOL("xmllint");
  XGeoLayer layer;
  // The literals are split because a \x escape takes in every hex digit that follows: the "e" of
  // "es" would otherwise become part of the character code.
  layer.SetName(
      "Donn\xE9"
      "es & <r\xE9seaux>");
  layer.Description = "eau < gaz & \xE9lectricit\xE9";
  XGeoClass* a = layer.AddClass("Eau & assainissement");
  a->ClassRepres.zorder = 3;
  a->Schema.AddAttribut("DIAM", "", "<mm>", 2, 4, 0);
  XGeoClass* b = layer.AddClass("Gaz");
  b->State = 0x04;
  const std::string xml = WrittenXml(layer);
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // the text begins with this prefix.
  EXPECT_EQ(xml.rfind("<xgeolayer>\n<name> Donn\xE9"
                      "es &#38; &#60;r\xE9seaux&#62; </name>\n"
                      "<description> eau &#60; gaz &#38; \xE9lectricit\xE9 </description>\n"
                      "<xgeoclass>\n",
                      0),
            0u)
      << xml;
  EXPECT_EQ(XmllintErrors(xml), "") << xml;

  // Reading adds to the classes already present: "Existing" stays first and the two from the text
  // follow in written order.
  XGeoLayer read;
  XGeoClass* existing = read.AddClass("Existing");
  EXPECT_TRUE(ReadXml(xml, read));
  EXPECT_EQ(read.Name(), layer.Name());
  EXPECT_EQ(read.Description, layer.Description);
  ASSERT_EQ(read.Classes.size(), 3u);
  EXPECT_EQ(read.Classes[0], existing);
  EXPECT_EQ(read.Classes[1]->Name(), "Eau & assainissement");
  EXPECT_EQ(read.Classes[1]->ClassRepres.zorder, 3u);
  EXPECT_EQ(read.Classes[1]->Schema.AttributName(0), "DIAM");
  EXPECT_EQ(read.Classes[1]->Schema.Attributes[0].description, "<mm>");
  EXPECT_EQ(read.Classes[2]->Name(), "Gaz");
  EXPECT_EQ(read.Classes[2]->State, 0x04u);
  // Classes created while reading must point back to the layer, just like those made by AddClass.
  for (XGeoClass* cls : read.Classes) EXPECT_EQ(cls->OwnerLayer, &read);
}

TEST(XGeoLayer, XmlReadOfPartialAndMissingElements) {
  XGeoLayer layer;
  EXPECT_TRUE(ReadXml("<xgeolayer> <xgeoclass> <name> A </name> </xgeoclass> </xgeolayer>", layer));
  // An element left out of the text does not keep the default: "Sans nom" is replaced by an empty
  // name, and the state of the class is 0.
  EXPECT_EQ(layer.Name(), "");
  EXPECT_EQ(layer.Description, "");
  ASSERT_EQ(layer.Classes.size(), 1u);
  EXPECT_EQ(layer.Classes[0]->State, 0u);

  XGeoLayer kept;
  XErrorRecorder sink;
  // A wrong outer element is refused before anything changes, so the layer keeps its name and
  // stays without classes. The error goes to the sink with its origin and code.
  EXPECT_FALSE(ReadXml("<xgeoclass> <name> A </name> </xgeoclass>", kept, &sink));
  EXPECT_EQ(sink.lastOrigin, "XGeoLayer::XmlRead");
  EXPECT_EQ(sink.lastCode, 7);
  EXPECT_EQ(kept.Name(), "Sans nom");
  EXPECT_TRUE(kept.Classes.empty());
}

// ---------------------------------------------------------------------------------
// XGeoMap

TEST(XGeoMap, NewSourceAndZRange) {
  XGeoMap map("/data/routes.shp");
  EXPECT_EQ(map.ObjectType(), 1);
  EXPECT_EQ(map.State, 22u);
  EXPECT_EQ(map.Name(), "/data/routes.shp");
  EXPECT_EQ(map.ZMin(), XGEO_NO_DATA);
  EXPECT_EQ(map.ZMax(), XGEO_NO_DATA);
  EXPECT_FALSE(map.Utf8);

  // An object without heights extends the frame but must leave the Z range unset.
  AddTo(map, nullptr, XFrame(0, 0, 10, 10));  // no Z
  EXPECT_EQ(map.ZMin(), XGEO_NO_DATA);
  EXPECT_EQ(map.ZMax(), XGEO_NO_DATA);
  XStubVector* high = AddTo(map, nullptr, XFrame(5, 5, 20, 8));
  XStubVector* low = AddTo(map, nullptr, XFrame(-1, 2, 3, 4));
  (void)high;
  (void)low;
  EXPECT_TRUE(map.Frame().Equal(XFrame(-1, 0, 20, 10)));

  // The Z range is taken when the object is added; either order gives 2..8.
  for (bool reversed : {false, true}) {
    XGeoMap z("z");
    XStubVector* a = new XStubVector(0, 0);
    a->zmin = 5;
    a->zmax = 8;
    XStubVector* b = new XStubVector(0, 0);
    b->zmin = 2;
    b->zmax = 6;
    // The second object may only widen the range. Adding 2 to 6 after 5 to 8 lowers the minimum to
    // 2 and must not pull the maximum down to 6.
    z.AddObject(reversed ? b : a);
    z.AddObject(reversed ? a : b);
    EXPECT_EQ(z.ZMin(), 2);
    EXPECT_EQ(z.ZMax(), 8);
  }
}

TEST(XGeoMap, ListOperations) {
  XGeoMap map("m");
  XStubVector* a = AddTo(map, nullptr, XFrame(0, 0, 1, 1));
  XGeoMap* sub = new XGeoMap("sub");
  map.AddObject(sub);
  XStubVector* b = AddTo(map, nullptr, XFrame(5, 5, 6, 6));
  XStubVector* inSub = AddTo(*sub, nullptr, XFrame(2, 2, 3, 3));

  EXPECT_TRUE(map.Contains(a));
  EXPECT_TRUE(map.Contains(sub));
  // Contains looks at the map's own list and does not go down into sub-maps.
  EXPECT_FALSE(map.Contains(inSub));
  EXPECT_EQ(map.NbMap(), 1u);
  // The index counts sub-maps only: sub is the second object of the map but sub-map 0.
  EXPECT_EQ(map.SubMap(0), sub);
  EXPECT_EQ(map.SubMap(1), nullptr);

  XStubVector outsider(0, 0);
  EXPECT_FALSE(map.RemoveObject(&outsider));
  EXPECT_EQ(map.Objects.size(), 3u);
  EXPECT_TRUE(map.RemoveObject(a));
  EXPECT_EQ(map.Objects, (std::vector<XGeoObject*>{sub, b}));
  EXPECT_TRUE(map.Frame().Equal(XFrame(0, 0, 6, 6)));  // kept until UpdateFrame
  // Once removed, the object no longer belongs to the map, so the test has to free it.
  delete a;
  // Gives the sub-map a known frame. UpdateFrame then joins 2 to 3 with the 5 to 6 of b, which
  // makes 2 to 6, and the part that came from a disappears.
  sub->Bounds = XFrame(2, 2, 3, 3);
  EXPECT_TRUE(map.UpdateFrame());
  EXPECT_TRUE(map.Frame().Equal(XFrame(2, 2, 6, 6)));

  // Visibility and selectability reach the children of the sub-maps.
  map.SetVisible(false);
  map.SetSelectable(false);
  for (XGeoObject* obj : {static_cast<XGeoObject*>(&map), static_cast<XGeoObject*>(sub),
                          static_cast<XGeoObject*>(b), static_cast<XGeoObject*>(inSub)}) {
    EXPECT_FALSE(obj->IsVisible());
    EXPECT_FALSE(obj->State & XGeoStateSelectable);
  }
  map.SetVisible(true);
  EXPECT_TRUE(inSub->IsVisible());
}

TEST(XGeoMap, DeleteAllUnlinksEveryLevelAndKeepsOtherObjectsInOrder) {
  const int before = XStubVector::Live();
  XGeoClass a, b;
  {
    XGeoMap other("other");
    XGeoMap map("map");
    // Objects of two sources interleaved in both classes, plus a sub-map two levels deep.
    std::vector<XGeoVector*> keptA, keptB;
    for (int i = 0; i < 5; ++i) {
      AddTo(map, &a);
      keptA.push_back(AddTo(other, &a));
      AddTo(map, &b);
      keptB.push_back(AddTo(other, &b));
    }
    XGeoMap* sub = new XGeoMap("sub");
    XGeoMap* subsub = new XGeoMap("subsub");
    map.AddObject(sub);
    sub->AddObject(subsub);
    AddTo(*sub, &a);
    AddTo(*subsub, &b);
    AddTo(*subsub, nullptr);  // an object without class is deleted too
    // An object listed twice, and a list order that is not the source's.
    a.AddVector(static_cast<XGeoVector*>(map.Objects[0]));
    // Objects 0 and 2 of this class both come from map; object 1 comes from other. The swap upsets
    // the order of those to be deleted without touching the order expected in keptB.
    std::swap(b.Objects[0], b.Objects[2]);
    const XFrame frame = map.Frame();

    // The loop creates 20 vectors and the sub-maps hold 3 more. Only the 10 that belong to other
    // may be left after DeleteAll.
    EXPECT_EQ(XStubVector::Live() - before, 23);
    EXPECT_TRUE(map.DeleteAll());
    EXPECT_TRUE(map.Objects.empty());
    EXPECT_EQ(a.Objects, keptA);
    EXPECT_EQ(b.Objects, keptB);
    // Emptying the map does not reset its frame.
    EXPECT_TRUE(map.Frame().Equal(frame));
    EXPECT_EQ(XStubVector::Live() - before, 10);
  }
  // At the end of the block other is destroyed and frees its remaining ten vectors.
  EXPECT_EQ(XStubVector::Live(), before);
}

TEST(XGeoMap, RemoveClassObjectsTakesOnlyThatClassFromTheList) {
  XGeoClass a, b;
  XGeoMap map("m");
  XStubVector* a1 = AddTo(map, &a);
  XStubVector* b1 = AddTo(map, &b);
  XGeoMap* sub = new XGeoMap("sub");
  map.AddObject(sub);
  XStubVector* a2 = AddTo(map, &a);
  XStubVector* b2 = AddTo(map, &b);
  XStubVector* aInSub = AddTo(*sub, &a);
  EXPECT_TRUE(map.RemoveClassObjects(&a));
  EXPECT_EQ(map.Objects, (std::vector<XGeoObject*>{b1, sub, b2}));
  EXPECT_EQ(sub->Objects, (std::vector<XGeoObject*>{aInSub}));  // its own list only
  EXPECT_EQ(a.Objects.size(), 3u);                              // not deleted, still listed
  // These two were taken out of the map and no longer have an owner, while the maps free the
  // others.
  delete a1;
  delete a2;
}

TEST(XGeoMap, XmlFormWritesEveryChild) {
  XGeoMap map(
      "C:/donn\xE9"
      "es/a&b.shp");
  EXPECT_TRUE(ReadXml("<xgeomap> <name> other </name> </xgeomap>", map));
  EXPECT_EQ(map.Name(),
            "C:/donn\xE9"
            "es/a&b.shp");  // a source reads nothing
  XGeoMap* sub = new XGeoMap("sub");
  map.AddObject(sub);
  map.AddObject(new XStubVector(1, 2));
  const std::string xml = WrittenXml(map);
  // Children follow the name in list order, the sub-map nested in the same form as its parent, and
  // the ampersand of the path is written as a numeric reference.
  EXPECT_EQ(xml.rfind("<xgeomap>\n<name> C:/donn\xE9"
                      "es/a&#38;b.shp </name>\n"
                      "<xgeomap>\n<name> sub </name>\n</xgeomap>\n<xgeovector>\n",
                      0),
            0u)
      << xml;
  // The two closing lines are 14 and 11 characters long with their line ends, hence 25.
  EXPECT_EQ(xml.substr(xml.size() - 25), "</xgeovector>\n</xgeomap>\n");
}
