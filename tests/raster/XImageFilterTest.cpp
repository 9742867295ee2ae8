/*
 * Runs the filters of XImageFilter on small images whose results can be worked out by hand. A
 * filter gets a size and sample count, a buffer and the number of padding bytes at each row's end,
 * and returns false when a buffer or table it needs is missing. The byte filters work in place, so
 * the tests keep a copy of the input wherever they compare with it; the float kernels write to a
 * buffer of their own. Single cases go through a table of run and check functions, while the rank
 * filter is also compared with a plain sort of every window.
 */
#include "XImageFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each row rises by its own step, 37, 48, 59, 70 and 81, modulo 256: after 210 comes 269 - 256 =
// 13. The neighbourhoods therefore have different sums, and a window that is off by a row or
// column shows.
const Bytes kFive = {0,   37,  74,  111, 148,  //
                     23,  71,  119, 167, 215,  //
                     92,  151, 210, 13,  72,   //
                     207, 21,  91,  161, 231,  //
                     112, 193, 18,  99,  180};

// A one-sample w x h image from a function of the position.
Bytes Make(uint32_t w, uint32_t h, const std::function<int(uint32_t, uint32_t)>& f) {
  // The cast comes before the product, so the size is not computed in 32 bits.
  Bytes b(size_t(w) * h);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) b[y * w + x] = uint8_t(f(x, y));
  return b;
}

// The interior of a one-sample w x h image, row by row.
Bytes Interior(const Bytes& b, uint32_t w, uint32_t h) {
  Bytes out;
  // Written as y + 1 < h because the values are unsigned: h - 1 would wrap for an empty image and
  // the loop would run on.
  for (uint32_t y = 1; y + 1 < h; y++)
    for (uint32_t x = 1; x + 1 < w; x++) out.push_back(b[y * w + x]);
  return out;
}

// One filter run on a one-sample image: the result over the whole buffer.
struct FilterCase {
  std::string name;
  uint32_t w, h;
  Bytes in;
  // Filters the buffer in place and hands back the filter's own result, which the loop asserts.
  std::function<bool(const XImageFilter&, uint8_t*)> run;
  // Gets the untouched input as well, for checks that compare the two.
  std::function<void(const Bytes& in, const Bytes& out)> check;
};

