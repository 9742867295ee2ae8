// Tests of the French projections converter: NTF and RGF93 conversions with and
// without the translation grid, the grid files and the scale error. PROJ's cs2cs and
// cct serve as oracles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "GeodesyTestTools.h"
#include "TestTools.h"
#include "XError.h"
#include "XLambert.h"

using gtest_geod::CodeSink;
using gtest_geod::GridFile;
using gtest_geod::Pt;

namespace {

// NaN makes every ordered comparison false, so a range or step check written as "refuse if below
// or above" would let it through. The tests put it both in a grid header and in a queried
// position.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// PROJ definitions of Lambert II extended on NTF and of Lambert 93.
const std::vector<std::string> kLambert2e = {"+proj=lcc",    "+lat_1=46.8",      "+lat_0=46.8",
                                             "+lon_0=0",     "+k_0=0.99987742",  "+x_0=600000",
                                             "+y_0=2200000", "+ellps=clrk80ign", "+pm=paris"};
// The list carries no datum shift. MeanShiftCs2cs appends its own after these words, while
// GridPipeline needs the bare projection because its translations come from the grid step.
const std::vector<std::string> kLambert93 = {"+proj=lcc",    "+lat_0=46.5", "+lon_0=3",
                                             "+lat_1=49",    "+lat_2=44",   "+x_0=700000",
                                             "+y_0=6600000", "+ellps=GRS80"};

// The first list is taken by value, so the shared constants stay unchanged when words are added.
// The order is kept, which matters because PROJ reads the words in sequence.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The mean-shift conversion as cs2cs writes it.
std::vector<std::string> MeanShiftCs2cs() {
  // Six decimals of a metre keep the rounding of the printed text far below the 1 mm limit used in
  // the comparison.
  std::vector<std::string> argv = Concat({"cs2cs", "-f", "%.6f"}, kLambert2e);
  // This word has to come before "+to", since what precedes it describes the source system and
  // what follows describes the target. The zero shift given for the target below declares its
  // datum, so that cs2cs has one on both sides to shift between.
  argv.push_back("+towgs84=-168,-60,320");
  argv.push_back("+to");
  argv = Concat(argv, kLambert93);
  argv.push_back("+towgs84=0,0,0");
  return argv;
}

// The grid algorithm as a cct pipeline over the grid's GeoTIFF twin.
std::vector<std::string> GridPipeline(const std::string& tif, bool inverse) {
  std::vector<std::string> argv = {"cct", "-d", "6"};
  // With -I, cct runs the whole pipeline backwards, so one definition serves both directions and
  // the two cannot drift apart.
  if (inverse) argv.push_back("-I");
  argv.push_back("+proj=pipeline");
  argv.push_back("+step");
  argv.push_back("+inv");
  argv = Concat(argv, kLambert2e);
  // The height is pushed first because the geocentric translation changes it. The later pop
  // restores it, which keeps the comparison horizontal. With grid_ref=output_crs the translation
  // is looked up at the position on the target side, although the forward direction starts from
  // the source side.
  for (const char* word : {"+step", "+proj=push", "+v_3", "+step", "+proj=cart", "+ellps=clrk80ign",
                           "+step", "+proj=xyzgridshift", "+grid_ref=output_crs", "+ellps=GRS80"})
    argv.push_back(word);
  argv.push_back("+grids=" + tif);
  // The last "+step" is left open on purpose: the kLambert93 words appended by the return line
  // complete it. Adding a word after it here would put that word into the projection step.
  for (const char* word :
       {"+step", "+inv", "+proj=cart", "+ellps=GRS80", "+step", "+proj=pop", "+v_3", "+step"})
    argv.push_back(word);
  return Concat(argv, kLambert93);
}

// Lambert II extended positions of random points of mainland France.
std::vector<Pt> RandomLambert2e(XLambert& lambert, size_t count, uint32_t seed) {
  std::vector<Pt> points = gtest_geod::RandomFrance(count, seed);
  // Each point is overwritten in place, from longitude and latitude in degrees to metres of code
  // 5. Callers that test a loaded grid pass a separate converter without one, so their input does
  // not depend on the grid under test.
  for (Pt& p : points) lambert.ConvertDegrees(0, 5, p.x, p.y, &p.x, &p.y);
  return points;
}

// Output k belongs to input k, which Compare relies on as it pairs points by index.
std::vector<Pt> ConvertAll(XLambert& lambert, int from, int to, const std::vector<Pt>& points) {
  std::vector<Pt> out(points.size());
  for (size_t k = 0; k < points.size(); ++k)
    lambert.Convert(from, to, points[k].x, points[k].y, &out[k].x, &out[k].y);
  return out;
}

// Both values stay 0 when there is nothing to compare, which would satisfy any upper limit. That
// is why the tests assert the size of the oracle's answer before looking at the gaps.
struct Gaps {
  double median = 0.0, worst = 0.0;
};

// Gaps are plane distances in the unit of the points, taken over the shorter of the two lists.
// Extra points in the longer one are ignored, not reported.
Gaps Compare(const std::vector<Pt>& a, const std::vector<Pt>& b) {
  std::vector<double> d;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k)
    d.push_back(std::hypot(a[k].x - b[k].x, a[k].y - b[k].y));
  Gaps g;
  if (d.empty()) return g;
  std::sort(d.begin(), d.end());
  // For an even count this is the upper of the two middle gaps: with 4 gaps it takes d[2], the
  // third smallest.
  g.median = d[d.size() / 2];
  g.worst = d.back();
  return g;
}

