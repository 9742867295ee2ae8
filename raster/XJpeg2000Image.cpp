/*
 * Serves bytes, float samples and the position of a JPEG 2000 image. The constructor opens the
 * region reader, fills in the size fields and then reads the metadata; GetArea and GetZoomArea
 * return false unless that opening succeeded. Area requests pick a resolution level with LevelOf,
 * go through ReadLevel and are resampled where the level does not match the factor. ReadLevel asks
 * the reader directly for a one-tile image and otherwise assembles the window from tiles in the
 * shared block cache. Tiles may decode on several threads, so the set of failed tiles has its own
 * mutex.
 */
#include "XJpeg2000Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "XJ2kRegionReader.h"
#include "XJp2Metadata.h"
#include "XParserXML.h"
#include "XTiffReader.h"

namespace {

// UUID of the box that holds an embedded GeoTIFF.
const uint8_t kGeoJp2Uuid[16] = {0xB1, 0x4B, 0xF8, 0xBD, 0x08, 0x3D, 0x4B, 0x43,
                                 0xA5, 0xAE, 0x8C, 0xD7, 0xD5, 0xA6, 0xCE, 0x03};

// "%lf,%lf" (sep ',') or "%lf %lf" (sep ' '): the comma must follow the first number
// at once, a blank matches any run of blanks.
bool ScanPair(const std::string& text, char sep, double& a, double& b) {
  size_t pos = 0;
  if (!XScanDouble(text, pos, a)) return false;
  if (sep == ',') {
    if (pos >= text.size() || text[pos] != ',') return false;
    pos++;
  }
  return XScanDouble(text, pos, b);
}

// The rule shared by both GML forms: the origin, the summed offset vectors, square
// pixels, and the upper-left corner from the signs of the offsets.
bool GmlGeoref(const std::string& xml, const std::string& originPath, const std::string& offsetPath,
               char sep, uint32_t width, uint32_t height, double* xmin, double* ymax, double* gsd) {
  if (xml.empty()) return false;
  XParserXML parser;
  if (!parser.ParseBuffer(xml)) return false;
  std::string origin = parser.ReadNode(originPath);
  double ox = 0., oy = 0.;
  if (origin.empty() || !ScanPair(origin, sep, ox, oy)) return false;
  std::vector<std::string> offsets;
  if (parser.ReadArrayNode(offsetPath, offsets) == 0) return false;
  double sx = 0., sy = 0.;
  // In an axis-parallel grid each vector carries one step, so the sum holds both: 10,0 and 0,-10
  // give sx 10 and sy -10.
  for (const std::string& text : offsets) {
    double a = 0., b = 0.;
    if (!ScanPair(text, sep, a, b)) return false;
    sx += a;
    sy += b;
  }
  // The outputs are written only after this test, so a failure leaves them alone. Origin 1000,
  // 5000 with steps 10 and -10 gives xmin 1000, ymax 5000, gsd 10; with sy = 10 and 200 rows the
  // origin is at the bottom and ymax is 7000.
  if (std::fabs(std::fabs(sx) - std::fabs(sy)) > 0.1) return false;
  *xmin = sx > 0. ? ox : ox + sx * width;
  *ymax = sy < 0. ? oy : oy + sy * height;
  *gsd = std::fabs(sx);
  return true;
}

// XML text of a box: NUL, tab, line-feed and carriage-return bytes become blanks.
bool ReadXmlBox(const XJ2kByteSource& src, const XJp2MetaNode& node, std::string& text) {
  if (node.type != kJp2Xml || !XJp2ReadNodeContent(src, node, text)) return false;
  for (char& c : text)
    if (c == '\0' || c == '\t' || c == '\n' || c == '\r') c = ' ';
  return true;
}

}  // namespace

bool XJpeg2000Image::GeorefFromGml(const std::string& xml, uint32_t width, uint32_t height,
                                   double* xmin, double* ymax, double* gsd) {
  // The origin is used as the corner itself, without the half-pixel shift of GeorefFromGmlJp2.
  return GmlGeoref(xml,
                   "/JPEG2000_GeoLocation/gml:RectifiedGrid/gml:origin/gml:Point/gml:coordinates",
                   "/JPEG2000_GeoLocation/gml:RectifiedGrid/gml:offsetVector", ',', width, height,
                   xmin, ymax, gsd);
}

