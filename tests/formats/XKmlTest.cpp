/*
 * Checks KML reading from the coordinate text up to whole files. Most tests build a document with
 * the small text helpers, write it to the test's directory, read it with XKml and compare the
 * objects as short strings, so that kind, vertex count, part starts, attributes and order are
 * checked together. The tests that compare positions set the default projection before reading,
 * because the vertices come out in that projection. Two outside references back the hand-made
 * cases: a file made by GDAL with positions computed by PROJ, and a round trip through XKmlWriter.
 */
#include "XKml.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../core/XGeoFixtures.h"
#include "ExchangeTestTools.h"
#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XKmlWriter.h"
#include "XPath.h"

namespace {

// Gives each test a directory through m_Dir and a one-step way to read a document held in a
// string.
class KmlReaderTest : public ftest::ExchangeFormatTest {
 protected:
  // Writes the document and reads it into kml.
  bool Read(XKml& kml, const std::string& text, XError* error = nullptr) {
    // The name is fixed, so a second call within a test replaces the first document. The checks on
    // one document have to be done on its XKml, not by reading the path again later.
    const std::string path = m_Dir.File("doc.kml");
    EXPECT_TRUE(vtest::WriteFile(path, text));
    return kml.Read(path.c_str(), error);
  }
};

// The body is placed as it stands, without escaping, so the callers write entities themselves
// where a text needs them.
std::string Kml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n" +
         body + "\n</kml>\n";
}

// An empty name still writes a name element, which is how the case of an empty Nom is produced.
std::string Placemark(const std::string& name, const std::string& geometry) {
  return "<Placemark><name>" + name + "</name>" + geometry + "</Placemark>";
}

// Longitude comes first, as KML requires. The stream keeps its default six significant digits, so
// 48.123456 would be written 48.1235; pass short values only.
std::string PointAt(double lon, double lat) {
  std::ostringstream s;
  s << "<Point><coordinates>" << lon << "," << lat << "</coordinates></Point>";
  return s.str();
}

// An object in short: kind letter, vertex count, part starts, attributes.
std::string Describe(XGeoObject* object) {
  // A null pointer or an object that is not a vector gives "?", which no expected list contains,
  // so it shows up as a mismatch rather than a crash.
  XGeoVector* v = dynamic_cast<XGeoVector*>(object);
  if (v == nullptr) return "?";
  std::ostringstream s;
  if (dynamic_cast<XKmlPt*>(v))
    s << "P";
  else if (dynamic_cast<XKmlLine*>(v))
    s << "L";
  else if (dynamic_cast<XKmlPolygon*>(v))
    s << "S";
  s << v->NbPt();
  if (dynamic_cast<XKmlPolygon*>(v)) {
    s << "[";
    // Each number is the index of a part's first vertex. An outer ring of five vertices and two
    // holes of four give "S13[0,5,9]".
    for (uint32_t i = 0; i < v->NbPart(); i++) s << (i ? "," : "") << v->Part(int(i));
    s << "]";
  }
  std::vector<std::string> list;
  v->ReadAttributes(list);
  // The list alternates names and values. Testing i + 1 keeps a trailing name without a value from
  // reading past the end.
  for (size_t i = 0; i + 1 < list.size(); i += 2) s << " " << list[i] << "=" << list[i + 1];
  return s.str();
}

// Keeps the order of Objects, so a comparison with an expected list also fixes the order in which
// the reader delivers them.
std::vector<std::string> DescribeAll(const XKml& kml) {
  std::vector<std::string> out;
  for (XGeoObject* o : kml.Objects) out.push_back(Describe(o));
  return out;
}

}  // namespace

