// Resampling kernels: interpolation of a value between regularly spaced samples,
// inside a window of 2n samples (one dimension) or 2n x 2n samples (two dimensions,
// row after row, separable). The caller gathers the window around the wanted point;
// sample k of a window lies at (k - (n - 1)) x step from the reference sample n - 1,
// and x is the position of the wanted point measured from that reference sample.
// XInterpol itself is the nearest-sample kernel.
#pragma once

#include <cstdint>
#include <vector>

class XInterpol {
 public:
  XInterpol() : XInterpol(1) {}
  virtual ~XInterpol();
  XInterpol(const XInterpol&) = delete;
  XInterpol& operator=(const XInterpol&) = delete;

  // One dimension: samples holds 2n values. Nearest sample: s0 when x <= step / 2,
  // else s1.
  virtual double Interpol(const double* samples, double x, double step) const;
  // Two dimensions: samples holds 2n rows of 2n values; x runs along a row, y across
  // the rows. Uses the work array, so one kernel serves one thread at a time.
  virtual double Interpol2D(const double* samples, double x, double y, double stepX, double stepY);

  double Epsilon = 1e-6;  // a step whose magnitude is below it counts as zero
  int32_t HalfWidth = 1;  // n: the window holds 2n samples along each axis

  // The widest window a kernel is built for. A wider one gets no work array, and the
  // sinc kernel no table (its interpolation then gives 0, as with no table at all),
  // instead of an allocation that cannot succeed.
  static constexpr int32_t MaxHalfWidth = 1000;

 protected:
  explicit XInterpol(int32_t halfWidth);

 private:
  std::vector<double> m_Work;  // 2n values, one per window row
};

// Linear interpolation; x in the units of step.
class XInterLin : public XInterpol {
 public:
  XInterLin() : XInterpol(1) {}
  double Interpol(const double* samples, double x, double step) const override;
};

// Lagrange cubic through the four samples at -1, 0, 1, 2 steps; x in the units of step.
class XInterCub : public XInterpol {
 public:
  XInterCub() : XInterpol(2) {}
  double Interpol(const double* samples, double x, double step) const override;
};

// Catmull-Rom cubic; x is the fraction of a sample spacing (step only tells a zero
// spacing).
class XInterCubCatmull : public XInterpol {
 public:
  XInterCubCatmull() : XInterpol(2) {}
  double Interpol(const double* samples, double x, double step) const override;
};

// Cubic convolution of parameter -1; x is the fraction of a sample spacing.
class XInterCubConv : public XInterpol {
 public:
  XInterCubConv() : XInterpol(2) {}
  double Interpol(const double* samples, double x, double step) const override;
};

// Windowed sinc over 2n samples, weights taken from a table of one entry per
// hundredth of a spacing, corrected so that the weights of every position sum to 1;
// x is the fraction of a spacing (step is not used). n below 1 gives 0.
class XInterSin : public XInterpol {
 public:
  explicit XInterSin(int32_t n = 3);
  double Interpol(const double* samples, double x, double step) const override;

 private:
  void BuildTable();

  std::vector<double> m_Table;  // 100 n + 1 weights; empty for n below 1 or above MaxHalfWidth
};
