// Writes an output code-stream: its main header (with room for the tile-part lengths
// of TLM segments when asked), its tiles as each is laid out, and its end marker.
// Tiles are kept until a flush writes them out, or until they hold more than a few
// megabytes, so that memory stays bounded whatever the flush period. Keeps the
// figures the statistics print: bytes and tile-parts written, and per layer the
// bytes of the code-stream up to that layer as of the last flush.
#pragma once

#include <cstdint>
#include <vector>

#include "XJ2kMessage.h"
#include "XJ2kOutputFile.h"
#include "XJ2kPacketWriter.h"
#include "XJ2kParams.h"

class XJ2kCodestreamWriter {
 public:
  // Writes into `file` from offset `base` (after the JP2 header boxes, or 0).
  XJ2kCodestreamWriter(XJ2kOutputFile& file, uint64_t base) : file_(file), base_(base) {}

  // The main header.
  bool Start(const XJ2kCodingParams& params, XJ2kError& err);
  // A tile laid out by the packet writer.
  bool AddTile(uint32_t tile, const XJ2kPacketWriter& packets, XJ2kError& err);
  // Writes out what is kept; returns the number of layers that hold data so far.
  bool Flush(XJ2kError& err);
  // The end marker and the tile-part lengths; flushes.
  bool Finish(XJ2kError& err);

  bool Ready() const { return !pending_.empty(); }
  uint64_t Length() const { return written_ + pending_.size(); }
  uint32_t TileParts() const { return tileParts_; }
  // Layers up to the last one that holds code-block data.
  uint32_t NonEmptyLayers() const { return uint32_t(lastNonEmpty_ + 1); }
  // Bytes of the code-stream up to each layer, headers included, at the last flush.
  const std::vector<uint64_t>& LayerBytes() const { return layerBytes_; }
  // Largest number of bytes kept at once.
  uint64_t PeakHeld() const { return peakHeld_; }
  // The size of the main header alone.
  uint64_t MainHeaderLength() const { return mainHeader_; }

 private:
  bool Put(const uint8_t* data, size_t n, XJ2kError& err);

  XJ2kOutputFile& file_;
  uint64_t base_;
  std::vector<uint8_t> pending_;
  uint64_t written_ = 0, peakHeld_ = 0, mainHeader_ = 0;
  uint32_t tileParts_ = 0;
  int32_t lastNonEmpty_ = -1;
  std::vector<uint64_t> packetBytes_;  // per layer, all tiles so far
  std::vector<uint64_t> layerBytes_;
  // TLM: where its entries lie, and the entries in tile-part order.
  uint64_t tlmEntries_ = 0;  // offset of the first TLM segment
  uint32_t tlmCount_ = 0;
  std::vector<std::pair<uint16_t, uint32_t>> tlm_;
};
