// Quenda's OpenJPEG encoder: a code-stream written tile by tile, in tile index order,
// into an output file from a given offset (after the JP2 header boxes), with
// OpenJPEG's rate allocation aiming at given sizes for the layers. One thread. What
// OpenJPEG reports as errors becomes the error text; nothing thrown crosses its frames.
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "XJ2kCodestream.h"
#include "XJ2kOutputFile.h"
#include "XQuendaArgs.h"

class XQuendaCodec {
 public:
  XQuendaCodec() = default;
  ~XQuendaCodec();
  XQuendaCodec(const XQuendaCodec&) = delete;
  XQuendaCodec& operator=(const XQuendaCodec&) = delete;

  // Writes the main header of an image of `size` (tiles and samples) coded with
  // `levels` wavelet levels and the coding's other parameters. layerBytes gives the
  // bytes of code-stream up to each layer, from the first; 0 for the last one means
  // every coding pass.
  bool Start(const XJ2kSize& size, const XQuendaCoding& coding, uint32_t levels,
             const std::vector<double>& layerBytes, XJ2kOutputFile& file, uint64_t base,
             std::string& error);
  // Bytes of samples that tile `tile` takes: each component's samples together, one
  // byte each up to 8 bits, two (machine order) up to 16.
  uint64_t TileBytes(uint32_t tile) const;
  // Codes the next tile from exactly TileBytes(tile) bytes.
  bool WriteTile(uint32_t tile, const uint8_t* data, uint64_t size, std::string& error);
  // Ends the code-stream.
  bool Finish(std::string& error);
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
  static void OnError(const char* msg, void* data);
  static void OnQuiet(const char*, void*) {}
  // The errors OpenJPEG gave, or the fallback; false.
  bool Fail(std::string& error, const std::string& fallback);
  void Release();

  XJ2kSize size_;
  Writer writer_;
  std::vector<std::string> errors_;
  opj_codec_t* codec_ = nullptr;
  opj_stream_t* stream_ = nullptr;
  opj_image_t* image_ = nullptr;
};
