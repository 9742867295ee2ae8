// How a raster layer's 8-bit display form is changed before it is drawn: per channel a
// stretch between a minimum and a maximum with a gamma exponent, applied through
// 256-entry lookup tables; optional filters (rank, 3 x 3 kernel, gradient magnitude
// or direction); an OR composition; and the channel map and 256-colour palette handed
// to the image facade. Also the per-channel histograms of a raster.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

class XGeoRasterContext {
 public:
  XGeoRasterContext() = default;
  virtual ~XGeoRasterContext();
  // The palette is owned: a context is never copied.
  XGeoRasterContext(const XGeoRasterContext&) = delete;
  XGeoRasterContext& operator=(const XGeoRasterContext&) = delete;

  // Frees the channels and the palette and resets the flags; the kernel settings stay.
  void Clear();
  // Clear, then n channels of gamma 1, minimum 0, maximum 255 and identity tables.
  // False, the context cleared, when memory is short.
  bool SetNbChannel(uint16_t n);
  uint16_t NbChannel() const { return m_nNbChannel; }
  // Stores the stretch of a channel and rebuilds its table; false for a channel past
  // the count. An entry whose value is not a number gives 0, and every entry is
  // clamped to 0..255 before truncation, so that any gamma gives a defined table.
  bool SetGamma(uint16_t channel, double gamma, uint8_t min, uint8_t max);
  bool GetChannelInfo(uint16_t channel, double* gamma, uint8_t* min, uint8_t* max, uint8_t** lut);
  // The channel's table; null for a channel past the count.
  uint8_t* Lut(uint16_t channel);
  // Whether some channel differs from the identity (min 0, max 255, gamma 1).
  bool NeedsLut() const;
  // Copies 768 bytes (256 red, green, blue triples); null frees the palette.
  void SetPalette(const uint8_t* rgb);
  const uint8_t* Palette() const { return m_Palette.get(); }
  // Channel 0 and the filter settings of another context (the palette, the channel
  // map, the composition and the active flag are not copied). Nothing when from is
  // null or this context has no channel.
  void CopyFirstChannel(const XGeoRasterContext* from);

  bool Active = false;                              // applied by the drawing
  bool RankOn = false;                              // rank filter
  uint16_t RankRadius = 10;                         // half size of its window
  uint16_t RankPercent = 50;                        // rank in percent (50: the median)
  bool KernelOn = false;                            // 3 x 3 kernel
  int32_t KernelDivisor = 1;                        // 0 counts as 1
  int32_t Kernel[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};  // row by row from the upper left
  bool ComposeOr = false;                           // drawn with an OR of source and destination
  bool MagnitudeOn = false;                         // samples become the gradient magnitude
  bool DirectionOn = false;                         // samples become the gradient direction
  uint8_t ChannelMap[3] = {0, 1, 2};                // samples shown as red, green, blue

 private:
  void Identity(uint16_t channel);

  uint16_t m_nNbChannel = 0;
  std::vector<double> m_Gamma;
  std::vector<uint8_t> m_Min;
  std::vector<uint8_t> m_Max;
  std::vector<std::array<uint8_t, 256>> m_Lut;
  std::unique_ptr<uint8_t[]> m_Palette;
};

// Per-channel histograms of 256 values (fractions or counts, as their user fills them).
class XGeoRasterHisto {
 public:
  XGeoRasterHisto() = default;
  virtual ~XGeoRasterHisto();

  void Clear();
  // n channels of 256 values; false, cleared, when memory is short.
  bool SetNbChannel(uint16_t n);
  uint16_t NbChannel() const { return uint16_t(m_Values.size()); }
  // Copies 256 values into the channel; false for a channel past the count.
  bool SetChannel(uint16_t channel, const double* values);
  // Over the bins from the first to the last non-zero one: the bins above
  // threshold x total are strong, the others weak; the longest run of weak bins that
  // a strong bin ends; the larger share of the two end bins. False when the channel
  // is missing or empty.
  bool Stat(uint16_t channel, uint16_t* first, uint16_t* last, uint16_t* nbStrong, uint16_t* nbWeak,
            uint16_t* longestWeakRun, double* endRatio, double threshold) const;
  // The 256 values times 1000, rounded half up, each followed by a tab.
  bool Write(uint16_t channel, std::ostream& out) const;

 private:
  std::vector<std::array<double, 256>> m_Values;
};
