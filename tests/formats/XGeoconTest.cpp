// The Geoconcept reader: files GDAL writes against its own reading, hand-made lines for
// the codings, ring sections and limits of the format, attribute names, and on-demand
// reads from two threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "FormatsTestTools.h"
#include "GeoconTestTools.h"
#include "TestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeocon.h"
#include "XGeoconVector.h"

namespace {

using ftest::GeoconDescribe;
using ftest::GeoconDescribeAll;
using ftest::GeoconTabs;

// The name of the last pair in each attribute list, with E9 as a Latin-1 byte; its value is the
// first field of the object's line.
const char* const kIdentifier = "Identifiant G\xE9oConcept";

class GeoconTest : public ::testing::Test {
 protected:
  // An existing file of the same name is replaced, which lets RunCases use one name for all its
  // cases. A failed write is recorded, but the path is still returned.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = m_Dir.File(name);
    EXPECT_TRUE(vtest::WriteFile(path, text));
    return path;
  }
  vtest::TempDir m_Dir;
};

// Lines joined with line feeds, each given with '|' for the tabs.
std::string File(const std::vector<std::string>& lines) {
  std::string text;
  // Each line gets a line feed, the last one too. LoadsAfterTheEnd needs a file without the final
  // one and builds its text itself.
  for (const std::string& line : lines) text += GeoconTabs(line) + "\n";
  return text;
}

// The list is flat: name, value, name, value, starting with "Nom" and ending with the identifier.
// The cast is valid because the objects these tests read are vectors.
std::vector<std::string> Attributes(XGeoObject* o) {
  std::vector<std::string> list;
  static_cast<XGeoVector*>(o)->ReadAttributes(list);
  return list;
}

//-----------------------------------------------------------------------------
// GDAL files
//-----------------------------------------------------------------------------

// The X, Y pairs and part starts of a GdalGeometries line ("fid;name;starts;x y z|...").
void GdalVertices(const std::string& line, std::vector<double>& xy, std::string& starts) {
  // The three semicolons bound the fields, and the starts lie between the second and the third.
  // For "0;a;0,2;1 2 0|3 4 0" the starts are "0,2" and xy receives 1, 2, 3, 4. Values are
  // appended, so the caller passes an empty vector.
  const size_t a = line.find(';'), b = line.find(';', a + 1), c = line.find(';', b + 1);
  starts = line.substr(b + 1, c - b - 1);
  for (size_t at = c + 1; at < line.size();) {
    double x = 0, y = 0, z = 0;
    // The height is read to match the item's form and then dropped, as the callers compare X and
    // Y.
    std::sscanf(line.c_str() + at, "%lf %lf %lf", &x, &y, &z);
    xy.push_back(x);
    xy.push_back(y);
    const size_t bar = line.find('|', at);
    // Without a further bar the position moves to the end of the line, which ends the loop; a bar
    // at the very end does the same.
    at = bar == std::string::npos ? line.size() : bar + 1;
  }
}

// Points, lines (one of two parts) and polygons (one with a hole, one without).
const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> kGdalTables = {
    {"pts",
     "WKT,nom,valeur,code\n\"POINT (651000.5 6862000.25)\",Gare,12.5,A1\n"
     "\"POINT (652000 6863000)\",Pont,,B2\n",
     {"Point2D", "Point2D"}},
    {"lines",
     "WKT,nom,valeur\n\"LINESTRING (651000 6862000,651100 6862100,651200 6862050)\",Route,3\n"
     "\"MULTILINESTRING ((651000 6862000,651100 6862100),(652000 6863000,652100.5 6863100))\","
     "Deux,4\n",
     {"Line2D", "Line2D", "Line2D"}},
    {"polys",
     "WKT,nom\n\"POLYGON ((651000 6862000,651000 6862100,651100 6862100,651100 6862000,651000 "
     "6862000),(651010 6862010,651020 6862010,651020 6862020,651010 6862010))\",Trou\n"
     "\"POLYGON ((653000 6864000,653000 6864050,653050 6864000,653000 6864000))\",Plein\n",
     {"MPoly2D", "Poly2D"}}};

