/*
 * Opens LAS point clouds through the function table of TLasZip and cuts them into objects that
 * stand for ranges of point numbers, without keeping coordinates. Opening stores a reader handle
 * with the header and point record obtained from it; one full pass then builds either consecutive
 * blocks with their boxes or grid cells listing intervals of points. LoadPoints later goes back to
 * the file for a range and fills the caller's arrays. The reader has one position and one point
 * record, so passes and loads hold m_Mutex throughout, and points can be loaded only while the
 * reader stays open.
 */
#include "TLasFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>

#include "TLasVectorIdx.h"
#include "TLasZip.h"
#include "XError.h"
#include "XGeoClass.h"
#include "XLasHeaderStore.h"
#include "XLasReader.h"
#include "XPath.h"

namespace {

// Points per block of Read: a file of 2500 points gives blocks of 1000, 1000 and 500.
constexpr uint32_t kBlockSize = 1000;

// The grid of ReadIdx: so many cells a side, the last column and row holding the
// points on the header's maximum.
constexpr size_t kGridSide = 51;

// The column (or row) of an offset from the grid's origin: truncated toward zero, the
// nearest cell for a point outside the frame, 0 for a cell size of 0.
size_t GridIndex(double offset, double size) {
  // The negated tests also send NaN to cell 0, and the upper bound is applied before the cast, so
  // a huge offset is never converted to an integer. With a size of 2, an offset of 3 gives 1, and
  // 100 or more gives 50.
  if (!(size > 0.0)) return 0;
  const double v = offset / size;
  if (!(v >= 1.0)) return 0;
  return v >= double(kGridSide - 1) ? kGridSide - 1 : size_t(v);
}

// Whether our own reader sees compressed point data in the file (the bit of the point
// format or the compression record), whatever library is bound.
bool IsCompressedFile(const char* path) {
  XLasReader reader;
  XLasHeaderStore header;
  bool compressed = false;
  std::string ignored;
  // The result of Open is not looked at: only the flag matters here, and it stays false unless the
  // reader sets it.
  reader.Open(path, header, compressed, ignored);
  return compressed;
}

// GPS - UTC offset in seconds from each UTC instant (Unix time) on, the leap seconds
// inserted since the GPS epoch.
const struct {
  int64_t from;
  int offset;
} kLeapSeconds[] = {{362793600, 1},   {394329600, 2},   {425865600, 3},   {489024000, 4},
                    {567993600, 5},   {631152000, 6},   {662688000, 7},   {709948800, 8},
                    {741484800, 9},   {773020800, 10},  {820454400, 11},  {867715200, 12},
                    {915148800, 13},  {1136073600, 14}, {1230768000, 15}, {1341100800, 16},
                    {1435708800, 17}, {1483228800, 18}};

// The GPS epoch, 6 January 1980 00:00:00 UTC, as Unix time.
constexpr int64_t kGpsEpoch = 315964800;

}  // namespace

TLasFile::TLasFile() : XGeoMap(std::string()) {
  MinZ = -1e38;
  MaxZ = -1e38;
}

TLasFile::~TLasFile() { CloseReader(); }

// Takes m_Mutex, which is not recursive, so it must be called without holding it. The header and
// point pointers come from the reader and are cleared along with it; LoadPoints tests them under
// the same lock and returns 0 once they are null.
void TLasFile::CloseReader() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_Reader != nullptr) {
    const TLasZipFunctions& f = TLasZip::Functions();
    f.close_reader(m_Reader);
    f.destroy(m_Reader);
  }
  m_Reader = nullptr;
  m_Header = nullptr;
  m_Point = nullptr;
}

bool TLasFile::Close() {
  CloseReader();
  DeleteAll();
  return true;
}

// Opens the reader and takes over the header's values, but builds no objects; Read and ReadIdx do
// that.
bool TLasFile::Open(const char* path, XError* error) {
  return OpenReader(path, error, "TLasFile::Open");
}

