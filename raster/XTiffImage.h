// Image readers of TIFF and BigTIFF files stored in strips (XTiffStripImage) or tiles
// (XTiffTileImage). Each is set up once from a directory reader whose tags were read,
// copies what it needs, then reads areas through the XFile passed to every read. A
// block (strip or tile) is read whole, decoded, converted (bilevel to bytes, YCbCr to
// RGB, CMYK to RGBA) and kept, so the next read of the same block costs nothing.
//
// Sizes claimed by the file are checked before anything is allocated: a block whose
// byte count passes the end of the file is unreadable, and a decoded block above
// XTiffImage::BlockLimit is refused. Uncompressed strips above 16 MiB (typically the
// whole image in one strip) are read row by row from the file, with no decoded
// buffer, so memory follows the window and not the file.
//
// Tile images share their buffers and the decoded tile per thread: the map view and
// the overview panel may each read tiled images from their own render thread. A strip
// image, like any reader, is read by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "XBaseImage.h"

class XBaseTiffReader;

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
  // A planar image re-reads its cached block once the selection changes.
  void SetChannels(const uint8_t* channels) override;

  // Decodes one block (compressed bytes in, decoded bytes out, at most outSize) by its
  // compression code, brings 16-, 32- and 64-bit samples of big-endian files into
  // machine order and undoes the predictor. False for an unknown compression and for
  // a block that is corrupt or short of its real size.
  static bool DecodeBlock(const XTiffBlockFormat& format, const uint8_t* in, size_t inLen,
                          uint8_t* out, size_t outSize);

  // The largest decoded block an image accepts, in bytes (XFile::Read counts in int).
  static uint64_t BlockLimit;
  // Uncompressed strips above this size are read row by row.
  static constexpr uint64_t DirectStripSize = uint64_t(16) << 20;

 protected:
  XTiffImage();

  // Copies the reader's values; false when the image cannot be read (no blocks,
  // unsupported sample layout, a block too large).
  bool Setup(const XBaseTiffReader& reader, bool tiled, uint32_t blockWidth, uint32_t blockHeight);
  void ClearImage();
  // Reads and decodes block `index` (numbering of the file) into out.
  bool ReadBlock(XFile* file, uint32_t index, uint8_t* out, size_t outSize, uint32_t realRows,
                 bool plane);
  // Reads block k of the first sample plane, with the other planes of a planar
  // image, into `decoded`, then converts it; `planar` is a block-sized work buffer.
  bool LoadBlock(XFile* file, uint32_t k, uint32_t realRows, uint8_t* decoded, uint8_t* planar);
  // Bilevel to bytes, YCbCr to RGB, CMYK to RGBA, over `rows` rows of `width` pixels.
  void ConvertBlock(uint8_t* block, uint32_t width, uint32_t rows);
  // A buffer of at least `size` bytes for one compressed block, or null.
  virtual uint8_t* CompressedBuffer(uint64_t size) = 0;
  // A block is read only when its bytes lie in the file and within the limits.
  bool BlockReadable(uint32_t index) const;
  bool Uncompressed() const { return m_nCompression == 1 || m_nCompression == 32771; }
  bool Inside(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const;
  XTiffBlockFormat BlockFormat(uint32_t realRows, bool plane) const;
  // "Compression:...;Predictor:...;PhotInt:...;PlanarConfiguration:...;SampleFormat:...;"
  std::string InfoTail() const;
  // A new identity: cached blocks of every thread are forgotten.
  void Renew();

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
  uint64_t m_nBlockBytes = 0;    // decoded block size
  uint64_t m_nMaxByteCount = 0;  // largest readable compressed block
  uint64_t m_nId = 0;            // identity of the image for the shared caches
  std::unique_ptr<uint64_t[]> m_Offsets;
  std::unique_ptr<uint64_t[]> m_ByteCounts;
  std::unique_ptr<uint8_t[]> m_JpegTables;
  uint32_t m_nJpegTablesLength = 0;
};

class XTiffStripImage : public XTiffImage {
 public:
  XTiffStripImage() = default;
  ~XTiffStripImage() override;

  // Set-up from a reader whose tags were read; false when the IFD is not in strips
  // (the image is then left as it was) or cannot be read.
  bool SetReader(const XBaseTiffReader* reader);

  // Rows per strip; 1 for a strip read row by row from the file, so that block
  // readers (the statistics) do not ask for the whole strip at once.
  uint32_t BlockHeight() override { return m_bDirect ? 1 : m_nBlockHeight; }
  std::string GetInfo() override;
  bool GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) override;
  bool GetLine(XFile* file, uint32_t row, uint8_t* line) override;
  bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                   uint32_t factor) override;
  void SetChannels(const uint8_t* channels) override;

 protected:
  uint8_t* CompressedBuffer(uint64_t size) override;

 private:
  bool LoadStrip(XFile* file, uint32_t k);
  // Pixels [x, x + w) of `row`, converted, into out (direct reading).
  bool ReadRowSpan(XFile* file, uint32_t row, uint32_t x, uint32_t w, uint8_t* out);
  // Pixel x of `row`: in the decoded strip, or read into scratch (w pixels).
  const uint8_t* RowSpan(XFile* file, uint32_t row, uint32_t x, uint32_t w, uint8_t* scratch);
  // `length` bytes at `position` inside block `index`.
  bool ReadAt(XFile* file, uint32_t index, uint64_t position, uint8_t* out, uint64_t length);

  bool m_bDirect = false;
  int64_t m_nCurrent = -1;
  std::unique_ptr<uint8_t[]> m_Compressed;
  std::unique_ptr<uint8_t[]> m_Decoded;
  std::unique_ptr<uint8_t[]> m_Planar;
  std::vector<uint8_t> m_Scratch;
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

 protected:
  uint8_t* CompressedBuffer(uint64_t size) override;

 private:
  // The decoded tile (column, row), loaded when this thread does not hold it already.
  const uint8_t* LoadTile(XFile* file, uint32_t col, uint32_t row);

  uint32_t m_nTilesAcross = 0;
  uint32_t m_nTilesDown = 0;
};
