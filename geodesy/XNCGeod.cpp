#include "XNCGeod.h"

bool XNCGeod::SetProjection(int in, int out) {
  XGeodConverter::SetProjection(in, out);
  return false;
}

bool XNCGeod::ConvertDeg(double, double, double*, double*, double) { return false; }

bool XNCGeod::ConvertRad(double, double, double*, double*, double) { return false; }

double XNCGeod::ScaleError(int, double, double) { return 0.0; }
