// GeoJSON writing (Features, class files, the base export) and the profile source.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../core/XGeoFixtures.h"
#include "ClassExportTestTools.h"
#include "ExchangeTestTools.h"
#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XClassExport.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoJson.h"
#include "XGeoJsonConverter.h"
#include "XGeoJsonProfil.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"

namespace {

// An object of a raster's type code.
class RasterLike : public XGeoPoint2D {
 public:
  // Only the type code differs from the base point, so a converter that refuses this object does
  // so on what TypeVector returns.
  int TypeVector() const override { return XGeoVectorRaster; }
};

// Per feature: the geometry name, its coordinate dimension, and the number of rings
// of each polygon ("MULTIPOLYGON 2 [2,1]").
const char* const kShapeScript = R"(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
layer = ds.GetLayer(0)
for f in layer:
    g = f.GetGeometryRef()
    rings = []
    if g.GetGeometryName() == "MULTIPOLYGON":
        rings = [str(g.GetGeometryRef(i).GetGeometryCount()) for i in range(g.GetGeometryCount())]
    print("%s %d [%s]" % (g.GetGeometryName(), g.GetCoordinateDimension(), ",".join(rings)))
)";

// Empty lines are dropped, so the count equals the lines that carry text: a file ending in a line
// feed gives no extra entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// A failure is recorded here with the tool's message and the whole file, and also returned, so
// that a caller can stop with ASSERT_TRUE or go on with EXPECT_TRUE.
bool JsonToolAccepts(const std::string& path) {
  const vtest::ProgramResult r = vtest::RunProgram({"python3", "-m", "json.tool", path});
  EXPECT_EQ(r.status, 0) << r.err << vtest::ReadFile(path);
  return r.status == 0;
}

class GeoJsonWriterTest : public ftest::ExchangeFormatTest {
 protected:
  // Each call uses a new converter, so nothing carries over between objects. The text is returned
  // even when false is expected, which lets a test check that a refused object left no partial
  // output.
  std::string Feature(XGeoVector* object, bool expected = true) {
    std::ostringstream out;
    EXPECT_EQ(XGeoJsonConverter().WriteFeature(object, out), expected);
    return out.str();
  }
};

