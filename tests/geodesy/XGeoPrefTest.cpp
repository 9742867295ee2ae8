// Tests of the conversion entry points: the choice of converter by pair of codes, the
// units of code 0, the failure values, the lock shared by the process-wide
// converters, the scale error and the grid loading; and the Web Mercator converter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "GeodesyTestTools.h"
#include "TestTools.h"
#include "XBase.h"
#include "XGeoPref.h"
#include "XWebMercator.h"

using gtest_geod::Pt;

namespace {

constexpr double kPi = 3.141592653589793;

// The comparison is exact because the no-data value is a marker that is assigned, not a computed
// result.
void ExpectNoData(double x, double y) {
  EXPECT_EQ(x, XGEO_NO_DATA);
  EXPECT_EQ(y, XGEO_NO_DATA);
}

}  // namespace

// Each code takes the point 3 E, 46.5 N forward in degrees with Convert, then back with
// ConvertRad, whose geographic side is in radians. The 1e-9 radian tolerance is about 6 mm on the
// ground.
TEST(XGeoPref, ProjectionsFromGeographic) {
  XGeoPref pref;
  const struct {
    int code;
    double x, y;
  } cases[] = {{6, 700000, 6600000},
               {16, 3480467.9882, 2233531.2488},
               {17, 3784008.3292, 2623851.5404},
               {19, 500000, 5149603.3615}};
  for (const auto& c : cases) {
    double x, y, lon, lat;
    ASSERT_TRUE(pref.Convert(0, c.code, 3.0, 46.5, &x, &y));
    EXPECT_NEAR(x, c.x, 1e-3) << c.code;
    EXPECT_NEAR(y, c.y, 1e-3) << c.code;
    // The inverse starts from the computed x and y, not from the rounded table values, so its
    // error is measured alone.
    ASSERT_TRUE(pref.ConvertRad(c.code, 0, x, y, &lon, &lat));
    EXPECT_NEAR(lon, 3.0 * kPi / 180, 1e-9) << c.code;
    EXPECT_NEAR(lat, 46.5 * kPi / 180, 1e-9) << c.code;
  }
}

TEST(XGeoPref, ProjectionsFromGeographicMatchCs2cs) {
  VTEST_REQUIRE_TOOL("cs2cs");
  XGeoPref pref;
  std::vector<std::pair<int, int>> codes;  // ours, EPSG
  // Code 7 gives EPSG 3942 and code 15 gives 3950, one zone per degree of latitude.
  for (int code = 7; code <= 15; ++code) codes.push_back({code, 3935 + code});
  codes.push_back({18, 25830});
  codes.push_back({20, 25832});
  for (auto [code, epsg] : codes) {
    // A few points of the code's band of latitude.
    const double lat0 = code <= 15 ? code + 35.0 : 46.5;
    std::vector<Pt> latLon, ours;
    for (double dlon : {-1.5, 0.0, 2.0})
      for (double dlat : {-0.6, 0.0, 0.7}) {
        // With the offsets of -1.5 to 2 degrees, code 18 is sampled from -3.5 to 0 and code 20
        // from 6.5 to 10, which stays within their UTM zones.
        const double lon = (code == 18 ? -2.0 : code == 20 ? 8.0 : 3.0) + dlon;
        // EPSG:4171 has latitude as its first axis and cs2cs follows that order, so here Pt.x
        // holds the latitude, while Convert takes the longitude first.
        latLon.push_back({lat0 + dlat, lon});
        Pt p;
        ASSERT_TRUE(pref.Convert(0, code, lon, lat0 + dlat, &p.x, &p.y));
        ours.push_back(p);
        double l, f;
        ASSERT_TRUE(pref.ConvertRad(code, 0, p.x, p.y, &l, &f));
        EXPECT_NEAR(l, lon * kPi / 180, 1e-9);
        EXPECT_NEAR(f, (lat0 + dlat) * kPi / 180, 1e-9);
      }
    const std::vector<Pt> oracle = gtest_geod::RunProjTool(
        {"cs2cs", "-f", "%.6f", "EPSG:4171", "EPSG:" + std::to_string(epsg)}, latLon);
    // The sizes must agree before the loop below indexes both vectors with the same k.
    ASSERT_EQ(oracle.size(), ours.size()) << epsg;
    for (size_t k = 0; k < ours.size(); ++k) {
      EXPECT_NEAR(ours[k].x, oracle[k].x, 1e-3) << code;
      EXPECT_NEAR(ours[k].y, oracle[k].y, 1e-3) << code;
    }
  }
}