// The 3 x 3 filters leave the outermost pixels alone, so most checks look at the interior.
TEST(ImageFilterTest, ByteFilters) {
  const int32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const int32_t twice[9] = {0, 0, 0, 0, 2, 0, 0, 0, 0};
  const auto step = [](bool rising, bool vertical) {
    return Make(6, 6, [=](uint32_t x, uint32_t y) {
      const uint32_t t = vertical ? y : x;
      // Rising is 100 up to index 2 and 140 from 3 on; falling is the reverse. The step of 40
      // gives a Sobel sum of (1 + 2 + 1) x 40 = 160, which still fits a byte.
      return (t >= 3) == rising ? 140 : 100;
    });
  };
  const auto unchangedBorders = [](uint32_t w, uint32_t h) {
    return [w, h](const Bytes& in, const Bytes& out) {
      for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
          if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) {
            // Every pixel of the outer frame must equal the input, since its window would leave
            // the image.
            EXPECT_EQ(out[y * w + x], in[y * w + x]) << x << "," << y;
          }
    };
  };
  const FilterCase cases[] = {
      {"box blur", 5, 5, kFive,
       [&](const XImageFilter& d, uint8_t* b) { return XImageFilter::Convolve(d, b, 9, ones, 0); },
       [&](const Bytes& in, const Bytes& out) {
         // The first window sums to 777, and 777 / 9 = 86.3 gives 86. The second sums to 953,
         // 105.9, and gives 105: the quotient is truncated.
         EXPECT_EQ(Interior(out, 5, 5), (Bytes{86, 105, 125, 109, 111, 142, 121, 106, 119}));
         unchangedBorders(5, 5)(in, out);
       }},
      {"divisor 0 is 1", 5, 5, kFive,
       [&](const XImageFilter& d, uint8_t* b) { return XImageFilter::Convolve(d, b, 0, twice, 0); },
       [&](const Bytes&, const Bytes& out) {
         // The kernel doubles the centre: 71 becomes 142, while 167 would be 334 and is held at
         // 255. The divisor 0 must not reach the division.
         EXPECT_EQ(Interior(out, 5, 5), (Bytes{142, 238, 255, 255, 255, 26, 42, 182, 255}));
       }},
      {"SobelX8 clamps a falling edge", 6, 6, step(false, false),
       [](const XImageFilter& d, uint8_t* b) { return XImageFilter::SobelX8(d, b, 0); },
       [](const Bytes&, const Bytes& out) {
         // The sums are -160 at the edge and 0 elsewhere; a negative sum becomes 0 instead of
         // wrapping to 96.
         for (uint8_t v : Interior(out, 6, 6)) {
           EXPECT_EQ(v, 0);
         }
       }},
      {"SobelY8 of a rising edge", 6, 6, step(true, true),
       [](const XImageFilter& d, uint8_t* b) { return XImageFilter::SobelY8(d, b, 0); },
       [](const Bytes&, const Bytes& out) {
         // The windows of rows 2 and 3 straddle the step and give 160. That of row 1 covers rows
         // 0..2, which are flat.
         EXPECT_EQ(out[2 * 6 + 2], 160);
         EXPECT_EQ(out[3 * 6 + 2], 160);
         EXPECT_EQ(out[1 * 6 + 2], 0);
       }},
      {"gradient direction of flat ground", 5, 5, Bytes(25, 77),
       [](const XImageFilter& d, uint8_t* b) { return XImageFilter::GradientDirection(d, b, 0); },
       [](const Bytes&, const Bytes& out) {
         // Without a gradient the angle is 0, which lies in the middle of the range -pi..pi and so
         // maps to 128.
         for (uint8_t v : Interior(out, 5, 5)) {
           EXPECT_EQ(v, 128);
         }
       }},
      {"inverse gradient of flat ground", 5, 5, Bytes(25, 77),
       [](const XImageFilter& d, uint8_t* b) { return XImageFilter::InverseGradient(d, b, 0); },
       [](const Bytes&, const Bytes& out) {
         // Nothing to scale by here, as the gradient is 0 in the whole interior; the result is
         // still the white of flat ground.
         for (uint8_t v : Interior(out, 5, 5)) {
           EXPECT_EQ(v, 255);
         }
       }},
      {"inverse gradient of an edge", 6, 6, step(true, false),
       [](const XImageFilter& d, uint8_t* b) { return XImageFilter::InverseGradient(d, b, 0); },
       [](const Bytes&, const Bytes& out) {
         // The expected value is 0, not the 255 - 160 = 95 of a plain inversion of the Sobel sum.
         EXPECT_EQ(out[2 * 6 + 2], 0);  // strongest edge
         EXPECT_EQ(out[2 * 6 + 1], 255);
       }},
      {"sharpen keeps flat ground", 5, 5, Bytes(25, 90),
       [](const XImageFilter& d, uint8_t* b) { return XImageFilter::Sharpen(d, b, 2, 0); },
       [](const Bytes&, const Bytes& out) { EXPECT_EQ(out, Bytes(25, 90)); }},
      {"sharpen 0 is the classic kernel", 3, 3, Bytes{10, 10, 10, 10, 50, 20, 10, 10, 10},
       [](const XImageFilter& d, uint8_t* b) { return XImageFilter::Sharpen(d, b, 0, 0); },
       [](const Bytes&, const Bytes& out) { EXPECT_EQ(out[4], 5 * 50 - 10 - 10 - 10 - 20); }},
      {"local contrast", 3, 3, Bytes{100, 100, 100, 100, 110, 120, 100, 100, 100},
       [](const XImageFilter& d, uint8_t* b) { return XImageFilter::LocalContrast(d, b, 20, 0); },
       // k = (20 + 20) / 20 = 2: 2 x 110 - 0.5 x 220 = 110; the centre is the middle.
       [](const Bytes&, const Bytes& out) { EXPECT_EQ(out[4], 110); }},
      {"local contrast stretches", 3, 3, Bytes{100, 100, 100, 100, 115, 120, 100, 100, 100},
       [](const XImageFilter& d, uint8_t* b) { return XImageFilter::LocalContrast(d, b, 20, 0); },
       [](const Bytes&, const Bytes& out) { EXPECT_EQ(out[4], 120); }},  // 230 - 110
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the filter overwrites its buffer and the check still needs the input.
    Bytes buffer = c.in;
    ASSERT_TRUE(c.run(XImageFilter(c.w, c.h, 1), buffer.data()));
    c.check(c.in, buffer);
  }
}

