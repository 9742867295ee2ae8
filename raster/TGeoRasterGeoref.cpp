// The georeference readers of the raster layer: the GML box and the side files.
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "TFileTool.h"
#include "TGeoRaster.h"
#include "TQtXImage.h"
#include "XBaseImage.h"
#include "XDimapFNZ.h"
#include "XGeoref.h"
#include "XJpeg2000Image.h"
#include "XParserXML.h"

namespace {

// Three readers want a size above this bound, while ReadXgi also accepts the bound itself. The
// tests are written as !(size > bound), so that a NaN fails them too.
constexpr double kSmallestPixel = 1e-5;

// Paths here are in the local 8-bit form; decodeName turns them into the QString the file test
// takes.
bool Exists(const std::string& path) {
  return TFileTool::FileExists(QFile::decodeName(path.c_str()));
}

// Opens the side file of the image with that extension; false when it does not exist or
// cannot be opened.
bool OpenSideFile(const std::string& image, const char* extension, std::ifstream& in) {
  const std::string name = TGeoRaster::SideFileName(image, extension);
  if (!Exists(name)) return false;
  in.open(name, std::ios::in | std::ios::binary);
  return in.is_open();
}

// Reads a line without its end: files written on Windows end their lines with CR LF.
bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // Without this, the whole-line comparison with Type "RASTER" in ReadTab would fail on a file
  // with CR LF line ends.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Moves pos past c only on a match. Blanks are not skipped, so ScanControlPoint skips those
// between its two pairs itself.
bool Literal(const std::string& text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  pos++;
  return true;
}

// A MapInfo control point "(%lf,%lf) (%d,%d)": ground X, Y, then pixel column, row.
bool ScanControlPoint(const std::string& line, double& x, double& y, int& column, int& row) {
  size_t pos = 0;
  if (!Literal(line, pos, '(') || !XScanDouble(line, pos, x) || !Literal(line, pos, ',') ||
      !XScanDouble(line, pos, y) || !Literal(line, pos, ')'))
    return false;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) pos++;
  // Scanning stops after the row: the closing parenthesis and any label behind it are not looked
  // at. The column and row reach the caller only once both have been read.
  int32_t c = 0, r = 0;
  if (!Literal(line, pos, '(') || !XScanInt32(line, pos, c) || !Literal(line, pos, ',') ||
      !XScanInt32(line, pos, r))
    return false;
  column = c;
  row = r;
  return true;
}

}  // namespace

std::string TGeoRaster::SideFileName(const std::string& path, const char* extension) {
  return XGeorefSideFile(path, nullptr, extension);
}

bool TGeoRaster::ReadGmlBox(TQtXImage* image, uint32_t width, uint32_t height, double* xmin,
                            double* ymax, double* pixelSize) {
  if (!image || !image->Image()) return false;
  const std::string xml = image->Image()->XmlMetadata();
  if (xml.empty()) return false;
  double x = 0., y = 0., s = 0.;
  // The result goes to locals first, so a refused document leaves the caller's three values as
  // they were.
  if (!XJpeg2000Image::GeorefFromGml(xml, width, height, &x, &y, &s)) return false;
  *xmin = x;
  *ymax = y;
  *pixelSize = s;
  return true;
}

bool TGeoRaster::ReadWorldFile(const std::string& path, double* xmin, double* ymax,
                               double* pixelSize) {
  *pixelSize = 0.;
  // The .jgw file is a fallback for an absent .tfw only. A .tfw that exists but cannot be read
  // ends the search with false.
  std::string name = SideFileName(path, ".tfw");
  if (!Exists(name)) {
    name = SideFileName(path, ".jgw");
    if (!Exists(name)) return false;
  }
  double t[6];
  if (!XGeorefReadWorldFile(name.c_str(), t)) return false;
  // A world file places the centre of the top-left pixel, while the raster wants its outer corner,
  // hence the half-pixel shift. With A = 2, C = 1001 and F = 4999, xmin is 1000 and ymax is 5000.
  const double a = t[0], c = t[4], f = t[5];
  if (!(a > kSmallestPixel)) return false;
  *xmin = c - 0.5 * a;
  *ymax = f + 0.5 * a;
  *pixelSize = a;
  return true;
}

