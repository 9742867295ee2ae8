// The contour-line finder: the traces of small rasters known point by point, the
// erasing and thinning of outlines, the failures, the outlines of random blobs
// against gdal_polygonize, and the run of the contour-line tool's loop on a large mask.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AlgoTestTools.h"
#include "TestTools.h"
#include "XIsohypseFinder.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// One byte per pixel, row after row, all zero at the start. The finder works on this buffer
// through the pointer given to Init, and EraseContour writes into it, so a Raster must outlive the
// finder's use of it and the tests can read the result back from bytes.
struct Raster {
  int width, height;
  std::vector<unsigned char> bytes;
  Raster(int w, int h) : width(w), height(h), bytes(size_t(w) * size_t(h), 0) {}
  // No range check: the caller keeps x below width and y below height. In a raster 5 wide, (3, 3)
  // is byte 3 * 5 + 3 = 18.
  void Set(int x, int y, unsigned char v = 255) { bytes[size_t(y) * size_t(width) + x] = v; }
};

// Pairs up to the end of the shorter list, so lists of unequal length give a short result instead
// of a read past the end.
Points Zip(const std::vector<int>& xs, const std::vector<int>& ys) {
  Points p;
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) p.emplace_back(xs[i], ys[i]);
  return p;
}

TEST(XIsohypseFinder, TracesOfSmallRasters) {
  struct Case {
    const char* name;
    int width, height;
    Points in;
    Points expected;
  };
  Points diagonal;
  for (int i = 1; i <= 5; ++i) diagonal.emplace_back(i, i);
  // The outline of five pixels that touch only at their corners. It goes out by the upper right
  // sides, turns at (6, 6) and comes back by the lower left ones, so an inner corner such as (3,
  // 3) is passed twice. The expected trace takes the diagonal as one outline, not as five squares.
  Points staircase;
  for (int i = 1; i <= 5; ++i) {
    staircase.emplace_back(i, i);
    staircase.emplace_back(i + 1, i);
  }
  staircase.emplace_back(6, 6);
  for (int i = 5; i >= 1; --i) {
    staircase.emplace_back(i, i + 1);
    staircase.emplace_back(i, i);
  }
  // The first two shapes leave room around them and their traces close on the first point. The
  // last two reach the last column or row that a trace can follow, and the expected lists stop
  // there without coming back to their start.
  const std::vector<Case> cases = {
      {"run of five",
       8,
       8,
       {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}},
       {{1, 3},
        {2, 3},
        {3, 3},
        {4, 3},
        {5, 3},
        {6, 3},
        {6, 4},
        {5, 4},
        {4, 4},
        {3, 4},
        {2, 4},
        {1, 4},
        {1, 3}}},
      {"diagonal", 8, 8, diagonal, staircase},
      {"one pixel", 1, 1, {{0, 0}}, {{0, 0}, {1, 0}}},
      {"block at the border", 4, 4, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, {{1, 1}, {2, 1}, {3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raster r(c.width, c.height);
    for (const auto& p : c.in) r.Set(p.first, p.second);
    XIsohypseFinder finder;
    finder.Init(r.width, r.height, r.bytes.data(), 1);
    // A value left in the lists beforehand shows that a successful trace replaces their contents
    // and does not append to them.
    std::vector<int> xs{9}, ys{9};
    ASSERT_TRUE(finder.TraceContour(xs, ys));
    EXPECT_EQ(Zip(xs, ys), c.expected);
  }
  // Ten points out, the far corner, ten points back.
  EXPECT_EQ(staircase.size(), 21u);
}

TEST(XIsohypseFinder, LevelCountsAtOrAbove) {
  Raster r(5, 5);
  // This pixel comes before (1, 1) in reading order, so a finder that took 6 as marked at level 7
  // would start its trace here.
  r.Set(3, 0, 6);
  r.Set(1, 1, 7);
  r.Set(3, 3, 6);
  XIsohypseFinder finder;
  finder.Init(5, 5, r.bytes.data(), 7);
  std::vector<int> xs, ys;
  ASSERT_TRUE(finder.TraceContour(xs, ys));
  EXPECT_EQ(Zip(xs, ys), (Points{{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}));
  for (int tl = 0; tl < 2; ++tl)  // the case table by corner
    for (int tr = 0; tr < 2; ++tr)
      for (int bl = 0; bl < 2; ++bl)
        for (int br = 0; br < 2; ++br) {
          // A 2 x 2 raster is a single cell, and its four bytes are the corners in row order: top
          // left, top right, bottom left, bottom right.
          Raster cell(2, 2);
          cell.bytes = {static_cast<unsigned char>(tl), static_cast<unsigned char>(tr),
                        static_cast<unsigned char>(bl), static_cast<unsigned char>(br)};
          XIsohypseFinder f;
          f.Init(2, 2, cell.bytes.data(), 1);
          f.LoadCell(0, 1);
          // The case numbers are not a sum of corner bits: one marked corner gives 1 to 4, two
          // give 5 to 10, three give 11 to 14, four give 15. With only the two bottom corners
          // marked, the entry [0][0][1][1] is 5, though those corners alone are 1 and 2.
          static const int kCase[2][2][2][2] = {{{{0, 2}, {1, 5}}, {{3, 7}, {6, 12}}},
                                                {{{4, 9}, {10, 11}}, {{8, 13}, {14, 15}}}};
          EXPECT_EQ(f.CellCase(), kCase[tl][tr][bl][br]);
        }
}

TEST(XIsohypseFinder, FailuresKeepTheLists) {
  Raster empty(5, 5);
  XIsohypseFinder finder;
  std::vector<int> xs{1, 2}, ys{3, 4};
  EXPECT_FALSE(finder.TraceContour(xs, ys));  // no raster
  EXPECT_FALSE(finder.EraseContour(xs, ys, 1));
  finder.Init(5, 5, empty.bytes.data(), 1);
  EXPECT_FALSE(finder.TraceContour(xs, ys));  // no marked pixel
  EXPECT_EQ(Zip(xs, ys), (Points{{1, 3}, {2, 4}}));
  // A height of zero counts as no raster even with a valid pointer.
  finder.Init(5, 0, empty.bytes.data(), 1);
  EXPECT_FALSE(finder.TraceContour(xs, ys));
  finder.Init(5, 5, empty.bytes.data(), 1);

  std::vector<int> shorter{1};
  Raster full(5, 5);
  full.bytes.assign(25, 255);
  // With a full raster in place, the unequal lengths (1 and 2) are the one reason left for the
  // calls below to fail. The comparison of the bytes then shows that nothing was erased before the
  // lengths were checked.
  finder.Init(5, 5, full.bytes.data(), 1);
  EXPECT_FALSE(finder.EraseContour(shorter, ys, 1));
  EXPECT_FALSE(finder.SimplifyContour(shorter, ys));
  EXPECT_EQ(full.bytes, std::vector<unsigned char>(25, 255));
  EXPECT_EQ(shorter, std::vector<int>{1});
}

TEST(XIsohypseFinder, SimplifyAndErase) {
  XIsohypseFinder finder;
  // (1, 0) lies inside a straight run and goes; (2, 0) is a turn and stays, as do both ends. No
  // Init comes before this call: thinning needs the lists alone.
  std::vector<int> xs{0, 1, 2, 2}, ys{0, 0, 0, 1};
  ASSERT_TRUE(finder.SimplifyContour(xs, ys));
  EXPECT_EQ(Zip(xs, ys), (Points{{0, 0}, {2, 0}, {2, 1}}));
  std::vector<int> two{4, 5}, twoY{4, 4};
  ASSERT_TRUE(finder.SimplifyContour(two, twoY));
  EXPECT_EQ(two.size(), 2u);

  Raster r(4, 4);
  r.bytes.assign(16, 255);
  finder.Init(4, 4, r.bytes.data(), 1);
  // Around corner (0, 0) a half-width of 1 clears the pixels with x and y of 0 or 1, which are
  // bytes 0, 1, 4 and 5 of a raster 4 wide. The part of the square left of and above the raster is
  // cut off.
  ASSERT_TRUE(finder.EraseContour({0}, {0}, 1));
  std::vector<unsigned char> expected(16, 255);
  for (int i : {0, 1, 4, 5}) expected[size_t(i)] = 0;
  EXPECT_EQ(r.bytes, expected);
  // Twice this half-width is beyond a 32-bit int, so the square has to be clipped to the raster
  // without such a product.
  ASSERT_TRUE(finder.EraseContour({3}, {3}, 2000000000));  // a half-width of any size
  EXPECT_EQ(r.bytes, std::vector<unsigned char>(16, 0));
}

// A blob of 1 to 4 overlapping discs in a 200 x 200 cell, at least 2 pixels from its
// edges, with a small hole in its first disc at times.
void DrawBlob(std::mt19937_64& rng, Raster& r, int ox, int oy) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // The generator is shared by all blobs, so one draw more or less here changes every blob that
  // follows for the same seed.
  const int discs = 1 + int(4 * unit(rng));
  double cx = 0, cy = 0, radius = 0;
  struct Disc {
    double x, y, r;
  };
  std::vector<Disc> list;
  for (int i = 0; i < discs; ++i) {
    const double rr = 5 + 20 * unit(rng);
    for (int attempt = 0; attempt < 100; ++attempt) {
      double x, y;
      if (i == 0) {
        // The centre falls between 3 + rr and 197 - rr, so the first disc fits at its first
        // attempt and list[0] exists below.
        x = 3 + rr + (194 - 2 * rr) * unit(rng);
        y = 3 + rr + (194 - 2 * rr) * unit(rng);
      } else {
        // At 0.3 to 0.7 of the sum of the radii the two discs overlap: radii 10 and 20 put the
        // centres 9 to 21 apart.
        const double a = 2 * M_PI * unit(rng), d = (radius + rr) * (0.3 + 0.4 * unit(rng));
        x = cx + d * std::cos(a);
        y = cy + d * std::sin(a);
      }
      // A disc that crosses the margin is drawn again; after 100 attempts it is left out and the
      // blob has fewer discs.
      if (x - rr < 3 || y - rr < 3 || x + rr > 197 || y + rr > 197) continue;
      list.push_back({x, y, rr});
      // The next disc hangs on the last one placed, so the blob is a chain of discs.
      cx = x, cy = y, radius = rr;
      break;
    }
  }
  // A pixel belongs to a disc when its centre, at + 0.5, does.
  for (const Disc& d : list)
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if ((x + 0.5 - d.x) * (x + 0.5 - d.x) + (y + 0.5 - d.y) * (y + 0.5 - d.y) <= d.r * d.r)
          r.Set(ox + x, oy + y);
  // The hole shares the centre of the first disc and its radius is 6 less, so at least 4. It is
  // cut after all discs are drawn, and takes their pixels too.
  if (list[0].r >= 10 && unit(rng) < 0.5)
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (std::hypot(x + 0.5 - list[0].x, y + 0.5 - list[0].y) <= list[0].r - 6)
          r.Set(ox + x, oy + y, 0);
}

using Side = std::pair<std::pair<int, int>, std::pair<int, int>>;

// The unit pixel sides of a ring through lattice corners, each from its smaller end.
std::set<Side> UnitSides(const Points& ring) {
  // GDAL may give a long side as two corners where the trace gives each pixel step. Cut into unit
  // sides, (0, 0) to (3, 0) becomes the same three entries either way, and the starting point and
  // the direction of the ring no longer matter.
  std::set<Side> sides;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    int x = ring[i].first, y = ring[i].second;
    const int x1 = ring[i + 1].first, y1 = ring[i + 1].second;
    while (x != x1 || y != y1) {
      const int nx = x + (x1 > x) - (x1 < x), ny = y + (y1 > y) - (y1 < y);
      // std::minmax returns references to its two temporaries, so the pair has to be copied into
      // the set within this same statement.
      sides.insert(std::minmax(std::make_pair(x, y), std::make_pair(nx, ny)));
      x = nx, y = ny;
    }
  }
  return sides;
}

// Outer rings of the polygons of value 255 in a GeoJSON file, one per line: x y x y ...
const char* kRingsScript = R"PY(
import json, sys
for f in json.load(open(sys.argv[1]))['features']:
    if f['properties']['DN'] == 255:
        print(' '.join('%d %d' % (round(x), round(-y) if y < 0 else round(y))
                       for x, y in f['geometry']['coordinates'][0]))
)PY";

