// Raster layer of the data base: the displayable form of XGeoRaster. It owns the image
// facade, opens the file on demand (and closes it after every use when the
// preferences ask for dynamic loading), reads display areas at a reduction factor
// with the rotation applied, and draws the visible part of the image on the device
// context's painter. It is also the base of the other raster layers (web tiles, WMS,
// scenes, in-memory rasters), which override OpenImage, CloseImage, PrepareImage and
// Draw.
//
// Its georeference readers look, for an image that carries no usable georeference of
// its own, in the GML box of a JPEG 2000 file, then in the side files beside the
// image: the world file (".tfw", else ".jgw"), ".grf", the MapInfo table ".tab" and
// the DIMAP document ".xgi". Each reader gives the X of the left edge, the Y of the
// top edge and the ground size of a (square) pixel, and answers false, leaving xmin
// and ymax alone, when its source is absent, unreadable or malformed.
//
// Threads: every use of the facade and of the display context holds the raster's lock
// (XGeoRaster::Lock), so two render threads and the GUI thread may use one raster;
// the display buffer is one per thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "TQtXImage.h"
#include "XGeoRaster.h"

class TDeviceContext;

class TGeoRaster : public XGeoRaster {
 public:
  TGeoRaster() = default;
  // Closes the facade; the context and the histograms go with the XGeoRaster part.
  ~TGeoRaster() override;

  // Opens the file (named in the local 8-bit form) and takes its size, display form
  // and georeference: the reader's own when usable, else the first side file that
  // answers, else origin (0, 0) and pixel size 1. False, nothing changed, when no
  // reader accepts the file.
  bool Open(const char* path);

  // True while the image is not open.
  bool IsClosed() const override { return !m_bImageOpen; }
  // The name of the reader's format ("TIFF", "ECW"...): the open reader's, else the one
  // the image had when it was last closed; empty for an image never opened.
  std::string Format();
  // The information page; false, nothing written, when the image cannot be opened.
  bool WriteHtml(std::ostream& out) override;
  // Name, resolution, size, bits a display pixel and frame; the image is not opened.
  bool ReadAttributes(std::vector<std::string>& list) const override;

  // Also recomputes the frame and gives the georeference to the open reader.
  void SetGeoref(double xmin, double ymax, double pixelSize) override;
  // Also recomputes the frame for the new displayed size.
  void SetRotation(int16_t rotation) override;
  // A context of NbByteOut channels when there is none.
  bool CreateContext() override;
  // Automatic levels from the histogram of a reduced read of the whole image, cutting
  // the ratio (0 <= ratio < 1) of the darkest and brightest samples: of the grey mean
  // of each pixel, or of each channel on its own. False, levels unchanged, for a
  // ratio outside that range or when the image cannot be read.
  bool AutoLevel(double ratio) override;
  bool AutoLevelChannels(double ratio) override;
  // Reduction of the whole-image read of the automatic levels for a stored size: 8,
  // 16 or 32 by the size, halved for a small image until the read keeps a pixel.
  static uint32_t LevelFactor(uint32_t w, uint32_t h);

  // A block (x, y, w, h) of the displayed image read at a reduction factor (>= 1):
  // (w / factor) x (h / factor) pixels of NbByteOut bytes, each row followed by rowPad
  // bytes.
  virtual bool GetArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                       uint32_t factor, uint32_t rowPad);
  // Opens the file unless it is open.
  virtual bool OpenImage();
  virtual void CloseImage();
  // Opens the file again (when dynamic loading is off).
  virtual bool PrepareImage();
  // Closes the file when dynamic loading is on.
  virtual void ReleaseImage();
  // Draws the part of the image inside the view (ground frame; k pixels a ground
  // unit) on the context's painter. False, nothing drawn, for a raster outside the
  // view or smaller than a pixel, or when the image cannot be read.
  virtual bool Draw(TDeviceContext* dc, const XFrame& view, double k);
  // The painter rectangle of the part of a frame inside the view (k pixels a ground
  // unit, the view's top-left corner at (0, 0)): the frame's edges taken to the nearest
  // pixel, the view's own edges truncated. Nothing shows when w or h is not positive.
  struct PixelRect {
    int x0 = 0, y0 = 0;
    int64_t w = 0, h = 0;
  };
  static PixelRect DrawRect(const XFrame& frame, const XFrame& view, double k);
  // Fills the footprint in blue.
  virtual bool DrawFrame(TDeviceContext* dc, const XFrame& view, double k);

  // The image-catalogue record: state word, frame, stored size, NbByteOut, pixel size,
  // rotation and the path, little-endian, 60 bytes and the path.
  bool WriteBin(std::ostream& out);
  // Reads a record back ('\' in the path becomes '/'); the image stays closed. False
  // when the stream fails or the path length is above 4096 or past the stream's end.
  bool ReadBin(std::istream& in);

  // The facade's statistics and raw reads, the image opened first (and not released).
  bool ComputeStatistics(double* min, double* max, double* mean, int32_t* nbNoData, double noData);
  bool GetFloatArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, float* out, uint32_t* nbSample,
                    uint32_t factor = 1, bool normalise = false);
  bool GetRawPixel(uint32_t x, uint32_t y, uint32_t r, double* values, uint32_t* nbSample);

  TQtXImage& Image() { return m_Image; }

  // While set, rasters are drawn from their images at full resolution (the raster
  // reprojection draws through them).
  static std::atomic<bool> NoReduction;

  // The display buffer of the calling thread, grown to at least size bytes (it never
  // shrinks); null, and empty, when memory is short.
  static uint8_t* DisplayBuffer(size_t size);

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

 protected:
  // The toolkit image of a display area of w x h pixels read by the open facade, in
  // the representation's colours: grey levels tinted by the line colour (white
  // without one), and the fill colour, when set, made transparent. It shares the
  // area, which must outlive it.
  QImage StyledImage(const uint8_t* area, uint32_t w, uint32_t h);
  // Hands the context's channel map and palette to the facade, or (0, 1, 2) and no
  // mixing without a context, before every read.
  void SetFacadeChannels();
  // The georeference of the open image (reader, then side files, then the default).
  void ReadGeoref(const std::string& path, double* xmin, double* ymax, double* pixelSize);
  // Levels of one histogram of 256 fractions (steps 6 to 8 of the automatic levels).
  static void Levels(const double* histo, double ratio, double* gamma, uint8_t* low, uint8_t* high);
  // The reduced read of the whole image shared by the automatic levels; false when it
  // fails or the ratio is out of range.
  bool ReadForLevels(double ratio, std::vector<uint8_t>& area, uint32_t* w, uint32_t* h);
  bool ApplyLevels(double ratio, bool perChannel);

  TQtXImage m_Image;
  bool m_bImageOpen = false;
  std::string m_Format;  // the reader's format name, kept when the image is closed
};