TEST(XGeoPref, EntryPoints) {
  XGeoPref pref;
  double x, y;
  // A longitude of pi maps to half the equator, pi * 6378137 = 20037508.34 m. Degrees taken for
  // radians would show at once.
  ASSERT_TRUE(pref.ConvertRad(0, 100, kPi, 0.0, &x, &y));
  EXPECT_DOUBLE_EQ(x, 20037508.342789244);
  EXPECT_NEAR(y, 0.0, 1e-6);

  // This is 3 E, 46.5 N in Web Mercator: 3 degrees of longitude are 3 * 111319.49 = 333958.47 m.
  // The expected result is the origin of code 6.
  ASSERT_TRUE(pref.Convert(100, 6, 333958.4724, 5860839.8299, &x, &y));
  EXPECT_NEAR(x, 700000, 1e-3);
  EXPECT_NEAR(y, 6600000, 1e-3);
  double mx, my;
  ASSERT_TRUE(pref.Convert(6, 100, x, y, &mx, &my));
  EXPECT_NEAR(mx, 333958.4724, 1e-3);
  EXPECT_NEAR(my, 5860839.8299, 1e-3);

  // Identities: code 0 in degrees through the French converter, Web Mercator through
  // geographic coordinates and back.
  ASSERT_TRUE(pref.Convert(0, 0, 2.5, 45.0, &x, &y));
  EXPECT_NEAR(x, 2.5, 1e-12);
  EXPECT_NEAR(y, 45.0, 1e-12);
  ASSERT_TRUE(pref.Convert(6, 6, 650000.25, 6860000.5, &x, &y));
  // Equal projected codes must hand the input back bit for bit, whereas the identities of codes 0
  // and 100 are computed and need a tolerance.
  EXPECT_EQ(x, 650000.25);
  EXPECT_EQ(y, 6860000.5);
  ASSERT_TRUE(pref.Convert(100, 100, 261845.5, 6250566.25, &x, &y));
  EXPECT_NEAR(x, 261845.5, 1e-6);
  EXPECT_NEAR(y, 6250566.25, 1e-6);

  // Pairs that no converter accepts leave the no-data value in both outputs.
  for (auto pair : {std::pair<int, int>{6, 54},
                    {-1, 6},
                    {110, 111},
                    {111, 110},
                    {54, 54},
                    {51, 52},
                    {21, 0},
                    {0, 116},
                    {6, 112}}) {
    // Both outputs are reset before each call, so a refusal that left them untouched would not
    // pass for one that wrote the no-data value. Equal codes are not enough to be accepted: 54 to
    // 54 is refused although 6 to 6 works.
    x = y = 1.0;
    EXPECT_FALSE(pref.Convert(pair.first, pair.second, 600000, 6600000, &x, &y))
        << pair.first << " " << pair.second;
    ExpectNoData(x, y);
    x = y = 1.0;
    EXPECT_FALSE(pref.ConvertRad(pair.first, pair.second, 0.05, 0.8, &x, &y));
    ExpectNoData(x, y);
  }
  // A failure chained through Web Mercator too.
  EXPECT_FALSE(pref.Convert(100, 21, 0, 0, &x, &y));
  ExpectNoData(x, y);
  EXPECT_FALSE(pref.Convert(21, 100, 0, 0, &x, &y));
  ExpectNoData(x, y);
}

TEST(XGeoPref, EntryPointsMatchCs2cs) {
  VTEST_REQUIRE_TOOL("cs2cs");
  XGeoPref pref;
  std::vector<Pt> mercator;
  for (const Pt& p : gtest_geod::RandomFrance(50, 3)) {
    Pt m;
    // This step makes the input for both sides and is not compared itself. The comparison below
    // covers the way from 100 to 6.
    ASSERT_TRUE(pref.Convert(0, 100, p.x, p.y, &m.x, &m.y));
    mercator.push_back(m);
  }
  const std::vector<Pt> oracle =
      gtest_geod::RunProjTool({"cs2cs", "-f", "%.6f", "EPSG:3857", "EPSG:2154"}, mercator);
  ASSERT_EQ(oracle.size(), mercator.size());
  for (size_t k = 0; k < oracle.size(); ++k) {
    double x, y;
    ASSERT_TRUE(pref.Convert(100, 6, mercator[k].x, mercator[k].y, &x, &y));
    EXPECT_NEAR(x, oracle[k].x, 1e-3);
    EXPECT_NEAR(y, oracle[k].y, 1e-3);
  }
}