bool XJpeg2000Image::GeorefFromGmlJp2(const std::string& xml, uint32_t width, uint32_t height,
                                      double* xmin, double* ymax, double* gsd) {
  const std::string grid =
      "/gml:FeatureCollection/gml:featureMember/gml:FeatureCollection/gml:featureMember/"
      "gml:RectifiedGridCoverage/gml:rectifiedGridDomain/gml:RectifiedGrid/";
  if (!GmlGeoref(xml, grid + "gml:origin/gml:Point/gml:pos", grid + "gml:offsetVector", ' ', width,
                 height, xmin, ymax, gsd))
    return false;
  // The origin is the centre of the first pixel; the corner lies half a pixel away.
  *xmin -= 0.5 * *gsd;
  *ymax += 0.5 * *gsd;
  // An origin of 1005, 4995 with gsd 10 has become the corner 1000, 5000.
  return true;
}

XJpeg2000Image::XJpeg2000Image(const std::string& path)
    : m_Cache(XBlockCache::Shared()), m_nKey(m_Cache.NewReader()) {
  Xmin = Ymax = Gsd = 0.;
  try {
    m_Log = std::make_unique<XJ2kMessageLog>();
    XJ2kReaderSettings settings;
    settings.strict = true;
    settings.threads = m_Cache.DecodeThreads();
    // The reader is handed a plain pointer to the log, so the log is made first and has to outlive
    // it.
    settings.sink = m_Log.get();
    m_Reader = std::make_unique<XJ2kRegionReader>(settings);
  } catch (const std::bad_alloc&) {
    return;
  }
  XJ2kError err;
  if (!m_Reader->Open(path, err)) {
    m_Log->Message(XJ2kMessageKind::Error, err.text);
    return;
  }
  Width = m_Reader->Width();
  Height = m_Reader->Height();
  // Display reads give one byte per sample at any precision; m_nPrecision keeps the coded depth,
  // by which GetFloatArea chooses its path.
  NbBits = 8;
  NbSample = uint16_t(m_Reader->Samples());
  m_nPrecision = m_Reader->Precision();
  m_bTiled = m_Reader->Tiles() > 1;
  // Set before ReadMetadata, which needs Width and Height for the GML corner and reports no
  // failure: an image without a position stays open.
  m_bOpened = true;
  ReadMetadata();
}

// The cache is shared with other readers, so the image gives up the entries under its own key
// here.
XJpeg2000Image::~XJpeg2000Image() { m_Cache.Forget(m_nKey); }

// Tiled images go by the tile height, held to the image height. Others aim at about 4 MiB of
// display rows: 10000 pixels of three samples make 30000 bytes a row, hence 139 rows in a tall
// image.
uint32_t XJpeg2000Image::BlockHeight() {
  if (!m_bOpened || Height == 0) return 1;
  if (m_bTiled) return std::clamp<uint32_t>(m_Reader->Codestream().size.tdy, 1, Height);
  const uint64_t rowBytes = uint64_t(Width) * (NbSample ? NbSample : 1);
  return uint32_t(std::clamp<uint64_t>((uint64_t(4) << 20) / rowBytes, 16, Height));
}

