/*
 * Keeps the display stretch of each channel in step with its 256-entry lookup table, and holds
 * 256-value histograms beside it. In both classes SetNbChannel comes first: it sizes the vectors
 * that the other methods index and drops what was set before, palette included. SetGamma then
 * rewrites a channel's parameters and table together. A channel past the count is refused before
 * anything is written.
 */
#include "XGeoRasterContext.h"

#include <cmath>
#include <cstring>
#include <new>
#include <ostream>

XGeoRasterContext::~XGeoRasterContext() { Clear(); }

void XGeoRasterContext::Clear() {
  m_Gamma.clear();
  m_Min.clear();
  m_Max.clear();
  m_Lut.clear();
  m_Gamma.shrink_to_fit();
  m_Min.shrink_to_fit();
  m_Max.shrink_to_fit();
  m_Lut.shrink_to_fit();
  m_Palette.reset();
  m_nNbChannel = 0;
  Active = false;
  ComposeOr = false;
  RankOn = false;
  RankRadius = 10;
  RankPercent = 50;
  MagnitudeOn = false;
  DirectionOn = false;
  ChannelMap[0] = 0;
  ChannelMap[1] = 1;
  ChannelMap[2] = 2;
}

void XGeoRasterContext::Identity(uint16_t channel) {
  for (int i = 0; i < 256; i++) m_Lut[channel][size_t(i)] = uint8_t(i);
}

