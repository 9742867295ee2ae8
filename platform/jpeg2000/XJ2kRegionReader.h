// Reads regions of a JP2-family file (JP2 or JPX, the first code-stream only) at a
// resolution level, as 8-bit display samples or as the raw decoded sample values.
//
// A file is accepted by its JP2 signature box followed by a file-type box of the JP2
// family; raw code-streams are refused. The colour channels come from the JP2 header:
// palettes are applied, channel definitions followed, sYCC converted to RGB,
// subsampled components repeated, an opacity channel composited over white and
// extra components left out. One sample per pixel for grey images (one colour
// channel, or a greyscale colour box), three (R, G, B) otherwise.
//
// Display samples of precision p: unsigned v >> (p - 8), signed (v + 2^(p-1)) >>
// (p - 8); below 8 bits v x 255 / (2^p - 1). Float samples are the decoded values,
// sign kept, never normalised.
//
// Regions are given in the grid of their level (level r halves the image r times),
// relative to the image's upper-left corner; the part of a region past the level's
// edge is white (display) or 0 (floats). Only the inside is decoded. On files of one
// tile the decoder stays open between regions of the same level. Tiled files are also
// read tile by tile, at any level, through decoders kept open for the file, so that
// the caller can keep decoded tiles; tiles asked by several threads decode side by
// side on decoders of their own, kept for the next tiles. Errors are return values; OpenJPEG's
// messages go to the caller's sink, never to the standard streams.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "XJ2kByteSource.h"
#include "XJ2kCodestream.h"
#include "XJ2kMessage.h"
#include "XJp2Boxes.h"

enum class XJ2kMessageKind { Error, Warning, Info };

// Receives OpenJPEG's messages; may be called from the decoder's worker threads,
// one call at a time.
class XJ2kMessageSink {
 public:
  virtual ~XJ2kMessageSink() = default;
  virtual void Message(XJ2kMessageKind kind, const std::string& text) = 0;
};

// Keeps the texts of the last errors and warnings (information is dropped).
class XJ2kMessageLog : public XJ2kMessageSink {
 public:
  static constexpr size_t kKept = 100;
  void Message(XJ2kMessageKind kind, const std::string& text) override;
  // The last kKept texts, oldest first.
  std::vector<std::string> Texts() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> texts_;
};

struct XJ2kReaderSettings {
  bool strict = true;               // a truncated code-stream fails instead of decoding partly
  uint32_t threads = 1;             // decoder threads; 0 means every core
  XJ2kMessageSink* sink = nullptr;  // null: messages are dropped; not owned
};

class XJ2kRegionReader {
 public:
  explicit XJ2kRegionReader(XJ2kReaderSettings settings = XJ2kReaderSettings());
  ~XJ2kRegionReader();
  XJ2kRegionReader(const XJ2kRegionReader&) = delete;
  XJ2kRegionReader& operator=(const XJ2kRegionReader&) = delete;

  // Opens the file; false (with the reason) when it is not a readable JP2-family
  // file. The header of the code-stream is read and checked, no sample is decoded.
  bool Open(const std::string& path, XJ2kError& err);
  bool IsOpen() const { return open_; }

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  // Size of level r (ceil of the halved image edges).
  uint32_t LevelWidth(uint32_t level) const;
  uint32_t LevelHeight(uint32_t level) const;
  // Decomposition levels that every tile and component offers: levels 0 to Levels().
  uint32_t Levels() const { return levels_; }
  // Bit depth and sign of the code-stream's component 0.
  uint32_t Precision() const;
  bool IsSigned() const;
  uint32_t Components() const { return uint32_t(info_.size.comps.size()); }
  // Samples per pixel of the display and float reads: 1 or 3.
  uint32_t Samples() const { return uint32_t(colours_.size()); }
  bool HasOpacity() const { return opacity_ >= 0; }
  const XJp2Header& Header() const { return header_; }
  const XJ2kCodestreamInfo& Codestream() const { return info_; }
  // The open file, for readers of its other boxes.
  const XJ2kByteSource& Source() const { return file_; }

  // w x h pixels of Samples() bytes at (x, y) of level r.
  bool ReadDisplay(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                   XJ2kError& err);
  // w x h pixels of Samples() floats at (x, y) of level r.
  bool ReadFloat(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h, float* out,
                 XJ2kError& err);

  // Tiles of the code-stream, numbered across then down.
  uint32_t Tiles() const;
  // The part of the image that tile t covers at level r, in that level's pixels; false
  // past the tiles or levels.
  bool TileRect(uint32_t level, uint32_t tile, uint32_t* x, uint32_t* y, uint32_t* w,
                uint32_t* h) const;
  // The w x h pixels of TileRect, decoded from that tile alone, as display bytes or as
  // floats.
  bool ReadTileDisplay(uint32_t level, uint32_t tile, uint8_t* out, XJ2kError& err);
  bool ReadTileFloat(uint32_t level, uint32_t tile, float* out, XJ2kError& err);

  // One channel of the image: a code-stream component, through a palette column
  // when `column` is not negative.
  struct Channel {
    uint32_t component = 0;
    int column = -1;
    uint32_t precision = 8;
    bool isSigned = false;
  };

  struct Codec;

 private:
  bool BuildChannels(XJ2kError& err);
  // Decodes the inside of a region (or, with tile >= 0, the tile whose rectangle the
  // region is) under the reader's lock and hands it to the sink.
  template <typename Sink>
  bool Decode(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h, int64_t tile,
              Sink& sink, XJ2kError& err);
  template <typename Sink>
  bool DecodeLocked(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h, int64_t tile,
                    Sink& sink, XJ2kError& err);
  // The decoder of the region or tile decode, opened when needed; null on failure.
  Codec* CodecFor(uint32_t level, bool tile, std::unique_ptr<Codec>& own, XJ2kError& err);
  bool DisplayAt(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h, int64_t tile,
                 uint8_t* out, XJ2kError& err);
  bool FloatAt(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h, int64_t tile,
               float* out, XJ2kError& err);

  XJ2kReaderSettings settings_;
  XJ2kFileSource file_;
  XJp2Header header_;
  XJ2kCodestreamInfo info_;
  bool open_ = false;
  uint32_t width_ = 0, height_ = 0, levels_ = 0;
  std::vector<Channel> channels_;
  std::vector<int> colours_;  // channel index of each colour sample
  int opacity_ = -1;          // channel index of the opacity, -1 when none
  bool premultiplied_ = false;
  bool sycc_ = false;
  // Palette values of each column, as decoded values and as display bytes.
  std::vector<std::vector<int32_t>> palette_;
  std::vector<std::vector<uint8_t>> paletteBytes_;

  std::mutex mutex_;
  std::unique_ptr<Codec> cached_;  // files of one tile: the open decoder and its level
  // Tiled files: decoders of single tiles, any level, one per tile decoded at once.
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<Codec>> idleTiles_;
};
