/*
 * Tests a class, the list of vector objects that share a name, a representation and a schema.
 * XClassWith pairs it with a source that owns the objects, so list operations can be checked
 * without deleting anything. The cases cover the cached frame, answers worked out from the objects
 * (Z range, kind, sorts, searches) and the XML form, written and read back. The last test takes
 * its class from a real XGeoBase, because an object's answers there depend on both its class and
 * its layer.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XErrorRecorder.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoFixtures.h"
#include "XGeoLayer.h"
#include "XGeoModelXml.h"
#include "XGeoStub.h"

namespace {

// A class whose objects a source owns.
struct XClassWith {
  // owner is declared last and so destroyed first: the objects are deleted while cls still exists.
  XGeoClass cls;
  XGeoMap owner;
  template <class T>
  T* Add(T* obj) {
    return AddTo(&owner, &cls, obj);
  }
};

}  // namespace

TEST(XGeoClass, NewClass) {
  XGeoClass cls;
  EXPECT_EQ(cls.ObjectType(), 4);
  EXPECT_EQ(cls.State, 22u);
  EXPECT_TRUE(cls.Frame().Equal(XFrame()));
  EXPECT_EQ(cls.Name(), "");
  EXPECT_EQ(cls.Description, "");
  // Without a layer the class answers with its own representation, not with a copy.
  EXPECT_EQ(cls.Repres(), &cls.ClassRepres);
  EXPECT_TRUE(cls.ClassRepres == XGeoRepres::Default);
  EXPECT_TRUE(cls.Schema.Attributes.empty());
  EXPECT_EQ(cls.ClipMask, nullptr);
  EXPECT_EQ(cls.OwnerLayer, nullptr);
  EXPECT_EQ(cls.ZMin(), XGEO_NO_DATA);
  EXPECT_EQ(cls.ZMax(), XGEO_NO_DATA);
  EXPECT_FALSE(cls.IsRaster());
  EXPECT_FALSE(cls.IsDtm());
  EXPECT_FALSE(cls.IsVector());
  cls.SetName("Routes");
  EXPECT_EQ(cls.ClassName, "Routes");
}

TEST(XGeoClass, ObjectListAndFrame) {
  XClassWith c;
  XStubVector* a = c.Add(new XStubVector(XFrame(0, 0, 10, 10)));
  XStubVector* b = c.Add(new XStubVector(XFrame(20, -5, 30, 5)));
  XStubVector* d = c.Add(new XStubVector(XFrame(1, 1, 2, 2)));
  // The frame grows as objects are added: b brings -5 and 30, a brings 0 and 10, and d lies inside
  // a.
  EXPECT_TRUE(c.cls.Frame().Equal(XFrame(0, -5, 30, 10)));

  XStubVector outsider(5, 5);
  EXPECT_FALSE(c.cls.RemoveVector(&outsider));
  EXPECT_TRUE(c.cls.RemoveVector(b));
  EXPECT_EQ(c.cls.Objects, (std::vector<XGeoVector*>{a, d}));
  EXPECT_TRUE(c.cls.Frame().Equal(XFrame(0, -5, 30, 10)));  // removal keeps the frame
  // Shrinking needs this explicit call, which recomputes the frame from the remaining objects.
  // Code that removes vectors has to make it, or the class keeps an extent that is too large.
  EXPECT_TRUE(c.cls.UpdateFrame());
  EXPECT_TRUE(c.cls.Frame().Equal(XFrame(0, 0, 10, 10)));

  // Only the first occurrence goes.
  c.cls.AddVector(a);
  // The list does not reject duplicates: it was {a, d, a}, and dropping the first a leaves {d, a}.
  EXPECT_TRUE(c.cls.RemoveVector(a));
  EXPECT_EQ(c.cls.Objects, (std::vector<XGeoVector*>{d, a}));

  EXPECT_TRUE(c.cls.ClearVector());
  EXPECT_TRUE(c.cls.Objects.empty());
  EXPECT_TRUE(c.cls.Frame().Equal(XFrame(0, 0, 10, 10)));
  EXPECT_TRUE(c.cls.UpdateFrame());
  EXPECT_TRUE(c.cls.Frame().Equal(XFrame()));
}

TEST(XGeoClass, ZRangeLeavesOutObjectsWithoutZ) {
  XClassWith c;
  c.Add(new XStubVector(0, 0));
  EXPECT_EQ(c.cls.ZMin(), XGEO_NO_DATA);
  EXPECT_EQ(c.cls.ZMax(), XGEO_NO_DATA);
  XStubVector* p = c.Add(new XStubVector(1, 1));
  p->zmin = 5;
  p->zmax = 8;
  XStubVector* q = c.Add(new XStubVector(2, 2));
  q->zmin = 3;
  q->zmax = 4;
  c.Add(new XStubVector(3, 3));
  // The minimum comes from q and the maximum from p. The two objects without heights must not take
  // part, or XGEO_NO_DATA could become one of the limits.
  EXPECT_EQ(c.cls.ZMin(), 3);
  EXPECT_EQ(c.cls.ZMax(), 8);
  // Negative heights are heights too.
  q->zmin = -20;
  q->zmax = -10;
  // Absence of height is told by the XGEO_NO_DATA value, not by the sign, so -20 is a valid
  // minimum.
  EXPECT_EQ(c.cls.ZMin(), -20);
  EXPECT_EQ(c.cls.ZMax(), 8);
}

TEST(XGeoClass, KindOfTheFirstObject) {
  struct Case {
    std::vector<int> types;
    bool raster, dtm, vector;
  };
  // The first object alone decides: {13, 1} is a raster class and {1, 13} a vector one. With 15 in
  // front, none of the three answers is true, even though a raster follows.
  const Case cases[] = {
      {{13, 1}, true, false, false},  // later vectors do not count
      {{14}, false, true, false},    {{15, 13}, false, false, false}, {{1, 13}, false, false, true},
      {{0}, false, false, true},     {{12}, false, false, true},
  };
  for (const Case& k : cases) {
    XClassWith c;
    for (int t : k.types) c.Add(new XStubVector(XFrame(0, 0, 1, 1), t));
    EXPECT_EQ(c.cls.IsRaster(), k.raster) << k.types[0];
    EXPECT_EQ(c.cls.IsDtm(), k.dtm) << k.types[0];
    EXPECT_EQ(c.cls.IsVector(), k.vector) << k.types[0];
  }
}

TEST(XGeoClass, StableSortsBySizeAndLength) {
  XClassWith c;
  XStubVector* small = c.Add(new XStubVector(XFrame(0, 0, 1, 1)));  // 2
  XStubVector* wideA = c.Add(new XStubVector(XFrame(0, 0, 4, 0)));  // 4
  XStubVector* big = c.Add(new XStubVector(XFrame(0, 0, 5, 5)));    // 10
  XStubVector* wideB = c.Add(new XStubVector(XFrame(0, 0, 1, 3)));  // 4
  EXPECT_TRUE(c.cls.SortBySize());
  // Size is width plus height, not area: wideA has no area but still counts 4, equal to wideB. The
  // two keep their order of insertion.
  EXPECT_EQ(c.cls.Objects, (std::vector<XGeoVector*>{big, wideA, wideB, small}));
  EXPECT_TRUE(CompareFrameSizeDesc(big, small));
  // Equal sizes must compare false both ways, as standard sorting requires a strict ordering.
  EXPECT_FALSE(CompareFrameSizeDesc(wideA, wideB));

  XClassWith lines;
  XTestLine2D* l3 = lines.Add(new XTestLine2D({P2(0, 0), P2(3, 0)}));
  XTestLine2D* l5a = lines.Add(new XTestLine2D({P2(0, 0), P2(3, 4)}));
  XTestLine2D* l10 = lines.Add(new XTestLine2D({P2(0, 0), P2(6, 8)}));
  XTestLine2D* l5b = lines.Add(new XTestLine2D({P2(0, 0), P2(0, 5)}));
  EXPECT_TRUE(lines.cls.SortByLength());
  // The lengths are 10, 5, 5 and 3. The two lines of length 5 stay in insertion order.
  EXPECT_EQ(lines.cls.Objects, (std::vector<XGeoVector*>{l10, l5a, l5b, l3}));
  // Each length is measured once, and the geometry is left unloaded as found.
  for (XGeoVector* v : lines.cls.Objects) {
    auto* line = static_cast<XTestLine2D*>(v);
    // Measuring inside the comparison would load a line once for each comparison it takes part in,
    // so the lengths have to be worked out before sorting.
    EXPECT_EQ(line->loads, 1);
    EXPECT_FALSE(line->IsLoaded());
  }
}

TEST(XGeoClass, FindObjectsAtEndsAndNear) {
  XClassWith c;
  XTestLine2D* ab = c.Add(new XTestLine2D({P2(0, 0), P2(5, 0), P2(10, 0)}));
  XTestLine2D* ba = c.Add(new XTestLine2D({P2(10, 5), P2(10, 0)}));
  XTestLine2D* mid = c.Add(new XTestLine2D({P2(5, -5), P2(5, 0), P2(5, 5)}));
  std::vector<XGeoVector*> found = {mid};
  // Either end counts: (10, 0) is the last vertex of both ab and ba. The previous content of found
  // is discarded.
  EXPECT_EQ(c.cls.FindObjects(found, XPt2D(10, 0)), 2u);
  EXPECT_EQ(found, (std::vector<XGeoVector*>{ab, ba}));
  EXPECT_EQ(c.cls.FindObjects(found, XPt2D(5, 0)), 0u);  // inner vertices are no ends
  EXPECT_TRUE(found.empty());

  found = {ba};
  // The point is 0.5 from both ab and mid, but 4.5 from ba, which runs along x = 10. Unlike
  // FindObjects, this measures to the whole line, not just its ends.
  EXPECT_EQ(c.cls.FindNear(found, XPt2D(5.5, 0.5), 1.0), 2u);
  EXPECT_EQ(found, (std::vector<XGeoVector*>{ab, mid}));
}

TEST(XGeoClass, XmlFormAndRoundTrip) {
  VTEST_REQUIRE_TOOL("xmllint");
  XGeoClass cls;
  // A hex escape runs on for as long as hex digits follow. It ends here because the next letter is
  // l; with a letter from a to f the literal would have to be split.
  cls.SetName("Communes & <arrondissements> d'\xCEle-de-France");
  cls.Description = "limites \xE9tablies < 2020 & apr\xE8s";
  cls.State = 0x1C;
  cls.Bounds = XFrame(600000.4, 6800000.25, 700000, 6900000);
  cls.ClassRepres.name = "R&D";
  cls.ClassRepres.zorder = 4294967295u;
  cls.ClassRepres.color = 0x123456;
  cls.Schema.SchemaName = "S<1>";
  cls.Schema.AddAttribut("NOM", "", "", 4, 50, 0);
  cls.Schema.AddAttribut("POP", "", "habitants", 2, 9, 0);

  const std::string xml = WrittenXml(cls);
  // rfind with position 0 can only match at the very start, so a result of 0 means that the text
  // begins with this prefix. Markup characters become numeric references and accented bytes pass
  // through unchanged.
  EXPECT_EQ(
      xml.rfind(
          "<xgeoclass>\n<name> Communes &#38; &#60;arrondissements&#62; d'\xCEle-de-France </name>\n"
          "<description> limites \xE9tablies &#60; 2020 &#38; apr\xE8s </description>\n"
          "<state> 28 </state>\n<frame> \n",
          0),
      0u)
      << xml;
  EXPECT_EQ(XmllintErrors(xml), "") << xml;

  XGeoClass read;
  EXPECT_TRUE(ReadXml(xml, read));
  EXPECT_EQ(read.ClassName, cls.ClassName);
  EXPECT_EQ(read.Description, cls.Description);
  EXPECT_EQ(read.State, 0x1Cu);
  // Coordinates are written with six significant digits, so 600000.4 returns as 600000 and
  // 6800000.25 as 6.8e6. Compare with the rounded frame, not with cls.Bounds.
  EXPECT_TRUE(read.Bounds.Equal(XFrame(600000, 6.8e6, 700000, 6.9e6)));  // six digits
  EXPECT_TRUE(read.ClassRepres == cls.ClassRepres);
  EXPECT_EQ(read.Schema.SchemaName, "S<1>");
  ASSERT_EQ(read.Schema.Attributes.size(), 2u);
  EXPECT_EQ(read.Schema.Attributes[1].description, "habitants");
  EXPECT_EQ(read.OwnerLayer, nullptr);
}

TEST(XGeoClass, XmlReadOfPartialAndMissingElements) {
  // No state: neither drawn nor selectable. Missing parts are reported by their own
  // readers and keep their values; the class read still succeeds.
  XGeoClass cls;
  cls.Bounds = XFrame(1, 2, 3, 4);
  cls.ClassRepres.zorder = 9;
  XErrorRecorder sink;
  EXPECT_TRUE(ReadXml("<xgeoclass> <name> A </name> </xgeoclass>", cls, &sink));
  EXPECT_EQ(cls.Name(), "A");
  EXPECT_EQ(cls.Description, "");
  // An absent state does not keep the old value: it falls from 22 to 0, unlike the frame and
  // zorder, which survive.
  EXPECT_EQ(cls.State, 0u);
  EXPECT_TRUE(cls.Bounds.Equal(XFrame(1, 2, 3, 4)));
  EXPECT_EQ(cls.ClassRepres.zorder, 9u);
  EXPECT_EQ(sink.errors, 3);
  EXPECT_EQ(sink.lastOrigin, "XGeoSchema::XmlRead");

  XGeoClass kept;
  kept.SetName("kept");
  XErrorRecorder missing;
  // The expected element is missing, so the read fails with a single error before the name or
  // state is touched.
  EXPECT_FALSE(ReadXml("<xgeolayer> <name> L </name> </xgeolayer>", kept, &missing));
  EXPECT_EQ(missing.lastOrigin, "XGeoClass::XmlRead");
  EXPECT_EQ(missing.lastCode, 7);
  EXPECT_EQ(missing.errors, 1);
  EXPECT_EQ(kept.Name(), "kept");
  EXPECT_EQ(kept.State, 22u);
}

// The answers of the objects that read their class and layer, with the class and
// layer that the data base builds.
TEST(XGeoClass, ObjectAnswersThroughItsClassAndLayer) {
  XGeoBase base;
  XGeoClass* cls = base.AddClass("Limites & <zones>", "Commune\xE9");
  cls->Schema.AddAttribut("NOM", "", "", 4, 20, 0);
  cls->Schema.AddAttribut("INSEE", "", "", 4, 5, 0);
  XAttrPoint<> p(2.35, 48.85, {"NOM", "Paris", " ", "75056", " ", "extra"});
  // Only the back pointer is set. p is in neither the class's list nor a source, so the base never
  // deletes this stack object.
  p.OwnerClass = cls;

  // Selectable needs the bit on the object, its class and its layer.
  EXPECT_TRUE(p.Selectable());
  for (XGeoObject* level : {static_cast<XGeoObject*>(&p), static_cast<XGeoObject*>(cls),
                            static_cast<XGeoObject*>(cls->OwnerLayer)}) {
    level->SetSelectable(false);
    EXPECT_FALSE(p.Selectable());
    // Restored before the next turn, so that each level is shown to block the selection by itself.
    level->SetSelectable(true);
  }

  std::ostringstream xml;
  p.XmlWrite(xml);
  EXPECT_NE(xml.str().find("<layer> Limites &#38; &#60;zones&#62; </layer>\n"
                           "<class> Commune\xE9 </class>\n"),
            std::string::npos)
      << xml.str();

  std::ostringstream page;
  p.WriteHtml(page);
  const std::string html = page.str();
  // The page uses named entities, whereas the XML form above uses numeric ones.
  EXPECT_NE(html.find("<I>Theme</I> : Limites &amp; &lt;zones&gt;<BR>"), std::string::npos);
  EXPECT_NE(html.find("<I>Classe</I> : <B>Commune\xE9</B><BR><BR>"), std::string::npos);
  // A blank name takes the schema's name at its position, or stays blank past its end.
  EXPECT_NE(html.find("<I>INSEE : </I><BR></TD> <TD>75056<BR>"), std::string::npos) << html;
  // The third pair is at position 2, but the schema holds only NOM and INSEE, so there is no name
  // to borrow.
  EXPECT_NE(html.find("<I>  : </I><BR></TD> <TD>extra<BR>"), std::string::npos) << html;
}