bool TGeoRaster::ReadGrf(const std::string& path, double* xmin, double* ymax, double* pixelSize) {
  *pixelSize = 0.;
  std::ifstream in;
  if (!OpenSideFile(path, ".grf", in)) return false;
  // The position in this table is also the index into values and found, so the pixel size must
  // stay third for the test on values[2].
  const struct {
    const char* key;
    double* value;
  } keys[] = {
      {"X minimum ", xmin},
      {"Y maximum ", ymax},
      {"Taille du pixel sur le terrain (en m) ", pixelSize},
  };
  double values[3] = {0., 0., 0.};
  bool found[3] = {false, false, false};
  std::string line;
  while (ReadLine(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    // A repeated key that scans replaces the earlier value. The "|| found[k]" keeps the key marked
    // as found when a later line with it holds no number.
    for (int k = 0; k < 3; k++)
      if (key == keys[k].key) found[k] = XScanDouble(line.substr(colon + 1), values[k]) || found[k];
  }
  if (!found[0] || !found[1] || !found[2] || !(values[2] > kSmallestPixel)) return false;
  // The caller's values are written only here, after all the tests, which keeps xmin and ymax
  // untouched on failure.
  for (int k = 0; k < 3; k++) *keys[k].value = values[k];
  return true;
}

bool TGeoRaster::ReadTab(const std::string& path, double* xmin, double* ymax, double* pixelSize) {
  *pixelSize = 0.;
  std::ifstream in;
  if (!OpenSideFile(path, ".tab", in)) return false;
  std::string line;
  bool found = false;
  while (!found && ReadLine(in, line)) found = line == "Type \"RASTER\"";
  if (!found) return false;
  double x[2], y[2];
  int column[2], row[2];
  for (int i = 0; i < 2; i++)
    if (!ReadLine(in, line) || !ScanControlPoint(line, x[i], y[i], column[i], row[i])) return false;
  // Points (1000,5000) (0,0) and (1200,5000) (100,0) give 200 / 100 = 2. Rows serve only when both
  // columns are equal, and two points on the same pixel are refused, so nothing is divided by
  // zero. The conversion to double comes before the subtraction, which could overflow in int.
  double s = 0.;
  if (column[0] != column[1])
    s = std::fabs(x[0] - x[1]) / std::fabs(double(column[0]) - double(column[1]));
  else if (row[0] != row[1])
    s = std::fabs(y[0] - y[1]) / std::fabs(double(row[0]) - double(row[1]));
  else
    return false;
  // An infinite size would pass the first test, hence isfinite. The first point is then carried
  // back to column 0, row 0: X 1020 at column 10 with s = 2 gives xmin 1000. Rows count downwards
  // while Y grows upwards, so ymax adds where xmin subtracts.
  if (!(s > kSmallestPixel) || !std::isfinite(s)) return false;
  *xmin = x[0] - s * column[0];
  *ymax = y[0] + s * row[0];
  *pixelSize = s;
  return true;
}

bool TGeoRaster::ReadXgi(const std::string& path, double* xmin, double* ymax, double* pixelSize) {
  *pixelSize = 0.;
  const std::string name = SideFileName(path, ".xgi");
  if (!Exists(name)) return false;
  XDimapFNZ document;
  if (!document.Read(name.c_str())) return false;
  // The document's corner is taken as it stands, without the half-pixel shift of the world file.
  if (!(document.XDim >= kSmallestPixel)) return false;
  *xmin = document.UlxMap;
  *ymax = document.UlyMap;
  *pixelSize = document.XDim;
  return true;
}