TEST(XIsohypseFinder, OutlinesOfBlobsAgreeWithGdalPolygonize) {
  VTEST_REQUIRE_TOOL("gdal_polygonize.py");
  // 50 cells of 200 x 200 side by side, one blob each.
  const int kCols = 10, kRows = 5;
  Raster mosaic(200 * kCols, 200 * kRows);
  std::mt19937_64 rng(52107);
  for (int i = 0; i < kCols * kRows; ++i)
    DrawBlob(rng, mosaic, 200 * (i % kCols), 200 * (i / kCols));
  vtest::TempDir dir;
  // Binary PGM: a text header, then one raw byte per pixel row by row, which is the layout of
  // Raster::bytes.
  std::string pgm =
      "P5\n" + std::to_string(mosaic.width) + " " + std::to_string(mosaic.height) + "\n255\n";
  pgm.append(mosaic.bytes.begin(), mosaic.bytes.end());
  ASSERT_TRUE(vtest::WriteFile(dir.File("mask.pgm"), pgm));
  // With -8, pixels that touch at a corner belong to one polygon, as they do in the finder's
  // traces.
  ASSERT_EQ(vtest::RunProgram({"gdal_polygonize.py", "-q", "-8", dir.File("mask.pgm"), "-f",
                               "GeoJSON", dir.File("mask.geojson")})
                .status,
            0);
  bool ok = false;
  std::istringstream lines(atest::RunPython(kRingsScript, {dir.File("mask.geojson")}, ok));
  ASSERT_TRUE(ok);
  // GDAL's rings by the cell of their first corner, in cell coordinates.
  std::vector<std::vector<Points>> gdal(size_t(kCols * kRows));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    Points ring;
    int x, y;
    while (in >> x >> y) ring.emplace_back(x, y);
    if (ring.empty()) continue;
    // Blobs keep off the edges of their cells, so any corner tells the cell. A first corner at
    // (430, 215) is in column 2 of row 1, cell 12, and becomes (30, 15).
    const int cell = (ring[0].second / 200) * kCols + ring[0].first / 200;
    const int ox = 200 * (cell % kCols), oy = 200 * (cell / kCols);
    for (auto& p : ring) p = {p.first - ox, p.second - oy};
    gdal[size_t(cell)].push_back(ring);
  }
  for (int i = 0; i < kCols * kRows; ++i) {
    SCOPED_TRACE("blob " + std::to_string(i));
    Raster cell(200, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        cell.bytes[size_t(y) * 200 + x] =
            mosaic.bytes[size_t(200 * (i / kCols) + y) * size_t(mosaic.width) + 200 * (i % kCols) +
                         x];
    XIsohypseFinder finder;
    finder.Init(200, 200, cell.bytes.data(), 1);
    std::vector<int> xs, ys;
    ASSERT_TRUE(finder.TraceContour(xs, ys));
    const Points trace = Zip(xs, ys);
    EXPECT_EQ(trace.front(), trace.back());
    // The script prints outer rings only, so a hole adds no second ring.
    ASSERT_EQ(gdal[size_t(i)].size(), 1u);  // one connected blob
    EXPECT_EQ(UnitSides(trace), UnitSides(gdal[size_t(i)][0]));
  }
}

