#include "XTiffImage.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <limits>
#include <locale>
#include <new>
#include <sstream>

#include "XEndian.h"
#include "XFile.h"
#include "XTiffCodec.h"
#include "XTiffReader.h"

namespace {

// The buffers every tile image of one thread shares, and the tile they hold.
struct TileCache {
  std::unique_ptr<uint8_t[]> compressed;
  uint64_t compressedSize = 0;
  std::unique_ptr<uint8_t[]> decoded;
  uint64_t decodedSize = 0;
  std::unique_ptr<uint8_t[]> planar;
  uint64_t planarSize = 0;
  uint64_t owner = 0;  // identity of the image whose tile `decoded` holds; 0 for none
  uint32_t block = 0;
};
thread_local TileCache g_Tiles;

std::atomic<uint64_t> g_NextId{1};

// Grows a buffer (its content is lost); false when memory is short.
bool Grow(std::unique_ptr<uint8_t[]>& buffer, uint64_t& size, uint64_t needed) {
  if (size >= needed && buffer) return true;
  if (needed > uint64_t(std::numeric_limits<std::ptrdiff_t>::max())) return false;
  std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[size_t(needed ? needed : 1)]);
  if (!fresh) return false;
  buffer = std::move(fresh);
  size = needed;
  return true;
}

bool MachineIsLittleEndian() {
  static const bool little = XEndian().LittleEndian();
  return little;
}

// Brings samples of `sampleBytes` bytes stored in the file's order into machine order.
void ToMachineOrder(uint8_t* buf, size_t bytes, uint32_t sampleBytes, bool littleFile) {
  if (littleFile == MachineIsLittleEndian()) return;
  if (sampleBytes != 2 && sampleBytes != 4 && sampleBytes != 8) return;
  for (size_t i = 0; i + sampleBytes <= bytes; i += sampleBytes)
    std::reverse(buf + i, buf + i + sampleBytes);
}

// n bilevel pixels from bit `first` of `packed` (most significant bit first) to
// bytes: 1 is white, or black in a white-is-zero image. Works backwards, so `out`
// may hold `packed` at its start.
void ExpandBits(const uint8_t* packed, uint32_t first, uint32_t n, uint8_t* out, bool whiteIsZero) {
  for (uint64_t i = n; i-- > 0;) {
    const uint64_t bit = first + i;
    const bool set = (packed[bit >> 3] >> (7 - (bit & 7))) & 1;
    out[i] = (set != whiteIsZero) ? 255 : 0;
  }
}

uint64_t Ceil(uint64_t a, uint64_t b) { return b ? (a + b - 1) / b : 0; }

}  // namespace

//-----------------------------------------------------------------------------
// XTiffBlockFormat
//-----------------------------------------------------------------------------
size_t XTiffBlockFormat::RowBytes() const {
  if (bits == 1) return (size_t(width) * samples + 7) / 8;
  return size_t(width) * bytesPerPixel;
}

//-----------------------------------------------------------------------------
// XTiffImage
//-----------------------------------------------------------------------------
uint64_t XTiffImage::BlockLimit = uint64_t(INT_MAX);

XTiffImage::XTiffImage() : m_nId(g_NextId++) {}

XTiffImage::~XTiffImage() = default;

void XTiffImage::Renew() { m_nId = g_NextId++; }

void XTiffImage::SetChannels(const uint8_t* channels) {
  if (m_nPlanar == 2 && channels != Channels) Renew();
  XBaseImage::SetChannels(channels);
}