TEST_F(GeoconTest, FilesWrittenByGdal) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  for (const auto& [name, csv, kinds] : kGdalTables) {
    SCOPED_TRACE(name);
    const std::string path = ftest::GeoconGdalFile(m_Dir, name, csv, {"-a_srs", "EPSG:2154"});
    ASSERT_FALSE(path.empty());
    XGeoBase base;
    ftest::XErrorLog log;
    XGeocon* source = new XGeocon;
    ASSERT_TRUE(source->Read(path.c_str(), &base, &log));
    base.AddMap(source);
    EXPECT_TRUE(log.entries.empty()) << log.Text();
    // Layer and class come from the class and subclass fields.
    XGeoClass* cls = base.FindClass(name, name);
    // GDAL put the table's name in both the class and the subclass field, so the layer and its
    // class share it.
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(base.Layers.size(), 1u);
    const std::vector<std::string> gdal = ftest::GdalGeometries(path);
    const auto values = ftest::OgrinfoValues(path);
    // The loop below indexes all three lists with one counter. In "lines" two CSV rows give three
    // objects, because each part of the two-part line is an object of its own.
    ASSERT_EQ(cls->Objects.size(), kinds.size());
    ASSERT_EQ(gdal.size(), kinds.size());
    ASSERT_EQ(values.size(), kinds.size());
    // GDAL's "//$FIELDS" names the values; its system fields are left out.
    std::vector<std::string> schema;
    for (const XGeoAttribut& a : cls->Schema.Attributes) schema.push_back(a.name);
    std::vector<std::string> expectedSchema;
    // The leading comma makes the search match a column of the CSV header, and the fixed order
    // here is the order in which the tables list their columns.
    for (const char* column : {"nom", "valeur", "code"})
      if (csv.find(std::string(",") + column) != std::string::npos)
        expectedSchema.push_back(column);
    EXPECT_EQ(schema, expectedSchema);
    for (size_t i = 0; i < kinds.size(); i++) {
      SCOPED_TRACE(i);
      XGeoVector* v = cls->Objects[i];
      const std::string description = GeoconDescribe(v);
      // The description begins with the kind of object, followed by a space.
      EXPECT_EQ(description.substr(0, description.find(' ')), kinds[i]);
      // Our vertices and ring starts against GDAL's.
      std::vector<double> theirs;
      std::string theirStarts;
      GdalVertices(gdal[i], theirs, theirStarts);
      {
        // The inner block ends the load guard before the attributes are read. The count is checked
        // first because the loop indexes GDAL's numbers by our vertices.
        XGeoLoad load(v);
        ASSERT_TRUE(load.Ok());
        ASSERT_EQ(2 * size_t(v->NbPt()), theirs.size());
        for (uint32_t k = 0; k < v->NbPt(); k++) {
          // Compared without tolerance: adding the offsets of the file must give the very doubles
          // that GDAL finds.
          EXPECT_EQ(v->Pt(k).X, theirs[2 * k]) << k;
          EXPECT_EQ(v->Pt(k).Y, theirs[2 * k + 1]) << k;
        }
        // An object without a part array is one part that starts at 0, which is how GDAL's line
        // states it. Otherwise the starts are joined with commas to match that text.
        std::string starts = v->Parts() ? "" : "0";
        for (uint32_t p = 0; v->Parts() && p < v->NbPart(); p++)
          starts += (p ? "," : "") + std::to_string(v->Part(int(p)));
        EXPECT_EQ(starts, theirStarts);
      }
      // "Nom", GDAL's values under their names, then the identifier GDAL writes as -1.
      const std::vector<std::string> list = Attributes(v);
      // At least the name pair and the identifier pair; the index size() - 2 below relies on it.
      ASSERT_GE(list.size(), 4u);
      EXPECT_EQ(list[0], "Nom");
      EXPECT_EQ(list[list.size() - 2], kIdentifier);
      // The identifier is held as an unsigned 32-bit number, so -1 reads as 4294967295.
      EXPECT_EQ(list.back(), "4294967295");
      for (const std::string& pair : values[i]) {
        const size_t eq = pair.find('=');
        bool found = false;
        // The search skips the "Nom" pair in front and the identifier pair at the end. With 8
        // strings, k takes the values 2 and 4.
        for (size_t k = 2; k + 2 < list.size(); k += 2)
          if (list[k] == pair.substr(0, eq)) found = list[k + 1] == pair.substr(eq + 1);
        EXPECT_TRUE(found) << pair;
      }
      // The two extra pairs are the name and the identifier: three columns give 2 * (3 + 2) = 10
      // strings. The empty "valeur" of the second point keeps its pair, since a value comes before
      // it.
      EXPECT_EQ(list.size(), 2 * (expectedSchema.size() + 2)) << "one pair per value";
    }
  }
}

