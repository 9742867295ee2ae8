// Tests of the resampling kernels: exactness on polynomials, the edge values of each
// kernel, the normalised sinc table, and agreement with gdalwarp's bilinear and cubic
// resampling on a random grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XInterpol.h"

namespace {

struct Poly {
  double a, b, c, d;  // a + b x + c x^2 + d x^3
  double operator()(double x) const { return a + x * (b + x * (c + x * d)); }
};

}  // namespace

TEST(XInterpol, CubicKernelsReproduceTheirPolynomials) {
  struct Case {
    const char* what;
    Poly p;
    double step;
  } cases[] = {{"cubic, unit step", {1.5, -2.0, 0.75, 0.3}, 1.0},
               {"cubic, step 2.5", {-4.0, 1.25, -0.5, 0.125}, 2.5},
               {"cubic, negative step", {0.5, 3.0, 1.0, -0.25}, -0.5},
               {"quadratic", {2.0, -1.0, 0.5, 0.0}, 1.0}};
  XInterCub cub;
  XInterCubCatmull catmull;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double s[4] = {c.p(-c.step), c.p(0), c.p(c.step), c.p(2 * c.step)};
    for (double f = -0.5; f <= 1.5; f += 0.125) {
      const double x = f * c.step;
      EXPECT_NEAR(cub.Interpol(s, x, c.step), c.p(x), 1e-12 * (1 + std::fabs(c.p(x)))) << f;
    }
  }
  // Catmull-Rom, with x a fraction of the spacing, is exact up to degree 2 only.
  const Poly quad = {2.0, -1.0, 0.5, 0.0}, cubic = {0, 0, 0, 1};
  const double q[4] = {quad(-1), quad(0), quad(1), quad(2)};
  for (double t = 0; t <= 1.0; t += 0.125) EXPECT_NEAR(catmull.Interpol(q, t, 1.0), quad(t), 1e-13);
  const double k[4] = {cubic(-1), cubic(0), cubic(1), cubic(2)};
  EXPECT_GT(std::fabs(catmull.Interpol(k, 0.25, 1.0) - cubic(0.25)), 1e-3);
}