TEST_F(GeoJsonWriterTest, FeatureTexts) {
  XGeoPref::ProjDefault = ProjRGF93;  // coordinates pass unchanged
  // The attribute list alternates names and values. An empty value keeps its member, as "code":""
  // below shows.
  XAttrPoint<> point(2.5, 48.25, {"nom", "A", "code", ""});
  EXPECT_EQ(Feature(&point),
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":"
            "[2.500000,48.250000]},\"properties\": {\"nom\":\"A\",\"code\":\"\"}}");
  // PointZ becomes a third number. Without attributes the whole "properties" member is left out,
  // not written as an empty object.
  XAttrPoint<XGeoPoint3D> high(2.5, 48.25);
  high.PointZ = 35.5;
  high.hasAttributes = false;
  EXPECT_EQ(Feature(&high),
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":"
            "[2.500000,48.250000,35.500000]}}");

  // A vertex without Z gives two numbers; the line is unloaded afterwards.
  XTestLine3D line({XPt3D(1, 2, 3), XPt3D(4, 5, XGEO_NO_DATA), XPt3D(6, 7, 8)});
  line.hasAttributes = false;
  EXPECT_EQ(Feature(&line),
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":"
            "[[1.000000,2.000000,3.000000],[4.000000,5.000000],[6.000000,7.000000,8.000000]]}}");
  EXPECT_FALSE(line.IsLoaded());

  // Parts, rings and polygons.
  XTestMLine2D twoLines({P2(0, 0), P2(1, 1), P2(2, 2), P2(3, 3)}, {0, 2});
  twoLines.hasAttributes = false;
  EXPECT_NE(Feature(&twoLines).find("\"MultiLineString\",\"coordinates\":[[[0.000000,0.000000],"
                                    "[1.000000,1.000000]],[[2.000000,2.000000],"),
            std::string::npos);
  // JoinParts gives the vertices and the index where each ring starts, the two arguments the
  // polygon takes.
  const auto ring = ftest::JoinParts({ftest::SquareRing(0, 0, 1)});
  XTestMPoly2D oneRing(ring.first, ring.second);
  oneRing.hasAttributes = false;
  EXPECT_NE(Feature(&oneRing).find("\"MultiPolygon\",\"coordinates\":[[[[0.000000,0.000000],"),
            std::string::npos);
  // A second write of the same object has to load it again. The ring ends on its first vertex; the
  // four brackets close the point, the ring, the polygon and the coordinates, and the braces close
  // the geometry and the Feature.
  EXPECT_NE(Feature(&oneRing).find("[0.000000,0.000000]]]]}}"), std::string::npos);

  // Nothing is written for a raster or a geometry that cannot be loaded.
  RasterLike raster;
  EXPECT_EQ(Feature(&raster, false), "");
  XTestLine2D broken({P2(0, 0), P2(1, 1)});
  broken.failLoad = true;
  EXPECT_EQ(Feature(&broken, false), "");

  // Texts: escaped, and UTF-8 whatever the source.
  XAttrPoint<> texts(0, 0, {"a\"b", "c\\d\te\xE9", "ctrl", std::string("\x01", 1)});
  EXPECT_NE(Feature(&texts).find("{\"a\\\"b\":\"c\\\\d\\te\xC3\xA9\",\"ctrl\":\"\\u0001\"}"),
            std::string::npos)
      << Feature(&texts);
  XGeoMap utf8Source;
  // With this flag on the object's map the bytes must pass as they are; converting them a second
  // time would turn each byte of C3 A9 into a character of its own.
  utf8Source.Utf8 = true;
  XTestLine2D utf8Line({P2(0, 0), P2(1, 1)});
  utf8Line.map = &utf8Source;
  utf8Line.attributes = {"v", "\xC3\xA9\xE2\x82\xAC"};
  EXPECT_NE(Feature(&utf8Line).find("{\"v\":\"\xC3\xA9\xE2\x82\xAC\"}"), std::string::npos);
}