bool XGeoRasterContext::SetNbChannel(uint16_t n) {
  Clear();
  if (n == 0) return true;
  try {
    m_Gamma.assign(n, 1.0);
    m_Min.assign(n, 0);
    m_Max.assign(n, 255);
    m_Lut.resize(n);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  // Set only once all four vectors hold n entries, since the other methods test channels against
  // this count; after a failed allocation it stays 0.
  m_nNbChannel = n;
  for (uint16_t c = 0; c < n; c++) Identity(c);
  return true;
}

bool XGeoRasterContext::SetGamma(uint16_t channel, double gamma, uint8_t min, uint8_t max) {
  if (channel >= m_nNbChannel) return false;
  m_Gamma[channel] = gamma;
  m_Min[channel] = min;
  m_Max[channel] = max;
  std::array<uint8_t, 256>& lut = m_Lut[channel];
  // The order settles the degenerate ranges: max 0 gives all 0 even with min 255, then min 255
  // gives all 255, then any other min at or above max gives 0. The last branch is left with max -
  // min of at least 1.
  if (max == 0) {
    lut.fill(0);
  } else if (min == 255) {
    lut.fill(255);
  } else if (min >= max) {
    lut.fill(0);
  } else {
    for (int i = 0; i < 256; i++) {
      if (i < min) {
        lut[size_t(i)] = 0;
      } else if (i >= max) {
        lut[size_t(i)] = 255;
      } else {
        // With min 50, max 150 and gamma 2, entry 100 gives 255 x 0.5^2 = 63.75, stored as 63.
        double v = 255. * std::pow(double(i - min) / double(max - min), gamma);
        if (std::isnan(v)) v = 0.;
        v = std::min(255., std::max(0., v));
        lut[size_t(i)] = uint8_t(v);
      }
    }
  }
  return true;
}

bool XGeoRasterContext::GetChannelInfo(uint16_t channel, double* gamma, uint8_t* min, uint8_t* max,
                                       uint8_t** lut) {
  if (channel >= m_nNbChannel) return false;
  if (gamma) *gamma = m_Gamma[channel];
  if (min) *min = m_Min[channel];
  if (max) *max = m_Max[channel];
  // Points into the context's own table, so it goes stale once SetNbChannel or Clear runs.
  if (lut) *lut = m_Lut[channel].data();
  return true;
}

uint8_t* XGeoRasterContext::Lut(uint16_t channel) {
  return channel < m_nNbChannel ? m_Lut[channel].data() : nullptr;
}

bool XGeoRasterContext::NeedsLut() const {
  for (uint16_t c = 0; c < m_nNbChannel; c++)
    if (m_Min[c] != 0 || m_Max[c] != 255 || m_Gamma[c] != 1.0) return true;
  return false;
}

void XGeoRasterContext::SetPalette(const uint8_t* rgb) {
  if (!rgb) {
    m_Palette.reset();
    return;
  }
  // An existing block is reused, so a pointer from Palette() stays valid and sees the new colours.
  if (!m_Palette) m_Palette.reset(new uint8_t[768]);
  std::memcpy(m_Palette.get(), rgb, 768);
}

void XGeoRasterContext::CopyFirstChannel(const XGeoRasterContext* from) {
  if (!from || m_nNbChannel == 0) return;
  // A source without channels still hands over its filter settings, while channel 0 here becomes
  // the identity.
  if (from->m_nNbChannel > 0) {
    m_Gamma[0] = from->m_Gamma[0];
    m_Min[0] = from->m_Min[0];
    m_Max[0] = from->m_Max[0];
    m_Lut[0] = from->m_Lut[0];
  } else {
    m_Gamma[0] = 1.0;
    m_Min[0] = 0;
    m_Max[0] = 255;
    Identity(0);
  }
  RankOn = from->RankOn;
  RankRadius = from->RankRadius;
  RankPercent = from->RankPercent;
  KernelOn = from->KernelOn;
  KernelDivisor = from->KernelDivisor;
  std::memcpy(Kernel, from->Kernel, sizeof(Kernel));
  MagnitudeOn = from->MagnitudeOn;
  DirectionOn = from->DirectionOn;
}

XGeoRasterHisto::~XGeoRasterHisto() = default;

void XGeoRasterHisto::Clear() {
  m_Values.clear();
  m_Values.shrink_to_fit();
}

bool XGeoRasterHisto::SetNbChannel(uint16_t n) {
  Clear();
  try {
    // New arrays start as zeros, so Stat returns false for a channel until it is filled.
    m_Values.resize(n);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  return true;
}

bool XGeoRasterHisto::SetChannel(uint16_t channel, const double* values) {
  if (channel >= m_Values.size() || !values) return false;
  std::memcpy(m_Values[channel].data(), values, 256 * sizeof(double));
  return true;
}

bool XGeoRasterHisto::Stat(uint16_t channel, uint16_t* first, uint16_t* last, uint16_t* nbStrong,
                           uint16_t* nbWeak, uint16_t* longestWeakRun, double* endRatio,
                           double threshold) const {
  if (channel >= m_Values.size()) return false;
  const std::array<double, 256>& bins = m_Values[channel];
  // An all-zero channel leaves lo at 255 and hi at 0, which hi < lo refuses. The upward scan may
  // stop before bin 255 because lo already holds it.
  uint16_t lo = 255, hi = 0;
  for (uint16_t i = 0; i < 255; i++)
    if (bins[i] != 0.) {
      lo = i;
      break;
    }
  for (int i = 255; i >= 0; i--)
    if (bins[size_t(i)] != 0.) {
      hi = uint16_t(i);
      break;
    }
  double total = 0.;
  for (double v : bins) total += v;
  if (hi < lo) return false;
  uint16_t strong = 0, weak = 0, run = 0, longest = 0;
  for (uint16_t i = lo; i <= hi; i++) {
    if (bins[i] > threshold * total) {
      strong++;
      // With threshold 0.1, the bins 0.5, 0, 0, 0.5 give two strong, two weak and a longest run of
      // 2.
      if (run > longest) longest = run;
      run = 0;
    } else {
      weak++;
      run++;
    }
  }
  if (first) *first = lo;
  if (last) *last = hi;
  if (nbStrong) *nbStrong = strong;
  if (nbWeak) *nbWeak = weak;
  if (longestWeakRun) *longestWeakRun = longest;
  if (endRatio && total != 0.) *endRatio = std::max(bins[lo] / total, bins[hi] / total);
  return true;
}

bool XGeoRasterHisto::Write(uint16_t channel, std::ostream& out) const {
  if (channel >= m_Values.size()) return false;
  for (double v : m_Values[channel]) out << int64_t(std::floor(v * 1000. + 0.5)) << '\t';
  return bool(out);
}
