// Decodes the tiles of a raw code-stream held in a byte range of a source (a raw
// file, or the content of a JP2 file's code-stream box, so that palettes and channel
// definitions stay with the boxes the caller copies), at a resolution reduction.
// Either one codec reads every tile in code-stream order, with all components and
// the component transform undone, or each tile gets a codec of its own, decoding a
// set of code-stream components as they are coded.
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <vector>

#include "XJ2kByteSource.h"
#include "XJ2kCodecMessages.h"
#include "XJ2kMessage.h"
#include "XJ2kRangeStream.h"

struct XJ2kDecodeSettings {
  uint32_t reduce = 0;  // highest resolution levels left out
  int strict = -1;      // -1 OpenJPEG's default, 0 tolerant of damaged data, 1 strict
  // Code-stream components decoded by DecodeTile; empty: every component.
  std::vector<uint32_t> components;
};

// The samples of one decoded tile, component after component, each sample in 1, 2
// or 4 bytes as its precision needs (up to 8, up to 16, more bits), the layout that
// OpenJPEG's tile encoder takes.
struct XJ2kTileData {
  struct Plane {
    uint32_t width = 0, height = 0, sampleBytes = 1;
  };
  uint32_t tile = 0;
  std::vector<uint8_t> bytes;
  std::vector<Plane> planes;  // filled by XJ2kDecoder::DecodeTile
};

// Turns the planes of a tile: transposed, then flipped top to bottom, then flipped
// left to right, as the flags say (a quarter turn clockwise is a transpose and a
// left-to-right flip).
void XJ2kTurnTile(const XJ2kTileData& in, bool transpose, bool vflip, bool hflip,
                  XJ2kTileData& out);

class XJ2kDecoder {
 public:
  XJ2kDecoder(const XJ2kByteSource& src, uint64_t begin, uint64_t length,
              XJ2kDecodeSettings settings, XJ2kFormatter* warnings);
  ~XJ2kDecoder();
  XJ2kDecoder(const XJ2kDecoder&) = delete;
  XJ2kDecoder& operator=(const XJ2kDecoder&) = delete;
  void SetMeter(XJ2kMemoryMeter* meter) { meter_ = meter; }

  // Decodes the next tile in code-stream order (every component).
  bool ReadNextTile(XJ2kTileData& out, XJ2kError& err);
  // Decodes one tile with a codec of its own, on the settings' components.
  bool DecodeTile(uint32_t tile, XJ2kTileData& out, XJ2kError& err);

  using Reader = XJ2kRange;

 private:
  bool OpenCodec(Reader& reader, opj_codec_t*& codec, opj_stream_t*& stream, opj_image_t*& image,
                 XJ2kError& err);

  const XJ2kByteSource& src_;
  uint64_t begin_, length_;
  XJ2kDecodeSettings settings_;
  XJ2kCodecMessages messages_;
  XJ2kMemoryMeter* meter_ = nullptr;
  // The codec that reads in code-stream order.
  Reader reader_;
  opj_codec_t* codec_ = nullptr;
  opj_stream_t* stream_ = nullptr;
  opj_image_t* image_ = nullptr;
  uint64_t readBefore_ = 0;
};
