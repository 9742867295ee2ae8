// Filters over 8-bit interleaved image buffers: per-channel lookup tables, a rank
// (percentile) filter, 3 x 3 integer kernels with byte or float output (Sobel,
// Laplacian), the gradient magnitude and direction, local contrast, sharpening and the
// inverse gradient. An XImageFilter describes the buffer handed to every filter; each
// filter also takes the padding that ends every row (a row holds Width x NbSample
// bytes plus the padding). Buffers are changed in place; the kernels and the rank
// filter read a copy of the input, so every output comes from unchanged values.
// Border pixels (first and last row and column) keep their values under the kernels.
// A null buffer, a null kernel or a missing table gives false.
#pragma once

#include <cstdint>

class XImageFilter {
 public:
  XImageFilter() = default;
  XImageFilter(uint32_t width, uint32_t height, uint16_t nbSample)
      : Width(width), Height(height), NbSample(nbSample) {}

  // Three samples: sample k of each pixel through lutK, all three tables needed. Any
  // other count: every byte through lut0, which is needed; an identity lut0 changes
  // nothing. Padding bytes are left alone.
  static bool ApplyLut(const XImageFilter& image, uint8_t* buffer, const uint8_t* lut0,
                       const uint8_t* lut1, const uint8_t* lut2, uint32_t padding);
  // Each sample becomes the value of rank min(count - 1, count x percent / 100) among
  // the count values of the same sample in the (2 radius + 1)^2 window around it that
  // lie inside the image: percent 50 is the median, 100 the maximum.
  static bool RankFilter(const XImageFilter& image, uint8_t* buffer, uint16_t radius,
                         uint16_t percent, uint32_t padding);
  // Interior samples: the sum of the 3 x 3 neighbours' same sample times the kernel
  // (row by row from the upper left), divided by the divisor (0 counts as 1) toward
  // zero, clamped to 0..255.
  static bool Convolve(const XImageFilter& image, uint8_t* buffer, int32_t divisor,
                       const int32_t* kernel, uint32_t padding);
  // Sobel derivatives in x and y as bytes: negative derivatives become 0.
  static bool SobelX8(const XImageFilter& image, uint8_t* buffer, uint32_t padding);
  static bool SobelY8(const XImageFilter& image, uint8_t* buffer, uint32_t padding);
  // From the signed Sobel sums dx and dy of each interior sample: the magnitude
  // sqrt(dx^2 + dy^2) rounded half up, 255 above 255; the direction
  // (atan2(dy, dx) + pi) x 255 / (2 pi) rounded half up (128 on flat ground). Every
  // other byte, padding included, is taken with dx = dy = its own value.
  static bool GradientMagnitude(const XImageFilter& image, uint8_t* buffer, uint32_t padding);
  static bool GradientDirection(const XImageFilter& image, uint8_t* buffer, uint32_t padding);
  // Kernel sums of the bytes of in as floats, divided by the divisor (0 counts as 1),
  // into out (rows of Width x NbSample + padding floats), whose border samples and
  // padding are 0.
  static bool ConvolveFloat(const XImageFilter& image, const uint8_t* in, float* out,
                            int32_t divisor, const int32_t* kernel, uint32_t padding);
  static bool Laplacian(const XImageFilter& image, const uint8_t* in, float* out, uint32_t padding);
  static bool SobelX(const XImageFilter& image, const uint8_t* in, float* out, uint32_t padding);
  static bool SobelY(const XImageFilter& image, const uint8_t* in, float* out, uint32_t padding);
  // Stretches each interior sample around the middle of its 3 x 3 range by
  // (range + strength) / range (integer division).
  static bool LocalContrast(const XImageFilter& image, uint8_t* buffer, uint16_t strength,
                            uint32_t padding);
  // Convolve with divisor strength + 1 and a kernel whose weights sum to it.
  static bool Sharpen(const XImageFilter& image, uint8_t* buffer, uint16_t strength,
                      uint32_t padding);
  // GradientMagnitude, then each interior sample v becomes 255 x (1 - v / max) rounded
  // half up, max being the largest interior magnitude of the same sample index; 255
  // where that maximum is 0.
  static bool InverseGradient(const XImageFilter& image, uint8_t* buffer, uint32_t padding);

  uint32_t Width = 0;     // pixels
  uint32_t Height = 0;    // rows
  uint16_t NbSample = 0;  // samples (bytes) per pixel
};
