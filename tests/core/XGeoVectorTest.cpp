// The vector object interface: construction, state, style, attributes, the
// <xgeovector> element, the information page and the GeoJSON Feature.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XGeoClass.h"
#include "XGeoFixtures.h"
#include "XGeoLabel.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoRepres.h"
#include "XGeoVector.h"
#include "XParserXML.h"

namespace {

// Checks the base vector object and its point, line and polygon kinds by building small objects in
// memory and comparing what they answer or write. Most tests fill an object, call one writer on a
// string stream and search the text for exact fragments. The fixture objects carry switches
// (hasAttributes, acceptWrite, failLoad) and a load counter, so a test can make one stage fail or
// see whether geometry was loaded. The GeoJSON tests also save the text to a temporary directory
// and have ogrinfo read it, which compares geometry, lengths and areas with an independent reader.
// Expected texts depend on exact blanks and decimals, so a change of format in a writer must be
// made here as well.
const std::string kHr = "<hr style=\"width: 100%; height: 2px;\">";

// A base object answering a chosen geometry kind.
class XKindVector : public XGeoVector {
 public:
  // The kind is passed through unchecked, so a test can ask for values outside the known range,
  // such as 15 or -1.
  explicit XKindVector(int kind) : m_Kind(kind) {}
  int TypeVector() const override { return m_Kind; }

 private:
  int m_Kind;
};

// A class in a layer, as every reader attaches its objects.
struct XThemedClass {
  XGeoLayer layer;
  XGeoClass cls;
  XThemedClass(const std::string& layerName, const std::string& className) {
    layer.SetName(layerName);
    cls.SetName(className);
    // The class keeps the address of the layer member beside it, so the struct has to stay where
    // it was built: a copied class would still point at the first struct's layer. The link is set
    // from class to layer alone; the layer is not told of the class here.
    cls.OwnerLayer = &layer;
  }
};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". An empty pattern would match at each position and give the text length
// plus one.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

}  // namespace

TEST(XGeoVector, NewObjectDefaults) {
  XGeoVector v;
  // 22 is 0x16, that is bits 0x02, 0x04 and 0x10 set. The next test starts from this value when it
  // checks single bits.
  EXPECT_EQ(v.State, 22u);
  // The no-data value is compared exactly, because it is a marker and not a measured coordinate.
  EXPECT_EQ(v.Bounds.Xmin, -1e38);
  EXPECT_EQ(v.Bounds.Ymin, -1e38);
  EXPECT_EQ(v.Bounds.Xmax, -1e38);
  EXPECT_EQ(v.Bounds.Ymax, -1e38);
  EXPECT_EQ(v.ObjectType(), 2);
  EXPECT_EQ(v.PixelSize(), 10.0);
  EXPECT_EQ(v.Importance(), 10);
  EXPECT_EQ(v.Map(), nullptr);
  EXPECT_EQ(v.Repres(), nullptr);
  EXPECT_EQ(v.OwnerClass, nullptr);
  EXPECT_EQ(v.TypeVector(), 0);
  EXPECT_EQ(v.NbPt(), 0u);
  // An index beyond the vertices is answered with the no-data value, here on an object that has no
  // vertex at all. Z and Part are asked in the same way and answer no-data and 0.
  EXPECT_EQ(v.Pt(3).X, -1e38);
  EXPECT_EQ(v.Z(0), -1e38);
  EXPECT_EQ(v.Part(0), 0);
  EXPECT_EQ(v.ZMin(), -1e38);
  EXPECT_FALSE(v.LoadGeom());
  std::vector<std::string> list;
  // A failed read answers false and leaves the caller's list as it was.
  EXPECT_FALSE(v.ReadAttributes(list));
  EXPECT_TRUE(list.empty());
}

TEST(XGeoVector, StateBitsAndFrameTests) {
  XGeoVector v;
  v.SetSelected(true);
  EXPECT_EQ(v.State, 22u | 0x08u);
  v.SetVisible(false);
  v.SetStateBit1(false);
  v.SetStateBit5(true);
  // From 0x16, selecting adds 0x08 and gives 0x1E. The two clearing calls together remove 0x02 and
  // 0x04, leaving 0x18, and the last call adds 0x20 for 0x38. A setter that touched a neighbouring
  // bit would show in this sum.
  EXPECT_EQ(v.State, 0x10u | 0x08u | 0x20u);
  v.SetSelectable(false);
  EXPECT_FALSE(v.Selectable());

  v.Bounds = XFrame(0, 0, 10, 10);
  EXPECT_TRUE(v.Intersect(XFrame(10, 10, 20, 20)));  // touching counts
  EXPECT_FALSE(v.Intersect(XFrame(10.001, 0, 20, 20)));
  EXPECT_TRUE(v.IsNear(XPt2D(11, 5), 1));  // exactly d outside the frame
  EXPECT_FALSE(v.IsNear(XPt2D(11.01, 5), 1));
}

