// Interface of the coordinate converters (French projections, overseas, New
// Caledonia, Web Mercator). A converter is given a pair of projection codes once with
// SetProjection, then converts any number of points of that pair. Geographic
// coordinates are longitude in x and latitude in y; z is the ellipsoidal height that
// feeds the datum shifts (0 when the caller has none).
#pragma once

#include <cstdint>

// Seven-parameter similarity between two geocentric frames: translations in metres,
// the unitless scale change D (factor 1 + D), rotations in radians.
struct XGeodSimilarity {
  double Tx = 0.0, Ty = 0.0, Tz = 0.0, D = 0.0, Rx = 0.0, Ry = 0.0, Rz = 0.0;
};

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

 protected:
  // ConvertRad of the stored pair with geographic coordinates (code 0, on either side)
  // in degrees: the inputs are turned into radians first, the outputs back into degrees
  // when ConvertRad succeeds; a failure's outputs are left as ConvertRad wrote them.
  bool ConvertRadInDegrees(double x, double y, double* xOut, double* yOut, double z);
};