// Works in three steps: list the tiles that touch the window, get their blocks from the cache or
// by decoding, copy the overlaps. x, y, w and h are pixels of level r, not of the full image. A
// tile without a block gives false, and out may then be partly filled.
bool XJpeg2000Image::ReadTiles(uint32_t r, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                               uint8_t* out, bool floats) {
  const size_t pixelBytes = size_t(NbSample) * (floats ? sizeof(float) : 1);
  const XJ2kSize& size = m_Reader->Codestream().size;
  const uint32_t across = size.TilesAcross(), down = size.TilesDown();
  const uint64_t x1 = uint64_t(x) + w, y1 = uint64_t(y) + h;
  struct Part {
    uint32_t tile, x, y, w, h;
    XBlockRef block;
  };
  std::vector<Part> parts;
  for (uint32_t tr = 0; tr < down; tr++) {
    uint32_t rx = 0, ry = 0, rw = 0, rh = 0;
    if (!m_Reader->TileRect(r, tr * across, &rx, &ry, &rw, &rh)) continue;
    // Ranges are half-open: a tile of rows 256 to 511 does not touch a window starting at row 512.
    // The 64-bit sums cannot wrap.
    if (ry >= y1 || uint64_t(ry) + rh <= y) continue;
    for (uint32_t tc = 0; tc < across; tc++) {
      Part part{tr * across + tc, 0, 0, 0, 0, nullptr};
      if (!m_Reader->TileRect(r, part.tile, &part.x, &part.y, &part.w, &part.h)) continue;
      if (part.x >= x1 || uint64_t(part.x) + part.w <= x) continue;
      parts.push_back(part);
    }
  }
  auto load = [&](Part& part) {
    // Bytes and floats of one tile are separate blocks: level 3 is keyed as 6 for display and 7
    // for floats.
    const XBlockKey key{m_nKey, r * 2 + (floats ? 1 : 0), part.tile};
    const uint64_t id = (uint64_t(key.level) << 32) | part.tile;
    {
      // A tile that failed to decode fails again: it is not tried on every read.
      std::lock_guard<std::mutex> lock(m_FailedMutex);
      // part.block stays null, which makes the copy loop return false.
      if (m_Failed.count(id)) return;
    }
    // m_FailedMutex must be released by now: the callback locks it again on failure, and a thread
    // cannot take a std::mutex it already holds.
    part.block = m_Cache.Get(key, [&]() -> std::shared_ptr<XBlock> {
      std::shared_ptr<XBlock> block = XNewBlock(uint64_t(part.w) * part.h * pixelBytes);
      // Short memory is not recorded in m_Failed, so a later read tries the tile again.
      if (!block) return nullptr;
      XJ2kError err;
      const bool ok = floats ? m_Reader->ReadTileFloat(r, part.tile,
                                                       reinterpret_cast<float*>(block->Data()), err)
                             : m_Reader->ReadTileDisplay(r, part.tile, block->Data(), err);
      if (ok) return block;
      m_Log->Message(XJ2kMessageKind::Error, err.text);
      std::lock_guard<std::mutex> lock(m_FailedMutex);
      m_Failed.insert(id);
      return nullptr;
    });
  };
  // The tiles not held yet decode side by side, one decoder each.
  std::vector<Part*> missing;
  // missing points into parts, so parts must not grow from here on.
  for (Part& part : parts)
    if (!(part.block = m_Cache.Find(XBlockKey{m_nKey, r * 2 + (floats ? 1 : 0), part.tile})))
      missing.push_back(&part);
  uint64_t bytes = 0;
  for (const Part* part : missing) bytes += uint64_t(part->w) * part->h * pixelBytes;
  // Small totals stay on one thread. Each call sets the block of its own part only, so parts needs
  // no lock.
  XParallelFor(missing.size(), bytes >= kXParallelBytes ? m_Cache.DecodeThreads() : 1,
               [&](size_t i) { load(*missing[i]); });
  for (const Part& part : parts) {
    if (!part.block) return false;
    // The rows and columns of the tile inside the window.
    const uint32_t c0 = std::max(part.x, x);
    // For tile columns 256 to 511 and a window of 100 columns from 300, c0 is 300 and c1 is 400:
    // each row copies 100 pixels from tile column 44 to window column 0.
    const uint32_t c1 = uint32_t(std::min<uint64_t>(uint64_t(part.x) + part.w, x1));
    const uint32_t r0 = std::max(part.y, y);
    const uint32_t r1 = uint32_t(std::min<uint64_t>(uint64_t(part.y) + part.h, y1));
    for (uint32_t row = r0; row < r1; row++)
      std::memcpy(
          out + ((size_t(row) - y) * w + (c0 - x)) * pixelBytes,
          part.block->Data() + ((size_t(row) - part.y) * part.w + (c0 - part.x)) * pixelBytes,
          size_t(c1 - c0) * pixelBytes);
  }
  return true;
}

