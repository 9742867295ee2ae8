/*
 * Tests the GeoJSON reader by writing small files to a temporary folder, reading them with
 * XGeoJson and checking the resulting objects, vertices, projection and attributes. Expected
 * values are either literals or what the GDAL and PROJ tools report for the same data. The text
 * helpers nest: Point makes a geometry, Feature wraps it, Collection joins the features, and the
 * fixture's Write stores the text and gives the path to pass to Read. Vertices and attributes are
 * fetched later through the source, so a test that leaves the file in place, rewrites it or reads
 * it from two threads exercises those on-demand reads.
 */
#include "XGeoJson.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "FormatsTestTools.h"
#include "MutationHarness.h"
#include "TestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoJsonVector.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XParserXML.h"
#include "XPath.h"

namespace {

// The data are in Lambert 93, as in the program after start-up.
class GeoJsonTest : public ::testing::Test {
 protected:
  // A failed write is recorded as a test failure but the path is still returned, so the caller
  // goes on and its own read then fails too. Using the same name again replaces the earlier file,
  // which the loops over cases rely on.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = m_Dir.File(name);
    EXPECT_TRUE(vtest::WriteFile(path, text));
    return path;
  }

  // GoogleTest builds a new fixture for each test, so files of the same name in two tests don't
  // meet.
  vtest::TempDir m_Dir;
  ftest::DataProjection m_Projection;
};

// Neither the index nor the type is checked: i must be below Objects.size() and the object must
// really be a vector.
XGeoVector* Vec(const XGeoMap& m, size_t i) { return static_cast<XGeoVector*>(m.Objects[i]); }

// Compares the dynamic type exactly, so an object of a class derived from one of these gives
// "other". A null pointer makes typeid throw std::bad_typeid.
std::string ClassOf(const XGeoObject* o) {
  const std::type_info& t = typeid(*o);
  if (t == typeid(XGeoJsonPoint2D)) return "Point2D";
  if (t == typeid(XGeoJsonMPoint2D)) return "MPoint2D";
  if (t == typeid(XGeoJsonLine2D)) return "Line2D";
  if (t == typeid(XGeoJsonPoly2D)) return "Poly2D";
  if (t == typeid(XGeoJsonMLine2D)) return "MLine2D";
  if (t == typeid(XGeoJsonMPoly2D)) return "MPoly2D";
  return "other";
}

// Both arguments are pasted in as raw JSON. That lets a caller pass "null" for a missing geometry,
// or deliberately malformed text.
std::string Feature(const std::string& geometry, const std::string& properties = "{}") {
  return "{\"type\": \"Feature\", \"properties\": " + properties + ", \"geometry\": " + geometry +
         "}";
}

// The separator goes in front of each feature but the first, so an empty list gives a valid empty
// array.
std::string Collection(const std::vector<std::string>& features) {
  std::string s = "{\"type\": \"FeatureCollection\", \"features\": [\n";
  for (size_t i = 0; i < features.size(); i++) s += (i ? ",\n" : "") + features[i];
  return s + "\n]}\n";
}

std::string Point(double x, double y) {
  std::ostringstream s;
  // 17 significant digits bring a double back unchanged, which the exact comparisons need. With
  // the default of 6, 6862000.25 would be written as 6.862e+06.
  s.precision(17);
  s << "{\"type\": \"Point\", \"coordinates\": [" << x << ", " << y << "]}";
  return s.str();
}

// Every vertex of the object, loaded for the call.
std::vector<XPt2D> Vertices(XGeoVector* v) {
  // The points are copied out while the load is held. A failed load gives an empty list, which
  // shows up in the callers' size checks.
  std::vector<XPt2D> pts;
  XGeoLoad load(v);
  if (!load.Ok()) return pts;
  for (uint32_t i = 0; i < v->NbPt(); i++) pts.push_back(v->Pt(i));
  return pts;
}

// Gives the index of each part's first vertex, counted over the whole object: two squares of five
// points each give 0 and 5.
std::vector<int> PartStarts(XGeoVector* v) {
  std::vector<int> parts;
  XGeoLoad load(v);
  for (uint32_t i = 0; i < v->NbPart(); i++) parts.push_back(v->Part(int(i)));
  return parts;
}

