/*
 * Serves pixel rectangles from a TIFF stored in tiles. GetArea and GetZoomArea work out which
 * tiles they need and pass them, one row of tiles at a time, to Fetch, which takes what the cache
 * has and loads the rest through LoadTile, in parallel when there is enough to decode. The pixels
 * are then copied from the tiles into the caller's packed buffer. SetReader must succeed first,
 * since it sets the tile size and grid used by all the index arithmetic.
 */
#include <algorithm>
#include <cstring>
#include <locale>
#include <sstream>
#include <vector>

#include "XTiffImage.h"
#include "XTiffReader.h"

XTiffTileImage::~XTiffTileImage() = default;

bool XTiffTileImage::SetReader(const XBaseTiffReader* reader) {
  if (!reader || reader->TileWidth() == 0 || reader->TileLength() == 0) return false;
  if (!Setup(*reader, true, reader->TileWidth(), reader->TileLength())) return false;
  // Partial tiles at the edges count: a width of 1000 with tiles of 256 gives 4 across.
  m_nTilesAcross = uint32_t(Ceil(Width, m_nBlockWidth));
  m_nTilesDown = uint32_t(Ceil(Height, m_nBlockHeight));
  // Tiles are always decoded whole, so one beyond the block limit makes the image unusable here.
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
  // TIFF pads edge tiles to full size, so the bottom row also loads m_nBlockHeight rows, and the
  // copy loops can use the tile width as stride everywhere.
  return m_Cache.Get(XBlockKey{m_nId, 0, k}, [&] { return LoadBlock(file, k, m_nBlockHeight); });
}

// Fills `blocks` in the order of `tiles`, which callers rely on to pair them by position. Returns
// false if even one tile could not be loaded.
bool XTiffTileImage::Fetch(XFile* file, const std::vector<uint64_t>& tiles,
                           std::vector<XBlockRef>& blocks) {
  blocks.assign(tiles.size(), nullptr);
  std::vector<size_t> missing;
  for (size_t i = 0; i < tiles.size(); i++)
    if (!(blocks[i] = m_Cache.Find(XBlockKey{m_nId, 0, tiles[i]}))) missing.push_back(i);
  // Below this amount of decoded data the missing tiles are loaded with a single thread.
  const bool large = missing.size() * m_nBlockBytes >= kXParallelBytes;
  XParallelFor(missing.size(), large ? m_Cache.DecodeThreads() : 1, [&](size_t i) {
    const uint64_t k = tiles[missing[i]];
    // Each task writes its own element of a vector that is already sized, so the tasks need no
    // lock between them.
    blocks[missing[i]] = LoadTile(file, uint32_t(k % m_nTilesAcross), uint32_t(k / m_nTilesAcross));
  });
  for (const XBlockRef& block : blocks)
    if (!block) return false;
  return true;
}

