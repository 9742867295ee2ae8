// Helpers of the geodesy tests: running the PROJ command-line tools on many points,
// writing grid files, and random points of mainland France.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "GdalOracles.h"
#include "XError.h"
#include "XGeodConverter.h"

namespace gtest_geod {

// Error sink that keeps the last code and its origin.
class CodeSink : public XError {
 public:
  void Error(const char* origin, int c) override {
    XError::Error(origin, c);
    code = c;
    where = origin;
  }
  int code = 0;
  std::string where;
};

struct Pt {
  double x = 0.0, y = 0.0;
};

// Runs a PROJ tool (cs2cs, cct, proj) on the points, two coordinates per line (cct
// gets a zero height and time), and reads the first two numbers of each output line.
// Empty when the tool failed or gave another number of lines.
// cct gets `height` as the third coordinate.
std::vector<Pt> RunProjTool(const std::vector<std::string>& argv, const std::vector<Pt>& points,
                            bool cct = false, double height = 0.0);

// The words of a after those of b.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b);
// The pipeline step "+proj=affine" of the seven-parameter similarity in its
// small-rotation form, X' = (1 + D) X + T + R x X, rotations in radians (PROJ's
// helmert and towgs84 also scale the rotations).
std::vector<std::string> AffineStep(double Tx, double Ty, double Tz, double D, double Rx, double Ry,
                                    double Rz);

// Both conversions of the converter's pair fail on (x, y) and leave the no-data value
// -1e38 in both outputs.
void ExpectNoConversion(XGeodConverter& converter, double x, double y, const std::string& what);

// Locale-free fixed notation with the given number of decimals, and reading back.
std::string FormatFixed(double v, int decimals);
bool ReadNumber(const std::string& word, double& v);

// Words of a text separated by blanks.
std::vector<std::string> SplitWords(const std::string& text);

// Grid file in the binary layout of the RGF93 grid.
struct GridFile {
  double latMin = 0, latMax = 0, lonMin = 0, lonMax = 0, latStep = 0, lonStep = 0;
  int32_t nLat = 0, nLon = 0;
  std::vector<double> nodes;  // 3 per node, longitude outermost
  std::string Bytes() const;
};

// Folder of the source tree (for the tools/ scripts).
std::string SourceDir();
// Writes the GeoTIFF twin of a grid file with tools/make_grid_rgf93.py, in the given
// geographic CRS.
bool WriteTwin(const std::string& grid, const std::string& tif, int epsg = 4171);

// Random RGF93 positions (degrees) of mainland France, fixed seed.
std::vector<Pt> RandomFrance(size_t count, uint32_t seed);

}  // namespace gtest_geod
