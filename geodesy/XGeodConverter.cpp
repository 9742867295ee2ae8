#include "XGeodConverter.h"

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
  if (ProjIn == 0) {
    x *= 0.017453292519943295;
    y *= 0.017453292519943295;
  }
  const bool result = ConvertRad(x, y, xOut, yOut, z);
  if (result && ProjOut == 0) {
    *xOut *= 57.29577951308232;
    *yOut *= 57.29577951308232;
  }
  return result;
}
