/*
 * Tone-maps an image through a packed RGB byte buffer. Both operators convert the image to RGB32,
 * size the buffers with Reserve, unpack with ToBytes, work on the bytes and write them back with
 * FromBytes. Apply leaves the work to XToneMapper with the current preferences, while ApplyLog
 * computes its own curve in the buffer of doubles. The buffers and luminance figures are members,
 * so calls on one object must not overlap.
 */
#include "TToneMapper.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "XAppPref.h"
#include "XToneMapper.h"

bool TToneMapper::Reserve(int w, int h) {
  const size_t need = size_t(w) * size_t(h) * 3;
  if (need <= m_nCapacity && m_Bytes && m_Reals) return true;
  // The old buffers are released first, so old and new never take memory together. The capacity is
  // 0 until both allocations succeed, and a failure leaves no half-valid pair.
  m_Bytes.reset();
  m_Reals.reset();
  m_nCapacity = 0;
  m_Bytes.reset(new (std::nothrow) uint8_t[need ? need : 1]);
  m_Reals.reset(new (std::nothrow) double[need ? need : 1]);
  if (!m_Bytes || !m_Reals) {
    m_Bytes.reset();
    m_Reals.reset();
    return false;
  }
  m_nCapacity = need;
  return true;
}

// The samples are packed without row padding, so pixel (x, y) starts at 3 * (y * width + x).
// Reserve must have run for this image's size.
void TToneMapper::ToBytes(const QImage& image) {
  uint8_t* out = m_Bytes.get();
  for (int y = 0; y < image.height(); y++) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); x++, out += 3) {
      out[0] = uint8_t(qRed(row[x]));
      out[1] = uint8_t(qGreen(row[x]));
      out[2] = uint8_t(qBlue(row[x]));
    }
  }
}

void TToneMapper::FromBytes(QImage& image) const {
  const uint8_t* in = m_Bytes.get();
  for (int y = 0; y < image.height(); y++) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // qRgb sets the alpha byte to 255.
    for (int x = 0; x < image.width(); x++, in += 3) row[x] = qRgb(in[0], in[1], in[2]);
  }
}

bool TToneMapper::Apply(QImage& image) {
  Calls++;
  if (image.isNull()) return true;
  // ToBytes and FromBytes read each row as QRgb, which needs 32-bit pixels.
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  m_nWidth = image.width();
  m_nHeight = image.height();
  if (!Reserve(m_nWidth, m_nHeight)) return false;
  ToBytes(image);

  XToneMapper::ToneMappingInt mapper;
  mapper.SetStageEnabled(0, XAppPref::ToneMapping);
  mapper.SetStagePower(0, float(XAppPref::ToneMappingStrength.load()));
  mapper.SetStageBlur(0, float(XAppPref::ToneMappingBlur.load()));
  mapper.SetStretchContrast(XAppPref::ContrastStretch);
  mapper.SetSaturationWeight(100);
  mapper.SetBrightenedSaturationWeight(100);
  // One local copy makes the NaN test and the clamp see the same value; converting NaN to int
  // would be undefined.
  const double threshold = XAppPref::SharpenThreshold;
  mapper.SetSharpening(XAppPref::Sharpen,
                       float(std::min(100., std::max(0., XAppPref::SharpenStrength.load()))),
                       float(std::min(5000., std::max(0., XAppPref::SharpenBlur.load()))),
                       std::isnan(threshold) ? 0 : int(std::min(100., std::max(0., threshold))));
  mapper.Process(m_Bytes.get(), m_nWidth, m_nHeight);
  FromBytes(image);
  return true;
}

bool TToneMapper::ApplyLog(QImage& image, double bias, double gamma, double stops) {
  if (image.isNull()) return true;
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  m_nWidth = image.width();
  m_nHeight = image.height();
  if (!Reserve(m_nWidth, m_nHeight)) return false;
  ToBytes(image);
  const size_t n = size_t(m_nWidth) * m_nHeight;
  double* v = m_Reals.get();
  for (size_t i = 0; i < 3 * n; i++) v[i] = m_Bytes[i] / 255.;

  // RGB to Yxy, with the luminance range and log average.
  m_dMaxLum = m_dFloor;
  m_dMinLum = 1e10;
  double logSum = 0.;
  double maxY = 0.;
  for (size_t k = 0; k < n; k++) {
    // Each triple is replaced in place by luminance and the two chromaticities x and y.
    double* p = v + 3 * k;
    const double X = 0.5141364 * p[0] + 0.3238786 * p[1] + 0.16036376 * p[2];
    const double Y = 0.265068 * p[0] + 0.67023428 * p[1] + 0.06409157 * p[2];
    const double Z = 0.0241188 * p[0] + 0.1228178 * p[1] + 0.84442666 * p[2];
    const double sum = X + Y + Z;
    // A black pixel has a sum of 0 and would divide by zero.
    if (sum > 0.) {
      p[0] = Y, p[1] = X / sum, p[2] = Y / sum;
    } else {
      p[0] = p[1] = p[2] = 0.;
    }
    maxY = std::max(maxY, p[0]);
    m_dMinLum = std::min(m_dMinLum, p[0]);
    // The small offset keeps the logarithm finite for black pixels.
    logSum += std::log(p[0] + 2.3e-5);
  }
  // Without light the mapping divides by log10(1) = 0: the image stays as it is.
  if (!(maxY > 0.)) return true;
  m_dMaxLum = maxY;
  m_dLogAverage = std::exp(logSum / double(n));
  m_dLogAverageCopy = m_dLogAverage;

  const double b = bias == 0. ? 0.85 : bias;
  // Each stop doubles the exposure: 1 gives 2, -1 gives 0.5.
  const double exposure = std::pow(2., stops);
  const double lmax = m_dMaxLum / m_dLogAverage;
  // This is log(b) / log(0.5): a bias of 0.85 gives about 0.234, and 0.5 gives 1.
  const double exponent = std::log(b) / -0.693147;
  const double divider = std::log10(lmax + 1.);
  if (!(divider > 0.)) return true;
  for (size_t k = 0; k < n; k++) {
    double* p = v + 3 * k;
    double Y = p[0];
    if (gamma != 0.) Y = std::pow(Y, 1. / gamma);
    // With no gamma and 0 stops, the brightest pixel has lw equal to lmax. The middle logarithm is
    // then log(10), so ld is log10(lmax + 1) / divider, which is 1.
    const double lw = Y / m_dLogAverage * exposure;
    const double ld =
        std::log(lw + 1.) / std::log(2. + 8. * std::pow(lw / lmax, exponent)) / divider;
    const double x = p[1], y = p[2];
    double X, Z;
    // The test keeps y, the divisor, away from zero for black pixels.
    if (ld > 1e-6 && x > 1e-6 && y > 1e-6) {
      X = x * ld / y;
      Z = (1. - x - y) * ld / y;
    } else {
      X = Z = 1e-6;
    }
    // Back from XYZ to RGB. The results can fall outside 0 to 1, so they are clamped before the
    // bytes are stored.
    const double r = 2.5651 * X - 1.1665 * ld - 0.3986 * Z;
    const double g = -1.0217 * X + 1.9777 * ld + 0.0439 * Z;
    const double bl = 0.0753 * X - 0.2543 * ld + 1.1892 * Z;
    const double rgb[3] = {r, g, bl};
    for (int c = 0; c < 3; c++) {
      const double s = rgb[c];
      m_Bytes[3 * k + c] = s >= 1. ? 255 : (s <= 0. ? 0 : uint8_t(s * 255.));
    }
  }
  FromBytes(image);
  return true;
}
