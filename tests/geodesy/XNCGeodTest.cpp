// Tests of the New Caledonia converter: the RGNC91 projections, the historical datums
// through their similarities against PROJ pipelines of the same formulas, the grids
// written by the converter (their GeoTIFF twins feed PROJ's xyzgridshift), the order
// in which grids and pairs are set, and the grid files that must be refused.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "GeodesyTestTools.h"
#include "TestTools.h"
#include "XBase.h"
#include "XGeoPref.h"
#include "XNCGeod.h"

using gtest_geod::CodeSink;
using gtest_geod::Concat;
using gtest_geod::FormatFixed;
using gtest_geod::Pt;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEarth = 6378137.0;

// Projections as PROJ writes them.
const std::vector<std::string> kXuv72 = {"+proj=utm", "+zone=58", "+south", "+ellps=intl"};
const std::vector<std::string> kNea74 = {"+proj=lcc",
                                         "+lat_0=-22.2697222222222",
                                         "+lon_0=166.4425",
                                         "+lat_1=-22.2447222222222",
                                         "+lat_2=-22.2947222222222",
                                         "+x_0=8.313",
                                         "+y_0=-2.354",
                                         "+ellps=intl"};

// The historical datum to RGNC91 as a cct pipeline, with the given shift steps.
std::vector<std::string> Pipeline(const std::vector<std::string>& projection,
                                  const std::vector<std::string>& shift, bool inverse) {
  std::vector<std::string> argv = {"cct", "-d", "12"};
  if (inverse) argv.push_back("-I");
  argv = Concat(argv, {"+proj=pipeline", "+step", "+inv"});
  argv = Concat(Concat(argv, projection), {"+step", "+proj=cart", "+ellps=intl"});
  return Concat(Concat(argv, shift), {"+step", "+inv", "+proj=cart", "+ellps=GRS80"});
}

std::vector<std::string> Xuv72Affine() {
  return gtest_geod::AffineStep(97.295, -263.247, 310.882, 1.3325904e-05, -7.756393488103945e-06,
                                4.065725099973546e-06, 1.5227459580464493e-05);
}
std::vector<std::string> Nea74Affine() {
  return gtest_geod::AffineStep(-166.207, -154.777, 254.831, -3.0859839e-05,
                                -0.00018202032466471007, 3.7336209410219786e-05,
                                -4.9463023700600995e-05);
}
std::vector<std::string> GridShift(const std::string& grids) {
  return {"+step", "+proj=xyzgridshift", "+grids=" + grids, "+grid_ref=output_crs", "+ellps=GRS80"};
}

std::vector<Pt> Convert(XNCGeod& nc, int from, int to, const std::vector<Pt>& points) {
  std::vector<Pt> out;
  EXPECT_TRUE(nc.SetProjection(from, to)) << from << " " << to;
  for (const Pt& p : points) {
    Pt q;
    EXPECT_TRUE(nc.ConvertDeg(p.x, p.y, &q.x, &q.y)) << from << " " << to;
    out.push_back(q);
  }
  return out;
}

// Largest distance in metres between two lists of geographic (degrees) or projected
// points.
double Gap(const std::vector<Pt>& a, const std::vector<Pt>& b, bool geographic) {
  if (a.size() != b.size() || a.empty()) return 1e30;
  double worst = 0.0;
  for (size_t k = 0; k < a.size(); ++k) {
    double dx = a[k].x - b[k].x, dy = a[k].y - b[k].y;
    if (geographic) {
      dx *= kPi / 180 * kEarth * std::cos(a[k].y * kPi / 180);
      dy *= kPi / 180 * kEarth;
    }
    worst = std::max(worst, std::hypot(dx, dy));
  }
  return worst;
}