bool XTiffTileImage::GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                             uint8_t* area) {
  if (!area || !Inside(x, y, w, h) || m_nBlockWidth == 0 || m_nBlockHeight == 0) return false;
  // Must come before the `- 1` below, which would wrap for an empty area at the origin.
  if (w == 0 || h == 0) return true;
  const size_t pb = m_nBytesPerPixel;
  const uint32_t tw = m_nBlockWidth, th = m_nBlockHeight;
  // For y = 200, h = 100 and tiles of 256 rows, the tile rows run from 0 to 299 / 256 = 1.
  const uint32_t firstRow = y / th, lastRow = uint32_t((uint64_t(y) + h - 1) / th);
  const uint32_t firstCol = x / tw, lastCol = uint32_t((uint64_t(x) + w - 1) / tw);
  // A row of tiles at a time: its missing tiles decode side by side, and no more than
  // a row of tiles is held beyond the cache's budget.
  std::vector<uint64_t> tiles;
  std::vector<XBlockRef> blocks;
  for (uint32_t tr = firstRow; tr <= lastRow; tr++) {
    tiles.clear();
    for (uint32_t tc = firstCol; tc <= lastCol; tc++)
      tiles.push_back(uint64_t(tr) * m_nTilesAcross + tc);
    if (!Fetch(file, tiles, blocks)) return false;
    size_t n = 0;
    const uint64_t top = uint64_t(tr) * th;
    // Clips the area to this tile row. In that example, tile row 0 gives image rows 200 to 255 and
    // tile row 1 gives 256 to 299.
    const uint64_t r0 = std::max<uint64_t>(y, top),
                   r1 = std::min<uint64_t>(uint64_t(y) + h, top + th);
    for (uint32_t tc = firstCol; tc <= lastCol; tc++) {
      const uint8_t* tile = blocks[n++]->Data();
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

// Keeps every factor-th row and column, starting at (x, y), and loads only tiles that hold a kept
// pixel.
bool XTiffTileImage::GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                 uint8_t* area, uint32_t factor) {
  if (factor == 0) return false;
  if (factor == 1) return GetArea(file, x, y, w, h, area);
  if (!area || !Inside(x, y, w, h) || m_nBlockWidth == 0 || m_nBlockHeight == 0) return false;
  const uint64_t outW = w / factor, outH = h / factor;
  // outH - 1 and outW - 1 are used below and would wrap at zero.
  if (outW == 0 || outH == 0) return true;
  const size_t pb = m_nBytesPerPixel;
  const uint64_t tw = m_nBlockWidth, th = m_nBlockHeight, f = factor;
  // Last sampled row and column, not the last of the area: tiles holding only the dropped
  // remainder are left out.
  const uint64_t lastRow = y + (outH - 1) * f, lastCol = x + (outW - 1) * f;
  // The tiles that hold sampled pixels, with the output rows and columns they give.
  struct Part {
    uint64_t tile, top, left, i0, i1, j0, j1;
  };
  std::vector<Part> parts;
  for (uint64_t tr = y / th; tr <= lastRow / th; tr++) {
    const uint64_t top = tr * th;
    // First output row at or below the tile's top, rounded up. With y = 0, f = 100 and tiles of
    // 256 rows, tile row 1 gives i0 = 355 / 100 = 3 and i1 = 511 / 100 = 5, that is image rows
    // 300, 400 and 500.
    const uint64_t i0 = top > y ? (top - y + f - 1) / f : 0;
    const uint64_t i1 = std::min(outH - 1, (top + th - 1 - y) / f);
    // When the factor exceeds the tile size, a tile can fall between two samples. With f = 600,
    // tile row 1 has i0 = 1 and i1 = 0.
    if (i0 > i1) continue;
    for (uint64_t tc = x / tw; tc <= lastCol / tw; tc++) {
      const uint64_t left = tc * tw;
      const uint64_t j0 = left > x ? (left - x + f - 1) / f : 0;
      const uint64_t j1 = std::min(outW - 1, (left + tw - 1 - x) / f);
      if (j0 > j1) continue;
      if (tc >= m_nTilesAcross || tr >= m_nTilesDown) return false;
      parts.push_back({tr * m_nTilesAcross + tc, top, left, i0, i1, j0, j1});
    }
  }
  // A row of tiles at a time, as GetArea.
  std::vector<uint64_t> tiles;
  std::vector<XBlockRef> blocks;
  for (size_t first = 0; first < parts.size();) {
    // Parts were added one tile row after another, so those with the same `top` are adjacent.
    size_t end = first;
    tiles.clear();
    while (end < parts.size() && parts[end].top == parts[first].top)
      tiles.push_back(parts[end++].tile);
    if (!Fetch(file, tiles, blocks)) return false;
    for (size_t n = first; n < end; n++) {
      const Part& p = parts[n];
      const uint8_t* tile = blocks[n - first]->Data();
      for (uint64_t i = p.i0; i <= p.i1; i++) {
        const uint8_t* src = tile + (y + i * f - p.top) * tw * pb;
        uint8_t* dst = area + i * outW * pb;
        for (uint64_t j = p.j0; j <= p.j1; j++)
          std::memcpy(dst + j * pb, src + (x + j * f - p.left) * pb, pb);
      }
    }
    first = end;
  }
  return true;
}
