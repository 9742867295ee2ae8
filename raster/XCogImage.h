// Reader of tiled TIFF and BigTIFF files that carry their own reduced-resolution
// copies (overviews) as further IFDs, as cloud-optimised GeoTIFF files do. One tile
// image per level, the full resolution first; a reduced read is answered from the
// level closest to the asked reduction, so a zoomed-out view reads few tiles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "XBaseImage.h"

class XBaseTiffReader;
class XTiffTileImage;

class XCogImage : public XBaseImage {
 public:
  XCogImage();
  ~XCogImage() override;

  uint32_t BlockHeight() override;
  std::string Format() override { return "COG"; }
  // Base text, "Nb Images:n;", then the text of every level.
  std::string GetInfo() override;
  void SetChannels(const uint8_t* channels) override;
  bool GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) override;
  bool GetLine(XFile* file, uint32_t row, uint8_t* line) override;
  bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                   uint32_t factor) override;

  // Builds the levels from the file; false (the image cleared) for a file that is
  // not TIFF or BigTIFF, has a single IFD or whose first IFD is not tiled.
  virtual bool Open(XFile* file);
  // Forgets everything: sizes, colour map (not owned), levels and reader.
  virtual void Clear();

  uint32_t NbLevel() const { return uint32_t(m_Levels.size()); }
  uint32_t Factor(uint32_t level) const { return level < m_Factors.size() ? m_Factors[level] : 0; }

 private:
  // The level for a factor: the first of that factor, else the last one below it.
  XTiffTileImage* Level(uint32_t factor, uint32_t* levelFactor);

  std::unique_ptr<XBaseTiffReader> m_Reader;
  std::vector<std::unique_ptr<XTiffTileImage>> m_Levels;
  std::vector<uint32_t> m_Factors;
};