TEST(XIsohypseFinder, ContourLineLoopEndsAndReadsEachPixelOnce) {
  const int kSize = 4000;
  Raster r(kSize, kSize);
  std::mt19937_64 rng(52117);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    const double cx = kSize * unit(rng), cy = kSize * unit(rng), rr = 2 + 20 * unit(rng);
    for (int y = std::max(0, int(cy - rr)); y <= std::min(kSize - 1, int(cy + rr)); ++y)
      for (int x = std::max(0, int(cx - rr)); x <= std::min(kSize - 1, int(cx + rr)); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= rr * rr) r.Set(x, y);
  }
  XIsohypseFinder finder;
  finder.Init(kSize, kSize, r.bytes.data(), 1);
  std::vector<int> xs, ys;
  uint64_t traces = 0;
  // Each pass takes one outline off the mask, so a wide disc goes ring by ring. Erasing comes
  // before thinning: the thinned list lacks the points inside straight runs, and the pixels beside
  // them would stay.
  while (finder.TraceContour(xs, ys)) {
    ++traces;
    ASSERT_TRUE(finder.EraseContour(xs, ys, 1));
    ASSERT_TRUE(finder.SimplifyContour(xs, ys));
    // A pass that cleared nothing would find the same outline for ever; this bound ends the test
    // instead.
    ASSERT_LT(traces, uint64_t(kSize) * kSize);
  }
  EXPECT_GE(traces, 2000u / 2);
  // The search for a start pixel has to go on from where it stopped, with at most one pixel read
  // again per trace. A search from the top each time would go far over this sum.
  EXPECT_LE(finder.StartPixelsRead(), uint64_t(kSize) * kSize + traces);
  for (unsigned char b : r.bytes) ASSERT_EQ(b, 0);
}

}  // namespace
