/*
 * Writes and reads the small text files that place a raster image on the ground: an XML
 * georeference, a text summary, a world file, a MapInfo table and a Geoconcept line. The formats
 * share one state, the outer top left corner (XMin, YMax), a square pixel size, the image path and
 * its size in pixels; extents and centres are derived from these at writing time. Writers build
 * the whole text in memory, then hand it to WriteText under a path from SideFile. Readers replace
 * the corner and the pixel size.
 */
#include "XGeoref.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <locale>

#include "XError.h"
#include "XGeoPref.h"
#include "XNumberText.h"
#include "XParserXML.h"
#include "XPath.h"

namespace {

// Most decimals a georeference value is ever written with.
constexpr int kMaxDecimals = 30;

// Creates or truncates the file and writes the text; true when all of it was written.
bool WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps each "\n" as one byte on every platform.
  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushing first lets a failure on buffered bytes, such as a full disk, show in the result.
  out.flush();
  return out.good();
}

}  // namespace

// Starts at the given number of decimals and adds one until the text, read back, lies within a
// millionth of a pixel of the value. With value 1000.12345678, 2 decimals and a pixel of 0.5, the
// tolerance is 5e-7: five decimals are off by 3.2e-6, six give 1000.123457, off by 2.2e-7, and the
// loop stops. With no finite positive pixel size there is no tolerance, and the requested decimals
// stand.
std::string XGeorefNumber(double value, int decimals, double pixelSize) {
  std::string text = XFixedText(value, decimals);
  if (!std::isfinite(value) || !std::isfinite(pixelSize) || !(pixelSize > 0.)) return text;
  const double tolerance = 1e-6 * pixelSize;
  for (int d = decimals; d <= kMaxDecimals; d++) {
    text = XFixedText(value, d);
    double back = 0.;
    std::from_chars(text.data(), text.data() + text.size(), back);
    if (back == value || std::fabs(back - value) <= tolerance) break;
  }
  return text;
}

// Returns how many numbers were stored, at most count, so values needs room for count. A short
// result with badWord empty means the input ran out; otherwise badWord holds the word that stopped
// the reading. Text after the last wanted number is left unread.
size_t XGeorefReadNumbers(std::istream& in, size_t count, double* values, std::string* badWord) {
  in.imbue(std::locale::classic());
  if (badWord) badWord->clear();
  size_t read = 0;
  std::string word;
  while (read < count && in >> word) {
    if (!XScanWholeDouble(word, values[read])) {
      if (badWord) *badWord = word;
      break;
    }
    read++;
  }
  return read;
}

// The result is 0 on every path, so a reader can return this call directly as its failure.
int XGeorefBadWord(XError* error, const char* origin, const char* path, const std::string& word) {
  if (!error) return 0;
  error->Error(origin, XErrFormat);
  const std::string text =
      std::string(origin) + " : " + (path ? path : "") + " : \"" + word + "\" n'est pas un nombre";
  error->Info(text.c_str(), XErrFormat);
  return 0;
}

// On failure, terms may already hold the numbers read before the stop, so callers use it only
// after true.
bool XGeorefReadWorldFile(const char* path, double terms[6], XError* error, const char* origin) {
  if (!path) return XErrorError(error, origin, XErrOpen);
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) return XErrorError(error, origin, XErrOpen);
  std::string bad;
  if (XGeorefReadNumbers(in, 6, terms, &bad) == 6) return true;
  if (!bad.empty()) return XGeorefBadWord(error, origin, path, bad);
  return XErrorError(error, origin, XErrFormat);
}

// The extension is appended as given and must carry its own dot. A null or empty folder puts the
// file beside the image.
std::string XGeorefSideFile(const std::string& image, const char* folder, const char* extension) {
  XPath path;
  const std::string ext = extension ? extension : "";
  if (folder && *folder) return path.FullName(folder, path.BaseName(image.c_str()).c_str()) + ext;
  return path.RemoveExtension(image.c_str()) + ext;
}