// Empty items in the middle are kept, but a separator at the end adds none: "a;;b;" gives "a", ""
// and "b". An empty string gives an empty list.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep)) out.push_back(item);
  return out;
}

//-----------------------------------------------------------------------------
// Geometry against GDAL
//-----------------------------------------------------------------------------

// A WKT CSV in degrees over France, with a null geometry and a collection.
const char* const kGeometryCsv =
    "id,name,WKT\n"
    "1,point,\"POINT (2.35 48.85)\"\n"
    "2,multipoint,\"MULTIPOINT ((2.1 48.1),(2.2 48.2),(2.3 48.15))\"\n"
    "3,line,\"LINESTRING (2.0 48.0,2.1 48.05,2.2 48.0)\"\n"
    "4,multiline,\"MULTILINESTRING ((2.0 47.0,2.1 47.1),(2.3 47.3,2.4 47.4,2.5 47.3))\"\n"
    "5,ring,\"POLYGON ((1 46,1.1 46,1.1 46.1,1 46.1,1 46))\"\n"
    "6,hole,\"POLYGON ((3 45,3.2 45,3.2 45.2,3 45.2,3 45),"
    "(3.05 45.05,3.1 45.05,3.1 45.1,3.05 45.05))\"\n"
    "7,squares,\"MULTIPOLYGON (((4 44,4.1 44,4.1 44.1,4 44.1,4 44)),"
    "((4.2 44,4.3 44,4.3 44.1,4.2 44.1,4.2 44)))\"\n"
    "8,point3d,\"POINT Z (2.5 47.5 10)\"\n"
    "9,nothing,\n"
    "10,collection,\"GEOMETRYCOLLECTION (POINT (2 48),POINT (3 49))\"\n";

struct GdalFeature {
  // The geometry type as GDAL names it, not the name column of the CSV.
  std::string name;
  // First vertex of each part, in the same numbering as PartStarts.
  std::vector<int> starts;
  std::vector<XPt2D> points;
};

// The features that give objects (neither null nor collections), as python3-gdal reads them.
std::vector<GdalFeature> GdalFeatures(const std::string& path) {
  std::vector<GdalFeature> out;
  for (const std::string& line : ftest::GdalGeometries(path)) {
    const auto f = Split(line, ';');
    // A line whose fourth field, the points, is empty splits into fewer than four fields, so it is
    // dropped here along with the collection.
    if (f.size() < 4 || f[1] == "GEOMETRYCOLLECTION") continue;
    GdalFeature g;
    g.name = f[1];
    // std::stoi throws on text that isn't a number, so an unexpected line format ends the test
    // rather than passing as 0.
    for (const auto& s : Split(f[2], ',')) g.starts.push_back(std::stoi(s));
    for (const auto& p : Split(f[3], '|')) {
      std::istringstream in(p);
      // Keeps the point as decimal separator whatever the global locale is; a new stream would
      // otherwise take that locale over.
      in.imbue(std::locale::classic());
      double x = 0, y = 0;
      in >> x >> y;
      g.points.emplace_back(x, y);
    }
    out.push_back(g);
  }
  return out;
}

// Counts features with ogrinfo's summary, including those without a usable geometry. It returns 0
// when the report has no count line, for instance because the program failed.
uint32_t FeatureCount(const std::string& path) {
  auto info = vtest::RunProgram({"ogrinfo", "-al", "-so", path});
  const size_t at = info.out.find("Feature Count: ");
  // 15 is the length of "Feature Count: ", so the scan starts at the first digit.
  return at == std::string::npos ? 0 : XScanUInt32(info.out.substr(at + 15));
}

// A path stays empty when its file could not be made; the test asserts on both before using them.
struct GdalFiles {
  std::string degrees, metres;
};

