/*
 * Builds shapefile and dBASE files as byte strings, and asks the GDAL tools for fixtures and for
 * their reading of a file. The Put functions append at the end, so the order of the calls is the
 * layout of the file. A record's content goes through ShpRecord, which adds its header, then
 * ShpFile, which joins the records behind a main header. XErrorLog keeps reports for later checks,
 * and DataProjection swaps a global setting for the length of a scope.
 */
#include "FormatsTestTools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "TestTools.h"
#include "XGeoPref.h"

namespace ftest {

// The base class handles the report first, then it is recorded. A null origin is stored as "", so
// Has can compare it.
void XErrorLog::Error(const char* origin, int code) {
  XError::Error(origin, code);
  entries.push_back({'E', origin ? origin : "", code});
}

void XErrorLog::Alert(const char* origin, int code) {
  XError::Alert(origin, code);
  entries.push_back({'A', origin ? origin : "", code});
}

// Only recorded: the base class is not called, unlike for errors and alerts.
void XErrorLog::Info(const char* origin, int code) {
  entries.push_back({'I', origin ? origin : "", code});
}

bool XErrorLog::Has(char kind, const std::string& origin, int code) const {
  for (const Entry& e : entries)
    if (e.kind == kind && e.origin == origin && e.code == code) return true;
  return false;
}

std::string XErrorLog::Text() const {
  std::string s;
  for (const Entry& e : entries)
    s += std::string(1, e.kind) + " " + e.origin + " " + std::to_string(e.code) + "; ";
  return s;
}

// The unsigned copy keeps the shifts free of sign bits: 9994 (0x270A) gives 00 00 27 0A.
void PutBE32(std::string& s, int32_t v) {
  uint32_t u = uint32_t(v);
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((u >> shift) & 0xFF));
}

void PutLE32(std::string& s, int32_t v) {
  uint32_t u = uint32_t(v);
  for (int shift = 0; shift < 32; shift += 8) s.push_back(char((u >> shift) & 0xFF));
}

void PutLE16(std::string& s, int16_t v) {
  uint16_t u = uint16_t(v);
  s.push_back(char(u & 0xFF));
  s.push_back(char(u >> 8));
}

// Copies the bits into an integer, then writes them low byte first whatever the byte order of the
// host.
void PutDouble(std::string& s, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int shift = 0; shift < 64; shift += 8) s.push_back(char((u >> shift) & 0xFF));
}

// Overwrites four bytes in place. The string keeps its length only if at + 4 is within it; an
// offset past the end throws.
void SetBE32(std::string& s, size_t at, int32_t v) {
  std::string b;
  PutBE32(b, v);
  s.replace(at, 4, b);
}

void SetLE32(std::string& s, size_t at, int32_t v) {
  std::string b;
  PutLE32(b, v);
  s.replace(at, 4, b);
}

int32_t GetBE32(const std::string& s, size_t at) {
  uint32_t u = 0;
  // Without the uint8_t cast, a byte above 0x7F could be sign-extended and spoil the higher bits.
  for (int i = 0; i < 4; i++) u = (u << 8) | uint8_t(s[at + size_t(i)]);
  return int32_t(u);
}

std::string ShpHeader(int32_t shapeType, uint64_t fileBytes, double xmin, double ymin, double xmax,
                      double ymax) {
  std::string s;
  PutBE32(s, 9994);
  for (int i = 0; i < 5; i++) PutBE32(s, 0);
  // The length is counted in 16-bit words: 128 bytes are written as 64.
  PutBE32(s, int32_t(uint32_t(fileBytes / 2)));
  PutLE32(s, 1000);
  PutLE32(s, shapeType);
  // The four zeros are the Z and M ranges; they bring the header to 100 bytes.
  for (double v : {xmin, ymin, xmax, ymax, 0., 0., 0., 0.}) PutDouble(s, v);
  return s;
}

// The length leaves out the 8 bytes of the record header. Any contentWords but INT32_MIN is
// written as it is, so a test can declare a length that differs from the content.
std::string ShpRecord(int32_t number, const std::string& content, int32_t contentWords) {
  std::string s;
  PutBE32(s, number);
  PutBE32(s, contentWords != INT32_MIN ? contentWords : int32_t(content.size() / 2));
  return s + content;
}

