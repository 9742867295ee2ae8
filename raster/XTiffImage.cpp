/*
 * Turns the strips and tiles of a TIFF into pixel blocks in machine order, ready for display.
 * OpenFile reads the tags, picks a strip or tile image, and Setup copies what later reads need, so
 * the directory reader can go away. A block then passes from LoadBlock through Assemble to
 * ReadBlock, which checks its place in the file, reads it under the file lock and hands compressed
 * data to DecodeBlock; ConvertBlock finishes the colours. Setup must succeed before any block is
 * read, and the cache key has to change whenever blocks kept under it would no longer match.
 */
#include "XTiffImage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <locale>
#include <new>
#include <sstream>

#include "XFile.h"
#include "XTiffCodec.h"
#include "XTiffReader.h"
#include "XTiffStream.h"

namespace {

// Codecs that carry a predictor.
bool Predicts(uint16_t compression) {
  // For other compressions FinishRows ignores the predictor value, even when the file gives one.
  return compression == kTiffLzw || compression == kTiffDeflate || compression == kTiffLzma ||
         compression == kTiffZstd;
}

// Names of compressions refused at opening that the reader's table does not name.
const char* OtherCompressionName(uint16_t code) {
  switch (code) {
    case 32946:
      return "DEFLATE (ancien code)";
    case 34661:
      return "JBIG";
    case 34676:
    case 34677:
      return "SGILOG";
    case 34712:
      return "JPEG2000";
    case 34887:
      return "LERC";
    case 50002:
      return "JPEGXL";
    default:
      return nullptr;
  }
}

}  // namespace

//-----------------------------------------------------------------------------
// XTiffBlockFormat
//-----------------------------------------------------------------------------
size_t XTiffBlockFormat::RowBytes() const {
  // Bilevel rows are padded to a whole byte: 10 pixels of one sample take (10 + 7) / 8 = 2 bytes.
  if (bits == 1) return (size_t(width) * samples + 7) / 8;
  return size_t(width) * bytesPerPixel;
}

//-----------------------------------------------------------------------------
// XTiffImage
//-----------------------------------------------------------------------------
XTiffImage::XTiffImage() : m_Cache(XBlockCache::Shared()), m_nId(m_Cache.NewReader()) {}

std::unique_ptr<XTiffImage> XTiffImage::OpenFile(XFile& file, bool big, std::string* error) {
  std::unique_ptr<XBaseTiffReader> reader;
  if (big)
    reader = std::make_unique<XBigTiffReader>();
  else
    reader = std::make_unique<XTiffReader>();
  {
    // The lock covers only the directory reading; set-up works from the values the reader has
    // gathered.
    XFileLock lock(file);
    std::istream* in = file.Stream();
    if (!in || !reader->ReadIfdList(in) || !reader->ReadTags(in)) return nullptr;
  }
  // Generic because the two image classes each have their own SetReader. `error` is written only
  // when the image gives a reason, so a caller's text otherwise stays as it was.
  auto keep = [&](auto image) -> std::unique_ptr<XTiffImage> {
    if (image->SetReader(reader.get())) return image;
    if (error && !image->Error().empty()) *error = image->Error();
    return nullptr;
  };
  if (reader->RowsPerStrip() != 0) return keep(std::make_unique<XTiffStripImage>());
  return keep(std::make_unique<XTiffTileImage>());
}

XTiffImage::~XTiffImage() { m_Cache.Forget(m_nId); }

void XTiffImage::Renew() {
  m_Cache.Forget(m_nId);
  m_nId = m_Cache.NewReader();
}

void XTiffImage::SetChannels(const uint8_t* channels) {
  // Blocks of a planar image hold zeros for the samples left out, so those cached under the old
  // selection would lack channels the new one wants. Interleaved blocks hold every sample and stay
  // valid. The test comes before the base call because it needs the previous selection in
  // Channels.
  if (m_nPlanar == 2 && channels != Channels) Renew();
  XBaseImage::SetChannels(channels);
}

bool XTiffImage::Selected(uint32_t s) const {
  return !Channels || s == Channels[0] || s == Channels[1] || s == Channels[2];
}

void XTiffImage::ExpandBits(const uint8_t* packed, uint32_t first, uint32_t n, uint8_t* out,
                            bool whiteIsZero) {
  // Pixel i is read from byte i / 8 and written to byte i, so going down never overwrites bits
  // still to be read: with `first` 0, pixel 9 reads byte 1 and writes byte 9.
  for (uint64_t i = n; i-- > 0;) {
    const uint64_t bit = first + i;
    const bool set = (packed[bit >> 3] >> (7 - (bit & 7))) & 1;
    out[i] = (set != whiteIsZero) ? 255 : 0;
  }
}