// Turns the CSV into two GeoJSON files. For degrees, -a_srs only labels the coordinates and leaves
// their values alone; for metres, -s_srs and -t_srs make GDAL reproject them to Lambert 93.
GdalFiles MakeGdalFiles(const vtest::TempDir& dir) {
  GdalFiles files;
  const std::string csv = dir.File("shapes.csv");
  if (!vtest::WriteFile(csv, kGeometryCsv)) return files;
  // CSV open options: the first names the column that holds the geometry, the second keeps its WKT
  // text from also being written as a property.
  const std::vector<std::string> common = {"-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                                           "KEEP_GEOM_COLUMNS=NO"};
  std::vector<std::string> deg = {"ogr2ogr",
                                  "-f",
                                  "GeoJSON",
                                  "-lco",
                                  "RFC7946=YES",
                                  "-a_srs",
                                  "EPSG:4171",
                                  dir.File("degrees.json"),
                                  csv};
  std::vector<std::string> met = {"ogr2ogr",   "-f",     "GeoJSON",   "-s_srs",
                                  "EPSG:4171", "-t_srs", "EPSG:2154", dir.File("metres.json"),
                                  csv};
  deg.insert(deg.end(), common.begin(), common.end());
  met.insert(met.end(), common.begin(), common.end());
  if (vtest::RunProgram(deg).status == 0) files.degrees = dir.File("degrees.json");
  if (vtest::RunProgram(met).status == 0) files.metres = dir.File("metres.json");
  return files;
}

// Reads the same shapes through XGeoJson and through GDAL and compares them vertex by vertex, once
// from degrees and once from metres.
TEST_F(GeoJsonTest, GeometriesEqualWhatGdalReads) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_TOOL("cs2cs");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const GdalFiles files = MakeGdalFiles(m_Dir);
  ASSERT_FALSE(files.degrees.empty());
  ASSERT_FALSE(files.metres.empty());

  // The expected class of each GDAL geometry of the fixture, in order.
  const std::vector<std::string> classes = {"Point2D", "MPoint2D", "Line2D",  "MLine2D",
                                            "Poly2D",  "MPoly2D",  "MPoly2D", "Point2D"};
  for (const bool inDegrees : {false, true}) {
    SCOPED_TRACE(inDegrees ? "degrees" : "metres");
    const std::string& path = inDegrees ? files.degrees : files.metres;
    const std::vector<GdalFeature> gdal = GdalFeatures(path);
    // Fatal on purpose: the loops below index both lists with the same i.
    ASSERT_EQ(gdal.size(), classes.size());
    // The null geometry and the collection give no object.
    EXPECT_EQ(FeatureCount(path), gdal.size() + 2);

    XGeoJson source;
    ASSERT_TRUE(source.Read(path.c_str()));
    ASSERT_EQ(source.Objects.size(), gdal.size());
    EXPECT_EQ(source.Projection(), inDegrees ? ProjRGF93 : ProjLambert93);
    EXPECT_TRUE(source.Utf8);

    // The degrees file is checked against PROJ's conversion of GDAL's vertices.
    std::vector<std::pair<double, double>> latLon;
    // EPSG:4171 puts latitude first, so Y goes before X here. The converted pairs come back as
    // easting and northing, to be compared with X and Y in that order.
    for (const GdalFeature& g : gdal)
      for (const XPt2D& p : g.points) latLon.emplace_back(p.Y, p.X);
    // For the metres file this is a mere copy; only its size is used.
    const auto projected = inDegrees ? ftest::Cs2cs("EPSG:4171", "EPSG:2154", latLon) : latLon;
    ASSERT_EQ(projected.size(), latLon.size());

    // Runs on across all features, whereas j starts again at 0 for each. It stays in step with the
    // flat list of converted points because the point counts are asserted before the inner loop.
    size_t k = 0;
    for (size_t i = 0; i < gdal.size(); i++) {
      XGeoVector* v = Vec(source, i);
      SCOPED_TRACE(gdal[i].name);
      EXPECT_EQ(ClassOf(v), classes[i]);
      EXPECT_FALSE(v->Is3D());
      const std::vector<XPt2D> pts = Vertices(v);
      ASSERT_EQ(pts.size(), gdal[i].points.size());
      // Only the two classes made of several parts are asked for their starts.
      if (v->TypeVector() == XGeoVectorMLine2D || v->TypeVector() == XGeoVectorMPoly2D) {
        EXPECT_EQ(PartStarts(v), gdal[i].starts);
      }
      for (size_t j = 0; j < pts.size(); j++, k++) {
        if (inDegrees) {
          // Lambert 93 is in metres, so the tolerance is one millimetre.
          EXPECT_NEAR(pts[j].X, projected[k].first, 1e-3);
          EXPECT_NEAR(pts[j].Y, projected[k].second, 1e-3);
        } else {
          // No conversion takes place in metres, so both readers must get the very same double
          // from the same text.
          EXPECT_EQ(pts[j].X, gdal[i].points[j].X);
          EXPECT_EQ(pts[j].Y, gdal[i].points[j].Y);
        }
        // The frame holds every vertex, also after the conversion from degrees.
        EXPECT_TRUE(v->Frame().IsIn(pts[j])) << pts[j].X << " " << pts[j].Y;
      }
      // Vertices has given up its load by now, so the geometry must be gone from memory again.
      // Points are exempt from this check.
      if (v->TypeVector() != XGeoVectorPoint2D) {
        EXPECT_FALSE(v->IsLoaded());
      }
    }
    // The hole gives two parts, the two squares ten points starting 0 and 5.
    EXPECT_EQ(Vec(source, 5)->NbPart(), 2u);
    // Each ring keeps its closing point: 2 x 5 = 10.
    EXPECT_EQ(Vec(source, 6)->NbPt(), 10u);
    EXPECT_EQ(PartStarts(Vec(source, 6)), (std::vector<int>{0, 5}));
  }
}