// A class of every kind of geometry as GDAL and our reader read it back.
TEST_F(GeoJsonWriterTest, ClassReadByGdalAndOurReader) {
  VTEST_REQUIRE_TOOL("python3");
  VTEST_REQUIRE_TOOL("ogrinfo");
  VTEST_REQUIRE_TOOL("cs2cs");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  XGeoPref::ProjDefault = ProjLambert93;

  const std::string text = "a\"b\\c\td\xE9";  // Latin-1
  XAttrPoint<> point(651000.5, 6861000.25, {"nom", text});
  XTestLine3D line(
      {XPt3D(650000, 6860000, 10.5), XPt3D(650100, 6860050, 11.25), XPt3D(650200, 6860000, 12)});
  // The parts start at vertices 0 and 2, giving two lines of two vertices each.
  XTestMLine2D twoLines(
      {P2(652000, 6862000), P2(652100, 6862100), P2(653000, 6862000), P2(653100, 6862200)}, {0, 2});
  const auto holed = ftest::JoinParts(
      {ftest::SquareRing(650000, 6860000, 1000), ftest::SquareRing(650100, 6860100, 100)});
  XTestMPoly2D polygon(holed.first, holed.second);
  // Three rings in one flat list, with nothing that says which are holes. The second lies inside
  // the first and the third stands apart, so the expected result is one polygon of two rings and
  // one of a single ring: "[2,1]".
  const auto islands = ftest::JoinParts({ftest::SquareRing(660000, 6860000, 1000),
                                         ftest::SquareRing(660100, 6860100, 100),
                                         ftest::SquareRing(670000, 6860000, 1000)});
  XTestMPoly2D multipolygon(islands.first, islands.second);
  RasterLike raster;
  line.attributes = {"nom", "ligne"};
  twoLines.hasAttributes = polygon.hasAttributes = multipolygon.hasAttributes = false;

  // Declared after the objects it will point to, so it is destroyed while they still exist.
  XGeoBase base;
  XGeoClass* cls = base.AddClass("Couche", "Objets");
  // The raster stands between two objects that are written, so skipping it must leave exactly one
  // separator between its neighbours.
  std::vector<XGeoVector*> objects = {&point, &line, &twoLines, &raster, &polygon, &multipolygon};
  for (XGeoVector* o : objects) cls->AddVector(o);
  XGeoJsonConverter converter;
  // The file takes its name from the class, "Objets", and goes straight into the given folder.
  ASSERT_TRUE(converter.ConvertClass(cls, m_Dir.Path()));
  const std::string path = m_Dir.File("Objets.json");
  ASSERT_TRUE(JsonToolAccepts(path));

  const vtest::ProgramResult shapes =
      vtest::RunProgram({"/usr/bin/python3", "-c", kShapeScript, path});
  // Six objects give five lines, as the raster has no Feature. The plain polygon also comes out as
  // a MULTIPOLYGON, and the dimension is 3 for the line with heights alone.
  EXPECT_EQ(Lines(shapes.out),
            (std::vector<std::string>{"POINT 2 []", "LINESTRING 3 []", "MULTILINESTRING 2 []",
                                      "MULTIPOLYGON 2 [2]", "MULTIPOLYGON 2 [2,1]"}))
      << shapes.err;

  // Every vertex in document order against PROJ, and the heights of the 3D line.
  std::vector<std::pair<double, double>> expected = {
      {651000.5, 6861000.25}, {650000, 6860000}, {650100, 6860050}, {650200, 6860000},
      {652000, 6862000},      {652100, 6862100}, {653000, 6862000}, {653100, 6862200}};
  // The rings are added as they were built, so the comparison further down also requires that the
  // writer keeps the order of the rings and the direction of their vertices.
  for (const auto* pts : {&holed.first, &islands.first})
    for (const XPt3D& p : *pts) expected.push_back({p.X, p.Y});
  const auto geo = ftest::Cs2cs("EPSG:2154", "EPSG:4171", expected);
  ASSERT_EQ(geo.size(), expected.size());
  std::vector<std::vector<double>> read;
  for (const std::string& feature : vtest::GdalGeometries(path)) {
    // The vertices follow the last semicolon of the line, as "x y z" items separated by bars.
    std::istringstream in(feature.substr(feature.rfind(';') + 1));
    for (std::string item; std::getline(in, item, '|');) {
      std::istringstream words(item);
      std::vector<double> p(3);
      ASSERT_TRUE(words >> p[0] >> p[1] >> p[2]) << item;
      read.push_back(p);
    }
  }
  // The loop below indexes both lists with one counter, so a missing or extra vertex has to stop
  // the test here.
  ASSERT_EQ(read.size(), geo.size());
  for (size_t i = 0; i < read.size(); i++) {
    // The writer prints six decimals, which rounds by up to 5e-7 degree; the tolerance of 1e-6
    // covers that.
    EXPECT_NEAR(read[i][0], geo[i].second, 1e-6) << i;  // cs2cs gives latitude first
    EXPECT_NEAR(read[i][1], geo[i].first, 1e-6) << i;
  }
  // Vertex 0 is the point, so the line's three vertices are 1 to 3. Heights are not reprojected,
  // and these values survive six decimals unchanged, hence the exact comparison.
  EXPECT_EQ(read[1][2], 10.5);
  EXPECT_EQ(read[2][2], 11.25);
  EXPECT_EQ(read[3][2], 12.0);

  // The texts come back as the same characters, in UTF-8.
  const std::string utf8 = "a\"b\\c\td\xC3\xA9";
  const auto values = ftest::OgrinfoValues(path);
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0], std::vector<std::string>{"nom=" + utf8});
  XGeoJson reader;
  ASSERT_TRUE(reader.Read(path.c_str()));
  ASSERT_EQ(reader.Objects.size(), 5u);
  std::vector<std::string> list;
  ASSERT_TRUE(static_cast<XGeoVector*>(reader.Objects[0])->ReadAttributes(list));
  EXPECT_EQ(list, (std::vector<std::string>{"nom", utf8}));
}

