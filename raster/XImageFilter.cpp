/*
 * Applies lookup tables, a rank filter and 3 x 3 kernels to interleaved bytes. LayoutOf turns the
 * image description and the padding into the strides the filters work with, and the buffer must
 * hold all the rows it describes. Neighbourhood filters that write in place read from a copy,
 * because a pixel written early would otherwise feed the results of the next ones. KernelSum does
 * the arithmetic for Convolve, ConvolveFloat and ForEachGradient; the Sobel, Laplacian and
 * sharpening filters only choose a kernel and a divisor.
 */
#include "XImageFilter.h"
#include "XBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Positive where the image brightens to the right (X) or downwards (Y). The weights of each of the
// three kernels sum to 0, so flat ground gives 0.
const int32_t kSobelX[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
const int32_t kSobelY[9] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
const int32_t kLaplacian[9] = {0, 1, 0, 1, -4, 1, 0, 1, 0};

// Layout of a described buffer.
struct Layout {
  size_t samples;  // bytes of one pixel
  size_t data;     // bytes of the pixels of a row
  size_t row;      // bytes of a row, padding included
  size_t total;    // bytes of the buffer
};

Layout LayoutOf(const XImageFilter& image, uint32_t padding) {
  // Width 5, three samples, padding 1 and Height 4 give data 15, row 16 and total 64.
  Layout l;
  l.samples = image.NbSample;
  l.data = size_t(image.Width) * l.samples;
  l.row = l.data + padding;
  l.total = l.row * image.Height;
  return l;
}

// Kernel sum of sample s of the interior pixel (x, y).
int32_t KernelSum(const uint8_t* src, const Layout& l, uint32_t x, uint32_t y, size_t s,
                  const int32_t* kernel) {
  int32_t sum = 0;
  // Starts at the upper-left neighbour, so x and y must be at least 1: the unsigned x - 1 would
  // wrap at 0.
  const uint8_t* p = src + (y - 1) * l.row + (x - 1) * l.samples + s;
  for (int j = 0; j < 3; j++, p += l.row)
    for (int i = 0; i < 3; i++) sum += kernel[3 * j + i] * int32_t(p[i * l.samples]);
  return sum;
}

bool HasInterior(const XImageFilter& image) {
  return image.Width >= 3 && image.Height >= 3 && image.NbSample > 0;
}

uint8_t RoundHalfUp(double v) {
  v = std::floor(v + 0.5);
  // The negated test also catches NaN, whose conversion to a byte is undefined.
  if (!(v > 0.)) return 0;
  if (v > 255.) return 255;
  return uint8_t(v);
}

// Calls f(offset, dx, dy) for every byte of the buffer: the signed Sobel sums of the
// interior samples, the byte's own value twice elsewhere (border samples, padding).
template <typename F>
void ForEachGradient(const XImageFilter& image, const uint8_t* src, uint32_t padding, F f) {
  // src must be separate from the buffer f writes to, as later sums still read the bytes already
  // handled.
  const Layout l = LayoutOf(image, padding);
  for (uint32_t y = 0; y < image.Height; y++) {
    const bool innerRow = y > 0 && y + 1 < image.Height;
    for (size_t i = 0; i < l.row; i++) {
      const size_t offset = y * l.row + i;
      // Without samples a row is padding alone, and the test avoids a division by zero. In the
      // padding x can reach Width; i < l.data keeps those bytes away from the kernel.
      const uint32_t x = l.samples ? uint32_t(i / l.samples) : 0;
      if (innerRow && i < l.data && x > 0 && x + 1 < image.Width) {
        const size_t s = i % l.samples;
        f(offset, KernelSum(src, l, x, y, s, kSobelX), KernelSum(src, l, x, y, s, kSobelY));
      } else {
        f(offset, int32_t(src[offset]), int32_t(src[offset]));
      }
    }
  }
}

}  // namespace