// A grid of smooth translations within 2 m of `mean` (about 1 m per degree at most).
void MakeGrid(XGeodGrid* grid, double lonMin, double lonMax, double latMin, double latMax,
              double step, const double mean[3], double phase) {
  const double extent[6] = {lonMin, lonMax, latMin, latMax, step, step};
  ASSERT_TRUE(grid->SetLattice(extent, nullptr, "test"));
  for (int i = 0; i < grid->NLon; ++i)
    for (int j = 0; j < grid->NLat; ++j) {
      const double lon = lonMin + i * step, lat = latMin + j * step;
      double* node = grid->GridNodes + 3 * (static_cast<size_t>(i) * grid->NLat + j);
      node[0] = mean[0] + 1.5 * std::sin(0.8 * lon + phase) * std::cos(0.6 * lat);
      node[1] = mean[1] + 1.2 * std::cos(0.5 * lon - phase) * std::sin(0.7 * lat + 1.0);
      node[2] = mean[2] + 0.9 * std::sin(0.3 * lon + 0.4 * lat + phase);
    }
}

const double kXuv72Mean[3] = {-11.64, -348.6, 291.98};
const double kNea74Mean[3] = {-10.18, -350.43, 291.37};

// Synthetic grids 1 (Grande Terre), 2 (finer, inside grid 1, or sticking out of it
// north-west) and 3 (Noumea), written by the converter with their GeoTIFF twins.
struct Grids {
  vtest::TempDir dir;
  std::string g1, g2, g2out, g3;
  Grids() {
    XNCGeod writer;
    XGeodGrid grid;
    g1 = dir.File("g1.bin");
    MakeGrid(&grid, 163.5, 168.0, -23.0, -19.5, 0.25, kXuv72Mean, 0.0);
    EXPECT_TRUE(writer.WriteGrid(&grid, g1.c_str()));
    g2 = dir.File("g2.bin");
    MakeGrid(&grid, 166.0, 167.0, -22.5, -21.8, 0.05, kXuv72Mean, 0.7);
    EXPECT_TRUE(writer.WriteGrid(&grid, g2.c_str()));
    g2out = dir.File("g2out.bin");
    MakeGrid(&grid, 163.0, 164.0, -20.0, -19.0, 0.05, kXuv72Mean, 1.9);
    EXPECT_TRUE(writer.WriteGrid(&grid, g2out.c_str()));
    g3 = dir.File("g3.bin");
    MakeGrid(&grid, 166.2, 166.7, -22.45, -22.05, 0.02, kNea74Mean, 2.3);
    EXPECT_TRUE(writer.WriteGrid(&grid, g3.c_str()));
  }
  std::string Twin(const std::string& grid) {
    const std::string tif = grid.substr(0, grid.size() - 4) + ".tif";
    return gtest_geod::WriteTwin(grid, tif, 4749) ? tif : "";
  }
  void ReadXuv72(XNCGeod& nc, const std::string& second) {
    ASSERT_TRUE(nc.ReadGrid1(g1.c_str()));
    ASSERT_TRUE(nc.ReadGrid2(second.c_str()));
  }
};

// Points of XUV72 UTM 58 inside grid 1, some inside grid 2 too, and of NEA74 inside
// grid 3.
const std::vector<Pt> kXuv72Points = {
    {650000, 7540000}, {550000, 7650000}, {700000, 7520000}, {450000, 7700000}, {610000, 7590000}};
const std::vector<Pt> kNea74Points = {{1000, 2000}, {-12000, 9000}, {15000, -14000}};

}  // namespace