TEST(XGeoVector, TypeStrings) {
  // The names are French and shown to users, so they are compared letter for letter. Kinds 0 to 14
  // are known; 15 and -1 sit just outside both ends and must fall to the unknown name.
  const std::vector<std::pair<int, std::string>> cases = {{0, "Null"},
                                                          {1, "Point 2D"},
                                                          {2, "Point 3D"},
                                                          {3, "Multi-Point 2D"},
                                                          {4, "Multi-Point 3D"},
                                                          {5, "Ligne 2D"},
                                                          {6, "Ligne 3D"},
                                                          {7, "Multi-Ligne 2D"},
                                                          {8, "Multi-Ligne 3D"},
                                                          {9, "Polygone 2D"},
                                                          {10, "Polygone 3D"},
                                                          {11, "Multi-Polygone 2D"},
                                                          {12, "Multi-Polygone 3D"},
                                                          {13, "Raster"},
                                                          {14, "MNT"},
                                                          {15, "Type inconnu"},
                                                          {-1, "Type inconnu"}};
  for (const auto& c : cases) EXPECT_EQ(XKindVector(c.first).TypeString(), c.second) << c.first;
}

// The class and layer bits count together or not at all: they are read once the object has a class
// that has a layer, and then all three bits must be set. In the third row the class bit is off,
// yet the answer is true because the class has no layer.
TEST(XGeoVector, SelectableReadsObjectClassAndLayer) {
  struct Case {
    bool hasClass, hasLayer, own, cls, layer, expected;
  };
  const Case cases[] = {
      {false, false, true, false, false, true},  // no class: own bit alone
      {false, false, false, true, true, false},
      {true, false, true, false, false, true},  // class without layer: own bit alone
      {true, true, true, true, true, true},
      {true, true, true, false, true, false},
      {true, true, true, true, false, false},
      {true, true, false, true, true, false},
  };
  for (const Case& c : cases) {
    XThemedClass theme("L", "C");
    // The fixture links class and layer when built, so the case without a layer has to undo that
    // link.
    if (!c.hasLayer) theme.cls.OwnerLayer = nullptr;
    XGeoVector v;
    if (c.hasClass) v.OwnerClass = &theme.cls;
    v.SetSelectable(c.own);
    theme.cls.SetSelectable(c.cls);
    theme.layer.SetSelectable(c.layer);
    // On failure the five inputs print as digits in the order of the row, for example 11101 for a
    // class bit that is off.
    EXPECT_EQ(v.Selectable(), c.expected) << c.hasClass << c.hasLayer << c.own << c.cls << c.layer;
  }
}

TEST(XGeoVector, RepresentationFallbackAndOwnership) {
  XThemedClass theme("L", "C");
  XGeoVector v;
  v.OwnerClass = &theme.cls;
  // With no style of its own the object answers the address of the class's style, not a copy, so
  // later changes to the class style show through it.
  EXPECT_EQ(v.Repres(), &theme.cls.ClassRepres);

  // An owned style dies with the next SetRepres; a shared one is left alone.
  XGeoRepres shared;
  // This style lives on the stack, so SetRepres must respect the flag: deleting it would corrupt
  // memory.
  shared.owned = false;
  v.SetRepres(new XGeoRepres());
  // The flag is set after the style was handed over, so it has to be read when the style is
  // replaced and not remembered from the first call.
  v.OwnRepres->owned = true;
  v.SetRepres(&shared);
  EXPECT_EQ(v.Repres(), &shared);
  v.SetRepres(&shared);  // the same style again stays valid
  EXPECT_EQ(v.Repres()->owned, false);

  // The shared style is declared after v and is therefore destroyed first. Handing over this new
  // style makes v let go of the shared one before that happens.
  XGeoRepres* owned = new XGeoRepres();
  owned->owned = true;
  v.SetRepres(owned);
  // Replacing a style frees the old one when it is owned. Without a test for the same pointer,
  // this second call would delete the style and keep its address.
  v.SetRepres(owned);  // must not free it under the object
  EXPECT_EQ(v.Repres(), owned);
  // The destructor frees the owned style (the leak checker would tell otherwise).
}

