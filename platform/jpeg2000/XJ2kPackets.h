// The packets of an output code-stream. The encoder is always asked for packet-length
// (PLT) markers, which give each packet's length. Once the code-stream is written,
// each packet header is read to know whether the packet carries code-block data,
// the per-layer byte counts are measured, and the PLT markers are taken out again
// when the output was not asked to carry them, the tile-part lengths (and tile-length
// markers) being set right.
#pragma once

#include <cstdint>
#include <vector>

#include "XJ2kMessage.h"
#include "XJ2kOutputFile.h"
#include "XJ2kParams.h"

// The layer of each packet of a tile, in the order the packets are written: the
// progression order, or the tile's progression changes, each packet once.
std::vector<uint16_t> XJ2kPacketLayers(const XJ2kCodingParams& params, uint32_t tile);
// Number of packets a tile has: one per layer and precinct of every resolution of
// every component. Progression changes that give fewer would leave data out.
uint64_t XJ2kPacketCount(const XJ2kCodingParams& params, uint32_t tile);

struct XJ2kLayerCounts {
  std::vector<uint64_t> bytes;  // bytes of the code-stream up to each layer, headers included
  uint32_t nonEmpty = 0;        // layers up to the last one that holds code-block data
};

// Measures the code-stream written at [begin, begin + length) of the file and
// rewrites it without its PLT markers unless `keepPlt`; `newLength` and the counts
// describe the rewritten code-stream.
bool XJ2kFinishPackets(XJ2kOutputFile& file, uint64_t begin, uint64_t length,
                       const XJ2kCodingParams& params, bool keepPlt, uint64_t& newLength,
                       XJ2kLayerCounts& counts, XJ2kError& err);