//-----------------------------------------------------------------------------
// XGeoref
//-----------------------------------------------------------------------------
XGeoref::XGeoref(double xmin, double ymax, double pixelSize, const char* image, uint32_t columns,
                 uint32_t lines)
    : XMin(xmin),
      YMax(ymax),
      PixelSize(pixelSize),
      Image(image ? image : ""),
      Columns(columns),
      Lines(lines) {}

XGeoref::~XGeoref() = default;

std::string XGeoref::SideFile(const char* folder, const char* extension) const {
  return XGeorefSideFile(Image, folder, extension);
}

std::string XGeoref::ImageName() const { return XPath().Name(Image.c_str()); }

std::string XGeoref::Number(double value, int decimals) const {
  return XGeorefNumber(value, decimals, PixelSize);
}

bool XGeoref::Write(const char* folder) {
  std::string text = "<georef>\n";
  text += "<xmin> " + Number(XMin, 2) + " </xmin>\n";
  text += "<ymax> " + Number(YMax, 2) + " </ymax>\n";
  text += "<resolution> " + Number(PixelSize, 2) + " </resolution>\n";
  // The image goes in by name alone, without its folder, and escaped because a file name may
  // contain markup characters such as &; Read reverses the escaping.
  text += "<image> " + XmlTextEscape(ImageName()) + " </image>\n";
  text += "</georef>\n";
  return WriteText(SideFile(folder, ".xml"), text);
}

// Both early failures come before the first assignment and leave the object unchanged. Columns and
// Lines are not part of this format and keep their values.
bool XGeoref::Read(const char* path) {
  if (!path) return false;
  XParserXML parser;
  if (!parser.Parse(path)) return false;
  XParserXML georef = parser.FindSubParser("/georef");
  if (georef.IsEmpty()) return false;
  XMin = georef.ReadNodeAsDouble("/georef/xmin");
  YMax = georef.ReadNodeAsDouble("/georef/ymax");
  PixelSize = georef.ReadNodeAsDouble("/georef/resolution");
  Image = XmlTextUnescape(georef.ReadNode("/georef/image"));
  return true;
}

bool XGeoref::WriteGrf(const char* folder) {
  // The products are computed in double, so large images do not overflow 32 bits. YMax is the top
  // edge, hence the subtractions below: YMax 5000 with 1000 lines of 0.5 gives a minimum of 4500
  // and a centre of 4750.
  const double width = Columns * PixelSize, height = Lines * PixelSize;
  std::string text;
  text += "Nom de l'image : " + ImageName() + "\n";
  text += "X minimum : " + Number(XMin, 2) + "\n";
  text += "Y minimum : " + Number(YMax - height, 2) + "\n";
  text += "X maximum : " + Number(XMin + width, 2) + "\n";
  text += "Y maximum : " + Number(YMax, 2) + "\n";
  text += "X centre : " + Number(XMin + width * 0.5, 2) + "\n";
  text += "Y centre : " + Number(YMax - height * 0.5, 2) + "\n";
  text += "Taille du pixel sur le terrain (en m) : " + Number(PixelSize, 2) + "\n";
  text += "Nombre de lignes : " + std::to_string(Lines) + "\n";
  text += "Nombre de colonnes : " + std::to_string(Columns);
  return WriteText(SideFile(folder, ".grf"), text);
}

//-----------------------------------------------------------------------------
// World file
//-----------------------------------------------------------------------------
bool XGeorefTfw::Write(const char* folder) {
  std::string text = Number(PixelSize, 3) + "\n0.\n0.\n" + Number(-PixelSize, 3) + "\n";
  // A world file locates the centre of the top left pixel, while XMin and YMax are its outer
  // corner, hence the half pixel: corner (1000, 5000) with a pixel of 0.5 is written as 1000.25
  // and 4999.75. Read applies the opposite shift.
  text += Number(XMin + 0.5 * PixelSize, 3) + "\n";
  text += Number(YMax - 0.5 * PixelSize, 3) + "\n";
  return WriteText(SideFile(folder, ".tfw"), text);
}