// Western longitudes and Web Mercator west of Greenwich: absolute coordinates that the
// sign alone does not tell apart from offsets.
TEST_F(GeoconTest, WestOfGreenwich) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const std::string csv =
      "WKT,nom\n\"LINESTRING (-4.49 48.39,-4.47 48.40,-4.46 48.41)\",a\n"
      "\"LINESTRING (-4.486123456 48.390001,-4.4862 48.3901,-4.4 48.3)\",b\n";
  // The same two lines are written in degrees and in metres. In Web Mercator -4.49 degrees is
  // about -499,800, so the X values are negative in both files though none of them is an offset.
  for (const auto& [name, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"brest4326", {"-a_srs", "EPSG:4326"}},
           {"brest3857", {"-s_srs", "EPSG:4326", "-t_srs", "EPSG:3857"}}}) {
    SCOPED_TRACE(name);
    const std::string path = ftest::GeoconGdalFile(m_Dir, name, csv, options);
    ASSERT_FALSE(path.empty());
    XGeoBase base;
    XGeocon source;
    ASSERT_TRUE(source.Read(path.c_str(), &base));
    const std::vector<std::string> gdal = ftest::GdalGeometries(path);
    ASSERT_EQ(source.Objects.size(), 2u);
    ASSERT_EQ(gdal.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
      XGeoVector* v = static_cast<XGeoVector*>(source.Objects[i]);
      XGeoLoad load(v);
      ASSERT_TRUE(load.Ok());
      std::vector<double> theirs;
      std::string starts;
      GdalVertices(gdal[i], theirs, starts);
      // Checked before the loop, which indexes GDAL's numbers by our vertices.
      ASSERT_EQ(theirs.size(), 2 * size_t(v->NbPt()));
      for (uint32_t k = 0; k < v->NbPt(); k++) {
        EXPECT_EQ(v->Pt(k).X, theirs[2 * k]) << i << " " << k;
        EXPECT_EQ(v->Pt(k).Y, theirs[2 * k + 1]) << i << " " << k;
      }
    }
  }
}

//-----------------------------------------------------------------------------
// Hand-made lines
//-----------------------------------------------------------------------------

struct Case {
  const char* name;
  std::vector<std::string> lines;
  // The expected text of GeoconDescribeAll: one "kind class/subclass: vertices" per object, joined
  // with " / ", with the ring starts at the end when there are any.
  std::string objects;
  int refused;  // lines reported with code 7
};

// The writing function is passed in because Write is a protected member of the fixture: a lambda
// made inside a test can call it, this free function cannot.
void RunCases(GeoconTest& test, const std::vector<Case>& cases,
              const std::function<std::string(const std::string&)>& write) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XGeoBase base;
    XGeocon source;
    ftest::XErrorLog log;
    // Read succeeds even when lines are refused; those appear in the log. A failed assertion here
    // leaves this function and skips the cases that remain, while the calling test goes on.
    ASSERT_TRUE(source.Read(write(File(c.lines)).c_str(), &base, &log));
    EXPECT_EQ(GeoconDescribeAll(source), c.objects);
    EXPECT_EQ(int(log.entries.size()), c.refused) << log.Text();
    // Each entry is checked as well as the count, so another kind of error cannot stand in for a
    // refused line.
    for (const auto& e : log.entries) EXPECT_TRUE(e.kind == 'E' && e.code == 7) << log.Text();
  }
  (void)test;
}

