// Writes the packets of one output tile (tier 2 encoding): its code-blocks' passes
// grouped into layers by slope thresholds, packets in the tile's progression with
// their tag trees, pass-count codewords, length indicators, SOP and EPH markers, and
// tile-parts divided as the tile asks, each with its PLT segments when asked.
//
// A tile is laid out first (Prepare: every packet header is made, so that its size
// is known), then written (Write), the packet bodies copied from the code-blocks.
// Laying out alone serves to measure a tile under several thresholds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "XJ2kCodeBlocks.h"
#include "XJ2kCodestream.h"
#include "XJ2kGeometry.h"
#include "XJ2kMessage.h"

class XJ2kPacketWriter {
 public:
  // Lays out tile `tile`. `thresholds` gives, for each of the tile's layers, the
  // least slope of the passes it ends on (XJ2kPassesAt); `header` is the content of
  // the first tile-part header after SOT; resolutions from `resolutions` on get
  // empty packets. The blocks' packet coding state is reset.
  bool Prepare(uint32_t tile, const XJ2kTileCoding& coding, const XJ2kTileGeom& geom,
               XJ2kTileBlocks& blocks, const std::vector<uint32_t>& thresholds,
               const std::string& header, XJ2kError& err, uint32_t resolutions = 0xFFFFFFFFu);

  // Bytes of all the tile's tile-parts.
  uint64_t Size() const { return size_; }
  // Bytes of the packets of each layer.
  const std::vector<uint64_t>& LayerBytes() const { return layerBytes_; }
  // Highest layer with a packet that carries code-block data; -1 when none does.
  int32_t LastNonEmpty() const { return lastNonEmpty_; }
  // Length of each tile-part.
  const std::vector<uint32_t>& TilePartLengths() const { return partLengths_; }

  // Writes the tile-parts laid out by the last Prepare through `sink`; the blocks
  // given to Prepare must still hold their bytes.
  bool Write(const std::function<bool(const uint8_t*, size_t)>& sink, XJ2kError& err) const;

  // Tile-parts that a tile will be divided into (for the TLM segments).
  static uint32_t TilePartCount(const XJ2kTileCoding& coding, const XJ2kTileGeom& geom);

 private:
  struct Piece {
    const XJ2kCodeBlock* block;
    uint64_t offset, size;
  };
  struct Packet {
    size_t head = 0, headSize = 0;    // SOP, header and EPH in heads_
    size_t pieces = 0, pieceEnd = 0;  // its body in pieces_
    uint64_t bodySize = 0;
  };
  struct Part {
    size_t first = 0, end = 0;  // packets
    std::string header;         // SOT to SOD
  };
  struct PrecinctState {
    std::vector<uint16_t> passes;  // per block (raster over the bands) and layer
  };

  uint32_t tile_ = 0;
  std::vector<uint8_t> heads_;
  std::vector<Piece> pieces_;
  std::vector<Packet> packets_;
  std::vector<Part> parts_;
  std::vector<uint32_t> partLengths_;
  std::vector<uint64_t> layerBytes_;
  int32_t lastNonEmpty_ = -1;
  uint64_t size_ = 0;
};
