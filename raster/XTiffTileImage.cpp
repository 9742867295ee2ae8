#include <algorithm>
#include <cstring>
#include <locale>
#include <sstream>

#include "XTiffImage.h"
#include "XTiffReader.h"

XTiffTileImage::~XTiffTileImage() = default;

bool XTiffTileImage::SetReader(const XBaseTiffReader* reader) {
  if (!reader || reader->TileWidth() == 0 || reader->TileLength() == 0) return false;
  if (!Setup(*reader, true, reader->TileWidth(), reader->TileLength())) return false;
  m_nTilesAcross = uint32_t(Ceil(Width, m_nBlockWidth));
  m_nTilesDown = uint32_t(Ceil(Height, m_nBlockHeight));
  return m_nBlockBytes <= m_nBlockLimit;
}

std::string XTiffTileImage::GetInfo() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << XBaseImage::GetInfo() << "Nb Tiles:" << m_nBlockCount << ";TileW:" << m_nBlockWidth
      << ";TileH:" << m_nBlockHeight << ";" << InfoTail();
  return out.str();
}

XBlockRef XTiffTileImage::LoadTile(XFile* file, uint32_t col, uint32_t row) {
  if (col >= m_nTilesAcross || row >= m_nTilesDown) return nullptr;
  const uint32_t k = col + row * m_nTilesAcross;
  return m_Cache.Get(XBlockKey{m_nId, 0, k}, [&] { return LoadBlock(file, k, m_nBlockHeight); });
}

bool XTiffTileImage::GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                             uint8_t* area) {
  if (!area || !Inside(x, y, w, h) || m_nBlockWidth == 0 || m_nBlockHeight == 0) return false;
  if (w == 0 || h == 0) return true;
  const size_t pb = m_nBytesPerPixel;
  const uint32_t tw = m_nBlockWidth, th = m_nBlockHeight;
  for (uint32_t tr = y / th; tr <= (uint64_t(y) + h - 1) / th; tr++) {
    const uint64_t top = uint64_t(tr) * th;
    const uint64_t r0 = std::max<uint64_t>(y, top),
                   r1 = std::min<uint64_t>(uint64_t(y) + h, top + th);
    for (uint32_t tc = x / tw; tc <= (uint64_t(x) + w - 1) / tw; tc++) {
      const XBlockRef block = LoadTile(file, tc, tr);
      if (!block) return false;
      const uint8_t* tile = block->Data();
      const uint64_t left = uint64_t(tc) * tw;
      const uint64_t c0 = std::max<uint64_t>(x, left),
                     c1 = std::min<uint64_t>(uint64_t(x) + w, left + tw);
      for (uint64_t r = r0; r < r1; r++)
        std::memcpy(area + ((r - y) * w + (c0 - x)) * pb,
                    tile + ((r - top) * tw + (c0 - left)) * pb, size_t(c1 - c0) * pb);
    }
  }
  return true;
}

bool XTiffTileImage::GetLine(XFile* file, uint32_t row, uint8_t* line) {
  return GetArea(file, 0, row, Width, 1, line);
}

bool XTiffTileImage::GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                 uint8_t* area, uint32_t factor) {
  if (factor == 0) return false;
  if (factor == 1) return GetArea(file, x, y, w, h, area);
  if (!area || !Inside(x, y, w, h) || m_nBlockWidth == 0 || m_nBlockHeight == 0) return false;
  const uint64_t outW = w / factor, outH = h / factor;
  if (outW == 0 || outH == 0) return true;
  const size_t pb = m_nBytesPerPixel;
  const uint64_t tw = m_nBlockWidth, th = m_nBlockHeight, f = factor;
  const uint64_t lastRow = y + (outH - 1) * f, lastCol = x + (outW - 1) * f;
  for (uint64_t tr = y / th; tr <= lastRow / th; tr++) {
    // Output rows whose source row lies in this tile row.
    const uint64_t top = tr * th;
    const uint64_t i0 = top > y ? (top - y + f - 1) / f : 0;
    const uint64_t i1 = std::min(outH - 1, (top + th - 1 - y) / f);
    if (i0 > i1) continue;
    for (uint64_t tc = x / tw; tc <= lastCol / tw; tc++) {
      const uint64_t left = tc * tw;
      const uint64_t j0 = left > x ? (left - x + f - 1) / f : 0;
      const uint64_t j1 = std::min(outW - 1, (left + tw - 1 - x) / f);
      if (j0 > j1) continue;
      const XBlockRef block = LoadTile(file, uint32_t(tc), uint32_t(tr));
      if (!block) return false;
      const uint8_t* tile = block->Data();
      for (uint64_t i = i0; i <= i1; i++) {
        const uint8_t* src = tile + (y + i * f - top) * tw * pb;
        uint8_t* dst = area + i * outW * pb;
        for (uint64_t j = j0; j <= j1; j++)
          std::memcpy(dst + j * pb, src + (x + j * f - left) * pb, pb);
      }
    }
  }
  return true;
}
