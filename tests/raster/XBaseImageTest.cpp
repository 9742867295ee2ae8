/*
 * Checks XBaseImage in two ways: its reading, statistics and text methods through an in-memory
 * subclass, and its static buffer functions directly on small arrays. The subclass stores
 * interleaved samples row by row and supplies the virtual reads, so the base methods can be called
 * with a null file. It logs the area reads it accepts and can refuse those reaching a chosen row,
 * which shows how statistics split an image into blocks and report a failure. Most expected values
 * are written by hand; the large statistics case recomputes them with a plain loop, and the
 * correlation case cuts its template from a known place.
 */
#include "XBaseImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "RasterTestTools.h"

namespace {

// An image held in memory in area-buffer form; reads fail from a chosen row on.
class FakeImage : public XBaseImage {
 public:
  FakeImage(uint32_t w, uint32_t h, uint16_t bits, uint16_t samples, uint16_t format = 1) {
    Width = w;
    Height = h;
    NbBits = bits;
    NbSample = samples;
    SampleFormat = format;
    // NbByte() depends on the bit depth and sample count, so those fields must be set before the
    // buffer is sized.
    data.assign(size_t(w) * h * NbByte(), 0);
  }
  uint32_t BlockHeight() override { return block; }
  bool GetArea(XFile*, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) override {
    // The sums are made in 64 bits; in 32 bits a huge x plus w could wrap to a small number and
    // pass the test.
    if (uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
    // A negative failFrom disables the failure. Otherwise the read fails as soon as it includes
    // that row: with failFrom = 8, rows 4 to 7 pass (4 + 4 = 8) and row 8 fails.
    if (failFrom >= 0 && int64_t(y) + h > failFrom) return false;
    // Logged only after both checks, so refused reads leave no entry. Reductions by 2 or more do
    // not pass here and are not logged either.
    reads.push_back({y, h});
    const size_t pb = NbByte();
    for (uint32_t j = 0; j < h; j++)
      std::memcpy(area + j * w * pb, data.data() + ((y + j) * size_t(Width) + x) * pb, w * pb);
    return true;
  }
  bool GetLine(XFile* file, uint32_t row, uint8_t* line) override {
    return GetArea(file, 0, row, Width, 1, line);
  }
  bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                   uint32_t factor) override {
    if (factor == 0) return false;
    if (factor == 1) return GetArea(file, x, y, w, h, area);
    if (uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
    const size_t pb = NbByte();
    // Takes the top-left pixel of each factor x factor cell and drops incomplete cells: 10 pixels
    // reduced by 3 give 3, from positions 0, 3 and 6.
    for (uint32_t j = 0; j < h / factor; j++)
      for (uint32_t i = 0; i < w / factor; i++)
        std::memcpy(area + (j * (w / factor) + i) * pb,
                    data.data() + ((y + j * factor) * size_t(Width) + x + i * factor) * pb, pb);
    return true;
  }
  template <typename T>
  void Set(size_t index, T value) {
    // The index counts values of type T, not pixels, so with several samples it must include the
    // sample. memcpy avoids any alignment demand on the byte buffer.
    std::memcpy(data.data() + index * sizeof(T), &value, sizeof(T));
  }

  std::vector<uint8_t> data;
  uint32_t block = 1;
  int64_t failFrom = -1;
  std::vector<std::pair<uint32_t, uint32_t>> reads;
};

// Stores each value in the byte order of the machine. Negative values keep their two's complement
// bits: -100 is stored as 65436, which a signed reader sees as -100 again.
std::vector<uint8_t> Bytes16(const std::vector<int>& values) {
  std::vector<uint8_t> out(values.size() * 2);
  for (size_t i = 0; i < values.size(); i++) {
    uint16_t v = uint16_t(values[i]);
    std::memcpy(out.data() + 2 * i, &v, 2);
  }
  return out;
}

}  // namespace

TEST(XBaseImage, BytesPerPixelAndAllocation) {
  // One-bit samples take a whole byte each, so three of them give 3. Depths of 2, 4 and 12 bits
  // give 0.
  struct {
    uint16_t bits, samples;
    uint32_t bytes;
  } table[] = {{8, 3, 3}, {16, 1, 2}, {16, 3, 6}, {32, 1, 4}, {1, 1, 1},
               {1, 3, 3}, {4, 1, 0},  {12, 1, 0}, {2, 3, 0}};
  for (const auto& row : table) {
    FakeImage image(1, 1, row.bits, row.samples);
    EXPECT_EQ(image.NbByte(), row.bytes) << row.bits << " bits, " << row.samples << " samples";
  }
  FakeImage rgba(1, 1, 8, 4);
  std::unique_ptr<uint8_t[]> small(rgba.AllocArea(3, 2));
  EXPECT_NE(small, nullptr);
  // 2^64 bytes and more than the address space: null, not a wrapped small block.
  EXPECT_EQ(rgba.AllocArea(0xffffffffu, 0xffffffffu), nullptr);
  // At one byte per pixel the size, 2^64 - 2^33 + 1, still fits in 64 bits, so here the refusal
  // cannot come from an overflow check alone.
  FakeImage grey(1, 1, 8, 1);
  EXPECT_EQ(grey.AllocArea(0xffffffffu, 0xffffffffu), nullptr);
}

TEST(XBaseImage, FloatArea) {
  FakeImage image(10, 10, 8, 2);
  // The buffer has only 200 bytes, so the remainder never wraps and each byte is unique; a sample
  // taken from a wrong position is noticed.
  for (size_t i = 0; i < image.data.size(); i++) image.data[i] = uint8_t(i % 251);
  std::vector<float> out(3 * 3 * 2, -1.f);
  uint32_t samples = 0;
  ASSERT_TRUE(image.GetFloatArea(nullptr, 0, 0, 10, 10, out.data(), &samples, 3, false));
  EXPECT_EQ(samples, 2u);
  for (uint32_t j = 0; j < 3; j++)
    for (uint32_t i = 0; i < 3; i++)
      for (uint32_t k = 0; k < 2; k++)
        EXPECT_EQ(out[(j * 3 + i) * 2 + k], float(image.data[((j * 3) * 10 + i * 3) * 2 + k]));
  // A zero factor is refused, and so is a window starting at column 1 that is still 10 wide.
  EXPECT_FALSE(image.GetFloatArea(nullptr, 0, 0, 10, 10, out.data(), &samples, 0, false));
  EXPECT_FALSE(image.GetFloatArea(nullptr, 1, 0, 10, 10, out.data(), &samples, 3, false));

  // Normalising divides unsigned samples by their maximum and signed ones by 128 or 32768: 64 /
  // 128 = 0.5 and 16384 / 32768 = 0.5. The 32-bit cases are read as floats, even with format 1,
  // and are never rescaled.
  struct Case {
    uint16_t bits, format;
    double raw;
    bool normalise;
    float expected;
  } table[] = {
      {8, 1, 255, true, 1.f},           {8, 1, 255, false, 255.f},
      {8, 2, -128, true, -1.f},         {8, 2, -128, false, -128.f},
      {8, 2, 64, true, 0.5f},           {16, 1, 65535, true, 1.f},
      {16, 1, 65535, false, 65535.f},   {16, 2, -32768, true, -1.f},
      {16, 2, -32768, false, -32768.f}, {16, 2, 16384, true, 0.5f},
      {32, 1, -2.25, true, -2.25f},     {32, 3, 1e6, true, 1e6f},
      {1, 1, 255, true, 1.f},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, format " << c.format << ", " << c.raw);
    FakeImage one(1, 1, c.bits, 1, c.format);
    // Only the bit pattern matters: 255 and -1 store the same byte, and the format decides how it
    // is read.
    if (c.bits <= 8)
      one.Set<int8_t>(0, int8_t(int(c.raw)));
    else if (c.bits == 16)
      one.Set<uint16_t>(0, uint16_t(int(c.raw)));
    else
      one.Set<float>(0, float(c.raw));
    float v = 0;
    uint32_t n = 0;
    ASSERT_TRUE(one.GetFloatArea(nullptr, 0, 0, 1, 1, &v, &n, 1, c.normalise));
    EXPECT_FLOAT_EQ(v, c.expected);
  }
}

TEST(XBaseImage, RawPixelWindow) {
  FakeImage image(6, 5, 16, 1);
  // Each value encodes its position as 1000 + row * 6 + column, so the expected window can be
  // worked out by hand.
  for (uint32_t i = 0; i < 30; i++) image.Set<uint16_t>(i, uint16_t(1000 + i));
  std::vector<double> values(9, -1);
  uint32_t n = 0;
  // The position is the centre and the third number the radius. These three windows leave the
  // image at the top-left, right and bottom; none is clipped to fit.
  EXPECT_FALSE(image.GetRawPixel(nullptr, 0, 0, 1, values.data(), &n));
  EXPECT_FALSE(image.GetRawPixel(nullptr, 5, 2, 1, values.data(), &n));
  EXPECT_FALSE(image.GetRawPixel(nullptr, 2, 4, 1, values.data(), &n));
  ASSERT_TRUE(image.GetRawPixel(nullptr, 1, 1, 1, values.data(), &n));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(values, (std::vector<double>{1000, 1001, 1002, 1006, 1007, 1008, 1012, 1013, 1014}));
  // The last centre that fits: the window ends at row 4, column 5, whose value is 1029.
  ASSERT_TRUE(image.GetRawPixel(nullptr, 4, 3, 1, values.data(), &n));
  EXPECT_EQ(values[8], 1000 + 4 * 6 + 5);
  // In 32 bits 3 - radius wraps to 4 and 3 + radius wraps to 2, both inside the image, so a narrow
  // bounds check would accept this radius.
  EXPECT_FALSE(image.GetRawPixel(nullptr, 3, 3, 0xffffffffu, values.data(), &n));
}

TEST(XBaseImage, StatisticsByBlocks) {
  // Heights a multiple of the block height and not.
  for (uint32_t height : {6u, 7u}) {
    SCOPED_TRACE(height);
    FakeImage image(4, height, 8, 3);
    image.block = 3;
    // The first sample is a ramp, the second constant and the third alternates between 1 and 255,
    // so mixed-up channels show. The ramp ends at 37 at most and fits in a byte.
    for (uint32_t p = 0; p < 4 * height; p++) {
      image.data[p * 3] = uint8_t(10 + p);
      image.data[p * 3 + 1] = 200;
      image.data[p * 3 + 2] = uint8_t(p % 2 ? 255 : 1);
    }
    double mn[3], mx[3], mean[3];
    int32_t nd[3];
    ASSERT_TRUE(image.GetStatistics(nullptr, mn, mx, mean, nd, -1e38));
    // For height 6 the last pixel is 23, giving a maximum of 33 and a mean of 21.5.
    const uint32_t last = 4 * height - 1;
    EXPECT_EQ(mn[0], 10);
    EXPECT_EQ(mx[0], 10 + last);
    EXPECT_DOUBLE_EQ(mean[0], 10 + last / 2.);
    EXPECT_EQ(mn[1], 200);
    EXPECT_EQ(mx[1], 200);
    EXPECT_EQ(mn[2], 1);
    EXPECT_EQ(mx[2], 255);
    EXPECT_EQ(nd[0], 0);
    uint32_t rows = 0;
    // Each read must start where the previous one ended, so no row is skipped or counted twice.
    for (const auto& read : image.reads) {
      EXPECT_EQ(read.first, rows);
      rows += read.second;
    }
    EXPECT_EQ(rows, height);
    // Rounds up: 6 rows make 2 blocks, 7 rows make 3, the last with a single row.
    EXPECT_EQ(image.reads.size(), (height + 2) / 3);
  }

  {  // floats: values not above noData are no-data, out of the minimum
    FakeImage grid(3, 2, 32, 1);
    // NaN is not above noData either, so it counts with the two -9999 values: 3 no-data samples,
    // and a mean over the other 3.
    const float values[6] = {-9999.f, 12.5f, -9999.f, 3.f, NAN, 100.f};
    for (size_t i = 0; i < 6; i++) grid.Set<float>(i, values[i]);
    double mn, mx, mean;
    int32_t nd;
    ASSERT_TRUE(grid.GetStatistics(nullptr, &mn, &mx, &mean, &nd, -9999.));
    EXPECT_EQ(nd, 3);
    EXPECT_EQ(mn, 3);
    EXPECT_EQ(mx, 100);
    EXPECT_DOUBLE_EQ(mean, (12.5 + 3 + 100) / 3);
    // With no valid sample the call still succeeds and the mean is 0, not the result of dividing
    // by a zero count.
    for (size_t i = 0; i < 6; i++) grid.Set<float>(i, -9999.f);
    ASSERT_TRUE(grid.GetStatistics(nullptr, &mn, &mx, &mean, &nd, -9999.));
    EXPECT_EQ(nd, 6);
    EXPECT_EQ(mean, 0);
  }

  {  // signed samples
    FakeImage dtm(3, 1, 16, 1, 2);
    dtm.Set<int16_t>(0, -500);
    dtm.Set<int16_t>(1, -20);
    dtm.Set<int16_t>(2, -30);
    double mn, mx, mean;
    int32_t nd;
    ASSERT_TRUE(dtm.GetStatistics(nullptr, &mn, &mx, &mean, &nd, -1e38));
    EXPECT_EQ(mn, -500);
    EXPECT_EQ(mx, -20);
    EXPECT_DOUBLE_EQ(mean, -550. / 3);
    FakeImage bytes(2, 1, 8, 1, 2);
    bytes.Set<int8_t>(0, -100);
    bytes.Set<int8_t>(1, -3);
    ASSERT_TRUE(bytes.GetStatistics(nullptr, &mn, &mx, &mean, &nd, -1e38));
    EXPECT_EQ(mn, -100);
    EXPECT_EQ(mx, -3);
    // The same 16 bits under the unsigned format read as 65536 - 500 = 65036.
    FakeImage unsignedDtm(1, 1, 16, 1, 1);
    unsignedDtm.Set<int16_t>(0, -500);
    ASSERT_TRUE(unsignedDtm.GetStatistics(nullptr, &mn, &mx, &mean, &nd, -1e38));
    EXPECT_EQ(mn, 65036);
  }

  {  // a block that cannot be read
    // Blocks start at rows 0, 4 and 8. The first two are read and the last fails, so one bad block
    // must fail the whole call even after good ones.
    FakeImage image(4, 9, 8, 1);
    image.block = 4;
    image.failFrom = 8;
    double mn, mx, mean;
    int32_t nd;
    EXPECT_FALSE(image.GetStatistics(nullptr, &mn, &mx, &mean, &nd, -1e38));
  }
}

// Blocks of millions of bytes are counted in parts side by side: every sample counts once,
// whatever the sample count, with a pixel count that splits unevenly.
TEST(XBaseImage, ByteStatisticsOfLargeBlocks) {
  for (uint16_t samples : {1, 2, 3, 4}) {
    SCOPED_TRACE(samples);
    FakeImage image(2101, 2001, 8, samples);
    // The block is as high as the image, so all 4204101 pixels, an odd count, arrive in one read.
    image.block = 2001;
    uint32_t seed = 7;
    for (uint8_t& b : image.data) {
      // A fixed generator with well-defined unsigned wrap-around, so each run has the same pixels.
      // Values stay between 40 and 189, which makes the planted 3 and 250 the only extremes.
      seed = seed * 1103515245u + 12345u;
      b = uint8_t(40 + (seed >> 16) % 150);
    }
    // One sample of each extreme, the last of the image among them.
    image.data[5] = 3;
    // This byte belongs to the last sample of the last pixel, so dropping the tail of an uneven
    // split would lose the maximum.
    image.data.back() = 250;
    std::vector<double> mn(samples), mx(samples), mean(samples);
    std::vector<int32_t> nd(samples);
    ASSERT_TRUE(image.GetStatistics(nullptr, mn.data(), mx.data(), mean.data(), nd.data(), -1e38));
    for (uint16_t k = 0; k < samples; k++) {
      // Recomputes the reference with one sequential loop. The sums are whole numbers that a
      // double holds exactly, so the means can be compared closely.
      double lo = 255, hi = 0, sum = 0;
      for (size_t i = k; i < image.data.size(); i += samples) {
        lo = std::min(lo, double(image.data[i]));
        hi = std::max(hi, double(image.data[i]));
        sum += image.data[i];
      }
      EXPECT_EQ(mn[k], lo) << k;
      EXPECT_EQ(mx[k], hi) << k;
      EXPECT_DOUBLE_EQ(mean[k], sum / (2101. * 2001.)) << k;
      EXPECT_EQ(nd[k], 0);
    }
  }
}

TEST(XBaseImage, InfoText) {
  FakeImage image(3, 2, 8, 1);
  image.Xmin = 650000;
  image.Ymax = 6860000;
  image.Gsd = 0.5;
  // The text uses six significant digits: 6860000 becomes 6.86e+06 while 650000 is printed in
  // full.
  EXPECT_EQ(image.GetInfo(),
            "Largeur:3;Hauteur:2;Nb Bits:8;Nb Sample:1;Xmin:650000;Ymax:6.86e+06;GSD:0.5;");
  EXPECT_EQ(image.Format(), "Undefined");
  EXPECT_EQ(image.XmlMetadata(), "");
  const uint8_t channels[3] = {2, 1, 0};
  image.SetChannels(channels);
  // Compares addresses, not contents: the image keeps the caller's pointer, so the array must live
  // as long as the image uses it.
  EXPECT_EQ(image.Channels, channels);
}

TEST(XBaseImage, ColourConversions) {
  // Chroma of 128 is neutral and leaves grey unchanged. The other rows reach the clamps: {10, 255,
  // 0} gives a red of about -169, held at 0, and a green of 57.7, cut to 57.
  struct {
    std::vector<uint8_t> in, out;
  } ycbcr[] = {
      {{255, 128, 255}, {255, 164, 255}},
      {{0, 0, 0}, {0, 135, 0}},
      {{128, 128, 128}, {128, 128, 128}},
      {{10, 255, 0}, {0, 57, 235}},
  };
  for (const auto& row : ycbcr) {
    std::vector<uint8_t> buf = row.in;
    XBaseImage::YCbCrToRgb(buf.data(), 1, 1);
    EXPECT_EQ(buf, row.out);
  }
  // No ink gives white; full black, or the three full colours, gives black. Alpha is 255
  // throughout, replacing the fourth ink byte.
  struct {
    std::vector<uint8_t> in, out;
  } cmyk[] = {
      {{0, 0, 0, 0}, {255, 255, 255, 255}},
      {{255, 255, 255, 0}, {0, 0, 0, 255}},
      {{0, 0, 0, 255}, {0, 0, 0, 255}},
      {{255, 0, 0, 0}, {0, 255, 255, 255}},
  };
  for (const auto& row : cmyk) {
    std::vector<uint8_t> buf = row.in;
    XBaseImage::CmykToRgba(buf.data(), 1, 1);
    EXPECT_EQ(buf, row.out);
  }
  // Four bytes per pixel are packed into three in the same buffer, so only the first six bytes
  // hold the result.
  std::vector<uint8_t> two = {0, 0, 0, 0, 255, 0, 0, 0};
  XBaseImage::CmykToRgb(two.data(), 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(two.begin(), two.begin() + 6),
            (std::vector<uint8_t>{255, 255, 255, 0, 255, 255}));

  FakeImage palette(1, 1, 8, 1);
  const uint8_t index[2] = {0, 255};
  uint8_t rgb[6];
  // An image without a colour map is refused.
  EXPECT_FALSE(XBaseImage::ApplyColorMap(&palette, index, rgb, 2, 1));
  palette.ColorMapSize = 768;
  palette.ColorMap = new uint16_t[768];
  // The map holds 256 reds, then 256 greens, then 256 blues, in 16 bits, and the high byte is
  // kept: 0x1234 gives 0x12, and red 255 << 8 gives 255.
  for (int i = 0; i < 768; i++)
    palette.ColorMap[i] = uint16_t(i < 256 ? i << 8 : (i < 512 ? 0x1234 : 0xff00));
  ASSERT_TRUE(XBaseImage::ApplyColorMap(&palette, index, rgb, 2, 1));
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6),
            (std::vector<uint8_t>{0, 0x12, 0xff, 255, 0x12, 0xff}));
  // One entry short of 3 * 256 is enough for a refusal.
  palette.ColorMapSize = 767;
  EXPECT_FALSE(XBaseImage::ApplyColorMap(&palette, index, rgb, 2, 1));

  std::vector<uint8_t> swap = {1, 2, 3, 4, 5, 6};
  XBaseImage::SwapRB(swap.data(), 2);
  EXPECT_EQ(swap, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
}

