// Decodes the tiles of a raw code-stream held in a byte range of a source (a raw
// file, or the content of a JP2 file's code-stream box, so that palettes and channel
// definitions stay with the boxes the caller copies), at a resolution reduction and
// on a set of code-stream components.
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <vector>

#include "XJ2kByteSource.h"
#include "XJ2kCodecMessages.h"
#include "XJ2kMessage.h"

struct XJ2kDecodeSettings {
  uint32_t reduce = 0;   // highest resolution levels left out
  int strict = -1;       // -1 OpenJPEG's default, 0 tolerant of damaged data, 1 strict
  // Code-stream components decoded as coded (no inverse component transform); empty:
  // every component, with the component transform undone.
  std::vector<uint32_t> components;
};

// An image (or one tile of it) decoded by OpenJPEG, owned.
class XJ2kImage {
 public:
  XJ2kImage() = default;
  ~XJ2kImage() { Reset(); }
  XJ2kImage(const XJ2kImage&) = delete;
  XJ2kImage& operator=(const XJ2kImage&) = delete;
  void Reset(opj_image_t* image = nullptr);
  opj_image_t* Get() const { return image_; }

 private:
  opj_image_t* image_ = nullptr;
};

class XJ2kDecoder {
 public:
  XJ2kDecoder(const XJ2kByteSource& src, uint64_t begin, uint64_t length, XJ2kDecodeSettings settings,
              XJ2kFormatter* warnings)
      : src_(src), begin_(begin), length_(length), settings_(std::move(settings)), messages_(warnings)
  {
  }
  void SetMeter(XJ2kMemoryMeter* meter) { meter_ = meter; }

  // Decodes one tile with a codec of its own; the image holds the tile's components
  // at the reduced resolution.
  bool DecodeTile(uint32_t tile, XJ2kImage& out, XJ2kError& err);

 private:
  const XJ2kByteSource& src_;
  uint64_t begin_, length_;
  XJ2kDecodeSettings settings_;
  XJ2kCodecMessages messages_;
  XJ2kMemoryMeter* meter_ = nullptr;
};
