// GPX writing: the lines of the one-call writer, the writers on the source's stream,
// and what xmllint and GDAL make of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/XGeoFixtures.h"
#include "ExchangeTestTools.h"
#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XError.h"
#include "XGeoPref.h"
#include "XGpxFile.h"

namespace {

// A line whose Name() is its own.
class NamedLine : public XTestLine3D {
 public:
  NamedLine(const std::vector<XPt3D>& pts, const std::string& name)
      : XTestLine3D(pts), m_Name(name) {}
  std::string Name() const override { return m_Name; }

 private:
  std::string m_Name;
};

// An object of a raster's type code.
class RasterLike : public XGeoPoint2D {
 public:
  int TypeVector() const override { return XGeoVectorRaster; }
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

const char* const kHeader =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"\"?>\n"
    "<gpx version=\"1.1\" creator=\"Velmor\">\n";

class GpxWriterTest : public ftest::ExchangeFormatTest {
 protected:
  // The file written by Write, "" when it returned false.
  std::string Write(const std::vector<XGeoVector*>& objects, const std::string& name = "w.gpx") {
    const std::string path = m_Dir.File(name);
    XGpxFile gpx;
    if (!gpx.Write(path.c_str(), objects)) return "";
    return vtest::ReadFile(path);
  }
  // A feature field as "ogrinfo -al" prints it, for every feature of the file.
  std::vector<std::string> Field(const std::string& path, const std::string& field) {
    std::vector<std::string> out;
    for (const auto& feature : ftest::OgrinfoValues(path))
      for (const std::string& value : feature)
        if (value.rfind(field + "=", 0) == 0) out.push_back(value.substr(field.size() + 1));
    return out;
  }
};

TEST_F(GpxWriterTest, WriteLines) {
  // A 2D point named A: one waypoint at height 0, and no line break after the end tag.
  XAttrPoint<> a(2.5, 48.25, {"nom", "A"});
  EXPECT_EQ(Write({&a}), std::string(kHeader) +
                             "<wpt lat=\"48.250000\" lon=\"2.500000\">\n<ele> 0.000000 </ele>\n"
                             "<name> A </name>\n</wpt>\n</gpx>");

  // A 3D point keeps its height.
  XAttrPoint<XGeoPoint3D> high(2.5, 48.25, {"nom", "B"});
  high.PointZ = 35.5;
  EXPECT_NE(Write({&high}).find("<ele> 35.500000 </ele>\n"), std::string::npos);

  // A line of three vertices: one route, one name, three route points with heights.
  NamedLine line({XPt3D(2, 48, 10.25), XPt3D(2.1, 48.1, XGEO_NO_DATA), XPt3D(2.2, 48, 12)},
                 "Chemin");
  const std::string route = Write({&line});
  EXPECT_EQ(route, std::string(kHeader) +
                       "<rte>\n<name> Chemin </name>\n"
                       "<rtept lat=\"48.000000\" lon=\"2.000000\">\n<ele> 10.250000 </ele>\n"
                       "</rtept>\n"
                       "<rtept lat=\"48.100000\" lon=\"2.100000\">\n<ele> 0.000000 </ele>\n"
                       "</rtept>\n"
                       "<rtept lat=\"48.000000\" lon=\"2.200000\">\n<ele> 12.000000 </ele>\n"
                       "</rtept>\n</rte>\n</gpx>");
  EXPECT_FALSE(line.IsLoaded()) << "the line is unloaded after its writing";
  EXPECT_EQ(line.loads, line.unloads);

  // An empty list, a raster, and an object without vertices write the frame only.
  const std::string frame = std::string(kHeader) + "</gpx>";
  EXPECT_EQ(Write({}), frame);
  RasterLike raster;
  XTestLine2D empty(std::vector<XPt3D>{});
  EXPECT_EQ(Write({&raster, &empty}), frame);
}

TEST_F(GpxWriterTest, FilesThatCannotBeOpened) {
  const std::string path = m_Dir.File("missing/w.gpx");
  XAttrPoint<> a(2.5, 48.25, {"nom", "A"});
  ftest::XErrorLog log;
  XGpxFile gpx;
  EXPECT_FALSE(gpx.Write(path.c_str(), {&a}, &log));
  EXPECT_TRUE(log.Has('E', "XGpxFile::Write", XErrOpen)) << log.Text();
  EXPECT_FALSE(gpx.OpenFile(path.c_str(), &log));
  EXPECT_TRUE(log.Has('E', "XGpxFile::OpenFile", XErrOpen)) << log.Text();
  EXPECT_FALSE(gpx.WriteWayPoints({&a}, "nom")) << "no stream is open";
  EXPECT_FALSE(std::ifstream(path).good());
}

// What GDAL reads from the one-call writer: positions against PROJ, heights, and a
// Latin-1 name holding markup characters.
TEST_F(GpxWriterTest, WriteReadByGdal) {
  VTEST_REQUIRE_TOOL("xmllint");
  VTEST_REQUIRE_TOOL("ogrinfo");
  VTEST_REQUIRE_TOOL("cs2cs");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  XGeoPref::ProjDefault = ProjLambert93;
  XAttrPoint<XGeoPoint3D> point(651000.5, 6861000.25, {"nom", "Caf\xE9 & <x>"});
  point.PointZ = 35.5;
  NamedLine line({XPt3D(650000, 6860000, 1.5), XPt3D(650100, 6860050, 2.5),
                  XPt3D(650200, 6860000, XGEO_NO_DATA)},
                 "Caf\xE9 & <x>");
  RasterLike raster;
  ASSERT_FALSE(Write({&point, &raster, &line}).empty());
  const std::string path = m_Dir.File("w.gpx");
  const vtest::ProgramResult lint = vtest::RunProgram({"xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << lint.err;

  const auto geo = ftest::Cs2cs(
      "EPSG:2154", "EPSG:4171",
      {{651000.5, 6861000.25}, {650000, 6860000}, {650100, 6860050}, {650200, 6860000}});
  ASSERT_EQ(geo.size(), 4u);
  std::vector<std::pair<double, double>> read;  // longitude, latitude
  for (const char* layer : {"waypoints", "routes"}) {
    const auto features = vtest::GdalGeometries(path, layer);
    ASSERT_EQ(features.size(), 1u) << layer;
    std::istringstream in(features[0].substr(features[0].rfind(';') + 1));
    for (std::string item; std::getline(in, item, '|');) {
      std::istringstream words(item);
      std::pair<double, double> p;
      ASSERT_TRUE(words >> p.first >> p.second) << item;
      read.push_back(p);
    }
  }
  ASSERT_EQ(read.size(), 4u);
  for (size_t i = 0; i < 4; i++) {
    EXPECT_NEAR(read[i].first, geo[i].second, 1e-6) << i;  // cs2cs gives latitude first
    EXPECT_NEAR(read[i].second, geo[i].first, 1e-6) << i;
  }

  const std::string name = " Caf\xC3\xA9 & <x> ";
  const std::vector<std::string> names = Field(path, "name");
  EXPECT_EQ(std::count(names.begin(), names.end(), name), 2) << testing::PrintToString(names);
  const std::vector<std::string> heights = Field(path, "ele");
  // The waypoint's height, then the route points' (ogrinfo -al lists every layer).
  EXPECT_NE(std::find(heights.begin(), heights.end(), "35.5"), heights.end())
      << testing::PrintToString(heights);
  EXPECT_NE(std::find(heights.begin(), heights.end(), "2.5"), heights.end());
}

// The writers on the source's own stream, one after another in one document.
TEST_F(GpxWriterTest, StreamWritersReadByGdal) {
  XGeoPref::ProjDefault = ProjRGF93;
  XAttrPoint<> p1(2.5, 48.25, {"nom", "Depart"});
  XAttrPoint<> p2(2.75, 48.5, {"nom", ""});
  XTestLine2D line({P2(2, 48), P2(2.1, 48.1), P2(2.2, 48)});
  line.attributes = {"nom", "Boucle"};
  const std::string path = m_Dir.File("s.gpx");
  XGpxFile gpx;
  ASSERT_TRUE(gpx.OpenFile(path.c_str()));
  EXPECT_TRUE(gpx.WriteWayPoints({&p1, &line, &p2}, "nom"));
  EXPECT_TRUE(gpx.WriteRoutes({&p1, &line}, "nom"));
  EXPECT_TRUE(gpx.WriteRoute({&p2, &line}, "nom"));
  EXPECT_TRUE(gpx.WriteTracks({&line, &p1}, "nom"));
  EXPECT_TRUE(gpx.CloseFile());
  const std::string text = vtest::ReadFile(path);
  ASSERT_EQ(text.rfind(kHeader, 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 7), "\n</gpx>");
  EXPECT_EQ(Count(text, "<wpt "), 2u) << "the line is no waypoint";
  EXPECT_EQ(Count(text, "<rte>"), 3u);
  // Routes: the point twice with its name; the line, named, three points; the single
  // route: the point without a name, then the line.
  EXPECT_NE(text.find("<rte>\n<rtept lat=\"48.250000\" lon=\"2.500000\">\n<name> Depart </name>\n"
                      "</rtept>\n<rtept lat=\"48.250000\" lon=\"2.500000\">\n"
                      "<name> Depart </name>\n</rtept>\n</rte>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<rte>\n<name> Boucle </name>\n<rtept lat=\"48.000000\" lon=\"2.000000\">\n"
                      "</rtept>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<rte>\n<rtept lat=\"48.500000\" lon=\"2.750000\">\n</rtept>\n"
                      "<rtept lat=\"48.000000\" lon=\"2.000000\">\n</rtept>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<trk>\n<trkseg>\n<name> Boucle </name>\n<trkpt lat=\"48.000000\" "
                      "lon=\"2.000000\">\n</trkpt>\n"),
            std::string::npos);
  EXPECT_EQ(Count(text, "<trkseg>"), 2u);
  EXPECT_EQ(Count(text, "<ele>"), 2u) << "only the waypoints carry heights";

  VTEST_REQUIRE_TOOL("xmllint");
  VTEST_REQUIRE_TOOL("ogrinfo");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const vtest::ProgramResult lint = vtest::RunProgram({"xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << lint.err;
  EXPECT_EQ(vtest::GdalGeometries(path, "waypoints").size(), 2u);
  const auto routes = vtest::GdalGeometries(path, "routes");
  ASSERT_EQ(routes.size(), 3u);
  EXPECT_EQ(Count(routes[0], "|"), 1u) << routes[0];  // two points
  EXPECT_EQ(Count(routes[2], "|"), 3u) << routes[2];  // four points
  const auto tracks = vtest::GdalGeometries(path, "tracks");
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_NE(tracks[0].find(";MULTILINESTRING;0,3;"), std::string::npos) << tracks[0];
}

}  // namespace