TEST(XInterpol, EdgeValuesOfEachKernel) {
  const double s[4] = {3.0, 5.0, 11.0, -7.0};
  XInterpol nearest;
  XInterLin lin;
  XInterCub cub;
  XInterCubCatmull catmull;
  XInterCubConv conv;
  struct Case {
    const char* what;
    const XInterpol& kernel;
    double x, step, expected;
  } cases[] = {
      {"nearest at half a step", nearest, 1.0, 2.0, 3.0},
      {"nearest just past half a step", nearest, 1.0 + 1e-12, 2.0, 5.0},
      {"nearest at 0", nearest, 0.0, 2.0, 3.0},
      {"linear, zero step", lin, 0.7, 0.0, 3.0},
      {"linear, step below epsilon", lin, 0.7, 5e-7, 3.0},
      {"linear at one step", lin, 2.0, 2.0, 5.0},
      {"linear at half a step", lin, 1.0, 2.0, 4.0},
      {"cubic at 0", cub, 0.0, 2.0, 5.0},
      {"cubic at one step", cub, 2.0, 2.0, 11.0},
      {"cubic, zero step", cub, 0.5, 0.0, 5.0},
      {"catmull at 0", catmull, 0.0, 1.0, 5.0},
      {"catmull at 1", catmull, 1.0, 1.0, 11.0},
      {"catmull, zero step", catmull, 0.5, 0.0, 5.0},
      {"convolution at 0", conv, 0.0, 1.0, 5.0},
      {"convolution at 1", conv, 1.0, 1.0, 11.0},
      {"convolution, zero step", conv, 0.5, 1e-9, 5.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(c.kernel.Interpol(s, c.x, c.step), c.expected) << c.what;

  EXPECT_EQ(nearest.HalfWidth, 1);
  EXPECT_EQ(lin.HalfWidth, 1);
  EXPECT_EQ(catmull.HalfWidth, 2);
  EXPECT_EQ(cub.Epsilon, 1e-6);
  EXPECT_EQ(conv.Epsilon, 1e-6);
}

TEST(XInterpol, TwoDimensionsOnAWindow) {
  XInterLin lin;
  const double w[4] = {1.0, 2.0, 3.0, 4.0};
  EXPECT_DOUBLE_EQ(lin.Interpol2D(w, 0, 0, 0.5, 0.25), 1.0);
  EXPECT_DOUBLE_EQ(lin.Interpol2D(w, 0.5, 0.25, 0.5, 0.25), 4.0);
  EXPECT_DOUBLE_EQ(lin.Interpol2D(w, 0.25, 0.125, 0.5, 0.25), 2.5);

  // A separable product of quadratics is reproduced by the 4 x 4 Catmull-Rom window.
  XInterCubCatmull catmull;
  double win[16];
  auto f = [](double x, double y) { return (1 + x - 0.5 * x * x) * (2 - y + 0.25 * y * y); };
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) win[4 * i + j] = f(j - 1, i - 1);
  EXPECT_NEAR(catmull.Interpol2D(win, 0.3, 0.7, 1, 1), f(0.3, 0.7), 1e-13);
}

TEST(XInterpol, SincWeightsSumToOne) {
  for (int n = 1; n <= 4; n++) {
    SCOPED_TRACE(n);
    XInterSin sinc(n);
    EXPECT_EQ(sinc.HalfWidth, n);
    const std::vector<double> ones(2 * n, 1.0);
    for (int j = 0; j <= 100; j++)
      EXPECT_NEAR(sinc.Interpol(ones.data(), j / 100.0, 1.0), 1.0, 1e-12) << j;
    // At a sample the weights are 1 on that sample and 0 elsewhere.
    std::vector<double> ramp(2 * n);
    for (int k = 0; k < 2 * n; k++) ramp[k] = 10.0 * k;
    EXPECT_NEAR(sinc.Interpol(ramp.data(), 0.0, 1.0), 10.0 * (n - 1), 1e-12);
    // Outside the window the index stays in the table (no read beyond it).
    for (double x : {-0.7, 1.8, -50.0, 1e9, std::numeric_limits<double>::quiet_NaN()})
      EXPECT_TRUE(std::isfinite(sinc.Interpol(ramp.data(), x, 1.0))) << x;
  }
  XInterSin none(0);
  const double s[2] = {4.0, 5.0};
  EXPECT_EQ(none.Interpol(s, 0.5, 1.0), 0.0);
  EXPECT_EQ(none.Interpol2D(s, 0.5, 0.5, 1.0, 1.0), 0.0);
  XInterSin byDefault;
  EXPECT_EQ(byDefault.HalfWidth, 3);
  // A huge half-width gives the empty table of a kernel without one, not a failed
  // allocation; the widest window still builds its table.
  for (int32_t n : {XInterpol::MaxHalfWidth + 1, 1 << 30, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(n);
    XInterSin huge(n);
    EXPECT_EQ(huge.HalfWidth, n);
    EXPECT_EQ(huge.Interpol(s, 0.5, 1.0), 0.0);
    EXPECT_EQ(huge.Interpol2D(s, 0.5, 0.5, 1.0, 1.0), 0.0);
  }
  XInterSin widest(XInterpol::MaxHalfWidth);
  const std::vector<double> ones(2 * XInterpol::MaxHalfWidth, 1.0);
  EXPECT_NEAR(widest.Interpol(ones.data(), 0.25, 1.0), 1.0, 1e-9);
}

// A random Float64 16 x 16 grid warped by gdalwarp onto the same grid shifted by 0.3
// pixel in x and y: at interior pixels the answer is the kernel applied to the window
// whose reference sample is the output pixel's own (column c, row r) with t = 0.3.
TEST(XInterpol, AgreesWithGdalwarp) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  VTEST_REQUIRE_TOOL("gdalwarp");
  vtest::TempDir dir;
  const int size = 16;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> uniform(-100.0, 100.0);
  std::vector<double> grid(size * size);
  for (double& v : grid) v = uniform(random);
  std::string raw(reinterpret_cast<const char*>(grid.data()), grid.size() * sizeof(double));
  ASSERT_TRUE(vtest::WriteFile(dir.File("src.raw"), raw));
  ASSERT_TRUE(vtest::WriteFile(
      dir.File("src.vrt"),
      "<VRTDataset rasterXSize=\"16\" rasterYSize=\"16\">\n"
      "  <GeoTransform>0, 1, 0, 16, 0, -1</GeoTransform>\n"
      "  <VRTRasterBand dataType=\"Float64\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
      "    <SourceFilename relativetoVRT=\"1\">src.raw</SourceFilename>\n"
      "    <ImageOffset>0</ImageOffset><PixelOffset>8</PixelOffset>\n"
      "    <LineOffset>128</LineOffset><ByteOrder>LSB</ByteOrder>\n"
      "  </VRTRasterBand>\n</VRTDataset>\n"));
  auto r = vtest::RunProgram(
      {"gdal_translate", "-q", "-of", "GTiff", dir.File("src.vrt"), dir.File("src.tif")});
  ASSERT_EQ(r.status, 0) << r.err;

  struct Case {
    const char* method;
    std::unique_ptr<XInterpol> kernel;
  };
  Case cases[2] = {{"bilinear", std::make_unique<XInterLin>()},
                   {"cubic", std::make_unique<XInterCubCatmull>()}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.method);
    const std::string out = dir.File(std::string(c.method) + ".raw");
    r = vtest::RunProgram({"gdalwarp", "-q", "-overwrite", "-r", c.method, "-et", "0", "-te", "0.3",
                           "-0.3", "16.3", "15.7", "-tr", "1", "1", "-of", "ENVI",
                           dir.File("src.tif"), out});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = vtest::ReadFile(out);
    ASSERT_EQ(bytes.size(), grid.size() * sizeof(double));
    std::vector<double> warped(grid.size());
    std::memcpy(warped.data(), bytes.data(), bytes.size());

    const int n = c.kernel->HalfWidth;
    int compared = 0;
    for (int row = n - 1; row + n < size; row++)
      for (int col = n - 1; col + n < size; col++) {
        std::vector<double> window;
        for (int i = row - (n - 1); i <= row + n; i++)
          for (int j = col - (n - 1); j <= col + n; j++) window.push_back(grid[i * size + j]);
        const double ours = c.kernel->Interpol2D(window.data(), 0.3, 0.3, 1.0, 1.0);
        EXPECT_NEAR(ours, warped[row * size + col], 1e-12) << col << ", " << row;
        compared++;
      }
    EXPECT_GE(compared, 13 * 13);
  }
}