TEST_F(KmlReaderTest, HandMadeDocuments) {
  const std::string square =
      "<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 0,1 1,1 1,0 0,0</coordinates>"
      "</LinearRing></outerBoundaryIs></Polygon>";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> objects;
  };
  // The expected order is not always the document's order. In the first case p0 is written first
  // but comes last, since the root's own placemarks follow those of its containers, and nothing is
  // taken from the NetworkLink. In the case with holes the rings have 5, 4, 0 and 4 vertices; the
  // empty one is dropped without a trace, which puts the third part at 9.
  const std::vector<Case> cases = {
      {"nesting: containers depth first, root placemarks last",
       Placemark("p0", PointAt(0, 0)) + "<Document>" + Placemark("p1", PointAt(1, 1)) + "<Folder>" +
           Placemark("p2", PointAt(2, 2)) + "<Document>" + Placemark("p3", PointAt(3, 3)) +
           "</Document></Folder>" + "<NetworkLink>" + Placemark("hidden", PointAt(9, 9)) +
           "</NetworkLink></Document>" + "<Folder>" + Placemark("p4", PointAt(4, 4)) + "</Folder>",
       {"P1 Nom=p1", "P1 Nom=p2", "P1 Nom=p3", "P1 Nom=p4", "P1 Nom=p0"}},
      {"multigeometry: points first, the same attributes",
       Placemark("m",
                 "<MultiGeometry>" + square + PointAt(1, 2) + PointAt(3, 4) + "</MultiGeometry>"),
       {"P1 Nom=m", "P1 Nom=m", "S5[0] Nom=m"}},
      {"point and line string: the point only",
       Placemark("pl",
                 PointAt(1, 2) + "<LineString><coordinates>0,0 1,1</coordinates></LineString>"),
       {"P1 Nom=pl"}},
      {"the five texts, entities decoded",
       "<Placemark><description>R&amp;D &#233;</description><Snippet>s</Snippet>"
       "<phoneNumber>01</phoneNumber><address>a &lt;b&gt;</address><name>n</name>" +
           PointAt(0, 0) + "</Placemark>",
       {"P1 Nom=n Adresse=a <b> T\xC3\xA9l\xC3\xA9phone=01 Snippet=s Description=R&D \xC3\xA9"}},
      {"an empty name gives no Nom", Placemark("", PointAt(0, 0)), {"P1"}},
      {"polygon holes, an empty inner ring gives no part",
       Placemark("h",
                 "<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 0,9 9,9 9,0 0,0"
                 "</coordinates></LinearRing></outerBoundaryIs><innerBoundaryIs><LinearRing>"
                 "<coordinates>1,1 1,2 2,2 1,1</coordinates></LinearRing></innerBoundaryIs>"
                 "<innerBoundaryIs><LinearRing><coordinates></coordinates></LinearRing>"
                 "</innerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>5,5 5,6 6,6 "
                 "5,5</coordinates></LinearRing></innerBoundaryIs></Polygon>"),
       {"S13[0,5,9] Nom=h"}},
      {"no outer ring, an empty line string, an unreadable point, an empty outer ring: nothing",
       Placemark("a",
                 "<Polygon><innerBoundaryIs><LinearRing><coordinates>0,0 1,1 0,1 0,0"
                 "</coordinates></LinearRing></innerBoundaryIs></Polygon>") +
           Placemark("b", "<LineString><coordinates></coordinates></LineString>") +
           Placemark("c", "<LineString></LineString>") +
           Placemark("d", "<Point><coordinates>x,48</coordinates></Point>") +
           Placemark("e",
                     "<Polygon><outerBoundaryIs><LinearRing><coordinates> </coordinates>"
                     "</LinearRing></outerBoundaryIs></Polygon>") +
           Placemark("f", "<Style/>"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XKml kml;
    // Reading succeeds even for the last case, whose placemarks give no object at all: an empty
    // result is not an error.
    ASSERT_TRUE(Read(kml, Kml(c.body)));
    EXPECT_EQ(DescribeAll(kml), c.objects);
    for (XGeoObject* o : kml.Objects) {
      // The objects point back to the XKml that read them, so they must not be used after it is
      // destroyed while they still belong to it.
      EXPECT_EQ(static_cast<XGeoVector*>(o)->Map(), &kml);
      EXPECT_NE(o->State & XGeoStateMarker, 0u);
    }
  }
}

TEST_F(KmlReaderTest, CoordinateTexts) {
  struct Case {
    const char* text;
    std::vector<XPt3D> points;
  };
  // A tuple without a height takes the height of the one before, or 0 at the start: "2.35,48.85,35
  // 2.36,48.86" gives 35 twice. A tuple that lacks a readable latitude is dropped and ends the
  // list, so "1,2,3 4" keeps one point. Values that are not finite count as unreadable: "nan,1
  // 2,3" gives nothing, not even the second tuple, and neither does 1e999, which overflows a
  // double.
  const std::vector<Case> cases = {
      {"2.35,48.85", {XPt3D(2.35, 48.85, 0)}},
      {"2.35,48.85,35 2.36,48.86", {XPt3D(2.35, 48.85, 35), XPt3D(2.36, 48.86, 35)}},
      {"2.35 , 48.85", {XPt3D(2.35, 48.85, 0)}},
      // A blank before the height's separator ends the tuple, and the reading.
      {"2.35,48.85 ,35 2.36,48.86", {XPt3D(2.35, 48.85, 0)}},
      {"2.35;48.85;12", {XPt3D(2.35, 48.85, 12)}},
      {"1,2,3 4,5,6 x", {XPt3D(1, 2, 3), XPt3D(4, 5, 6)}},
      {"1,2,3 4", {XPt3D(1, 2, 3)}},
      {"+1.5,-2e1,1.25E2", {XPt3D(1.5, -20, 125)}},
      // A height that cannot be read keeps the one before and ends the list.
      {"1,2,7 3,4,x 5,6", {XPt3D(1, 2, 7), XPt3D(3, 4, 7)}},
      {"", {}},
      {"x", {}},
      {"1", {}},
      {"1,", {}},
      {"nan,1 2,3", {}},
      {"1e999,1", {}},
  };
  // Held in a lambda so that the same table can run under two locales.
  auto check = [&cases]() {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      const std::vector<XPt3D> got = XKmlReadCoordinates(c.text);
      // Fatal because the loop below indexes both lists. In a lambda it leaves the lambda only, so
      // the locale is still restored at the end of the test.
      ASSERT_EQ(got.size(), c.points.size());
      for (size_t i = 0; i < got.size(); i++) {
        EXPECT_NEAR(got[i].X, c.points[i].X, 1e-12);
        EXPECT_NEAR(got[i].Y, c.points[i].Y, 1e-12);
        // Compared exactly, which works because the heights in the table are whole numbers that a
        // double holds without rounding.
        EXPECT_EQ(got[i].Z, c.points[i].Z);
      }
    }
    // A point takes the first tuple only.
    EXPECT_EQ(XKmlReadCoordinates("1,2 3,4", true).size(), 1u);
  };
  check();
  // The process locale never changes how numbers read.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // French writes decimals with a comma, so a conversion that follows the locale would stop at the
  // point of "2.35" and return 2. Where the locale is not installed setlocale returns null and
  // changes nothing, and the second pass is left out.
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr) {
    SCOPED_TRACE("fr_FR.UTF-8");
    check();
  }
  // The earlier name was copied into a string because a later setlocale call may overwrite the
  // buffer it returned.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(KmlReaderTest, RootAndFileFailures) {
  // A well-formed document under another root is read with success but gives no objects, even
  // though it holds a valid Placemark.
  XKml other;
  EXPECT_TRUE(Read(other, "<gpx><Placemark><name>a</name>" + PointAt(1, 2) + "</Placemark></gpx>"));
  EXPECT_TRUE(other.Objects.empty());

  XKml missing;
  ftest::XErrorLog log;
  EXPECT_FALSE(missing.Read(m_Dir.File("none.kml").c_str(), &log));
  EXPECT_TRUE(log.Has('E', "XKml::Read", 7)) << log.Text();

  // The file exists this time but has no root element. It is reported like a file that cannot be
  // opened, with the same source and code. It has its own log, so the entry of the missing file
  // cannot satisfy the check.
  XKml garbage;
  ftest::XErrorLog log2;
  EXPECT_FALSE(Read(garbage, "no markup at all", &log2));
  EXPECT_TRUE(log2.Has('E', "XKml::Read", 7)) << log2.Text();
}

