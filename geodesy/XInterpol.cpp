#include "XInterpol.h"

#include <cmath>

XInterpol::XInterpol(int32_t halfWidth)
    : HalfWidth(halfWidth),
      m_Work(halfWidth > 0 && halfWidth <= MaxHalfWidth ? 2 * static_cast<size_t>(halfWidth) : 0) {}

XInterpol::~XInterpol() = default;

double XInterpol::Interpol(const double* samples, double x, double step) const {
  return 0.5 * step >= x ? samples[0] : samples[1];
}

double XInterpol::Interpol2D(const double* samples, double x, double y, double stepX,
                             double stepY) {
  const size_t width = m_Work.size();
  for (size_t i = 0; i < width; i++) m_Work[i] = Interpol(samples + width * i, x, stepX);
  return Interpol(m_Work.data(), y, stepY);
}

double XInterLin::Interpol(const double* s, double x, double step) const {
  if (std::fabs(step) < Epsilon) return s[0];
  return s[0] + x * (s[1] - s[0]) / step;
}

double XInterCub::Interpol(const double* s, double x, double step) const {
  if (std::fabs(step) < Epsilon) return s[1];
  const double d0 = s[0] - s[1], d2 = s[2] - s[1], d3 = s[3] - s[1];
  return s[1] + x * (-2 * d0 + 6 * d2 - d3) / (6 * step) +
         x * x * (3 * d0 + 3 * d2) / (6 * step * step) +
         x * x * x * (d3 - 3 * d2 - d0) / (6 * step * step * step);
}

double XInterCubCatmull::Interpol(const double* s, double x, double step) const {
  if (std::fabs(step) < Epsilon) return s[1];
  const double t = x;
  return s[1] + t * (-0.5 * s[0] + 0.5 * s[2]) +
         t * t * (s[0] - 2.5 * s[1] + 2 * s[2] - 0.5 * s[3]) +
         t * t * t * (-0.5 * s[0] + 1.5 * s[1] - 1.5 * s[2] + 0.5 * s[3]);
}

double XInterCubConv::Interpol(const double* s, double x, double step) const {
  if (std::fabs(step) < Epsilon) return s[1];
  const double t = x;
  return s[1] + t * (s[2] - s[0]) + t * t * (2 * s[0] - 2 * s[1] + s[2] - s[3]) +
         t * t * t * (-s[0] + s[1] - s[2] + s[3]);
}

XInterSin::XInterSin(int32_t n) : XInterpol(n) { BuildTable(); }

void XInterSin::BuildTable() {
  const int n = HalfWidth;
  if (n < 1 || n > MaxHalfWidth) return;
  m_Table.assign(100 * static_cast<size_t>(n) + 1, 0.);
  double* t = m_Table.data();
  const double c = 0.03141592654;  // pi / 100
  for (int j = 1; j <= 100 * n; j++) t[j] = std::sin(c * j) / (c * j);
  for (int k = 1; k <= n; k++) t[100 * k] = 0.;
  t[0] = 1.;
  // Make the 2n weights of every hundredth offset sum to 1. Offsets f and 1 - f use the
  // same entries, so the offsets from 0.50 to 0.99 cover them all; at 0.50 the two
  // corrected entries are one entry used twice by that offset.
  for (int j = 50; j <= 99; j++) {
    double sum = t[j] + t[100 * n - j];
    for (int m = 1; m <= n - 1; m++) sum += t[100 * m - j] + t[100 * m + j];
    const double correction = (1. - sum) * 0.5;
    t[100 * (n - 1) + j] += correction;
    if (j > 50) t[100 * n - j] += correction;
  }
}

double XInterSin::Interpol(const double* samples, double x, double) const {
  const int n = HalfWidth;
  if (n < 1 || m_Table.empty()) return 0.;
  const double last = 100. * n;  // index of the table's last entry
  const double m = std::trunc((x + n) * 100.);
  double sum = 0.;
  for (int k = 0; k < 2 * n; k++) {
    // Positions outside the window (x beyond [0, 1], or not a number) take the
    // table's last weight instead of reading past the table.
    double index = std::fabs(m - 100. * (k + 1));
    if (!(index <= last)) index = last;
    sum += samples[k] * m_Table[static_cast<size_t>(index)];
  }
  return sum;
}
