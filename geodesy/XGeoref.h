// Georeference side files written beside georeferenced images: the world file
// (".tfw"), the MapInfo raster table (".tab"), the Geoconcept georeference (".gxt" or
// ".txt"), and the program's own text (".grf") and XML (".xml") georeferences. The world
// file and the XML georeference are also read back.
//
// A side file is named after the image: with no folder, the image path up to the last
// "." of its file name (the whole path when the name has none) plus the extension;
// with a folder, the folder, "/", the image's file name up to its last "." and the
// extension. Files are written as text with "\n" line ends; numbers in fixed notation
// in the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

class XError;

class XGeoref {
 public:
  XGeoref(double xmin = 0., double ymax = 0., double pixelSize = 0., const char* image = nullptr,
          uint32_t columns = 0, uint32_t lines = 0);
  virtual ~XGeoref();

  // Writes the XML georeference (".xml"); true when the whole file was written.
  virtual bool Write(const char* folder = nullptr);
  // Reads an XML georeference from that exact path: XMin, YMax, PixelSize and Image
  // (the file name as written). False, nothing changed, for a missing file, a file that
  // is not XML or one without a <georef> element.
  virtual bool Read(const char* path);
  // Writes the text georeference (".grf"): ten labelled French lines, the last one
  // without a line end.
  virtual bool WriteGrf(const char* folder = nullptr);

  double XMin = 0.;        // ground x of the image's upper-left corner
  double YMax = 0.;        // ground y of the image's upper-left corner
  double PixelSize = 0.;   // ground size of one (square) pixel
  std::string Image;       // path of the image file, "/" as separator
  int32_t Projection = 0;  // projection code of the coordinates (MapInfo table only)
  uint32_t Columns = 0;    // image width in pixels
  uint32_t Lines = 0;      // image height in pixels

 protected:
  // Path of the side file with that extension (".tfw", ...).
  std::string SideFile(const char* folder, const char* extension) const;
  // The image's file name, without its folder.
  std::string ImageName() const;
  // A value written with `decimals` decimals (see XGeorefNumber).
  std::string Number(double value, int decimals) const;
};

// World file: PixelSize, 0, 0, -PixelSize and the centre of the upper-left pixel.
class XGeorefTfw : public XGeoref {
 public:
  using XGeoref::XGeoref;
  bool Write(const char* folder = nullptr) override;
  // Reads a world file from that exact path: PixelSize = A, XMin = C - A / 2,
  // YMax = F + A / 2 (square pixels without rotation assumed). False, nothing changed,
  // when XGeorefReadWorldFile refuses the file or when A is not a positive number
  // (Error "XGeorefTfw::Read", code 10); the reports go to the sink when one is given.
  bool Read(const char* path) override;
  bool Read(const char* path, XError* error);
};

// MapInfo raster table: header, four control points at the image corners and the
// CoordSys clause of Projection (Lambert II etendu unless the caller sets another).
class XGeorefMapinfo : public XGeoref {
 public:
  XGeorefMapinfo(double xmin = 0., double ymax = 0., double pixelSize = 0.,
                 const char* image = nullptr, uint32_t columns = 0, uint32_t lines = 0);
  bool Write(const char* folder = nullptr) override;
  // The table is written only.
  bool Read(const char* path) override;
};

// Geoconcept georeference: one tab-separated line with the class and subclass the
// image is filed under, the image name, its scales and the image centre.
class XGeorefGeocon : public XGeoref {
 public:
  using XGeoref::XGeoref;
  // The file is written only.
  bool Read(const char* path) override;
  // Writes the line into the side file with that extension (".gxt" when none is given).
  virtual bool WriteGxt(const char* folder = nullptr, const char* extension = nullptr);

  std::string ClassName;     // Geoconcept class
  std::string SubclassName;  // Geoconcept subclass
  std::string Extra;         // optional text, written when not empty
};

// Fixed-notation text of a georeference value: `decimals` decimals when they place the
// written value within a millionth of a pixel of the value, otherwise as few more as
// reach that (or give back the value exactly). A pixel size that is not a positive
// number keeps `decimals`. C locale whatever the process locale.
std::string XGeorefNumber(double value, int decimals, double pixelSize);

// Path of the side file of an image with that extension (".tfw", ...). With no folder:
// the image path cut before the last "." of its file name (the whole path when the name
// has none), then the extension; with a folder: the folder, the separator, the image's
// file name cut the same way, and the extension. The file name is taken from the path
// by the process-wide separator, so that dots in folders ("data.old/ortho") never count.
std::string XGeorefSideFile(const std::string& image, const char* folder, const char* extension);

// Reads up to `count` whitespace-separated words from the stream into values, each a
// whole finite number in the C locale (XScanWholeDouble); returns how many were read
// before the stream ended or a word was not such a number. That word, if any, goes
// into badWord (left empty otherwise).
size_t XGeorefReadNumbers(std::istream& in, size_t count, double* values,
                          std::string* badWord = nullptr);

// Reports a word of a georeference file that is not a number: an Error (origin, code
// 7) and an Info naming the file and the word. Always 0, as XErrorError.
int XGeorefBadWord(XError* error, const char* origin, const char* path, const std::string& word);

// The world-file reader of every class that reads one: the six terms A, D, B, E, C, F,
// each a whole finite number in the C locale (a world file written with decimal
// commas, "inf" or trailing letters is refused). False when the file cannot be opened
// (Error origin, code 3), when a word is not a number (XGeorefBadWord) or when fewer
// than six are there (Error origin, code 7).
bool XGeorefReadWorldFile(const char* path, double terms[6], XError* error = nullptr,
                          const char* origin = "XGeorefTfw::Read");
