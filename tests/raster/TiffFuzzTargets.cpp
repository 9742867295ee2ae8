/*
 * Turns arbitrary bytes into TIFF work in two ways: as a whole file read through the image
 * classes, or as one block given to the decoder with a format built from the first nine bytes. The
 * file route writes the input to disk, opens it and runs ReadImage; when that reports strips that
 * were not streamed, it reads again with a lower streaming threshold. Both entry points first
 * lower the block limit in the shared cache settings, which outlive the call, and return 0 whether
 * or not the input was usable.
 */
#include "TiffFuzzTargets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "XBlockCache.h"
#include "XCogImage.h"
#include "XFile.h"
#include "XTiffImage.h"
#include "XTiffReader.h"

namespace rtest {

namespace {

// A private folder of the process, on tmpfs when the machine has one.
class FuzzFolder {
 public:
  FuzzFolder() {
    std::string base = "/tmp";
    struct stat st;
    // The folder may exist without being writable, so access is tested as well before it replaces
    // /tmp.
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
      base = "/dev/shm";
    std::string pattern = base + "/velmor_fuzz_XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable, null-terminated copy. If it
    // fails, m_Path stays empty and File() returns an empty string.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data())) m_Path = name.data();
  }
  ~FuzzFolder() {
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ec);
  }
  std::string File() const { return m_Path.empty() ? std::string() : m_Path + "/input.tif"; }

 private:
  std::string m_Path;
};

const uint64_t kFuzzBlockLimit = uint64_t(64) << 20;
// Compared with width * height * bytes per pixel, so this is a budget in bytes.
const uint64_t kFuzzArea = uint64_t(16) << 20;

}  // namespace

void FuzzSetup() {
  // Reads the settings, changes one field and writes them back, so the other fields keep their
  // values.
  XBlockCacheSettings settings = XBlockCache::Shared().Settings();
  settings.blockLimit = kFuzzBlockLimit;
  XBlockCache::Shared().SetSettings(settings);
}

std::unique_ptr<XBaseImage> OpenTiffImage(XFile* file) {
  auto cog = std::make_unique<XCogImage>();
  if (cog->Open(file)) return cog;
  // Classic TIFF first, then BigTIFF. Each pass takes a fresh reader and goes back to offset 0,
  // since a failed attempt may have moved the stream. The lock lasts for one pass and is released
  // before the caller reads pixels.
  for (bool big : {false, true}) {
    XFileLock lock(*file);
    file->Seek(0);
    std::istream* in = file->Stream();
    if (!in) return nullptr;
    std::unique_ptr<XBaseTiffReader> reader;
    if (big)
      reader = std::make_unique<XBigTiffReader>();
    else
      reader = std::make_unique<XTiffReader>();
    if (!reader->ReadIfdList(in) || !reader->ReadTags(in)) continue;
    if (reader->RowsPerStrip() != 0) {
      auto strip = std::make_unique<XTiffStripImage>();
      // The reader is destroyed at the end of the pass while the image is returned, so the image
      // must not need it after SetReader.
      if (strip->SetReader(reader.get())) return strip;
    } else {
      auto tile = std::make_unique<XTiffTileImage>();
      if (tile->SetReader(reader.get())) return tile;
    }
  }
  return nullptr;
}

namespace {

// Every kind of read of the image: the whole of it, reduced, a window, rows below and
// above one another (a streamed strip goes on, then starts again) and the statistics.
// True when the image is in strips that were not streamed. A light read takes only the
// window and the rows.
bool ReadImage(XFile& file, bool light) {
  std::unique_ptr<XBaseImage> image = OpenTiffImage(&file);
  if (!image) return false;
  image->GetInfo();
  const uint32_t w = image->Width, h = image->Height;
  const uint64_t bytes = image->NbByte();
  if (!light && uint64_t(w) * h * bytes <= kFuzzArea) {
    std::unique_ptr<uint8_t[]> all(image->AllocArea(w, h));
    if (all) image->GetArea(&file, 0, 0, w, h, all.get());
    // The extra column and row keep the buffer from being empty when the image is under 3 pixels
    // wide or high.
    std::unique_ptr<uint8_t[]> zoom(image->AllocArea(w / 3 + 1, h / 3 + 1));
    if (zoom) image->GetZoomArea(&file, 0, 0, w, h, zoom.get(), 3);
    std::vector<double> mn(image->NbSample), mx(image->NbSample), mean(image->NbSample);
    std::vector<int32_t> nd(image->NbSample);
    image->GetStatistics(&file, mn.data(), mx.data(), mean.data(), nd.data(), 0.);
  }
  // Starting at a quarter keeps x <= w and y <= h, so the subtractions below cannot wrap. A width
  // of 1000 gives x = 250 and ww = 300; a width of 200 gives x = 50 and ww = 150.
  const uint32_t x = w / 4, y = h / 4;
  const uint32_t ww = std::min<uint32_t>(w - x, 300), wh = std::min<uint32_t>(h - y, 300);
  std::unique_ptr<uint8_t[]> window(
      uint64_t(ww) * wh * bytes <= kFuzzArea ? image->AllocArea(ww, wh) : nullptr);
  if (window) {
    image->GetArea(&file, x, y, ww, wh, window.get());
    image->GetZoomArea(&file, x, y, ww, wh, window.get(), 2);
  }
  if (uint64_t(w) * bytes <= kFuzzArea) {
    std::unique_ptr<uint8_t[]> row(image->AllocArea(w, 1));
    if (row) {
      // With h = 100 this reads rows 50, 99 and 25: forward first, then back above the start.
      image->GetLine(&file, h / 2, row.get());
      image->GetLine(&file, h - 1, row.get());
      image->GetLine(&file, h / 4, row.get());
    }
  }
  // The cast gives null for cloud-optimised and tiled images, which therefore never ask for the
  // second read.
  const auto* strips = dynamic_cast<const XTiffStripImage*>(image.get());
  return strips && !strips->Streamed();
}

}  // namespace