TEST(XGeoVector, FindAttributeLowersTheListOnly) {
  XTestLine2D v({P2(0, 0), P2(1, 1)});
  // The list is flat: a name, then its value, then the next name. These six strings are three
  // attributes, two of which differ in case alone.
  v.attributes = {"NOM", "Paris", "Code", "75", "nom", "second"};
  struct Case {
    std::string name;
    bool lower;
    std::string expected;
  };
  const Case cases[] = {
      {"Nom", true, ""},         // the given name is not lowered
      {"nom", true, "Paris"},    // the first pair whose lowered name matches
      {"nom", false, "second"},  // exact comparison
      {"NOM", false, "Paris"},  {"code", true, "75"}, {"absent", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(v.FindAttribute(c.name, c.lower), c.expected) << c.name;
  // Attributes that cannot be read give the same empty string as a name that is absent, so a
  // caller cannot tell the two apart from the answer.
  v.hasAttributes = false;
  EXPECT_EQ(v.FindAttribute("NOM", false), "");
}

TEST(XGeoVector, UpdateAttributeAnswersWhatTheWriteAnswers) {
  XTestLine2D v({P2(0, 0), P2(1, 1)});
  v.attributes = {"NOM", "Paris", "Code", "75"};
  // The lowered comparison finds "Code", and the write changes its value while the stored name
  // keeps its capital.
  EXPECT_TRUE(v.UpdateAttribute("code", "13", true));
  EXPECT_EQ(v.attributes, (std::vector<std::string>{"NOM", "Paris", "Code", "13"}));

  v.acceptWrite = false;  // a class that cannot store attributes
  EXPECT_FALSE(v.UpdateAttribute("NOM", "Lyon", false));
  // A refused write leaves the old value in place, so the false answer and the stored data agree.
  EXPECT_EQ(v.attributes[1], "Paris");

  v.acceptWrite = true;
  // An unknown name is refused, even when the object accepts writes.
  EXPECT_FALSE(v.UpdateAttribute("absent", "x", false));
  v.hasAttributes = false;
  EXPECT_FALSE(v.UpdateAttribute("NOM", "x", false));

  XGeoVector base;  // reads nothing
  EXPECT_FALSE(base.UpdateAttribute("NOM", "x", false));
}

TEST(XGeoVector, XmlElementOfA2DLine) {
  XThemedClass theme("Routes & chemins", "R<1>");
  XTestLine2D v({P2(1, 2), P2(3.5, 4)});
  v.OwnerClass = &theme.cls;
  v.attributes = {"NOM", "A&B"};
  // XmlWrite does not load by itself, so the geometry must be loaded first for the vertices to
  // appear.
  ASSERT_TRUE(v.LoadGeom());
  std::ostringstream out;
  EXPECT_TRUE(v.XmlWrite(out));
  // Numbers use the stream's short form, 1 and 3.5, and the Z of a 2D vertex is written as the
  // no-data value, one for each vertex. Special characters become numeric entities, & as &#38; and
  // < as &#60;. The value has a blank after it but none before, unlike the other texts.
  EXPECT_EQ(out.str(),
            "<xgeovector>\n"
            "<layer> Routes &#38; chemins </layer>\n"
            "<class> R&#60;1&#62; </class>\n"
            "<frame> \n<xmin> 1 </xmin>\n<ymin> 2 </ymin>\n<xmax> 3.5 </xmax>\n"
            "<ymax> 4 </ymax>\n</frame>\n"
            "<type> 5 </type>\n"
            "<nb_part> 1 </nb_part>\n"
            "<nb_pt> 2 </nb_pt>\n"
            "<part> 0 </part>\n"
            "<pt> 1 2 3.5 4 </pt>\n"
            "<z> -1e+38 -1e+38 </z>\n"
            "<attribut_list>\n"
            "<attribut> <name> NOM </name> <value>A&#38;B </value> </attribut>\n"
            "</attribut_list>\n"
            "</xgeovector>\n");

  // The texts read back through the model text escape.
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer(out.str()));
  // The blanks written around the text are gone from the result, and the numeric entities are
  // characters again.
  EXPECT_EQ(XmlTextUnescape(parser.ReadNode("/xgeovector/layer")), "Routes & chemins");
  EXPECT_EQ(XmlTextUnescape(parser.ReadNode("/xgeovector/class")), "R<1>");
  EXPECT_EQ(XmlTextUnescape(parser.ReadNode("/xgeovector/attribut_list/attribut/value")), "A&B");
}

TEST(XGeoVector, XmlElementWithoutClassAttributesOrGeometry) {
  XTestMLine3D v({XPt3D(0, 0, 5), XPt3D(1, 1, 6), XPt3D(2, 2, 7)}, {0, 2});
  v.hasAttributes = false;
  XGeoRepres* own = new XGeoRepres();
  own->owned = true;
  // The object takes over the style here and frees it in its destructor, so the test must not
  // delete it.
  v.SetRepres(own);
  std::ostringstream out;
  EXPECT_TRUE(v.XmlWrite(out));  // not loaded: it writes what the accessors answer
  const std::string xml = out.str();
  // One blank is written on each side of a name, so an empty name leaves two blanks between the
  // tags.
  EXPECT_NE(xml.find("<layer>  </layer>\n<class>  </class>\n"), std::string::npos);
  EXPECT_EQ(xml.find("<attribut_list>"), std::string::npos);
  // The counts are right before loading, 2 parts and 3 vertices, but the part starts both read 0.
  // After the load below the same element reads 0 2.
  EXPECT_NE(xml.find("<nb_part> 2 </nb_part>\n<nb_pt> 3 </nb_pt>\n<part> 0 0 </part>"),
            std::string::npos);
  EXPECT_NE(xml.find("<xgeorepres>"), std::string::npos);
  // Writing must leave the load counter alone; loading stays the caller's decision.
  EXPECT_EQ(v.loads, 0);

  ASSERT_TRUE(v.LoadGeom());
  std::ostringstream loaded;
  v.XmlWrite(loaded);
  EXPECT_NE(loaded.str().find("<part> 0 2 </part>\n<pt> 0 0 1 1 2 2 </pt>\n<z> 5 6 7 </z>"),
            std::string::npos);
}

// ---------------------------------------------------------------------------------
// Information page

TEST(XGeoVector, PageOfAPoint) {
  XThemedClass theme("Lieux", "Villes");
  XAttrPoint<> p(2.5, 48.25, {"NOM", "Paris"});
  p.OwnerClass = &theme.cls;
  std::ostringstream out;
  EXPECT_TRUE(p.WriteHtml(out));
  const std::string page = out.str();
  // A reverse search limited to position 0 can match at the start alone, so this checks that the
  // page begins with the text.
  EXPECT_EQ(page.rfind("<HTML><HEAD></HEAD><BODY><I>Theme</I> : Lieux<BR>"
                       "<I>Classe</I> : <B>Villes</B><BR><BR>",
                       0),
            0u);
  EXPECT_NE(page.find("<TR><TD><I>NOM : </I><BR></TD> <TD>Paris<BR></TD></TR>"), std::string::npos);
  EXPECT_EQ(page.find("Longueur"), std::string::npos);
  // Each vertex line holds one such separator, so the count is the number of vertices listed.
  EXPECT_EQ(Count(page, "] : "), 1u);
  EXPECT_NE(page.find(kHr + "[1] : 2.500000 ; 48.250000<BR>" + kHr), std::string::npos);
  EXPECT_NE(page.find("<I>Type</I> : <B>Point 2D</B><BR><I>Nombre de points</I> : 1<BR>"
                      "<I>Nombre de parties</I> : 0<BR><BR>"
                      "<I>Emprise</I> : (2.500000 ; 48.250000) - (2.500000 ; 48.250000)<BR>"),
            std::string::npos);
  // The closing text is 7 + 1 + 7 = 15 characters long.
  EXPECT_EQ(page.substr(page.size() - 15), "</BODY> </HTML>");
}

TEST(XGeoVector, PageOfATwoPartMultipolygonInMetres) {
  XTestMPoly2D v({P2(0, 0), P2(0, 200), P2(200, 200), P2(200, 0), P2(0, 0), P2(50, 50), P2(100, 50),
                  P2(100, 100), P2(50, 100), P2(50, 50)},
                 {0, 5});
  v.hasAttributes = false;
  std::ostringstream out;
  EXPECT_TRUE(v.WriteHtml(out));
  const std::string page = out.str();
  EXPECT_NE(page.find(kHr + "[1] : 0.00 ; 0.00<BR>[2] : "), std::string::npos);
  // Vertex numbers run on across parts: the second part starts at index 5, so its first line is
  // numbered 6. A rule is drawn before each part, which is what the count below relies on.
  EXPECT_NE(page.find("<BR>" + kHr + "[6] : 50.00 ; 50.00<BR>[7] : 100.00 ; 50.00"),
            std::string::npos);
  EXPECT_EQ(Count(page, kHr + "["), 2u);
  // The length adds both rings: 4 x 200 for the outer one and 4 x 50 for the hole give 1000.
  EXPECT_NE(page.find("<I>Longueur : </I><BR></TD> <TD><B>1000.00 m</B>"), std::string::npos);
  // Clockwise outer ring, anticlockwise hole: the signed sum.
  EXPECT_NE(page.find("<I>Surface : </I><BR></TD> <TD><B>37500.00 m2</B>"), std::string::npos);
  EXPECT_NE(page.find("<B>3.75 ha</B>"), std::string::npos);
  EXPECT_EQ(page.find("Pente"), std::string::npos);
  EXPECT_EQ(page.find("CELLPADDING=\"1\""), std::string::npos);  // no attribute table
  EXPECT_NE(page.find("&quot;type&quot;: &quot;MultiPolygon&quot;"), std::string::npos);
  // The page lists vertices, measures and an embedded GeoJSON block from a single load, and the
  // geometry is released afterwards.
  EXPECT_EQ(v.loads, 1);
  EXPECT_FALSE(v.IsLoaded());
}

TEST(XGeoVector, PageDecimalsFollowTheFrame) {
  struct Case {
    double x, y;
    std::string vertex;
  };
  // Six decimals are used while both coordinates stay below 180, as for degrees; reaching 180 on
  // either axis switches the page to two decimals. The limit is the same for X and Y, which the
  // last row shows.
  const Case cases[] = {
      {179.5, 10, "[1] : 179.500000 ; 10.000000<BR>"},
      {180, 10, "[1] : 180.00 ; 10.00<BR>"},
      {10, 180, "[1] : 10.00 ; 180.00<BR>"},
  };
  for (const Case& c : cases) {
    XAttrPoint<> p(c.x, c.y);
    std::ostringstream out;
    p.WriteHtml(out);
    EXPECT_NE(out.str().find(c.vertex), std::string::npos) << out.str();
  }
}

TEST(XGeoVector, PageOf3DLineWithMeasuresAndUtf8Source) {
  XGeoMap map("trace.gpx");
  // The flag on the map adds the charset line to the head; the page of a point above has an empty
  // head.
  map.Utf8 = true;
  XTestLine3D v({XPt3D(0, 0, 100), XPt3D(300, 400, 150), XPt3D(600, 800, 120)});
  v.map = &map;
  v.hasAttributes = false;
  std::ostringstream out;
  v.WriteHtml(out);
  const std::string page = out.str();
  EXPECT_NE(page.find("<HEAD><meta http-equiv=\"content-type\" content=\"text/html; "
                      "charset=utf-8\" /></HEAD>"),
            std::string::npos);
  // Both segments are 300 by 400, so each measures 500 on the ground. The climb is 50, the descent
  // 30 and the net rise 20. The mean slope is that net rise over the ground length, 20 / 1000 =
  // 2.00 %; the 3D length of about 1003.39 would give 1.99 %.
  EXPECT_NE(page.find("<I>Longueur : </I><BR></TD> <TD><B>1000.00 m</B>"), std::string::npos);
  EXPECT_NE(page.find("<I>Longueur 3D : </I>"), std::string::npos);
  EXPECT_NE(page.find("<I>Pente moyenne : </I><BR></TD> <TD><B>2.00 %</B>"), std::string::npos);
  EXPECT_NE(page.find("<I>Denivele : </I><BR></TD> <TD><B>20.00 m</B>"), std::string::npos);
  EXPECT_NE(page.find("<I>Denivele positive : </I><BR></TD> <TD><B>50.00 m</B>"),
            std::string::npos);
  EXPECT_NE(page.find("<I>Denivele negative : </I><BR></TD> <TD><B>30.00 m</B>"),
            std::string::npos);
  EXPECT_NE(page.find("<I>Emprise alti</I> : (100.00 ; 150.00)<BR>"), std::string::npos);
  EXPECT_NE(page.find("[2] : 300.00 ; 400.00 ; 150.00<BR>"), std::string::npos);
}

TEST(XGeoVector, PageEscapesOutsideTexts) {
  XThemedClass theme("<b>L</b>", "C&\"x\"");
  theme.cls.Schema.Attributes.resize(2);
  theme.cls.Schema.Attributes[1].name = "Libell<e>";
  // The second pair has a blank name. Its position among the pairs is 1, though its strings sit at
  // 2 and 3, so the label comes from Schema.Attributes[1].
  XAttrPoint<> p(2, 48, {"A<1>", "<img src=x>&", " ", "v2"});
  p.OwnerClass = &theme.cls;
  std::ostringstream out;
  p.WriteHtml(out);
  const std::string page = out.str();
  // The page escapes with named entities and also converts quotes, while the XML element uses
  // numeric ones.
  EXPECT_NE(page.find("<I>Theme</I> : &lt;b&gt;L&lt;/b&gt;<BR>"), std::string::npos);
  EXPECT_NE(page.find("<B>C&amp;&quot;x&quot;</B>"), std::string::npos);
  EXPECT_NE(page.find("<I>A&lt;1&gt; : </I><BR></TD> <TD>&lt;img src=x&gt;&amp;<BR>"),
            std::string::npos);
  // A blank name takes the schema's name at the pair's position.
  EXPECT_NE(page.find("<I>Libell&lt;e&gt; : </I><BR></TD> <TD>v2<BR>"), std::string::npos);
  // Searching the whole page for the raw tag covers the attribute table and the GeoJSON block at
  // once.
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // The embedded GeoJSON block is escaped too.
  EXPECT_NE(page.find("&quot;A&lt;1&gt;&quot;:&quot;&lt;img src=x&gt;&amp;&quot;"),
            std::string::npos);
}

TEST(XGeoVector, ObjectsOutsideALayerKeepTheirBlankLabelsAndWriteNoNames) {
  // No class at all, and a class that belongs to no layer: no theme lines, a blank
  // attribute name stays blank, and <layer> and <class> are written empty.
  XGeoClass loose;
  loose.SetName("Orpheline");
  loose.Schema.Attributes.resize(1);
  loose.Schema.Attributes[0].name = "Libelle";
  // The cast gives both list elements the same pointer type; a bare nullptr beside &loose would
  // not let the compiler deduce the list.
  for (XGeoClass* cls : {static_cast<XGeoClass*>(nullptr), &loose}) {
    SCOPED_TRACE(cls == nullptr ? "no class" : "class without layer");
    XAttrPoint<> p(2, 48, {" ", "v1"});
    p.OwnerClass = cls;
    std::ostringstream page;
    EXPECT_TRUE(p.WriteHtml(page));
    EXPECT_EQ(page.str().find("<I>Theme</I>"), std::string::npos);
    EXPECT_EQ(page.str().find("Orpheline"), std::string::npos);
    // The first blank is the attribute name itself and the second belongs to the separator, so the
    // schema name "Libelle" was not used.
    EXPECT_NE(page.str().find("<TR><TD><I>  : </I><BR></TD> <TD>v1<BR></TD></TR>"),
              std::string::npos)
        << page.str();
    std::ostringstream xml;
    EXPECT_TRUE(p.XmlWrite(xml));
    EXPECT_NE(xml.str().find("<xgeovector>\n<layer>  </layer>\n<class>  </class>\n"),
              std::string::npos)
        << xml.str();
  }
}

TEST(XGeoVector, PageWhenTheLoadFails) {
  XThemedClass theme("L", "C");
  XTestLine2D v({P2(0, 0), P2(1, 1)});
  v.OwnerClass = &theme.cls;
  v.attributes = {"NOM", "x"};
  v.failLoad = true;
  std::ostringstream out;
  // A failed load still answers true, because a complete page with a message was written.
  // WriteGeoJson differs: it answers false and writes nothing.
  EXPECT_TRUE(v.WriteHtml(out));
  const std::string page = out.str();
  // The attribute table comes before the load and is kept. The message follows it directly, so
  // type, vertices and GeoJSON are all left out.
  const std::string tail = "</TBODY></TABLE>Impossible de charger l'objet !</BODY> </HTML>";
  ASSERT_GE(page.size(), tail.size());
  EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
  EXPECT_EQ(page.find("<I>Type</I>"), std::string::npos);
}

// ---------------------------------------------------------------------------------
// GeoJSON Feature

namespace {

struct XJsonCase {
  std::string name;
  // The pointer is borrowed from an object on the test's stack, which must outlive the case list.
  XGeoVector* object;
  std::string wkt;       // what ogrinfo reads back
  std::string fragment;  // a piece of our text showing the number format
  std::string measure;   // SQL measure to compare, or ""
  double expected;       // its value from our measures
};

// The geometry lines of ogrinfo's listing with every number written the same way
// (ogrinfo writes 3 as "3.0" next to coordinates with decimals).
std::string NormalisedWkt(const std::string& listing) {
  std::string out;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    // Attribute lines such as "nom (String) = 7" also contain a bracket, so the equals sign is
    // what drops them and leaves the geometry.
    if (line.find(" (") == std::string::npos || line.find(" = ") != std::string::npos) continue;
    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
        size_t j = i;
        // The character that opened the number also passes this test, so j moves by at least one
        // and the outer loop cannot stall. Signs and the letter e are accepted inside so that an
        // exponent stays in one piece.
        while (j < line.size() &&
               (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '-' ||
                line[j] == '.' || line[j] == 'e' || line[j] == '+'))
          ++j;
        std::istringstream number(line.substr(i, j - i));
        double v = 0;
        number >> v;
        std::ostringstream written;
        // The default six digits would turn 6862000.5 into 6.862e+06 and hide a wrong coordinate.
        written.precision(15);
        written << v;
        out += written.str();
        i = j;
      } else {
        out += c;
        ++i;
      }
    }
    out += "\n";
  }
  return out;
}