// A full-lattice grid of smoothly varying translations around the mean shift.
GridFile SyntheticLattice() {
  GridFile g;
  g.latMin = 41.0;
  g.latMax = 52.0;
  g.lonMin = -5.5;
  g.lonMax = 10.0;
  g.latStep = g.lonStep = 0.1;
  // The counts include both ends of the extent: (52 - 41) / 0.1 + 1 = 111 latitudes and (10 + 5.5)
  // / 0.1 + 1 = 156 longitudes. Change them together with the extent or the step.
  g.nLat = 111;
  g.nLon = 156;
  for (int i = 0; i < g.nLon; ++i)
    for (int j = 0; j < g.nLat; ++j) {
      // Longitude is the outer loop and latitude the inner one, which is the node order that Node
      // indexes. Positions are computed from the indices instead of by adding steps, so rounding
      // does not build up along the lattice.
      const double lon = g.lonMin + i * g.lonStep, lat = g.latMin + j * g.latStep;
      g.nodes.push_back(-168.0 + 3.0 * std::sin(0.4 * lon) + 0.5 * std::cos(1.3 * lat));
      g.nodes.push_back(-60.0 + 2.0 * std::cos(0.5 * lat) - 0.8 * std::sin(0.9 * lon));
      g.nodes.push_back(320.0 + 1.5 * std::sin(0.3 * (lon + lat)));
    }
  return g;
}

// 3 x 3 nodes over 2..3 E, 45..46 N; the node values are distinct and non-linear.
GridFile SmallGrid() {
  GridFile g;
  g.latMin = 45.0;
  g.latMax = 46.0;
  g.lonMin = 2.0;
  g.lonMax = 3.0;
  g.latStep = g.lonStep = 0.5;
  g.nLat = g.nLon = 3;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The values tell the two axes apart: node (1, 2) holds 12, 97 and 4, while node (2, 1)
      // holds 21, 102 and 2. A reader that swaps longitude and latitude therefore fails.
      g.nodes.push_back(10.0 * i + j);
      g.nodes.push_back(100.0 + i * i - 2.0 * j);
      g.nodes.push_back(i * j * j);
    }
  return g;
}

// Points at the three translations of longitude index i and latitude index j. In the 3 x 3 grid,
// node (1, 2) starts at 3 * (1 * 3 + 2) = 15. The pointer refers into g.nodes, so it must not
// outlive g or a resize of that vector, and the indices are not checked.
const double* Node(const GridFile& g, int i, int j) { return &g.nodes[3 * (i * g.nLat + j)]; }

std::string ShippedGrid() { return std::string(VELMOR_BIN_DIR) + "/grid_rgf93.bin"; }

}  // namespace

TEST(XLambert, Lambert2eToLambert93WithoutGrid) {
  XLambert lambert;
  const struct {
    double x, y, X, Y;
  } cases[] = {{600000, 2200000, 649399.4197, 6633524.5740},
               {700000, 2400000, 751006.7347, 6832526.0740},
               {400000, 1800000, 446276.0407, 6235589.7931}};
  for (const auto& c : cases) {
    double X, Y, x, y;
    ASSERT_TRUE(lambert.Convert(5, 6, c.x, c.y, &X, &Y));
    EXPECT_NEAR(X, c.X, 1e-3);
    EXPECT_NEAR(Y, c.Y, 1e-3);
    // The way back starts from the computed X and Y, not from the rounded table values, so it
    // checks that the two directions undo each other.
    ASSERT_TRUE(lambert.Convert(6, 5, X, Y, &x, &y));
    EXPECT_NEAR(x, c.x, 1e-3);
    EXPECT_NEAR(y, c.y, 1e-3);
  }
}

