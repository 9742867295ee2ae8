// A display setting for images of one to three bytes per sample: a minimum, a maximum
// and a gamma exponent, with the lookup table that maps every possible sample value
// (256^n entries for n bytes) to an 8-bit display value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class XRasterContext {
 public:
  XRasterContext() = default;
  virtual ~XRasterContext();
  // The table is owned: a context is never copied.
  XRasterContext(const XRasterContext&) = delete;
  XRasterContext& operator=(const XRasterContext&) = delete;

  // Rebuilds the table for samples of nbByte bytes (1 to 3): 0 below min, 255 above
  // max, else 255 x ((i - min) / max)^gamma rounded half up and clamped to 0..255 (the
  // ratio is 0 when max is 0). True at once, the table kept, when the four values equal
  // the current ones. False, the context unchanged, for another byte count or when the
  // table cannot be allocated.
  bool Set(uint32_t min, uint32_t max, double gamma, uint16_t nbByte);

  // Gamma, min and max are compared; the byte count is not.
  bool operator==(const XRasterContext& other) const;
  bool operator!=(const XRasterContext& other) const { return !(*this == other); }

  uint32_t Min() const { return m_nMin; }
  uint32_t Max() const { return m_nMax; }
  double Gamma() const { return m_dGamma; }
  uint16_t NbByte() const { return m_nNbByte; }
  // The table (null before the first successful Set) and its number of entries.
  const uint8_t* Lut() const { return m_Lut.get(); }
  size_t LutSize() const { return m_Lut ? size_t(1) << (8 * m_nNbByte) : 0; }

 private:
  uint32_t m_nMin = 0;
  uint32_t m_nMax = 255;
  double m_dGamma = 1.0;
  uint16_t m_nNbByte = 0;
  std::unique_ptr<uint8_t[]> m_Lut;
};
