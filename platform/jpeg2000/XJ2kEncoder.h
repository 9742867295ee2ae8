// Encodes an output code-stream tile by tile, in tile index order, with the
// parameters of an XJ2kCodingParams, into an output file from a given offset (after
// the JP2 header boxes, or at 0 for a raw code-stream). One thread.
#pragma once

#include <openjpeg.h>

#include <cstdint>

#include "XJ2kCodecMessages.h"
#include "XJ2kMessage.h"
#include "XJ2kOutputFile.h"
#include "XJ2kParams.h"

class XJ2kEncoder {
 public:
  explicit XJ2kEncoder(XJ2kFormatter* warnings) : messages_(warnings) {}
  ~XJ2kEncoder();
  XJ2kEncoder(const XJ2kEncoder&) = delete;
  XJ2kEncoder& operator=(const XJ2kEncoder&) = delete;
  void SetMeter(XJ2kMemoryMeter* meter) { meter_ = meter; }

  // Writes the main header. Every coding pass goes into the first quality layer.
  bool Start(const XJ2kCodingParams& params, XJ2kOutputFile& file, uint64_t base, XJ2kError& err);
  // Encodes the next tile from the components [first, first + count) of a decoded
  // tile image, which must have the output tile's dimensions.
  bool WriteTile(uint32_t tile, const opj_image_t& image, uint32_t first, XJ2kError& err);
  // Ends the code-stream.
  bool Finish(XJ2kError& err);

  // Bytes of code-stream written so far.
  uint64_t Length() const { return writer_.extent; }

  // Sample bytes per component value that OpenJPEG takes for a precision.
  static uint32_t SampleBytes(uint32_t precision) { return precision <= 8 ? 1 : precision <= 16 ? 2 : 4; }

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
  std::vector<uint8_t> buffer_;
};
