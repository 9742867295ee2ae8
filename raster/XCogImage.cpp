#include "XCogImage.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "XFile.h"
#include "XTiffImage.h"
#include "XTiffReader.h"

namespace {
// Values of the block arrays of the current IFD.
uint64_t BlockValues(const XBaseTiffReader& r) {
  return uint64_t(r.NbStripOffsets()) + r.NbStripByteCounts() + r.NbTileOffsets() +
         r.NbTileByteCounts();
}
}  // namespace

XCogImage::XCogImage() = default;

XCogImage::~XCogImage() { Clear(); }

void XCogImage::Clear() {
  Width = Height = 0;
  NbBits = NbSample = 0;
  Xmin = Ymax = Gsd = 0.;
  // The colour map belongs to a level.
  ColorMap = nullptr;
  ColorMapSize = 0;
  m_Levels.clear();
  m_Factors.clear();
  m_Reader.reset();
}

bool XCogImage::Open(XFile* file) {
  Clear();
  if (!file) return false;
  XFileLock lock(*file);
  std::istream* in = file->Stream();
  if (!in) return false;
  std::unique_ptr<XBaseTiffReader> reader = std::make_unique<XTiffReader>();
  if (!reader->ReadIfdList(in)) {
    if (!file->Seek(0) || !(in = file->Stream())) return false;
    reader = std::make_unique<XBigTiffReader>();
    if (!reader->ReadIfdList(in)) return false;
  }
  m_Reader = std::move(reader);
  XBaseTiffReader& r = *m_Reader;
  if (r.NbIfd() < 2 || !r.SetIfd(0) || !r.ReadTags(in) || r.RowsPerStrip() != 0) {
    Clear();
    return false;
  }

  const uint32_t w0 = r.Width(), h0 = r.Height();
  Width = w0;
  Height = h0;
  NbBits = r.BitsPerSample();
  NbSample = r.SamplesPerPixel();
  SampleFormat = r.SampleFormat();
  Xmin = r.X0();
  Ymax = r.Y0();
  Gsd = r.PixelSize();
  if (w0 == 0 || h0 == 0) {
    Clear();
    return false;
  }

  // The block arrays of a sound file lie apart in it, at least 2 bytes a value: IFDs
  // that claim more values than that share their arrays, and would only make the
  // same bytes be read again and again.
  const uint64_t budget = r.FileSize() / 2;
  uint64_t values = BlockValues(r);
  std::vector<uint32_t> ifds = {0};
  m_Factors.push_back(1);
  for (uint32_t i = 1; i < r.NbIfd(); i++) {
    if (!r.SetIfd(i) || !r.ReadTags(in)) break;
    values += BlockValues(r);
    if (values > budget) break;
    const uint32_t wi = r.Width(), hi = r.Height();
    if (wi == 0 || hi == 0) break;
    const double t = double(w0) / wi;
    if (std::fabs(t - double(h0) / hi) > 10) break;
    if (r.NewSubfileType() & 4) continue;  // a transparency mask
    if (!(r.NewSubfileType() & 1)) break;  // another page, not a reduced image
    // Reduced reads land in buffers laid out for the full resolution's pixels.
    if (r.BitsPerSample() != NbBits || r.SamplesPerPixel() != NbSample) break;
    const double whole = std::floor(t);
    const double factor = t - whole < 0.5 ? whole : std::ceil(t);
    // A level must be smaller than the full resolution: a factor below 2 would make
    // later reads divide by zero or read the full resolution twice.
    if (factor < 2 || factor > double(UINT32_MAX)) break;
    ifds.push_back(i);
    m_Factors.push_back(uint32_t(factor));
  }

  for (uint32_t ifd : ifds) {
    auto level = std::make_unique<XTiffTileImage>();
    if (!r.SetIfd(ifd) || !r.ReadTags(in) || !level->SetReader(&r)) {
      Clear();
      return false;
    }
    ColorMap = level->ColorMap;
    ColorMapSize = level->ColorMapSize;
    level->SetChannels(Channels);
    m_Levels.push_back(std::move(level));
  }
  return true;
}

uint32_t XCogImage::BlockHeight() { return m_Levels.size() < 2 ? 1 : m_Levels[0]->BlockHeight(); }

std::string XCogImage::GetInfo() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << XBaseImage::GetInfo() << "Nb Images:" << m_Levels.size() << ";";
  for (const auto& level : m_Levels) out << level->GetInfo();
  return out.str();
}

void XCogImage::SetChannels(const uint8_t* channels) {
  XBaseImage::SetChannels(channels);
  for (const auto& level : m_Levels) level->SetChannels(channels);
}

XTiffTileImage* XCogImage::Level(uint32_t factor, uint32_t* levelFactor) {
  XTiffTileImage* chosen = nullptr;
  for (size_t i = 0; i < m_Levels.size(); i++) {
    if (m_Factors[i] == factor) {
      chosen = m_Levels[i].get();
      *levelFactor = factor;
      break;
    }
    if (m_Factors[i] < factor) {
      chosen = m_Levels[i].get();
      *levelFactor = m_Factors[i];
    }
  }
  if (chosen) {
    ColorMap = chosen->ColorMap;
    ColorMapSize = chosen->ColorMapSize;
  }
  return chosen;
}

bool XCogImage::GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                        uint8_t* area) {
  uint32_t g = 0;
  XTiffTileImage* level = Level(1, &g);
  return level && level->GetArea(file, x, y, w, h, area);
}

bool XCogImage::GetLine(XFile* file, uint32_t row, uint8_t* line) {
  uint32_t g = 0;
  XTiffTileImage* level = Level(1, &g);
  return level && level->GetLine(file, row, line);
}

bool XCogImage::GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                            uint8_t* area, uint32_t factor) {
  if (factor == 0 || m_Levels.empty()) return false;
  if (uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
  uint32_t g = 0;
  XTiffTileImage* level = Level(factor, &g);
  if (!level) return false;
  if (g == factor)
    return level->GetArea(file, x / factor, y / factor, w / factor, h / factor, area);
  std::unique_ptr<uint8_t[]> buffer(level->AllocArea(w / g, h / g));
  if (!buffer) return false;
  const bool ok = level->GetArea(file, x / g, y / g, w / g, h / g, buffer.get());
  if (ok) ResampleNearest(buffer.get(), area, w / g, h / g, w / factor, h / factor, NbByte());
  return ok;
}