// The first geometry that has coordinates settles the projection for the whole file. In the first
// case the later point 1.5, 2.5 would pass for degrees but must stay unconverted; in the second, a
// line reaching from 2 to 181 is enough to rule degrees out.
TEST_F(GeoJsonTest, ProjectionIsDecidedByTheFirstGeometry) {
  struct Case {
    const char* what;
    std::vector<std::string> features;
    int projection;
    XPt2D last;  // the last object's point in the data base
  } cases[] = {
      {"metres first, small values later stay as they are",
       {Feature(Point(652000.5, 6862000.25)), Feature("{\"type\": \"Point\", \"coordinates\": "
                                                      "[1.5, 2.5, 10.0]}")},
       ProjLambert93,
       XPt2D(1.5, 2.5)},
      {"a bound above 180 is enough",
       {Feature("{\"type\": \"LineString\", \"coordinates\": [[2, 48], [181, 48]]}"),
        Feature(Point(2.0, 48.0))},
       ProjLambert93,
       XPt2D(2.0, 48.0)},
      {"null and empty geometries decide nothing",
       {Feature("null"), Feature("{\"type\": \"LineString\", \"coordinates\": []}"),
        Feature(Point(652000.0, 6862000.0))},
       ProjLambert93,
       XPt2D(652000.0, 6862000.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XGeoJson source;
    ASSERT_TRUE(source.Read(Write("p.json", Collection(c.features)).c_str()));
    ASSERT_FALSE(source.Objects.empty());
    EXPECT_EQ(source.Projection(), c.projection);
    // The last object of each case is a point, and its coordinates are read here without a load.
    const XGeoVector* last = Vec(source, source.Objects.size() - 1);
    EXPECT_EQ(last->Pt(0).X, c.last.X);
    EXPECT_EQ(last->Pt(0).Y, c.last.Y);
  }

  // Degrees first: every object is converted, on reading and on loading alike.
  XGeoJson source;
  const std::string line =
      "{\"type\": \"LineString\", \"coordinates\": [[2.35, 48.85], [3, 46.5]]}";
  ASSERT_TRUE(source.Read(Write("d.json", Collection({Feature(line)})).c_str()));
  ASSERT_EQ(source.Objects.size(), 1u);
  EXPECT_EQ(source.Projection(), ProjRGF93);
  const std::vector<XPt2D> pts = Vertices(Vec(source, 0));
  ASSERT_EQ(pts.size(), 2u);
  // The origin of Lambert 93 lies at 3°E 46°30'N.
  EXPECT_NEAR(pts[1].X, 700000.0, 1e-3);
  EXPECT_NEAR(pts[1].Y, 6600000.0, 1e-3);
  // Only a rough position for the other point: a kilometre of tolerance still catches swapped axes
  // or values left in degrees.
  EXPECT_NEAR(pts[0].X, 652000.0, 1000.0);
  EXPECT_NEAR(pts[0].Y, 6862000.0, 1000.0);
}

// The result of Read and the number of objects are checked separately because they vary
// independently. A missing separator makes Read fail yet keeps the object before it, while a bad
// number drops its own object and Read still succeeds.
TEST_F(GeoJsonTest, CollectionsAndMembers) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    size_t objects;
  } cases[] = {
      {"empty array", "{\"type\": \"FeatureCollection\", \"features\": []}", true, 0},
      {"key in capitals", "{\"FEATURES\": [" + Feature(Point(1, 2)) + "]}", true, 1},
      {"members before and after",
       "{\"name\": \"x\", \"bbox\": [1, 2, 3, 4], \"crs\": {\"a\": {\"b\": 1}},"
       " \"features\": [" +
           Feature(Point(1, 2)) + "], \"n\": 12}",
       true, 1},
      {"the type comes after the coordinates",
       "{\"features\": [{\"geometry\": {\"coordinates\": [[1, 2], [3, 4]], \"type\": "
       "\"LineString\"}, \"type\": \"Feature\"}]}",
       true, 1},
      {"Feature with an empty id",
       "{\"features\": [{\"id\": \"\", \"type\": \"Feature\", "
       "\"geometry\": " +
           Point(1, 2) + "}]}",
       true, 1},
      {"unknown geometry types give no object",
       Collection(
           {Feature("{\"type\": \"Circle\", \"coordinates\": [1, 2]}"),
            Feature("{\"type\": \"GeometryCollection\", \"geometries\": [" + Point(1, 2) + "]}"),
            Feature("{\"coordinates\": [1, 2]}"), Feature(Point(3, 4))}),
       true, 1},
      {"a four-value position",
       Collection({Feature("{\"type\": \"Point\", \"coordinates\": "
                           "[1, 2, 3, 4]}")}),
       true, 1},
      {"no object at all", "{}", true, 0},
      {"empty file", "", false, 0},
      {"not an object", "[1, 2]", false, 0},
      {"features not an array", "{\"features\": 3}", false, 0},
      {"a missing separator",
       "{\"features\": [" + Feature(Point(1, 2)) + " " + Feature(Point(1, 2)) + "]}", false, 1},
      {"unterminated string", "{\"features\": [{\"type\": \"Feat", false, 0},
      {"a bad number", Collection({Feature("{\"type\": \"Point\", \"coordinates\": [1x, 2]}")}),
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XGeoJson source;
    EXPECT_EQ(source.Read(Write("c.json", c.text).c_str()), c.ok);
    // Checked after a failed read as well, since objects read before the error remain.
    EXPECT_EQ(source.Objects.size(), c.objects);
  }
}

// A file that can't be opened must make Read return false and also leave an error with the open
// code in the log passed to it.
TEST_F(GeoJsonTest, MissingFileReportsOpen) {
  ftest::XErrorLog log;
  XGeoJson source;
  EXPECT_FALSE(source.Read(m_Dir.File("none.json").c_str(), &log));
  EXPECT_TRUE(log.Has('E', "XGeoJson::Read", XErrOpen)) << log.Text();
}

TEST_F(GeoJsonTest, ImportNamesLayerAfterFolderAndClassAfterFile) {
  // The folder has to exist before the file is written into it, and its name is what the layer is
  // expected to take.
  ASSERT_EQ(::mkdir(m_Dir.File("communes").c_str(), 0755), 0);
  const std::string path =
      Write("communes/idf.json", Collection({Feature(Point(1, 2)), Feature(Point(3, 4))}));
  XGeoBase base;
  XGeoClass* cls = ImportGeoJson(&base, path);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Name(), "idf");
  ASSERT_NE(cls->OwnerLayer, nullptr);
  EXPECT_EQ(cls->OwnerLayer->Name(), "communes");
  EXPECT_EQ(cls->Objects.size(), 2u);
  ASSERT_EQ(base.Maps.size(), 1u);
  // The cast holds because the import above added the only map in the base.
  XGeoJson* source = static_cast<XGeoJson*>(base.Maps[0]);
  // The map keeps the file extension, whereas the class name drops it.
  EXPECT_EQ(source->Name(), "idf.json");
  EXPECT_EQ(source->FirstClass(), cls);
  EXPECT_EQ(cls->Objects[0]->Map(), source);
  EXPECT_EQ(base.NbClass(), 1u);

  // A failed import returns null and leaves the base as it was, still with one map.
  EXPECT_EQ(ImportGeoJson(&base, Write("bad.json", "{\"features\": [").c_str()), nullptr);
  EXPECT_EQ(base.Maps.size(), 1u);
}