bool XTiffImage::DecodeBlock(const XTiffBlockFormat& f, const uint8_t* in, size_t inLen,
                             uint8_t* out, size_t outSize) {
  const size_t needed = f.Needed();
  if (!out || !in || needed > outSize) return false;
  bool ok = false, predict = false, swap = true;
  const XTiffBlock block{f.width, f.rows, f.realRows, f.samples};
  switch (f.compression) {
    case 1:
    case 32771: {
      // At most one block is copied, whatever the byte count says.
      const size_t n = inLen < outSize ? inLen : outSize;
      std::memcpy(out, in, n);
      ok = n >= needed;
      break;
    }
    case 5: {
      XLzwCodec lzw;
      ok = lzw.Decompress(in, inLen, out, outSize, needed);
      predict = true;
      break;
    }
    case 8: {
      XZlibCodec zlib;
      ok = zlib.Decompress(in, inLen, out, outSize, needed);
      predict = true;
      break;
    }
    case 6:
    case 7: {
      XJpegCodec jpeg;
      ok = f.bits == 8 &&
           (f.photometric == 6
                ? jpeg.DecompressRaw(in, inLen, out, outSize, f.tables, f.tablesLength, block)
                : jpeg.Decompress(in, inLen, out, outSize, f.tables, f.tablesLength, block));
      swap = false;
      break;
    }
    case 32773: {
      XPackBitsCodec packBits;
      ok = packBits.Decompress(in, inLen, out, outSize, needed);
      break;
    }
    case 50001: {
      XWebPCodec webp;
      ok = f.bits == 8 &&
           webp.Decompress(in, inLen, out, outSize, size_t(f.width) * f.bytesPerPixel, block);
      swap = false;
      break;
    }
    default:
      return false;
  }
  if (!ok) return false;
  // The floating-point predictor rebuilds its samples in machine order itself.
  if (swap && !(predict && f.predictor == 3) && f.bits % 8 == 0)
    ToMachineOrder(out, needed, f.bits / 8, f.littleEndian);
  if (predict)
    return ApplyPredictor(out, f.width, f.realRows, f.bytesPerPixel, f.bits, f.predictor);
  return true;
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
  m_nBlockBytes = m_nMaxByteCount = 0;
  Width = Height = 0;
  Renew();
}

bool XTiffImage::Setup(const XBaseTiffReader& r, bool tiled, uint32_t blockWidth,
                       uint32_t blockHeight) {
  ClearImage();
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
  m_nPlanar = r.PlanarConfiguration() == 2 && NbSample > 1 ? 2 : 1;
  m_nCompression = r.Compression();
  m_nPredictor = r.Predictor();
  Xmin = r.X0();
  Ymax = r.Y0();
  Gsd = r.PixelSize();
  m_bLittleEndian = r.LittleEndian();
  m_nFileSize = r.FileSize();

  m_nBlockWidth = blockWidth;
  m_nBlockHeight = blockHeight;
  m_nBlockBytes = uint64_t(blockWidth) * blockHeight * m_nBytesPerPixel;
  const uint64_t perSample =
      tiled ? Ceil(Width, blockWidth) * Ceil(Height, blockHeight) : Ceil(Height, blockHeight);
  if (perSample > std::numeric_limits<uint32_t>::max()) return false;
  m_nBlocksPerSample = uint32_t(perSample);
  if (!Uncompressed())
    for (uint32_t i = 0; i < m_nBlockCount; i++)
      if (BlockReadable(i)) m_nMaxByteCount = std::max(m_nMaxByteCount, m_ByteCounts[i]);
  return true;
}

bool XTiffImage::BlockReadable(uint32_t index) const {
  if (index >= m_nBlockCount) return false;
  const uint64_t offset = m_Offsets[index], count = m_ByteCounts[index];
  if (count >= (uint64_t(1) << 32) || count > BlockLimit || count > uint64_t(INT_MAX)) return false;
  return offset <= m_nFileSize && count <= m_nFileSize - offset;
}

bool XTiffImage::Inside(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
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
      XFileLock lock(*file);
      if (!file->Seek(offset) || uint64_t(file->Read(reinterpret_cast<char*>(out), int(n))) != n)
        return false;
    }
    if (f.bits % 8 == 0) ToMachineOrder(out, f.Needed(), f.bits / 8, f.littleEndian);
    return true;
  }
  uint8_t* compressed = CompressedBuffer(count);
  if (!compressed) return false;
  {
    XFileLock lock(*file);
    if (!file->Seek(offset) ||
        uint64_t(file->Read(reinterpret_cast<char*>(compressed), int(count))) != count)
      return false;
  }
  return DecodeBlock(f, compressed, size_t(count), out, outSize);
}

bool XTiffImage::LoadBlock(XFile* file, uint32_t k, uint32_t realRows, uint8_t* decoded,
                           uint8_t* planar) {
  if (m_nPlanar == 1) {
    if (!ReadBlock(file, k, decoded, size_t(m_nBlockBytes), realRows, false)) return false;
  } else {
    if (!planar) return false;
    const uint32_t sampleBytes = NbBits / 8;
    const size_t planeBytes = size_t(m_nBlockWidth) * m_nBlockHeight * sampleBytes;
    const size_t pixels = size_t(m_nBlockWidth) * realRows;
    for (uint32_t s = 0; s < NbSample; s++) {
      if (Channels && s != Channels[0] && s != Channels[1] && s != Channels[2]) continue;
      const uint64_t index = uint64_t(k) + uint64_t(s) * m_nBlocksPerSample;
      if (index >= m_nBlockCount) return false;
      if (!ReadBlock(file, uint32_t(index), decoded, planeBytes, realRows, true)) return false;
      for (size_t p = 0; p < pixels; p++)
        std::memcpy(planar + (p * NbSample + s) * sampleBytes, decoded + p * sampleBytes,
                    sampleBytes);
    }
    std::memcpy(decoded, planar, pixels * m_nBytesPerPixel);
  }
  ConvertBlock(decoded, m_nBlockWidth, realRows);
  return true;
}