bool XJpeg2000Image::ReadLevel(uint32_t r, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                               void* out, bool floats) {
  if (!m_bTiled) {
    XJ2kError err;
    const bool ok = floats ? m_Reader->ReadFloat(r, x, y, w, h, static_cast<float*>(out), err)
                           : m_Reader->ReadDisplay(r, x, y, w, h, static_cast<uint8_t*>(out), err);
    if (!ok) m_Log->Message(XJ2kMessageKind::Error, err.text);
    return ok;
  }
  // White (or 0) past the level's edge, as the region reads give.
  const size_t n = size_t(w) * h * NbSample;
  // n counts samples, so it serves as a length in floats or in bytes. The fill comes first because
  // the tiles overwrite only what they cover.
  if (floats)
    std::fill(static_cast<float*>(out), static_cast<float*>(out) + n, 0.f);
  else
    std::memset(out, 255, n);
  return ReadTiles(r, x, y, w, h, static_cast<uint8_t*>(out), floats);
}

std::string XJpeg2000Image::Messages() const {
  std::string text;
  // The log is null when its allocation failed in the constructor.
  if (!m_Log) return text;
  for (const std::string& t : m_Log->Texts()) text += t + "\n";
  return text;
}

// Tries three sources in rising priority. Each one replaces Xmin, Ymax and Gsd only after its own
// position was read, so a source that fails leaves the earlier result standing.
void XJpeg2000Image::ReadMetadata() {
  const XJ2kByteSource& src = m_Reader->Source();
  XJp2MetaNode root = XJp2ReadMetadataTree(src);
  double x = 0., y = 0., s = 0.;
  // The first XML box: the metadata text, in the older GML form perhaps.
  for (const XJp2MetaNode& node : root.children) {
    if (node.type != kJp2Xml || !node.located) continue;
    std::string text;
    if (!ReadXmlBox(src, node, text)) break;
    m_strMetadata = text;
    if (GeorefFromGml(text, Width, Height, &x, &y, &s)) {
      Xmin = x;
      Ymax = y;
      Gsd = s;
    }
    break;
  }
  // GMLJP2: the XML under a "gml.data" label.
  for (const XJp2MetaNode& node : root.children) {
    if (node.type != kJp2Label || node.label != "gml.data") continue;
    std::string text;
    bool found = false;
    for (const XJp2MetaNode& child : node.children) {
      if (child.children.empty() || child.children.front().type != kJp2Xml ||
          !child.children.front().located)
        continue;
      found = ReadXmlBox(src, child.children.front(), text);
      break;
    }
    if (!found) continue;
    // Replaces the text of the first XML box even if no position comes out of it; the search then
    // goes on to the next label.
    m_strMetadata = text;
    if (GeorefFromGmlJp2(text, Width, Height, &x, &y, &s)) {
      Xmin = x;
      Ymax = y;
      Gsd = s;
      break;
    }
  }
  // GeoJP2: an embedded GeoTIFF, which wins over the GML.
  for (const XJp2MetaNode& node : root.children) {
    if (node.type != kJp2Uuid || !node.located || node.contentLength < 16) continue;
    uint8_t uuid[16];
    if (!src.ReadAt(node.contentOffset, uuid, 16) || std::memcmp(uuid, kGeoJp2Uuid, 16) != 0)
      continue;
    std::string bytes;
    if (!XJp2ReadNodeContent(src, node, bytes)) break;
    // The TIFF starts after the 16 bytes of the UUID.
    std::istringstream in(bytes.substr(16));
    XTiffReader reader;
    if (reader.ReadIfdList(&in) && reader.ReadTags(&in) && reader.PixelSize() > 0.) {
      Xmin = reader.X0();
      Ymax = reader.Y0();
      Gsd = reader.PixelSize();
    }
    break;
  }
}

