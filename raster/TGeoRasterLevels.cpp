// Automatic levels of a raster's display context, from the histogram of a reduced
// read of the whole image.
#include <algorithm>
#include <cmath>

#include "TGeoRaster.h"

namespace {}  // namespace

uint32_t TGeoRaster::LevelFactor(uint32_t w, uint32_t h) {
  uint32_t f;
  if (w <= 8000)
    f = h <= 8000 ? 8 : (h <= 16000 ? 16 : 32);
  else if (w <= 16000)
    f = h <= 16000 ? 16 : 32;
  else
    f = 32;
  // A small image is read less reduced, so that it still gives one pixel or more.
  while (f > 1 && (w / f == 0 || h / f == 0)) f /= 2;
  return f;
}

namespace {

// Histogram of 256 fractions of sample `sample` of each pixel (the mean of the
// samples when sample is negative) inside the margin of a tenth of the smaller side.
void Histogram(const uint8_t* area, uint32_t w, uint32_t h, uint32_t pixelBytes, int sample,
               double* histo) {
  std::fill(histo, histo + 256, 0.);
  const uint32_t m = std::min(w, h) / 10;
  for (uint32_t y = m; y + m < h; y++) {
    const uint8_t* row = area + size_t(y) * w * pixelBytes;
    for (uint32_t x = m; x + m < w; x++) {
      const uint8_t* p = row + size_t(x) * pixelBytes;
      uint32_t v;
      if (sample >= 0) {
        v = p[sample];
      } else {
        uint32_t sum = 0;
        for (uint32_t k = 0; k < pixelBytes; k++) sum += p[k];
        v = sum / pixelBytes;
      }
      histo[v] += 1.;
    }
  }
  const double n = double(h - 2 * m) * double(w - 2 * m);
  if (n > 0.)
    for (int i = 0; i < 256; i++) histo[i] /= n;
}

}  // namespace

void TGeoRaster::Levels(const double* histo, double ratio, double* gamma, uint8_t* low,
                        uint8_t* high) {
  int lo = 255, hi = 0;
  double sum = 0.;
  for (int i = 0; i < 256; i++) {
    sum += histo[i];
    if (sum > ratio) {
      lo = i;
      break;
    }
  }
  sum = 0.;
  for (int i = 255; i >= 0; i--) {
    sum += histo[i];
    if (sum > ratio) {
      hi = i;
      break;
    }
  }
  double g = 1.0;
  if (lo <= 254) {
    sum = 0.;
    for (int k = lo; k <= 254; k++) {
      sum += histo[k];
      if (sum > 0.5) {
        // Equal levels are settled below: no division by their zero difference.
        g = hi != lo ? double(k - lo) / double(hi - lo) : 0.5;
        if (g < 0.1) g = 0.1;
        break;
      }
    }
  }
  if (lo == hi) {
    g = 0.5;
    lo = 0;
    hi = 255;
  }
  *gamma = g;
  *low = uint8_t(lo);
  *high = uint8_t(hi);
}

bool TGeoRaster::ReadForLevels(double ratio, std::vector<uint8_t>& area, uint32_t* w, uint32_t* h) {
  if (!(ratio >= 0. && ratio < 1.)) return false;
  if (!CreateContext() || !OpenImage()) return false;
  if (m_nWidth == 0 || m_nHeight == 0 || m_nNbByteOut == 0) return false;
  const uint32_t f = LevelFactor(m_nWidth, m_nHeight);
  *w = m_nWidth / f;
  *h = m_nHeight / f;
  try {
    area.assign(size_t(*w) * *h * m_nNbByteOut, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  SetFacadeChannels();
  const bool ok = f == 1 ? m_Image.GetArea(0, 0, m_nWidth, m_nHeight, area.data())
                         : m_Image.GetZoomArea(0, 0, m_nWidth, m_nHeight, area.data(), f);
  // Levels from a buffer that was not read would be noise: keep the present ones.
  if (!ok) ReleaseImage();
  return ok;
}

bool TGeoRaster::ApplyLevels(double ratio, bool perChannel) {
  auto lock = Lock();
  std::vector<uint8_t> area;
  uint32_t w = 0, h = 0;
  if (!ReadForLevels(ratio, area, &w, &h)) return false;
  // The grey mean of each pixel gives every channel the same levels; per channel,
  // each sample of the display form gives its own.
  const uint16_t histograms =
      perChannel ? std::min<uint16_t>(m_Context->NbChannel(), m_nNbByteOut) : 1;
  for (uint16_t k = 0; k < histograms; k++) {
    double histo[256];
    Histogram(area.data(), w, h, m_nNbByteOut, perChannel ? int(k) : -1, histo);
    double gamma;
    uint8_t low, high;
    Levels(histo, ratio, &gamma, &low, &high);
    if (perChannel) {
      m_Context->SetGamma(k, gamma, low, high);
    } else {
      for (uint16_t c = 0; c < m_Context->NbChannel(); c++)
        m_Context->SetGamma(c, gamma, low, high);
    }
  }
  m_Context->Active = true;
  ReleaseImage();
  return true;
}

bool TGeoRaster::AutoLevel(double ratio) { return ApplyLevels(ratio, false); }

bool TGeoRaster::AutoLevelChannels(double ratio) { return ApplyLevels(ratio, true); }
