// The representation that the imports give new classes: depth by geometry, colours from
// the window's draws, the class name, then the standard representation and schema found
// by name (accents of lower-case letters folded, case ignored, UTF-8 and Latin-1 alike).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ViewFakes.h"
#include "WindowHarness.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"
#include "XStringTool.h"

namespace vtest {
namespace {

class ImportReprTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    win = OpenWindow();
    win->Base.AddMap(map = new XGeoMap("m"));
  }

  // A class of the layer with one object of the type, or none for type 0.
  XGeoClass* AddClass(const std::string& name, int type, const std::string& layer = "couche") {
    XGeoClass* cls = win->Base.AddClass(layer, name);
    if (type != 0) {
      auto* object = new FakeVector(type, {XPt2D(0, 0), XPt2D(1, 0), XPt2D(1, 1), XPt2D(0, 0)});
      map->AddObject(object);
      cls->AddVector(object);
    }
    return cls;
  }
  // The draws that InitClassRepres takes, in order.
  void Draws(const std::vector<uint32_t>& values) {
    auto queue = std::make_shared<std::deque<uint32_t>>(values.begin(), values.end());
    win->ColourDraw = [queue] {
      if (queue->empty()) return 0u;
      const uint32_t v = queue->front();
      queue->pop_front();
      return v;
    };
  }
  void Standards(const std::vector<std::string>& repres, const std::vector<std::string>& schemas) {
    for (XGeoRepres* r : win->StandardRepres) delete r;
    for (XGeoSchema* s : win->StandardSchemas) delete s;
    win->StandardRepres.clear();
    win->StandardSchemas.clear();
    uint32_t n = 0;
    for (const std::string& name : repres) {
      auto* r = new XGeoRepres;
      r->name = name;
      r->zorder = 500 + n++;  // tells the entries apart
      win->StandardRepres.push_back(r);
    }
    n = 0;
    for (const std::string& name : schemas) {
      auto* s = new XGeoSchema;
      s->SchemaName = name;
      for (uint32_t i = 0; i <= n; i++) s->Attributes.emplace_back();
      n++;
      win->StandardSchemas.push_back(s);
    }
  }

  TMapMainWin* win = nullptr;
  XGeoMap* map = nullptr;
};

// Depths and colours: polygons keep their place, lines and points go after them; a class
// already named or whose first object is an image is left alone; an empty class is named
// and coloured but keeps its depth.
TEST_F(ImportReprTest, DepthAndColoursFollowTheGeometryAndTheDraws) {
  Standards({}, {});
  XGeoClass* named = AddClass("fixe", XGeoVectorPoly2D);
  named->ClassRepres.name = "fixe";
  named->ClassRepres.color = 0x123456;
  XGeoClass* raster = AddClass("image", XGeoVectorRaster);
  const XGeoRepres rasterBefore = raster->ClassRepres;
  XGeoClass* empty = AddClass("vide", 0);
  empty->ClassRepres.zorder = 0;
  XGeoClass* poly = AddClass("surface", XGeoVectorPoly2D);
  XGeoClass* line = AddClass("ligne", XGeoVectorLine2D);
  const XGeoRepres namedBefore = named->ClassRepres;
  // vide: pen 1 2 3, fill 245 250 241 (all above 240: none); surface: pen draws past 128
  // (1 2 3 again), fill 240 250 250; ligne: pen 10 20 30, fill 127 128 129.
  Draws({1, 2, 3, 118, 123, 114, 129, 130, 131, 113, 123, 123, 10, 20, 30, 0, 1, 2});
  win->InitClassRepres();

  EXPECT_EQ(named->ClassRepres, namedBefore);
  EXPECT_EQ(raster->ClassRepres, rasterBefore);
  EXPECT_EQ(empty->ClassRepres.name, "vide");
  EXPECT_EQ(empty->ClassRepres.zorder, 0u);
  EXPECT_EQ(empty->ClassRepres.color, 0x010203);
  EXPECT_EQ(empty->ClassRepres.fill_color, -1);
  EXPECT_EQ(poly->ClassRepres.zorder, 3u);
  EXPECT_EQ(poly->ClassRepres.color, 0x010203);
  EXPECT_EQ(poly->ClassRepres.fill_color, 0xF0FAFA);
  EXPECT_EQ(line->ClassRepres.zorder, 1004u);
  EXPECT_EQ(line->ClassRepres.color, 0x0A141E);
  EXPECT_EQ(line->ClassRepres.fill_color, 0x7F8081);
  ASSERT_EQ(win->Base.NbClass(), 5u);
  EXPECT_EQ(win->Base.Class(3), poly);
  EXPECT_EQ(win->Base.Class(4), line);

  // A second call leaves every class as it is.
  const std::string before = DumpBase(win->Base);
  Draws({7, 7, 7, 7, 7, 7});
  win->InitClassRepres();
  EXPECT_EQ(DumpBase(win->Base), before);
}

