// The transfer of one tile's code-blocks from the input code-stream to the output:
// the subband partitions are checked, every block of every subband is visited, and
// each block's passes go across unchanged, its bytes copied, unless its coding modes,
// its subband's orientation or its apparent geometry change: then the block is
// decoded, its samples turned, and encoded again.
#pragma once

#include <cstdint>
#include <vector>

#include "XJ2kCodeBlocks.h"
#include "XJ2kCodestream.h"
#include "XJ2kGeometry.h"
#include "XJ2kMessage.h"
#include "XJ2kParams.h"

struct XBlockCounts {
  uint64_t transferred = 0;  // code-blocks visited
  uint64_t reencoded = 0;    // of those, the ones decoded and encoded again
};

// How a block is seen from the output: its coding modes and subband orientation on
// each side, and the turn applied to the input.
struct XBlockSides {
  uint8_t inModes = 0, outModes = 0;
  uint8_t inOrient = 0, outOrient = 0;
  XJ2kTurn turn;
};

// Copies block `in` into `out` (both of width x height samples) when the turn is
// none: its passes and bytes, or, when the modes or the orientation differ, its
// samples coded again with the same passes.
bool XTranscodeBlock(const XJ2kCodeBlock& in, uint32_t width, uint32_t height, XJ2kCodeBlock& out,
                     const XBlockSides& sides, XJ2kError& err);

// An input code-block decoded, with its area in the input subband.
struct XTurnSource {
  const XJ2kCodeBlock* block = nullptr;
  XJ2kRect rect;
  const std::vector<uint32_t>* samples = nullptr;
};

// Codes output block `out`, whose samples are `samples` (the input's, turned), from
// the input blocks it covers. With one source of the same size (the partitions
// agree), the passes are the source's, raised to the end of a bit-plane when they
// end inside one: the slope of the last pass goes to the new last, the passes
// between get slope 0. With several, the block codes every bit-plane that any
// source decoded, each source's truncation points carried to the same bit-plane and
// pass, so that each layer holds at least what it held in every source.
bool XTranscodeTurnedBlock(const std::vector<XTurnSource>& sources, std::vector<uint32_t>& samples,
                           uint32_t width, uint32_t height, XJ2kCodeBlock& out,
                           const XBlockSides& sides, XJ2kError& err);

// Copies every code-block of input tile `inGeom` into output tile `outGeom`, whose
// components, resolutions and subbands the parameters relate to the input's.
bool XTranscodeTileBlocks(const XJ2kCodingParams& params, const XJ2kTileCoding& inCoding,
                          const XJ2kTileGeom& inGeom, const XJ2kTileBlocks& in,
                          const XJ2kTileCoding& outCoding, const XJ2kTileGeom& outGeom,
                          XJ2kTileBlocks& out, XBlockCounts& counts, XJ2kError& err);
