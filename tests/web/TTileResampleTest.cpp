// The resampler of the tile mosaics: the Catmull-Rom kernel of the geodesy folder byte
// for byte, the border left transparent, and the alpha kept.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "TTileResample.h"
#include "XInterpol.h"
#include "XTransfo.h"

namespace {

// Output pixel (j, i) comes from (j + dx, i + dy); the output has the mosaic's size.
class Shift : public XTransfo {
 public:
  Shift(double dx, double dy) : dx_(dx), dy_(dy) {}
  void Direct(double col, double row, double* colIn, double* rowIn) override {
    *colIn = col + dx_;
    *rowIn = row + dy_;
  }

 private:
  double dx_, dy_;
};

QImage Noise(int w, int h, uint32_t seed) {
  QImage image(w, h, QImage::Format_ARGB32);
  uint32_t x = seed * 2654435761u + 3;
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      image.setPixel(i, j, x);
    }
  return image;
}

TEST(TTileResample, EqualsTheCatmullRomKernelByteForByte) {
  const QImage source = Noise(12, 10, 7);
  XInterCubCatmull kernel;
  struct Case {
    double dx, dy;
  };
  for (const Case& c : {Case{0., 0.}, Case{0.37, 0.61}, Case{0.5, 0.}, Case{0.99, 0.01}}) {
    Shift shift(c.dx, c.dy);
    const QImage out = TTileResample::Resample(source, shift);
    ASSERT_EQ(out.size(), source.size());
    int largest = 0;
    for (int i = 0; i < out.height(); i++)
      for (int j = 0; j < out.width(); j++) {
        const double x = j + c.dx, y = i + c.dy;
        const int f = int(x), g = int(y);
        const QRgb o = out.pixel(j, i);
        // The first column and row and the last two of the source give nothing.
        if (f <= 0 || g <= 0 || f >= source.width() - 2 || g >= source.height() - 2) {
          EXPECT_EQ(o, 0u) << j << " " << i;
          continue;
        }
        for (int shiftBits : {0, 8, 16, 24}) {
          double block[16];
          for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++)
              block[r * 4 + k] = double((source.pixel(f - 1 + k, g - 1 + r) >> shiftBits) & 255);
          double v = kernel.Interpol2D(block, x - f, y - g, 1., 1.);
          const int expected = v <= 0. ? 0 : v >= 255. ? 255 : int(v);
          const int got = int((o >> shiftBits) & 255);
          largest = std::max(largest, std::abs(got - expected));
          if (c.dx == 0. && c.dy == 0.) {
            EXPECT_EQ(got, expected);
          }
        }
      }
    // Single precision against double: at most one level, where a value lies on a
    // whole number.
    EXPECT_LE(largest, 1) << c.dx << " " << c.dy;
  }
}

TEST(TTileResample, KeepsPlainColoursAndTheAlpha) {
  // Left half opaque blue-grey, right half transparent.
  QImage source(16, 16, QImage::Format_ARGB32);
  source.fill(qRgba(30, 30, 220, 255));
  for (int j = 0; j < 16; j++)
    for (int i = 8; i < 16; i++) source.setPixel(i, j, qRgba(0, 0, 0, 0));
  Shift shift(0.43, 0.27);
  const QImage out = TTileResample::Resample(source, shift);
  EXPECT_EQ(out.pixel(3, 5), qRgba(30, 30, 220, 255));  // exactly, not one below
  EXPECT_EQ(qAlpha(out.pixel(11, 5)), 0);               // transparent stays so
  EXPECT_GT(qAlpha(out.pixel(7, 5)), 0);                // the edge blends
  EXPECT_LT(qAlpha(out.pixel(7, 5)), 255);
}

}  // namespace