TEST_F(KmlReaderTest, ImportPutsTheObjectsIntoTheFileClass) {
  // The directory name matters as well as the file name: the class is found below under "Randos"
  // and "sentiers", that is the parent folder and the file name without its extension.
  const std::string folder = m_Dir.File("Randos");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string path = folder + "/sentiers.kml";
  ASSERT_TRUE(
      vtest::WriteFile(path, Kml(Placemark("a", PointAt(1, 2)) + Placemark("b", PointAt(3, 4)))));
  XGeoBase base;
  XGeoClass* cls = ImportKml(&base, path);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Name(), "sentiers");
  EXPECT_EQ(base.FindClass("Randos", "sentiers"), cls);
  ASSERT_EQ(cls->Objects.size(), 2u);
  // The imported objects name the class as their owner, and the base keeps one map for the file,
  // marked as UTF-8.
  EXPECT_EQ(cls->Objects[0]->OwnerClass, cls);
  ASSERT_EQ(base.Maps.size(), 1u);
  EXPECT_TRUE(base.Maps[0]->Utf8);
  EXPECT_EQ(base.NbClass(), 1u);

  // A failed import returns null and leaves the base as it was, without an empty map added for the
  // missing file.
  EXPECT_EQ(ImportKml(&base, folder + "/none.kml"), nullptr);
  EXPECT_EQ(base.Maps.size(), 1u);
}

