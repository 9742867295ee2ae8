// The code-blocks of one tile with their coded data, as the packet reader finds them
// in an input and as the packet writer takes them for an output.
//
// Pass lengths and slopes. A packet header gives the bytes of each codeword segment
// of a code-block's contribution, not of each coding pass. A contribution's passes
// whose lengths it does not tell apart carry the bytes of their segment on their last
// pass and 0 on the others. The last pass of the contribution to layer l gets the
// slope 65535 - l, every other pass the slope 0, "not a truncation point": the slopes
// fall from layer to layer, so that a layer of an output formed from a slope
// threshold ends on the same passes as an input layer, and the layering of the input
// becomes the rate information that forms the output's layers.
//
// Precincts are made on first use, each with all the code-blocks of its subbands, so
// that a tile whose header claims a vast area costs memory only where packets bring
// data; a budget of code-blocks bounds what damaged packet headers can ask for.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "XJ2kGeometry.h"
#include "XJ2kTagTree.h"

// Bytes of compressed data held elsewhere (the tile's data or a block's own bytes).
struct XJ2kBytes {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

struct XJ2kCodeBlock {
  uint8_t missingMsbs = 0;  // missing most-significant bit-planes
  uint16_t passes = 0;
  std::vector<uint32_t> lengths;  // per pass
  std::vector<uint16_t> slopes;   // per pass
  std::vector<XJ2kBytes> pieces;  // the compressed bytes, in pass order
  std::vector<uint8_t> own;       // bytes made for this block (re-encoded ones)

  // Packet coding state.
  uint8_t lblock = 3;
  int32_t firstLayer = -1;  // layer of its first contribution, -1 before it

  uint64_t Bytes() const;
  // Replaces the bytes by `bytes`, kept by the block.
  void Own(std::vector<uint8_t>&& bytes);
  // Copies `n` bytes from `offset` of the block's compressed data to `out`.
  void CopyBytes(uint64_t offset, uint64_t n, uint8_t* out) const;
};

struct XJ2kPrecinctBand {
  uint32_t i0 = 0, j0 = 0, nw = 0, nh = 0;  // its code-blocks in the band's range
  std::vector<XJ2kCodeBlock> blocks;        // raster order
  XJ2kTagTree inclusion, zeroPlanes;
};

struct XJ2kPrecinct {
  std::vector<XJ2kPrecinctBand> bands;  // as the resolution's bands
};

class XJ2kTileBlocks {
 public:
  // Forgets every precinct; `budget` bounds the code-blocks that may be made.
  void Reset(const XJ2kTileGeom& geom, uint64_t budget);
  const XJ2kTileGeom& Geom() const { return *geom_; }

  XJ2kPrecinct* Find(uint32_t c, uint32_t r, uint64_t k);
  const XJ2kPrecinct* Find(uint32_t c, uint32_t r, uint64_t k) const;
  // Finds or makes a precinct; null when it would pass the budget.
  XJ2kPrecinct* Make(uint32_t c, uint32_t r, uint64_t k);
  // Code-block (i, j) of the range of band b; null when no precinct holds it yet.
  XJ2kCodeBlock* Block(uint32_t c, uint32_t r, uint32_t b, uint32_t i, uint32_t j, bool make);
  const XJ2kCodeBlock* Block(uint32_t c, uint32_t r, uint32_t b, uint32_t i, uint32_t j) const;

  // The precincts made for (c, r), by index.
  const std::unordered_map<uint64_t, XJ2kPrecinct>& Precincts(uint32_t c, uint32_t r) const {
    return precincts_[c][r];
  }
  std::unordered_map<uint64_t, XJ2kPrecinct>& Precincts(uint32_t c, uint32_t r) {
    return precincts_[c][r];
  }
  uint64_t BlocksMade() const { return made_; }

 private:
  const XJ2kTileGeom* geom_ = nullptr;
  std::vector<std::vector<std::unordered_map<uint64_t, XJ2kPrecinct>>> precincts_;
  uint64_t budget_ = 0, made_ = 0;
};

// floor(log2(v)), 0 for v below 2.
inline uint32_t XJ2kFloorLog2(uint64_t v) {
  uint32_t n = 0;
  while (v > 1) {
    v >>= 1;
    n++;
  }
  return n;
}

// The slope of the truncation points that end input layer l.
inline uint16_t XJ2kLayerSlope(uint32_t l) { return uint16_t(65535 - l); }
// The passes of a block that a layer with slope threshold `threshold` ends on: up to
// the last truncation point whose slope is at least the threshold.
uint32_t XJ2kPassesAt(const XJ2kCodeBlock& block, uint32_t threshold);
// The thresholds of `layers` output layers formed from the first `kept` input
// layers: with as many layers as kept, each ends where its input layer ends; with
// fewer, they end on input layers spread evenly, the last on the last kept; with
// more, the layers past the kept ones add nothing. A threshold of 65536 takes no pass.
std::vector<uint32_t> XJ2kLayerThresholds(uint32_t kept, uint32_t layers);

// Codeword segments: the pass after the last one of the segment that holds pass
// `pass` under the coding modes (every pass with RESTART; ten, then two and one
// alternately with BYPASS; else one segment for all).
uint32_t XJ2kSegmentEnd(uint32_t pass, uint8_t modes);

// Mode bits of the code-block style.
enum : uint8_t {
  kJ2kBypass = 1,
  kJ2kReset = 2,
  kJ2kRestart = 4,
  kJ2kCausal = 8,
  kJ2kErterm = 16,
  kJ2kSegmark = 32
};