TEST(XNCGeod, WithoutGrids) {
  XNCGeod nc;
  const struct {
    int from, to;
    double x, y, X, Y, tol;
  } cases[] = {{0, 114, 166.44, -22.27, 648366.2155, 7536580.6680, 1e-4},
               {0, 112, 166.44, -22.27, 445348.0772, 214681.4725, 1e-4},
               {110, 0, 650000, 7540000, 166.4588022613, -22.2359241372, 1e-9},
               {111, 0, 1000, 2000, 166.4554476769, -22.2488735158, 1e-9},
               {0, 110, 166.44, -22.27, 648026.0788, 7536245.8889, 1e-4}};
  for (const auto& c : cases) {
    const Pt p = Convert(nc, c.from, c.to, {{c.x, c.y}})[0];
    EXPECT_NEAR(p.x, c.X, c.tol) << c.from << " " << c.to;
    EXPECT_NEAR(p.y, c.Y, c.tol) << c.from << " " << c.to;
  }
  // UTM 58 is UTM 57 six degrees further east; every code comes back to the start.
  const Pt a = Convert(nc, 0, 114, {{166.44, -22.27}})[0];
  const Pt b = Convert(nc, 0, 113, {{160.44, -22.27}})[0];
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
  for (int code : {110, 111, 112, 113, 114, 115}) {
    const Pt p = Convert(nc, 0, code, {{166.44, -22.27}})[0];
    const Pt q = Convert(nc, code, 0, {p})[0];
    EXPECT_NEAR(q.x, 166.44, 2e-8) << code;  // the 60.447 m do not return
    EXPECT_NEAR(q.y, -22.27, 2e-8) << code;
  }
  // Between two projections of RGNC91, and from a code to itself.
  const Pt lambert = Convert(nc, 114, 112, {a})[0];
  EXPECT_NEAR(lambert.x, 445348.0772, 1e-4);
  EXPECT_NEAR(lambert.y, 214681.4725, 1e-4);
  const Pt same = Convert(nc, 112, 112, {lambert})[0];
  EXPECT_NEAR(same.x, lambert.x, 1e-4);
  EXPECT_NEAR(same.y, lambert.y, 1e-4);
  EXPECT_EQ(nc.ScaleError(110, 650000, 7540000), 0.0);
}

TEST(XNCGeod, WithoutGridsMatchesProj) {
  VTEST_REQUIRE_TOOL("cct");
  VTEST_REQUIRE_TOOL("cs2cs");
  XNCGeod nc;
  const std::vector<Pt> geo = {{166.44, -22.27}, {164.8, -20.9}, {167.5, -22.6}};
  std::vector<Pt> latLon;
  for (const Pt& p : geo) latLon.push_back({p.y, p.x});
  EXPECT_LT(Gap(Convert(nc, 0, 114, geo),
                gtest_geod::RunProjTool({"cs2cs", "-f", "%.6f", "EPSG:4749", "EPSG:3170"}, latLon),
                false),
            1e-4);
  EXPECT_LT(Gap(Convert(nc, 0, 112, geo),
                gtest_geod::RunProjTool({"cs2cs", "-f", "%.6f", "EPSG:4749", "EPSG:3163"}, latLon),
                false),
            1e-4);
  // The historical datums through their similarities: 1e-9 degrees, 0.1 mm back.
  const std::vector<Pt> xuv = Convert(nc, 110, 0, kXuv72Points);
  const std::vector<Pt> xuvProj =
      gtest_geod::RunProjTool(Pipeline(kXuv72, Xuv72Affine(), false), kXuv72Points, true);
  EXPECT_LT(Gap(xuv, xuvProj, true), 1e-9 * kPi / 180 * kEarth);
  EXPECT_LT(Gap(Convert(nc, 111, 0, kNea74Points),
                gtest_geod::RunProjTool(Pipeline(kNea74, Nea74Affine(), false), kNea74Points, true),
                true),
            1e-9 * kPi / 180 * kEarth);
  // Back to the historical datums with the 60.447 m added to the height.
  EXPECT_LT(
      Gap(Convert(nc, 0, 110, geo),
          gtest_geod::RunProjTool(Pipeline(kXuv72, Xuv72Affine(), true), geo, true, 60.447), false),
      1e-4);
  EXPECT_LT(
      Gap(Convert(nc, 0, 111, geo),
          gtest_geod::RunProjTool(Pipeline(kNea74, Nea74Affine(), true), geo, true, 60.447), false),
      1e-4);
}