bool XTiffImage::Decodes(uint16_t compression) {
  // Keep in step with the switch in DecodeBlock: a code accepted here without a case there would
  // pass set-up and then fail on each compressed block.
  switch (compression) {
    case kTiffNone:
    case kTiffNoneWords:
    case kTiffLzw:
    case kTiffOldJpeg:
    case kTiffJpeg:
    case kTiffDeflate:
    case kTiffPackBits:
    case kTiffLzma:
    case kTiffZstd:
    case kTiffWebP:
      return true;
    default:
      return false;
  }
}

std::string XTiffImage::UnsupportedText(uint16_t compression) {
  std::string text = "Compression TIFF non prise en charge : " + std::to_string(compression);
  std::string name = XBaseTiffReader::CompressionName(compression);
  // "Inconnue" is the reader's answer for a code it does not know; the local table is then tried,
  // and a code missing from both is shown by number alone.
  if (name == "Inconnue") {
    const char* other = OtherCompressionName(compression);
    name = other ? other : "";
  }
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

bool XTiffImage::FinishRows(const XTiffBlockFormat& f, uint8_t* rows, uint32_t count) {
  const bool predict = Predicts(f.compression);
  const size_t bytes = f.RowBytes() * count;
  // The floating-point predictor rebuilds its samples in machine order itself.
  if (!(predict && f.predictor == 3) && f.bits % 8 == 0)
    ToMachineOrder(rows, bytes, f.bits / 8, f.littleEndian);
  if (predict) return ApplyPredictor(rows, f.width, count, f.bytesPerPixel, f.bits, f.predictor);
  return true;
}

bool XTiffImage::DecodeBlock(const XTiffBlockFormat& f, const uint8_t* in, size_t inLen,
                             uint8_t* out, size_t outSize) {
  const size_t needed = f.Needed();
  // This bound also protects the LZMA and Zstandard branch, which is given `needed` and not the
  // buffer's size.
  if (!out || !in || needed > outSize) return false;
  bool ok = false;
  const XTiffBlock block{f.width, f.rows, f.realRows, f.samples};
  switch (f.compression) {
    case kTiffNone:
    case kTiffNoneWords: {
      // At most one block is copied, whatever the byte count says.
      const size_t n = inLen < outSize ? inLen : outSize;
      std::memcpy(out, in, n);
      // Trailing rows may be missing from a short last strip, but the real rows must all be there.
      ok = n >= needed;
      break;
    }
    case kTiffLzw: {
      XLzwCodec lzw;
      ok = lzw.Decompress(in, inLen, out, outSize, needed);
      break;
    }
    case kTiffDeflate: {
      XZlibCodec zlib;
      ok = zlib.Decompress(in, inLen, out, outSize, needed);
      break;
    }
    case kTiffLzma:
    case kTiffZstd:
      ok = XTiffStreamDecode(f.compression, in, inLen, out, needed);
      break;
    case kTiffOldJpeg:
    case kTiffJpeg: {
      XJpegCodec jpeg;
      // JPEG returns without FinishRows: its samples are single bytes, with no byte order to fix
      // and no predictor to undo. Photometric 6 is YCbCr, whose planes come out raw and are turned
      // into RGB later by ConvertBlock.
      return f.bits == 8 &&
             (f.photometric == 6
                  ? jpeg.DecompressRaw(in, inLen, out, outSize, f.tables, f.tablesLength, block)
                  : jpeg.Decompress(in, inLen, out, outSize, f.tables, f.tablesLength, block));
    }
    case kTiffPackBits: {
      XPackBitsCodec packBits;
      ok = packBits.Decompress(in, inLen, out, outSize, needed);
      break;
    }
    case kTiffWebP: {
      XWebPCodec webp;
      return f.bits == 8 &&
             webp.Decompress(in, inLen, out, outSize, size_t(f.width) * f.bytesPerPixel, block);
    }
    default:
      return false;
  }
  // Only the real rows are finished; whatever lies below them in the buffer is left alone.
  return ok && FinishRows(f, out, f.realRows);
}

void XTiffImage::ClearImage() {
  delete[] ColorMap;
  ColorMap = nullptr;
  ColorMapSize = 0;
  m_Offsets.reset();
  m_ByteCounts.reset();
  m_JpegTables.reset();
  m_nJpegTablesLength = 0;
  m_nBlockCount = m_nBlocksPerSample = 0;
  m_nBlockWidth = m_nBlockHeight = 0;
  m_nBlockBytes = 0;
  m_strError.clear();
  Width = Height = 0;
  // A new key keeps blocks of the previous image from being served for the next one set up in this
  // object.
  Renew();
}

bool XTiffImage::Setup(const XBaseTiffReader& r, bool tiled, uint32_t blockWidth,
                       uint32_t blockHeight) {
  ClearImage();
  m_nBlockLimit = m_Cache.BlockLimit();
  m_nCompression = r.Compression();
  // Refused before anything else, with the reason: every read would fail.
  if (!Decodes(m_nCompression)) {
    m_strError = UnsupportedText(m_nCompression);
    return false;
  }
  uint32_t count = 0;
  uint64_t *offsets = nullptr, *byteCounts = nullptr;
  if (!(tiled ? r.CopyTileOffsets(&count, &offsets, &byteCounts)
              : r.CopyStripOffsets(&count, &offsets, &byteCounts)))
    return false;
  m_Offsets.reset(offsets);
  m_ByteCounts.reset(byteCounts);
  m_nBlockCount = count;
  uint8_t* tables = nullptr;
  uint32_t length = 0;
  // JPEG tables and the colour map are optional: their absence does not fail the set-up. The image
  // takes ownership of the copied arrays.
  if (r.CopyJpegTables(&tables, &length)) {
    m_JpegTables.reset(tables);
    m_nJpegTablesLength = length;
  }
  uint16_t* map = nullptr;
  uint16_t entries = 0;
  if (r.CopyColorMap(&map, &entries)) {
    ColorMap = map;
    ColorMapSize = entries;
  }

  Width = r.Width();
  Height = r.Height();
  NbBits = r.BitsPerSample();
  NbSample = r.SamplesPerPixel();
  SampleFormat = r.SampleFormat();
  m_nBytesPerPixel = NbByte();
  if (m_nBytesPerPixel == 0 || Width == 0 || Height == 0 || blockWidth == 0 || blockHeight == 0)
    return false;
  if (NbBits > 64) return false;                   // no sample is wider than a double
  if (NbBits == 1 && NbSample != 1) return false;  // bilevel images have one sample

  m_nPhotometric = r.Photometric();
  // With a single sample both layouts are the same, so it is treated as interleaved, which spares
  // Assemble the plane buffer.
  m_nPlanar = r.PlanarConfiguration() == 2 && NbSample > 1 ? 2 : 1;
  m_nPredictor = r.Predictor();
  Xmin = r.X0();
  Ymax = r.Y0();
  Gsd = r.PixelSize();
  m_bLittleEndian = r.LittleEndian();
  m_nFileSize = r.FileSize();

  m_nBlockWidth = blockWidth;
  m_nBlockHeight = blockHeight;
  m_nBlockBytes = uint64_t(blockWidth) * blockHeight * m_nBytesPerPixel;
  // Blocks of one sample plane: a 1000 x 600 image has 4 x 3 = 12 tiles of 256 x 256, or 3 strips
  // of 256 rows. In a planar image, Assemble finds block k of sample s at k + 12s in the tiled
  // case.
  const uint64_t perSample =
      tiled ? Ceil(Width, blockWidth) * Ceil(Height, blockHeight) : Ceil(Height, blockHeight);
  if (perSample > std::numeric_limits<uint32_t>::max()) return false;
  m_nBlocksPerSample = uint32_t(perSample);
  return true;
}

// Rounds up: Ceil(600, 256) = 855 / 256 = 3. A zero divisor gives 0.
uint64_t XTiffImage::Ceil(uint64_t a, uint64_t b) { return b ? (a + b - 1) / b : 0; }

bool XTiffImage::BlockReadable(uint32_t index) const {
  if (index >= m_nBlockCount) return false;
  const uint64_t offset = m_Offsets[index], count = m_ByteCounts[index];
  // The INT_MAX bound matters because ReadBlock passes the length to the file as an int.
  if (count >= (uint64_t(1) << 32) || count > m_nBlockLimit || count > uint64_t(INT_MAX))
    return false;
  // Subtracting avoids a sum that could wrap on a huge offset. In a file of 1000 bytes, offset 900
  // allows a count of 100 but not 101.
  return offset <= m_nFileSize && count <= m_nFileSize - offset;
}

bool XTiffImage::Inside(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
  // Summed in 64 bits: x = 4294967295 with w = 2 would wrap to 1 in 32 bits and seem to fit.
  return uint64_t(x) + w <= Width && uint64_t(y) + h <= Height;
}

XTiffBlockFormat XTiffImage::BlockFormat(uint32_t realRows, bool plane) const {
  XTiffBlockFormat f;
  f.compression = m_nCompression;
  f.predictor = m_nPredictor;
  f.photometric = m_nPhotometric;
  f.bits = NbBits;
  f.samples = plane ? 1 : NbSample;
  f.bytesPerPixel = plane ? NbBits / 8 : m_nBytesPerPixel;
  f.width = m_nBlockWidth;
  f.rows = m_nBlockHeight;
  f.realRows = realRows;
  f.littleEndian = m_bLittleEndian;
  // Borrowed from the image, so the format must not be used after ClearImage or the image's end.
  f.tables = m_JpegTables.get();
  f.tablesLength = m_nJpegTablesLength;
  return f;
}

bool XTiffImage::ReadBlock(XFile* file, uint32_t index, uint8_t* out, size_t outSize,
                           uint32_t realRows, bool plane) {
  if (!file || !out || !BlockReadable(index)) return false;
  const XTiffBlockFormat f = BlockFormat(realRows, plane);
  const uint64_t offset = m_Offsets[index], count = m_ByteCounts[index];
  if (Uncompressed()) {
    // Straight into the block, at most one block's worth.
    const uint64_t n = std::min<uint64_t>(count, outSize);
    if (n < f.Needed()) return false;
    {
      // Seek and Read share one lock, since another thread using the file could move its position
      // between them.
      XFileLock lock(*file);
      if (!file->Seek(offset) || uint64_t(file->Read(reinterpret_cast<char*>(out), int(n))) != n)
        return false;
    }
    if (f.bits % 8 == 0) ToMachineOrder(out, f.Needed(), f.bits / 8, f.littleEndian);
    return true;
  }
  // The compressed bytes live for this decode only: no buffer outlives its block.
  std::unique_ptr<uint8_t[]> compressed(new (std::nothrow) uint8_t[size_t(count ? count : 1)]);
  if (!compressed) return false;
  {
    // The lock ends before the decode, so other threads can read the file while this block is
    // decompressed.
    XFileLock lock(*file);
    if (!file->Seek(offset) ||
        uint64_t(file->Read(reinterpret_cast<char*>(compressed.get()), int(count))) != count)
      return false;
  }
  return DecodeBlock(f, compressed.get(), size_t(count), out, outSize);
}

std::shared_ptr<XBlock> XTiffImage::LoadBlock(XFile* file, uint32_t k, uint32_t realRows) {
  std::shared_ptr<XBlock> block = XNewBlock(m_nBlockBytes);
  if (!block) return nullptr;
  // Must match the plane buffer that Assemble allocates from m_nBlockHeight, as it is the write
  // limit given to ReadBlock. For 256 x 256 pixels of 16-bit samples it is 131072 bytes.
  const size_t planeBytes = size_t(m_nBlockWidth) * m_nBlockHeight * (NbBits / 8);
  auto read = [&](uint32_t index, uint8_t* out) {
    return m_nPlanar == 1 ? ReadBlock(file, index, out, block->Size(), realRows, false)
                          : ReadBlock(file, index, out, planeBytes, realRows, true);
  };
  if (!Assemble(k, m_nBlockWidth, realRows, m_nBlockHeight, block->Data(), read)) return nullptr;
  return block;
}

void XTiffImage::ConvertBlock(uint8_t* block, uint32_t width, uint32_t rows) {
  if (NbBits == 1 && NbSample == 1) {
    const size_t packed = (size_t(width) + 7) / 8;
    // Last row first, as the expansion is in place. With 3 rows of 10 pixels, row 2 goes from
    // bytes 4-5 to bytes 20-29; starting with row 0 would fill bytes 0-9 and destroy the packed
    // rows 1 and 2.
    for (size_t r = rows; r-- > 0;)
      ExpandBits(block + r * packed, 0, width, block + r * width, m_nPhotometric == 0);
  } else if (m_nPhotometric == 6 && NbSample == 3 && NbBits == 8) {
    // This conversion and the CMYK one keep the pixel size (3 and 4 bytes), so they work in place.
    // Other layouts keep their stored values.
    YCbCrToRgb(block, width, rows);
  } else if (m_nPhotometric == 5 && NbSample == 4 && NbBits == 8) {
    CmykToRgba(block, width, rows);
  }
}

std::string XTiffImage::InfoTail() const {
  std::ostringstream out;
  // The classic locale keeps a program-wide locale from adding digit grouping to the numbers.
  out.imbue(std::locale::classic());
  out << "Compression:" << XBaseTiffReader::CompressionName(m_nCompression)
      << ";Predictor:" << m_nPredictor
      << ";PhotInt:" << XBaseTiffReader::PhotometricName(m_nPhotometric)
      << ";PlanarConfiguration:" << m_nPlanar << ";SampleFormat:" << SampleFormat << ";";
  return out.str();
}