// The 100 is the size of the main header. One point record of 8 + 20 bytes makes a file of 128
// bytes. The box stays at zero.
std::string ShpFile(int32_t shapeType, const std::vector<std::string>& records) {
  std::string body;
  for (const std::string& r : records) body += r;
  return ShpHeader(shapeType, 100 + body.size()) + body;
}

// The box ends at (n, 2 n), a little beyond the last point (n - 1, 2 n - 2). The parts are written
// unchecked, so they may be out of range.
std::string PolyContent(int32_t type, const std::vector<int32_t>& parts, int32_t nPoints,
                        const std::string& extra) {
  std::string s;
  PutLE32(s, type);
  for (double v : {0., 0., double(nPoints), 2. * nPoints}) PutDouble(s, v);
  PutLE32(s, int32_t(parts.size()));
  PutLE32(s, nPoints);
  for (int32_t p : parts) PutLE32(s, p);
  for (int32_t i = 0; i < nPoints; i++) {
    PutDouble(s, i);
    PutDouble(s, 2. * i);
  }
  return s + extra;
}

namespace {
// Writes the box alone; the callers add the counts, as a multipoint has no part count. The first
// point sets all four sides, and no point leaves them at zero.
void PutBoxAndCounts(std::string& s, const std::vector<double>& xy) {
  double box[4] = {0, 0, 0, 0};
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    if (i == 0 || xy[i] < box[0]) box[0] = xy[i];
    if (i == 0 || xy[i + 1] < box[1]) box[1] = xy[i + 1];
    if (i == 0 || xy[i] > box[2]) box[2] = xy[i];
    if (i == 0 || xy[i + 1] > box[3]) box[3] = xy[i + 1];
  }
  for (double v : box) PutDouble(s, v);
}

// The range comes before the values. An empty list writes nothing, not even a range, which is how
// the 2D types are made.
void PutZ(std::string& s, const std::vector<double>& z) {
  if (z.empty()) return;
  double lo = z[0], hi = z[0];
  for (double v : z) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  PutDouble(s, lo);
  PutDouble(s, hi);
  for (double v : z) PutDouble(s, v);
}
}  // namespace

// Parts are indexes of points, not of numbers in xy: with two rings of 5 points, the second starts
// at 5, not 10. The caller must give one z per point.
std::string LineContent(int32_t type, const std::vector<int32_t>& parts,
                        const std::vector<double>& xy, const std::vector<double>& z) {
  std::string s;
  PutLE32(s, type);
  PutBoxAndCounts(s, xy);
  PutLE32(s, int32_t(parts.size()));
  PutLE32(s, int32_t(xy.size() / 2));
  for (int32_t p : parts) PutLE32(s, p);
  for (double v : xy) PutDouble(s, v);
  PutZ(s, z);
  return s;
}

std::string MultiPointContent(int32_t type, const std::vector<double>& xy,
                              const std::vector<double>& z) {
  std::string s;
  PutLE32(s, type);
  PutBoxAndCounts(s, xy);
  PutLE32(s, int32_t(xy.size() / 2));
  for (double v : xy) PutDouble(s, v);
  PutZ(s, z);
  return s;
}

// Gives 20 bytes for type 1, 36 for type 11 and 28 for type 21.
std::string PointContent(int32_t type, double x, double y, double z, double m) {
  std::string s;
  PutLE32(s, type);
  PutDouble(s, x);
  PutDouble(s, y);
  if (type == 11) PutDouble(s, z);
  if (type == 11 || type == 21) PutDouble(s, m);
  return s;
}

