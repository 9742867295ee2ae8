// Interface of the coordinate converters (French projections, overseas, New
// Caledonia, Web Mercator). A converter is given a pair of projection codes once with
// SetProjection, then converts any number of points of that pair. Geographic
// coordinates are longitude in x and latitude in y; z is the ellipsoidal height that
// feeds the datum shifts (0 when the caller has none).
#pragma once

#include <cstdint>

class XGeodConverter {
 public:
  XGeodConverter() = default;
  virtual ~XGeodConverter() = default;

  // Stores the pair; false when the converter refuses it (the pair is then unusable).
  virtual bool SetProjection(int in, int out);
  // Geographic coordinates in degrees; the base copies the point.
  virtual bool ConvertDeg(double x, double y, double* xOut, double* yOut, double z = 0.0);
  // Geographic coordinates in radians; the base copies the point.
  virtual bool ConvertRad(double x, double y, double* xOut, double* yOut, double z = 0.0);
  // Linear alteration (k - 1) x 100000 of projection `code` at the projected point, in
  // centimetres per kilometre; the base gives 0.
  virtual double ScaleError(int code, double x, double y);

  int32_t ProjIn = 0;   // source projection code
  int32_t ProjOut = 0;  // target projection code
};