TEST_F(GeoconTest, CodingsAndRingSections) {
  // The fields are identifier, class, subclass, name, number of values (0), X, Y and the number of
  // further vertices (3), followed by the offsets. From 10 20, the steps 0 5, 5 0 and 0 -5 lead to
  // 10 25, 15 25 and 15 20.
  const std::string square = "1|c|s|n|0|10|20|3|0|5|5|0|0|-5";
  // After a ring field of 1, "11|21|2|0|1|1|0" starts a ring at the absolute point 11 21 with two
  // more vertices, 11 22 and 12 22; it begins at vertex 4. A line gives its end point before the
  // count. In 3D each vertex carries an absolute height, NOZ stands for none and reads as -1e+38,
  // and the 3D marker holds for the next object line alone, even when a 2D marker comes between.
  const std::vector<Case> cases = {
      {"no ring field", {square}, "Poly2D c/s: 10 20,10 25,15 25,15 20", 0},
      {"ring field 0: one ring",
       {square + "|0"},
       "MPoly2D c/s: 10 20,10 25,15 25,15 20 rings 0",
       0},
      {"a hole",
       {square + "|1|11|21|2|0|1|1|0"},
       "MPoly2D c/s: 10 20,10 25,15 25,15 20,11 21,11 22,12 22 rings 0,4",
       0},
      {"ring fields that are no ring section",
       {square + "|201", square + "|1.5", square + "|-1"},
       "Poly2D c/s: 10 20,10 25,15 25,15 20 / Poly2D c/s: 10 20,10 25,15 25,15 20 / Poly2D c/s: "
       "10 20,10 25,15 25,15 20",
       0},
      {"200 ring field refused, next line read",
       {square + "|200", "2|c|s|n|0|1|2|0"},
       "Point2D c/s: 1 2",
       1},
      {"a point",
       {"1|c|t|n|0|10|20|0", "2|c|t|n|0|10|20|0\r", "3|c|t|n|0|10|20"},
       "Point2D c/t: 10 20 / Point2D c/t: 10 20 / Point2D c/t: 10 20",
       0},
      {"second X at 0.2 times the first: offsets",
       {"1|c|l|n|0|1000|2000|1200.5|2100|1|200|100"},
       "Line2D c/l: 1000 2000,1200 2100",
       0},
      {"western coordinates, absolute",
       {"1|c|l|n|0|-4.49|48.39|-4.46|48.41|2|-4.47|48.40|-4.46|48.41"},
       "Line2D c/l: -4.49 48.39,-4.47 48.4,-4.46 48.41",
       0},
      {"an end X that is a whole negative number is a line",
       {"1|c|l|n|0|-600|-700|-500.00|-600|1|-500|-600"},
       "Line2D c/l: -600 -700,-500 -600",
       0},
      {"offsets from a first X below 0.1",
       {"1|c|l|n|0|0.05|0|9.5|9|1|0.02|1"},
       "Line2D c/l: 0.05 0,0.07 1",
       0},
      {"a line with a ring section takes its vertices",
       {"1|c|l|n|0|100|100|150.5|150|1|20|20|1|200|200|1|1|1"},
       "Line2D c/l: 100 100,120 120,200 200,201 201",
       0},
      {"3D marker for one line",
       {"//$3DOBJECT", "1|c|z|n|0|10|20|NOZ|2|0|5|7|5|0|8", "2|c|z|n|0|1|2|0", "//$3DOBJECT",
        "//$2DOBJECT", "3|c|z|n|0|1|2|3|0"},
       "Poly3D c/z: 10 20 -1e+38,10 25 7,15 25 8 / Point2D c/z: 1 2 / Point3D c/z: 1 2 3",
       0},
      {"3D ring section",
       {"//$3DOBJECT", "1|c|z|n|0|0|0|1|1|0|5|NOZ|1|1|1|9|1|1|1|10"},
       "MPoly3D c/z: 0 0 1,0 5 -1e+38,1 1 9,2 2 10 rings 0,2",
       0},
      {"headers, markers and short lines", {"//$DELIMITER \"tab\"", "", "x", "//$2DOBJECT"}, "", 0},
  };
  RunCases(*this, cases, [this](const std::string& text) { return Write("t.gxt", text); });
}

