/*
 * Checks which directories of a tiled TIFF become zoom levels, what factor each level gets, and
 * which pixels a zoomed read returns. One test has GDAL make a real file and takes the tiffinfo
 * listing and GDAL's own overview pixels as the reference. The other builds small files in memory,
 * where Page lists become directories through TiledIfd and Levels, and compares the factors found
 * after opening. In both, the image keeps no hold on the file for reading: the same open XFile is
 * passed to Open and again to each read.
 */
#include "XCogImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>

#include "RasterTestTools.h"
#include "TestTools.h"
#include "TiffFuzzTargets.h"
#include "XFile.h"
#include "XParserXML.h"
#include "XTiffWriter.h"

using rtest::HEntry;
using rtest::TiffBuilder;

namespace {

// Sizes of the directories tiffinfo lists, with their subfile types.
struct Page {
  // The type holds the TIFF subfile bits: 1 marks a reduced image and 4 a mask, so 5 is the mask
  // of an overview.
  uint32_t w, h, type;
};
std::vector<Page> TiffInfoPageSizes(const std::string& path) {
  std::vector<Page> pages;
  vtest::ProgramResult r = vtest::RunProgram({"tiffinfo", path});
  static const std::regex size(R"(Image Width: (\d+) Image Length: (\d+))");
  // Captures the decimal value in the brackets, so "(5 = 0x5)" gives 5.
  static const std::regex type(R"(Subfile Type: .*\((\d+) = 0x)");
  std::istringstream in(r.out);
  std::string line;
  uint32_t pending = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    // A directory without a subfile line must count as type 0, not inherit the type of the one
    // before.
    if (line.find("TIFF Directory at offset") != std::string::npos) pending = 0;
    if (std::regex_search(line, m, type)) pending = XScanUInt32(m[1]);
    if (std::regex_search(line, m, size))
      pages.push_back({XScanUInt32(m[1]), XScanUInt32(m[2]), pending});
  }
  // The subfile type line comes before the size line in tiffinfo's listing.
  return pages;
}

// A tiled IFD of w x h pixels, 8-bit grey, with one 16 x 16 tile at `tile`.
std::vector<HEntry> TiledIfd(uint32_t w, uint32_t h, uint32_t subfileType, uint64_t tile) {
  // The order matters: the shared-array case below replaces entries 6 and 7, the tile offset and
  // byte count, by position. The callers' size sums also rely on there being eight entries. The
  // byte count 256 is one 16 x 16 tile of one byte per pixel.
  return {{254, 4, 1, {subfileType}}, {256, 4, 1, {w}},  {257, 4, 1, {h}},    {258, 3, 1, {8}},
          {322, 4, 1, {16}},          {323, 4, 1, {16}}, {324, 4, 1, {tile}}, {325, 4, 1, {256}}};
}

// A file of tiled IFDs of the given sizes and subfile types, in order.
std::string Levels(const std::vector<Page>& pages) {
  TiffBuilder b(true, false);
  b.Header(8);
  // A classic IFD is a 2-byte count, 12 bytes per entry and a 4-byte link to the next, here 102
  // bytes. With two pages the IFDs start at 8 and 110, and the tile they share starts at 212.
  const uint64_t ifdSize = 2 + 12 * 8 + 4;
  const uint64_t tile = 8 + ifdSize * pages.size();
  // End() is read before Ifd appends, so adding ifdSize gives the start of the following IFD; the
  // last one links to 0, which ends the chain.
  for (size_t i = 0; i < pages.size(); i++)
    b.Ifd(TiledIfd(pages[i].w, pages[i].h, pages[i].type, tile),
          i + 1 < pages.size() ? b.End() + ifdSize : 0);
  b.PadTo(tile + 256);
  return b.Bytes();
}