// With the visible-only flag, hidden objects at the end of a class leave valid JSON;
// the base export writes one file per class of the drawn layers.
TEST_F(GeoJsonWriterTest, HiddenObjectsAndTheBaseExport) {
  // ProjDefault is a static setting shared by the whole program, so a test that depends on it sets
  // it first and does not rely on the test that ran before.
  XGeoPref::ProjDefault = ProjRGF93;
  ftest::VisibilityBase data;
  XAttrPoint<> lastHidden(5, 5, {"n", "cinq"});
  // Hidden and last in its class is the hard case: a separator chosen by the position in the list
  // would leave a comma after the last Feature written.
  data.base.FindClass("A", "a/b")->AddVector(&lastHidden);
  lastHidden.SetVisible(false);
  // The folders are made for every layer, drawn or not. A file missing later is then the
  // converter's choice and not the result of a missing folder.
  for (XGeoLayer* layer : data.base.Layers)
    std::filesystem::create_directories(XClassExport::LayerFolder(m_Dir.Path(), layer));
  XGeoJsonConverter converter;
  converter.VisibleOnly = true;
  EXPECT_TRUE(converter.ConvertBase(&data.base, m_Dir.Path()));
  const std::string ab = m_Dir.File("A/a_b.json");
  // The slash of the class name "a/b" becomes an underscore in the file name. The text is compared
  // whole: the header line, the one visible object, then the closing brackets on the same line.
  EXPECT_EQ(vtest::ReadFile(ab),
            "{\"type\":\"FeatureCollection\",\"features\":[\n"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":"
            "[1.000000,1.000000]},\"properties\": {\"n\":\"un\"}}]}\n");
  EXPECT_FALSE(std::filesystem::exists(m_Dir.File("A/b.json"))) << "the class is not drawn";
  EXPECT_FALSE(std::filesystem::exists(m_Dir.File("Cache/c.json"))) << "the layer is not drawn";
  // Python is optional here: without it the exact texts and the file checks still run.
  const bool jsonTool = vtest::HaveOracle("python3");
  if (jsonTool) {
    EXPECT_TRUE(JsonToolAccepts(ab)) << "no separator after the last written Feature";
  }

  // The same files are written again. Four lines show that the old content was replaced, since
  // adding to the two lines of the first export would give more. Without the flag the class that
  // is not drawn gets its file too.
  converter.VisibleOnly = false;
  EXPECT_TRUE(converter.ConvertBase(&data.base, m_Dir.Path()));
  EXPECT_EQ(Lines(vtest::ReadFile(ab)).size(), 4u);  // the header line, then one per Feature
  EXPECT_TRUE(std::filesystem::exists(m_Dir.File("A/b.json")));
  if (jsonTool) {
    EXPECT_TRUE(JsonToolAccepts(ab));
    // A class whose only objects are hidden gives an empty collection.
    converter.VisibleOnly = true;
    XGeoClass* hiddenOnly = data.base.AddClass("A", "vide");
    hiddenOnly->AddVector(&lastHidden);
    ASSERT_TRUE(converter.ConvertClass(hiddenOnly, m_Dir.File("A")));
    EXPECT_TRUE(JsonToolAccepts(m_Dir.File("A/vide.json")));
  }
  // A folder that does not exist: false.
  EXPECT_FALSE(converter.ConvertClass(data.base.FindClass("A", "b"), m_Dir.File("absent")));
}

