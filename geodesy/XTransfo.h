// Plane transforms. XTransfo answers, for each pixel of an output image, which
// (fractional) pixel of the input image lands there; the raster resampler asks it for
// the output size, the output georeference, then every output pixel, row by row from
// the top and each row from left to right. XTransfoGeod maps pixels through a
// coordinate converter, XTransfoGeodInterpol does the same with few conversions by
// interpolating along short segments of each row, and XTransfoTfw maps them through
// the affine georeference of a world file. XAffinity2D and XSimilarity2D are the 2D
// affine and similarity transforms estimated from point pairs.
//
// Pixel coordinates run to the right (column) and downwards (row) from the grid's
// origin; ground coordinates are in the units of the projection concerned.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "XFrame.h"
#include "XPt2D.h"

class XGeodConverter;
class XParserXML;
class XError;

class XTransfo {
 public:
  XTransfo() = default;
  virtual ~XTransfo();

  // Input pixel of the output pixel (col, row); the base copies it.
  virtual void Direct(double col, double row, double* colIn, double* rowIn);
  // The base copies the point; the world-file transform maps input pixels to ground.
  virtual void Inverse(double x, double y, double* xOut, double* yOut);
  // Output size for an input image of width x height; the base copies it.
  virtual void Dimension(int width, int height, int* outWidth, int* outHeight);
  // Georeference of the output image; the base has none (false).
  virtual bool OutputGeoref(double* xMin, double* yMax, double* resolution, int16_t* epsg);
};

// Through a coordinate converter: output pixel, output ground point, converter, input
// ground point, input pixel. The caller sets the converter up with the output
// projection as source and the input projection as target, and fills the frames and
// the pixel size (the same for both grids). When a conversion fails or gives a point
// that is not finite, Direct answers (-1e38, -1e38), outside every input image.
class XTransfoGeod : public XTransfo {
 public:
  void Direct(double col, double row, double* colIn, double* rowIn) override;
  // From OutputFrame and PixelSize, each side rounded half up; the input size is ignored.
  void Dimension(int width, int height, int* outWidth, int* outHeight) override;
  // Output origin, pixel size and EPSG code of the converter's source projection.
  bool OutputGeoref(double* xMin, double* yMax, double* resolution, int16_t* epsg) override;

  XGeodConverter* Converter = nullptr;  // not owned; must outlive the transform
  XFrame InputFrame;        // input extent, input projection; (Xmin, Ymax) is the input origin
  XFrame OutputFrame;       // output extent, output projection
  double PixelSize = -1.0;  // ground units per pixel of both grids; -1 until set

 protected:
  // Converts an output ground point into the input projection; false when the
  // converter fails or the result is not finite.
  bool Convert(const XPt2D& ground, XPt2D* in) const;
  // Answers the input pixel of an input ground point.
  void InputPixel(const XPt2D& in, double* colIn, double* rowIn) const;
};

// Converts only the ends of segments of length Step along each row and interpolates
// linearly between them. ComputeStep chooses Step once, so that the interpolation
// stays within a tenth of a pixel over a cell, and must succeed before the first
// Direct. Rows may be asked in any order (the cache restarts on the asked row); within
// a row, a column outside the current segment advances the segment by one step.
class XTransfoGeodInterpol : public XTransfoGeod {
 public:
  // False for an all-zero output frame, a pixel size of 0 or less, a conversion that
  // fails or is not finite, or a frame over which no cell is found linear enough after
  // 100 reductions; Step and the cache are then unchanged.
  bool ComputeStep();
  void Direct(double col, double row, double* colIn, double* rowIn) override;

  double Step = 0.;  // segment length in output ground units
  XPt2D SegStart;    // output ground point where the current segment starts (y: the row)
  XPt2D SegEnd;      // where it ends, on the same row
  XPt2D SegStartIn;  // SegStart in the input projection
  XPt2D SegEndIn;    // SegEnd in the input projection
  XPt2D Ground;      // output ground point of the last pixel asked for

 private:
  // Largest departure from linear of the conversion over the cell, in input ground
  // units; false when a conversion fails.
  bool CellError(const XFrame& cell, double* error) const;
  // Restarts the cache at the left edge of the row at ground ordinate y.
  void StartRow(double y);

  bool m_bStartIn = false;  // SegStartIn holds a converted point
  bool m_bEndIn = false;    // SegEndIn holds a converted point
};

// Through the affine georeference of a world file: output pixel, output ground point,
// inverse world-file matrix, input pixel.
class XTransfoTfw : public XTransfo {
 public:
  void Direct(double col, double row, double* colIn, double* rowIn) override;
  // Input pixel to ground through the world-file matrix.
  void Inverse(double x, double y, double* xOut, double* yOut) override;
  // Extent of the mapped input corners: sets XMin and YMax, sizes rounded half up.
  void Dimension(int width, int height, int* outWidth, int* outHeight) override;