TEST(XLambert, MeanShiftMatchesCs2cs) {
  VTEST_REQUIRE_TOOL("cs2cs");
  XLambert lambert;
  const std::vector<Pt> points = RandomLambert2e(lambert, 200, 11);
  const std::vector<Pt> oracle = gtest_geod::RunProjTool(MeanShiftCs2cs(), points);
  ASSERT_EQ(oracle.size(), points.size());
  const std::vector<Pt> ours = ConvertAll(lambert, 5, 6, points);
  EXPECT_LT(Compare(ours, oracle).worst, 1e-3);
  // And back.
  EXPECT_LT(Compare(ConvertAll(lambert, 6, 5, ours), points).worst, 1e-3);
}

TEST(XLambert, EqualCodesAndRefusedCodes) {
  XLambert lambert;
  double x, y;
  // The comparison is exact: equal codes must hand the coordinates through, since a trip through
  // geographic coordinates could change the last digits.
  EXPECT_TRUE(lambert.Convert(6, 6, 123.5, 456.25, &x, &y));
  EXPECT_EQ(x, 123.5);
  EXPECT_EQ(y, 456.25);
  // The cartographic form of Lambert I stays as it is between equal codes.
  EXPECT_TRUE(lambert.Convert(1, 1, 650000, 1200000, &x, &y));
  EXPECT_EQ(y, 1200000);
  // The refused code appears as source in some pairs and as target in others, so checking one
  // argument alone is not enough.
  for (auto pair : {std::pair<int, int>{-1, 6}, {6, 21}, {21, 0}, {0, 100}})
    EXPECT_FALSE(lambert.Convert(pair.first, pair.second, 1.0, 1.0, &x, &y));
}

TEST(XLambert, NtfZones) {
  XLambert lambert;
  double x, y, xc, yc;
  ASSERT_TRUE(lambert.Convert(1, 5, 650000, 250000, &x, &y));
  EXPECT_NEAR(x, 650075.390, 1e-3);
  EXPECT_NEAR(y, 2550353.143, 1e-3);
  // Cartographic form, the zone number as the millions of the ordinate.
  ASSERT_TRUE(lambert.Convert(1, 5, 650000, 1250000, &xc, &yc));
  EXPECT_NEAR(xc, x, 1e-6);
  EXPECT_NEAR(yc, y, 1e-6);
  // Both forms reach the same RGF93 point.
  double l1, p1, l2, p2;
  lambert.Convert(1, 0, 650000, 250000, &l1, &p1);
  lambert.Convert(1, 0, 650000, 1250000, &l2, &p2);
  EXPECT_NEAR(l1, l2, 1e-12);
  EXPECT_NEAR(p1, p2, 1e-12);

  // Lambert II and Lambert II extended differ only by 2,000,000 m of ordinate.
  for (Pt p : {Pt{600000, 2200000}, Pt{812345.678, 2654321.5}, Pt{120000, 1750000}}) {
    // For example 2200000 becomes 200000. The third point, 1750000, becomes -250000, so a negative
    // ordinate is a valid result in the short form.
    ASSERT_TRUE(lambert.Convert(5, 2, p.x, p.y, &x, &y));
    EXPECT_NEAR(x, p.x, 1e-6);
    EXPECT_NEAR(y, p.y - 2000000.0, 1e-6);
  }
}

TEST(XLambert, NtfZonesMatchCs2cs) {
  VTEST_REQUIRE_TOOL("cs2cs");
  XLambert lambert;
  const std::vector<Pt> points = {
      {650000, 250000}, {600000, 200000}, {420000, 120000}, {900000, 300000}};
  // Both systems are on NTF, so no datum shift enters and the comparison isolates the projection
  // formulas and their constants.
  const std::vector<Pt> oracle =
      gtest_geod::RunProjTool({"cs2cs", "-f", "%.6f", "EPSG:27561", "EPSG:27572"}, points);
  ASSERT_EQ(oracle.size(), points.size());
  // Within the drift of the published zone constants.
  EXPECT_LT(Compare(ConvertAll(lambert, 1, 5, points), oracle).worst, 5e-3);
}

TEST(XLambert, UtmToNtfGoesThroughGeographic) {
  XLambert lambert;
  double x, y, l, p, x2, y2;
  // The direct conversion must agree with the two explicit steps through code 0 to 1e-9, far
  // closer than the 1 mm allowed for the round trip below.
  ASSERT_TRUE(lambert.Convert(18, 5, 400000, 5300000, &x, &y));
  lambert.Convert(18, 0, 400000, 5300000, &l, &p);
  lambert.Convert(0, 5, l, p, &x2, &y2);
  EXPECT_NEAR(x, x2, 1e-9);
  EXPECT_NEAR(y, y2, 1e-9);
  // And back through the equal-area projection.
  ASSERT_TRUE(lambert.Convert(5, 17, x, y, &x2, &y2));
  // l and p now receive projected metres, not angles: the chain 18, 5, 17, 18 must close on its
  // starting point.
  ASSERT_TRUE(lambert.Convert(17, 18, x2, y2, &l, &p));
  EXPECT_NEAR(l, 400000, 1e-3);
  EXPECT_NEAR(p, 5300000, 1e-3);
}