// The factors of the levels of a file holding `bytes`; empty when it does not open.
std::vector<uint32_t> OpenedFactors(const std::string& path, const std::string& bytes) {
  std::vector<uint32_t> factors;
  XFile file;
  XCogImage image;
  // The order counts: the file is written, then opened, then parsed, and a failure at any step
  // gives the empty list.
  if (!vtest::WriteFile(path, bytes) || !file.Open(path.c_str()) || !image.Open(&file))
    return factors;
  for (uint32_t i = 0; i < image.NbLevel(); i++) factors.push_back(image.Factor(i));
  return factors;
}

}  // namespace

TEST(XCogImage, CloudOptimisedFileFromGdal) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  VTEST_REQUIRE_TOOL("tiffinfo");
  vtest::TempDir dir;
  const uint32_t n = 4096;
  const std::string src = dir.File("src.tif"), cog = dir.File("cog.tif");
  {
    std::vector<uint8_t> rgb = rtest::Texture(n, n, 3, 4);
    XTiffWriter writer;
    ASSERT_TRUE(writer.Write(src.c_str(), n, n, 3, 8, rgb.data()));
  }
  // The mask option makes GDAL write mask directories among the overviews, so that skipping them
  // is really exercised. Halving 4096 down to the block size of 256 gives the five levels expected
  // below.
  ASSERT_EQ(vtest::RunProgram({"gdal_translate", "-q", "-of", "COG", "-co", "BLOCKSIZE=256", "-co",
                               "OVERVIEW_RESAMPLING=NEAREST", "-mask", "1", src, cog})
                .status,
            0);

  XFile file;
  ASSERT_TRUE(file.Open(cog.c_str()));
  XCogImage image;
  ASSERT_TRUE(image.Open(&file));
  EXPECT_EQ(image.Format(), "COG");
  ASSERT_EQ(image.NbLevel(), 5u);
  std::vector<uint32_t> factors;
  for (uint32_t i = 0; i < image.NbLevel(); i++) factors.push_back(image.Factor(i));
  EXPECT_EQ(factors, (std::vector<uint32_t>{1, 2, 4, 8, 16}));
  // tiffinfo's sizes: the reduced images, masks left out, are the levels.
  std::vector<Page> pages = TiffInfoPageSizes(cog);
  // Page 0 is the full image with factor 1, so the loop starts at page 1.
  std::vector<uint32_t> expected = {1};
  bool masks = false;
  for (size_t i = 1; i < pages.size(); i++) {
    if (pages[i].type & 4) {
      masks = true;
      continue;
    }
    // Adding 0.5 rounds to the nearest factor: 4096 / 512 + 0.5 is cut to 8.
    expected.push_back(uint32_t(double(n) / pages[i].w + 0.5));
  }
  EXPECT_TRUE(masks);
  EXPECT_EQ(factors, expected);
  EXPECT_NE(image.GetInfo().find("Nb Images:5;"), std::string::npos);
  EXPECT_EQ(image.BlockHeight(), 256u);

  // Factor 4 is GDAL's second overview.
  const uint32_t x = 400, y = 200, w = 800, h = 600;
  // Sized for factor 1, so it is larger than the 200 x 150 result at factor 4 and also has room
  // for the full row of 4096 pixels read further down.
  std::vector<uint8_t> area(w * h * 3);
  ASSERT_TRUE(image.GetZoomArea(&file, x, y, w, h, area.data(), 4));
  const std::string raw = dir.File("ov.raw");
  // The window is given in overview pixels, each value being the full-size one divided by 4: x 400
  // becomes 100 and width 800 becomes 200. Levels count from 0, so 1 is the second overview.
  ASSERT_EQ(
      vtest::RunProgram({"gdal_translate", "-q", "-oo", "OVERVIEW_LEVEL=1", "-of", "ENVI", "-co",
                         "INTERLEAVE=BIP", "-srcwin", "100", "50", "200", "150", cog, raw})
          .status,
      0);
  EXPECT_EQ(vtest::ReadFile(raw), std::string(reinterpret_cast<char*>(area.data()), 200 * 150 * 3));

  // Factor 3 is the factor-2 level resampled; 32 is the factor-16 level halved.
  struct {
    // The source level is the largest factor in the file that does not exceed the one asked for,
    // so 5 reads from 4.
    uint32_t factor, from;
  } table[] = {{3, 2}, {32, 16}, {5, 4}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.factor);
    // Both sizes divide exactly by every factor in the table, for example 1920 / 32 = 60 and 960 /
    // 5 = 192, so no rounding of sizes can blur the comparison.
    const uint32_t ww = 1920, wh = 960;
    std::vector<uint8_t> level((ww / row.from) * (wh / row.from) * 3);
    ASSERT_TRUE(image.GetZoomArea(&file, 64, 32, ww, wh, level.data(), row.from));
    std::vector<uint8_t> want((ww / row.factor) * (wh / row.factor) * 3), got(want.size());
    XBaseImage::ResampleNearest(level.data(), want.data(), ww / row.from, wh / row.from,
                                ww / row.factor, wh / row.factor, 3);
    ASSERT_TRUE(image.GetZoomArea(&file, 64, 32, ww, wh, got.data(), row.factor));
    EXPECT_EQ(got, want);
  }
  EXPECT_FALSE(image.GetZoomArea(&file, 0, 0, 16, 16, area.data(), 0));
  // The window runs 8 pixels past the right edge and must be refused, not clipped.
  EXPECT_FALSE(image.GetZoomArea(&file, n - 8, 0, 16, 16, area.data(), 2));
  ASSERT_TRUE(image.GetLine(&file, n - 1, area.data()));

  // A single-IFD tiled TIFF is refused, then read as a plain tiled TIFF.
  const std::string single = dir.File("single.tif");
  ASSERT_EQ(vtest::RunProgram(
                {"gdal_translate", "-q", "-co", "TILED=YES", "-outsize", "300", "200", src, single})
                .status,
            0);
  XFile other;
  ASSERT_TRUE(other.Open(single.c_str()));
  XCogImage refused;
  EXPECT_FALSE(refused.Open(&other));
  // A refused open leaves the object empty, with no level and no width from the directory it
  // looked at.
  EXPECT_EQ(refused.NbLevel(), 0u);
  EXPECT_EQ(refused.Width, 0u);
  std::unique_ptr<XBaseImage> plain = rtest::OpenTiffImage(&other);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Format(), "TIFF");
  EXPECT_EQ(plain->Width, 300u);
}

