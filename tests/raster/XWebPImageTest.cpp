// The WebP reader against the PNG it was made from (cwebp -lossless) and against
// libwebp's own tool (dwebp) for scaled crops.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "ImageTestTools.h"
#include "TestTools.h"
#include "XBlockCache.h"
#include "XWebPImage.h"

namespace {

// Each channel follows its own formula and wraps at 256, so swapped channels or a shifted row or
// column change the bytes. Pixel (30, 2) gives red 272 & 255 = 16, green 922 & 255 = 154 and blue
// 60.
QImage Picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      img.setPixel(x, y, qRgb((x * 9 + y) & 255, (y * 11 + x * x) & 255, (x * y) & 255));
  return img;
}

// Packs a window of a 24-bit image without gaps, the layout the reader's buffers are compared in.
// The window must lie inside the image, as nothing is checked here.
std::vector<uint8_t> Window(const QImage& img, int x, int y, int w, int h) {
  std::vector<uint8_t> out;
  for (int j = 0; j < h; j++) {
    // Each row is addressed through its own scan line because QImage aligns rows to four bytes: 61
    // pixels take 183 bytes, but the next row starts at 184.
    const uint8_t* row = img.constScanLine(y + j) + 3 * x;
    out.insert(out.end(), row, row + 3 * w);
  }
  return out;
}

class WebP : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("cwebp");
    picture_ = Picture(61, 47);
    png_ = dir_.File("src.png");
    ASSERT_TRUE(picture_.save(QString::fromStdString(png_), "PNG"));
    webp_ = dir_.File("src.webp");
    vtest::ProgramResult r = vtest::RunProgram({"cwebp", "-quiet", "-lossless", png_, "-o", webp_});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  vtest::TempDir dir_;
  QImage picture_;
  std::string png_, webp_;
};

TEST_F(WebP, AreasAndLinesEqualTheSource) {
  XWebPImage img(webp_.c_str());
  ASSERT_TRUE(img.IsOpened());
  EXPECT_EQ(img.Format(), "WEBP");
  EXPECT_EQ(img.Width, 61u);
  EXPECT_EQ(img.Height, 47u);
  EXPECT_EQ(img.NbSample, 3);
  EXPECT_EQ(img.Gsd, 0.);
  struct Case {
    int x, y, w, h;
  };
  // The second to last case is the bottom right pixel alone; the third ends exactly on the far
  // edges, 1 + 60 = 61 and 1 + 46 = 47.
  for (Case c : {Case{0, 0, 61, 47}, Case{7, 5, 20, 13}, Case{1, 1, 60, 46}, Case{60, 46, 1, 1},
                 Case{10, 4, 9, 3}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    std::vector<uint8_t> area(size_t(c.w) * c.h * 3);
    ASSERT_TRUE(img.GetArea(nullptr, c.x, c.y, c.w, c.h, area.data()));
    EXPECT_TRUE(area == Window(picture_, c.x, c.y, c.w, c.h));
    std::vector<uint8_t> zoom(area.size());
    // Factor 1 reduces nothing, so the zoom path has to return the same bytes as the plain one.
    ASSERT_TRUE(img.GetZoomArea(nullptr, c.x, c.y, c.w, c.h, zoom.data(), 1));
    EXPECT_TRUE(zoom == area);
  }
  std::vector<uint8_t> line(61 * 3);
  for (int row : {0, 9, 46}) {
    ASSERT_TRUE(img.GetLine(nullptr, row, line.data()));
    EXPECT_TRUE(line == Window(picture_, 0, row, 61, 1)) << row;
  }
  std::vector<uint8_t> area(10 * 10 * 3);
  // Columns 55 to 64 run past the last column, 60: the read must fail as a whole instead of being
  // clipped.
  EXPECT_FALSE(img.GetArea(nullptr, 55, 0, 10, 10, area.data()));
  EXPECT_FALSE(img.GetZoomArea(nullptr, 0, 0, 10, 10, area.data(), 0));
}

TEST_F(WebP, HalvedCropEqualsDwebp) {
  VTEST_REQUIRE_TOOL("dwebp");
  XWebPImage img(webp_.c_str());
  ASSERT_TRUE(img.IsOpened());
  std::vector<uint8_t> zoom(20 * 15 * 3);
  // The window is given in source pixels: 40 x 30 at factor 2 fills the 20 x 15 buffer.
  ASSERT_TRUE(img.GetZoomArea(nullptr, 10, 6, 40, 30, zoom.data(), 2));
  std::string ppm = dir_.File("ref.ppm");
  // dwebp crops before it scales, so its crop takes the same source window as the call above.
  vtest::ProgramResult r =
      vtest::RunProgram({"dwebp", "-quiet", "-nofancy", "-crop", "10", "6", "40", "30", "-scale",
                         "20", "15", webp_, "-ppm", "-o", ppm});
  ASSERT_EQ(r.status, 0) << r.err;
  itest::Pnm ref = itest::ReadPnm(ppm);
  ASSERT_TRUE(ref.ok);
  ASSERT_EQ(ref.width, 20u);
  EXPECT_TRUE(zoom == ref.Bytes());
}

TEST(XWebPImage, OtherRiffFilesAreRefused) {
  vtest::TempDir dir;
  struct Case {
    std::string name, bytes;
  };
  // The explicit lengths 20 and 16 keep the NUL bytes of the headers; without them the strings
  // would end after the fifth byte. The last case carries the right tags, so it can't be refused
  // on those alone.
  const std::vector<Case> cases = {
      {"wave.webp", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20) + std::string(24, '\0')},
      {"short.webp", "RIFF"},
      {"empty.webp", ""},
      {"broken.webp", std::string("RIFF\x24\0\0\0WEBPVP8L", 16) + std::string(20, '\x55')},
  };
  for (const Case& c : cases) {
    std::string path = dir.File(c.name);
    ASSERT_TRUE(vtest::WriteFile(path, c.bytes));
    XWebPImage img(path.c_str());
    EXPECT_FALSE(img.IsOpened()) << c.name;
  }
  XWebPImage missing(dir.File("none.webp").c_str());
  EXPECT_FALSE(missing.IsOpened());
}

}  // namespace

// The decoded picture is read once for every row, and leaves the cache with the reader.
TEST_F(WebP, RowsComeFromOneDecodeDroppedOnClose) {
  XBlockCache& cache = XBlockCache::Shared();
  // The cache is shared, so the checks below use differences from these starting values, not
  // absolute counts.
  const uint64_t held = cache.Bytes(), loads = cache.Loads();
  {
    XWebPImage img(webp_.c_str());
    ASSERT_TRUE(img.IsOpened());
    std::vector<uint8_t> row(61 * 3);
    for (uint32_t j = 0; j < img.Height; j++) {
      ASSERT_TRUE(img.GetLine(nullptr, j, row.data()));
      ASSERT_EQ(row, Window(picture_, 0, int(j), 61, 1)) << j;
    }
    EXPECT_EQ(cache.Loads() - loads, 1u);
    // One whole decoded picture, 61 x 47 x 3 = 8601 bytes, is held while the reader lives.
    EXPECT_EQ(cache.Bytes() - held, 61u * 47 * 3);
  }
  // The reader went out of scope with the block above, which must have released its bytes.
  EXPECT_EQ(cache.Bytes(), held);
}