int FuzzTiffImage(const uint8_t* data, size_t size) {
  FuzzSetup();
  // Made on the first call and removed at normal process exit; successive inputs overwrite the
  // same file.
  static FuzzFolder folder;
  const std::string path = folder.File();
  if (path.empty()) return 0;
  {
    // The enclosing scope closes the stream, and so flushes it, before XFile opens the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) return 0;
  }
  XFile file;
  if (!file.Open(path.c_str())) return 0;
  // Whole blocks first, then the strips of more than 256 bytes as streams.
  if (!ReadImage(file, false)) {
    file.Close();
    return 0;
  }
  XBlockCache& cache = XBlockCache::Shared();
  XBlockCacheSettings settings = cache.Settings();
  // Kept so that the threshold can be put back after the second read; otherwise later inputs would
  // start with 256.
  const uint64_t streamed = settings.streamStripBytes;
  settings.streamStripBytes = 256;
  cache.SetSettings(settings);
  ReadImage(file, true);
  settings.streamStripBytes = streamed;
  cache.SetSettings(settings);
  file.Close();
  return 0;
}

int FuzzTiffBlock(const uint8_t* data, size_t size) {
  FuzzSetup();
  const size_t header = 9;
  if (size < header) return 0;
  static const uint16_t kCompressions[] = {1, 5, 8, 6, 7, 32773, 50001, 32771, 2, 50000, 34925};
  static const uint16_t kBits[] = {1, 8, 16, 32, 64};
  XTiffBlockFormat f;
  // The remainder maps any byte to a valid entry: 13 % 11 = 2 selects compression 8.
  f.compression = kCompressions[data[0] % 11];
  f.predictor = uint16_t(data[1] % 4);
  f.bits = kBits[data[2] % 5];
  f.samples = f.bits == 1 ? 1 : 1u + data[3] % 4;
  // 16 bits and 3 samples give 6 bytes per pixel. One-bit data is forced to one sample and counted
  // as a whole byte per pixel.
  f.bytesPerPixel = f.bits == 1 ? 1 : f.bits / 8 * f.samples;
  f.width = 1u + data[4] % 64;
  f.rows = 1u + data[5] % 64;
  // Lies between 1 and f.rows, so a block can have fewer real rows than its nominal height.
  f.realRows = 1u + data[6] % f.rows;
  // One byte feeds three choices: bit 0 the byte order, the bits above it the photometric value
  // modulo 7, and bit 7 the tables. For 0x85 that is little endian, 66 % 7 = 3, and tables
  // present.
  f.littleEndian = data[7] & 1;
  f.photometric = uint16_t((data[7] >> 1) % 7);
  size_t start = header;
  if (data[7] & 0x80) {
    // JPEG tables taken from the input.
    const size_t length = std::min<size_t>(data[8] * 4u, size - header);
    // Points into the input without copying. The length is capped by what follows the header:
    // data[8] = 10 asks for 40 bytes, but a 30-byte input gives 21 and leaves an empty block.
    f.tables = data + header;
    f.tablesLength = length;
    start += length;
  }
  // At most 64 * 64 pixels of 32 bytes, or 131072 bytes.
  std::vector<uint8_t> out(size_t(f.width) * f.rows * f.bytesPerPixel);
  XTiffImage::DecodeBlock(f, data + start, size - start, out.data(), out.size());
  return 0;
}

}  // namespace rtest