TEST(XGeoPref, TwoThreadsGetWhatOneGets) {
  // The two threads need different secant zones of the shared converter.
  const size_t count = 100000;
  // The points form a grid of 1000 longitudes by 100 latitudes, the latitude index coming from an
  // integer division. For k = 1234 the longitude is -4 + 11 * 0.234 = -1.426 and the latitude 42 +
  // 9 * 0.01 = 42.09.
  std::vector<Pt> points(count);
  for (size_t k = 0; k < count; ++k)
    points[k] = {-4.0 + 11.0 * (k % 1000) / 1000.0, 42.0 + 9.0 * (k / 1000) / 100.0};
  // Each run has its own XGeoPref and its own output vector, sized before the loop, so the threads
  // share the points, which they read, and whatever the converters share inside.
  auto run = [&](int to, std::vector<Pt>* out) {
    XGeoPref pref;
    out->resize(count);
    for (size_t k = 0; k < count; ++k)
      pref.Convert(0, to, points[k].x, points[k].y, &(*out)[k].x, &(*out)[k].y);
  };
  std::vector<Pt> alone7, alone15, both7, both15;
  // The single-threaded results come first and serve as the reference for the concurrent runs.
  run(7, &alone7);
  run(15, &alone15);
  std::thread a(run, 7, &both7), b(run, 15, &both15);
  a.join();
  b.join();
  size_t differences = 0;
  // The comparison is exact, since the same computation must give the same bits whichever thread
  // runs beside it. A point counts once however many of its coordinates differ, and counting
  // avoids a message per point.
  for (size_t k = 0; k < count; ++k)
    differences += both7[k].x != alone7[k].x || both7[k].y != alone7[k].y ||
                   both15[k].x != alone15[k].x || both15[k].y != alone15[k].y;
  EXPECT_EQ(differences, 0u);
}

TEST(XGeoPref, ScaleError) {
  XGeoPref pref;
  // The unit is (k - 1) * 100000, or centimetres per kilometre: -94.891 means a scale factor k of
  // 0.99905109.
  EXPECT_NEAR(pref.ScaleError(6, 700000, 6600000), -94.891, 0.01);
  EXPECT_EQ(pref.ScaleError(0, 2.0, 45.0), 0.0);
  EXPECT_EQ(pref.ScaleError(17, 3784008.3292, 2623851.5404), 0.0);
  // Code 16 is not sent to the French converter.
  EXPECT_EQ(pref.ScaleError(16, 3480467.9882, 2233531.2488), 0.0);
  EXPECT_EQ(pref.ScaleError(100, 0, 0), 0.0);
  // CC46 at its origin latitude is below 1 like every secant cone between its parallels.
  EXPECT_LT(pref.ScaleError(11, 1700000, 5200000), 0.0);
}

TEST(XGeoPref, ScaleErrorMatchesProj) {
  VTEST_REQUIRE_TOOL("proj");
  const vtest::ProgramResult run =
      vtest::RunProgram({"proj", "-V", "+proj=lcc", "+lat_0=46.5", "+lon_0=3", "+lat_1=49",
                         "+lat_2=44", "+x_0=700000", "+y_0=6600000", "+ellps=GRS80"},
                        "3 46.5\n");
  ASSERT_EQ(run.status, 0);
  const size_t at = run.out.find("Parallel scale (k)");
  ASSERT_NE(at, std::string::npos);
  // The label is 18 characters long, so an offset of 19 also skips the character after it. Forty
  // characters are enough to hold the value.
  const std::vector<std::string> words = gtest_geod::SplitWords(run.out.substr(at + 19, 40));
  ASSERT_FALSE(words.empty());
  double k = 0.0;
  // If a blank stands between label and colon, the colon is the first word and the number the
  // second. Otherwise the colon was skipped with the label and the number comes first.
  ASSERT_TRUE(gtest_geod::ReadNumber(words[words.size() > 1 && words[0] == ":" ? 1 : 0], k));
  XGeoPref pref;
  EXPECT_NEAR(pref.ScaleError(6, 700000, 6600000), (k - 1.0) * 100000.0, 0.01);
}