// Interleaved three-sample buffer with row padding: the padding must survive the
// kernels and the lookup tables, and each sample be filtered on its own.
TEST(ImageFilterTest, SamplesAndPadding) {
  // A row is 3 x 5 + 3 = 18 bytes. A filter that steps by 15 would drift into the padding from the
  // second row on.
  const uint32_t w = 5, h = 5, pad = 3, row = 3 * w + pad;
  Bytes buffer(size_t(row) * h, 0xEE);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      buffer[y * row + 3 * x] = kFive[y * w + x];
      // A constant second sample: its blur must stay 50, and any share taken from its neighbours
      // would move it.
      buffer[y * row + 3 * x + 1] = 50;
      buffer[y * row + 3 * x + 2] = uint8_t(255 - kFive[y * w + x]);
    }
  const int32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  Bytes blurred = buffer;
  ASSERT_TRUE(XImageFilter::Convolve(XImageFilter(w, h, 3), blurred.data(), 9, ones, pad));
  // Pixel (1, 1), first sample: the 86 of the one-sample box blur. Offset 9 of row 3 below is
  // pixel (3, 3), whose mean is 119 as there.
  EXPECT_EQ(blurred[1 * row + 3], 86);
  EXPECT_EQ(blurred[1 * row + 4], 50);
  EXPECT_EQ(blurred[3 * row + 9], 119);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t i = 3 * w; i < row; i++) EXPECT_EQ(blurred[y * row + i], 0xEE);

  // Three different tables, so that a table applied to the wrong sample shows.
  uint8_t invert[256], half[256], same[256];
  for (int i = 0; i < 256; i++) {
    invert[i] = uint8_t(255 - i);
    half[i] = uint8_t(i / 2);
    same[i] = uint8_t(i);
  }
  Bytes mapped = buffer;
  ASSERT_TRUE(
      XImageFilter::ApplyLut(XImageFilter(w, h, 3), mapped.data(), invert, half, same, pad));
  // The first pixel is 0, 50, 255: inverted 255, halved 25, and unchanged 255.
  EXPECT_EQ(mapped[0], 255);
  EXPECT_EQ(mapped[1], 25);
  EXPECT_EQ(mapped[2], 255);
  // The first padding byte; run through the inverting table it would be 0x11.
  EXPECT_EQ(mapped[3 * w], 0xEE);
  // A missing table: nothing happens.
  Bytes untouched = buffer;
  EXPECT_FALSE(
      XImageFilter::ApplyLut(XImageFilter(w, h, 3), untouched.data(), invert, nullptr, same, pad));
  // The first sample has its table, yet not even that one may be mapped: the tables are checked
  // before the first write.
  EXPECT_EQ(untouched, buffer);
  // With one sample the first table is the one needed, and the two given ones cannot stand in for
  // it.
  EXPECT_FALSE(
      XImageFilter::ApplyLut(XImageFilter(w, h, 1), untouched.data(), nullptr, invert, invert, 0));
  // One sample: a single table, skipped when it is the identity.
  Bytes grey = kFive;
  // Skipping the identity still counts as success, and the two unused tables may be null.
  ASSERT_TRUE(
      XImageFilter::ApplyLut(XImageFilter(5, 5, 1), grey.data(), same, nullptr, nullptr, 0));
  EXPECT_EQ(grey, kFive);
  ASSERT_TRUE(
      XImageFilter::ApplyLut(XImageFilter(5, 5, 1), grey.data(), half, nullptr, nullptr, 0));
  // 37 / 2 = 18 in whole numbers.
  EXPECT_EQ(grey[1], 18);
}