bool TLasFile::OpenReader(const char* path, XError* error, const char* origin) {
  if (!LoadLasZip()) return false;
  // The previous reader goes before the new one is tried, so a failed opening leaves no reader at
  // all. This call must precede the lock below because it takes the same mutex.
  CloseReader();
  const TLasZipFunctions& f = TLasZip::Functions();
  std::lock_guard<std::mutex> lock(m_Mutex);
  void* handle = nullptr;
  if (f.create(&handle) != 0 || handle == nullptr) {
    if (error) error->Error(origin, XErrAlloc);
    return false;
  }
  int compressed = 0;
  if (f.open_reader(handle, path, &compressed) != 0) {
    f.destroy(handle);
    // A compressed file is reported as unsupported whether the library flagged it or only our own
    // reader recognises it; other failures count as opening errors.
    if (error)
      error->Error(origin, compressed != 0 || IsCompressedFile(path) ? XErrUnsupported : XErrOpen);
    return false;
  }
  XLasHeader* header = nullptr;
  XLasPoint* point = nullptr;
  if (f.get_header_pointer(handle, &header) != 0 || header == nullptr ||
      f.get_point_pointer(handle, &point) != 0 || point == nullptr) {
    f.close_reader(handle);
    f.destroy(handle);
    if (error) error->Error(origin, XErrFormat);
    return false;
  }
  // Members are set only from here on, once each step has succeeded; the failure paths above
  // destroy the handle themselves.
  m_Reader = handle;
  m_Header = header;
  m_Point = point;
  m_nCompressed = compressed;
  m_strPath = path;
  MapName = XPath().Name(path);
  Bounds = XFrame(header->min_x, header->min_y, header->max_x, header->max_y);
  MinZ = header->min_z;
  MaxZ = header->max_z;
  TLasVector::WidenZRange(header->min_z, header->max_z);
  return true;
}

uint64_t TLasFile::PointCount() const {
  if (m_Header == nullptr) return 0;
  // LAS 1.4 files may leave the older 32-bit count at 0 and give the number of points in the
  // 64-bit field. No lock is taken, so callers that already hold m_Mutex can use this.
  if (m_Header->number_of_point_records != 0) return m_Header->number_of_point_records;
  return m_Header->extended_number_of_point_records;
}

bool TLasFile::Read(const char* path, XError* error) {
  Close();
  // Passing null silences the detailed error, so that the caller gets a single XErrOpen under the
  // name of Read.
  if (!Open(path, nullptr)) {
    if (error) error->Error("TLasFile::Read", XErrOpen);
    return false;
  }
  if (!BuildBlocks(error)) {
    Close();
    return false;
  }
  return true;
}

// Reads each point once to measure the blocks. Needs an open reader and an unlocked m_Mutex. A
// file without points succeeds with no block; after a read error the blocks already added remain
// in Objects until Read calls Close.
bool TLasFile::BuildBlocks(XError* error) {
  const uint64_t count = PointCount();
  if (count == 0) return true;
  const TLasZipFunctions& f = TLasZip::Functions();
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (f.seek_point(m_Reader, 0) != 0) {
    if (error) error->Error("TLasFile::Read", XErrSeek);
    return false;
  }
  const XLasHeader& h = *m_Header;
  const double sx = h.x_scale_factor, sy = h.y_scale_factor, sz = h.z_scale_factor;
  const double ox = h.x_offset, oy = h.y_offset, oz = h.z_offset;
  // A reference to the reader's own record, which each read_point call refills.
  const XLasPoint& p = *m_Point;
  uint64_t first = 0;
  uint32_t inBlock = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
  const auto flush = [&]() {
    auto* block = new TLasVector(this, first, inBlock);
    block->Bounds = XFrame(xmin, ymin, xmax, ymax);
    block->SetZRange(zmin, zmax);
    Objects.push_back(block);
  };
  for (uint64_t i = 0; i < count; i++) {
    if (f.read_point(m_Reader) != 0) {
      if (error) error->Error("TLasFile::Read", XErrRead);
      return false;
    }
    // LAS stores coordinates as scaled integers: X = 123456 with a scale of 0.01 and an offset of
    // 1000 is 2234.56.
    const double x = p.X * sx + ox, y = p.Y * sy + oy, z = p.Z * sz + oz;
    if (inBlock == 0) {
      first = i;
      xmin = xmax = x;
      ymin = ymax = y;
      zmin = zmax = z;
    } else {
      xmin = std::min(xmin, x);
      xmax = std::max(xmax, x);
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
      zmin = std::min(zmin, z);
      zmax = std::max(zmax, z);
    }
    if (++inBlock == kBlockSize) {
      flush();
      inBlock = 0;
    }
  }
  // The last block is usually shorter than kBlockSize and is not flushed by the loop.
  if (inBlock > 0) flush();
  return true;
}