TEST_F(GeoconTest, LargestObjects) {
  // An end X of "5000.00" counts the further vertices of a polygon.
  std::string polygon = "1|c|s|n|0|100|200|5000.00";
  // Each step adds 1 to X and Y, so the last vertex is 100 + 5000 and 200 + 5000, which the checks
  // below use to show that no step was lost.
  for (int i = 0; i < 5000; i++) polygon += "|1|1";
  // 199 in the ring field: 200 rings, each a triangle.
  std::string rings = "2|c|s|n|0|0|0|2|0|5|5|0|199";
  // Ring r starts at X = 10 * r and has two further vertices. 200 rings of 3 make 600 vertices;
  // the last ring starts at 199 * 3 = 597, and its last X is 1990 + 1 = 1991.
  for (int r = 1; r < 200; r++) rings += "|" + std::to_string(r * 10) + "|0|2|1|0|0|1";
  XGeoBase base;
  XGeocon source;
  ftest::XErrorLog log;
  ASSERT_TRUE(source.Read(Write("big.gxt", File({polygon, rings})).c_str(), &base, &log));
  EXPECT_TRUE(log.entries.empty()) << log.Text();
  ASSERT_EQ(source.Objects.size(), 2u);
  XGeoVector* p = static_cast<XGeoVector*>(source.Objects[0]);
  // The class of the object follows from the line: no ring field gives the simple polygon, a ring
  // field the one with parts.
  ASSERT_NE(dynamic_cast<XGeoconPoly2D*>(p), nullptr);
  ASSERT_TRUE(p->LoadGeom());
  EXPECT_EQ(p->NbPt(), 5001u);
  EXPECT_EQ(p->Pt(5000).X, 5100);
  EXPECT_EQ(p->Pt(5000).Y, 5200);
  p->Unload();
  XGeoVector* m = static_cast<XGeoVector*>(source.Objects[1]);
  ASSERT_NE(dynamic_cast<XGeoconMPoly2D*>(m), nullptr);
  ASSERT_TRUE(m->LoadGeom());
  EXPECT_EQ(m->NbPart(), 200u);
  EXPECT_EQ(m->NbPt(), 600u);
  EXPECT_EQ(m->Part(199), 597);
  EXPECT_EQ(m->Pt(599).X, 1991);
  m->Unload();
}

// Lines that go past the format's limits or miss a number: the object is refused with
// code 7 and the next line reads; long texts read whole. The sanitizer build watches
// every buffer.
TEST_F(GeoconTest, BadLines) {
  // A valid line placed after each bad one. Its point in the result shows that the reader found
  // the start of the next line again.
  const std::string next = "9|c|s|n|0|1|2|0";
  // The vertices announced are all present, so the refusal comes from their number and not from a
  // line that ends too early.
  std::string tooMany = "1|c|s|n|0|1000|0|1000.5|0|200000";
  for (int i = 0; i < 200000; i++) tooMany += "|1|1";
  // No ring is too long by itself, as LargestObjects reads 5,000 further vertices in one. It is
  // the sum over the rings, more than 150,000 vertices, that goes past the limit.
  std::string manyRings = "1|c|s|n|0|0|0|2|0|5|5|0|30";
  for (int r = 0; r < 30; r++) {
    manyRings += "|1|1|5000";
    for (int i = 0; i < 5000; i++) manyRings += "|1|0";
  }
  const std::string longValue(2000, 'v');
  // The count 4294967295 is the largest 32-bit value, where adding 1 in 32 bits would wrap to 0.
  // The case of 2,000 characters is the one here that must not be refused: a long text is valid as
  // long as the line itself fits.
  const std::vector<Case> cases = {
      {"200,000 further vertices", {tooMany, next}, "Point2D c/s: 1 2", 1},
      {"30 inner rings of 5,000", {manyRings, next}, "Point2D c/s: 1 2", 1},
      {"an inner-ring count of -5",
       {"1|c|s|n|0|0|0|2|0|5|5|0|1|1|1|-5|1|1", next},
       "Point2D c/s: 1 2",
       1},
      {"a missing Y", {"1|c|s|n|0|10", next}, "Point2D c/s: 1 2", 1},
      {"an unreadable vertex", {"1|c|s|n|0|10|20|2|1|x|1|1", next}, "Point2D c/s: 1 2", 1},
      {"a further-vertex count past the limit",
       {"1|c|s|n|0|10|20|30.5|20|4294967295|1|1", next},
       "Point2D c/s: 1 2",
       1},
      {"a line of 4,000,000 characters",
       {"1|c|s|n|1|" + std::string(4000000, 'x') + "|1|2|0", next},
       "Point2D c/s: 1 2",
       1},
      {"a value of 2,000 characters",
       {"1|c|s|n|2|" + longValue + "|w|5|6|0", next},
       "Point2D c/s: 5 6 / Point2D c/s: 1 2",
       0},
      {"values short of their count", {"1|c|s|n|3|a|b", next}, "Point2D c/s: 1 2", 1},
  };
  RunCases(*this, cases, [this](const std::string& text) { return Write("bad.gxt", text); });

  // The long value comes back whole, and the fields after it keep their places.
  XGeoBase base;
  XGeocon source;
  ASSERT_TRUE(
      source.Read(Write("v.gxt", File({"1|c|s|n|2|" + longValue + "|w|5|6|0"})).c_str(), &base));
  ASSERT_EQ(source.Objects.size(), 1u);
  // No header names the values, so they are numbered from "Att00". "w" in its place shows that the
  // long text did not shift the fields behind it.
  EXPECT_EQ(
      Attributes(source.Objects[0]),
      (std::vector<std::string>{"Nom", "n", "Att00", longValue, "Att01", "w", kIdentifier, "1"}));
}

