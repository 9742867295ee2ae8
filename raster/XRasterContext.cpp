#include "XRasterContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

XRasterContext::~XRasterContext() = default;

namespace {

// 255 x ratio^gamma rounded half up, clamped to the byte range. A ratio of 0 with a
// negative gamma gives infinity, and a gamma that is not a number gives NaN: the first
// becomes 255, the second 0, so that every entry is defined.
uint8_t Entry(double ratio, double gamma) {
  const double v = std::pow(ratio, gamma) * 255.0;
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return uint8_t(std::floor(v + 0.5));
}

}  // namespace

bool XRasterContext::Set(uint32_t min, uint32_t max, double gamma, uint16_t nbByte) {
  if (nbByte < 1 || nbByte > 3) return false;
  if (m_Lut && min == m_nMin && max == m_nMax && gamma == m_dGamma && nbByte == m_nNbByte)
    return true;
  const size_t size = size_t(1) << (8 * nbByte);
  std::unique_ptr<uint8_t[]> lut(new (std::nothrow) uint8_t[size]);
  if (!lut) return false;

  // Below min: 0; above max: 255; between, the gamma curve over max (not max - min).
  const size_t first = std::min<size_t>(min, size);
  std::memset(lut.get(), 0, first);
  const size_t last = std::min<size_t>(size_t(max) + 1, size);  // first index above max
  for (size_t i = first; i < last; i++)
    lut[i] = max == 0 ? Entry(0.0, gamma) : Entry(double(i - min) / double(max), gamma);
  const size_t top = std::max(first, last);  // min above max: 255 from min on
  std::memset(lut.get() + top, 255, size - top);

  m_nMin = min;
  m_nMax = max;
  m_dGamma = gamma;
  m_nNbByte = nbByte;
  m_Lut = std::move(lut);
  return true;
}

bool XRasterContext::operator==(const XRasterContext& other) const {
  return m_dGamma == other.m_dGamma && m_nMin == other.m_nMin && m_nMax == other.m_nMax;
}