bool TLasFile::ReadIdx(const char* path, XError* error) {
  Close();
  if (!OpenReader(path, error, "TLasFile::ReadIdx")) return false;
  if (!BuildGrid(error)) {
    Close();
    return false;
  }
  return true;
}

bool TLasFile::BuildGrid(XError* error) {
  const uint64_t count = PointCount();
  if (count == 0) return true;
  const TLasZipFunctions& f = TLasZip::Functions();
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (f.seek_point(m_Reader, 0) != 0) {
    if (error) error->Error("TLasFile::ReadIdx", XErrSeek);
    return false;
  }
  const XLasHeader& h = *m_Header;
  const double sx = h.x_scale_factor, sy = h.y_scale_factor, sz = h.z_scale_factor;
  const double ox = h.x_offset, oy = h.y_offset, oz = h.z_offset;
  const double x0 = h.min_x, y0 = h.min_y;
  // Dividing by 50 rather than 51 leaves the last column for points exactly on the maximum: from 0
  // to 100 the cell size is 2, x = 99 falls in column 49 and x = 100 in column 50, which spans 100
  // to 102.
  const double dx = (h.max_x - h.min_x) / (kGridSide - 1);
  const double dy = (h.max_y - h.min_y) / (kGridSide - 1);
  // The cells are owned here until the pass has succeeded, so a read error frees them and adds
  // nothing to Objects. A cell is created only when a run reaches it.
  std::vector<std::unique_ptr<TLasVectorIdx>> cells(kGridSide * kGridSide);
  const auto cell = [&cells, this, x0, y0, dx, dy](size_t index) -> TLasVectorIdx& {
    std::unique_ptr<TLasVectorIdx>& c = cells[index];
    if (!c) {
      c = std::make_unique<TLasVectorIdx>(this);
      const double col = double(index % kGridSide), row = double(index / kGridSide);
      c->Bounds = XFrame(x0 + col * dx, y0 + row * dy, x0 + (col + 1) * dx, y0 + (row + 1) * dy);
    }
    return *c;
  };
  // Consecutive points of one cell form a run, appended to its cell when a point of
  // another cell comes (or the run fills 32 bits).
  size_t current = 0;
  uint64_t start = 0;
  uint32_t length = 0;
  double zmin = 0, zmax = 0;
  const auto flush = [&]() {
    TLasVectorIdx& c = cell(current);
    c.AddInterval(start, length);
    c.SetZRange(std::min(c.ZMin(), zmin), std::max(c.ZMax(), zmax));
  };
  const XLasPoint& p = *m_Point;
  for (uint64_t i = 0; i < count; i++) {
    if (f.read_point(m_Reader) != 0) {
      if (error) error->Error("TLasFile::ReadIdx", XErrRead);
      return false;
    }
    const double x = p.X * sx + ox, y = p.Y * sy + oy, z = p.Z * sz + oz;
    // Cells are numbered row by row: column 3 of row 2 is 3 + 51 * 2 = 105, which the cell lambda
    // splits again with % and /.
    const size_t index = GridIndex(x - x0, dx) + kGridSide * GridIndex(y - y0, dy);
    // Points falling in cells 7, 7, 7, 8, 7 give cell 7 the runs (0, 3) and (4, 1), and cell 8 the
    // run (3, 1).
    if (length > 0 && (index != current || length == UINT32_MAX)) {
      flush();
      length = 0;
    }
    if (length == 0) {
      current = index;
      start = i;
      zmin = zmax = z;
    } else {
      zmin = std::min(zmin, z);
      zmax = std::max(zmax, z);
    }
    length++;
  }
  // The last run is still pending here and never empty, since the count is above 0.
  flush();
  for (std::unique_ptr<TLasVectorIdx>& c : cells) {
    if (!c) continue;
    uint64_t n = 0;
    for (size_t k = 0; k < c->NbInterval(); k++) n += c->IntervalCount(k);
    // The total of a cell's runs can exceed 32 bits, so it is capped instead of wrapping.
    c->PtCount = uint32_t(std::min<uint64_t>(n, UINT32_MAX));
    Objects.push_back(c.release());
  }
  return true;
}