bool XImageFilter::ApplyLut(const XImageFilter& image, uint8_t* buffer, const uint8_t* lut0,
                            const uint8_t* lut1, const uint8_t* lut2, uint32_t padding) {
  if (!buffer) return false;
  const Layout l = LayoutOf(image, padding);
  if (image.NbSample == 3) {
    if (!lut0 || !lut1 || !lut2) return false;
    const uint8_t* luts[3] = {lut0, lut1, lut2};
    for (uint32_t y = 0; y < image.Height; y++) {
      uint8_t* p = buffer + y * l.row;
      // i restarts on each row, so i % 3 is the sample index whatever the padding.
      for (size_t i = 0; i < l.data; i++) p[i] = luts[i % 3][p[i]];
    }
    return true;
  }
  if (!lut0) return false;
  bool identity = true;
  for (int i = 0; i < 256 && identity; i++) identity = lut0[i] == i;
  if (identity) return true;
  for (uint32_t y = 0; y < image.Height; y++) {
    uint8_t* p = buffer + y * l.row;
    for (size_t i = 0; i < l.data; i++) p[i] = lut0[p[i]];
  }
  return true;
}

bool XImageFilter::RankFilter(const XImageFilter& image, uint8_t* buffer, uint16_t radius,
                              uint16_t percent, uint32_t padding) {
  if (!buffer) return false;
  const Layout l = LayoutOf(image, padding);
  if (l.total == 0 || l.samples == 0) return true;
  const std::vector<uint8_t> src(buffer, buffer + l.total);
  const int64_t w = image.Width, h = image.Height, q = radius;
  const size_t ns = l.samples;

  // One running histogram per sample along each row. `value` is the current answer
  // and `below` the count of window values under it; after each step the answer moves
  // to the value whose cumulative count brackets the rank, as sorting would give.
  std::vector<uint32_t> hist(ns * 256);
  std::vector<int32_t> value(ns);
  std::vector<uint64_t> below(ns);
  for (int64_t y = 0; y < h; y++) {
    // The window is cut at the image edge, so count shrinks there: radius 1 gives 9 values inside
    // a large image and 4 in its corner.
    const int64_t y0 = std::max<int64_t>(0, y - q), y1 = std::min<int64_t>(h - 1, y + q);
    std::fill(hist.begin(), hist.end(), 0u);
    std::fill(value.begin(), value.end(), 0);
    std::fill(below.begin(), below.end(), 0u);
    uint64_t count = 0;
    // Adds or removes one window column. below must follow each change under the current value,
    // because the search for the next pixel starts from it.
    auto column = [&](int64_t x, bool add) {
      for (int64_t r = y0; r <= y1; r++) {
        const uint8_t* p = src.data() + size_t(r) * l.row + size_t(x) * ns;
        for (size_t s = 0; s < ns; s++) {
          const uint8_t v = p[s];
          if (add) {
            hist[s * 256 + v]++;
            if (v < value[s]) below[s]++;
          } else {
            hist[s * 256 + v]--;
            if (v < value[s]) below[s]--;
          }
        }
      }
      const uint64_t rows = uint64_t(y1 - y0 + 1);
      count = add ? count + rows : count - rows;
    };
    for (int64_t x = 0; x <= std::min(q, w - 1); x++) column(x, true);
    for (int64_t x = 0; x < w; x++) {
      // A step right drops column x - q - 1 and takes in x + q: with q = 1, x = 2 drops column 0
      // and adds column 3. Columns outside the image are skipped both ways.
      if (x > 0) {
        if (x - q - 1 >= 0) column(x - q - 1, false);
        if (x + q < w) column(x + q, true);
      }
      // Nine values at percent 50 give rank 4, the fifth smallest; percent 100 gives 9, held to 8.
      // The window contains the pixel itself, so count - 1 cannot wrap.
      const uint64_t rank = std::min<uint64_t>(count - 1, count * percent / 100);
      uint8_t* out = buffer + size_t(y) * l.row + size_t(x) * ns;
      for (size_t s = 0; s < ns; s++) {
        const uint32_t* hs = hist.data() + s * 256;
        // m and b are references, so the answer carries over to the next x. The search walks down
        // while too many values lie under m, then up until m's own count passes the rank; rank <
        // count ends it inside the table. Values 10, 20, 30 with rank 1: from 0 it passes 10 (b =
        // 1) and stops at 20.
        int32_t& m = value[s];
        uint64_t& b = below[s];
        while (b > rank) b -= hs[--m];
        while (b + hs[m] <= rank) b += hs[m++];
        out[s] = uint8_t(m);
      }
    }
  }
  return true;
}

