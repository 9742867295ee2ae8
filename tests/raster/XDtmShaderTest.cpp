#include "XDtmShader.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

// Saves the shared display settings and puts them back after each test, so that the
// tests do not depend on their order.
class DtmShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XDtmShader init(25., false, false);  // makes sure the default tables exist
    mode_ = XDtmShader::DisplayMode();
    interval_ = XDtmShader::ContourInterval();
    azimuth_ = XDtmShader::SunAzimuth();
    zenith_ = XDtmShader::SunZenith();
    levels_ = XDtmShader::Levels();
    colors_ = XDtmShader::Colors();
  }
  void TearDown() override {
    XDtmShader::SetDisplayMode(mode_);
    XDtmShader::SetContourInterval(interval_);
    XDtmShader::SetSun(azimuth_, zenith_);
    for (uint32_t i = 0; i < levels_.size(); i++) XDtmShader::SetLevel(i, levels_[i]);
    for (uint32_t i = 0; i < colors_.size(); i++) XDtmShader::SetColor(i, colors_[i]);
  }

  // The colour of the centre of a flat 3 x 3 block of value v.
  static Rgb Flat(float v, int mode, double pixelSize = 25.) {
    XDtmShader::SetDisplayMode(mode);
    std::vector<float> grid(9, v);
    std::vector<uint8_t> out(27, 0);
    XDtmShader shader(pixelSize, false, false);
    shader.RenderBlock(grid.data(), 3, 3, out.data(), 0);
    return {out[12], out[13], out[14]};
  }

  int32_t mode_ = 0;
  double interval_ = 0., azimuth_ = 0., zenith_ = 0.;
  std::vector<double> levels_;
  std::vector<uint32_t> colors_;
};

TEST_F(DtmShaderTest, DefaultTables) {
  EXPECT_EQ(XDtmShader::Levels(), (std::vector<double>{-999., 0., 200., 400., 600., 5500.}));
  EXPECT_EQ(XDtmShader::Colors(),
            (std::vector<uint32_t>{0xFFFF0000u, 0xFF03224Cu, 0xFF408080u, 0xFFFFFF00u, 0xFFFF8000u,
                                   0xFF804000u, 0xFFF0F0F0u}));
  // Setters refuse indexes outside their table.
  EXPECT_FALSE(XDtmShader::SetLevel(6, 1.));
  EXPECT_FALSE(XDtmShader::SetColor(7, 0));
  EXPECT_EQ(XDtmShader::Levels().size(), 6u);
}

TEST_F(DtmShaderTest, TintsAndNoData) {
  // Halfway between (64, 128, 128) and (255, 255, 0), halves away from zero.
  EXPECT_EQ(Flat(100.f, 0), (Rgb{160, 192, 64}));
  EXPECT_EQ(Flat(6000.f, 0), (Rgb{240, 240, 240}));
  EXPECT_EQ(Flat(-500.f, 0), (Rgb{3, 34, 76}));  // class 1 keeps its colour
  EXPECT_EQ(Flat(0.f, 0), (Rgb{3, 34, 76}));
  EXPECT_EQ(Flat(1.f, 0), (Rgb{65, 129, 127}));   // the class above level 1 starts at C2
  EXPECT_EQ(Flat(200.f, 0), (Rgb{255, 255, 0}));  // and reaches C3 at level 2
  for (int mode = 0; mode <= 7; mode++) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(Flat(-999.f, mode), (Rgb{255, 0, 0}));
    EXPECT_EQ(Flat(-30000.f, mode), (Rgb{255, 0, 0}));
  }
}

TEST_F(DtmShaderTest, FlatGroundPerMode) {
  // 300 lies halfway between levels 200 and 400: (255, 191.5, 0).
  const struct {
    int mode;
    Rgb rgb;
  } cases[] = {
      {0, {255, 192, 0}}, {1, {180, 135, 0}},  // x sin 45 = 0.7071
      {2, {231, 174, 0}},                      // x sin 65 = 0.9063
      {4, {255, 192, 0}},                      // slope factor 1
      {5, {255, 255, 0}},                      // colour of class 3
      {6, {180, 180, 0}},                      // class colour, shaded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(Flat(300.f, c.mode), c.rgb);
  }
  XDtmShader::SetSun(135., 60.);
  EXPECT_EQ(Flat(300.f, 3), (Rgb{221, 166, 0}));  // x sin 60
}