TEST(XNCGeod, WithGridsMatchesXyzgridshift) {
  VTEST_REQUIRE_TOOL("cct");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  Grids grids;
  const std::string t1 = grids.Twin(grids.g1), t2 = grids.Twin(grids.g2);
  const std::string t3 = grids.Twin(grids.g3);
  ASSERT_FALSE(t1.empty() || t2.empty() || t3.empty());
  const std::vector<Pt> xuvProj = gtest_geod::RunProjTool(
      Pipeline(kXuv72, GridShift(t2 + "," + t1), false), kXuv72Points, true);
  const std::vector<Pt> neaProj =
      gtest_geod::RunProjTool(Pipeline(kNea74, GridShift(t3), false), kNea74Points, true);
  const std::vector<Pt> geo = {{166.44, -22.27}, {164.8, -20.9}, {166.5, -22.1}};
  const std::vector<Pt> backProj =
      gtest_geod::RunProjTool(Pipeline(kXuv72, GridShift(t2 + "," + t1), true), geo, true, 60.447);
  const std::vector<Pt> noumea = {{166.44, -22.27}, {166.3, -22.2}, {166.6, -22.35}};
  const std::vector<Pt> neaBackProj =
      gtest_geod::RunProjTool(Pipeline(kNea74, GridShift(t3), true), noumea, true, 60.447);

  // The documented order (grids, then the pair), and the grids read after the pair.
  for (bool gridsFirst : {true, false}) {
    SCOPED_TRACE(gridsFirst ? "grids first" : "grids after the pair");
    XNCGeod nc;
    if (!gridsFirst) {
      ASSERT_TRUE(nc.SetProjection(110, 0));
    }
    grids.ReadXuv72(nc, grids.g2);
    ASSERT_TRUE(nc.ReadGrid3(grids.g3.c_str()));
    if (gridsFirst) {
      ASSERT_TRUE(nc.SetProjection(110, 0));
    }
    std::vector<Pt> ours;
    for (const Pt& p : kXuv72Points) {
      Pt q;
      ASSERT_TRUE(nc.ConvertDeg(p.x, p.y, &q.x, &q.y));
      ours.push_back(q);
    }
    EXPECT_LT(Gap(ours, xuvProj, true), 1e-3);
    EXPECT_LT(Gap(Convert(nc, 111, 0, kNea74Points), neaProj, true), 1e-3);
    EXPECT_LT(Gap(Convert(nc, 0, 110, geo), backProj, false), 1e-3);
    EXPECT_LT(Gap(Convert(nc, 0, 111, noumea), neaBackProj, false), 1e-3);
  }
}

TEST(XNCGeod, GridsAndPairOrder) {
  Grids grids;
  XNCGeod before, after, plain;
  grids.ReadXuv72(before, grids.g2);
  const std::vector<Pt> documented = Convert(before, 110, 0, kXuv72Points);
  ASSERT_TRUE(after.SetProjection(110, 0));
  grids.ReadXuv72(after, grids.g2);
  std::vector<Pt> late;
  for (const Pt& p : kXuv72Points) {
    Pt q;
    ASSERT_TRUE(after.ConvertDeg(p.x, p.y, &q.x, &q.y));
    late.push_back(q);
  }
  EXPECT_EQ(Gap(documented, late, true), 0.0);
  // Without grids the seven parameters: within a few metres of the grid results.
  const double gap = Gap(documented, Convert(plain, 110, 0, kXuv72Points), true);
  EXPECT_GT(gap, 0.01);
  EXPECT_LT(gap, 5.0);
  // Emptied grids bring the seven parameters back at once.
  ASSERT_FALSE(after.ReadGrid1("/nonexistent/gr3dnc01b.bin"));
  EXPECT_FALSE(after.Grid1.HasNodes());
  Pt q, r;
  ASSERT_TRUE(after.ConvertDeg(650000, 7540000, &q.x, &q.y));
  ASSERT_TRUE(plain.ConvertDeg(650000, 7540000, &r.x, &r.y));
  EXPECT_EQ(q.x, r.x);
  EXPECT_EQ(q.y, r.y);
}