// Without injected draws the window's own generator gives the same colours in every
// window: the first class of a run is always coloured alike.
TEST_F(ImportReprTest, TheWindowsOwnDrawsAreTheSameInEveryRun) {
  Standards({}, {});
  XGeoClass* cls = AddClass("a", XGeoVectorPoly2D);
  win->InitClassRepres();
  // The first draws of the minimal standard generator seeded with 1.
  EXPECT_EQ(cls->ClassRepres.color,
            (48271 % 128) << 16 | (182605794 % 128) << 8 | (1291394886 % 128));
}

std::string L1(const char* utf8) { return XStringTool::Utf8ToLatin1(utf8); }

// The name rules of the standard representations (first match, names folded in a second
// pass) and schemas (last match, six accents folded), for class names in UTF-8 (file
// names) and entries in Latin-1 (the standard files).
TEST_F(ImportReprTest, StandardRepresentationsAndSchemasMatchByFoldedName) {
  struct Case {
    std::string cls;
    std::vector<std::string> repres, schemas;
    int represIndex;  // the entry copied, -1 for none
    int schemaIndex;
  };
  const std::vector<Case> cases = {
      {"Bâtiment", {"BATIMENT"}, {}, 0, -1},
      {"Bâtiment", {L1("Bâtiment"), "batiment"}, {}, 1, -1},
      {"Bâtiment", {L1("Bâtiment")}, {}, 0, -1},  // folded alike in the second pass
      {"Île", {"ILE", L1("île")}, {}, 1, -1},
      {"Île", {"ILE"}, {}, -1, -1},
      {"route", {"route", "ROUTE"}, {"route", "x", "ROUTE"}, 0, 2},
      {"Forêt", {}, {"FORET"}, -1, 0},
      {"îlot", {"ILOT"}, {"ILOT", L1("îlot")}, 0, 1},
      {"îlot", {}, {"ILOT"}, -1, -1},
      {"àvoir", {}, {"avoir"}, -1, -1},
      {"été", {"ETE"}, {L1("été"), "ETE"}, 0, 1},  // schema names stay unfolded
      {"été", {"été"}, {}, 0, -1},                 // a UTF-8 entry matches too
  };
  for (const Case& c : cases) {
    win->Base.Clear();
    win->Base.AddMap(map = new XGeoMap("m"));
    Standards(c.repres, c.schemas);
    XGeoClass* cls = AddClass(c.cls, XGeoVectorPoly2D);
    win->InitClassRepres();
    const std::string label = c.cls + " " + std::to_string(c.represIndex);
    if (c.represIndex < 0) {
      EXPECT_EQ(cls->ClassRepres.name, c.cls) << label;
      EXPECT_LT(cls->ClassRepres.zorder, 500u) << label;
    } else {
      // The entry's own bytes and values.
      EXPECT_EQ(cls->ClassRepres.name, c.repres[size_t(c.represIndex)]) << label;
      EXPECT_EQ(cls->ClassRepres.zorder, 500u + uint32_t(c.represIndex)) << label;
    }
    if (c.schemaIndex < 0) {
      EXPECT_TRUE(cls->Schema.Attributes.empty()) << label;
    } else {
      EXPECT_EQ(cls->Schema.SchemaName, c.schemas[size_t(c.schemaIndex)]) << label;
      EXPECT_EQ(cls->Schema.Attributes.size(), size_t(c.schemaIndex) + 1) << label;
    }
  }
}

// A class whose dBASE fields filled its schema keeps it; the layer's name serves when asked.
TEST_F(ImportReprTest, ASchemaWithAttributesIsKeptAndTheLayerNameCanServe) {
  Standards({}, {"parcelle", "cadastre"});
  XGeoClass* cls = AddClass("parcelle", XGeoVectorPoly2D, "cadastre");
  cls->Schema.SchemaName = "dbf";
  cls->Schema.Attributes.resize(4);
  win->InitClassRepres();
  EXPECT_EQ(cls->Schema.SchemaName, "dbf");
  EXPECT_EQ(cls->Schema.Attributes.size(), 4u);

  XGeoClass* other = AddClass("autre", XGeoVectorPoly2D, "cadastre");
  win->FindStandardSchema(other, true);
  EXPECT_EQ(other->Schema.SchemaName, "cadastre");
  EXPECT_EQ(other->Schema.Attributes.size(), 2u);
}

}  // namespace
}  // namespace vtest
