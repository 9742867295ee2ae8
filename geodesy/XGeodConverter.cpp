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
