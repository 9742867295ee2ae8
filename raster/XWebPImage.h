// Reader of WebP files through libwebp. The whole file stays in memory for the
// image's life. Full-resolution reads (areas, rows, statistics) copy from the decoded
// picture, kept in the shared block cache under the image's key while the picture
// fits in half the cache's budget (a larger one is decoded with cropping for every
// read); reduced reads decode with cropping and scaling straight into the caller's
// buffer. Three 8-bit samples (R, G, B); a WebP file carries no georeference (Gsd 0).
// The XFile arguments are not used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XBaseImage.h"
#include "XBlockCache.h"

class XWebPImage : public XBaseImage {
 public:
  explicit XWebPImage(const char* path);

  ~XWebPImage() override;

  bool IsOpened() const { return m_bOpened; }
  std::string Format() override { return "WEBP"; }
  bool GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) override;
  bool GetLine(XFile* file, uint32_t row, uint8_t* line) override;
  bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                   uint32_t factor) override;

  // Decodes the window (x, y, w, h) into outW x outH pixels: w x h when factor is
  // below 2, else scaled.
  virtual bool DecodeArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                          uint32_t factor, uint32_t outW, uint32_t outH);

 private:
  bool Decode(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out, uint32_t outW,
              uint32_t outH, bool scale);
  // The decoded picture from the cache (decoded on the first call), or null when it
  // is too large to keep or does not decode.
  XBlockRef Picture();

  bool m_bOpened = false;
  XBlockCache& m_Cache;
  uint64_t m_nKey = 0;
  std::vector<uint8_t> m_Data;
};