uint32_t XJpeg2000Image::LevelOf(uint32_t factor, bool* exact) const {
  // Power-of-two factors up to 2^D (D decomposition levels, so D + 1 resolutions,
  // the coarsest one included) have a level of their own; any other factor is
  // served by the next finer level.
  uint32_t top = m_Reader ? m_Reader->Levels() : 0;
  // Factor 4 gives r = 2, exact. Factor 6 also stops at 2, since 8 > 6, and is not exact. With 5
  // levels, factor 64 stops at 5, not exact either.
  uint32_t r = 0;
  while (r < top && (uint64_t(2) << r) <= factor) r++;
  *exact = (uint64_t(1) << r) == factor;
  return r;
}

bool XJpeg2000Image::ReadRegion(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                                uint32_t factor, uint32_t outW, uint32_t outH) {
  if (!m_bOpened || !area || factor == 0) return false;
  if (outW == 0 || outH == 0) {
    outW = w;
    outH = h;
  }
  if (outW == 0 || outH == 0) return true;
  bool exact = false;
  uint32_t r = LevelOf(factor, &exact);
  // A width of 1000 at factor 4 is 250 on level 2 and is read straight into area; factor 6 reads
  // the same 250 and resamples them to 166.
  if (exact && outW == w >> r && outH == h >> r)
    return ReadLevel(r, x >> r, y >> r, outW, outH, area, false);
  // Held to at least 1, as a narrow region can shift to 0 on a coarse level.
  uint32_t sw = std::max<uint32_t>(w >> r, 1), sh = std::max<uint32_t>(h >> r, 1);
  std::unique_ptr<uint8_t[]> level(AllocArea(sw, sh));
  if (!level || !ReadLevel(r, x >> r, y >> r, sw, sh, level.get(), false)) return false;
  ResampleNearest(level.get(), area, sw, sh, outW, outH, NbSample);
  return true;
}

bool XJpeg2000Image::GetArea(XFile*, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                             uint8_t* area) {
  // Summed in 64 bits, so that a large x + w cannot wrap and pass the test.
  if (!m_bOpened || uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
  if (w == 0 || h == 0) return true;
  return ReadRegion(x, y, w, h, area, 1, w, h);
}

// Refused for every row; pixels come through the area reads.
bool XJpeg2000Image::GetLine(XFile*, uint32_t, uint8_t*) { return false; }

bool XJpeg2000Image::GetZoomArea(XFile*, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                 uint8_t* area, uint32_t factor) {
  // Only the origin must lie inside the image, unlike in GetArea. A region smaller than one output
  // pixel succeeds and leaves area untouched.
  if (!m_bOpened || factor == 0 || x >= Width || y >= Height) return false;
  if (w / factor == 0 || h / factor == 0) return true;
  return ReadRegion(x, y, w, h, area, factor, w / factor, h / factor);
}

bool XJpeg2000Image::GetFloatArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                  float* out, uint32_t* nbSample, uint32_t factor, bool normalise) {
  // Samples of up to 8 bits are left to the base class; deeper ones are read as floats below.
  if (m_nPrecision <= 8)
    return XBaseImage::GetFloatArea(file, x, y, w, h, out, nbSample, factor, normalise);
  if (!m_bOpened || !out || factor == 0 || uint64_t(x) + w > Width || uint64_t(y) + h > Height)
    return false;
  const uint32_t ow = w / factor, oh = h / factor, n = NbSample;
  if (nbSample) *nbSample = n;
  if (ow == 0 || oh == 0) return true;
  bool exact = false;
  uint32_t r = LevelOf(factor, &exact);
  if (exact && ow == w >> r && oh == h >> r) return ReadLevel(r, x >> r, y >> r, ow, oh, out, true);
  uint32_t sw = std::max<uint32_t>(w >> r, 1), sh = std::max<uint32_t>(h >> r, 1);
  std::unique_ptr<float[]> level(new (std::nothrow) float[size_t(sw) * sh * n]);
  if (!level || !ReadLevel(r, x >> r, y >> r, sw, sh, level.get(), true)) return false;
  // Nearest resampling moves whole pixels without mixing values, so the floats can pass as 4 x n
  // plain bytes, 12 for three samples.
  ResampleNearest(reinterpret_cast<const uint8_t*>(level.get()), reinterpret_cast<uint8_t*>(out),
                  sw, sh, ow, oh, 4 * n);
  return true;
}
