// Image readers of TIFF and BigTIFF files stored in strips (XTiffStripImage) or tiles
// (XTiffTileImage). Each is set up once from a directory reader whose tags were read,
// copies what it needs, then reads areas through the XFile passed to every read. A
// block (strip or tile) is read, decoded, converted (bilevel to bytes, YCbCr to RGB,
// CMYK to RGBA) and kept in the shared block cache (XBlockCache) under the image's own
// key, so that the next read of the block, from any thread, costs a copy. Closing the
// image drops its blocks.
//
// Sizes claimed by the file are checked before anything is allocated: a block whose
// byte count passes the end of the file is unreadable, and a block above the cache's
// block limit is refused. A compression that no decoder here reads is refused at
// set-up, with the reason in Error().
//
// Large strips never sit whole in memory. An uncompressed strip above 16 MiB
// (typically the whole image in one strip) is read row by row from the file. A
// compressed strip whose decoded size passes the cache's streaming size is decoded as
// a stream into bands of rows: each band asked is kept in the cache, and a later band
// goes on from where the stream stopped (or from the strip's start when it lies above).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "XBaseImage.h"
#include "XBlockCache.h"

class XBaseTiffReader;
class XTiffStreamDecoder;
class XTiffStreamInput;

// What a block decode needs to know about one block.
struct XTiffBlockFormat {
  uint16_t compression = 1;
  uint16_t predictor = 1;
  uint16_t photometric = 1;
  uint16_t bits = 8;                // bits per sample
  uint32_t samples = 1;             // samples per pixel in this block (1 for a sample plane)
  uint32_t bytesPerPixel = 1;       // of the decoded block (bytes of one sample for a plane)
  uint32_t width = 0;               // pixels per row of the block
  uint32_t rows = 0;                // rows the buffer holds
  uint32_t realRows = 0;            // rows the block holds (fewer in a short last strip)
  bool littleEndian = true;         // byte order of the file
  const uint8_t* tables = nullptr;  // JPEG tables of the file
  size_t tablesLength = 0;

  // Bytes of a decoded row: packed bits for bilevel images.
  size_t RowBytes() const;
  // Bytes the decode must produce.
  size_t Needed() const { return RowBytes() * realRows; }
};

class XTiffImage : public XBaseImage {
 public:
  ~XTiffImage() override;

  std::string Format() override { return "TIFF"; }
  // Rows per strip, or the tile height.
  uint32_t BlockHeight() override { return m_nBlockHeight; }
  // A planar image keys its blocks anew once the selection changes.
  void SetChannels(const uint8_t* channels) override;

  // Decodes one block (compressed bytes in, decoded bytes out, at most outSize) by its
  // compression code, brings 16-, 32- and 64-bit samples of big-endian files into
  // machine order and undoes the predictor. False for an unknown compression and for
  // a block that is corrupt or short of its real size.
  static bool DecodeBlock(const XTiffBlockFormat& format, const uint8_t* in, size_t inLen,
                          uint8_t* out, size_t outSize);
  // Undoes the byte order and the predictor of `rows` decoded rows of a block.
  static bool FinishRows(const XTiffBlockFormat& format, uint8_t* rows, uint32_t count);
  // Whether the block decode reads a compression code.
  static bool Decodes(uint16_t compression);
  // "Compression TIFF non prise en charge : <code>", with the code's name when known.
  static std::string UnsupportedText(uint16_t compression);

  // The strip or tile reader of the first image of a TIFF (big false) or BigTIFF file
  // that `file` names and has open; null when the file is not of that kind or cannot be
  // read, with the set-up's reason in `error` when it gives one.
  static std::unique_ptr<XTiffImage> OpenFile(XFile& file, bool big, std::string* error);

  // Why the last set-up failed, when it says; empty otherwise.
  const std::string& Error() const { return m_strError; }
  // The image's key in the block cache.
  uint64_t CacheKey() const { return m_nId; }

  // Uncompressed strips above this size are read row by row.
  static constexpr uint64_t DirectStripSize = uint64_t(16) << 20;