void XTiffImage::ConvertBlock(uint8_t* block, uint32_t width, uint32_t rows) {
  if (NbBits == 1 && NbSample == 1) {
    const size_t packed = (size_t(width) + 7) / 8;
    for (size_t r = rows; r-- > 0;)
      ExpandBits(block + r * packed, 0, width, block + r * width, m_nPhotometric == 0);
  } else if (m_nPhotometric == 6 && NbSample == 3 && NbBits == 8) {
    YCbCrToRgb(block, width, rows);
  } else if (m_nPhotometric == 5 && NbSample == 4 && NbBits == 8) {
    CmykToRgba(block, width, rows);
  }
}

std::string XTiffImage::InfoTail() const {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << "Compression:" << XBaseTiffReader::CompressionName(m_nCompression)
      << ";Predictor:" << m_nPredictor
      << ";PhotInt:" << XBaseTiffReader::PhotometricName(m_nPhotometric)
      << ";PlanarConfiguration:" << m_nPlanar << ";SampleFormat:" << SampleFormat << ";";
  return out.str();
}

//-----------------------------------------------------------------------------
// XTiffStripImage
//-----------------------------------------------------------------------------
XTiffStripImage::~XTiffStripImage() = default;

bool XTiffStripImage::SetReader(const XBaseTiffReader* reader) {
  if (!reader || reader->RowsPerStrip() == 0) return false;
  m_Compressed.reset();
  m_Decoded.reset();
  m_Planar.reset();
  m_nCurrent = -1;
  m_bDirect = false;
  // A strip taller than the image (RowsPerStrip 2^32 - 1 is common) holds the image.
  const uint32_t rows = std::min(reader->RowsPerStrip(), reader->Height());
  if (!Setup(*reader, false, reader->Width(), rows)) return false;
  m_bDirect = Uncompressed() && m_nBlockBytes > DirectStripSize;
  if (!m_bDirect) {
    if (m_nBlockBytes > BlockLimit) return false;
    m_Decoded.reset(new (std::nothrow) uint8_t[size_t(m_nBlockBytes)]);
    if (!m_Decoded) return false;
    if (m_nPlanar == 2) {
      m_Planar.reset(new (std::nothrow) uint8_t[size_t(m_nBlockBytes)]);
      if (!m_Planar) return false;
    }
  }
  if (m_nMaxByteCount > 0) {
    m_Compressed.reset(new (std::nothrow) uint8_t[size_t(m_nMaxByteCount)]);
    if (!m_Compressed) return false;
  }
  return true;
}

uint8_t* XTiffStripImage::CompressedBuffer(uint64_t size) {
  return size <= m_nMaxByteCount ? m_Compressed.get() : nullptr;
}

void XTiffStripImage::SetChannels(const uint8_t* channels) {
  if (m_nPlanar == 2 && channels != Channels) m_nCurrent = -1;
  XTiffImage::SetChannels(channels);
}

std::string XTiffStripImage::GetInfo() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << XBaseImage::GetInfo() << "Nb Strip:" << m_nBlockCount << ";RowsPerStrip:" << m_nBlockHeight
      << ";" << InfoTail();
  return out.str();
}

bool XTiffStripImage::LoadStrip(XFile* file, uint32_t k) {
  if (k >= m_nBlocksPerSample || !m_Decoded) return false;
  if (m_nCurrent == int64_t(k)) return true;
  m_nCurrent = -1;
  const uint32_t realRows = std::min(m_nBlockHeight, Height - k * m_nBlockHeight);
  if (!LoadBlock(file, k, realRows, m_Decoded.get(), m_Planar.get())) return false;
  m_nCurrent = k;
  return true;
}

