/*
 * Runs GDAL and Python as separate processes, so that the rasters and the figures expected of them
 * come from outside the program under test. Each function passes its arguments through
 * vtest::RunProgram, records a non-zero exit status as a non-fatal test failure with the error
 * text, then returns that status or what it parses from standard output. The two scripts take
 * their parameters by position, so their sys.argv lines and the argument lists below must change
 * together.
 */
#include "PanelRasterFixtures.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>

#include "TestTools.h"

namespace ptest {

namespace {

// The unpacking needs exactly ten arguments, so an empty no-data text must still be passed. Bands
// count from 0 in the expression but from 1 in GetRasterBand, and broadcast_to lets a constant
// fill the whole h x w array. Releasing ds at the end makes GDAL write the file out.
const char* const kWriteScript = R"(
import sys
import numpy as np
from osgeo import gdal
path, kind, bands, w, h, x, y, s, expr, nodata = sys.argv[1:]
bands, w, h, x, y, s = int(bands), int(w), int(h), float(x), float(y), float(s)
types = {'uint8': gdal.GDT_Byte, 'uint16': gdal.GDT_UInt16, 'float32': gdal.GDT_Float32}
ds = gdal.GetDriverByName('GTiff').Create(path, w, h, bands, types[kind])
ds.SetGeoTransform((x, s, 0, y, 0, -s))
yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
for b in range(bands):
    a = np.broadcast_to(np.asarray(eval(expr), dtype=np.float64), (h, w))
    band = ds.GetRasterBand(b + 1)
    band.WriteArray(a.astype(kind))
    if nodata:
        band.SetNoDataValue(float(nodata))
ds = None
)";

// With c = 5, r = 4 and k = 1 this reads columns 4 to 6 of rows 3 to 5 and prints nine lines. The
// window is not clipped, so it must lie inside the raster. A single band comes back as a 2-D array
// and is reshaped to keep the a[b][i][j] indexing valid.
const char* const kWindowScript = R"(
import sys
from osgeo import gdal
path, c, r, k = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
ds = gdal.Open(path)
a = ds.ReadAsArray(c - k, r - k, 2 * k + 1, 2 * k + 1)
if ds.RasterCount == 1:
    a = a.reshape((1,) + a.shape)
for i in range(2 * k + 1):
    for j in range(2 * k + 1):
        print(''.join('%g; ' % float(a[b][i][j]) for b in range(ds.RasterCount)))
)";

}  // namespace

bool WriteGeoTiff(const std::string& path, const std::string& type, int bands, int w, int h,
                  double xmin, double ymax, double pixel, const std::string& expression,
                  const std::string& noData) {
  // Seventeen significant digits carry a double through text unchanged, where std::to_string would
  // turn 1e-7 into 0.000000.
  auto number = [](double v) {
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
  };
  const vtest::ProgramResult result = vtest::RunProgram(
      {"/usr/bin/python3", "-c", kWriteScript, path, type, std::to_string(bands), std::to_string(w),
       std::to_string(h), number(xmin), number(ymax), number(pixel), expression, noData});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.status == 0;
}

std::vector<std::string> GdalWindow(const std::string& path, int column, int row, int r) {
  const vtest::ProgramResult result =
      vtest::RunProgram({"/usr/bin/python3", "-c", kWindowScript, path, std::to_string(column),
                         std::to_string(row), std::to_string(r)});
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<std::string> cells;
  if (result.status != 0) return cells;
  std::istringstream in(result.out);
  // The pixel at line i and column j of the window is entry i * (2r + 1) + j, so the centre for r
  // = 1 is entry 4.
  for (std::string line; std::getline(in, line);) cells.push_back(line);
  return cells;
}

std::vector<GdalBandStats> GdalStats(const std::string& path) {
  // No side file of statistics left beside the fixture.
  vtest::ScopedEnv pam("GDAL_PAM_ENABLED", "NO");
  const vtest::ProgramResult result = vtest::RunProgram({"gdalinfo", "-stats", "-json", path});
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<GdalBandStats> stats;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(result.out));
  for (const QJsonValue band : doc.object().value("bands").toArray()) {
    const QJsonObject b = band.toObject();
    GdalBandStats s;
    s.min = b.value("minimum").toDouble();
    s.mean = b.value("mean").toDouble();
    s.max = b.value("maximum").toDouble();
    // The band's "minimum", "mean" and "maximum" are printed with 3 decimals; the same
    // figures stand in its metadata with 14 significant digits.
    const QJsonObject metadata = b.value("metadata").toObject().value("").toObject();
    // Pointers into s let one loop overwrite the rounded figures. A key that is absent leaves its
    // field alone, so validPercent keeps its default of 100.
    const struct {
      const char* key;
      double* value;
    } keys[] = {{"STATISTICS_MINIMUM", &s.min},
                {"STATISTICS_MEAN", &s.mean},
                {"STATISTICS_MAXIMUM", &s.max},
                {"STATISTICS_VALID_PERCENT", &s.validPercent}};
    for (const auto& k : keys) {
      const QJsonValue v = metadata.value(k.key);
      if (v.isString()) *k.value = v.toString().toDouble();
    }
    stats.push_back(s);
  }
  return stats;
}

}  // namespace ptest