bool XImageFilter::Convolve(const XImageFilter& image, uint8_t* buffer, int32_t divisor,
                            const int32_t* kernel, uint32_t padding) {
  if (!buffer || !kernel) return false;
  if (!HasInterior(image)) return true;
  if (divisor == 0) divisor = 1;
  const Layout l = LayoutOf(image, padding);
  const std::vector<uint8_t> src(buffer, buffer + l.total);
  for (uint32_t y = 1; y + 1 < image.Height; y++)
    for (uint32_t x = 1; x + 1 < image.Width; x++)
      for (size_t s = 0; s < l.samples; s++) {
        // Divided first, clamped after: a flat 100 under nine ones and divisor 9 gives 900 / 9 =
        // 100.
        const int32_t v = KernelSum(src.data(), l, x, y, s, kernel) / divisor;
        buffer[y * l.row + x * l.samples + s] = uint8_t(std::clamp(v, 0, 255));
      }
  return true;
}

bool XImageFilter::SobelX8(const XImageFilter& image, uint8_t* buffer, uint32_t padding) {
  return Convolve(image, buffer, 1, kSobelX, padding);
}

bool XImageFilter::SobelY8(const XImageFilter& image, uint8_t* buffer, uint32_t padding) {
  return Convolve(image, buffer, 1, kSobelY, padding);
}

bool XImageFilter::GradientMagnitude(const XImageFilter& image, uint8_t* buffer, uint32_t padding) {
  if (!buffer) return false;
  const Layout l = LayoutOf(image, padding);
  const std::vector<uint8_t> src(buffer, buffer + l.total);
  ForEachGradient(image, src.data(), padding, [buffer](size_t offset, int32_t dx, int32_t dy) {
    // dx 30 and dy 40 give 50. A border or padding byte of 100 becomes 141, its value times the
    // square root of 2.
    buffer[offset] = RoundHalfUp(std::sqrt(double(dx) * dx + double(dy) * dy));
  });
  return true;
}

bool XImageFilter::GradientDirection(const XImageFilter& image, uint8_t* buffer, uint32_t padding) {
  if (!buffer) return false;
  const Layout l = LayoutOf(image, padding);
  const std::vector<uint8_t> src(buffer, buffer + l.total);
  ForEachGradient(image, src.data(), padding, [buffer](size_t offset, int32_t dx, int32_t dy) {
    // Adding pi moves the angle to 0..2 pi before scaling. A non-zero border byte has angle pi / 4
    // and becomes 159.
    buffer[offset] =
        RoundHalfUp((std::atan2(double(dy), double(dx)) + XGEO_PI) * 255. / (2. * XGEO_PI));
  });
  return true;
}

bool XImageFilter::ConvolveFloat(const XImageFilter& image, const uint8_t* in, float* out,
                                 int32_t divisor, const int32_t* kernel, uint32_t padding) {
  if (!out || !in || !kernel) return false;
  const Layout l = LayoutOf(image, padding);
  // Cleared before in is read, so the two must not overlap. An image without interior is left all
  // zeros.
  std::fill(out, out + l.total, 0.f);
  if (!HasInterior(image)) return true;
  const float d = divisor == 0 ? 1.f : float(divisor);
  for (uint32_t y = 1; y + 1 < image.Height; y++)
    for (uint32_t x = 1; x + 1 < image.Width; x++)
      for (size_t s = 0; s < l.samples; s++)
        out[y * l.row + x * l.samples + s] = float(KernelSum(in, l, x, y, s, kernel)) / d;
  return true;
}