TEST(XBaseImage, ChannelsAndScaling) {
  {
    std::vector<uint8_t> buf = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(XBaseImage::SelectChannels(buf.data(), 2, 1, 3, 0, 1, 2));
    EXPECT_EQ(buf, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // Two samples per pixel are too few even though the channels 0, 1, 1 exist; on the next line
    // channel 3 is outside the range 0 to 2.
    EXPECT_FALSE(XBaseImage::SelectChannels(buf.data(), 3, 1, 2, 0, 1, 1));
    EXPECT_FALSE(XBaseImage::SelectChannels(buf.data(), 2, 1, 3, 0, 1, 3));
    std::vector<uint8_t> four = {1, 2, 3, 4, 5, 6, 7, 8};
    // Picks samples 3, 1 and 0 and packs four bytes into three in place; the last two bytes are
    // left over.
    EXPECT_TRUE(XBaseImage::SelectChannels(four.data(), 2, 1, 4, 3, 1, 0));
    EXPECT_EQ(std::vector<uint8_t>(four.begin(), four.begin() + 6),
              (std::vector<uint8_t>{4, 2, 1, 8, 6, 5}));
  }
  {
    // Three samples; weights summing above 255 saturate.
    const uint8_t matrix[9] = {255, 0, 200, 0, 255, 200, 0, 0, 200};
    std::vector<uint8_t> buf = {10, 20, 30, 200, 100, 250};
    // Each row of the matrix belongs to an input sample and each column to an output, in 255ths.
    // The third output is 60 * 200 / 255 = 47 for the first pixel; the second would reach 431 and
    // is held at 255.
    ASSERT_TRUE(XBaseImage::MixChannels(buf.data(), 2, 1, 3, matrix));
    EXPECT_EQ(buf[0], 10);
    EXPECT_EQ(buf[1], 20);
    EXPECT_EQ(buf[2], (10 + 20 + 30) * 200 / 255);
    EXPECT_EQ(buf[3], 200);
    EXPECT_EQ(buf[4], 100);
    EXPECT_EQ(buf[5], 255);
    EXPECT_FALSE(XBaseImage::MixChannels(buf.data(), 2, 1, 2, matrix));
  }
  // Values are stretched from their minimum and maximum to 0..255, so 150 within 0..300 gives 127.
  // A constant buffer has no range and falls back on the full 16-bit scale: 1000 / 256 = 3, or
  // (1000 + 32768) / 256 = 131 when signed.
  struct {
    bool isSigned;
    std::vector<int> in;
    std::vector<uint8_t> out;
  } scale[] = {
      {false, {100, 200}, {0, 255}},         {false, {1000, 1000}, {3, 3}},
      {false, {0, 150, 300}, {0, 127, 255}}, {false, {65535, 65535}, {255, 255}},
      {true, {-100, 100}, {0, 255}},         {true, {-32768, -32768}, {0, 0}},
      {true, {1000, 1000}, {131, 131}},
  };
  for (const auto& row : scale) {
    std::vector<uint8_t> buf = Bytes16(row.in);
    if (row.isSigned)
      XBaseImage::ScaleSigned16To8(buf.data(), uint32_t(row.in.size()), 1);
    else
      XBaseImage::Scale16To8(buf.data(), uint32_t(row.in.size()), 1);
    // The result is written in place, one byte per value, so only the first half of the buffer is
    // compared.
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + long(row.out.size())), row.out);
  }
}