// A null class clears the owner of the blocks without registering them anywhere.
void TLasFile::SetClass(XGeoClass* cls) {
  for (XGeoObject* obj : Objects) {
    auto* block = dynamic_cast<TLasVector*>(obj);
    if (block == nullptr) continue;
    block->OwnerClass = cls;
    if (cls != nullptr) cls->AddVector(block);
  }
}

XGeoClass* TLasFile::FirstClass() const {
  for (XGeoObject* obj : Objects)
    if (auto* block = dynamic_cast<TLasVector*>(obj)) return block->OwnerClass;
  return nullptr;
}

// The extended point formats have a class field of their own, wider than the older one, so the
// flag must match the file's format.
unsigned TLasFile::PointClass(const XLasPoint& p, bool extended) {
  return extended ? p.extended_classification : p.classification;
}

double TLasFile::PointAngle(const XLasPoint& p, bool extended) {
  // The extended angle counts steps of 0.006 degree, so 2500 is 15 degrees; the older rank is
  // already in degrees.
  return extended ? p.extended_scan_angle * 0.006 : double(p.scan_angle_rank);
}

uint32_t TLasFile::LoadPoints(uint64_t first, uint32_t count, double* xy, double* z,
                              uint32_t* colors) {
  return LoadPoints(first, count, xy, z, colors, TLasVector::DisplaySettings());
}

// Returns the number of points written, packed at the start of the arrays; it can be below count
// because of the class filter, the end of the file or a read error. The caller provides room for
// count points, two doubles each in xy. Colours and gps may be null, and gps is left untouched
// when the load returns before reading.
uint32_t TLasFile::LoadPoints(uint64_t first, uint32_t count, double* xy, double* zs,
                              uint32_t* colors, const TLasLoadSettings& s, double* gps) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_Reader == nullptr || m_Header == nullptr || m_Point == nullptr || count == 0) return 0;
  const TLasZipFunctions& f = TLasZip::Functions();
  const uint64_t total = PointCount();
  // A step of 0 counts as 1.
  const uint64_t step = std::max<uint32_t>(1, s.step);
  if (first >= total) return 0;
  // The reads stay within [first, end): the block's own points, and the file's.
  const uint64_t span = count > total / step ? total : count * step;
  const uint64_t end = first + std::min<uint64_t>(span, total - first);
  if (f.seek_point(m_Reader, int64_t(first)) != 0) return 0;
  const XLasHeader& h = *m_Header;
  const double sx = h.x_scale_factor, sy = h.y_scale_factor, sz = h.z_scale_factor;
  const double ox = h.x_offset, oy = h.y_offset, oz = h.z_offset;
  const bool extended = Extended();
  const XLasPoint& p = *m_Point;
  const uint32_t* ramp = TLasVector::RampTable();
  // These bounds survive when no point is kept; GpsDate turns such values into an empty text.
  double gpsMin = 9e99, gpsMax = -9e99;
  uint64_t pos = first;
  uint32_t j = 0;
  for (uint32_t i = 1; i <= count && pos < end; i++) {
    if (f.read_point(m_Reader) != 0) break;
    pos++;
    if (s.classFilter >= 0 && PointClass(p, extended) != unsigned(s.classFilter)) continue;
    const double z = p.Z * sz + oz;
    xy[2 * size_t(j)] = p.X * sx + ox;
    xy[2 * size_t(j) + 1] = p.Y * sy + oy;
    zs[j] = z;
    gpsMin = std::min(gpsMin, p.gps_time);
    gpsMax = std::max(gpsMax, p.gps_time);
    if (colors != nullptr) {
      // Intensity is the colour for modes without a case below.
      uint32_t c = uint32_t(p.intensity) * 256;
      switch (s.mode) {
        case TLasViewClassification:
          c = TLasVector::ClassColor(PointClass(p, extended));
          break;
        case TLasViewColor:
          c = TLasVector::RgbColor(p.rgb[0], p.rgb[1], p.rgb[2]);
          break;
        case TLasViewElevation:
          c = ramp[TLasVector::RampIndex(z, s.zmin, s.zmax)];
          break;
        default:
          break;
      }
      colors[j] = c;
    }
    j++;
    // Consecutive points need no seek, as read_point advances by itself.
    if (step > 1 && i < count) {
      pos = first + i * step;
      if (pos >= end || f.seek_point(m_Reader, int64_t(pos)) != 0) break;
    }
  }
  // Each load overwrites these members, so they describe the latest one; a caller that needs the
  // range of its own load passes gps.
  m_GpsMin = gpsMin;
  m_GpsMax = gpsMax;
  if (gps != nullptr) {
    gps[0] = gpsMin;
    gps[1] = gpsMax;
  }
  return j;
}

