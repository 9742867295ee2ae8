/*
 * Converts between spherical Mercator metres and longitude and latitude in radians by closed
 * formulas, and chains through geographic coordinates to reach other projection codes.
 */
#include "XWebMercator.h"

#include <cmath>

#include "XBase.h"
#include "XGeoPref.h"

namespace {

constexpr double kRadius = 6378137.0;
constexpr double kQuarterPi = 0.7853981633974483;

void Forward(double lambda, double phi, double* x, double* y) {
  *x = kRadius * lambda;
  *y = kRadius * std::log(std::tan(0.5 * phi + kQuarterPi));
}

// Undoes Forward: y = 0 gives exp(0) = 1, whose arctangent is a quarter of pi, so the latitude
// comes out as 0.
void Inverse(double x, double y, double* lambda, double* phi) {
  *lambda = x / kRadius;
  *phi = 2.0 * (std::atan(std::exp(y / kRadius)) - kQuarterPi);
}

}  // namespace

bool XWebMercator::ConvertRad(double x, double y, double* xOut, double* yOut, double) {
  XGeoPref pref;
  if (ProjIn == 100) {
    if (ProjOut == 0) {
      Inverse(x, y, xOut, yOut);
      return true;
    }
    double lambda, phi;
    Inverse(x, y, &lambda, &phi);
    return pref.ConvertRad(0, ProjOut, lambda, phi, xOut, yOut, 0.0);
  }
  if (ProjOut == 100) {
    if (ProjIn == 0) {
      Forward(x, y, xOut, yOut);
      return true;
    }
    double lambda, phi;
    // The outputs are written only once this first leg succeeds; a failure falls through to the
    // no-data values below.
    if (pref.ConvertRad(ProjIn, 0, x, y, &lambda, &phi, 0.0)) {
      Forward(lambda, phi, xOut, yOut);
      return true;
    }
  }
  *xOut = XGEO_NO_DATA;
  *yOut = XGEO_NO_DATA;
  return false;
}

bool XWebMercator::ConvertDeg(double x, double y, double* xOut, double* yOut, double z) {
  return ConvertRadInDegrees(x, y, xOut, yOut, z);
}