  // Reads the six terms A, D, B, E, C, F with XGeorefReadWorldFile (origin
  // "XTransfoTfw::ReadTfw"); false when it refuses the file, or when the matrix cannot
  // be inverted (Error code 10).
  bool ReadTfw(const char* path, XError* error = nullptr);
  // Reads a pair count, a whole positive integer, then groups of column, row, X, Y,
  // each word a whole finite number, and estimates the matrix from the pairs present
  // (at least 3; the file may end early). False, with an Error "XTransfoTfw::ReadPoints"
  // to the sink, when the file cannot be opened (code 3), when the count is not a
  // positive integer or a word is not a number (code 7), or when the image points are
  // collinear (code 10).
  bool ReadPoints(const char* path, XError* error = nullptr);
  // Writes PixelSize, 0, 0, -PixelSize, XMin and YMax with 3 decimals, or more where a
  // value needs them to stay within a millionth of a pixel.
  bool WriteTfw(const char* path) const;

  double M11 = 0., M12 = 0., M21 = 0., M22 = 0.;  // inverse matrix: ground offset to pixel
  double A = 0., B = 0., D = 0., E = 0.;          // X = A col + B row + C, Y = D col + E row + F
  double C = 0., F = 0.;
  double PixelSize = 0.;  // pixel size of the output grid
  double XMin = 0.;       // ground position of the output grid's origin
  double YMax = 0.;

 private:
  // Inverts the matrix and sets PixelSize; false when it is not invertible.
  bool Invert();
};

// x' = Tx + R11 x + R12 y, y' = Ty + R21 x + R22 y. The default transform is all zero.
class XAffinity2D {
 public:
  XAffinity2D() = default;
  // Least-squares estimate from n pairs, source i mapped onto target i; stays all zero
  // when the sources are collinear.
  XAffinity2D(int n, const XPt2D* targets, const XPt2D* sources);
  virtual ~XAffinity2D() = default;

  XPt2D Direct(const XPt2D& p) const;
  XPt2D Inverse(const XPt2D& p) const;
  // Direct(source) - target.
  XPt2D Residual(const XPt2D& target, const XPt2D& source) const;
  // Root mean square of the residuals' x and, separately, of their y.
  XPt2D RmsResidual(int n, const XPt2D* targets, const XPt2D* sources) const;
  // Least squares from at least 3 pairs; false, transform unchanged, for vectors of
  // different sizes, fewer than 3 pairs, collinear sources or a result not finite.
  bool Estimate(const std::vector<XPt2D>& targets, const std::vector<XPt2D>& sources);
  // Estimates, then drops the pair of largest residual while it exceeds factor times
  // the mean residual; returns the number of pairs of the final estimate, 0 when an
  // estimate fails (the transform keeps the last successful one).
  unsigned EstimateRobust(const std::vector<XPt2D>& targets, const std::vector<XPt2D>& sources,
                          double factor);

  // Reads the index-th <affinity2d> element; false, with code 7 to the sink, when it is
  // missing. A missing value reads as 0.
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // Writes the <affinity2d> element with 17 significant digits; true when the stream is good.
  virtual bool XmlWrite(std::ostream& out) const;

  double Tx = 0., Ty = 0., R11 = 0., R12 = 0., R21 = 0., R22 = 0.;

 private:
  bool Solve(size_t n, const XPt2D* targets, const XPt2D* sources);
};

// x' = Tx + A x - B y, y' = Ty + B x + A y (A = k cos t, B = k sin t). The default
// transform is all zero.
class XSimilarity2D {
 public:
  XSimilarity2D() = default;
  // Least-squares estimate from n pairs; stays all zero when the sources coincide.
  XSimilarity2D(int n, const XPt2D* targets, const XPt2D* sources);

  XPt2D Direct(const XPt2D& p) const;
  XPt2D Inverse(const XPt2D& p) const;
  XPt2D Residual(const XPt2D& target, const XPt2D& source) const;
  XPt2D RmsResidual(int n, const XPt2D* targets, const XPt2D* sources) const;
  // Least squares from at least 2 pairs; false, transform unchanged, for vectors of
  // different sizes, fewer than 2 pairs, coinciding sources or a result not finite.
  bool Estimate(const std::vector<XPt2D>& targets, const std::vector<XPt2D>& sources);
  unsigned EstimateRobust(const std::vector<XPt2D>& targets, const std::vector<XPt2D>& sources,
                          double factor);

  double Tx = 0., Ty = 0., A = 0., B = 0.;

 private:
  bool Solve(size_t n, const XPt2D* targets, const XPt2D* sources);
};
