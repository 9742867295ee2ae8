/*
 * Parses the header and directory chain of a TIFF or BigTIFF stream and turns one directory into
 * typed values. ReadIfdList of either derived class checks the header, stores byte order and file
 * size, then hands the first offset to ReadChain, which keeps the entries with their value fields
 * still in file order. SetIfd picks a directory and ReadTags decodes it: scalars come from the
 * entry itself, longer values through RawData, which seeks the stream again. ReadTags therefore
 * needs the same stream that ReadIfdList used. The Copy methods and WriteInfo work on what the
 * last ReadTags stored.
 */
#include "XTiffReader.h"

#include <cstring>
#include <new>
#include <set>

namespace {

constexpr uint16_t kByte = 1;
constexpr uint16_t kAscii = 2;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kLong8 = 16;
constexpr uint16_t kSLong8 = 17;

// First element count that no longer fits in 32 bits. ValueFits refuses it and anything above, so
// count * size cannot overflow for sizes up to 8 and later casts of the count to uint32_t lose
// nothing.
constexpr uint64_t kCount32 = uint64_t(1) << 32;

// Stores the low `size` bytes of v in machine order.
void StoreNative(void* dest, uint64_t v, uint32_t size) {
  // Going through a variable of the exact width picks the low bytes on either kind of host;
  // copying them straight from v would take the high ones on a big-endian machine. Any size other
  // than 1, 2 or 4 writes 8 bytes, so dest must have room for them.
  switch (size) {
    case 1: {
      uint8_t x = uint8_t(v);
      std::memcpy(dest, &x, 1);
      break;
    }
    case 2: {
      uint16_t x = uint16_t(v);
      std::memcpy(dest, &x, 2);
      break;
    }
    case 4: {
      uint32_t x = uint32_t(v);
      std::memcpy(dest, &x, 4);
      break;
    }
    default:
      std::memcpy(dest, &v, 8);
      break;
  }
}

// Counterpart of StoreNative: reads a machine-order element, possibly unaligned, and zero-extends
// it to 64 bits.
uint64_t LoadNative(const void* src, uint32_t size) {
  switch (size) {
    case 1: {
      uint8_t x;
      std::memcpy(&x, src, 1);
      return x;
    }
    case 2: {
      uint16_t x;
      std::memcpy(&x, src, 2);
      return x;
    }
    case 4: {
      uint32_t x;
      std::memcpy(&x, src, 4);
      return x;
    }
    default: {
      uint64_t x;
      std::memcpy(&x, src, 8);
      return x;
    }
  }
}

}  // namespace

//-----------------------------------------------------------------------------
// XBaseTiffReader
//-----------------------------------------------------------------------------
XBaseTiffReader::XBaseTiffReader(bool big) : m_bBig(big) {}

XBaseTiffReader::~XBaseTiffReader() { Clear(); }

uint32_t XBaseTiffReader::NbIfd() const { return uint32_t(m_Ifds.size()); }

// Moves the index only: the values of the previous directory stay in place until ReadTags runs.
bool XBaseTiffReader::SetIfd(uint32_t index) {
  if (index >= m_Ifds.size()) return false;
  m_nIfd = index;
  return true;
}

void XBaseTiffReader::Clear() {
  m_nWidth = m_nHeight = m_nRowsPerStrip = m_nTileWidth = m_nTileLength = 0;
  m_nStripOffsetCount = m_nStripByteCountCount = m_nTileOffsetCount = m_nTileByteCountCount = 0;
  // The pointers are nulled after the deletes because Clear runs at each ReadTags and again in the
  // destructor; a stale pointer would be freed twice.
  delete[] m_StripOffsets;
  delete[] m_StripByteCounts;
  delete[] m_TileOffsets;
  delete[] m_TileByteCounts;
  m_StripOffsets = m_StripByteCounts = m_TileOffsets = m_TileByteCounts = nullptr;
  delete[] m_ColorMap;
  m_ColorMap = nullptr;
  m_nColorMapSize = 0;
  delete[] m_JpegTables;
  m_JpegTables = nullptr;
  m_nJpegTablesLength = 0;
  // 2, 2 is the TIFF default for chroma subsampling, so it stands whenever ReadTags finds no
  // usable tag 530.
  m_SubSampling[0] = m_SubSampling[1] = 2;
}

