// Directory readers of TIFF (XTiffReader) and BigTIFF (XBigTiffReader) files. A
// reader parses the header and the chain of image file directories (IFDs) from a
// stream, then turns the entries of one chosen IFD into the values the image readers
// need: size, strips or tiles with their offsets and byte counts, sample layout,
// compression, colour map, JPEG tables and the GeoTIFF origin and pixel size. It never
// decodes pixels.
//
// Everything the file claims is checked against the file's size before it is read or
// allocated: a directory, array or value passing the end of the file is not read, an
// IFD already visited ends the chain, so a hostile file can neither claim more memory
// than it holds nor make the reader loop.
//
// The caller keeps the stream on the same file between ReadIfdList, SetIfd and
// ReadTags, and holds the file's lock (XFileLock) around each call on a pooled stream.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "XEndian.h"

class XBaseTiffReader {
 public:
  virtual ~XBaseTiffReader();
  XBaseTiffReader(const XBaseTiffReader&) = delete;
  XBaseTiffReader& operator=(const XBaseTiffReader&) = delete;

  // Reads the header and the whole IFD chain and selects IFD 0. False, with the IFD
  // list unchanged, when the header is not one of this reader's kind; otherwise
  // whether the stream is still good after the last read.
  virtual bool ReadIfdList(std::istream* in) = 0;
  // Number of IFDs read.
  virtual uint32_t NbIfd() const;
  // Selects the IFD that ReadTags reads; false (nothing changes) past the list.
  virtual bool SetIfd(uint32_t index);
  // Clear, then every value from the current IFD (absent tags give their defaults).
  // False only when there is no such IFD.
  virtual bool ReadTags(std::istream* in);
  // The raw entries of every IFD as text, one tab-separated line per entry.
  virtual void DumpIfd(std::ostream* out);

  // Zeroes the sizes and counts and frees the arrays, the colour map and the JPEG
  // tables; the chroma subsampling becomes 2, 2.
  void Clear();

  // Copies of the block arrays (new[], the caller frees them); false when there are
  // no offsets or the offset and byte-count counts differ.
  bool CopyStripOffsets(uint32_t* count, uint64_t** offsets, uint64_t** byteCounts) const;
  bool CopyTileOffsets(uint32_t* count, uint64_t** offsets, uint64_t** byteCounts) const;
  // Copy of the JPEG tables (new[]); false when there are none.
  bool CopyJpegTables(uint8_t** tables, uint32_t* length) const;
  // Copy of the colour map (new[]); false when there is none.
  bool CopyColorMap(uint16_t** map, uint16_t* count) const;

  // Byte size of one element of a field type (1 to 18); 0 for other types and IFD.
  static uint32_t TypeSize(uint16_t type);
  static std::string PhotometricName(uint16_t code);
  static std::string CompressionName(uint16_t code);
  // French description of the current IFD's values.
  void WriteInfo(std::ostream* out) const;

  bool LittleEndian() const { return m_bLittleEndian; }
  // Size of the file whose IFD list was read.
  uint64_t FileSize() const { return m_nFileSize; }
  uint32_t CurrentIfd() const { return m_nIfd; }
  uint32_t Width() const { return m_nWidth; }
  uint32_t Height() const { return m_nHeight; }
  uint32_t RowsPerStrip() const { return m_nRowsPerStrip; }
  uint32_t TileWidth() const { return m_nTileWidth; }
  uint32_t TileLength() const { return m_nTileLength; }
  uint32_t NbStripOffsets() const { return m_nStripOffsetCount; }
  uint32_t NbStripByteCounts() const { return m_nStripByteCountCount; }
  uint32_t NbTileOffsets() const { return m_nTileOffsetCount; }
  uint32_t NbTileByteCounts() const { return m_nTileByteCountCount; }
  uint32_t NewSubfileType() const { return m_nNewSubfileType; }
  uint16_t BitsPerSample() const { return m_nBitsPerSample; }
  uint16_t SamplesPerPixel() const { return m_nSamplesPerPixel; }
  uint16_t SampleFormat() const { return m_nSampleFormat; }
  uint16_t Compression() const { return m_nCompression; }
  uint16_t Predictor() const { return m_nPredictor; }
  uint16_t Photometric() const { return m_nPhotometric; }
  uint16_t PlanarConfiguration() const { return m_nPlanarConfig; }
  const uint64_t* StripOffsets() const { return m_StripOffsets; }
  const uint64_t* StripByteCounts() const { return m_StripByteCounts; }
  const uint64_t* TileOffsets() const { return m_TileOffsets; }
  const uint64_t* TileByteCounts() const { return m_TileByteCounts; }
  const uint16_t* ColorMap() const { return m_ColorMap; }
  uint16_t ColorMapSize() const { return m_nColorMapSize; }
  const uint8_t* JpegTables() const { return m_JpegTables; }
  uint32_t JpegTablesLength() const { return m_nJpegTablesLength; }
  uint16_t SubSampling(int i) const { return m_SubSampling[i & 1]; }
  const uint64_t* ReferenceBlackWhite() const { return m_RefBlackWhite; }
  double X0() const { return m_dX0; }
  double Y0() const { return m_dY0; }
  double PixelSize() const { return m_dPixelSize; }