TEST(XNCGeod, SecondaryGridOnlyInsideThePrimary) {
  Grids grids;
  XNCGeod nc;
  grids.ReadXuv72(nc, grids.g2out);
  // A point of grid 2 outside grid 1 (west of 163.5 E, north of 19.5 S) comes back to
  // its start. (The 60.447 m added on the way back match the height the way there
  // gives near this point; far from it the round trip misses by millimetres whatever
  // the grids.)
  Pt start;
  ASSERT_TRUE(nc.SetProjection(0, 110));
  ASSERT_TRUE(nc.ConvertDeg(163.3, -19.3, &start.x, &start.y));
  const Pt geo = Convert(nc, 110, 0, {start})[0];
  const Pt back = Convert(nc, 0, 110, {geo})[0];
  EXPECT_LT(std::hypot(back.x - start.x, back.y - start.y), 1e-3);
  // There grid 2 is not used at all: the mean translation alone, as with an empty
  // grid 2 (grid 1 alone still gives the mean translation its place).
  XNCGeod onlyFirst;
  ASSERT_TRUE(onlyFirst.ReadGrid1(grids.g1.c_str()));
  const Pt same = Convert(onlyFirst, 110, 0, {start})[0];
  EXPECT_EQ(same.x, geo.x);
  EXPECT_EQ(same.y, geo.y);
  // Inside both grids grid 2 does serve, both ways.
  ASSERT_TRUE(nc.ReadGrid2(grids.g2.c_str()));
  const Pt p = Convert(nc, 110, 0, {{650000, 7540000}})[0];
  const Pt p1 = Convert(onlyFirst, 110, 0, {{650000, 7540000}})[0];
  EXPECT_GT(Gap({p}, {p1}, true), 0.01);
  const Pt b = Convert(nc, 0, 110, {p})[0];
  EXPECT_LT(std::hypot(b.x - 650000, b.y - 7540000), 1e-3);
}

TEST(XNCGeod, ReadGrid1EmptiesGrid2) {
  Grids grids;
  XNCGeod nc;
  grids.ReadXuv72(nc, grids.g2);
  ASSERT_TRUE(nc.ReadGrid3(grids.g3.c_str()));
  EXPECT_EQ(nc.Grid2.NLon, 21);
  EXPECT_EQ(nc.Grid2.NLat, 15);
  ASSERT_TRUE(nc.ReadGrid1(grids.g1.c_str()));
  EXPECT_TRUE(nc.Grid1.HasNodes());
  EXPECT_FALSE(nc.Grid2.HasNodes());
  EXPECT_TRUE(nc.Grid3.HasNodes());
  EXPECT_EQ(nc.Grid1.NLon, 19);
  EXPECT_EQ(nc.Grid1.NLat, 15);
}

TEST(XNCGeod, BadGridFiles) {
  Grids grids;
  const std::string good = vtest::ReadFile(grids.g3);
  ASSERT_GT(good.size(), 56u);
  auto withCounts = [&](int32_t nLat, int32_t nLon) {
    std::string bytes = good;
    std::memcpy(&bytes[48], &nLat, 4);
    std::memcpy(&bytes[52], &nLon, 4);
    return bytes;
  };
  auto withStep = [&](double step) {
    std::string bytes = good;
    std::memcpy(&bytes[32], &step, 8);
    return bytes;
  };
  const std::string text =
      "166.0 167.0 -22.5 -22.0 0.5 0.5 header comment\n"
      "166.0 -22.5 -11 -348 292 1\n"
      "167.0 -22.5 -11 -348 292 1\n"
      "166.0 -22.0 -11 -348 292 1\n";
  const struct {
    const char* what;
    std::string bytes;  // empty: no file
    bool isText;
    int code;
  } cases[] = {
      {"missing", "", false, XErrOpen},
      {"truncated", good.substr(0, good.size() - 8), false, XErrFormat},
      {"header only", good.substr(0, 56), false, XErrFormat},
      {"cut header", good.substr(0, 30), false, XErrFormat},
      {"count -1", withCounts(-1, 26), false, XErrFormat},
      {"count 1", withCounts(21, 1), false, XErrFormat},
      {"overflowing counts", withCounts(70000, 70000), false, XErrFormat},
      {"NaN step", withStep(std::numeric_limits<double>::quiet_NaN()), false, XErrFormat},
      {"text node outside its lattice", text + "167.5 -22.0 -11 -348 292 1\n", true, XErrCoherence},
      {"text node missing", text, true, XErrCoherence},
      {"text header unreadable", "166.0 167.0 x\n", true, XErrFormat},
      {"text zero step", "166.0 167.0 -22.5 -22.0 0 0.5\n", true, XErrFormat}};
  for (const auto& c : cases) {
    vtest::TempDir dir;
    const std::string path = dir.File("bad");
    if (!c.bytes.empty()) {
      ASSERT_TRUE(vtest::WriteFile(path, c.bytes));
    }
    XNCGeod nc;
    ASSERT_TRUE(nc.ReadGrid3(grids.g3.c_str()));
    CodeSink sink;
    const bool ok =
        c.isText ? nc.LoadGrid(&nc.Grid3, path.c_str(), &sink) : nc.ReadGrid3(path.c_str(), &sink);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(sink.code, c.code) << c.what;
    EXPECT_EQ(sink.where, c.isText ? "XNCGeod::LoadGrid" : "XNCGeod::ReadGrid") << c.what;
    EXPECT_FALSE(nc.Grid3.HasNodes()) << c.what;
    // The conversions then use the seven parameters.
    XNCGeod plain;
    EXPECT_EQ(Gap(Convert(nc, 111, 0, kNea74Points), Convert(plain, 111, 0, kNea74Points), true),
              0.0)
        << c.what;
  }
}