bool XTiffStripImage::ReadAt(XFile* file, uint32_t index, uint64_t position, uint8_t* out,
                             uint64_t length) {
  if (!file || index >= m_nBlockCount || length > uint64_t(INT_MAX)) return false;
  const uint64_t offset = m_Offsets[index], count = m_ByteCounts[index];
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
    const uint64_t rowBytes = (uint64_t(Width) + 7) / 8;
    const uint64_t first = x / 8, last = (uint64_t(x) + w - 1) / 8;
    m_Scratch.resize(size_t(last - first + 1));
    if (!ReadAt(file, k, inStrip * rowBytes + first, m_Scratch.data(), last - first + 1))
      return false;
    ExpandBits(m_Scratch.data(), x % 8, w, out, m_nPhotometric == 0);
    return true;
  }
  const uint32_t sampleBytes = NbBits / 8;
  if (m_nPlanar == 1) {
    const uint64_t length = uint64_t(w) * m_nBytesPerPixel;
    if (!ReadAt(file, k, (inStrip * Width + x) * m_nBytesPerPixel, out, length)) return false;
    ToMachineOrder(out, size_t(length), sampleBytes, m_bLittleEndian);
  } else {
    m_Scratch.resize(size_t(w) * sampleBytes);
    for (uint32_t s = 0; s < NbSample; s++) {
      if (Channels && s != Channels[0] && s != Channels[1] && s != Channels[2]) continue;
      const uint64_t index = uint64_t(k) + uint64_t(s) * m_nBlocksPerSample;
      if (index >= m_nBlockCount) return false;
      if (!ReadAt(file, uint32_t(index), (inStrip * Width + x) * sampleBytes, m_Scratch.data(),
                  m_Scratch.size()))
        return false;
      ToMachineOrder(m_Scratch.data(), m_Scratch.size(), sampleBytes, m_bLittleEndian);
      for (size_t p = 0; p < w; p++)
        std::memcpy(out + (p * NbSample + s) * sampleBytes, m_Scratch.data() + p * sampleBytes,
                    sampleBytes);
    }
  }
  ConvertBlock(out, w, 1);
  return true;
}

const uint8_t* XTiffStripImage::RowSpan(XFile* file, uint32_t row, uint32_t x, uint32_t w,
                                        uint8_t* scratch) {
  if (m_bDirect) return ReadRowSpan(file, row, x, w, scratch) ? scratch : nullptr;
  const uint32_t k = row / m_nBlockHeight;
  if (!LoadStrip(file, k)) return nullptr;
  const uint64_t inStrip = row - uint64_t(k) * m_nBlockHeight;
  return m_Decoded.get() + (inStrip * Width + x) * m_nBytesPerPixel;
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
  for (uint32_t j = 0; j < h; j++) {
    const uint8_t* src = RowSpan(file, y + j, x, w, nullptr);
    if (!src) return false;
    std::memcpy(area + j * rowBytes, src, rowBytes);
  }
  return true;
}

bool XTiffStripImage::GetLine(XFile* file, uint32_t row, uint8_t* line) {
  if (row >= Height) return false;
  return GetArea(file, 0, row, Width, 1, line);
}

bool XTiffStripImage::GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                  uint8_t* area, uint32_t factor) {
  if (factor == 0) return false;
  if (factor == 1) return GetArea(file, x, y, w, h, area);
  if (!area || !Inside(x, y, w, h) || m_nBlockHeight == 0) return false;
  const uint32_t outW = w / factor, outH = h / factor;
  const size_t pb = m_nBytesPerPixel;
  std::unique_ptr<uint8_t[]> scratch;
  if (m_bDirect) {
    scratch.reset(AllocArea(w, 1));
    if (!scratch) return false;
  }
  for (uint32_t i = 0; i < outH; i++) {
    const uint8_t* src = RowSpan(file, y + i * factor, x, w, scratch.get());
    if (!src) return false;
    uint8_t* dst = area + size_t(i) * outW * pb;
    for (uint32_t j = 0; j < outW; j++)
      std::memcpy(dst + j * pb, src + size_t(j) * factor * pb, pb);
  }
  return true;
}

//-----------------------------------------------------------------------------
// XTiffTileImage
//-----------------------------------------------------------------------------
XTiffTileImage::~XTiffTileImage() {
  if (g_Tiles.owner == m_nId) g_Tiles.owner = 0;
}

bool XTiffTileImage::SetReader(const XBaseTiffReader* reader) {
  if (!reader || reader->TileWidth() == 0 || reader->TileLength() == 0) return false;
  if (!Setup(*reader, true, reader->TileWidth(), reader->TileLength())) return false;
  m_nTilesAcross = uint32_t(Ceil(Width, m_nBlockWidth));
  m_nTilesDown = uint32_t(Ceil(Height, m_nBlockHeight));
  return m_nBlockBytes <= BlockLimit;
}

uint8_t* XTiffTileImage::CompressedBuffer(uint64_t size) {
  return Grow(g_Tiles.compressed, g_Tiles.compressedSize, size) ? g_Tiles.compressed.get()
                                                                : nullptr;
}