TEST(XBaseImage, GeometryFunctions) {
  // 3 x 2 pixels of 2 bytes.
  std::vector<uint8_t> src(12);
  for (size_t i = 0; i < 12; i++) src[i] = uint8_t(i + 1);
  std::vector<uint8_t> a(12), b(12);
  std::vector<uint8_t> cur = src;
  // Each quarter turn swaps width and height, so the sizes alternate between 3 x 2 and 2 x 3, and
  // four turns must restore the source.
  for (int turn = 0; turn < 4; turn++) {
    const uint32_t w = turn % 2 ? 2 : 3, h = turn % 2 ? 3 : 2;
    ASSERT_TRUE(XBaseImage::RotateArea(cur.data(), a.data(), w, h, 2, 1));
    if (turn == 0) {
      // The top-right pixel comes to the top-left.
      EXPECT_EQ(a[0], src[4]);
      EXPECT_EQ(a[1], src[5]);
    }
    cur = a;
  }
  EXPECT_EQ(cur, src);
  ASSERT_TRUE(XBaseImage::RotateArea(src.data(), a.data(), 3, 2, 2, 2));
  ASSERT_TRUE(XBaseImage::RotateArea(a.data(), b.data(), 3, 2, 2, 2));
  EXPECT_EQ(b, src);
  ASSERT_TRUE(XBaseImage::RotateArea(src.data(), a.data(), 3, 2, 2, 1));
  // Rotation 3 undoes rotation 1, provided it is given the swapped size 2 x 3.
  ASSERT_TRUE(XBaseImage::RotateArea(a.data(), b.data(), 2, 3, 2, 3));
  EXPECT_EQ(b, src);
  // Rotation 0 succeeds but writes nothing, so a caller must go on using the source buffer.
  std::vector<uint8_t> untouched(12, 9);
  EXPECT_TRUE(XBaseImage::RotateArea(src.data(), untouched.data(), 3, 2, 2, 0));
  EXPECT_EQ(untouched, std::vector<uint8_t>(12, 9));
  EXPECT_FALSE(XBaseImage::RotateArea(src.data(), a.data(), 3, 2, 2, 4));

  std::vector<uint8_t> grid(16);
  for (size_t i = 0; i < 16; i++) grid[i] = uint8_t(i);
  std::vector<uint8_t> half(4);
  XBaseImage::ResampleNearest(grid.data(), half.data(), 4, 4, 2, 2, 1);
  EXPECT_EQ(half, (std::vector<uint8_t>{0, 2, 8, 10}));
  std::vector<uint8_t> win(4);
  EXPECT_TRUE(XBaseImage::CopyWindow(grid.data(), win.data(), 4, 4, 2, 2, 2, 2));
  EXPECT_EQ(win, (std::vector<uint8_t>{10, 11, 14, 15}));
  EXPECT_FALSE(XBaseImage::CopyWindow(grid.data(), win.data(), 4, 4, 2, 2, 3, 0));
  EXPECT_FALSE(XBaseImage::CopyWindow(grid.data(), win.data(), 4, 4, 2, 2, 0, 3));
  // In 32 bits 0xffffffff + 1 wraps to 0 and would look like a valid window.
  EXPECT_FALSE(XBaseImage::CopyWindow(grid.data(), win.data(), 4, 4, 1, 1, 0xffffffffu, 0));

  const uint8_t r[4] = {1, 2, 3, 4}, g[4] = {5, 6, 7, 8}, bl[4] = {9, 10, 11, 12};
  std::vector<uint8_t> planes(12);
  XBaseImage::ResamplePlanesNearest(r, g, bl, planes.data(), 2, 2, 2, 2);
  EXPECT_EQ(planes, (std::vector<uint8_t>{1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}));

  const float ramp[4] = {0, 1, 2, 3};
  std::vector<float> fine(16);
  // Output index i samples position i / 2, without a half-pixel shift. Index 1 falls midway,
  // giving 0.5, and index 3 would be at 1.5 but is held at the last pixel, giving 3.
  XBaseImage::ResampleBilinear(ramp, 2, 2, fine.data(), 4, 4);
  EXPECT_FLOAT_EQ(fine[0], 0);
  EXPECT_FLOAT_EQ(fine[1], 0.5f);
  EXPECT_FLOAT_EQ(fine[4 + 1], 1.5f);
  EXPECT_FLOAT_EQ(fine[15], 3);
}