TEST_F(DtmShaderTest, HillShadeAndSlope) {
  XDtmShader metres(25., false, false);
  // Flat ground faces the light by the sine of the zenith.
  EXPECT_NEAR(metres.HillShade(5.f, 5.f, 5.f, 135.f, 45.f), std::sqrt(0.5), 1e-9);
  // Ground falling toward the north-west faces the light that comes from there; the
  // opposite slope is darker, and dark when steep.
  EXPECT_NEAR(metres.HillShade(0.f, -10.f, 10.f, 135.f, 45.f), 0.96362, 1e-5);
  EXPECT_NEAR(metres.HillShade(0.f, 10.f, -10.f, 135.f, 45.f), 0.26730, 1e-5);
  EXPECT_EQ(metres.HillShade(0.f, 1000.f, -1000.f, 135.f, 45.f), 0.);
  EXPECT_DOUBLE_EQ(metres.SlopeFactor(7.f, 7.f, 7.f), 1.);
  EXPECT_NEAR(metres.SlopeFactor(0.f, 0.f, 25.f), std::sqrt(0.5), 1e-12);

  // A cell size in degrees shades as its size in metres; 0 counts as 25.
  XDtmShader degrees(0.0001, false, false);
  XDtmShader same(11.131949, false, false);
  XDtmShader zero(0., false, false);
  for (const auto& t :
       {std::array<float, 3>{0.f, 3.f, 7.f}, std::array<float, 3>{10.f, -4.f, 2.f}}) {
    EXPECT_NEAR(degrees.HillShade(t[0], t[1], t[2], 135.f, 45.f),
                same.HillShade(t[0], t[1], t[2], 135.f, 45.f), 1e-12);
    EXPECT_NEAR(degrees.SlopeFactor(t[0], t[1], t[2]), same.SlopeFactor(t[0], t[1], t[2]), 1e-12);
    EXPECT_NE(degrees.HillShade(t[0], t[1], t[2], 135.f, 45.f),
              metres.HillShade(t[0], t[1], t[2], 135.f, 45.f));
    EXPECT_DOUBLE_EQ(zero.HillShade(t[0], t[1], t[2], 135.f, 45.f),
                     metres.HillShade(t[0], t[1], t[2], 135.f, 45.f));
  }
}

TEST_F(DtmShaderTest, ContourLines) {
  XDtmShader::SetDisplayMode(XDtmShader::Contours);
  XDtmShader::SetContourInterval(25.);
  XDtmShader shader(25., true, true);  // blue, green, red, alpha
  EXPECT_EQ(shader.ContourIndex(99.f, 101.f, 99.f), 4);
  EXPECT_EQ(shader.ContourIndex(90.f, 95.f, 80.f), XDtmShader::NoContour);
  EXPECT_EQ(shader.ContourIndex(-26.f, -24.f, -26.f), -1);

  // Row 1 of a block: a is the pixel, b the cell above, c the cell to the right.
  const float above[2] = {101.f, 0.f}, row[2] = {99.f, 99.f};
  uint8_t out[8] = {};
  shader.RenderRow(above, row, row, 2, out, 1);
  EXPECT_EQ(out[0], 128);  // (64, 128, 128): 200 is the first level above 100
  EXPECT_EQ(out[1], 128);
  EXPECT_EQ(out[2], 64);
  EXPECT_EQ(out[3], 255);

  const float above2[2] = {95.f, 0.f}, row2[2] = {90.f, 80.f};
  shader.RenderRow(above2, row2, row2, 2, out, 1);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);  // nothing drawn
}

TEST_F(DtmShaderTest, MissingValuesAndBadIntervalAreSafe) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  XDtmShader::SetContourInterval(0.);
  XDtmShader zeroInterval(25., false, false);
  EXPECT_EQ(zeroInterval.ContourIndex(10.f, 30.f, 50.f), XDtmShader::NoContour);
  XDtmShader::SetContourInterval(1e-30);
  XDtmShader tiny(25., false, false);
  EXPECT_EQ(tiny.ContourIndex(1e30f, -1e30f, 0.f), XDtmShader::NoContour);  // beyond any int
  XDtmShader::SetContourInterval(25.);
  XDtmShader shader(25., false, false);
  EXPECT_EQ(shader.ContourIndex(nan, 30.f, 50.f), XDtmShader::NoContour);
  EXPECT_EQ(shader.ContourIndex(10.f, nan, 50.f), XDtmShader::NoContour);
  EXPECT_EQ(shader.ContourIndex(10.f, 30.f, inf), XDtmShader::NoContour);
  EXPECT_EQ(shader.HillShade(10.f, nan, 10.f, 135.f, 45.f), 1.);
  EXPECT_EQ(shader.SlopeFactor(10.f, 10.f, nan), 1.);

  // A missing elevation is white, unshaded; a missing neighbour leaves the colour
  // unshaded.
  for (int mode = 0; mode <= 6; mode++) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(Flat(nan, mode), (Rgb{255, 255, 255}));
  }
  XDtmShader::SetDisplayMode(XDtmShader::Shading);
  const float above[2] = {nan, 300.f}, row[2] = {300.f, 300.f};
  uint8_t out[6] = {};
  XDtmShader(25., false, false).RenderRow(above, row, row, 2, out, 1);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 192);
  // Contours with interval 0 draw nothing.
  XDtmShader::SetDisplayMode(XDtmShader::Contours);
  XDtmShader::SetContourInterval(0.);
  const float slope[9] = {10, 40, 70, 20, 50, 80, 30, 60, 90};
  uint8_t block[36] = {};
  XDtmShader(25., false, true).RenderBlock(slope, 3, 3, block, 0);
  for (int i = 0; i < 9; i++) EXPECT_EQ(block[4 * i], 0) << i;  // alpha
}