TEST(XNCGeod, TextGrid) {
  // Nodes in any order; the last line ends without a line break.
  const std::string text =
      "166.0 167.0 -22.5 -22.0 1.0 0.5 the rest of the line is skipped\n"
      "167.0 -22.0 -10 -347 293 1\n"
      "166.0 -22.5 -12 -349 291 1\n"
      "167.0 -22.5 -11 -348 292 1\n"
      "166.0 -22.0 -13 -350 290 1";
  vtest::TempDir dir;
  ASSERT_TRUE(vtest::WriteFile(dir.File("g.txt"), text));
  XNCGeod nc;
  CodeSink sink;
  ASSERT_TRUE(nc.LoadGrid(&nc.Grid1, dir.File("g.txt").c_str(), &sink));
  EXPECT_EQ(nc.Grid1.NLon, 2);
  EXPECT_EQ(nc.Grid1.NLat, 2);
  double t[3];
  ASSERT_TRUE(nc.Grid1.Interpol(166.5, -22.25, &t[0], &t[1], &t[2]));
  EXPECT_NEAR(t[0], (-10 - 12 - 11 - 13) / 4.0, 1e-12);
  EXPECT_NEAR(t[1], (-347 - 349 - 348 - 350) / 4.0, 1e-12);
  EXPECT_NEAR(t[2], (293 + 291 + 292 + 290) / 4.0, 1e-12);
  ASSERT_TRUE(nc.Grid1.Interpol(167.0, -22.0, &t[0], &t[1], &t[2]));
  EXPECT_EQ(t[0], -10);
  // Written in the binary layout and read back: the same grid.
  ASSERT_TRUE(nc.WriteGrid(&nc.Grid1, dir.File("g.bin").c_str()));
  ASSERT_TRUE(nc.ReadGrid3(dir.File("g.bin").c_str()));
  ASSERT_TRUE(nc.Grid3.Interpol(166.25, -22.4, &t[0], &t[1], &t[2]));
  double u[3];
  nc.Grid1.Interpol(166.25, -22.4, &u[0], &u[1], &u[2]);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(t[k], u[k]);
  EXPECT_FALSE(nc.WriteGrid(&nc.Grid1, dir.File("none/g.bin").c_str(), &sink));
  EXPECT_EQ(sink.code, XErrOpen);
  EXPECT_EQ(sink.where, "XNCGeod::WriteGrid");
}

