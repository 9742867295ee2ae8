// Reads the packets of a code-stream tile by tile (tier 2 decoding): every packet of
// every tile-part of the tile in its progression order, with SOP and EPH markers,
// packet headers in the tile-part bodies or packed in PPM or PPT segments, and PLT
// lengths checked against the packets. For each code-block it gives the missing
// most-significant bit-planes, the coding passes with their lengths and slopes (see
// XJ2kCodeBlocks.h) and where their bytes lie.
//
// One tile's compressed data are held at a time. Every length, count and tag-tree
// value read from the file is checked against what holds it (the packet, the
// tile-part, the file) before it is used: damaged data is an error, or, in the
// resilient mode, ends the tile with a warning and leaves its remaining packets empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "XJ2kByteSource.h"
#include "XJ2kCodeBlocks.h"
#include "XJ2kCodestream.h"
#include "XJ2kGeometry.h"
#include "XJ2kMessage.h"

struct XJ2kReadMode {
  bool fussy = false;      // every irregularity is an error
  bool resilient = false;  // damaged packets end their tile with a warning
  bool expectSop = false;  // with resilient: SOP markers before every packet
};

class XJ2kPacketReader {
 public:
  XJ2kPacketReader(const XJ2kByteSource& src, const XJ2kCodestreamInfo& info, XJ2kReadMode mode)
      : src_(src), info_(info), mode_(mode) {}
  void SetWarningSink(std::function<void(const std::string&)> sink) { warn_ = std::move(sink); }

  // Reads every packet of `tile` into `blocks`, which `geom` (the tile laid out under
  // `coding`) describes. The blocks' bytes point into data held until the next call.
  bool ReadTile(uint32_t tile, const XJ2kTileCoding& coding, const XJ2kTileGeom& geom,
                XJ2kTileBlocks& blocks, XJ2kError& err);

  // Bytes of compressed data held for the current tile.
  uint64_t BytesHeld() const { return data_.capacity() + headers_.capacity(); }
  // Packets read in the current tile.
  uint64_t PacketsRead() const { return packets_; }

 private:
  struct Part {
    size_t body = 0, bodyEnd = 0;      // in data_
    size_t header = 0, headerEnd = 0;  // in headers_ when headers are packed
    std::vector<uint64_t> plt;         // packet lengths, when given
  };
  bool LoadTile(uint32_t tile, XJ2kError& err);
  bool BuildPpmIndex(XJ2kError& err);
  bool ReadSpans(const std::vector<XJ2kSpan>& spans, std::vector<uint8_t>& out, XJ2kError& err);
  bool ParsePlt(const std::vector<uint8_t>& bytes, std::vector<uint64_t>& lengths);

  const XJ2kByteSource& src_;
  const XJ2kCodestreamInfo& info_;
  XJ2kReadMode mode_;
  std::function<void(const std::string&)> warn_;
  std::vector<uint8_t> data_, headers_;
  std::vector<Part> parts_;
  bool packed_ = false;
  uint64_t packets_ = 0;
  // Packed headers of the main header's PPM segments, per tile-part in code-stream
  // order; built on first use.
  bool ppmIndexed_ = false;
  std::vector<std::vector<XJ2kSpan>> ppmChunks_;
};