// A file that GDAL writes from a table of WKT geometries: every placemark read, the
// vertices where PROJ puts them, the names decoded.
TEST_F(KmlReaderTest, ReadsWhatGdalWrites) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_TOOL("cs2cs");
  // Must come before the reading, since the expected positions are computed in Lambert 93,
  // EPSG:2154.
  XGeoPref::ProjDefault = ProjLambert93;
  const std::string csv = m_Dir.File("table.csv");
  // The geometries are quoted because their commas would otherwise split the CSV columns. The
  // polygon has an outer ring of five vertices and a hole of four, hence "S9[0,5]" below.
  ASSERT_TRUE(vtest::WriteFile(csv,
                               "WKT,Name\n"
                               "\"POINT (2.35 48.85)\",R&D \xC3\xA9\n"
                               "\"LINESTRING (2.30 48.80,2.31 48.81,2.33 48.80)\",ligne\n"
                               "\"POLYGON ((2.0 48.0,2.0 48.1,2.1 48.1,2.1 48.0,2.0 48.0),"
                               "(2.02 48.02,2.03 48.02,2.03 48.03,2.02 48.02))\",troue\n"));
  const std::string kmlPath = m_Dir.File("gdal.kml");
  // The option -a_srs only labels the coordinates and does not convert them. The open options make
  // the WKT column the geometry and keep it out of the attributes.
  const vtest::ProgramResult r =
      vtest::RunProgram({"ogr2ogr", "-f", "KML", kmlPath, csv, "-a_srs", "EPSG:4326", "-oo",
                         "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"});
  ASSERT_EQ(r.status, 0) << r.err;

  XKml kml;
  ASSERT_TRUE(kml.Read(kmlPath.c_str()));
  EXPECT_TRUE(kml.Utf8);
  ASSERT_EQ(kml.Objects.size(), 3u) << vtest::ReadFile(kmlPath);
  EXPECT_EQ(DescribeAll(kml),
            (std::vector<std::string>{"P1 Nom=R&D \xC3\xA9", "L3 Nom=ligne", "S9[0,5] Nom=troue"}));

  // All the vertices in reading order: one for the point, three for the line and nine for the
  // polygon, 13 in total. The comparison goes by index, so a change in the CSV has to be repeated
  // here in the same place.
  const std::vector<std::pair<double, double>> lonLat = {
      {2.35, 48.85}, {2.30, 48.80}, {2.31, 48.81}, {2.33, 48.80}, {2.0, 48.0},
      {2.0, 48.1},   {2.1, 48.1},   {2.1, 48.0},   {2.0, 48.0},   {2.02, 48.02},
      {2.03, 48.02}, {2.03, 48.03}, {2.02, 48.02}};
  std::vector<std::pair<double, double>> latLon;
  // EPSG:4171 has latitude as its first axis, and cs2cs follows that order, so the pairs are
  // swapped before the call. The results come back as easting and northing.
  for (const auto& p : lonLat) latLon.push_back({p.second, p.first});
  const auto projected = ftest::Cs2cs("EPSG:4171", "EPSG:2154", latLon);
  ASSERT_EQ(projected.size(), lonLat.size());
  std::vector<XPt2D> read;
  for (XGeoObject* o : kml.Objects) {
    XGeoVector* v = static_cast<XGeoVector*>(o);
    // Runs at least once, so that an object reporting no vertices still yields one position, taken
    // from the corner of its extent. Otherwise the indexes of the two lists would drift apart.
    for (uint32_t i = 0; i < std::max<uint32_t>(1, v->NbPt()); i++)
      read.push_back(v->NbPt() ? v->Pt(i) : XPt2D(v->XMin(), v->YMin()));
  }
  ASSERT_EQ(read.size(), projected.size());
  for (size_t i = 0; i < read.size(); i++) {
    // The unit is the metre, so the tolerance is one millimetre.
    EXPECT_NEAR(read[i].X, projected[i].first, 1e-3) << i;
    EXPECT_NEAR(read[i].Y, projected[i].second, 1e-3) << i;
  }
}

namespace {

// A point of a source, whose texts follow the source's encoding.
class SourcePoint : public XAttrPoint<> {
 public:
  SourcePoint(double x, double y, const std::vector<std::string>& list) : XAttrPoint(x, y, list) {}
  // The map is lent by the test and must outlive the point. Left null, the texts are taken as
  // Latin-1, as the first point of the round trip shows.
  XGeoMap* Map() const override { return map; }
  XGeoMap* map = nullptr;
};

}  // namespace