 protected:
  // One directory entry: the value field holds 4 (classic) or 8 (BigTIFF) bytes as
  // stored in the file.
  struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint64_t count = 0;
    uint8_t field[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  };
  struct Ifd {
    std::vector<Entry> entries;
    uint64_t next = 0;
  };

  explicit XBaseTiffReader(bool big);

  // Reads the byte-order mark; false when it is neither "II" nor "MM".
  bool ReadByteOrder(std::istream* in, bool* little);
  // Measures the stream; false when it cannot be measured.
  bool MeasureFile(std::istream* in, uint64_t* size);
  // Follows the chain from `first` and replaces the IFD list.
  bool ReadChain(std::istream* in, uint64_t first);

  XEndian m_Endian;
  bool m_bLittleEndian = true;
  const bool m_bBig;
  uint64_t m_nFileSize = 0;
  uint32_t m_nIfd = 0;
  std::vector<Ifd> m_Ifds;

 private:
  const Entry* FindEntry(uint16_t tag) const;
  uint64_t FieldSize() const { return m_bBig ? 8 : 4; }
  // Element i of the value field, `size` bytes in the file's order.
  uint64_t FieldElement(const Entry& e, uint32_t i, uint32_t size) const;
  uint32_t ScalarValue(uint16_t tag, uint32_t defaultValue) const;
  // Integer array of SHORT, LONG (and LONG8 on BigTIFF when `long8`) values, widened
  // to 64 bits; null with count 0 when absent, of another type, or not in the file.
  uint64_t* IntegerArray(std::istream* in, uint16_t tag, bool long8, uint32_t* count);
  // First element of a SHORT or LONG array; the default when there is none.
  uint32_t FirstElement(std::istream* in, uint16_t tag, uint32_t defaultValue);
  // `count` elements of `size` bytes in machine order into dest (which holds
  // count x size bytes); false when the value does not lie in the file or the read
  // fails.
  bool RawData(std::istream* in, const Entry& e, uint32_t size, uint64_t count, void* dest);
  // True when `count` elements of `size` bytes lie in the value field or in the file.
  bool ValueFits(const Entry& e, uint32_t size, uint64_t count) const;
  // True when `bytes` bytes at `offset` lie inside the file.
  bool InFile(uint64_t offset, uint64_t bytes) const;
  uint64_t Decode(const uint8_t* p, uint32_t size) const;

  uint32_t m_nWidth = 0;
  uint32_t m_nHeight = 0;
  uint32_t m_nRowsPerStrip = 0;
  uint32_t m_nTileWidth = 0;
  uint32_t m_nTileLength = 0;
  uint32_t m_nStripOffsetCount = 0;
  uint32_t m_nStripByteCountCount = 0;
  uint32_t m_nTileOffsetCount = 0;
  uint32_t m_nTileByteCountCount = 0;
  uint32_t m_nNewSubfileType = 0;
  uint16_t m_nBitsPerSample = 0;
  uint16_t m_nSamplesPerPixel = 0;
  uint16_t m_nSampleFormat = 0;
  uint16_t m_nCompression = 0;
  uint16_t m_nPredictor = 0;
  uint16_t m_nPhotometric = 0;
  uint16_t m_nPlanarConfig = 0;
  uint64_t* m_StripOffsets = nullptr;
  uint64_t* m_StripByteCounts = nullptr;
  uint64_t* m_TileOffsets = nullptr;
  uint64_t* m_TileByteCounts = nullptr;
  uint16_t* m_ColorMap = nullptr;
  uint16_t m_nColorMapSize = 0;
  uint8_t* m_JpegTables = nullptr;
  uint32_t m_nJpegTablesLength = 0;
  uint16_t m_SubSampling[2] = {0, 0};
  uint64_t m_RefBlackWhite[6] = {0, 0, 0, 0, 0, 0};
  double m_dX0 = 0.;
  double m_dY0 = 0.;
  double m_dPixelSize = 0.;
};

// Classic TIFF: "II" or "MM", 42, 32-bit offsets, 12-byte entries.
class XTiffReader : public XBaseTiffReader {
 public:
  XTiffReader() : XBaseTiffReader(false) {}
  bool ReadIfdList(std::istream* in) override;

  uint32_t FirstIfdOffset() const { return m_nFirstIfd; }

 private:
  uint32_t m_nFirstIfd = 0;
};

// BigTIFF: 43, offset size 8, 64-bit offsets and counts, 20-byte entries.
class XBigTiffReader : public XBaseTiffReader {
 public:
  XBigTiffReader() : XBaseTiffReader(true) {}
  bool ReadIfdList(std::istream* in) override;

  uint64_t FirstIfdOffset() const { return m_nFirstIfd; }

 private:
  uint64_t m_nFirstIfd = 0;
};
