#include "XDomGeod.h"

bool XDomGeod::SetProjection(int in, int out) {
  XGeodConverter::SetProjection(in, out);
  return false;
}

bool XDomGeod::ConvertDeg(double, double, double*, double*, double) { return false; }

bool XDomGeod::ConvertRad(double, double, double*, double*, double) { return false; }

double XDomGeod::ScaleError(int, double, double) { return 0.0; }