TEST(XNCGeod, Pairs) {
  XNCGeod nc;
  gtest_geod::ExpectNoConversion(nc, 650000, 7540000, "no pair yet");
  double x, y;
  // The pair 110/111 is refused and the previous pair kept, still usable.
  ASSERT_TRUE(nc.SetProjection(110, 0));
  double lon, lat;
  ASSERT_TRUE(nc.ConvertDeg(650000, 7540000, &lon, &lat));
  for (auto pair : {std::pair<int, int>{110, 111}, {111, 110}}) {
    EXPECT_FALSE(nc.SetProjection(pair.first, pair.second));
    EXPECT_EQ(nc.ProjIn, 110);
    EXPECT_EQ(nc.ProjOut, 0);
    ASSERT_TRUE(nc.ConvertDeg(650000, 7540000, &x, &y));
    EXPECT_EQ(x, lon);
    EXPECT_EQ(y, lat);
  }
  // Codes without parameters leave the converter unusable.
  for (auto pair : {std::pair<int, int>{7, 0}, {0, 7}, {116, 0}, {112, 109}, {54, 110}}) {
    ASSERT_TRUE(nc.SetProjection(110, 0));
    const std::string what = std::to_string(pair.first) + " " + std::to_string(pair.second);
    EXPECT_FALSE(nc.SetProjection(pair.first, pair.second)) << what;
    gtest_geod::ExpectNoConversion(nc, 650000, 7540000, what);
  }
}

TEST(XNCGeod, ThroughXGeoPref) {
  XGeoPref pref;
  double x, y;
  ASSERT_TRUE(pref.Convert(112, 112, 445348.0772, 214681.4725, &x, &y));
  EXPECT_NEAR(x, 445348.0772, 1e-4);
  EXPECT_NEAR(y, 214681.4725, 1e-4);
  ASSERT_TRUE(pref.Convert(0, 114, 166.44, -22.27, &x, &y));
  EXPECT_NEAR(x, 648366.2155, 1e-4);
  EXPECT_NEAR(y, 7536580.6680, 1e-4);
  ASSERT_TRUE(pref.Convert(110, 100, 650000, 7540000, &x, &y));
  EXPECT_FALSE(pref.Convert(110, 111, 650000, 7540000, &x, &y));
  EXPECT_EQ(x, XGEO_NO_DATA);
  EXPECT_EQ(y, XGEO_NO_DATA);
  for (int code = 110; code <= 115; ++code) EXPECT_EQ(pref.ScaleError(code, 500000, 7540000), 0.0);
}

TEST(XNCGeod, SharedGridsLoadWhileAnotherThreadConverts) {
  // One thread converts through XGeoPref while another reads and frees the shared
  // grids: every result is one of the three the grids can give (none, grid 1, grids 1
  // and 2), and the sanitizers see no grid freed under a conversion.
  Grids grids;
  XGeoPref pref;
  const Pt in = kXuv72Points[0];  // inside grids 1 and 2
  Pt none, first, both;
  XGeoPref::FreeNCGrids();
  ASSERT_TRUE(pref.Convert(110, 0, in.x, in.y, &none.x, &none.y));
  ASSERT_TRUE(XGeoPref::LoadNCGrid(1, grids.g1.c_str()));
  ASSERT_TRUE(pref.Convert(110, 0, in.x, in.y, &first.x, &first.y));
  ASSERT_TRUE(XGeoPref::LoadNCGrid(2, grids.g2.c_str()));
  ASSERT_TRUE(pref.Convert(110, 0, in.x, in.y, &both.x, &both.y));
  ASSERT_NE(none.x, first.x);
  ASSERT_NE(first.x, both.x);
  EXPECT_FALSE(XGeoPref::LoadNCGrid(4, grids.g1.c_str()));
  XGeoPref::FreeNCGrids();

  std::atomic<bool> done{false};
  std::atomic<int> strange{0};
  std::thread converter([&] {
    XGeoPref own;
    while (!done) {
      Pt out;
      own.Convert(110, 0, in.x, in.y, &out.x, &out.y);
      const bool known = (out.x == none.x && out.y == none.y) ||
                         (out.x == first.x && out.y == first.y) ||
                         (out.x == both.x && out.y == both.y);
      if (!known) strange++;
    }
  });
  for (int round = 0; round < 100; round++) {
    EXPECT_TRUE(XGeoPref::LoadNCGrid(1, grids.g1.c_str()));
    EXPECT_TRUE(XGeoPref::LoadNCGrid(2, grids.g2.c_str()));
    XGeoPref::FreeNCGrids();
  }
  done = true;
  converter.join();
  EXPECT_EQ(strange.load(), 0);
}