// What the writer writes, the reader reads back: the same vertices within what six
// decimals of a degree keep, the same parts, the point names as UTF-8.
TEST_F(KmlReaderTest, RoundTripFromLatin1AndUtf8Sources) {
  XGeoPref::ProjDefault = ProjLambert93;
  XGeoMap utf8Source;
  utf8Source.Utf8 = true;
  SourcePoint latin1(651000.5, 6861000.25, {"nom", "Caf\xE9 & <b>"});
  // The second character, the euro sign, does not exist in Latin-1. These bytes come back
  // unchanged only if the source's Utf8 flag is respected and they are not converted a second
  // time.
  SourcePoint utf8(652000.5, 6862000.25, {"nom", "\xC3\xA9\xE2\x82\xAC"});
  utf8.map = &utf8Source;
  const std::vector<XPt3D> lineXY = {P2(650000, 6860000), P2(650100.3, 6860050.7),
                                     P2(650200, 6860000)};
  XTestLine2D line(lineXY);
  // Three closed rings of five vertices each, the two small ones lying inside the large one, so
  // the parts start at 0, 5 and 10 and the object comes back as one polygon with two holes.
  std::vector<XPt3D> holed = ftest::SquareRing(660000, 6860000, 1000);
  for (const XPt3D& p : ftest::SquareRing(660100, 6860100, 100)) holed.push_back(p);
  for (const XPt3D& p : ftest::SquareRing(660500, 6860500, 100)) holed.push_back(p);
  XTestMPoly2D polygon(holed, {0, 5, 10});
  // These two squares are 10 km apart and neither contains the other. They come back as two
  // polygons of one part, not as a polygon with a hole.
  std::vector<XPt3D> islands = ftest::SquareRing(670000, 6860000, 100);
  for (const XPt3D& p : ftest::SquareRing(680000, 6860000, 100)) islands.push_back(p);
  XTestMPoly2D twoIslands(islands, {0, 5});
  const std::vector<XPt3D> twoLinesXY = {P2(652000, 6862000), P2(652100, 6862100),
                                         P2(653000, 6862000), P2(653100, 6862200),
                                         P2(653200, 6862300)};
  XTestMLine2D twoLines(twoLinesXY, {0, 2});
  // Extended data in the document does not disturb the reading.
  line.map = &utf8Source;
  line.attributes = {"v", "\xC3\xA9"};

  XKmlWriter writer(true);
  // The list holds addresses of local objects, which must stay alive until Write returns. Six
  // objects go in and eight come back, because the two islands and the two lines are each split
  // into separate objects.
  writer.Objects = {&latin1, &utf8, &line, &polygon, &twoIslands, &twoLines};
  const std::string path = m_Dir.File("round.kml");
  ASSERT_TRUE(writer.Write(path.c_str()));
  XKml kml;
  ASSERT_TRUE(kml.Read(path.c_str()));
  EXPECT_EQ(DescribeAll(kml),
            (std::vector<std::string>{"P1 Nom=Caf\xC3\xA9 & <b>", "P1 Nom=\xC3\xA9\xE2\x82\xAC",
                                      "L3", "S15[0,5,10]", "S5[0]", "S5[0]", "L2", "L3"}));

  // Built in the writer's order: 2 points, then 3, 15, 10 and 5 vertices, 35 in total. Splitting
  // an object into parts does not change the sequence of its vertices, so one flat list is enough
  // for the comparison.
  std::vector<XPt3D> expected = {P2(651000.5, 6861000.25), P2(652000.5, 6862000.25)};
  for (const std::vector<XPt3D>* list :
       std::vector<const std::vector<XPt3D>*>{&lineXY, &holed, &islands, &twoLinesXY})
    expected.insert(expected.end(), list->begin(), list->end());
  std::vector<XPt2D> read;
  for (XGeoObject* o : kml.Objects) {
    XGeoVector* v = static_cast<XGeoVector*>(o);
    // A point's position is read from its extent, which for a single vertex is the vertex itself.
    if (dynamic_cast<XKmlPt*>(v)) {
      read.push_back(XPt2D(v->XMin(), v->YMin()));
      continue;
    }
    for (uint32_t i = 0; i < v->NbPt(); i++) read.push_back(v->Pt(i));
  }
  ASSERT_EQ(read.size(), expected.size());
  for (size_t i = 0; i < read.size(); i++) {
    // The sixth decimal of a degree of latitude is about 0.11 m on the ground, and less for
    // longitude at these latitudes. Rounding loses about half of that, so 0.15 m leaves room for
    // it while a wrong projection or swapped axes would still fail.
    EXPECT_NEAR(read[i].X, expected[i].X, 0.15) << i;
    EXPECT_NEAR(read[i].Y, expected[i].Y, 0.15) << i;
  }
}
