// Converter of the overseas territories (codes 51 to 93). Until its parameter sets
// are in place it refuses every pair and reports no alteration.
#pragma once

#include "XGeodConverter.h"

class XDomGeod : public XGeodConverter {
 public:
  XDomGeod() = default;
  ~XDomGeod() override = default;

  bool SetProjection(int in, int out) override;
  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  bool ConvertRad(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  double ScaleError(int code, double x, double y) override;
};