// The single value that ogrinfo's SQLite dialect answers for a query.
std::string OgrValue(const std::string& file, const std::string& sql) {
  vtest::ProgramResult r =
      vtest::RunProgram({"ogrinfo", "-ro", "-q", file, "-dialect", "sqlite", "-sql", sql});
  // A non-fatal check is used because the fatal ones need a function that returns nothing.
  EXPECT_EQ(r.status, 0) << r.err;
  // The answer is what follows the first equals sign, including any later text; std::stod stops at
  // the end of the number. With no equals sign the result is empty and std::stod throws, which
  // fails the test.
  size_t pos = r.out.find(" = ");
  return pos == std::string::npos ? std::string() : r.out.substr(pos + 3);
}

}  // namespace

TEST(XGeoVector, GeoJsonFeaturesReadByOgr) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  vtest::TempDir dir;

  XAttrPoint<> point(2.5, 48.25, {"nom", "a\"b\\c", "vide", "", "blanc", " ", "code", "7"});
  XTestLine3D line3({XPt3D(652000.25, 6862000.5, 100), XPt3D(652003.25, 6862004.5, 110),
                     XPt3D(652010.25, 6862004.5, 90)});
  XTestMLine2D twoParts({P2(2, 48), P2(2.5, 48.5), P2(3, 48), P2(3, 49.25)}, {0, 2});
  XTestPoly2D poly({P2(1000.5, 2000.25), P2(1000.5, 2010.25), P2(1010.5, 2010.25),
                    P2(1010.5, 2000.25), P2(1000.5, 2000.25)});
  // Outer ring clockwise, hole anticlockwise, as Shapefiles store them.
  XTestMPoly2D withHole({P2(0, 0), P2(0, 4), P2(4, 4), P2(4, 0), P2(0, 0), P2(1, 1), P2(2, 1),
                         P2(2, 2), P2(1, 2), P2(1, 1)},
                        {0, 5});
  XTestMPoly2D separate({P2(0, 0), P2(0, 1), P2(1, 1), P2(1, 0), P2(0, 0), P2(3, 0), P2(3, 1),
                         P2(4, 1), P2(4, 0), P2(3, 0)},
                        {0, 5});
  // These objects must write no properties, so that the listing shows their geometry alone.
  line3.hasAttributes = twoParts.hasAttributes = poly.hasAttributes = false;
  withHole.attributes = {};
  separate.hasAttributes = false;

  std::vector<XJsonCase> cases = {
      {"point", &point, "POINT (2.5 48.25)", "\"coordinates\": [2.500000 , 48.250000]", "", 0},
      {"line3", &line3,
       "LINESTRING Z (652000.25 6862000.5 100,652003.25 6862004.5 110,652010.25 6862004.5 90)",
       "[ [652000.25 , 6862000.50 , 100.00] , [652003.25", "ST_Length", line3.Length()},
      {"twoparts", &twoParts, "MULTILINESTRING ((2 48,2.5 48.5),(3 48,3 49.25))",
       "[ [ [2.000000 , 48.000000] , [2.500000 , 48.500000] ] , [ [3.000000", "ST_Length",
       twoParts.Length()},
      {"poly", &poly,
       "POLYGON ((1000.5 2000.25,1000.5 2010.25,1010.5 2010.25,1010.5 2000.25,1000.5 2000.25))",
       "[ [ [1000.50 , 2000.25] ,", "ST_Perimeter", poly.Length()},
      {"hole", &withHole, "MULTIPOLYGON (((0 0,0 4,4 4,4 0,0 0),(1 1,2 1,2 2,1 2,1 1)))",
       "[ [ [ [0.000000 , ", "ST_Perimeter", withHole.Length()},
      {"separate", &separate, "MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((3 0,3 1,4 1,4 0,3 0)))", "",
       "ST_Perimeter", separate.Length()},
  };
  for (const XJsonCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The file's base name becomes the layer name in ogrinfo and is used in the queries below, so
    // case names must be plain SQL identifiers.
    const std::string file = dir.File(c.name + ".geojson");
    std::ostringstream text;
    ASSERT_TRUE(c.object->WriteGeoJson(text, nullptr));
    ASSERT_TRUE(vtest::WriteFile(file, text.str()));
    if (!c.fragment.empty()) {
      EXPECT_NE(text.str().find(c.fragment), std::string::npos) << text.str();
    }

    vtest::ProgramResult r = vtest::RunProgram({"ogrinfo", "-ro", "-al", "-q", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    // The two leading blanks come from the listing, and the single line break shows that exactly
    // one geometry was read.
    EXPECT_EQ(NormalisedWkt(r.out), "  " + c.wkt + "\n") << r.out;

    if (!c.measure.empty()) {
      double ogr = std::stod(OgrValue(file, "SELECT " + c.measure + "(geometry) FROM " + c.name));
      // The tolerance is relative. The 3D line measures 5 + 7 = 12 on the ground, so about 1.2e-8
      // is allowed.
      EXPECT_NEAR(ogr, c.expected, 1e-9 * std::fabs(c.expected));
    }
    if (c.measure == "ST_Perimeter") {
      double ogr = std::stod(OgrValue(file, "SELECT ST_Area(geometry) FROM " + c.name));
      // The sign of our area depends on ring direction while the SQL area is positive, so the
      // absolute value is compared. For the polygon with a hole both should be 16 - 1 = 15.
      double area = std::fabs(c.object->Area());
      EXPECT_NEAR(ogr, area, 1e-9 * area);
    }
    if (c.name == "point") {
      EXPECT_NE(r.out.find("  nom (String) = a\"b\\c\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("  code (String) = 7\n"), std::string::npos);
      // Attributes with an empty or blank value are left out of the properties, names included.
      EXPECT_EQ(r.out.find("vide"), std::string::npos);
      EXPECT_EQ(r.out.find("blanc"), std::string::npos);
    }
  }
}

TEST(XGeoVector, GeoJsonTextAndProperties) {
  XAttrPoint<> point(2.5, 48.25, {"nom", "a\"b\\c", "vide", "", "code", "7", "blanc", " "});
  std::ostringstream out;
  ASSERT_TRUE(point.WriteGeoJson(out, nullptr));
  // The skipped values stand once between two written ones and once at the end, so this text also
  // shows that neither leaves a stray comma.
  EXPECT_EQ(out.str(),
            "{\n \"type\": \"Feature\",\n \"geometry\": {\n  \"type\": \"Point\",\n"
            "  \"coordinates\": [2.500000 , 48.250000]\n }"
            ",\n \"properties\": {\n   \"nom\":\"a\\\"b\\\\c\",\n   \"code\":\"7\" }\n}");

  // A given list replaces the object's own; an empty one writes no properties.
  std::vector<std::string> none;
  std::ostringstream empty;
  // A null pointer means the object's own attributes; a pointer to an empty list means none. The
  // ending is then the geometry's brace followed directly by the Feature's.
  point.WriteGeoJson(empty, &none);
  EXPECT_EQ(empty.str().substr(empty.str().size() - 4), "\n }}");

  // Attributes that cannot be read end the Feature as well.
  point.hasAttributes = false;
  std::ostringstream unread;
  EXPECT_TRUE(point.WriteGeoJson(unread, nullptr));
  EXPECT_EQ(unread.str().substr(unread.str().size() - 4), "\n }}");

  // A single-vertex line is a list of one position; a failed load writes nothing.
  XTestLine2D single({P2(1000, 2000)});
  single.hasAttributes = false;
  std::ostringstream one;
  ASSERT_TRUE(single.WriteGeoJson(one, nullptr));
  EXPECT_NE(one.str().find("\"coordinates\": [ [1000.00 , 2000.00] ]"), std::string::npos);
  single.failLoad = true;
  std::ostringstream failed;
  EXPECT_FALSE(single.WriteGeoJson(failed, nullptr));
  EXPECT_TRUE(failed.str().empty());
}

TEST(XGeoVector, GeoJsonGroupsNestedRingsIntoPolygons) {
  // An island (part 2) inside a lake (part 1) inside a field (part 0), and a second
  // field listed first: the lake is a hole of the field, the island a polygon of its own.
  XTestMPoly2D v({P2(20, 0),  P2(20, 1), P2(21, 1), P2(21, 0), P2(20, 0), P2(0, 0), P2(0, 10),
                  P2(10, 10), P2(10, 0), P2(0, 0),  P2(2, 2),  P2(8, 2),  P2(8, 8), P2(2, 8),
                  P2(2, 2),   P2(4, 4),  P2(4, 6),  P2(6, 6),  P2(6, 4),  P2(4, 4)},
                 {0, 5, 10, 15});
  v.hasAttributes = false;
  std::ostringstream out;
  ASSERT_TRUE(v.WriteGeoJson(out, nullptr));
  std::string text = out.str();
  // Keep only the brackets: three polygons, the second with two rings.
  std::string shape;
  for (char ch : text.substr(text.find("\"coordinates\"")))
    if (ch == '[' || ch == ']') shape += ch;
  // One pair of brackets for the ring holds five for its vertices, the closing one included.
  const std::string ring = "[[][][][][]]";
  EXPECT_EQ(shape, "[[" + ring + "][" + ring + ring + "][" + ring + "]]");
  // Polygons keep the order of their outer rings, so the far square is written before the field.
  EXPECT_LT(text.find("[20.000000"), text.find("[0.000000 , 0.000000"));
}

TEST(XGeoVector, GroupRingsTellsOuterRingsFromHoles) {
  // The rings are closed and run clockwise whether they serve as outer ring or hole. Direction
  // therefore gives no hint, and the grouping has to come from which ring lies inside which.
  auto square = [](double x, double y, double side) {
    return std::vector<XPt3D>{P2(x, y), P2(x, y + side), P2(x + side, y + side), P2(x + side, y),
                              P2(x, y)};
  };
  struct Case {
    const char* name;
    std::vector<std::vector<XPt3D>> parts;
    std::vector<XGeoPolygonRings> expected;
  };
  // Expected values are part indices: the outer ring, then its holes. A ring inside no other is
  // outer, inside one it is a hole, and inside two it is outer again, as for the island. Polygons
  // follow the order of their outer rings.
  const std::vector<Case> cases = {
      {"one ring", {square(0, 0, 4)}, {{0, {}}}},
      {"two holes", {square(0, 0, 10), square(1, 1, 2), square(5, 5, 2)}, {{0, {1, 2}}}},
      // Each hole goes to the square that holds it, whatever the part order.
      {"two squares with a hole each",
       {square(0, 0, 10), square(20, 0, 10), square(21, 1, 2), square(1, 1, 2)},
       {{0, {3}}, {1, {2}}}},
      // A hole listed before its outer ring still belongs to it.
      {"hole first", {square(1, 1, 2), square(0, 0, 10)}, {{1, {0}}}},
      // An island in a lake in a field: the island is a polygon of its own.
      {"island", {square(0, 0, 10), square(2, 2, 6), square(4, 4, 2)}, {{0, {1}}, {2, {}}}},
      // Rings side by side are all outer.
      {"islands", {square(0, 0, 1), square(3, 0, 1)}, {{0, {}}, {1, {}}}},
      // A ring that starts on a vertex of another counts as inside it.
      {"on a vertex", {square(0, 0, 10), {P2(10, 10), P2(9, 8), P2(8, 9), P2(10, 10)}}, {{0, {1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<XPt3D> pts;
    std::vector<int32_t> starts;
    for (const auto& part : c.parts) {
      // The start is taken before the vertices are added, so it is the index of the part's first
      // vertex: 0, then 5 after a square.
      starts.push_back(int32_t(pts.size()));
      pts.insert(pts.end(), part.begin(), part.end());
    }
    XTestMPoly2D v(pts, starts);
    // GroupRings reads vertices, so it is called while the geometry is loaded. The loader is
    // declared after the object it points to and is therefore destroyed before it.
    XGeoLoad load(&v);
    ASSERT_TRUE(load.Ok());
    const std::vector<XGeoPolygonRings> got = v.GroupRings();
    // A fatal check is needed here, since the loop below indexes the expected list by the size of
    // the result.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].Outer, c.expected[i].Outer) << i;
      EXPECT_EQ(got[i].Holes, c.expected[i].Holes) << i;
    }
  }
  // With no part there is no ring to start from, and the answer is an empty list even without a
  // load.
  XTestMPoly2D none({}, {});
  EXPECT_TRUE(none.GroupRings().empty());
}
