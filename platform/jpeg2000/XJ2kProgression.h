// The order of the packets of a tile: its progression order, or its progression
// changes one after the other, each packet once. A progression change covers layers
// [0, LYE), resolutions [RS, RE) and components [CS, CE) in its own order and skips
// the packets that an earlier one brought. Orders that run over precinct positions
// (RPCL, PCRL, CPRL) visit the positions on the reference grid where a precinct of
// one of their components and resolutions starts, top to bottom, left to right.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "XJ2kCodestream.h"
#include "XJ2kGeometry.h"

struct XJ2kPacketId {
  uint32_t layer = 0;
  uint32_t res = 0;
  uint32_t comp = 0;
  uint64_t precinct = 0;
};

class XJ2kProgression {
 public:
  XJ2kProgression(const XJ2kTileGeom& geom, const XJ2kTileCoding& coding);

  // Packets of the tile: one per layer and precinct of every resolution.
  uint64_t PacketCount() const;
  // Calls `visit` for each packet in order; stops, and returns false, when it does.
  // With `rest`, the packets that the progression changes leave out follow in the
  // tile's progression order.
  bool Walk(const std::function<bool(const XJ2kPacketId&)>& visit, bool rest = false) const;
  // The number of packets that Walk gives without `rest`.
  uint64_t WalkCount() const;

 private:
  struct Volume {
    uint32_t layerEnd, resStart, resEnd, compStart, compEnd;
    uint8_t order;
  };
  bool Run(const Volume& v, const std::function<bool(const XJ2kPacketId&)>& visit,
           std::vector<bool>* seen) const;
  // Precinct start positions on the reference grid, along one axis, of the given
  // components and resolutions; sorted, each once.
  std::vector<int64_t> Starts(bool xAxis, uint32_t cs, uint32_t ce, uint32_t rs, uint32_t re) const;
  // Calls `visit` (x, y) at each position where a precinct of those components and
  // resolutions starts, row by row.
  bool Positions(uint32_t cs, uint32_t ce, uint32_t rs, uint32_t re,
                 const std::function<bool(int64_t, int64_t)>& visit) const;
  // The precinct of (c, r) that starts at (x, y), if one does.
  bool PrecinctAt(uint32_t c, uint32_t r, int64_t x, int64_t y, uint64_t& k) const;
  int64_t StartOf(bool xAxis, uint32_t c, uint32_t r, uint32_t index) const;

  const XJ2kTileGeom& geom_;
  const XJ2kTileCoding& coding_;
  uint32_t maxRes_ = 0;
  std::vector<std::vector<uint64_t>> offsets_;  // first packet index of (c, r), per layer
  uint64_t precincts_ = 0;
};