TEST(XLambert, ScaleErrorOfNtfZonesIsThatOfTheGroundPoint) {
  XLambert lambert;
  const double reference = lambert.ScaleError(5, 640000, 2300000);
  // Without this check, a ScaleError that returned 0 for all the NTF codes would pass the loop
  // below.
  EXPECT_NE(reference, 0.0);
  for (int code = 1; code <= 4; ++code) {
    double x, y;
    lambert.Convert(5, code, 640000, 2300000, &x, &y);
    EXPECT_NEAR(lambert.ScaleError(code, x, y), reference, 1e-6) << "code " << code;
  }
  EXPECT_EQ(lambert.ScaleError(0, 2.0, 45.0), 0.0);
  EXPECT_EQ(lambert.ScaleError(17, 4321000, 3210000), 0.0);
}

TEST(XLambert, SmallGridInterpolation) {
  vtest::TempDir dir;
  const GridFile g = SmallGrid();
  ASSERT_TRUE(vtest::WriteFile(dir.File("g.bin"), g.Bytes()));
  XLambert lambert;
  ASSERT_TRUE(lambert.ReadGrid(dir.File("g.bin").c_str()));
  EXPECT_EQ(lambert.Grid.NLat, 3);
  EXPECT_EQ(lambert.Grid.NLon, 3);

  struct Case {
    double lon, lat;
    double t[3];
  };
  // Bilinear mix of component k over the cell whose south-west node is (i, j), with u the
  // longitude fraction and v the latitude fraction. At the centre of cell (0, 0) the first
  // component is (0 + 1 + 10 + 11) / 4 = 5.5.
  auto mix = [&](int k, double u, double v, int i, int j) {
    return (1 - u) * (1 - v) * Node(g, i, j)[k] + v * (1 - u) * Node(g, i, j + 1)[k] +
           u * (1 - v) * Node(g, i + 1, j)[k] + u * v * Node(g, i + 1, j + 1)[k];
  };
  // The point on the eastern edge has no node further east, so its expected value uses cell i = 1
  // with u = 1 instead of a cell starting at i = 2. At latitude 45.75 the first component is (21 +
  // 22) / 2 = 21.5.
  const Case cases[] = {
      // a node
      {2.5, 46.0, {Node(g, 1, 2)[0], Node(g, 1, 2)[1], Node(g, 1, 2)[2]}},
      // the centre of a cell
      {2.25, 45.25, {mix(0, .5, .5, 0, 0), mix(1, .5, .5, 0, 0), mix(2, .5, .5, 0, 0)}},
      // the LonMax edge, between two nodes of the last column
      {3.0, 45.75, {mix(0, 1, .5, 1, 1), mix(1, 1, .5, 1, 1), mix(2, 1, .5, 1, 1)}},
      // the north-east corner
      {3.0, 46.0, {Node(g, 2, 2)[0], Node(g, 2, 2)[1], Node(g, 2, 2)[2]}},
      // the south-west corner
      {2.0, 45.0, {Node(g, 0, 0)[0], Node(g, 0, 0)[1], Node(g, 0, 0)[2]}}};
  for (const Case& c : cases) {
    double t[3];
    ASSERT_TRUE(lambert.GridInterpol(c.lon, c.lat, &t[0], &t[1], &t[2])) << c.lon << " " << c.lat;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[k], c.t[k], 1e-12) << c.lon << " " << c.lat;
  }
  // The extent is closed: 3.0 and 46.0 are inside in the cases above, while a ten-thousandth of a
  // degree beyond them is outside.
  for (Pt outside : {Pt{3.0001, 45.5}, Pt{1.9999, 45.5}, Pt{2.5, 46.0001}, Pt{2.5, 44.9},
                     Pt{kNaN, 45.5}, Pt{2.5, kNaN}}) {
    // The starting values are markers: a refused position must leave the caller's variables as
    // they were.
    double t1 = 7, t2 = 8, t3 = 9;
    EXPECT_FALSE(lambert.GridInterpol(outside.x, outside.y, &t1, &t2, &t3));
    EXPECT_EQ(t1, 7);
    EXPECT_EQ(t3, 9);
  }
}