TEST(ImageFilterTest, GradientsSeeEveryEdge) {
  const uint32_t n = 6;
  auto edge = [n](int orientation) {
    // 0 rising to the right, 1 falling to the right, 2 rising downward, 3 falling downward.
    return Make(n, n, [orientation](uint32_t x, uint32_t y) {
      const uint32_t t = orientation < 2 ? x : y;
      // Even orientations are high from index 3 on, odd ones before it.
      const bool high = (t >= 3) == (orientation % 2 == 0);
      return high ? 140 : 100;
    });
  };
  Bytes magnitudes[4], directions[4];
  for (int o = 0; o < 4; o++) {
    // Both arrays get a copy of their own, because each filter overwrites its buffer.
    magnitudes[o] = directions[o] = edge(o);
    ASSERT_TRUE(XImageFilter::GradientMagnitude(XImageFilter(n, n, 1), magnitudes[o].data(), 0));
    ASSERT_TRUE(XImageFilter::GradientDirection(XImageFilter(n, n, 1), directions[o].data(), 0));
  }
  // The edge runs between columns (rows) 2 and 3: |dx| = 4 x 40 there.
  EXPECT_EQ(magnitudes[0][2 * n + 2], 160);
  EXPECT_EQ(magnitudes[0][2 * n + 3], 160);
  // The window of column 1 covers columns 0..2, all on the same side of the step.
  EXPECT_EQ(magnitudes[0][2 * n + 1], 0);
  // The magnitude drops the sign, so rising and falling edges agree. The border is left out
  // because it keeps the input, which differs between the two.
  EXPECT_EQ(Interior(magnitudes[0], n, n), Interior(magnitudes[1], n, n));
  EXPECT_EQ(Interior(magnitudes[2], n, n), Interior(magnitudes[3], n, n));
  EXPECT_EQ(magnitudes[2][2 * n + 2], 160);
  // Direction on the edge: 0, pi, pi / 2 and -pi / 2 shifted by pi into 0..255.
  const int expected[4] = {128, 255, 191, 64};
  // The scale is (angle + pi) / (2 pi) x 255, rounded: 127.5 gives 128, 2 pi gives 255, 191.25
  // gives 191 and 63.75 gives 64.
  for (int o = 0; o < 4; o++) EXPECT_EQ(directions[o][2 * n + 2], expected[o]) << o;
  // A big step saturates.
  Bytes cliff = Make(n, n, [](uint32_t x, uint32_t) { return x >= 3 ? 0 : 255; });
  ASSERT_TRUE(XImageFilter::GradientMagnitude(XImageFilter(n, n, 1), cliff.data(), 0));
  // 4 x 255 = 1020 is far over a byte and must stop at 255.
  EXPECT_EQ(cliff[2 * n + 3], 255);
}

TEST(ImageFilterTest, FloatKernels) {
  const uint32_t n = 5;
  Bytes spot(n * n, 0);
  spot[2 * n + 2] = 200;
  // Ten floats more than the image needs, with a value that the filter does not produce here, to
  // catch writes past the end.
  std::vector<float> out(n * n + 10, 7.f);
  ASSERT_TRUE(XImageFilter::Laplacian(XImageFilter(n, n, 1), spot.data(), out.data(), 0));
  for (uint32_t y = 0; y < n; y++)
    for (uint32_t x = 0; x < n; x++) {
      float expected = 0.f;
      if (x == 2 && y == 2)
        expected = -800.f;
      else if ((x == 2 && (y == 1 || y == 3)) || (y == 2 && (x == 1 || x == 3)))
        expected = 200.f;
      // The centre gets -4 x 200 and its four direct neighbours 200 each. Neither clamping nor
      // taking the absolute value is allowed in the float output.
      EXPECT_EQ(out[y * n + x], expected) << x << "," << y;
    }
  EXPECT_EQ(out[n * n], 7.f);  // nothing written past the buffer

  Bytes ramp = Make(n, n, [](uint32_t x, uint32_t y) { return int(10 * x + 3 * y); });
  std::vector<float> gx(n * n), gy(n * n), halves((n + 1) * n);
  ASSERT_TRUE(XImageFilter::SobelX(XImageFilter(n, n, 1), ramp.data(), gx.data(), 0));
  ASSERT_TRUE(XImageFilter::SobelY(XImageFilter(n, n, 1), ramp.data(), gy.data(), 0));
  // Right minus left is 2 x 10 and the weights add up to 4, so 80; downward it is 2 x 3 x 4 = 24.
  EXPECT_EQ(gx[2 * n + 2], 80.f);
  EXPECT_EQ(gy[2 * n + 2], 24.f);
  // The frame, where no full window fits, is 0 in the float output.
  EXPECT_EQ(gx[0], 0.f);
  const int32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Rows of six bytes, the last one padding. The output uses the same row length, hence the factor
  // n + 1 in the indices below.
  Bytes padded((n + 1) * n, 1);
  ASSERT_TRUE(
      XImageFilter::ConvolveFloat(XImageFilter(n, n, 1), padded.data(), halves.data(), 2, ones, 1));
  // 9 / 2 keeps its fraction, unlike the byte version.
  EXPECT_EQ(halves[(n + 1) + 1], 4.5f);
  EXPECT_EQ(halves[(n + 1) + n], 0.f);  // padding
  EXPECT_FALSE(
      XImageFilter::ConvolveFloat(XImageFilter(n, n, 1), ramp.data(), nullptr, 1, ones, 0));
}

