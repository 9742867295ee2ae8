/*
 * Checks the import of GPX documents into a base: the classes of the "GPX" layer with their
 * styles, the positions, heights, texts and attributes, and the errors for bad input. Gpx and Pt
 * build the XML text, Import writes it to the test's folder and reads it, and Class and Attribute
 * look up the results. One document comes from GDAL instead, and its positions are compared with
 * those of cs2cs. The base lasts for a whole test, so a second import adds to the classes of the
 * first.
 */
#include "XGpxFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExchangeTestTools.h"
#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XPath.h"

namespace {

class GpxReaderTest : public ftest::ExchangeFormatTest {
 protected:
  // Writes the document and imports it into the base; the source or null.
  XGpxFile* Import(const std::string& text, const std::string& name = "doc.gpx",
                   XError* error = nullptr) {
    // Tests that import several documents pass different names, so that one file does not
    // overwrite another.
    const std::string path = m_Dir.File(name);
    EXPECT_TRUE(vtest::WriteFile(path, text));
    return ImportGpx(&m_Base, path, error);
  }
  XGeoClass* Class(const char* name) { return m_Base.FindClass("GPX", name); }
  XGeoBase m_Base;
};

// The encoding only goes into the XML declaration. The body is not converted, so its bytes must
// already be in that encoding.
std::string Gpx(const std::string& body, const std::string& encoding = "UTF-8") {
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
         body + "\n</gpx>\n";
}

// std::to_string writes six decimals, 48.85 as "48.850000". The inner text is inserted unescaped
// so that it can hold child elements such as <ele>.
std::string Pt(const char* element, double lat, double lon, const std::string& inner = "") {
  return "<" + std::string(element) + " lat=\"" + std::to_string(lat) + "\" lon=\"" +
         std::to_string(lon) + "\">" + inner + "</" + element + ">";
}

// The list alternates names and values. A missing name gives "<absent>", which keeps it apart from
// an attribute that is present but empty.
std::string Attribute(XGeoVector* v, const std::string& name) {
  std::vector<std::string> list;
  v->ReadAttributes(list);
  for (size_t i = 0; i + 1 < list.size(); i += 2)
    if (list[i] == name) return list[i + 1];
  return "<absent>";
}

const char* const kGdalScript = R"py(
import sys
from osgeo import ogr, osr
ds = ogr.GetDriverByName("GPX").CreateDataSource(sys.argv[1])
srs = osr.SpatialReference()
srs.ImportFromEPSG(4326)
def add(layer, wkt, **fields):
    f = ogr.Feature(layer.GetLayerDefn())
    for k, v in fields.items():
        f.SetField(k, v)
    f.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
    layer.CreateFeature(f)
w = ds.CreateLayer("waypoints", srs, ogr.wkbPoint)
add(w, "POINT (2.35 48.85)", name="Caf\u00e9 & <x>", ele=35.5)
add(w, "POINT (2.36 48.86)", name="sans")
r = ds.CreateLayer("routes", srs, ogr.wkbLineString)
add(r, "LINESTRING (2.30 48.80,2.31 48.81,2.32 48.80)", name="r1")
t = ds.CreateLayer("tracks", srs, ogr.wkbMultiLineString)
add(t, "MULTILINESTRING ((2.1 48.1,2.11 48.11),(2.2 48.2,2.21 48.21,2.22 48.2))", name="t1")
ds = None
)py";

}  // namespace