TEST(XLambert, ExtentBeyondTheNodesIsOutside) {
  // The header claims the grid reaches 5 E and 48 N, but holds only 3 x 3 nodes.
  vtest::TempDir dir;
  GridFile g = SmallGrid();
  g.lonMax = 5.0;
  g.latMax = 48.0;
  ASSERT_TRUE(vtest::WriteFile(dir.File("g.bin"), g.Bytes()));
  XLambert lambert;
  ASSERT_TRUE(lambert.ReadGrid(dir.File("g.bin").c_str()));
  double t1, t2, t3;
  EXPECT_TRUE(lambert.GridInterpol(3.0, 46.0, &t1, &t2, &t3));
  EXPECT_EQ(t1, Node(g, 2, 2)[0]);
  EXPECT_FALSE(lambert.GridInterpol(3.2, 45.5, &t1, &t2, &t3));
  EXPECT_FALSE(lambert.GridInterpol(4.99, 47.99, &t1, &t2, &t3));
  // This point shows why latitude needs its own check. At 46.3 the cell would need latitude index
  // 3, and in column 1 that is position 1 * 3 + 3 = 6, the first node of the next column: a wrong
  // value from within the array.
  EXPECT_FALSE(lambert.GridInterpol(2.5, 46.3, &t1, &t2, &t3));
}

TEST(XLambert, BadGridHeadersAreRefused) {
  vtest::TempDir dir;
  const std::string good = dir.File("good.bin");
  ASSERT_TRUE(vtest::WriteFile(good, SmallGrid().Bytes()));
  struct Case {
    const char* what;
    // Captureless lambdas convert to this plain function pointer. They can still use kNaN because
    // it is a namespace-scope constant and needs no capture.
    void (*change)(GridFile&);
    bool truncate;
  };
  // The two products fail differently in 32 bits: 70000 squared wraps to the positive 605032704,
  // which a sign test would miss, while 46341 squared is 2147488281, just above the largest signed
  // value. The case with four latitudes asks for 12 nodes where the file has 9.
  const Case cases[] = {
      {"one latitude", [](GridFile& g) { g.nLat = 1; }, false},
      {"no longitude", [](GridFile& g) { g.nLon = 0; }, false},
      {"negative count", [](GridFile& g) { g.nLat = -3; }, false},
      {"overflowing product", [](GridFile& g) { g.nLat = g.nLon = 70000; }, false},
      {"huge product", [](GridFile& g) { g.nLat = g.nLon = 46341; }, false},
      {"zero step", [](GridFile& g) { g.latStep = 0.0; }, false},
      {"negative step", [](GridFile& g) { g.lonStep = -0.5; }, false},
      {"NaN step", [](GridFile& g) { g.latStep = kNaN; }, false},
      {"infinite step", [](GridFile& g) { g.lonStep = std::numeric_limits<double>::infinity(); },
       false},
      {"more nodes than the file holds", [](GridFile& g) { g.nLat = 4; }, false},
      {"short file", [](GridFile&) {}, true}};
  for (const Case& c : cases) {
    GridFile g = SmallGrid();
    c.change(g);
    std::string bytes = g.Bytes();
    if (c.truncate) bytes.pop_back();
    const std::string path = dir.File("bad.bin");
    ASSERT_TRUE(vtest::WriteFile(path, bytes));
    XLambert lambert;
    // A valid grid is loaded first, so HasGrid being false afterwards proves that the refused file
    // also dropped the earlier grid.
    ASSERT_TRUE(lambert.ReadGrid(good.c_str()));
    CodeSink sink;
    EXPECT_FALSE(lambert.ReadGrid(path.c_str(), &sink)) << c.what;
    EXPECT_EQ(sink.code, XErrFormat) << c.what;
    EXPECT_EQ(sink.where, "XLambert::ReadGrid");
    EXPECT_FALSE(lambert.HasGrid()) << c.what;
    double t1, t2, t3;
    EXPECT_FALSE(lambert.GridInterpol(2.5, 45.5, &t1, &t2, &t3)) << c.what;
  }
  // A header alone, or less, is refused too.
  for (size_t size : {0, 20, 56}) {
    // The three lengths give an empty file, one cut inside the header, and a complete 56-byte
    // header with no nodes.
    const std::string path = dir.File("cut.bin");
    ASSERT_TRUE(vtest::WriteFile(path, SmallGrid().Bytes().substr(0, size)));
    XLambert lambert;
    CodeSink sink;
    EXPECT_FALSE(lambert.ReadGrid(path.c_str(), &sink)) << size;
    EXPECT_EQ(sink.code, XErrFormat) << size;
    EXPECT_FALSE(lambert.HasGrid());
  }
}

