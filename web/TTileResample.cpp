#include "TTileResample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "XFrame.h"
#include "XGeodConverter.h"
#include "XTransfo.h"

namespace {

// Largest side of a resampled image: the size of a view, with room for printouts.
constexpr int kMaxSide = 32768;

// The Catmull-Rom weights of the samples at -1, 0, 1 and 2 for a point t in [0, 1) past
// sample 0: the kernel's cubic (XInterCubCatmull) written per sample, so that the four
// bytes of a pixel share them.
inline void Weights(double t, float w[4]) {
  const double t2 = t * t, t3 = t2 * t;
  w[0] = float(-0.5 * t + t2 - 0.5 * t3);
  w[1] = float(1. - 2.5 * t2 + 1.5 * t3);
  w[2] = float(0.5 * t + 2. * t2 - 1.5 * t3);
  w[3] = float(-0.5 * t2 + 0.5 * t3);
}

// Added before the truncation toward zero, so that the rounding of the weights (whose
// sum is one but for the last bits) never takes a whole value, a plain colour's for
// one, one below itself.
constexpr float kBias = 1e-3f;

#ifdef __SSE2__
// One output pixel: the 4 x 4 block from `p` (its top-left pixel) interpolated byte by
// byte, the four bytes of a pixel in the four lanes of a vector.
inline uint32_t Interpolate(const uint8_t* p, qsizetype stride, const float wx[4],
                            const float wy[4]) {
  const __m128i zero = _mm_setzero_si128();
  __m128 sum = _mm_setzero_ps();
  for (int r = 0; r < 4; r++, p += stride) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    const __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero));
    const __m128 p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
    const __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero));
    const __m128 p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
    __m128 line = _mm_mul_ps(_mm_set1_ps(wx[0]), p0);
    line = _mm_add_ps(line, _mm_mul_ps(_mm_set1_ps(wx[1]), p1));
    line = _mm_add_ps(line, _mm_mul_ps(_mm_set1_ps(wx[2]), p2));
    line = _mm_add_ps(line, _mm_mul_ps(_mm_set1_ps(wx[3]), p3));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(wy[r]), line));
  }
  sum = _mm_add_ps(sum, _mm_set1_ps(kBias));
  sum = _mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(255.f));
  const __m128i bytes = _mm_cvttps_epi32(sum);
  const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, zero), zero);
  return uint32_t(_mm_cvtsi128_si32(packed));
}
#else
inline uint32_t Interpolate(const uint8_t* p, qsizetype stride, const float wx[4],
                            const float wy[4]) {
  float sum[4] = {0.f, 0.f, 0.f, 0.f};
  for (int r = 0; r < 4; r++, p += stride) {
    float line[4] = {0.f, 0.f, 0.f, 0.f};
    for (int k = 0; k < 4; k++)
      for (int c = 0; c < 4; c++) line[c] += wx[k] * float(p[4 * k + c]);
    for (int c = 0; c < 4; c++) sum[c] += wy[r] * line[c];
  }
  uint32_t out = 0;
  uint8_t* o = reinterpret_cast<uint8_t*>(&out);
  for (int c = 0; c < 4; c++) o[c] = uint8_t(std::clamp(sum[c] + kBias, 0.f, 255.f));
  return out;
}
#endif

}  // namespace

QImage TTileResample::Resample(const QImage& mosaic, XTransfo& transfo) {
  if (mosaic.isNull()) return {};
  const QImage source = mosaic.format() == QImage::Format_ARGB32
                            ? mosaic
                            : mosaic.convertToFormat(QImage::Format_ARGB32);
  const int sw = source.width(), sh = source.height();
  int W = 0, H = 0;
  transfo.Dimension(sw, sh, &W, &H);
  if (W <= 0 || H <= 0 || W > kMaxSide || H > kMaxSide) return {};
  QImage out(W, H, QImage::Format_ARGB32);
  if (out.isNull()) return {};
  out.fill(Qt::transparent);
  const uint8_t* bits = source.constBits();
  const qsizetype stride = source.bytesPerLine();
  for (int i = 0; i < H; i++) {
    uint32_t* row = reinterpret_cast<uint32_t*>(out.scanLine(i));
    for (int j = 0; j < W; j++) {
      double x = 0., y = 0.;
      transfo.Direct(j, i, &x, &y);
      // Outside the usable part of the mosaic (not finite included): transparent.
      if (!(x > 0. && y > 0. && x < double(sw - 2) && y < double(sh - 2))) continue;
      const int f = int(x), g = int(y);
      if (f <= 0 || g <= 0) continue;
      float wx[4], wy[4];
      Weights(x - f, wx);
      Weights(y - g, wy);
      // Bytes in memory order of the 32-bit word (blue, green, red, alpha), in and out.
      row[j] = Interpolate(bits + qsizetype(g - 1) * stride + qsizetype(f - 1) * 4, stride, wx, wy);
    }
  }
  return out;
}

XFrame TTileResample::MercatorFrame(XGeodConverter& converter, const XFrame& V) {
  double x[4], y[4];
  converter.ConvertDeg(V.Xmin, V.Ymin, &x[0], &y[0]);
  converter.ConvertDeg(V.Xmin, V.Ymax, &x[1], &y[1]);
  converter.ConvertDeg(V.Xmax, V.Ymax, &x[2], &y[2]);
  converter.ConvertDeg(V.Xmax, V.Ymin, &x[3], &y[3]);
  return XFrame(std::min(x[0], x[1]), std::min(y[0], y[3]), std::max(x[2], x[3]),
                std::max(y[1], y[2]));
}

bool TTileResample::Prepare(XTransfoGeodInterpol& transfo, XGeodConverter& converter,
                            const XFrame& mercator, const XFrame& view, double pixel) {
  transfo.Converter = &converter;
  transfo.InputFrame = mercator;
  transfo.OutputFrame = view;
  transfo.PixelSize = pixel;
  return transfo.ComputeStep();
}