uint32_t XBaseTiffReader::TypeSize(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    // Types 5 and 10 are rationals: two 32-bit halves that count as one element of 8 bytes.
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
      return 8;
    default:
      return 0;  // 13 (IFD) included
  }
}

// Reads at the current position, so it relies on MeasureFile having rewound the stream. Both marks
// repeat one byte, which lets them be read before the byte order is known.
bool XBaseTiffReader::ReadByteOrder(std::istream* in, bool* little) {
  uint8_t mark[2] = {0, 0};
  in->read(reinterpret_cast<char*>(mark), 2);
  if (!in->good()) return false;
  if (mark[0] == 'I' && mark[1] == 'I')
    *little = true;
  else if (mark[0] == 'M' && mark[1] == 'M')
    *little = false;
  else
    return false;
  return true;
}

bool XBaseTiffReader::MeasureFile(std::istream* in, uint64_t* size) {
  if (!in || !in->good()) return false;
  in->seekg(0, std::ios::end);
  std::streamoff end = in->tellg();
  // tellg reports failure as -1. It must be caught before the cast to unsigned, where it would
  // become a huge size that lets every InFile test pass.
  if (end < 0 || !in->good()) return false;
  in->seekg(0, std::ios::beg);
  if (!in->good()) return false;
  *size = uint64_t(end);
  return true;
}

// Builds the number by shifts, so the result does not depend on the host's order. For size 2, the
// bytes 2A 00 in a little-endian file and 00 2A in a big-endian one both give 42. A size above 8
// would push the first bytes out of v.
uint64_t XBaseTiffReader::Decode(const uint8_t* p, uint32_t size) const {
  uint64_t v = 0;
  if (m_bLittleEndian)
    for (uint32_t i = size; i-- > 0;) v = (v << 8) | p[i];
  else
    for (uint32_t i = 0; i < size; i++) v = (v << 8) | p[i];
  return v;
}

bool XBaseTiffReader::InFile(uint64_t offset, uint64_t bytes) const {
  // Subtracting avoids the sum offset + bytes, which could wrap: an offset 4 below 2^64 plus 8
  // bytes would come out as 4. In a file of 100 bytes, offset 90 with 20 bytes fails because only
  // 10 remain.
  return offset <= m_nFileSize && bytes <= m_nFileSize - offset;
}

// Collects the directories in a local list and installs it at the end. Each break ends the chain
// but keeps the directories already read, so a damaged link costs only what follows it. A chain
// stopped by a size check alone leaves the stream good and still returns true, possibly with an
// empty list.
bool XBaseTiffReader::ReadChain(std::istream* in, uint64_t first) {
  // A directory is a count, the entries and the offset of the next directory. Ten entries take 2 +
  // 120 + 4 = 126 bytes in classic TIFF and 8 + 200 + 8 = 216 in BigTIFF.
  const uint64_t countSize = m_bBig ? 8 : 2;
  const uint64_t entrySize = m_bBig ? 20 : 12;
  const uint64_t nextSize = m_bBig ? 8 : 4;
  std::vector<Ifd> list;
  std::set<uint64_t> visited;
  std::vector<uint8_t> block;
  uint64_t offset = first;
  // The IFDs of a sound file do not overlap, so together they hold no more bytes
  // than the file: overlapping ones cannot claim more memory or time than that.
  uint64_t budget = m_nFileSize;
  while (offset != 0) {
    // A directory seen before would start the same loop again.
    if (!visited.insert(offset).second) break;
    if (!InFile(offset, countSize)) break;
    in->seekg(std::streamoff(offset), std::ios::beg);
    uint64_t count = 0;
    if (m_bBig) {
      if (!m_Endian.Read(in, m_bLittleEndian, &count, 8)) break;
    } else {
      uint16_t count16 = 0;
      if (!m_Endian.Read(in, m_bLittleEndian, &count16, 2)) break;
      count = count16;
    }
    // The entries and the next offset must lie in the file.
    if (count > m_nFileSize / entrySize) break;
    const uint64_t bytes = count * entrySize + nextSize;
    if (!InFile(offset + countSize, bytes)) break;
    // In a file of 1000 bytes, directories of 400 bytes at three different offsets stop at the
    // third: only 200 bytes of the budget are left.
    if (countSize + bytes > budget) break;
    budget -= countSize + bytes;
    block.resize(size_t(bytes));
    in->read(reinterpret_cast<char*>(block.data()), std::streamsize(bytes));
    if (!in->good()) break;

    Ifd ifd;
    ifd.entries.resize(size_t(count));
    const uint8_t* p = block.data();
    for (Entry& e : ifd.entries) {
      e.tag = uint16_t(Decode(p, 2));
      e.type = uint16_t(Decode(p + 2, 2));
      if (m_bBig) {
        e.count = Decode(p + 4, 8);
        // The field is kept undecoded because its meaning depends on type and count: it holds
        // either packed values or an offset. Swapping it as a whole would exchange two SHORTs that
        // share it.
        std::memcpy(e.field, p + 12, 8);
      } else {
        e.count = Decode(p + 4, 4);
        std::memcpy(e.field, p + 8, 4);
      }
      p += entrySize;
    }
    // The loop has moved p past the last entry, onto the next-directory offset. With a count of 0
    // that is the start of the block.
    ifd.next = Decode(p, uint32_t(nextSize));
    offset = ifd.next;
    list.push_back(std::move(ifd));
  }
  m_Ifds = std::move(list);
  // The old index may lie past the end of the new list.
  m_nIfd = 0;
  return in->good();
}

