// Geometry of one tile of a code-stream: its tile-components, resolutions, subbands,
// precincts and code-blocks, laid out on the reference grid from the image and tile
// origins as the tile's coding parameters give them.
//
// Coordinates are those of the JPEG 2000 core coding system: a tile-component spans
// [ceil(tx0 / dx), ceil(tx1 / dx)); resolution r of a component with NL levels
// spans the tile-component divided by 2^(NL - r), rounded up; a subband of
// decomposition level n and horizontal and vertical offsets (ox, oy) spans
// [ceil((tcx0 - 2^(n-1) ox) / 2^n), ...). Precincts partition each resolution on a
// grid of 2^PPx x 2^PPy anchored at 0 (half that in the subbands above the lowest
// resolution); code-blocks partition each subband on a grid anchored at 0 whose size
// never exceeds the precinct's.
#pragma once

#include <cstdint>
#include <vector>

#include "XJ2kCodestream.h"
#include "XJ2kMessage.h"

struct XJ2kRect {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  int64_t Width() const { return x1 - x0; }
  int64_t Height() const { return y1 - y0; }
};

// Subband orientations, as the subband index within a resolution gives them.
enum : uint8_t { kJ2kLL = 0, kJ2kHL = 1, kJ2kLH = 2, kJ2kHH = 3 };

struct XJ2kBandGeom {
  uint8_t orient = kJ2kLL;
  XJ2kRect rect;               // in subband coordinates
  uint32_t bx = 6, by = 6;     // code-block exponents
  int64_t gx0 = 0, gy0 = 0;    // grid position of the first code-block
  uint32_t nbx = 0, nby = 0;   // code-blocks across and down
  uint32_t magnitudeBits = 0;  // of the subband's quantization
  uint32_t quantIndex = 0;     // subband index in code-stream order

  uint64_t Blocks() const { return uint64_t(nbx) * nby; }
  // The area of code-block (i, j) of the subband's range (column i, row j).
  XJ2kRect Block(uint32_t i, uint32_t j) const;
};

struct XJ2kResGeom {
  XJ2kRect rect;       // in resolution coordinates
  uint32_t level = 0;  // decomposition level of its subbands (NL - r, or NL for r = 0)
  uint32_t ppx = 15, ppy = 15;
  int64_t px0 = 0, py0 = 0;         // grid position of the first precinct
  uint32_t npx = 0, npy = 0;        // precincts across and down (0 for an empty resolution)
  std::vector<XJ2kBandGeom> bands;  // LL alone at r = 0, else HL, LH, HH

  uint64_t Precincts() const { return uint64_t(npx) * npy; }
  // Code-blocks of band b that lie in precinct k: columns [i0, i0 + nw) and rows
  // [j0, j0 + nh) of the band's range; nw or nh is 0 when the precinct holds none.
  void PrecinctBlocks(uint32_t b, uint64_t k, uint32_t& i0, uint32_t& j0, uint32_t& nw,
                      uint32_t& nh) const;
  // The precinct that holds code-block (i, j) of band b.
  uint64_t PrecinctOf(uint32_t b, uint32_t i, uint32_t j) const;
};

struct XJ2kCompGeom {
  XJ2kRect rect;  // the tile-component
  uint32_t dx = 1, dy = 1;
  uint32_t levels = 0;
  std::vector<XJ2kResGeom> res;
};

struct XJ2kTileGeom {
  uint32_t tile = 0;
  XJ2kRect rect;  // on the reference grid
  std::vector<XJ2kCompGeom> comps;

  uint64_t Blocks() const;
  uint64_t Precincts() const;
};

// Lays out tile `tile` of an image; false when the coding parameters cannot describe
// it (precincts of one sample above the lowest resolution, counts beyond 2^31).
bool XJ2kMakeTileGeom(const XJ2kSize& size, const XJ2kTileCoding& coding, uint32_t tile,
                      XJ2kTileGeom& geom, XJ2kError& err);