 protected:
  XTiffImage();

  // Copies the reader's values; false when the image cannot be read (no blocks,
  // unsupported sample layout or compression, a block too large).
  bool Setup(const XBaseTiffReader& reader, bool tiled, uint32_t blockWidth, uint32_t blockHeight);
  void ClearImage();
  // Reads and decodes block `index` (numbering of the file) into out.
  bool ReadBlock(XFile* file, uint32_t index, uint8_t* out, size_t outSize, uint32_t realRows,
                 bool plane);
  // Block k of the first sample plane, with the other planes of a planar image,
  // decoded and converted into a new block of `realRows` rows of the block's width.
  std::shared_ptr<XBlock> LoadBlock(XFile* file, uint32_t k, uint32_t realRows);
  // The one sample-layout path of blocks, bands and row spans: `read` (file block index,
  // buffer) fills `pixels` pixels of one sample plane (planar images) or of every
  // sample, in machine order; they land interleaved in `out`, then are converted.
  // `rows` rows of `width` pixels are kept; the plane buffer of a planar image holds
  // `bufferRows` rows, as its decode may need.
  template <typename Read>
  bool Assemble(uint32_t k, uint32_t width, uint32_t rows, uint32_t bufferRows, uint8_t* out,
                Read&& read);
  // Bilevel to bytes, YCbCr to RGB, CMYK to RGBA, over `rows` rows of `width` pixels.
  void ConvertBlock(uint8_t* block, uint32_t width, uint32_t rows);
  // A block is read only when its bytes lie in the file and within the limits.
  bool BlockReadable(uint32_t index) const;
  bool Uncompressed() const { return m_nCompression == 1 || m_nCompression == 32771; }
  bool Inside(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const;
  XTiffBlockFormat BlockFormat(uint32_t realRows, bool plane) const;
  // "Compression:...;Predictor:...;PhotInt:...;PlanarConfiguration:...;SampleFormat:...;"
  std::string InfoTail() const;
  // A new key: the blocks kept under the old one are dropped.
  void Renew();
  // Whether sample s is read under the current channel selection.
  bool Selected(uint32_t s) const;
  static uint64_t Ceil(uint64_t a, uint64_t b);
  // n bilevel pixels from bit `first` of `packed` (most significant bit first) to
  // bytes: 1 is white, or black in a white-is-zero image. Works backwards, so `out`
  // may hold `packed` at its start.
  static void ExpandBits(const uint8_t* packed, uint32_t first, uint32_t n, uint8_t* out,
                         bool whiteIsZero);

  XBlockCache& m_Cache;
  uint32_t m_nBlockWidth = 0;
  uint32_t m_nBlockHeight = 0;
  uint32_t m_nBlockCount = 0;       // offsets in the file
  uint32_t m_nBlocksPerSample = 0;  // blocks of one sample plane
  uint32_t m_nBytesPerPixel = 0;
  uint16_t m_nPhotometric = 0;
  uint16_t m_nPlanar = 1;
  uint16_t m_nCompression = 1;
  uint16_t m_nPredictor = 1;
  bool m_bLittleEndian = true;
  uint64_t m_nFileSize = 0;
  uint64_t m_nBlockBytes = 0;  // decoded block size
  uint64_t m_nBlockLimit = 0;  // the cache's limit when the image was set up
  uint64_t m_nId = 0;          // the image's key in the block cache
  std::unique_ptr<uint64_t[]> m_Offsets;
  std::unique_ptr<uint64_t[]> m_ByteCounts;
  std::unique_ptr<uint8_t[]> m_JpegTables;
  uint32_t m_nJpegTablesLength = 0;
  std::string m_strError;
};

class XTiffStripImage : public XTiffImage {
 public:
  XTiffStripImage();
  ~XTiffStripImage() override;

  // Set-up from a reader whose tags were read; false when the IFD is not in strips
  // (the image is then left as it was) or cannot be read.
  bool SetReader(const XBaseTiffReader* reader);

