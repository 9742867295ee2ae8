// The one entry through which the program opens and reads a raster file, whatever its
// format. Opening tries the readers by content, never by extension, in this order:
// JPEG 2000, cloud-optimised TIFF, TIFF, BigTIFF, JPEG (and the other images the
// toolkit reads), ECW, WebP; the first that accepts the file is kept. The facade owns
// that reader and the pooled file the TIFF readers read through.
//
// Reads give the 8-bit display form: rows top to bottom without gaps, NbByteOut bytes
// a pixel (one for grey images, red, green, blue for everything else). Colour maps are
// applied, 16-bit areas stretched on their own, the channel map (or the mixing matrix)
// picks the displayed samples, and float grids are shaded as terrain.
//
// A facade is used by one thread at a time.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>

#include "XFile.h"

class XBaseImage;
class XInterpol;
class XTransfo;
class XWait;

class TQtXImage {
 public:
  TQtXImage() = default;
  virtual ~TQtXImage();
  TQtXImage(const TQtXImage&) = delete;
  TQtXImage& operator=(const TQtXImage&) = delete;

  // Display form of the window at full resolution.
  virtual bool GetArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out);
  // Display form of the window reduced by factor: (w / factor) x (h / factor) pixels.
  virtual bool GetZoomArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                           uint32_t factor);
  // The reader's raw values, through the facade's file.
  virtual bool GetRawPixel(uint32_t x, uint32_t y, uint32_t r, double* values, uint32_t* nbSample);
  virtual bool GetFloatArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, float* out,
                            uint32_t* nbSample, uint32_t factor = 1, bool normalise = false);
  // Every sample counted, whatever the channel map.
  virtual bool GetStatistics(double* min, double* max, double* mean, int32_t* nbNoData,
                             double noData);

  // Opens the file named in the toolkit's form (accents allowed): its local 8-bit form
  // goes to OpenImage.
  bool Open(const QString& path);
  // Stores the path and tries the readers; false, the facade closed, when none accepts
  // the file. A reader still held is closed first.
  bool OpenImage(const std::string& path);
  // Closes the file and deletes the reader; the facade can be opened again.
  void Close();
  // The reader of the open file (Width, Height, NbBits, NbSample, Xmin, Ymax, Gsd,
  // Format, GetInfo, XmlMetadata), null when closed.
  XBaseImage* Image() const { return m_Image; }
  const std::string& Path() const { return m_Path; }
  // Why the last opening failed, when a reader said so (a TIFF compression that no
  // decoder reads); empty otherwise.
  const std::string& LastError() const { return m_LastError; }

  // Bytes a pixel of the display form: 3 for a colour map, several samples or 32-bit
  // samples, else 1; 0 when closed.
  uint32_t NbByteOut() const;
  // new[] of w x h x NbByteOut bytes (the caller frees it with delete[]); null when
  // closed, when the size overflows or memory is short.
  uint8_t* AllocArea(uint32_t w, uint32_t h) const;
  static bool RotateArea(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h,
                         uint32_t pixelBytes, uint32_t kind);

  // Toolkit image of a display area of w x h pixels whose rows end with
  // extraBytesPerLine bytes; it shares the caller's buffer, which must outlive it. A
  // grey image gets a 256-entry table from black to the tint (white: the plain grey
  // ramp); everything else is 24-bit RGB. Null for an empty size.
  QImage MakeQImage(const uint8_t* area, uint32_t w, uint32_t h, uint32_t extraBytesPerLine,
                    QRgb tint) const;
  // The same with the transparent colour fully transparent. In colour, a 32-bit ARGB
  // image that owns its pixels; in grey, the tinted table of MakeQImage over the
  // caller's buffer with the entries equal to the transparent colour made transparent.
  QImage MakeTransparentQImage(const uint8_t* area, QRgb transparent, uint32_t w, uint32_t h,
                               uint32_t extraBytesPerLine, QRgb tint) const;

  // Resamples the whole image through the transform (output pixel to input position)
  // and the kernel into an uncompressed TIFF of the display form, georeferenced when
  // the transform gives an output georeference. A pixel whose kernel window does not
  // lie wholly inside the image is white. False, with no file left behind, when the
  // file cannot be written or the wait is cancelled.
  bool Resample(const QString& outPath, XTransfo* transfo, XInterpol* kernel, XWait* wait);

  uint8_t Channels[3] = {0, 1, 2};     // samples shown as red, green, blue
  const uint8_t* MixMatrix = nullptr;  // three weights a sample; not owned; replaces Channels

 private:
  // Raw area of w x h pixels (already reduced by factor) to the display form.
  bool DisplayForm(uint8_t* raw, uint32_t w, uint32_t h, uint8_t* out, uint32_t factor);
  bool ReadArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out, uint32_t factor);
  bool OpenTiff(bool big);

  XBaseImage* m_Image = nullptr;
  std::string m_Path;
  std::string m_LastError;
  XFile m_File;
};