//-----------------------------------------------------------------------------
// Properties and strings
//-----------------------------------------------------------------------------
std::vector<std::string> Attributes(const XGeoMap& source, size_t i) {
  // Names and values alternate in one flat list. ReadAttributes must succeed even for null or
  // empty properties, where the list just stays empty.
  std::vector<std::string> list;
  EXPECT_TRUE(Vec(source, i)->ReadAttributes(list));
  return list;
}

TEST_F(GeoJsonTest, PropertiesEqualWhatGdalReads) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_TOOL("ogrinfo");
  // Strings with quotes, backslashes, accents, braces and nothing at all; ogr2ogr
  // escapes them as JSON wants.
  const std::string csv =
      "a,b,c,WKT\n"
      "x,12,\"a\"\"b\\c\",\"POINT (1 2)\"\n"
      ",after,\xC3\xA9\xE2\x82\xAC,\"POINT (3 4)\"\n"
      "{,\"[\",\"} ] {\",\"POINT (5 6)\"\n";
  ASSERT_TRUE(vtest::WriteFile(m_Dir.File("p.csv"), csv));
  // GDAL takes the column types from a .csvt file with the same base name, so the 12 is declared
  // as a string.
  ASSERT_TRUE(vtest::WriteFile(m_Dir.File("p.csvt"), "String,String,String,WKT\n"));
  const std::string json = m_Dir.File("p.json");
  ASSERT_EQ(vtest::RunProgram({"ogr2ogr", "-f", "GeoJSON", json, m_Dir.File("p.csv"), "-oo",
                               "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"})
                .status,
            0);
  const auto gdal = ftest::OgrinfoValues(json);
  XGeoJson source;
  ASSERT_TRUE(source.Read(json.c_str()));
  ASSERT_EQ(source.Objects.size(), gdal.size());
  ASSERT_EQ(gdal.size(), 3u);
  for (size_t i = 0; i < gdal.size(); i++) {
    const std::vector<std::string> list = Attributes(source, i);
    std::vector<std::string> ours;
    // Joins each name and value into the form ogrinfo's values are compared in. Testing k + 1
    // against the size avoids the unsigned wrap that size() - 1 would give on an empty list.
    for (size_t k = 0; k + 1 < list.size(); k += 2) ours.push_back(list[k] + "=" + list[k + 1]);
    EXPECT_EQ(ours, gdal[i]) << i;
  }
  // The empty string is a value: the pair after it is read too.
  EXPECT_EQ(Attributes(source, 1),
            (std::vector<std::string>{"a", "", "b", "after", "c", "\xC3\xA9\xE2\x82\xAC"}));
}