// A file that GDAL writes: the three classes and their styles, the positions where PROJ
// puts them, the texts as UTF-8.
TEST_F(GpxReaderTest, ReadsWhatGdalWrites) {
  VTEST_REQUIRE_TOOL("cs2cs");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  // Has to be set before the import, which converts the latitudes and longitudes to this
  // projection.
  XGeoPref::ProjDefault = ProjLambert93;
  const std::string path = m_Dir.File("gdal.gpx");
  // With -c, Python puts the first extra argument in sys.argv[1], where the script looks for the
  // output path.
  const vtest::ProgramResult r = vtest::RunProgram({"/usr/bin/python3", "-c", kGdalScript, path});
  ASSERT_EQ(r.status, 0) << r.err;
  XGpxFile* map = ImportGpx(&m_Base, path);
  ASSERT_NE(map, nullptr) << vtest::ReadFile(path);
  EXPECT_TRUE(map->Utf8);
  EXPECT_EQ(map->Name(), "gdal.gpx");

  XGeoClass* wpt = Class("WayPoint");
  XGeoClass* rte = Class("Route");
  XGeoClass* trk = Class("Track");
  ASSERT_TRUE(wpt && rte && trk);
  EXPECT_EQ(wpt->Repres()->zorder, 10000u);
  EXPECT_EQ(wpt->Repres()->symbol, 126u);
  EXPECT_EQ(rte->Repres()->zorder, 1000u);
  EXPECT_EQ(rte->Repres()->color, 0x00C878);
  EXPECT_EQ(trk->Repres()->zorder, 1000u);
  EXPECT_EQ(trk->Repres()->color, 0x960078);
  ASSERT_EQ(wpt->Objects.size(), 2u);
  ASSERT_EQ(rte->Objects.size(), 1u);
  ASSERT_EQ(trk->Objects.size(), 1u);

  XGeoVector* named = wpt->Objects[0];
  EXPECT_EQ(named->Map(), map);
  EXPECT_EQ(Attribute(named, "Nom"), "Caf\xC3\xA9 & <x>");
  EXPECT_EQ(Attribute(named, "Latitude"), "48.850000");
  EXPECT_EQ(Attribute(named, "Longitude"), "2.350000");
  EXPECT_EQ(Attribute(named, "Elevation"), "35.500000");
  EXPECT_DOUBLE_EQ(named->ZMin(), 35.5);
  XGeoVector* bare = wpt->Objects[1];
  // A waypoint without <ele> gets the height 0, not XGEO_NO_DATA.
  EXPECT_EQ(bare->ZMin(), 0.0);
  EXPECT_EQ(Attribute(bare, "Elevation"), "0.000000");
  EXPECT_EQ(Attribute(rte->Objects[0], "Nom"), "r1");
  EXPECT_EQ(Attribute(trk->Objects[0], "Numero"), "0");
  EXPECT_EQ(trk->Objects[0]->NbPart(), 2u);
  // Part gives the index of a segment's first vertex; the first segment has two points, so the
  // second starts at 2.
  EXPECT_EQ(trk->Objects[0]->Part(1), 2);

  // Latitude first, as EPSG:4171 orders its axes. The sequence must match that of "read" below:
  // two waypoints, three route points, five track points.
  const std::vector<std::pair<double, double>> latLon = {
      {48.85, 2.35}, {48.86, 2.36}, {48.80, 2.30}, {48.81, 2.31}, {48.80, 2.32},
      {48.1, 2.1},   {48.11, 2.11}, {48.2, 2.2},   {48.21, 2.21}, {48.2, 2.22}};
  const auto projected = ftest::Cs2cs("EPSG:4171", "EPSG:2154", latLon);
  ASSERT_EQ(projected.size(), latLon.size());
  // A waypoint's frame is the point itself, so its lower corner gives the position.
  std::vector<XPt2D> read = {XPt2D(named->XMin(), named->YMin()),
                             XPt2D(bare->XMin(), bare->YMin())};
  for (XGeoVector* v : {rte->Objects[0], trk->Objects[0]})
    for (uint32_t i = 0; i < v->NbPt(); i++) read.push_back(v->Pt(i));
  ASSERT_EQ(read.size(), projected.size());
  for (size_t i = 0; i < read.size(); i++) {
    // The tolerance is one millimetre, as Lambert 93 is in metres.
    EXPECT_NEAR(read[i].X, projected[i].first, 1e-3) << i;
    EXPECT_NEAR(read[i].Y, projected[i].second, 1e-3) << i;
  }
}

TEST_F(GpxReaderTest, DeclaredLatin1AndReferences) {
  // Two ways to write é: the name has the raw Latin-1 byte, the description a numeric reference.
  // Both must come out as the same two UTF-8 bytes.
  ASSERT_NE(Import(Gpx(Pt("wpt", 48.85, 2.35, "<name>Caf\xE9</name><desc>R&amp;D &#233;</desc>"),
                       "ISO-8859-1")),
            nullptr);
  ASSERT_EQ(Class("WayPoint")->Objects.size(), 1u);
  XGeoVector* p = Class("WayPoint")->Objects[0];
  EXPECT_EQ(Attribute(p, "Nom"), "Caf\xC3\xA9");
  EXPECT_EQ(Attribute(p, "Description"), "R&D \xC3\xA9");
  EXPECT_TRUE(p->Map()->Utf8);
}