TEST(XLambert, MissingGridFileKeepsTheGrid) {
  vtest::TempDir dir;
  ASSERT_TRUE(vtest::WriteFile(dir.File("g.bin"), SmallGrid().Bytes()));
  XLambert lambert;
  ASSERT_TRUE(lambert.ReadGrid(dir.File("g.bin").c_str()));
  CodeSink sink;
  // A file that cannot be opened leaves the loaded grid in use, unlike a file that opens but has
  // bad contents, which clears it.
  EXPECT_FALSE(lambert.ReadGrid(dir.File("none.bin").c_str(), &sink));
  EXPECT_EQ(sink.code, XErrOpen);
  EXPECT_TRUE(lambert.HasGrid());
}

TEST(XLambert, PointOutsideTheGridGetsTheMeanShift) {
  vtest::TempDir dir;
  // Translations 5 m away from the mean over 2..3 E, 45..46 N.
  GridFile g = SmallGrid();
  for (size_t k = 0; k < g.nodes.size(); k += 3) {
    g.nodes[k] = -163.0;
    g.nodes[k + 1] = -65.0;
    g.nodes[k + 2] = 323.0;
  }
  ASSERT_TRUE(vtest::WriteFile(dir.File("g.bin"), g.Bytes()));
  XLambert withGrid, without;
  ASSERT_TRUE(withGrid.ReadGrid(dir.File("g.bin").c_str()));
  double x1, y1, x2, y2, xg, yg;
  // Paris, far outside the small grid: identical results.
  withGrid.Convert(5, 6, 600000, 2430000, &x1, &y1);
  without.Convert(5, 6, 600000, 2430000, &x2, &y2);
  EXPECT_EQ(x1, x2);
  EXPECT_EQ(y1, y2);
  // A point inside: shifted by the grid's translation, metres away.
  double xi, yi;
  // The grid now differs from the mean shift by 5, -5 and 3 m, about 7.7 m in space. Part of that
  // is vertical, so the checks ask only for more than 1 m in the plane.
  withGrid.ConvertDegrees(0, 5, 2.5, 45.5, &xi, &yi);
  without.ConvertDegrees(0, 5, 2.5, 45.5, &x2, &y2);
  EXPECT_GT(std::hypot(xi - x2, yi - y2), 1.0);
  withGrid.Convert(5, 6, xi, yi, &xg, &yg);
  without.Convert(5, 6, xi, yi, &x2, &y2);
  EXPECT_GT(std::hypot(xg - x2, yg - y2), 1.0);
}

TEST(XLambert, FullLatticeGridMatchesTheCctPipeline) {
  VTEST_REQUIRE_TOOL("cct");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  vtest::TempDir dir;
  const std::string grid = dir.File("synthetic.bin"), tif = dir.File("synthetic.tif");
  ASSERT_TRUE(vtest::WriteFile(grid, SyntheticLattice().Bytes()));
  ASSERT_TRUE(gtest_geod::WriteTwin(grid, tif));
  XLambert lambert;
  ASSERT_TRUE(lambert.ReadGrid(grid.c_str()));
  XLambert plain;
  const std::vector<Pt> points = RandomLambert2e(plain, 300, 5);

  const std::vector<Pt> forward = gtest_geod::RunProjTool(GridPipeline(tif, false), points, true);
  ASSERT_EQ(forward.size(), points.size());
  const std::vector<Pt> ours = ConvertAll(lambert, 5, 6, points);
  EXPECT_LT(Compare(ours, forward).worst, 1e-3);

  // Both sides invert the same input, our own forward result, so a forward difference cannot be
  // mistaken for an inverse one.
  const std::vector<Pt> inverse = gtest_geod::RunProjTool(GridPipeline(tif, true), ours, true);
  ASSERT_EQ(inverse.size(), ours.size());
  EXPECT_LT(Compare(ConvertAll(lambert, 6, 5, ours), inverse).worst, 1e-3);
}

