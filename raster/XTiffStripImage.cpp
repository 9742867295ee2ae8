/*
 * Serves pixel rectangles from a TIFF stored in strips, in one of three modes chosen by SetReader:
 * direct file reads for large uncompressed strips, bands decoded from a running stream for large
 * strips that can stream, and whole decoded strips otherwise. GetArea and GetZoomArea take rows
 * from ReadRowSpan in direct mode, else from RowBlock, which goes through the cache to LoadBand or
 * LoadBlock. LoadBand relies on StreamRows, which keeps streams open under m_StreamMutex so that
 * reading downwards resumes where the last band stopped. SetReader must succeed first, as it sets
 * the geometry the rest divides by.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <locale>
#include <sstream>

#include "XFile.h"
#include "XTiffCodec.h"
#include "XTiffImage.h"
#include "XTiffReader.h"
#include "XTiffStream.h"

namespace {

// Decoded bytes of one band of a streamed strip (at most a quarter of the streaming
// size), and of one step when rows above the asked ones are decoded and thrown away.
constexpr uint64_t kBandBytes = uint64_t(1) << 20;
// Compressed bytes read from the file at a time.
constexpr size_t kStreamPiece = size_t(256) << 10;
// Strip streams kept open beyond one per sample plane.
constexpr size_t kExtraStreams = 2;

// Cache levels of a strip image.
enum : uint32_t { kWholeStrips = 0, kBands = 1 };

}  // namespace

// A strip decoded as a stream: where its decode stands.
struct XTiffStripImage::Stream {
  Stream(uint32_t block, uint64_t offset, uint64_t count)
      : index(block), input(offset, count, kStreamPiece) {}
  // Index in the file's strip tables, not the strip number within a plane: with separate planes
  // each plane's strip has its own stream.
  uint32_t index;
  uint32_t nextRow = 0;  // rows of the strip decoded so far
  uint64_t used = 0;     // when the stream was last used, to close the oldest
  // The input's position, the decoder's state and nextRow describe the same point of the strip and
  // must advance together.
  XTiffStreamInput input;
  std::unique_ptr<XTiffStreamDecoder> decoder;
};

XTiffStripImage::XTiffStripImage() = default;

XTiffStripImage::~XTiffStripImage() = default;

bool XTiffStripImage::SetReader(const XBaseTiffReader* reader) {
  if (!reader || reader->RowsPerStrip() == 0) return false;
  {
    // Open streams hold offsets from the previous reader, so they are dropped before the new
    // geometry is set.
    std::lock_guard<std::mutex> lock(m_StreamMutex);
    m_Streams.clear();
  }
  m_bDirect = m_bStream = false;
  m_nBandRows = m_nBandsPerStrip = 0;
  // A strip taller than the image (RowsPerStrip 2^32 - 1 is common) holds the image.
  const uint32_t rows = std::min(reader->RowsPerStrip(), reader->Height());
  if (!Setup(*reader, false, reader->Width(), rows)) return false;
  // Direct mode computes a row's file position from its number, which only works when rows are
  // stored uncompressed.
  m_bDirect = Uncompressed() && m_nBlockBytes > DirectStripSize;
  // JPEG strips stream by scanlines when their samples are interleaved bytes.
  const bool streams = XTiffStreamDecoder::Streams(m_nCompression) ||
                       (m_nCompression == kTiffJpeg && NbBits == 8 && m_nPlanar == 1);
  m_bStream = !m_bDirect && streams && m_nBlockBytes > m_Cache.StreamStripBytes();
  if (m_bStream) {
    const uint64_t rowBytes = uint64_t(Width) * m_nBytesPerPixel;
    // With a streaming size of 4 MiB or more a band aims at 1 MiB. For rows of 30000 bytes that
    // gives 1048576 / 30000 = 34 rows, so a strip of 1000 rows has 30 bands, the last of 14 rows.
    // A row longer than a band still gives 1.
    const uint64_t bandBytes = std::min(kBandBytes, m_Cache.StreamStripBytes() / 4);
    m_nBandRows = uint32_t(std::clamp<uint64_t>(bandBytes / rowBytes, 1, rows));
    m_nBandsPerStrip = uint32_t(Ceil(rows, m_nBandRows));
  } else if (!m_bDirect && m_nBlockBytes > m_nBlockLimit) {
    // A strip that is neither read directly nor streamed must be decoded whole, so it has to fit
    // the block limit.
    return false;
  }
  return true;
}

// Rows brought in by one load in the current mode. m_nBlockHeight itself keeps the strip's height
// in all three modes, and the strip arithmetic depends on that.
uint32_t XTiffStripImage::BlockHeight() {
  if (m_bDirect) return 1;
  return m_bStream ? m_nBandRows : m_nBlockHeight;
}

std::string XTiffStripImage::GetInfo() {
  std::ostringstream out;
  // The classic locale keeps the user's digit grouping out of the numbers.
  out.imbue(std::locale::classic());
  out << XBaseImage::GetInfo() << "Nb Strip:" << m_nBlockCount << ";RowsPerStrip:" << m_nBlockHeight
      << ";" << InfoTail();
  return out.str();
}

bool XTiffStripImage::ReadAt(XFile* file, uint32_t index, uint64_t position, uint8_t* out,
                             uint64_t length) {
  if (!file || index >= m_nBlockCount || length > uint64_t(INT_MAX)) return false;
  const uint64_t offset = m_Offsets[index], count = m_ByteCounts[index];
  // Testing position first keeps `count - position` from wrapping. Once this passes, position +
  // length is at most count, so the sum in the next test cannot overflow.
  if (position > count || length > count - position) return false;
  if (offset > m_nFileSize || position + length > m_nFileSize - offset) return false;
  XFileLock lock(*file);
  return file->Seek(offset + position) &&
         uint64_t(file->Read(reinterpret_cast<char*>(out), int(length))) == length;
}

bool XTiffStripImage::ReadRowSpan(XFile* file, uint32_t row, uint32_t x, uint32_t w, uint8_t* out) {
  if (w == 0) return true;
  const uint32_t k = row / m_nBlockHeight;
  const uint64_t inStrip = row - uint64_t(k) * m_nBlockHeight;
  if (NbBits == 1) {
    // Bits of a span start anywhere in a byte.
    const uint64_t rowBytes = (uint64_t(Width) + 7) / 8;
    // For x = 10 and w = 10 the span covers bytes 1 to 19 / 8 = 2: two bytes are read and
    // expansion starts at bit 10 % 8 = 2.
    const uint64_t first = x / 8, last = (uint64_t(x) + w - 1) / 8;
    std::vector<uint8_t> packed(size_t(last - first + 1));
    if (!ReadAt(file, k, inStrip * rowBytes + first, packed.data(), packed.size())) return false;
    ExpandBits(packed.data(), x % 8, w, out, m_nPhotometric == 0);
    return true;
  }
  const uint32_t sampleBytes = NbBits / 8;
  // Interleaved strips hold whole pixels, separate planes one sample per pixel. With three 2-byte
  // samples, column 100 lies 600 bytes into an interleaved row but 200 bytes into a plane's row.
  const uint32_t pixelBytes = m_nPlanar == 1 ? m_nBytesPerPixel : sampleBytes;
  auto read = [&](uint32_t index, uint8_t* buf) {
    const uint64_t length = uint64_t(w) * pixelBytes;
    if (!ReadAt(file, index, (inStrip * Width + x) * pixelBytes, buf, length)) return false;
    ToMachineOrder(buf, size_t(length), sampleBytes, m_bLittleEndian);
    return true;
  };
  return Assemble(k, w, 1, 1, out, read);
}

// Decodes rows [from, from + rows) of one strip into `out`, continuing an open stream when it has
// not yet passed `from`. The mutex is held throughout, so streamed decoding for one image runs one
// call at a time.
bool XTiffStripImage::StreamRows(XFile* file, uint32_t index, uint32_t from, uint32_t rows,
                                 uint8_t* out) {
  if (!file || index >= m_nBlockCount) return false;
  const uint64_t offset = m_Offsets[index], count = m_ByteCounts[index];
  if (offset > m_nFileSize || count > m_nFileSize - offset) return false;
  const XTiffBlockFormat f = BlockFormat(rows, m_nPlanar == 2);
  const size_t rowBytes = f.RowBytes();

  std::lock_guard<std::mutex> lock(m_StreamMutex);
  auto it = std::find_if(m_Streams.begin(), m_Streams.end(),
                         [&](const std::unique_ptr<Stream>& s) { return s->index == index; });
  // A stream past the rows asked starts again from the strip's start.
  if (it != m_Streams.end() && (*it)->nextRow > from) {
    m_Streams.erase(it);
    it = m_Streams.end();
  }
  if (it == m_Streams.end()) {
    // A band of a planar image needs one stream per sample. Keeping at least that many stops the
    // planes from evicting each other and restarting at the top of the strip for each band; three
    // planes keep up to 5 streams.
    const size_t keep = size_t(m_nPlanar == 2 ? NbSample : 1) + kExtraStreams;
    if (m_Streams.size() >= keep) {
      auto oldest =
          std::min_element(m_Streams.begin(), m_Streams.end(),
                           [](const std::unique_ptr<Stream>& a, const std::unique_ptr<Stream>& b) {
                             return a->used < b->used;
                           });
      m_Streams.erase(oldest);
    }
    auto stream = std::make_unique<Stream>(index, offset, count);
    if (m_nCompression == kTiffJpeg) {
      const uint32_t k = index % m_nBlocksPerSample;
      // The last strip may be short: with Height 1000 and strips of 300 rows, strip 3 has 1000 -
      // 900 = 100 real rows.
      const uint32_t realRows = std::min(m_nBlockHeight, Height - k * m_nBlockHeight);
      const XTiffBlock block{Width, m_nBlockHeight, realRows, NbSample};
      stream->decoder =
          XJpegStreamDecoder(m_JpegTables.get(), m_nJpegTablesLength, block, m_nPhotometric == 6);
    } else {
      stream->decoder = XTiffStreamDecoder::Make(m_nCompression);
    }
    if (!stream->decoder) return false;
    m_Streams.push_back(std::move(stream));
    // Both erase and push_back can invalidate iterators, so this one is taken anew.
    it = m_Streams.end() - 1;
  }
  Stream& s = **it;
  s.used = ++m_nStreamClock;
  // The file is lent for this call only and taken back below, so a waiting stream keeps no pointer
  // to a file its owner may close.
  s.input.SetFile(file);
  bool ok = true;
  if (s.nextRow < from) {
    // The rows above are decoded and dropped, a band's worth at a time.
    const uint32_t step =
        uint32_t(std::clamp<uint64_t>(kBandBytes / rowBytes, 1, from - s.nextRow));
    std::unique_ptr<uint8_t[]> skip(new (std::nothrow) uint8_t[size_t(step) * rowBytes]);
    // The buffer is allocated without throwing, so a lack of memory follows the same failure path
    // as a decode error.
    ok = skip != nullptr;
    while (ok && s.nextRow < from) {
      const uint32_t n = std::min(step, from - s.nextRow);
      ok = s.decoder->Read(s.input, skip.get(), size_t(n) * rowBytes);
      s.nextRow += n;
    }
  }
  ok = ok && s.decoder->Read(s.input, out, size_t(rows) * rowBytes);
  s.input.SetFile(nullptr);
  if (!ok) {
    // A failed decoder stays failed and its row position is no longer reliable. Without the
    // stream, the next request starts afresh.
    m_Streams.erase(it);
    return false;
  }
  // The stream has moved past these rows whatever FinishRows returns, so nextRow is updated first.
  s.nextRow += rows;
  return FinishRows(f, out, rows);
}

std::shared_ptr<XBlock> XTiffStripImage::LoadBand(XFile* file, uint32_t k, uint32_t b) {
  const uint32_t stripRows = std::min<uint32_t>(m_nBlockHeight, Height - k * m_nBlockHeight);
  const uint32_t first = b * m_nBandRows;
  // The last strip can have fewer bands than m_nBandsPerStrip; a band below its real rows does not
  // exist.
  if (first >= stripRows) return nullptr;
  const uint32_t rows = std::min(m_nBandRows, stripRows - first);
  std::shared_ptr<XBlock> band = XNewBlock(uint64_t(Width) * rows * m_nBytesPerPixel);
  if (!band) return nullptr;
  auto read = [&](uint32_t index, uint8_t* out) {
    return StreamRows(file, index, first, rows, out);
  };
  return Assemble(k, Width, rows, rows, band->Data(), read) ? band : nullptr;
}

// Returns the block holding an image row and sets `first` to the block's top image row. With
// strips of 300 rows and bands of 34, row 750 is in strip 2 (top 600), band 150 / 34 = 4, so
// `first` becomes 736.
XBlockRef XTiffStripImage::RowBlock(XFile* file, uint32_t row, uint32_t* first) {
  if (row >= Height) return nullptr;
  const uint32_t k = row / m_nBlockHeight;
  if (k >= m_nBlocksPerSample) return nullptr;
  const uint32_t top = k * m_nBlockHeight;
  if (m_bStream) {
    const uint32_t b = (row - top) / m_nBandRows;
    *first = top + b * m_nBandRows;
    // b is below m_nBandsPerStrip, so band numbers of different strips never collide. The level
    // keeps them apart from whole strips with the same number.
    const XBlockKey key{m_nId, kBands, uint64_t(k) * m_nBandsPerStrip + b};
    return m_Cache.Get(key, [&] { return LoadBand(file, k, b); });
  }
  *first = top;
  // Only real rows are loaded, because callers work out how many rows a block holds from its size.
  const uint32_t realRows = std::min(m_nBlockHeight, Height - top);
  return m_Cache.Get(XBlockKey{m_nId, kWholeStrips, k},
                     [&] { return LoadBlock(file, k, realRows); });
}

bool XTiffStripImage::GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                              uint8_t* area) {
  if (!area || !Inside(x, y, w, h) || m_nBlockHeight == 0) return false;
  const size_t rowBytes = size_t(w) * m_nBytesPerPixel;
  if (m_bDirect) {
    for (uint32_t j = 0; j < h; j++)
      if (!ReadRowSpan(file, y + j, x, w, area + j * rowBytes)) return false;
    return true;
  }
  XBlockRef block;
  uint32_t first = 0, last = 0;  // image rows [first, last) that `block` holds
  for (uint32_t j = 0; j < h; j++) {
    const uint32_t row = y + j;
    if (!block || row >= last) {
      block = RowBlock(file, row, &first);
      if (!block) return false;
      // Blocks hold full image rows, so size over row size gives the row count, also for a short
      // last band or strip.
      last = first + uint32_t(block->Size() / (size_t(Width) * m_nBytesPerPixel));
    }
    std::memcpy(area + j * rowBytes,
                block->Data() + ((uint64_t(row) - first) * Width + x) * m_nBytesPerPixel, rowBytes);
  }
  return true;
}

bool XTiffStripImage::GetLine(XFile* file, uint32_t row, uint8_t* line) {
  if (row >= Height) return false;
  return GetArea(file, 0, row, Width, 1, line);
}

// Samples without averaging: each output pixel is the top left one of a factor x factor cell, and
// an incomplete cell at the right or bottom is dropped. With w = 10 and factor 4, outW is 2, from
// columns x and x + 4.
bool XTiffStripImage::GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                  uint8_t* area, uint32_t factor) {
  if (factor == 0) return false;
  if (factor == 1) return GetArea(file, x, y, w, h, area);
  if (!area || !Inside(x, y, w, h) || m_nBlockHeight == 0) return false;
  const uint32_t outW = w / factor, outH = h / factor;
  const size_t pb = m_nBytesPerPixel;
  std::unique_ptr<uint8_t[]> scratch;
  if (m_bDirect) {
    // Direct mode reads the full span of w pixels for each sampled row, then picks from it.
    scratch.reset(AllocArea(w, 1));
    if (!scratch) return false;
  }
  XBlockRef block;
  uint32_t first = 0, last = 0;
  for (uint32_t i = 0; i < outH; i++) {
    const uint32_t row = y + i * factor;
    const uint8_t* src = nullptr;
    if (m_bDirect) {
      if (!ReadRowSpan(file, row, x, w, scratch.get())) return false;
      src = scratch.get();
    } else {
      // A large factor can step over whole blocks, which are then never requested. In stream mode
      // their rows may still have to be decoded and dropped on the way down.
      if (!block || row >= last) {
        block = RowBlock(file, row, &first);
        if (!block) return false;
        last = first + uint32_t(block->Size() / (size_t(Width) * pb));
      }
      src = block->Data() + ((uint64_t(row) - first) * Width + x) * pb;
    }
    uint8_t* dst = area + size_t(i) * outW * pb;
    for (uint32_t j = 0; j < outW; j++)
      std::memcpy(dst + j * pb, src + size_t(j) * factor * pb, pb);
  }
  return true;
}
