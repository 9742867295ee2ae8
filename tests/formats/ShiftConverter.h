// The converter of the reprojection tests and fuzz targets: every point moves by
// (+1000, +2000); points at or east of refuseFrom, or west of refuseBelow, are refused
// (the outputs then hold -1, which a writer must never use). It records every call's
// height. Header only, so that the libFuzzer programs build it with their own files.
#pragma once

#include <cstdint>
#include <vector>

#include "XGeodConverter.h"

namespace ftest {

class ShiftConverter : public XGeodConverter {
 public:
  explicit ShiftConverter(int32_t target = 6, double refuseFrom = 1e300,
                          double refuseBelow = -1e300)
      : m_RefuseFrom(refuseFrom), m_RefuseBelow(refuseBelow) {
    ProjOut = target;
  }
  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double z) override {
    heights.push_back(z);
    if (x >= m_RefuseFrom || x < m_RefuseBelow) {
      *xOut = *yOut = -1;
      return false;
    }
    *xOut = x + 1000;
    *yOut = y + 2000;
    return true;
  }
  std::vector<double> heights;  // the height given to each call

 private:
  double m_RefuseFrom;
  double m_RefuseBelow;
};

}  // namespace ftest