TEST(XLambert, ShippedGrid) {
  const std::string bytes = vtest::ReadFile(ShippedGrid());
  // The size follows from the layout: 56 bytes of header plus 111 * 156 nodes of three 8-byte
  // values, 56 + 415584 = 415640.
  ASSERT_EQ(bytes.size(), 415640u);
  double header[6];
  int32_t counts[2];
  // Six doubles fill bytes 0 to 47 and two 32-bit counts follow, latitudes first. Copying with
  // memcpy avoids reading numbers through a misaligned pointer.
  std::memcpy(header, bytes.data(), sizeof(header));
  std::memcpy(counts, bytes.data() + 48, sizeof(counts));
  const double expected[6] = {41, 52, -5.5, 10, 0.1, 0.1};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(header[k], expected[k]) << k;
  EXPECT_EQ(counts[0], 111);
  EXPECT_EQ(counts[1], 156);

  XLambert lambert;
  ASSERT_TRUE(lambert.ReadGrid(ShippedGrid().c_str()));
  // These inputs also appear in the test without a grid. The first result moves by about 0.55 m in
  // X and 0.38 m in Y, far more than the tolerance, so a grid that was silently not applied would
  // fail.
  const struct {
    double x, y, X, Y;
  } cases[] = {{600000, 2200000, 649398.8717, 6633524.1915},
               {700000, 2400000, 751008.1273, 6832525.0753}};
  for (const auto& c : cases) {
    double X, Y;
    ASSERT_TRUE(lambert.Convert(5, 6, c.x, c.y, &X, &Y));
    EXPECT_NEAR(X, c.X, 1e-3);
    EXPECT_NEAR(Y, c.Y, 1e-3);
  }
}

TEST(XLambert, ShippedGridMatchesNtv2) {
  VTEST_REQUIRE_TOOL("cs2cs");
  XLambert lambert;
  ASSERT_TRUE(lambert.ReadGrid(ShippedGrid().c_str()));
  XLambert plain;
  const std::vector<Pt> points = RandomLambert2e(plain, 1000, 2024);
  const std::vector<Pt> forward =
      gtest_geod::RunProjTool({"cs2cs", "-f", "%.6f", "EPSG:27572", "EPSG:2154"}, points);
  ASSERT_EQ(forward.size(), points.size());
  const std::vector<Pt> ours = ConvertAll(lambert, 5, 6, points);
  // The limit is 5 mm, not the 1 mm kept against the cct pipeline, because here cs2cs chooses its
  // own transformation for the two codes instead of reading the same nodes.
  EXPECT_LT(Compare(ours, forward).worst, 5e-3);

  // The plain converter's points differ slightly from the grid's, which does no harm: they are
  // just a common input for both inverses.
  const std::vector<Pt> lambert93 = ConvertAll(plain, 5, 6, points);
  const std::vector<Pt> inverse =
      gtest_geod::RunProjTool({"cs2cs", "-f", "%.6f", "EPSG:2154", "EPSG:27572"}, lambert93);
  ASSERT_EQ(inverse.size(), points.size());
  EXPECT_LT(Compare(ConvertAll(lambert, 6, 5, lambert93), inverse).worst, 5e-3);
}