std::string XTiffTileImage::GetInfo() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << XBaseImage::GetInfo() << "Nb Tiles:" << m_nBlockCount << ";TileW:" << m_nBlockWidth
      << ";TileH:" << m_nBlockHeight << ";" << InfoTail();
  return out.str();
}

const uint8_t* XTiffTileImage::LoadTile(XFile* file, uint32_t col, uint32_t row) {
  if (col >= m_nTilesAcross || row >= m_nTilesDown) return nullptr;
  const uint32_t k = col + row * m_nTilesAcross;
  TileCache& cache = g_Tiles;
  if (cache.owner == m_nId && cache.block == k) return cache.decoded.get();
  cache.owner = 0;
  if (!Grow(cache.decoded, cache.decodedSize, m_nBlockBytes)) return nullptr;
  if (m_nPlanar == 2 && !Grow(cache.planar, cache.planarSize, m_nBlockBytes)) return nullptr;
  if (!LoadBlock(file, k, m_nBlockHeight, cache.decoded.get(), cache.planar.get())) return nullptr;
  cache.owner = m_nId;
  cache.block = k;
  return cache.decoded.get();
}

bool XTiffTileImage::GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                             uint8_t* area) {
  if (!area || !Inside(x, y, w, h) || m_nBlockWidth == 0 || m_nBlockHeight == 0) return false;
  if (w == 0 || h == 0) return true;
  const size_t pb = m_nBytesPerPixel;
  const uint32_t tw = m_nBlockWidth, th = m_nBlockHeight;
  for (uint32_t tr = y / th; tr <= (uint64_t(y) + h - 1) / th; tr++) {
    const uint64_t top = uint64_t(tr) * th;
    const uint64_t r0 = std::max<uint64_t>(y, top),
                   r1 = std::min<uint64_t>(uint64_t(y) + h, top + th);
    for (uint32_t tc = x / tw; tc <= (uint64_t(x) + w - 1) / tw; tc++) {
      const uint8_t* tile = LoadTile(file, tc, tr);
      if (!tile) return false;
      const uint64_t left = uint64_t(tc) * tw;
      const uint64_t c0 = std::max<uint64_t>(x, left),
                     c1 = std::min<uint64_t>(uint64_t(x) + w, left + tw);
      for (uint64_t r = r0; r < r1; r++)
        std::memcpy(area + ((r - y) * w + (c0 - x)) * pb,
                    tile + ((r - top) * tw + (c0 - left)) * pb, size_t(c1 - c0) * pb);
    }
  }
  return true;
}

bool XTiffTileImage::GetLine(XFile* file, uint32_t row, uint8_t* line) {
  return GetArea(file, 0, row, Width, 1, line);
}

bool XTiffTileImage::GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                 uint8_t* area, uint32_t factor) {
  if (factor == 0) return false;
  if (factor == 1) return GetArea(file, x, y, w, h, area);
  if (!area || !Inside(x, y, w, h) || m_nBlockWidth == 0 || m_nBlockHeight == 0) return false;
  const uint64_t outW = w / factor, outH = h / factor;
  if (outW == 0 || outH == 0) return true;
  const size_t pb = m_nBytesPerPixel;
  const uint64_t tw = m_nBlockWidth, th = m_nBlockHeight, f = factor;
  const uint64_t lastRow = y + (outH - 1) * f, lastCol = x + (outW - 1) * f;
  for (uint64_t tr = y / th; tr <= lastRow / th; tr++) {
    // Output rows whose source row lies in this tile row.
    const uint64_t top = tr * th;
    const uint64_t i0 = top > y ? (top - y + f - 1) / f : 0;
    const uint64_t i1 = std::min(outH - 1, (top + th - 1 - y) / f);
    if (i0 > i1) continue;
    for (uint64_t tc = x / tw; tc <= lastCol / tw; tc++) {
      const uint64_t left = tc * tw;
      const uint64_t j0 = left > x ? (left - x + f - 1) / f : 0;
      const uint64_t j1 = std::min(outW - 1, (left + tw - 1 - x) / f);
      if (j0 > j1) continue;
      const uint8_t* tile = LoadTile(file, uint32_t(tc), uint32_t(tr));
      if (!tile) return false;
      for (uint64_t i = i0; i <= i1; i++) {
        const uint8_t* src = tile + (y + i * f - top) * tw * pb;
        uint8_t* dst = area + i * outW * pb;
        for (uint64_t j = j0; j <= j1; j++)
          std::memcpy(dst + j * pb, src + (x + j * f - left) * pb, pb);
      }
    }
  }
  return true;
}