TEST(XGeoPref, LoadGrid) {
  // LoadGrid writes its second argument to both static members even when it fails, so they are
  // saved here and put back at the end.
  const int32_t savedDefault = XGeoPref::ProjDefault, savedView = XGeoPref::ProjView;
  XGeoPref pref;
  vtest::TempDir dir;
  EXPECT_FALSE(pref.LoadGrid(dir.File("none.bin").c_str(), 12));
  EXPECT_EQ(XGeoPref::ProjDefault, 12);
  EXPECT_EQ(XGeoPref::ProjView, 12);
  // This relies on no earlier test of the process having left a grid loaded.
  EXPECT_FALSE(XGeoPref::HasGrid());

  const std::string shipped = std::string(VELMOR_BIN_DIR) + "/grid_rgf93.bin";
  ASSERT_TRUE(pref.LoadGrid(shipped.c_str(), 6));
  EXPECT_EQ(XGeoPref::ProjDefault, 6);
  double x, y;
  pref.Convert(5, 6, 600000, 2200000, &x, &y);
  EXPECT_NEAR(x, 649398.8717, 1e-3);
  EXPECT_NEAR(y, 6633524.1915, 1e-3);
  // A missing file keeps the grid read before; an empty one (a refused header) leaves
  // the shared converter without a grid, as the other tests expect it.
  EXPECT_FALSE(pref.LoadGrid(dir.File("none.bin").c_str(), savedDefault));
  EXPECT_TRUE(XGeoPref::HasGrid());
  ASSERT_TRUE(vtest::WriteFile(dir.File("empty.bin"), ""));
  EXPECT_FALSE(pref.LoadGrid(dir.File("empty.bin").c_str(), savedDefault));
  EXPECT_FALSE(XGeoPref::HasGrid());
  // The calls above have already restored ProjDefault through their second argument, but they also
  // set ProjView to that value, so ProjView has to be restored after the last LoadGrid.
  XGeoPref::ProjView = savedView;
}

TEST(XWebMercator, OwnInstance) {
  XWebMercator merc;
  double x, y;
  // The pair of codes is state of the object: SetProjection stores it and the conversions that
  // follow use it until the next call.
  ASSERT_TRUE(merc.SetProjection(0, 100));
  ASSERT_TRUE(merc.ConvertRad(kPi, 0.0, &x, &y));
  EXPECT_DOUBLE_EQ(x, 20037508.342789244);
  EXPECT_NEAR(y, 0.0, 1e-6);
  merc.SetProjection(100, 0);
  ASSERT_TRUE(merc.ConvertRad(20037508.342789244, 0.0, &x, &y));
  EXPECT_DOUBLE_EQ(x, kPi);
  EXPECT_NEAR(y, 0.0, 1e-6);
  // An ordinate far beyond the map is not a failure. Here y / 6378137 is about 157, and the
  // latitude comes out as the pole within the tolerance.
  ASSERT_TRUE(merc.ConvertRad(0.0, 1e9, &x, &y));
  EXPECT_NEAR(y, kPi / 2, 1e-12);
  ASSERT_TRUE(merc.ConvertDeg(333958.4724, 5860839.8299, &x, &y));
  EXPECT_NEAR(x, 3.0, 1e-9);
  EXPECT_NEAR(y, 46.5, 1e-8);

  // Through geographic coordinates to and from the other codes.
  merc.SetProjection(100, 6);
  // With 100 and 6 neither side is an angle, so ConvertDeg here and ConvertRad below both work in
  // metres.
  ASSERT_TRUE(merc.ConvertDeg(333958.4724, 5860839.8299, &x, &y));
  EXPECT_NEAR(x, 700000, 1e-3);
  EXPECT_NEAR(y, 6600000, 1e-3);
  merc.SetProjection(6, 100);
  ASSERT_TRUE(merc.ConvertRad(700000, 6600000, &x, &y));
  EXPECT_NEAR(x, 333958.4724, 1e-3);
  EXPECT_NEAR(y, 5860839.8299, 1e-3);
  merc.SetProjection(100, 100);
  ASSERT_TRUE(merc.ConvertRad(261845.5, 6250566.25, &x, &y));
  EXPECT_NEAR(x, 261845.5, 1e-6);
  EXPECT_NEAR(y, 6250566.25, 1e-6);
  merc.SetProjection(0, 0);
  // The pair 0, 0 is refused here, as is 6, 6 below, though XGeoPref::Convert accepts both.
  EXPECT_FALSE(merc.ConvertDeg(3.0, 46.5, &x, &y));
  ExpectNoData(x, y);

  // Failures leave the no-data value.
  for (auto pair : {std::pair<int, int>{6, 54}, {21, 100}, {6, 6}, {116, 100}, {100, 21}}) {
    // The same object goes on after each refusal, so a pair must fully replace the one before it.
    merc.SetProjection(pair.first, pair.second);
    x = y = 1.0;
    EXPECT_FALSE(merc.ConvertRad(1.0, 1.0, &x, &y)) << pair.first << " " << pair.second;
    ExpectNoData(x, y);
  }
  EXPECT_EQ(merc.ScaleError(100, 0, 0), 0.0);
}