TEST_F(GeoconTest, AttributeNames) {
  XGeoBase base;
  XGeocon source;
  // The order of the lines matters. The first object of c/t comes before the header of that class,
  // which therefore finds a class already in use; the header of c/s comes before its object. Class
  // c/u has no header at all. Objects 0 to 3 are named first, obj, other and none.
  const std::string path = Write(
      "a.gxt", File({"1|c|t|first|1|x|1|1|0",
                     "//$FIELDS Class=c;Subclass=s;Kind=1;Fields=Private#Identifier|a|b|",
                     "//$FIELDS Class=c;Subclass=t;Kind=1;Fields=late", "7|c|s|obj|4||x||y|10|20|0",
                     "8|c|t|other|1|z|1|1|0", "9|c|u|none|2||q|1|1|0"}));
  ASSERT_TRUE(source.Read(path.c_str(), &base));
  ASSERT_EQ(source.Objects.size(), 4u);
  // A list ending in a tab gives an empty name too; a system field is left out.
  XGeoClass* s = base.FindClass("c", "s");
  ASSERT_NE(s, nullptr);
  // "Private#Identifier|a|b|" leaves three names: a, b and the empty one after the last tab. The
  // system field in front takes no place.
  ASSERT_EQ(s->Schema.Attributes.size(), 3u);
  EXPECT_EQ(s->Schema.Attributes[0].name, "a");
  EXPECT_EQ(s->Schema.Attributes[2].name, "");
  EXPECT_EQ(s->Schema.Attributes[1].type, uint32_t(XGeoAttributString));
  EXPECT_EQ(s->Schema.Attributes[1].length, 40u);
  // A class that already holds objects keeps its schema.
  EXPECT_TRUE(base.FindClass("c", "t")->Schema.Attributes.empty());
  // Leading empty values give no pair; later ones do; names by index in the header,
  // "Att%02d" where it has none.
  EXPECT_EQ(Attributes(source.Objects[1]),
            (std::vector<std::string>{"Nom", "obj", "b", "x", "Att02", "", "Att03", "y",
                                      kIdentifier, "7"}));
  // The header of the subclass names the values even where the class kept its schema;
  // without one, the names come from the class's schema, by the place in the list
  // ("Nom" counts).
  EXPECT_EQ(Attributes(source.Objects[2]),
            (std::vector<std::string>{"Nom", "other", "late", "z", kIdentifier, "8"}));
  // These columns are added after the file was read, yet the next call uses them: names are looked
  // up when the attributes are read. The first value is empty and gives no pair, so "q" appears
  // under "one".
  XGeoClass* u = base.FindClass("c", "u");
  u->Schema.AddAttribut("zero", "", "", XGeoAttributString, 10, 0);
  u->Schema.AddAttribut("one", "", "", XGeoAttributString, 10, 0);
  EXPECT_EQ(Attributes(source.Objects[3]),
            (std::vector<std::string>{"Nom", "none", "one", "q", kIdentifier, "9"}));
  // Bad "//$FIELDS" lines are reported and give no schema.
  ftest::XErrorLog log;
  // The three headers lack, in turn, a class name, a subclass and the field list. Each adds one
  // log entry, and Read still succeeds.
  XGeocon bad;
  ASSERT_TRUE(bad.Read(
      Write("h.gxt", File({"//$FIELDS Class=;Subclass=s;Fields=a", "//$FIELDS Class=c;Fields=a",
                           "//$FIELDS Class=c;Subclass=s;Kind=1"}))
          .c_str(),
      &base, &log));
  EXPECT_EQ(log.entries.size(), 3u) << log.Text();
  EXPECT_TRUE(bad.HeaderSchemas().empty());
}