TEST_F(GeoJsonTest, PropertyValuesAndEscapes) {
  struct Case {
    const char* what;
    std::string properties;
    std::vector<std::string> pairs;
  } cases[] = {
      {"string, number, null, array",
       "{\"a\": \"x\", \"b\": 12, \"c\": null, \"d\": [1,2]}",
       {"a", "x", "b", "12", "c", "null", "d", "[1,2]"}},
      {"empty string, then more", "{\"a\": \"\", \"b\": 1}", {"a", "", "b", "1"}},
      {"escapes", R"({"s": "a\"b\\c\/d\b\f\n\r\t"})", {"s", "a\"b\\c/d\b\f\n\r\t"}},
      {"unicode escapes",
       R"({"u": "\u00e9\u20ac", "v": "\ud83d\ude00", "w": "\ud83d!"})",
       {"u", "\xC3\xA9\xE2\x82\xAC", "v", "\xF0\x9F\x98\x80", "w", "\xEF\xBF\xBD!"}},
      {"braces in strings",
       R"({"b": "{", "c": {"k": "}"}, "d": 2})",
       {"b", "{", "c", "{\"k\": \"}\"}", "d", "2"}},
      {"number text as written", "{\"n\": -1.50e+3 , \"t\": true}", {"n", "-1.50e+3", "t", "true"}},
      {"no properties", "null", {}},
      {"empty object", "{}", {}},
      {"a broken pair ends the list", "{\"a\": 1, \"b\" 2}", {"a", "1"}},
  };
  // All cases share one file, so object i must belong to case i. The size assertion below guards
  // that: a case that gave no object would shift those after it.
  std::vector<std::string> features;
  for (const Case& c : cases) features.push_back(Feature(Point(1, 2), c.properties));
  XGeoJson source;
  ASSERT_TRUE(source.Read(Write("v.json", Collection(features)).c_str()));
  ASSERT_EQ(source.Objects.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(Attributes(source, i), cases[i].pairs);
  }
}