TEST(XCogImage, LevelRules) {
  // Factors are width ratios rounded to nearest, with halves going up: 1000 / 400 = 2.5 gives 3,
  // while 2490 / 1000 = 2.49 gives 2. Masks are passed over, but the first other page that is not
  // a proper reduction ends the list, even when a good overview follows it.
  struct Case {
    const char* name;
    std::vector<Page> pages;
    std::vector<uint32_t> factors;  // empty: the open fails
  } table[] = {
      {"quarter", {{4004, 2668, 0}, {1001, 667, 1}}, {1, 4}},
      {"ratio 2.5", {{1000, 600, 0}, {400, 240, 1}}, {1, 3}},
      {"ratio 2.49", {{2490, 1494, 0}, {1000, 600, 1}}, {1, 2}},
      {"mask between overviews",
       {{1024, 512, 0}, {512, 256, 1}, {512, 256, 5}, {256, 128, 1}},
       {1, 2, 4}},
      {"full-resolution mask", {{1024, 512, 0}, {1024, 512, 4}, {512, 256, 1}}, {1, 2}},
      {"second page", {{1024, 512, 0}, {1024, 512, 0}, {512, 256, 1}}, {1}},
      {"three times wider", {{1000, 500, 0}, {3000, 1500, 1}, {500, 250, 1}}, {1}},
      {"reduced flag on full size", {{1000, 500, 0}, {1000, 500, 1}}, {1}},
      {"heights disagree", {{1000, 500, 0}, {500, 20, 1}}, {1}},
      {"empty level", {{1000, 500, 0}, {0, 250, 1}, {250, 125, 1}}, {1}},
      {"single IFD", {{1000, 500, 0}}, {}},
  };
  vtest::TempDir dir;
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("levels.tif");
    ASSERT_TRUE(vtest::WriteFile(path, Levels(c.pages)));
    XFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    XCogImage image;
    // Only the single-IFD case is refused. A file with a second, unusable directory still opens,
    // with factor 1 alone.
    ASSERT_EQ(image.Open(&file), !c.factors.empty());
    std::vector<uint32_t> factors;
    for (uint32_t i = 0; i < image.NbLevel(); i++) factors.push_back(image.Factor(i));
    EXPECT_EQ(factors, c.factors);
    if (c.factors.empty()) continue;
    EXPECT_EQ(image.Width, c.pages[0].w);
    // With one level left the block height is 1; with more it is the tile height.
    EXPECT_EQ(image.BlockHeight(), c.factors.size() < 2 ? 1u : 16u);
    std::vector<uint8_t> area(16 * 16);
    EXPECT_TRUE(image.GetZoomArea(&file, 0, 0, 16, 16, area.data(), 1));
    // Factor 2 must work even where no such level exists, as in the lists {1} and {1, 4}. The
    // window stays inside the first tile, the only one these IFDs describe.
    EXPECT_TRUE(image.GetZoomArea(&file, 0, 0, 16, 16, area.data(), 2));
  }
  {  // 300 mask IFDs that all claim one array of 20000 tiles, then an overview: the
     // arrays claimed pass what the file can hold apart, so the list ends there
     // instead of reading the shared array 300 times.
    TiffBuilder b(true, false);
    b.Header(8);
    const uint64_t ifdSize = 2 + 12 * 8 + 4, masks = 300, count = 20000;
    // The file holds 302 IFDs of 102 bytes, so the tile starts at 30812 and the array at 31068.
    const uint64_t tile = 8 + ifdSize * (masks + 2), array = tile + 256;
    b.Ifd(TiledIfd(1024, 512, 0, tile), b.End() + ifdSize);
    for (uint64_t i = 0; i < masks; i++) {
      std::vector<HEntry> mask = TiledIfd(1024, 512, 4, tile);
      // Offsets and byte counts both point at the one array, so each mask claims 2 x 80000 bytes,
      // already more than the whole file of 111068 bytes.
      mask[6] = {324, 4, count, {}, array};
      mask[7] = {325, 4, count, {}, array};
      b.Ifd(mask, b.End() + ifdSize);
    }
    b.Ifd(TiledIfd(512, 256, 1, tile), 0);
    // The array itself lies fully inside the file, so a single read of it would succeed; it is the
    // repeated claims that end the list before the 512-wide overview.
    b.PadTo(array + 4 * count);
    EXPECT_EQ(OpenedFactors(dir.File("masks.tif"), b.Bytes()), (std::vector<uint32_t>{1}));
  }
  {  // a BigTIFF after the classic attempt failed
    TiffBuilder b(true, true);
    b.Header(16);
    // BigTIFF uses an 8-byte count, 20-byte entries and an 8-byte link, 176 bytes in all. After
    // the 16-byte header the second IFD starts at 192 and the tile at 368.
    const uint64_t ifdSize = 8 + 20 * 8 + 8, tile = 16 + 2 * ifdSize;
    b.Ifd(TiledIfd(64, 64, 0, tile), 16 + ifdSize);
    b.Ifd(TiledIfd(32, 32, 1, tile), 0);
    b.PadTo(tile + 256);
    EXPECT_EQ(OpenedFactors(dir.File("big.tif"), b.Bytes()), (std::vector<uint32_t>{1, 2}));
  }
}
