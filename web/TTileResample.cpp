#include "TTileResample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "XFrame.h"
#include "XGeodConverter.h"
#include "XTransfo.h"

namespace {

// Largest side of a resampled image: the size of a view, with room for printouts.
constexpr int kMaxSide = 32768;

// The Catmull-Rom cubic through four samples at -1, 0, 1 and 2, at t in [0, 1) past
// sample 0, written as the kernel writes it (XInterCubCatmull), so that a constant
// gives back exactly that constant.
inline double Catmull(const double s[4], double t) {
  return s[1] + t * (-0.5 * s[0] + 0.5 * s[2]) +
         t * t * (s[0] - 2.5 * s[1] + 2 * s[2] - 0.5 * s[3]) +
         t * t * t * (-0.5 * s[0] + 1.5 * s[1] - 1.5 * s[2] + 0.5 * s[3]);
}

// An interpolated byte, truncated toward zero and kept in 0 ... 255.
inline uint32_t Byte(double v) {
  if (!(v > 0.)) return 0;
  if (v >= 255.) return 255;
  return uint32_t(v);
}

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
      const double tx = x - f, ty = y - g;
      // Each byte along the four rows, then across them (the kernel's two dimensions).
      double across[4][4];  // [byte][row]
      for (int r = 0; r < 4; r++) {
        const uint8_t* p = bits + qsizetype(g - 1 + r) * stride + qsizetype(f - 1) * 4;
        for (int c = 0; c < 4; c++) {
          const double s[4] = {double(p[c]), double(p[4 + c]), double(p[8 + c]), double(p[12 + c])};
          across[c][r] = Catmull(s, tx);
        }
      }
      // Bytes in memory order of the 32-bit word: blue, green, red, alpha.
      uint8_t* o = reinterpret_cast<uint8_t*>(row + j);
      for (int c = 0; c < 4; c++) o[c] = uint8_t(Byte(Catmull(across[c], ty)));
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