// The rank of the sorted window values, window cut at the image's edges.
Bytes RankBySorting(const Bytes& in, uint32_t w, uint32_t h, uint32_t ns, int q, int percent) {
  // The slow reference for the rank filter: it gathers and sorts each window anew, so it shares no
  // shortcut with the code under test.
  Bytes out(in.size());
  for (int y = 0; y < int(h); y++)
    for (int x = 0; x < int(w); x++)
      for (uint32_t s = 0; s < ns; s++) {
        std::vector<uint8_t> values;
        for (int j = std::max(0, y - q); j <= std::min(int(h) - 1, y + q); j++)
          for (int i = std::max(0, x - q); i <= std::min(int(w) - 1, x + q); i++)
            values.push_back(in[(size_t(j) * w + i) * ns + s]);
        std::sort(values.begin(), values.end());
        // The index is size x percent / 100, held at the last value. Nine values at 50 % give
        // index 4; at 100 % the product is 9 and becomes 8, and 300 % ends there as well.
        const size_t rank = std::min(values.size() - 1, values.size() * size_t(percent) / 100);
        out[(size_t(y) * w + x) * ns + s] = values[rank];
      }
  return out;
}

TEST(ImageFilterTest, RankFilter) {
  // Median of a 3 x 3: index 4 of the nine sorted values; at the corner, 100 % is the
  // maximum of the four values inside the image.
  Bytes nine = {9, 1, 8, 2, 7, 3, 6, 4, 5};
  Bytes median = nine, highest = nine;
  ASSERT_TRUE(XImageFilter::RankFilter(XImageFilter(3, 3, 1), median.data(), 1, 50, 0));
  EXPECT_EQ(median[4], 5);
  ASSERT_TRUE(XImageFilter::RankFilter(XImageFilter(3, 3, 1), highest.data(), 1, 100, 0));
  // The corner window holds 9, 1, 2 and 7.
  EXPECT_EQ(highest[0], 9);
  EXPECT_EQ(highest[2], 8);  // max of 1, 8, 7, 3
  EXPECT_EQ(highest[6], 7);  // max of 2, 7, 6, 4

  // A fixed seed gives the same image on every run.
  std::mt19937 random(7);
  const uint32_t w = 23, h = 17, ns = 3;
  Bytes image(size_t(w) * h * ns);
  // At most 63 + 180 = 243, so nothing wraps. The narrow ranges overlap and repeat values, which
  // puts ties into the windows.
  for (uint8_t& v : image) v = uint8_t(random() % 64 + (random() % 4) * 60);
  // Radius 0 must return the image as it is. Radius 10 makes a window of 21 rows on an image of
  // 17, cut at both edges in the middle, and 300 % lies beyond the highest rank.
  const struct {
    int radius, percent;
  } cases[] = {{0, 50}, {1, 0}, {1, 50}, {2, 25}, {3, 90}, {10, 50}, {2, 100}, {1, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.radius) + " " + std::to_string(c.percent));
    Bytes filtered = image;
    ASSERT_TRUE(XImageFilter::RankFilter(XImageFilter(w, h, ns), filtered.data(),
                                         uint16_t(c.radius), uint16_t(c.percent), 0));
    EXPECT_EQ(filtered, RankBySorting(image, w, h, ns, c.radius, c.percent));
  }
  // Padding is kept.
  Bytes padded = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
  // 0xEE is larger than any sample: were the padding part of a window, the maximum would be 238
  // instead of 5 or 6.
  ASSERT_TRUE(XImageFilter::RankFilter(XImageFilter(3, 2, 1), padded.data(), 1, 100, 1));
  EXPECT_EQ(padded, (Bytes{5, 6, 6, 0xEE, 5, 6, 6, 0xEE}));
  EXPECT_FALSE(XImageFilter::RankFilter(XImageFilter(3, 2, 1), nullptr, 1, 50, 0));
}

}  // namespace
