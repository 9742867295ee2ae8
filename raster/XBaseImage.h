// Base of every raster image reader (strip and tiled TIFF, BigTIFF, cloud-optimised
// TIFF, JPEG 2000, JPEG, ECW, WebP), with the pixel-buffer functions shared by the
// readers and the display path.
//
// A reader never owns a file: every area operation receives the XFile of the image
// facade that owns the reader. Area buffers hold rows top to bottom without gaps,
// pixels left to right, the samples of a pixel interleaved: 8-bit samples as bytes,
// 16-bit samples as machine-order integers (signed when SampleFormat is 2), 32-bit
// samples as IEEE floats, bilevel images as one byte per sample (0 black, 255
// white). YCbCr arrives as RGB, CMYK as RGBA; colour-mapped files give the index.
// Every failure is a false (or null) result; the buffer is then undefined.
#pragma once

#include <cstdint>
#include <string>

class XFile;

class XBaseImage {
 public:
  XBaseImage() = default;
  virtual ~XBaseImage();
  XBaseImage(const XBaseImage&) = delete;
  XBaseImage& operator=(const XBaseImage&) = delete;

  // Rows read most efficiently together (rows per strip, tile height).
  virtual uint32_t BlockHeight() { return 1; }
  virtual std::string Format() { return "Undefined"; }
  // "Largeur:W;Hauteur:H;Nb Bits:B;Nb Sample:S;Xmin:X;Ymax:Y;GSD:G;"
  virtual std::string GetInfo();
  virtual std::string XmlMetadata() { return ""; }
  // Three sample indexes shown as red, green, blue, or null for all; not owned.
  virtual void SetChannels(const uint8_t* channels) { Channels = channels; }
  // Bytes per pixel of the area buffers: NbBits / 8 x NbSample, NbSample for 1 bit,
  // 0 for any other width.
  virtual uint32_t NbByte();
  // new[] array of w x h x NbByte bytes, null when the size overflows or memory is
  // short.
  virtual uint8_t* AllocArea(uint32_t w, uint32_t h);
  virtual bool GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                       uint8_t* area) = 0;
  virtual bool GetLine(XFile* file, uint32_t row, uint8_t* line) = 0;
  // The window reduced by an integer factor into (w / factor) x (h / factor) pixels.
  virtual bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                           uint8_t* area, uint32_t factor) = 0;
  // The reduced window as floats, w / factor x h / factor x NbSample values,
  // normalised to [0, 1] (unsigned) or [-1, 1] (signed) when asked; 32-bit samples
  // are copied unchanged.
  virtual bool GetFloatArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, float* out,
                            uint32_t* nbSample, uint32_t factor = 1, bool normalise = false);
  // The (2r + 1)^2 x NbSample values of the window centred on (x, y), which must lie
  // inside the image.
  virtual bool GetRawPixel(XFile* file, uint32_t x, uint32_t y, uint32_t r, double* values,
                           uint32_t* nbSample);
  // Per-sample minimum, maximum and mean over the whole image, read by blocks of
  // BlockHeight rows; 32-bit values not above noData are counted in nbNoData. False
  // when a block cannot be read.
  virtual bool GetStatistics(XFile* file, double* min, double* max, double* mean, int32_t* nbNoData,
                             double noData);

  // Pixel-buffer functions; they work in place unless an output is named, and a row
  // means w pixels.
  static bool ApplyColorMap(const XBaseImage* image, const uint8_t* index, uint8_t* rgb, uint32_t w,
                            uint32_t h);
  static void YCbCrToRgb(uint8_t* buf, uint32_t w, uint32_t h);
  static void CmykToRgba(uint8_t* buf, uint32_t w, uint32_t h);
  static void CmykToRgb(uint8_t* buf, uint32_t w, uint32_t h);
  static bool SelectChannels(uint8_t* buf, uint32_t w, uint32_t h, uint16_t nbSample, uint16_t r,
                             uint16_t g, uint16_t b);
  // RGB from every sample through 3 weights (0..255) per sample; sums above 255 give
  // 255.
  static bool MixChannels(uint8_t* buf, uint32_t w, uint32_t h, uint16_t nbSample,
                          const uint8_t* matrix);
  // w x h 16-bit values (w counts samples) stretched to bytes between their lowest
  // and highest value, compacted at the start of the buffer; a flat buffer keeps
  // the high byte of each value.
  static void Scale16To8(uint8_t* buf, uint32_t w, uint32_t h);
  static void ScaleSigned16To8(uint8_t* buf, uint32_t w, uint32_t h);
  static void SwapRB(uint8_t* buf, uint32_t n);
  // kind 0 nothing, 1 a quarter turn counter-clockwise, 2 a half turn, 3 a quarter
  // turn clockwise; any other kind gives false.
  static bool RotateArea(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h,
                         uint32_t pixelBytes, uint32_t kind);
  static void ResampleNearest(const uint8_t* src, uint8_t* dst, uint32_t srcW, uint32_t srcH,
                              uint32_t dstW, uint32_t dstH, uint32_t pixelBytes);
  static void ResamplePlanesNearest(const uint8_t* r, const uint8_t* g, const uint8_t* b,
                                    uint8_t* dst, uint32_t srcW, uint32_t srcH, uint32_t dstW,
                                    uint32_t dstH);
  static void ResampleBilinear(const float* src, uint32_t srcW, uint32_t srcH, float* dst,
                               uint32_t dstW, uint32_t dstH);
  // Copies the w x h window at (x, y) of a one-byte raster of srcW x srcH.
  static bool CopyWindow(const uint8_t* src, uint8_t* dst, uint32_t srcW, uint32_t srcH, uint32_t w,
                         uint32_t h, uint32_t x, uint32_t y);
  static void MeanVariance(const uint8_t* data, double* centred, uint32_t n, double* mean,
                           double* variance);
  static double Covariance(const double* a, const double* b, uint32_t n);
  // Best normalised cross-correlation of the tw x th template inside the sw x sh
  // window: (x, y) the template's centre in window pixels, refined to a fraction of
  // a pixel; score the correlation coefficient.
  static bool Correlation(const uint8_t* tmpl, uint32_t tw, uint32_t th, const uint8_t* search,
                          uint32_t sw, uint32_t sh, double* x, double* y, double* score);
  static void ExpandRows(uint8_t* buf, uint32_t rowBytes, uint32_t rows, uint32_t newRowBytes);
  static void GrayToRgb(uint8_t* buf, uint32_t n);
  static void GrayToRgba(uint8_t* buf, uint32_t n, uint8_t transparent, uint8_t alpha);
  static void RgbToRgba(uint8_t* buf, uint32_t n, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha);
  static void RgbToBgra(uint8_t* buf, uint32_t n, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha);

  uint32_t Width = 0;
  uint32_t Height = 0;
  uint16_t NbBits = 0;
  uint16_t NbSample = 0;
  uint16_t SampleFormat = 1;          // 1 unsigned, 2 signed; 32-bit samples are floats
  uint16_t* ColorMap = nullptr;       // red block, green block, blue block; owned
  uint16_t ColorMapSize = 0;          // entries; used from 768 on
  const uint8_t* Channels = nullptr;  // not owned
  double Xmin = 0.;                   // ground position of the upper-left corner
  double Ymax = 0.;
  double Gsd = 1.0;  // ground size of a pixel
};