// The second argument turns on matching without regard to case. A name that isn't found gives an
// empty string, the same as an empty value would.
TEST_F(GeoJsonTest, FindAttributeFoldsNamesOnRequest) {
  XGeoJson source;
  ASSERT_TRUE(source.Read(
      Write("f.json", Collection({Feature(Point(1, 2), "{\"NOM\": \"Paris\", \"code\": 75}")}))
          .c_str()));
  XGeoVector* v = Vec(source, 0);
  EXPECT_EQ(v->FindAttribute("nom", true), "Paris");
  EXPECT_EQ(v->FindAttribute("nom", false), "");
  EXPECT_EQ(v->FindAttribute("NOM", false), "Paris");
  EXPECT_EQ(v->FindAttribute("code", false), "75");
  // The object's name is expected to be the value of its NOM property.
  EXPECT_EQ(v->Name(), "Paris");
}

//-----------------------------------------------------------------------------
// On-demand reads
//-----------------------------------------------------------------------------

// n Features, each a line of i % 7 + 2 vertices and two properties.
std::string ManyFeatures(int n) {
  std::vector<std::string> features;
  for (int i = 0; i < n; i++) {
    std::ostringstream g;
    g << "{\"type\": \"LineString\", \"coordinates\": [";
    // X identifies the feature and Y the vertex, so a read from the wrong place shows in the
    // values. Feature 299 has 299 % 7 + 2 = 7 vertices, all at X 600299, with Y from 6000000 to
    // 6000006. The sums are integers, so the stream writes every digit.
    for (int k = 0; k < i % 7 + 2; k++)
      g << (k ? ", " : "") << "[" << 600000 + i << ", " << 6000000 + k << "]";
    g << "]}";
    features.push_back(Feature(
        g.str(), "{\"id\": " + std::to_string(i) + ", \"nom\": \"n" + std::to_string(i) + "\"}"));
  }
  return Collection(features);
}

// Reads the last object, then the first, then the last again, with geometry and attributes
// interleaved. A read must not depend on where the previous one left off in the file.
TEST_F(GeoJsonTest, ReadsInAnyOrderGiveTheSameResults) {
  XGeoJson source;
  ASSERT_TRUE(source.Read(Write("m.json", ManyFeatures(300)).c_str()));
  ASSERT_EQ(source.Objects.size(), 300u);
  XGeoVector* first = Vec(source, 0);
  XGeoVector* last = Vec(source, 299);
  const auto lastPts = Vertices(last);
  const auto lastAtt = Attributes(source, 299);
  ASSERT_EQ(lastPts.size(), 299u % 7 + 2);
  EXPECT_EQ(lastPts[0].X, 600299.0);
  EXPECT_EQ(lastAtt, (std::vector<std::string>{"id", "299", "nom", "n299"}));
  const auto firstPts = Vertices(first);
  ASSERT_EQ(firstPts.size(), 2u);
  EXPECT_EQ(firstPts[1].Y, 6e6 + 1);
  EXPECT_EQ(Attributes(source, 0), (std::vector<std::string>{"id", "0", "nom", "n0"}));
  const auto again = Vertices(last);
  ASSERT_EQ(again.size(), lastPts.size());
  for (size_t i = 0; i < again.size(); i++) EXPECT_EQ(again[i].Y, lastPts[i].Y);
  EXPECT_EQ(Attributes(source, 299), lastAtt);
}