TEST_F(DtmShaderTest, ThinBlocksAndRowPadding) {
  XDtmShader::SetDisplayMode(XDtmShader::Shading);
  const float column[4] = {300.f, 300.f, 300.f, 300.f};
  // One pixel wide (4 rows, padding 2) and one row high (4 pixels).
  std::vector<uint8_t> tall(4 * 5, 0xAB), wide(12, 0);
  XDtmShader shader(25., false, false);
  shader.RenderBlock(column, 1, 4, tall.data(), 2);
  shader.RenderBlock(column, 4, 1, wide.data(), 0);
  for (int r = 0; r < 4; r++) {
    EXPECT_EQ(tall[5 * r], 180) << r;
    EXPECT_EQ(tall[5 * r + 1], 135) << r;
    EXPECT_EQ(tall[5 * r + 3], 0xAB) << r;  // padding untouched
    EXPECT_EQ(tall[5 * r + 4], 0xAB) << r;
    EXPECT_EQ(wide[3 * r], 180) << r;
  }
}

TEST_F(DtmShaderTest, ByteOrders) {
  XDtmShader::SetDisplayMode(XDtmShader::Tints);
  const float v = 100.f;  // (160, 192, 64), opaque
  const struct {
    bool bgr, alpha;
    std::vector<int> bytes;
  } cases[] = {
      {false, false, {160, 192, 64}},
      {true, false, {64, 192, 160}},
      {true, true, {64, 192, 160, 255}},
      {false, true, {255, 160, 192, 64}},
  };
  for (const auto& c : cases) {
    uint8_t out[4] = {};
    XDtmShader(25., c.bgr, c.alpha).RenderBlock(&v, 1, 1, out, 0);
    EXPECT_EQ(std::vector<int>(out, out + c.bytes.size()), c.bytes) << c.bgr << c.alpha;
  }
}

TEST_F(DtmShaderTest, EveryBlockReadsTheCurrentSettings) {
  XDtmShader::SetDisplayMode(XDtmShader::Tints);
  XDtmShader shader(25., false, false);
  const float v = 6000.f;
  uint8_t out[3] = {};
  ASSERT_TRUE(XDtmShader::SetColor(6, 0xFF102030u));
  shader.RenderBlock(&v, 1, 1, out, 0);
  EXPECT_EQ(out[0], 0x10);
  EXPECT_EQ(out[2], 0x30);
  ASSERT_TRUE(XDtmShader::SetLevel(5, 7000.));  // 6000 now lies in class 5
  shader.RenderBlock(&v, 1, 1, out, 0);
  EXPECT_NE(out[0], 0x10);
}

// Render threads read the settings while the terrain dialog writes them: each block
// sees one state of the tables, never a mix.
TEST_F(DtmShaderTest, BlocksSeeOneStateOfTheTables) {
  XDtmShader::SetDisplayMode(XDtmShader::Tints);
  const uint32_t colours[2] = {0xFF102030u, 0xFF405060u};
  std::atomic<bool> stop{false}, mixed{false};
  std::atomic<int> blocks{0};
  std::vector<std::thread> renders;
  for (int t = 0; t < 4; t++)
    renders.emplace_back([&] {
      const std::vector<float> grid(64 * 64, 6000.f);
      std::vector<uint8_t> out(grid.size() * 3);
      XDtmShader shader(25., false, false);
      while (!stop) {
        shader.RenderBlock(grid.data(), 64, 64, out.data(), 0);
        for (size_t i = 3; i < out.size(); i += 3)
          if (out[i] != out[0]) mixed = true;
        blocks++;
      }
    });
  for (int i = 0; blocks < 400; i++) XDtmShader::SetColor(6, colours[i % 2]);
  stop = true;
  for (std::thread& t : renders) t.join();
  EXPECT_FALSE(mixed);
}

}  // namespace