bool XImageFilter::Laplacian(const XImageFilter& image, const uint8_t* in, float* out,
                             uint32_t padding) {
  return ConvolveFloat(image, in, out, 1, kLaplacian, padding);
}

bool XImageFilter::SobelX(const XImageFilter& image, const uint8_t* in, float* out,
                          uint32_t padding) {
  return ConvolveFloat(image, in, out, 1, kSobelX, padding);
}

bool XImageFilter::SobelY(const XImageFilter& image, const uint8_t* in, float* out,
                          uint32_t padding) {
  return ConvolveFloat(image, in, out, 1, kSobelY, padding);
}

bool XImageFilter::LocalContrast(const XImageFilter& image, uint8_t* buffer, uint16_t strength,
                                 uint32_t padding) {
  if (!buffer) return false;
  if (!HasInterior(image)) return true;
  const Layout l = LayoutOf(image, padding);
  const std::vector<uint8_t> src(buffer, buffer + l.total);
  for (uint32_t y = 1; y + 1 < image.Height; y++)
    for (uint32_t x = 1; x + 1 < image.Width; x++)
      for (size_t s = 0; s < l.samples; s++) {
        int32_t hi = 0, lo = 255;
        for (uint32_t j = y - 1; j <= y + 1; j++)
          for (uint32_t i = x - 1; i <= x + 1; i++) {
            const int32_t v = src[j * l.row + i * l.samples + s];
            hi = std::max(hi, v);
            lo = std::min(lo, v);
          }
        const size_t at = y * l.row + x * l.samples + s;
        if (hi == lo) {
          buffer[at] = uint8_t(hi);
          continue;
        }
        // Range 100 to 120 with strength 40 gives k = 60 / 20 = 3, so a centre of 115 becomes 3 x
        // 115 - 2 x 110 = 125. A strength below the range gives k = 1 and changes nothing.
        const int32_t k = (hi - lo + strength) / (hi - lo);
        const double v = double(k) * src[at] + double(1 - k) * 0.5 * double(hi + lo);
        buffer[at] = uint8_t(std::clamp(std::trunc(v), 0., 255.));
      }
  return true;
}

bool XImageFilter::Sharpen(const XImageFilter& image, uint8_t* buffer, uint16_t strength,
                           uint32_t padding) {
  const int32_t c = strength;
  // Four corners of -c, four edges of c - 1 and a centre of c + 5 sum to c + 1, the divisor, so
  // flat areas keep their value.
  const int32_t kernel[9] = {-c, c - 1, -c, c - 1, c + 5, c - 1, -c, c - 1, -c};
  return Convolve(image, buffer, c + 1, kernel, padding);
}

bool XImageFilter::InverseGradient(const XImageFilter& image, uint8_t* buffer, uint32_t padding) {
  if (!GradientMagnitude(image, buffer, padding)) return false;
  if (!HasInterior(image)) return true;
  const Layout l = LayoutOf(image, padding);
  // The maxima must be complete before any sample is inverted in place, hence two passes. Border
  // bytes take no part and keep what GradientMagnitude gave them.
  std::vector<uint8_t> highest(l.samples, 0);
  for (uint32_t y = 1; y + 1 < image.Height; y++)
    for (uint32_t x = 1; x + 1 < image.Width; x++)
      for (size_t s = 0; s < l.samples; s++)
        highest[s] = std::max(highest[s], buffer[y * l.row + x * l.samples + s]);
  for (uint32_t y = 1; y + 1 < image.Height; y++)
    for (uint32_t x = 1; x + 1 < image.Width; x++)
      for (size_t s = 0; s < l.samples; s++) {
        uint8_t& v = buffer[y * l.row + x * l.samples + s];
        // With a maximum of 200, a magnitude of 50 becomes 191, 200 becomes 0 and 0 becomes 255.
        v = highest[s] == 0 ? 255 : RoundHalfUp(255. * (1. - double(v) / highest[s]));
      }
  return true;
}
