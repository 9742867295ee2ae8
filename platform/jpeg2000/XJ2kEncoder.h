// Encodes an output code-stream tile by tile, in tile index order, with the
// parameters of an XJ2kCodingParams and OpenJPEG's rate allocation, into an output
// file from a given offset (after the JP2 header boxes, or at 0 for a raw
// code-stream). One thread. Every packet gets a packet-length entry, which
// XJ2kFinishPackets takes out again where it was not asked for.
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <vector>

#include "XJ2kCodecMessages.h"
#include "XJ2kMessage.h"
#include "XJ2kOutputFile.h"
#include "XJ2kParams.h"

// What the rate allocation aims at.
struct XJ2kLayerTargets {
  // Bytes of code-stream up to each layer, from the first; 0 for the top layer
  // means every coding pass.
  std::vector<double> bytes;
  uint64_t maxBytes = 0;  // cap on the whole code-stream, 0 for none
};

class XJ2kEncoder {
 public:
  explicit XJ2kEncoder(XJ2kFormatter* warnings) : messages_(warnings) {}
  ~XJ2kEncoder();
  XJ2kEncoder(const XJ2kEncoder&) = delete;
  XJ2kEncoder& operator=(const XJ2kEncoder&) = delete;
  void SetMeter(XJ2kMemoryMeter* meter) { meter_ = meter; }

  // Writes the main header.
  bool Start(const XJ2kCodingParams& params, const XJ2kLayerTargets& targets, XJ2kOutputFile& file,
             uint64_t base, XJ2kError& err);

  // OpenJPEG's compression ratio for a code-stream of `bytes` bytes: it gives each
  // tile its share of bytes by area.
  static double Ratio(const XJ2kSize& size, double bytes);
  // Bytes of samples that a tile of the output takes (the tile-data layout of the
  // decoder).
  uint64_t TileBytes(uint32_t tile) const;
  // Encodes the next tile from the first TileBytes(tile) bytes of decoded samples.
  // The decoded tile must hold exactly that many, or more when `trailing` allows
  // components after the output's; else it does not match the output's geometry.
  bool WriteTile(uint32_t tile, const uint8_t* data, uint64_t size, bool trailing, XJ2kError& err);
  // Ends the code-stream.
  bool Finish(XJ2kError& err);

  // Bytes of code-stream written so far.
  uint64_t Length() const { return writer_.extent; }

 private:
  struct Writer {
    XJ2kOutputFile* file = nullptr;
    uint64_t base = 0, pos = 0, extent = 0;
  };
  static OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T n, void* data);
  static OPJ_OFF_T Skip(OPJ_OFF_T n, void* data);
  static OPJ_BOOL Seek(OPJ_OFF_T offset, void* data);
  void Release();

  XJ2kCodecMessages messages_;
  XJ2kMemoryMeter* meter_ = nullptr;
  XJ2kCodingParams params_;
  Writer writer_;
  opj_codec_t* codec_ = nullptr;
  opj_stream_t* stream_ = nullptr;
  opj_image_t* image_ = nullptr;
};