TEST(XBaseImage, PixelExpansions) {
  // Expansion happens in place, so the buffer must already have the output size, and the 9 must be
  // read before the first pixel's four bytes cover it. Grey 9 is the key that receives alpha 0.
  std::vector<uint8_t> grey = {7, 9, 0, 0, 0, 0, 0, 0};
  XBaseImage::GrayToRgba(grey.data(), 2, 9, 0);
  EXPECT_EQ(grey, (std::vector<uint8_t>{7, 7, 7, 255, 9, 9, 9, 0}));
  std::vector<uint8_t> grey3 = {7, 9, 0, 0, 0, 0};
  XBaseImage::GrayToRgb(grey3.data(), 2);
  EXPECT_EQ(grey3, (std::vector<uint8_t>{7, 7, 7, 9, 9, 9}));
  std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 0, 0};
  // The pixel equal to the key 4, 5, 6 takes alpha 10; others take 255.
  XBaseImage::RgbToRgba(rgb.data(), 2, 4, 5, 6, 10);
  EXPECT_EQ(rgb, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 10}));
  std::vector<uint8_t> bgr = {1, 2, 3, 4, 5, 6, 0, 0};
  // The key 1, 2, 3 is given in the RGB order of the source, before the swap.
  XBaseImage::RgbToBgra(bgr.data(), 2, 1, 2, 3, 0);
  EXPECT_EQ(bgr, (std::vector<uint8_t>{3, 2, 1, 0, 6, 5, 4, 255}));
  std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 0, 0, 0};
  // Three rows of 2 bytes are spread to a stride of 3, so they start at 0, 3 and 6. The padding
  // bytes are not checked.
  XBaseImage::ExpandRows(rows.data(), 2, 3, 3);
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows[3], 3);
  EXPECT_EQ(rows[4], 4);
  EXPECT_EQ(rows[6], 5);
  EXPECT_EQ(rows[7], 6);
}