bool XGeorefTfw::Read(const char* path) { return Read(path, nullptr); }

bool XGeorefTfw::Read(const char* path, XError* error) {
  double t[6];  // A, D, B, E, C, F, all finite
  if (!XGeorefReadWorldFile(path, t, error, "XGeorefTfw::Read")) return false;
  const double a = t[0], c = t[4], f = t[5];
  // The pixel size later divides ground distances: it must be a positive number.
  if (!(a > 0.)) return XErrorError(error, "XGeorefTfw::Read", XErrCoherence);
  // Members change only once the terms have passed the checks, so a failed read keeps the previous
  // georeference.
  PixelSize = a;
  XMin = c - 0.5 * a;
  YMax = f + 0.5 * a;
  return true;
}

//-----------------------------------------------------------------------------
// MapInfo raster table
//-----------------------------------------------------------------------------
XGeorefMapinfo::XGeorefMapinfo(double xmin, double ymax, double pixelSize, const char* image,
                               uint32_t columns, uint32_t lines)
    : XGeoref(xmin, ymax, pixelSize, image, columns, lines) {
  Projection = ProjLambert2E;
}

bool XGeorefMapinfo::Write(const char* folder) {
  // Each edge is formatted once and reused, so corners sharing an edge carry identical text. The
  // four points pair ground positions with (column, line) positions counted from the top left.
  const std::string west = Number(XMin, 2), north = Number(YMax, 2);
  const std::string east = Number(XMin + Columns * PixelSize, 2),
                    south = Number(YMax - Lines * PixelSize, 2);
  const std::string cols = std::to_string(Columns), lines = std::to_string(Lines);
  std::string text = "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n";
  text += "File \"" + ImageName() + "\"\n";
  text += "Type \"RASTER\"\n";
  text += "(" + west + "," + north + ") (0,0) Label \"Pt 1\",\n";
  text += "(" + east + "," + north + ") (" + cols + ",0) Label \"Pt 2\",\n";
  text += "(" + east + "," + south + ") (" + cols + "," + lines + ") Label \"Pt 3\",\n";
  text += "(" + west + "," + south + ") (0," + lines + ") Label \"Pt 4\"\n";
  text += XGeoPref::MifCoordSys(Projection) + "\n";
  text += "Units \"m\"\n";
  return WriteText(SideFile(folder, ".tab"), text);
}

// This format is only written; reading reports failure and changes nothing.
bool XGeorefMapinfo::Read(const char*) { return false; }

//-----------------------------------------------------------------------------
// Geoconcept georeference
//-----------------------------------------------------------------------------
bool XGeorefGeocon::Read(const char*) { return false; }

bool XGeorefGeocon::WriteGxt(const char* folder, const char* extension) {
  // Ground metres per pixel times dots per metre gives the scale denominator at 72 dots per inch:
  // a pixel of 0.5 gives about 1417.32.
  const std::string scale =
      XFixedText(PixelSize * 2834.645669291, 9);  // 72 dots per inch, per metre
  std::string text = "1\t" + ClassName + "\t" + SubclassName + "\t" + ImageName() + "@";
  text += scale + "@" + scale + "@72@72\t";
  // The leading 0 or 1 tells whether an extra field follows.
  text += Extra.empty() ? std::string("0") : "1\t" + Extra;
  // The position written is the centre of the image, not its corner.
  text += "\t" + XFixedText(XMin + 0.5 * Columns * PixelSize, 9);
  text += "\t" + XFixedText(YMax - 0.5 * Lines * PixelSize, 9) + "\n";
  return WriteText(SideFile(folder, extension && *extension ? extension : ".gxt"), text);
}
