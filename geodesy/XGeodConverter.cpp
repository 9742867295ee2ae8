/*
 * Supplies the converters' defaults, which accept any pair and copy points unchanged, and a degree
 * wrapper that reaches a derived class's formulas through the virtual ConvertRad.
 */
#include "XGeodConverter.h"
#include "XBase.h"

bool XGeodConverter::SetProjection(int in, int out) {
  ProjIn = in;
  ProjOut = out;
  return true;
}

bool XGeodConverter::ConvertDeg(double x, double y, double* xOut, double* yOut, double) {
  *xOut = x;
  *yOut = y;
  return true;
}

bool XGeodConverter::ConvertRad(double x, double y, double* xOut, double* yOut, double) {
  *xOut = x;
  *yOut = y;
  return true;
}

double XGeodConverter::ScaleError(int, double, double) { return 0.0; }

bool XGeodConverter::ConvertRadInDegrees(double x, double y, double* xOut, double* yOut, double z) {
  // Only code 0 holds angles, so metres pass unscaled: for the pair 6 to 0, x and y go in
  // untouched and just the outputs are scaled.
  if (ProjIn == 0) {
    x *= XGEO_DEG_TO_RAD;
    y *= XGEO_DEG_TO_RAD;
  }
  const bool result = ConvertRad(x, y, xOut, yOut, z);
  if (result && ProjOut == 0) {
    *xOut *= XGEO_RAD_TO_DEG;
    *yOut *= XGEO_RAD_TO_DEG;
  }
  return result;
}