std::string DbfTable(const std::vector<DbfField>& fields, const std::vector<std::string>& rows,
                     uint8_t version, uint16_t headerLength) {
  // Starts at 1 for the deletion flag that precedes the fields of a row.
  uint16_t recordLength = 1;
  for (const DbfField& f : fields) recordLength = uint16_t(recordLength + f.length);
  if (headerLength == 0) headerLength = uint16_t(32 * fields.size() + 33);
  std::string s;
  s.push_back(char(version));
  s += std::string("\x7E\x0C\x1F", 3);
  PutLE32(s, int32_t(rows.size()));
  PutLE16(s, int16_t(headerLength));
  PutLE16(s, int16_t(recordLength));
  // These zeros fill the fixed part of the header up to 32 bytes, where the field descriptors
  // start.
  s += std::string(20, '\0');
  for (const DbfField& f : fields) {
    std::string d(32, '\0');
    // A name is cut at 11 bytes; a shorter one keeps the zeros after it.
    d.replace(0, std::min<size_t>(f.name.size(), 11), f.name.substr(0, 11));
    d[11] = f.letter;
    d[16] = char(f.length);
    d[17] = char(f.decimals);
    s += d;
  }
  s.push_back('\x0D');
  // A longer headerLength is filled with zeros, and a shorter one cuts the descriptors. With the
  // default, 97 for two fields, neither changes anything.
  if (s.size() < headerLength) s += std::string(headerLength - s.size(), '\0');
  s.resize(headerLength);
  for (const std::string& r : rows) {
    std::string row = r;
    // Only short rows are padded; a longer one is written whole.
    if (row.size() < size_t(recordLength - 1)) row.resize(size_t(recordLength - 1), ' ');
    s += " " + row;
  }
  s.push_back('\x1A');
  return s;
}

// Cuts by length alone, so VELMOR_TEST_DATA must end in "/tests/data" without a final slash.
std::string SourceDir() {
  const std::string data = VELMOR_TEST_DATA;  // <source>/tests/data
  const std::string suffix = "/tests/data";
  return data.substr(0, data.size() - suffix.size());
}

const std::string& Fixtures() {
  static std::unique_ptr<vtest::TempDir> dir;
  static std::string path;
  static bool made = false;
  if (!made) {
    // Set before the attempt, so that a failure is not tried again by each caller. The static
    // pointer keeps the folder object until the program ends.
    made = true;
    if (vtest::HaveTool("ogr2ogr")) {
      dir = std::make_unique<vtest::TempDir>();
      auto run = vtest::RunProgram(
          {"bash", SourceDir() + "/tools/make_shapefile_fixtures.sh", dir->Path()});
      if (run.status == 0)
        path = dir->Path();
      else
        std::fprintf(stderr, "fixtures: %s\n", run.err.c_str());
    }
  }
  return path;
}

OgrSummary OgrSummarize(const std::string& path) {
  OgrSummary summary;
  // This run reads the features themselves, which the summary run below does not, so only it can
  // tell whether they read well.
  const auto all = vtest::RunProgram({"ogrinfo", "-al", "-q", path});
  summary.clean = all.status == 0 && all.err.empty();
  summary.err = all.err;
  const auto so = vtest::RunProgram({"ogrinfo", "-al", "-so", path});
  summary.err += so.err;
  std::istringstream in(so.out);
  bool fields = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Extent: ", 0) == 0) summary.extent = line.substr(8);
    if (line.rfind("Feature Count: ", 0) == 0) summary.count = std::atol(line.c_str() + 15);
    // The field list follows the coordinate system, up to the end of the layer.
    if (line.rfind("Layer SRS WKT:", 0) == 0 || line.rfind("Data axis to CRS axis", 0) == 0) {
      fields = true;
      continue;
    }
    // Finding ": " first proves that the line is not empty before line[0] is read. Indented lines
    // belong to other parts of the output and are skipped.
    if (fields && line.find(": ") != std::string::npos && line[0] != ' ' &&
        line.rfind("Data axis", 0) != 0 && line.rfind("Geometry Column", 0) != 0)
      summary.fields.push_back(line);
  }
  return summary;
}

// The old code is saved before the body replaces it. Nested objects must end in reverse order, as
// scopes do, for the first value to come back.
DataProjection::DataProjection(int32_t code) : m_Saved(XGeoPref::ProjDefault) {
  XGeoPref::ProjDefault = code;
}

DataProjection::~DataProjection() { XGeoPref::ProjDefault = m_Saved; }

}  // namespace ftest