// Linear search that does not rely on sorted tags; among duplicates the first entry wins. The
// pointer goes into m_Ifds and dies when ReadChain replaces the list.
const XBaseTiffReader::Entry* XBaseTiffReader::FindEntry(uint16_t tag) const {
  if (m_nIfd >= m_Ifds.size()) return nullptr;
  for (const Entry& e : m_Ifds[m_nIfd].entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

uint64_t XBaseTiffReader::FieldElement(const Entry& e, uint32_t i, uint32_t size) const {
  // The caller must make sure that element i lies within the field. With size 2, a big-endian
  // field 00 08 00 10 gives 8 for i = 0 and 16 for i = 1.
  return Decode(e.field + size_t(i) * size, size);
}

// Works from the entry alone and never touches the stream, so a value stored out of line gives the
// default. When several values fit in the field, the first is returned.
uint32_t XBaseTiffReader::ScalarValue(uint16_t tag, uint32_t defaultValue) const {
  const Entry* e = FindEntry(tag);
  // An entry without any value gives the default as an absent one does.
  if (!e || e->count == 0 || e->count > 8) return defaultValue;
  const uint32_t size = TypeSize(e->type);
  // Three SHORTs take 6 bytes: too many for the 4-byte classic field, which gives the default, but
  // within the 8 bytes of BigTIFF. An unknown type has size 0, passes here and gets the default
  // from the switch.
  if (e->count * size > FieldSize()) return defaultValue;
  switch (e->type) {
    case kByte:
    case kAscii:
    case kShort:
    case kLong:
      return uint32_t(FieldElement(*e, 0, size));
    case kLong8:
    case kSLong8:
      return m_bBig ? uint32_t(Decode(e->field, 8) & 0xffffffffu) : defaultValue;
    default:
      return defaultValue;
  }
}

// Applies the TIFF rule that a value small enough sits in the field itself, and otherwise the
// field holds its file offset. Three doubles, 24 bytes, are out of line in both formats. Callers
// use it before allocating, so that a false count cannot ask for more than the file could hold.
bool XBaseTiffReader::ValueFits(const Entry& e, uint32_t size, uint64_t count) const {
  if (count >= kCount32 || size == 0) return false;
  const uint64_t bytes = count * size;
  if (bytes <= FieldSize()) return true;
  return InFile(Decode(e.field, uint32_t(FieldSize())), bytes);
}

bool XBaseTiffReader::RawData(std::istream* in, const Entry& e, uint32_t size, uint64_t count,
                              void* dest) {
  if (!ValueFits(e, size, count)) return false;
  const uint64_t bytes = count * size;
  if (bytes <= FieldSize()) {
    uint8_t* out = static_cast<uint8_t*>(dest);
    // Elements are decoded one by one and stored in machine order, so callers need not know
    // whether a value was inline or out of line.
    for (uint32_t i = 0; i < count; i++)
      StoreNative(out + size_t(i) * size, FieldElement(e, i, size), size);
    return true;
  }
  if (!in || !in->good()) return false;
  in->seekg(std::streamoff(Decode(e.field, uint32_t(FieldSize()))), std::ios::beg);
  if (!in->good()) return false;
  return m_Endian.ReadArray(in, m_bLittleEndian, dest, int(size), uint32_t(count));
}

// Reads the packed elements into the front of the 64-bit array and widens them there, which saves
// a second buffer. The caller owns the result and frees it with delete[]. A null result goes with
// a count of 0, so the stored pointer and count always agree.
uint64_t* XBaseTiffReader::IntegerArray(std::istream* in, uint16_t tag, bool long8,
                                        uint32_t* count) {
  *count = 0;
  const Entry* e = FindEntry(tag);
  if (!e || e->count == 0) return nullptr;
  if (e->type != kShort && e->type != kLong && !(long8 && e->type == kLong8)) return nullptr;
  const uint32_t size = TypeSize(e->type);
  if (!ValueFits(*e, size, e->count)) return nullptr;
  const uint32_t n = uint32_t(e->count);
  uint64_t* values = new (std::nothrow) uint64_t[n];
  if (!values) return nullptr;
  if (!RawData(in, *e, size, n, values)) {
    delete[] values;
    return nullptr;
  }
  // Widen in place, last value first: value i is packed at byte i x size, at or
  // before its widened place.
  if (size < 8) {
    const uint8_t* packed = reinterpret_cast<const uint8_t*>(values);
    // With three SHORTs, value 2 moves from bytes 4-5 to 16-23, then value 1 from 2-3 to 8-15,
    // then value 0 from 0-1 to 0-7. Going forward, widening value 0 would overwrite values 1 and 2
    // before they were read.
    for (uint32_t i = n; i-- > 0;) values[i] = LoadNative(packed + size_t(i) * size, size);
  }
  *count = n;
  return values;
}

// Loads the whole array to keep one element, which makes it work for inline and out-of-line values
// alike, unlike ScalarValue.
uint32_t XBaseTiffReader::FirstElement(std::istream* in, uint16_t tag, uint32_t defaultValue) {
  uint32_t n = 0;
  uint64_t* values = IntegerArray(in, tag, false, &n);
  const uint32_t first = values ? uint32_t(values[0]) : defaultValue;
  delete[] values;
  return first;
}

bool XBaseTiffReader::ReadTags(std::istream* in) {
  // Clearing comes before the index test, so a failed call does not leave the arrays of an earlier
  // directory behind.
  Clear();
  if (m_nIfd >= m_Ifds.size()) return false;

  m_nWidth = ScalarValue(256, 0);
  m_nHeight = ScalarValue(257, 0);
  m_nRowsPerStrip = ScalarValue(278, 0);
  m_nTileWidth = ScalarValue(322, 0);
  m_nTileLength = ScalarValue(323, 0);
  m_nNewSubfileType = ScalarValue(254, 0);

  // The defaults of 1 are those of the TIFF standard: one sample, no compression, no predictor,
  // samples stored together. The sample count has to be known before the bits per sample are read
  // below.
  m_nSamplesPerPixel = uint16_t(ScalarValue(277, 1));
  m_nCompression = uint16_t(ScalarValue(259, 1));
  m_nPredictor = uint16_t(ScalarValue(317, 1));
  m_nPhotometric = uint16_t(ScalarValue(262, 0));
  m_nPlanarConfig = uint16_t(ScalarValue(284, 1));

  // With several samples, bits per sample and sample format hold one value per
  // sample (out of line from three samples on): the first one is kept.
  if (m_nSamplesPerPixel <= 1) {
    m_nBitsPerSample = uint16_t(ScalarValue(258, 1));
    m_nSampleFormat = uint16_t(ScalarValue(339, 1));
  } else {
    // For RGB with 8, 8, 8 the three SHORTs lie out of line in classic TIFF and inside the field
    // in BigTIFF; FirstElement returns 8 in both cases.
    m_nBitsPerSample = uint16_t(FirstElement(in, 258, 0));
    m_nSampleFormat = uint16_t(FirstElement(in, 339, 1));
  }

  // Each array is loaded on its own, so one may be null while its partner is not, and their counts
  // may differ. Code that pairs them must compare the counts first, as CopyBlocks does.
  m_StripOffsets = IntegerArray(in, 273, m_bBig, &m_nStripOffsetCount);
  m_StripByteCounts = IntegerArray(in, 279, m_bBig, &m_nStripByteCountCount);
  m_TileOffsets = IntegerArray(in, 324, m_bBig, &m_nTileOffsetCount);
  m_TileByteCounts = IntegerArray(in, 325, m_bBig, &m_nTileByteCountCount);

  // 3 is the palette interpretation, whose map holds three values for each possible pixel value: 3
  // x 256 = 768 for 8 bits. 14 bits need 49152 and still fit the limit below; 15 bits need 98304
  // and do not.
  if (m_nPhotometric == 3) {
    const Entry* e = FindEntry(320);
    // The entry count is kept in 16 bits: a longer map is not taken.
    if (e && e->count > 0 && e->count <= 0xffff && ValueFits(*e, 2, e->count)) {
      m_ColorMap = new (std::nothrow) uint16_t[e->count];
      if (m_ColorMap && RawData(in, *e, 2, e->count, m_ColorMap)) {
        m_nColorMapSize = uint16_t(e->count);
      } else {
        delete[] m_ColorMap;
        m_ColorMap = nullptr;
      }
    }
  }

  if (const Entry* e = FindEntry(347)) {
    // The fit test precedes the allocation, so the tables are never larger than the file, and it
    // keeps the count below 2^32 for the cast.
    if (e->count > 0 && ValueFits(*e, 1, e->count)) {
      m_JpegTables = new (std::nothrow) uint8_t[e->count];
      if (m_JpegTables && RawData(in, *e, 1, e->count, m_JpegTables)) {
        m_nJpegTablesLength = uint32_t(e->count);
      } else {
        delete[] m_JpegTables;
        m_JpegTables = nullptr;
      }
    }
  }

  if (const Entry* e = FindEntry(530)) {
    uint16_t sub[2];
    // Reading into a local pair leaves the 2, 2 set by Clear untouched if the read fails.
    if (e->count == 2 && RawData(in, *e, 2, 2, sub)) {
      m_SubSampling[0] = sub[0];
      m_SubSampling[1] = sub[1];
    }
  }
  if (const Entry* e = FindEntry(532)) {
    uint64_t ref[6];
    if (e->count == 6 && RawData(in, *e, 8, 6, ref)) std::memcpy(m_RefBlackWhite, ref, sizeof ref);
  }

  // The tie point places the image only together with the pixel scale.
  m_dX0 = m_dY0 = m_dPixelSize = 0.;
  bool scaled = false;
  if (const Entry* e = FindEntry(33550)) {
    double scale[3];
    if (e->count == 3 && RawData(in, *e, 8, 3, scale)) {
      // The first scale value alone is kept and serves both axes.
      m_dPixelSize = scale[0];
      scaled = true;
    }
  }
  if (const Entry* e = FindEntry(33922)) {
    double tie[6];
    // The entry may list several tie points of six doubles each; the first one is used.
    if (scaled && e->count >= 6 && ValueFits(*e, 8, e->count) && RawData(in, *e, 8, 6, tie)) {
      // A tie point links a raster position (tie[0], tie[1]) to a ground position (tie[3],
      // tie[4]); this moves it back to raster 0, 0. Y is added because rows run down while ground
      // Y runs up. Raster 10, 20 at ground 500000, 200000 with pixel size 0.5 gives X0 = 499995
      // and Y0 = 200010.
      m_dX0 = tie[3] - tie[0] * m_dPixelSize;
      m_dY0 = tie[4] + tie[1] * m_dPixelSize;
    }
  }
  return true;
}

void XBaseTiffReader::DumpIfd(std::ostream* out) {
  if (!out) return;
  for (size_t i = 0; i < m_Ifds.size(); i++) {
    *out << "*********" << std::endl;
    *out << "IFD " << i << "\tType\tCount\tOffset" << std::endl;
    // The last column is the whole field read as one number. That suits offsets, but a short
    // inline value appears with its padding: a big-endian classic SHORT of 8, stored as 00 08 00
    // 00, prints as 524288.
    for (const Entry& e : m_Ifds[i].entries)
      *out << e.tag << '\t' << e.type << '\t' << e.count << '\t'
           << Decode(e.field, uint32_t(FieldSize())) << std::endl;
  }
}

namespace {
// Shared by the strip and tile copies. The outputs are written only once both allocations have
// succeeded, so after a false return the caller has nothing to free.
bool CopyBlocks(uint32_t n, uint32_t nCounts, const uint64_t* offsets, const uint64_t* counts,
                uint32_t* count, uint64_t** offsetsOut, uint64_t** countsOut) {
  if (n == 0 || n != nCounts || !offsets || !counts) return false;
  uint64_t* a = new (std::nothrow) uint64_t[n];
  if (!a) return false;
  uint64_t* b = new (std::nothrow) uint64_t[n];
  if (!b) {
    delete[] a;
    return false;
  }
  std::memcpy(a, offsets, size_t(n) * 8);
  std::memcpy(b, counts, size_t(n) * 8);
  *count = n;
  *offsetsOut = a;
  *countsOut = b;
  return true;
}
}  // namespace

bool XBaseTiffReader::CopyStripOffsets(uint32_t* count, uint64_t** offsets,
                                       uint64_t** byteCounts) const {
  return CopyBlocks(m_nStripOffsetCount, m_nStripByteCountCount, m_StripOffsets, m_StripByteCounts,
                    count, offsets, byteCounts);
}

bool XBaseTiffReader::CopyTileOffsets(uint32_t* count, uint64_t** offsets,
                                      uint64_t** byteCounts) const {
  return CopyBlocks(m_nTileOffsetCount, m_nTileByteCountCount, m_TileOffsets, m_TileByteCounts,
                    count, offsets, byteCounts);
}

bool XBaseTiffReader::CopyJpegTables(uint8_t** tables, uint32_t* length) const {
  if (!m_JpegTables || m_nJpegTablesLength == 0) return false;
  uint8_t* copy = new (std::nothrow) uint8_t[m_nJpegTablesLength];
  if (!copy) return false;
  std::memcpy(copy, m_JpegTables, m_nJpegTablesLength);
  *tables = copy;
  *length = m_nJpegTablesLength;
  return true;
}

bool XBaseTiffReader::CopyColorMap(uint16_t** map, uint16_t* count) const {
  if (!m_ColorMap || m_nColorMapSize == 0) return false;
  uint16_t* copy = new (std::nothrow) uint16_t[m_nColorMapSize];
  if (!copy) return false;
  std::memcpy(copy, m_ColorMap, size_t(m_nColorMapSize) * 2);
  *map = copy;
  *count = m_nColorMapSize;
  return true;
}

// Gives display text only. Codes without a case, such as 7, return "Inconnue".
std::string XBaseTiffReader::PhotometricName(uint16_t code) {
  switch (code) {
    case 0:
      return "White is 0";
    case 1:
      return "Black is 0";
    case 2:
      return "RGB";
    case 3:
      return "RGB Palette";
    case 4:
      return "Transparency Mask";
    case 5:
      return "CYMK";
    case 6:
      return "YCbCr";
    case 8:
      return "CieLAB";
    default:
      return "Inconnue";
  }
}

std::string XBaseTiffReader::CompressionName(uint16_t code) {
  switch (code) {
    case 1:
    case 32771:
      return "Sans compression";
    case 2:
      return "CCITT1D";
    case 3:
      return "CCITTGROUP3";
    case 4:
      return "CCITTGROUP4";
    case 5:
      return "LZW";
    case 6:
      return "JPEG";
    case 7:
      return "JPEGv2";
    case 8:
      return "DEFLATE";
    case 32773:
      return "PACKBITS";
    case 34925:
      return "LZMA";
    case 50000:
      return "ZSTD";
    case 50001:
      return "WEBP";
    default:
      return "Inconnue";
  }
}

// Prints the stored values without reading the stream, so it shows the directory of the last
// ReadTags even if SetIfd has moved on since.
void XBaseTiffReader::WriteInfo(std::ostream* out) const {
  if (!out) return;
  std::ostream& o = *out;
  o << "Largeur : " << m_nWidth << "\tHauteur : " << m_nHeight << std::endl;
  o << "Largeur des dalles " << m_nTileWidth << "\tHauteur des dalles : " << m_nTileLength
    << std::endl;
  o << "Nb de samples : " << m_nSamplesPerPixel << "\tBits / sample : " << m_nBitsPerSample
    << std::endl;
  o << "NewSubFileType : " << m_nNewSubfileType << std::endl;
  o << "Interpretation photometrique : " << PhotometricName(m_nPhotometric) << std::endl;
  o << "Configuration planaire : " << m_nPlanarConfig << std::endl;
  o << "Compression : " << m_nCompression << " " << CompressionName(m_nCompression) << std::endl;
  o << "RowPerStrip : " << m_nRowsPerStrip << std::endl;
  o << "Nb de strips : " << m_nStripOffsetCount << "\tNb de dalles : " << m_nTileOffsetCount
    << std::endl;
  // At most five blocks are listed. The byte-count array can be shorter than the offsets or null
  // with count 0, so its index is tested and 0 printed in its place.
  for (uint32_t i = 0; i < m_nStripOffsetCount && i < 5; i++)
    o << "StripOffset[" << i << "] = " << m_StripOffsets[i] << "\t"
      << (i < m_nStripByteCountCount ? m_StripByteCounts[i] : 0) << std::endl;
  for (uint32_t i = 0; i < m_nTileOffsetCount && i < 5; i++)
    o << "TileOffset[" << i << "] = " << m_TileOffsets[i] << "\t"
      << (i < m_nTileByteCountCount ? m_TileByteCounts[i] : 0) << std::endl;
  o << "Resolution terrain : " << m_dPixelSize << std::endl;
  o << "X0 : " << m_dX0 << "\tY0 : " << m_dY0 << std::endl;
}

//-----------------------------------------------------------------------------
// XTiffReader
//-----------------------------------------------------------------------------
bool XTiffReader::ReadIfdList(std::istream* in) {
  uint64_t size = 0;
  if (!MeasureFile(in, &size)) return false;
  bool little = true;
  if (!ReadByteOrder(in, &little)) return false;
  uint16_t magic = 0;
  uint32_t first = 0;
  // 42 is read in the order just found, so it also confirms that order: swapped, it would read as
  // 10752. A BigTIFF file carries 43 and is refused here.
  if (!m_Endian.Read(in, little, &magic, 2) || magic != 42) return false;
  if (!m_Endian.Read(in, little, &first, 4)) return false;
  // The members are set only after the whole header is accepted, so a refused file leaves the
  // reader's earlier state intact. They must be set before ReadChain, whose Decode and InFile
  // calls depend on them.
  m_bLittleEndian = little;
  m_nFileSize = size;
  m_nFirstIfd = first;
  return ReadChain(in, first);
}

//-----------------------------------------------------------------------------
// XBigTiffReader
//-----------------------------------------------------------------------------
bool XBigTiffReader::ReadIfdList(std::istream* in) {
  uint64_t size = 0;
  if (!MeasureFile(in, &size)) return false;
  bool little = true;
  if (!ReadByteOrder(in, &little)) return false;
  uint16_t magic = 0, offsetSize = 0, reserved = 0;
  uint64_t first = 0;
  if (!m_Endian.Read(in, little, &magic, 2) || magic != 43) return false;
  // BigTIFF states its offset width, which must be 8, followed by a zero word. With the 8-byte
  // first offset the header takes 16 bytes, against 8 in classic TIFF.
  if (!m_Endian.Read(in, little, &offsetSize, 2) || offsetSize != 8) return false;
  if (!m_Endian.Read(in, little, &reserved, 2) || reserved != 0) return false;
  if (!m_Endian.Read(in, little, &first, 8)) return false;
  m_bLittleEndian = little;
  m_nFileSize = size;
  m_nFirstIfd = first;
  return ReadChain(in, first);
}