double TLasFile::GpsMin() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_GpsMin;
}

double TLasFile::GpsMax() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_GpsMax;
}

std::string TLasFile::GpsDate(double gps) {
  // Written as a negation to refuse NaN too, and to keep the conversion to an integer in range.
  if (!(std::fabs(gps) < 1e11)) return std::string();
  // Takes adjusted standard GPS time, which is GPS time less 1000000000 s. For gps = 0 the clock
  // is 1315964800, the offset 15, and the result 14 September 2011 01:46:25 UTC.
  const int64_t gpsClock = kGpsEpoch + 1000000000 + int64_t(std::floor(gps));
  int leap = 0;
  // The table ascends, so the last entry that matches wins. The GPS clock runs ahead of UTC, hence
  // the offset is removed before comparing with a UTC instant.
  for (const auto& l : kLeapSeconds)
    if (gpsClock - l.offset >= l.from) leap = l.offset;
  const time_t t = time_t(gpsClock - leap);
  char text[64];
  // The text is in local time and ends with the line feed that ctime_r writes.
  if (ctime_r(&t, text) == nullptr) return std::string();
  return text;
}

std::string TLasFile::FixedText(const char* text, size_t size) {
  // A header field filled to its last byte has no terminating zero, so the search stops at size.
  return std::string(text, strnlen(text, size));
}

bool TLasFile::HeaderAttributes(std::vector<std::string>& list) const {
  double gpsMin, gpsMax;
  {
    // The lock covers just the copy of the two values, which keeps them from the same load.
    std::lock_guard<std::mutex> lock(m_Mutex);
    gpsMin = m_GpsMin;
    gpsMax = m_GpsMax;
  }
  return HeaderAttributes(list, gpsMin, gpsMax);
}

bool TLasFile::HeaderAttributes(std::vector<std::string>& list, double gpsMin,
                                double gpsMax) const {
  list.clear();
  if (m_Header == nullptr) return false;
  const XLasHeader& h = *m_Header;
  const auto text = [](auto value) {
    std::ostringstream out;
    out << value;
    return out.str();
  };
  const uint64_t count = PointCount();
  const double area = Bounds.Width() * Bounds.Height();
  // Names and values alternate, so each attribute takes two entries. The accented letter is a
  // single Latin-1 byte, and a frame without area gives a density of 0.
  list = {"Software",
          FixedText(h.generating_software, sizeof(h.generating_software)),
          "SystemID",
          FixedText(h.system_identifier, sizeof(h.system_identifier)),
          "Version",
          text(int(h.version_major)) + "." + text(int(h.version_minor)),
          "Format des points",
          text(int(h.point_data_format)),
          "Nb points total",
          text(count),
          "Densit\xE9 moyenne",
          text(area > 0.0 ? double(count) / area : 0.0),
          "Date Min",
          GpsDate(gpsMin),
          "Date Max",
          GpsDate(gpsMax)};
  return true;
}

// Keeps the closest answer among the blocks; on a tie the earlier block wins. z and dist are
// written only when a block answers, and dist is not read before that, so the caller need not
// initialise them.
bool TLasFile::FindNearest(const XPt2D& p, double& z, double& dist) {
  bool found = false;
  for (XGeoObject* obj : Objects) {
    auto* block = dynamic_cast<TLasVector*>(obj);
    double bz = 0.0, bd = 0.0;
    if (block == nullptr || !block->FindNearest(p, bz, bd)) continue;
    if (!found || bd < dist) {
      z = bz;
      dist = bd;
      found = true;
    }
  }
  return found;
}