TEST_F(GeoconTest, OpenFailureAndImport) {
  ftest::XErrorLog log;
  XGeoBase base;
  XGeocon source;
  EXPECT_EQ(source.Name(), "GeoConcept");
  // A file that cannot be opened makes Read itself fail, unlike a bad line, which is logged and
  // passed over.
  EXPECT_FALSE(source.Read(m_Dir.File("absent.gxt").c_str(), &base, &log));
  EXPECT_TRUE(log.Has('E', "XGeocon::Read", 3)) << log.Text();
  EXPECT_FALSE(ImportGeocon(&base, m_Dir.File("absent.gxt")));
  ASSERT_TRUE(ImportGeocon(&base, Write("plan.txt", File({"1|l|c|n|0|1|2|0"}))));
  // One map after two imports: the failed one left nothing in the base.
  ASSERT_EQ(base.Maps.size(), 1u);
  // An imported map is named after its file, where a source made directly is called "GeoConcept".
  EXPECT_EQ(base.Maps[0]->Name(), "plan.txt");
  EXPECT_EQ(base.FindClass("l", "c")->Objects.size(), 1u);
}

// The shared buffers live as long as any source: destroying one of two leaves the
// other readable.
TEST_F(GeoconTest, TwoSources) {
  XGeoBase base;
  auto first = std::make_unique<XGeocon>();
  auto second = std::make_unique<XGeocon>();
  ASSERT_TRUE(first->Read(Write("1.gxt", File({"1|a|b|n|1|v|0|0|1|0|5"})).c_str(), &base));
  ASSERT_TRUE(second->Read(Write("2.gxt", File({"2|a|c|m|1|w|10|10|2|0|5|5|0"})).c_str(), &base));
  // Done before any object of the second source is described, so its geometry and its attributes
  // are both read after the first source is gone.
  first.reset();
  EXPECT_EQ(GeoconDescribeAll(*second), "Poly2D a/c: 10 10,10 15,15 15");
  EXPECT_EQ(Attributes(second->Objects[0]),
            (std::vector<std::string>{"Nom", "m", "Att00", "w", kIdentifier, "2"}));
}