TEST_F(GpxReaderTest, EdgeCases) {
  // One waypoint only: the route and track classes exist, empty.
  ASSERT_NE(Import(Gpx(Pt("wpt", 1, 2, "<ele>5</ele><time>t</time><cmt>c</cmt>")), "one.gpx"),
            nullptr);
  ASSERT_NE(Class("Route"), nullptr);
  ASSERT_NE(Class("Track"), nullptr);
  EXPECT_TRUE(Class("Route")->Objects.empty());
  EXPECT_TRUE(Class("Track")->Objects.empty());
  EXPECT_EQ(Class("WayPoint")->Objects[0]->Importance(), 0);
  std::vector<std::string> list;
  Class("WayPoint")->Objects[0]->ReadAttributes(list);
  // Elements missing from the document still get their entry, with an empty value, so the list has
  // the same seven names in the same order.
  EXPECT_EQ(list, (std::vector<std::string>{"Latitude", "1.000000", "Longitude", "2.000000",
                                            "Elevation", "5.000000", "Date", "t", "Nom", "",
                                            "Commentaire", "c", "Description", ""}));

  // A route of one point ends the routes: the first is kept, the others lost.
  const std::string rte2 = "<rte><name>a</name><number>4</number>" + Pt("rtept", 1, 1) +
                           Pt("rtept", 2, 2, "<ele>9</ele>") + "</rte>";
  const std::string rte1 = "<rte><name>b</name>" + Pt("rtept", 3, 3) + "</rte>";
  // A track of a segment of 3 points and an empty one, then one whose first segment is
  // empty.
  const std::string trk1 = "<trk><name>t</name><trkseg>" + Pt("trkpt", 1, 1, "<ele>4</ele>") +
                           Pt("trkpt", 2, 2, "<ele>6</ele>") + Pt("trkpt", 3, 3, "<ele>5</ele>") +
                           "</trkseg><trkseg></trkseg></trk>";
  const std::string trk2 =
      "<trk><trkseg></trkseg><trkseg>" + Pt("trkpt", 1, 1, "<ele>4</ele>") + "</trkseg></trk>";
  // The order matters: the second rte2 and the last trk1 are valid but follow an element that ends
  // the reading of their kind, so one route and two tracks remain.
  ASSERT_NE(Import(Gpx(rte2 + rte1 + rte2 + trk1 + trk2 + "<trk><name>none</name></trk>" + trk1),
                   "two.gpx"),
            nullptr);
  ASSERT_EQ(Class("Route")->Objects.size(), 1u);
  XGeoVector* route = Class("Route")->Objects[0];
  EXPECT_EQ(route->NbPt(), 2u);
  EXPECT_EQ(route->Z(1), 9.0);
  EXPECT_EQ(route->ZMin(), XGEO_NO_DATA);  // no Z range for routes
  EXPECT_EQ(Attribute(route, "Numero"), "4");
  EXPECT_EQ(Attribute(route, "Nom"), "a");
  // The track without segments ends the tracks.
  ASSERT_EQ(Class("Track")->Objects.size(), 2u);
  XGeoVector* track = Class("Track")->Objects[0];
  EXPECT_EQ(track->NbPt(), 3u);
  ASSERT_EQ(track->NbPart(), 2u);
  EXPECT_EQ(track->Part(0), 0);
  // The empty second segment still counts as a part. It starts at 3, which equals the number of
  // vertices, so code that walks the parts must accept one without points.
  EXPECT_EQ(track->Part(1), 3);
  EXPECT_EQ(track->ZMin(), 4.0);
  EXPECT_EQ(track->ZMax(), 6.0);
  XGeoVector* emptyFirst = Class("Track")->Objects[1];
  EXPECT_EQ(emptyFirst->ZMin(), XGEO_NO_DATA);
  EXPECT_EQ(emptyFirst->ZMax(), 4.0);

  // Both files share the three classes.
  EXPECT_EQ(m_Base.Maps.size(), 2u);
  // The one waypoint is from the first document, since the second has none.
  EXPECT_EQ(Class("WayPoint")->Objects.size(), 1u);
  EXPECT_EQ(m_Base.FindLayer("GPX")->Classes.size(), 3u);

  // No gpx root; a file that cannot be parsed.
  ftest::XErrorLog log;
  // The waypoint under a root other than gpx is not imported; this has its own error code,
  // distinct from that of text that is not XML.
  EXPECT_EQ(Import("<kml><wpt lat=\"1\" lon=\"2\"/></kml>", "kml.gpx", &log), nullptr);
  EXPECT_TRUE(log.Has('E', "XGpxFile::Read", 7)) << log.Text();
  ftest::XErrorLog log2;
  EXPECT_EQ(Import("not xml", "bad.gpx", &log2), nullptr);
  EXPECT_TRUE(log2.Has('E', "XGpxFile::Read", 5)) << log2.Text();
  XGpxFile missing;
  EXPECT_FALSE(missing.Read(m_Dir.File("none.gpx").c_str(), &m_Base));
  // Still the two maps of the successful imports: the three failures leave none behind in the
  // base.
  EXPECT_EQ(m_Base.Maps.size(), 2u);
}
