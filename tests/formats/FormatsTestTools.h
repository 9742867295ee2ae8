// Helpers of the format tests: an error sink that keeps every report, byte builders
// for hand-made files, the ogr2ogr fixtures and the GDAL readings they are checked
// against.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "GdalOracles.h"
#include "TestTools.h"
#include "XError.h"

namespace ftest {

// Keeps every report in order.
class XErrorLog : public XError {
 public:
  struct Entry {
    char kind;  // 'E' error, 'A' alert, 'I' information
    std::string origin;
    int code;
  };
  void Error(const char* origin, int code) override;
  void Alert(const char* origin, int code) override;
  void Info(const char* origin, int code) override;
  bool Has(char kind, const std::string& origin, int code) const;
  std::string Text() const;  // for failure messages
  std::vector<Entry> entries;
};

// Byte builders.
void PutBE32(std::string& s, int32_t v);
void PutLE32(std::string& s, int32_t v);
void PutLE16(std::string& s, int16_t v);
void PutDouble(std::string& s, double v);
void SetBE32(std::string& s, size_t at, int32_t v);
void SetLE32(std::string& s, size_t at, int32_t v);
int32_t GetBE32(const std::string& s, size_t at);

// A .shp main header for the shape type and the file length in bytes.
std::string ShpHeader(int32_t shapeType, uint64_t fileBytes, double xmin = 0, double ymin = 0,
                      double xmax = 0, double ymax = 0);
// A record header and content; the content length (words) is the content's size unless given.
std::string ShpRecord(int32_t number, const std::string& content, int32_t contentWords = INT32_MIN);
// A .shp of the records, with the file length of the header set to the real length.
std::string ShpFile(int32_t shapeType, const std::vector<std::string>& records);

// Content of a polyline-like record: shape type, box, part count, point count, parts,
// points (x = i, y = 2 i), then what `extra` holds.
std::string PolyContent(int32_t type, const std::vector<int32_t>& parts, int32_t nPoints,
                        const std::string& extra = {});

// Content of a line or polygon record (types 3, 5, 13, 15, ...) with the given parts
// and X, Y pairs; with z, the Z part follows. The box is that of the points.
std::string LineContent(int32_t type, const std::vector<int32_t>& parts,
                        const std::vector<double>& xy, const std::vector<double>& z = {});
// Content of a multipoint record (8 or 18), with the Z part when z is given.
std::string MultiPointContent(int32_t type, const std::vector<double>& xy,
                              const std::vector<double>& z = {});
// Content of a point record: 1 (X, Y), 11 (X, Y, Z, M) or 21 (X, Y, M).
std::string PointContent(int32_t type, double x, double y, double z = 0, double m = 0);

// A dBASE field for the hand-made tables.
struct DbfField {
  std::string name;
  char letter;
  uint8_t length;
  uint8_t decimals;
};
// A table of the fields and rows (each row holds the raw bytes of every field, without
// the deletion flag, padded with spaces to the record length). headerLength 0 means
// 32 x fields + 33.
std::string DbfTable(const std::vector<DbfField>& fields, const std::vector<std::string>& rows,
                     uint8_t version = 3, uint16_t headerLength = 0);

// The folder of the ogr2ogr fixtures (tools/make_shapefile_fixtures.sh), made once per
// run; empty when ogr2ogr is missing or the script failed.
const std::string& Fixtures();
// Source folder of the project.
std::string SourceDir();

// The GDAL oracles, shared with the database tests (tests/common/GdalOracles.h).
using vtest::GdalGeometries;
using vtest::OgrinfoValues;

// What GDAL says of a file it reads: ogrinfo -al -so, its field list ("name: String
// (20.0)" lines), the extent line ("(x, y) - (x, y)"), the feature count, and whether
// reading every feature (ogrinfo -al -q) ended well with nothing on standard error.
struct OgrSummary {
  std::vector<std::string> fields;
  std::string extent;
  long count = -1;
  bool clean = false;
  std::string err;  // ogrinfo's standard error, for failure messages
};
OgrSummary OgrSummarize(const std::string& path);

// cs2cs, shared by the test programs (GdalOracles.h).
using vtest::Cs2cs;

// Sets the data projection for its lifetime (Lambert 93 unless told otherwise, as in
// the program after start-up) and restores the previous one.
class DataProjection {
 public:
  explicit DataProjection(int32_t code = 6);
  ~DataProjection();
  DataProjection(const DataProjection&) = delete;
  DataProjection& operator=(const DataProjection&) = delete;

 private:
  int32_t m_Saved;
};

}  // namespace ftest