// One thread loads and unloads geometry while another reads attributes of the same objects. The
// reference values are collected beforehand on a single thread.
TEST_F(GeoJsonTest, DrawingAndInformationThreadsShareTheSource) {
  XGeoJson source;
  ASSERT_TRUE(source.Read(Write("t.json", ManyFeatures(400)).c_str()));
  const size_t n = source.Objects.size();
  std::vector<std::vector<XPt2D>> geometry(n);
  std::vector<std::vector<std::string>> attributes(n);
  for (size_t i = 0; i < n; i++) {
    geometry[i] = Vertices(Vec(source, i));
    attributes[i] = Attributes(source, i);
  }
  // Plain bools are enough: each is written by one thread only and read after both joins.
  bool drawOk = true, infoOk = true;
  std::thread draw([&] {
    for (int round = 0; round < 3; round++)
      for (size_t i = 0; i < n; i++) {
        XGeoVector* v = Vec(source, i);
        // The order matters: nothing is asked of the object unless the load worked, and the last
        // vertex is looked at only once the count is known to match.
        if (!v->LoadGeom() || v->NbPt() != geometry[i].size() ||
            v->Pt(v->NbPt() - 1).Y != geometry[i].back().Y)
          drawOk = false;
        // Dropping the geometry makes the next round load it anew, so all three rounds work
        // against the other thread.
        v->Unload();
      }
  });
  std::thread info([&] {
    for (int round = 0; round < 3; round++)
      for (size_t i = 0; i < n; i++) {
        std::vector<std::string> list;
        if (!Vec(source, i)->ReadAttributes(list) || list != attributes[i]) infoOk = false;
      }
  });
  draw.join();
  info.join();
  EXPECT_TRUE(drawOk);
  EXPECT_TRUE(infoOk);
}

TEST_F(GeoJsonTest, ChangedOrTruncatedFilesFailQuickly) {
  const std::string text = ManyFeatures(2000);
  // One cut falls in the middle of the features, the other close to the end of the text.
  for (const double cut : {0.5, 0.99}) {
    SCOPED_TRACE(cut);
    const std::string path = Write("cut.json", text.substr(0, size_t(text.size() * cut)));
    XGeoJson source;
    // Starts as true so that the check for false passes only if Read itself returned it.
    bool read = true;
    EXPECT_LT(vtest::TimeSpent([&] { read = source.Read(path.c_str()); }), std::chrono::seconds(1));
    EXPECT_FALSE(read);
  }

  // A file rewritten under an open source: a load whose counts no longer match fails
  // instead of giving vertices that were never read.
  const std::string path = Write("changed.json", ManyFeatures(20));
  XGeoJson source;
  ASSERT_TRUE(source.Read(path.c_str()));
  // Just 100 characters are left, so the place where object 19 was found lies past the end of the
  // file.
  ASSERT_TRUE(vtest::WriteFile(path, ManyFeatures(19).substr(0, 100)));
  EXPECT_FALSE(Vec(source, 19)->LoadGeom());
  EXPECT_FALSE(Vec(source, 19)->IsLoaded());
  // With the original text back, the same object must load: an earlier failure is not final.
  ASSERT_TRUE(vtest::WriteFile(path, ManyFeatures(20)));
  EXPECT_TRUE(Vec(source, 19)->LoadGeom());
  // More vertices than were counted where the first Feature starts: nothing is
  // written past the arrays.
  std::string longer = "[[1, 2]";
  // Makes 1 + 200 = 201 vertices, against the 0 % 7 + 2 = 2 counted for object 0 when the file was
  // first read.
  for (int i = 0; i < 200; i++) longer += ", [3, 4]";
  ASSERT_TRUE(vtest::WriteFile(
      path, Collection({Feature("{\"type\": \"LineString\", \"coordinates\": " + longer + "]}")})));
  EXPECT_FALSE(Vec(source, 0)->LoadGeom());
}

}  // namespace