  // Rows per strip; for strips read row by row from the file, 1; for streamed strips,
  // the rows of a band, so that block readers (the statistics) read strip stretches.
  uint32_t BlockHeight() override;
  std::string GetInfo() override;
  bool GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) override;
  bool GetLine(XFile* file, uint32_t row, uint8_t* line) override;
  bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                   uint32_t factor) override;

  // Whether strips are decoded as streams, and the rows of their bands.
  bool Streamed() const { return m_bStream; }
  uint32_t BandRows() const { return m_nBandRows; }

 private:
  struct Stream;
  // Pixels [x, x + w) of `row`, converted, into out (direct reading).
  bool ReadRowSpan(XFile* file, uint32_t row, uint32_t x, uint32_t w, uint8_t* out);
  // The cached block that holds `row`: a whole strip, or a band of a streamed strip;
  // *first is the image row of its first row.
  XBlockRef RowBlock(XFile* file, uint32_t row, uint32_t* first);
  // Band b of strip k decoded from its stream.
  std::shared_ptr<XBlock> LoadBand(XFile* file, uint32_t k, uint32_t b);
  // `rows` rows from row `from` of file block `index`, in machine order and with the
  // predictor undone, from the stream kept for the block or a new one.
  bool StreamRows(XFile* file, uint32_t index, uint32_t from, uint32_t rows, uint8_t* out);
  // `length` bytes at `position` inside block `index`.
  bool ReadAt(XFile* file, uint32_t index, uint64_t position, uint8_t* out, uint64_t length);

  bool m_bDirect = false;
  bool m_bStream = false;
  uint32_t m_nBandRows = 0;
  uint32_t m_nBandsPerStrip = 0;
  std::mutex m_StreamMutex;
  std::vector<std::unique_ptr<Stream>> m_Streams;  // one per file block being streamed
  uint64_t m_nStreamClock = 0;
};

class XTiffTileImage : public XTiffImage {
 public:
  XTiffTileImage() = default;
  ~XTiffTileImage() override;

  // Set-up from a reader whose tags were read; false when the IFD is not tiled (the
  // image is then left as it was) or cannot be read.
  bool SetReader(const XBaseTiffReader* reader);

  std::string GetInfo() override;
  bool GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) override;
  bool GetLine(XFile* file, uint32_t row, uint8_t* line) override;
  bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                   uint32_t factor) override;

 private:
  // The decoded tile (column, row), from the cache or loaded into it.
  XBlockRef LoadTile(XFile* file, uint32_t col, uint32_t row);
  // The tiles of a read (numbers across then down), held for its copy; the missing ones
  // decode side by side. False when one of them does not load.
  bool Fetch(XFile* file, const std::vector<uint64_t>& tiles, std::vector<XBlockRef>& blocks);

  uint32_t m_nTilesAcross = 0;
  uint32_t m_nTilesDown = 0;
};

template <typename Read>
bool XTiffImage::Assemble(uint32_t k, uint32_t width, uint32_t rows, uint32_t bufferRows,
                          uint8_t* out, Read&& read) {
  if (m_nPlanar == 1) {
    if (!read(k, out)) return false;
  } else {
    const size_t sampleBytes = NbBits / 8, pixels = size_t(width) * rows;
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow)
                                         uint8_t[size_t(width) * bufferRows * sampleBytes]);
    if (!plane) return false;
    // Samples left out by the channel selection read as 0.
    std::memset(out, 0, pixels * m_nBytesPerPixel);
    for (uint32_t s = 0; s < NbSample; s++) {
      if (!Selected(s)) continue;
      const uint64_t index = uint64_t(k) + uint64_t(s) * m_nBlocksPerSample;
      if (index >= m_nBlockCount || !read(uint32_t(index), plane.get())) return false;
      for (size_t p = 0; p < pixels; p++)
        std::memcpy(out + (p * NbSample + s) * sampleBytes, plane.get() + p * sampleBytes,
                    sampleBytes);
    }
  }
  ConvertBlock(out, width, rows);
  return true;
}