// The drawing thread loads every object of two sources while the main thread reads
// their attributes: both see what one thread alone sees.
TEST_F(GeoconTest, LoadsAndAttributesFromTwoThreads) {
  std::vector<std::unique_ptr<XGeocon>> sources;
  XGeoBase base;
  // X starts at 0 in one source and at 1000 in the other, so vertices read from the wrong file
  // would change the text.
  for (int s = 0; s < 2; s++) {
    std::vector<std::string> lines = {"//$FIELDS Class=c;Subclass=k;Kind=3;Fields=nom|valeur"};
    for (int i = 0; i < 40; i++) {
      const std::string id = std::to_string(i), x = std::to_string(1000 * s + i);
      if (i % 4 == 0) lines.push_back("//$3DOBJECT");
      const std::string z = i % 4 == 0 ? "|" + id : "";
      // The lines mix the kinds: every third is a point, the others are polygons, with a second
      // ring when i is odd, and every fourth object has heights. For s = 0 and i = 1 the polygon
      // is 1 5, 1 8, 3 8 with a second ring 1 6, 2 6.
      if (i % 3 == 0)
        lines.push_back(id + "|c|k|o" + id + "|2|n" + id + "|" + id + "|" + x + "|5" + z + "|0");
      else
        lines.push_back(id + "|c|k|o" + id + "|2|n" + id + "|" + id + "|" + x + "|5" + z +
                        "|2|0|3" + z + "|2|0" + z +
                        (i % 2 ? "|1|" + x + "|6" + z + "|1|1|0" + z : ""));
    }
    sources.push_back(std::make_unique<XGeocon>());
    ASSERT_TRUE(
        sources.back()->Read(Write(std::to_string(s) + ".gxt", File(lines)).c_str(), &base));
    ASSERT_EQ(sources.back()->Objects.size(), 40u);
  }
  // The reference texts are taken before the threads start, while nothing else uses the sources.
  // The threads then read these lists and never change them.
  std::vector<std::string> geometry, attributes;
  std::vector<XGeoObject*> objects;
  for (const auto& s : sources)
    for (XGeoObject* o : s->Objects) {
      objects.push_back(o);
      geometry.push_back(GeoconDescribe(static_cast<XGeoVector*>(o)));
      std::string text;
      for (const std::string& a : Attributes(o)) text += a + ";";
      attributes.push_back(text);
    }
  // Plain flags are enough: each is written by one thread and read after both have been joined.
  // The threads record a mismatch here and leave the reporting to the test's own thread.
  bool drawOk = true, infoOk = true;
  std::thread draw([&] {
    // 100 rounds over 80 objects, from both sources in turn, give each thread 8,000 reads during
    // which the other may be working on the same file.
    for (int round = 0; round < 100; round++)
      for (size_t i = 0; i < objects.size(); i++)
        if (GeoconDescribe(static_cast<XGeoVector*>(objects[i])) != geometry[i]) drawOk = false;
  });
  std::thread info([&] {
    for (int round = 0; round < 100; round++)
      for (size_t i = 0; i < objects.size(); i++) {
        std::string text;
        for (const std::string& a : Attributes(objects[i])) text += a + ";";
        if (text != attributes[i]) infoOk = false;
      }
  });
  // Both joins must come before the flags are read, and before the lists and sources used by the
  // threads go out of scope.
  draw.join();
  info.join();
  EXPECT_TRUE(drawOk);
  EXPECT_TRUE(infoOk);
}

// A source loads again after a load that reached the end of the file, and a line that
// no longer gives an object fails its load.
TEST_F(GeoconTest, LoadsAfterTheEnd) {
  XGeoBase base;
  XGeocon source;
  // The text has no final line feed, so loading the second object runs into the end of the file.
  const std::string path =
      Write("e.gxt", GeoconTabs("1|c|s|n|0|0|0|2|0|5|5|0\n2|c|s|n|0|9|9|2|0|1|1|0"));
  ASSERT_TRUE(source.Read(path.c_str(), &base));
  ASSERT_EQ(source.Objects.size(), 2u);
  XGeoVector* last = static_cast<XGeoVector*>(source.Objects[1]);
  XGeoVector* first = static_cast<XGeoVector*>(source.Objects[0]);
  // Last, first, last: the second load follows one that met the end of the file and must go back
  // to the start, and the third meets the end again.
  for (XGeoVector* v : {last, first, last}) {
    ASSERT_TRUE(v->LoadGeom());
    EXPECT_TRUE(v->LoadGeom());  // already loaded: nothing read
    v->Unload();
  }
  // The file is replaced under a source that stays open. The line now at the position of the first
  // object gives no object, so its load returns false and leaves it unloaded.
  ASSERT_TRUE(vtest::WriteFile(path, "// gone\n"));
  EXPECT_FALSE(first->LoadGeom());
  EXPECT_FALSE(first->IsLoaded());
}

}  // namespace