TEST(XBaseImage, Correlation) {
  const uint32_t sw = 201, sh = 201, tw = 15, th = 15;
  std::vector<uint8_t> search = rtest::Texture(sw, sh, 1, 7);
  std::vector<uint8_t> tmpl(tw * th);
  // The template is cut at (100, 80). The reported position is its centre, 7.5 pixels further each
  // way, and the tolerance of 0.5 accepts either neighbouring pixel.
  ASSERT_TRUE(XBaseImage::CopyWindow(search.data(), tmpl.data(), sw, sh, tw, th, 100, 80));
  double x = 0, y = 0, score = 0;
  ASSERT_TRUE(XBaseImage::Correlation(tmpl.data(), tw, th, search.data(), sw, sh, &x, &y, &score));
  EXPECT_NEAR(score, 1.0, 1e-9);
  EXPECT_NEAR(x, 107.5, 0.5);
  EXPECT_NEAR(y, 87.5, 0.5);

  // A constant template has zero variance, so a normalised score is undefined and the search must
  // fail.
  std::vector<uint8_t> flat(tw * th, 90);
  EXPECT_FALSE(XBaseImage::Correlation(flat.data(), tw, th, search.data(), sw, sh, &x, &y, &score));
  // A window smaller than the template, in either direction.
  EXPECT_FALSE(XBaseImage::Correlation(tmpl.data(), tw, th, search.data(), 10, 10, &x, &y, &score));
  EXPECT_FALSE(
      XBaseImage::Correlation(tmpl.data(), tw, th, search.data(), 201, 14, &x, &y, &score));
  EXPECT_FALSE(
      XBaseImage::Correlation(tmpl.data(), tw, th, search.data(), 14, 201, &x, &y, &score));
  // No vertical freedom.
  EXPECT_FALSE(XBaseImage::Correlation(tmpl.data(), tw, th, search.data(), sw, th, &x, &y, &score));
  // The best match on the border of the score grid cannot be refined.
  std::vector<uint8_t> corner(tw * th);
  ASSERT_TRUE(XBaseImage::CopyWindow(search.data(), corner.data(), sw, sh, tw, th, 0, 50));
  EXPECT_FALSE(
      XBaseImage::Correlation(corner.data(), tw, th, search.data(), sw, sh, &x, &y, &score));

  double mean = 0, variance = 0;
  const uint8_t data[4] = {1, 3, 5, 7};
  double centred[4];
  // The deviations are -3, -1, 1 and 3, and the variance divides by the count: 20 / 4 = 5. The
  // covariance of the centred values with themselves must give the same 5.
  XBaseImage::MeanVariance(data, centred, 4, &mean, &variance);
  EXPECT_DOUBLE_EQ(mean, 4);
  EXPECT_DOUBLE_EQ(variance, 5);
  EXPECT_DOUBLE_EQ(centred[0], -3);
  EXPECT_DOUBLE_EQ(XBaseImage::Covariance(centred, centred, 4), 5);
}