TEST_F(GeoJsonWriterTest, ProfileValues) {
  struct Case {
    const char* text;
    std::vector<std::string> attributes;  // what ReadMember appends
  };
  // The first case shows three rules: 20200201 becomes 2020-02-01, the null mean is dropped, and
  // the values come out sorted by date although the file gives February first. In the case with
  // three series, the broken one gives nothing while "A", read before it, is kept.
  const std::vector<Case> cases = {
      {R"([{"type":"NDVI","values":[{"date":"20200201","mean":0.4},{"date":"20200101","mean":0.3},)"
       R"({"date":"20200301","mean":null}]}])",
       {"Profil_NDVI", "[2020-01-01:0.3,2020-02-01:0.4]"}},
      // One value gives no attribute.
      {R"([{"type":"NDVI","values":[{"date":"20200101","mean":0.3}]}])", {}},
      // Dates already marked stay; a short date neither fails nor changes.
      {R"([{"type":"B","values":[{"date":"2020-03-01","mean":1},{"date":"2020","mean":2}]}])",
       {"Profil_B", "[2020-03-01:1,2020:2]"}},
      // Two series, the second without values, the third broken after its values.
      {R"([ {"values":[{"date":"20200101","mean":1},{"date":"20200102","mean":2}], "type":"A"},)"
       R"( {"type":"C"}, {"type":"D","values":[{"date":"1","mean":1},{"date":"2","mean":2}] x])",
       {"Profil_A", "[2020-01-01:1,2020-01-02:2]"}},
      {"{}", {}},
      {"[]", {}},
      {R"([{"type":"E","values":"none"}])", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new source for each case, so that no values or date remain from the one before.
    XGeoJsonProfil profil;
    std::vector<std::string> list;
    profil.ReadMember("profils", c.text, list);
    EXPECT_EQ(list, c.attributes);
  }
  XGeoJsonProfil profil;
  std::vector<std::string> list;
  // The member name must be "profils". With any other, as here, the result is false and the list
  // stays untouched, even though the text is valid.
  EXPECT_FALSE(profil.ReadMember("profil", cases[0].text, list));
  EXPECT_TRUE(list.empty());
  // The second entry has no date and takes that of the entry before it, so both values count.
  EXPECT_EQ(profil.ReadValues(R"([{"date":"20200201","mean":0.4},{"mean":0.5}])"), 2u);
  EXPECT_EQ(profil.Values(), (std::vector<std::string>{"2020-02-01:0.4", "2020-02-01:0.5"}))
      << "the date keeps its last value";
  // The comma between the entries is missing. The result is 0, and the two values left by the
  // previous call are cleared as well.
  EXPECT_EQ(profil.ReadValues(R"([{"date":"20200201","mean":0.4} {"date":"1"}])"), 0u);
  EXPECT_TRUE(profil.Values().empty());
}

// A file read through the profile source: its Features carry the series besides their
// properties.
TEST_F(GeoJsonWriterTest, ProfileSourceReadsTheSeriesOfEachFeature) {
  XGeoPref::ProjDefault = ProjRGF93;
  const std::string path = m_Dir.File("profils.json");
  // The two Features order their members differently: "profils" follows the geometry in the first,
  // and the properties come last in the second. Reading must not depend on that order.
  ASSERT_TRUE(vtest::WriteFile(
      path,
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"nom":"p1"},"geometry":{"type":"Point","coordinates":[2,48]},)"
      R"("profils":[{"type":"NDVI","values":[{"date":"20200201","mean":0.4},{"date":"20200101","mean":0.3}]}]},)"
      R"({"type":"Feature","geometry":{"type":"Point","coordinates":[3,47]},"properties":{"nom":"p2"}}]})"));
  XGeoJsonProfil source;
  ASSERT_TRUE(source.Read(path.c_str()));
  ASSERT_EQ(source.Objects.size(), 2u);
  std::vector<std::string> first, second;
  ASSERT_TRUE(static_cast<XGeoVector*>(source.Objects[0])->ReadAttributes(first));
  EXPECT_EQ(first, (std::vector<std::string>{"nom", "p1", "Profil_NDVI",
                                             "[2020-01-01:0.3,2020-02-01:0.4]"}));
  ASSERT_TRUE(static_cast<XGeoVector*>(source.Objects[1])->ReadAttributes(second));
  // No series in this Feature, and none carried over from the first.
  EXPECT_EQ(second, (std::vector<std::string>{"nom", "p2"}));
}

}  // namespace