TEST(XLambert, TextGrid) {
  vtest::TempDir dir;
  const GridFile g = SmallGrid();
  std::string text =
      "GR3D  002024 024 20370201\n"
      "GR3D1   2.0000   3.0000  45.0000  46.0000    .5000    .5000\n"
      "GR3D2 INTERPOLATION BILINEAIRE\n"
      "GR3D3 PREC CM 01:5 02:10 03:20 04:50 99>100\n";
  // Nodes in a shuffled order; the last line ends without a line break.
  const int order[9][2] = {{2, 2}, {0, 0}, {1, 2}, {2, 0}, {0, 1}, {1, 0}, {0, 2}, {2, 1}, {1, 1}};
  // The loader has to place each node by its written longitude and latitude, not by its line
  // number. The node values are whole numbers, so three decimals lose nothing and the binary copy
  // can be compared byte for byte.
  for (int k = 0; k < 9; ++k) {
    const int i = order[k][0], j = order[k][1];
    const double* n = Node(g, i, j);
    using gtest_geod::FormatFixed;
    text += "0000" + std::to_string(k + 1) + " " + FormatFixed(2.0 + 0.5 * i, 6) + " " +
            FormatFixed(45.0 + 0.5 * j, 6) + " " + FormatFixed(n[0], 3) + " " +
            FormatFixed(n[1], 3) + " " + FormatFixed(n[2], 3) + " 99 -158." + (k == 8 ? "" : "\n");
  }
  ASSERT_TRUE(vtest::WriteFile(dir.File("g.txt"), text));
  XLambert lambert;
  CodeSink sink;
  ASSERT_TRUE(lambert.LoadGrid(dir.File("g.txt").c_str(), &sink));
  // The text header gives no counts, so they are derived from extent and step: (3 - 2) / 0.5 + 1 =
  // 3.
  EXPECT_EQ(lambert.Grid.NLon, 3);
  EXPECT_EQ(lambert.Grid.NLat, 3);
  double t1, t2, t3;
  ASSERT_TRUE(lambert.GridInterpol(2.5, 46.0, &t1, &t2, &t3));
  EXPECT_NEAR(t1, Node(g, 1, 2)[0], 1e-9);
  EXPECT_NEAR(t2, Node(g, 1, 2)[1], 1e-9);
  EXPECT_NEAR(t3, Node(g, 1, 2)[2], 1e-9);

  // Written in the binary layout and read back: the same nodes.
  ASSERT_TRUE(lambert.WriteGrid(dir.File("g.bin").c_str()));
  EXPECT_EQ(vtest::ReadFile(dir.File("g.bin")), g.Bytes());

  // A node line off the lattice is refused; so is a wrong word or a missing line.
  std::string off = text;
  // The header writes 46.0000 with four decimals, so the first match is in a node line. The
  // replacement has the same length and moves that node two steps north of the extent.
  off.replace(off.find(" 46.000000 "), 11, " 47.000000 ");
  ASSERT_TRUE(vtest::WriteFile(dir.File("off.txt"), off));
  EXPECT_FALSE(lambert.LoadGrid(dir.File("off.txt").c_str(), &sink));
  EXPECT_EQ(sink.code, XErrCoherence);
  EXPECT_FALSE(lambert.HasGrid());
  // The text has no final line break, so cutting at the last one removes the whole ninth node line
  // and leaves eight.
  std::string missing = text.substr(0, text.rfind('\n'));
  ASSERT_TRUE(vtest::WriteFile(dir.File("missing.txt"), missing));
  EXPECT_FALSE(lambert.LoadGrid(dir.File("missing.txt").c_str(), &sink));
  EXPECT_EQ(sink.code, XErrCoherence);
  std::string word = text;
  word.replace(word.find("GR3D2"), 5, "GR3DX");
  ASSERT_TRUE(vtest::WriteFile(dir.File("word.txt"), word));
  EXPECT_FALSE(lambert.LoadGrid(dir.File("word.txt").c_str(), &sink));
  EXPECT_EQ(sink.code, XErrFormat);
  EXPECT_EQ(sink.where, "XLambert::LoadGrid");
  std::string step = text;
  step.replace(step.find("    .5000    .5000"), 18, "    .5000    0    ");
  ASSERT_TRUE(vtest::WriteFile(dir.File("step.txt"), step));
  EXPECT_FALSE(lambert.LoadGrid(dir.File("step.txt").c_str(), &sink));
  EXPECT_EQ(sink.code, XErrFormat);
  EXPECT_FALSE(lambert.LoadGrid(dir.File("none.txt").c_str(), &sink));
  EXPECT_EQ(sink.code, XErrOpen);

  // A header announcing 46340 x 46340 nodes (51 GB of nodes) over nine node lines is
  // refused as a short file before anything is allocated.
  std::string huge = text;
  // (6.6339 - 2) / 0.0001 + 1 = 46340 on each axis, and its square, 2147395600, still fits a
  // signed 32-bit integer. An overflow check alone would accept it, so the length of the file has
  // to decide.
  huge.replace(huge.find("   3.0000  45.0000  46.0000    .5000    .5000"), 45,
               "   6.6339  45.0000  49.6339    .0001    .0001");
  ASSERT_TRUE(vtest::WriteFile(dir.File("huge.txt"), huge));
  ASSERT_TRUE(lambert.LoadGrid(dir.File("g.txt").c_str()));
  EXPECT_FALSE(lambert.LoadGrid(dir.File("huge.txt").c_str(), &sink));
  EXPECT_EQ(sink.code, XErrCoherence);
  EXPECT_FALSE(lambert.HasGrid());
  // The tightest file that holds its nodes still loads: one-character words, the last
  // line without a line break.
  std::string tight = "GR3D\nGR3D1 0 2 0 2 1 1\nGR3D2\nGR3D3\n";
  // A line has eight one-character words and seven blanks, 15 characters plus the line break. A
  // size check that assumes more per node would refuse this valid file. Node (1, 2) is written at
  // k = 1 * 3 + 2 = 5, the value expected below.
  for (int k = 0; k < 9; k++)
    tight += "1 " + std::to_string(k / 3) + " " + std::to_string(k % 3) + " 5 6 " +
             std::to_string(k) + " 9 x" + (k == 8 ? "" : "\n");
  ASSERT_TRUE(vtest::WriteFile(dir.File("tight.txt"), tight));
  ASSERT_TRUE(lambert.LoadGrid(dir.File("tight.txt").c_str(), &sink));
  ASSERT_TRUE(lambert.GridInterpol(1.0, 2.0, &t1, &t2, &t3));
  EXPECT_EQ(t3, 5.0);
}
