// Raster layer of the data base. Its georeference readers look, for an image that
// carries no usable georeference of its own, in the GML box of a JPEG 2000 file, then
// in the side files beside the image: the world file (".tfw", else ".jgw"), ".grf",
// the MapInfo table ".tab" and the DIMAP document ".xgi". Each reader gives the X of
// the left edge, the Y of the top edge and the ground size of a (square) pixel, and
// answers false, leaving xmin and ymax alone, when its source is absent, unreadable or
// malformed.
#pragma once

#include <cstdint>
#include <string>

class TQtXImage;

class TGeoRaster {
 public:
  // The older GML form (root JPEG2000_GeoLocation) of the XML metadata of the image
  // open in the facade, for an image of width x height pixels; false when the facade
  // is closed, the image has no XML, or its pixels are not square.
  static bool ReadGmlBox(TQtXImage* image, uint32_t width, uint32_t height, double* xmin,
                         double* ymax, double* pixelSize);
  // The side-file readers set pixelSize to 0 first. World file: A, D, B, E, C, F;
  // xmin = C - A / 2, ymax = F + A / 2, pixelSize = A, which must exceed 1e-5.
  static bool ReadWorldFile(const std::string& path, double* xmin, double* ymax, double* pixelSize);
  // Lines "key:value"; the keys "X minimum ", "Y maximum " and
  // "Taille du pixel sur le terrain (en m) " (trailing blank included) must all be
  // there, and the pixel size exceed 1e-5.
  static bool ReadGrf(const std::string& path, double* xmin, double* ymax, double* pixelSize);
  // The two control points "(x,y) (column,row)" on the lines after the line
  // `Type "RASTER"`; the pixel size from their columns, else from their rows.
  static bool ReadTab(const std::string& path, double* xmin, double* ymax, double* pixelSize);
  // ULXMAP, ULYMAP and XDIM of the document's Geoposition_Insert; XDIM at least 1e-5.
  static bool ReadXgi(const std::string& path, double* xmin, double* ymax, double* pixelSize);

  // The side file of an image: its path cut before the last '.' of the file name (the
  // whole path when the name has none), then the extension (".tfw", ...).
  static std::string SideFileName(const std::string& path, const char* extension);
};
