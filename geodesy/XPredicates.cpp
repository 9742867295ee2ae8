// The floating stage uses the classic a priori error bounds of the two determinants
// evaluated in double precision; this file is built without fused multiply-adds so
// that each operation rounds once, as those bounds assume. The exact stage represents
// every intermediate value as an expansion: a list of doubles of increasing magnitude
// that do not overlap, whose sum is the value and whose last term carries its sign.
#include "XPredicates.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kHalfUlp = 1.1102230246251565e-16;  // 2^-53
constexpr double kOrientBound = (3.0 + 16.0 * kHalfUlp) * kHalfUlp;
constexpr double kInCircleBound = (10.0 + 96.0 * kHalfUlp) * kHalfUlp;

using Expansion = std::vector<double>;

// a + b = x + y exactly, x the rounded sum.
inline void TwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bv = x - a;
  const double av = x - bv;
  y = (a - av) + (b - bv);
}

// a * b = x + y exactly.
inline void TwoProduct(double a, double b, double& x, double& y) {
  x = a * b;
  y = std::fma(a, b, -x);
}

// The exact difference a - b as an expansion.
Expansion Difference(double a, double b) {
  double x, y;
  TwoSum(a, -b, x, y);
  Expansion e;
  if (y != 0.0) e.push_back(y);
  if (x != 0.0 || e.empty()) e.push_back(x);
  return e;
}

// e + b, zero terms dropped.
Expansion Grow(const Expansion& e, double b) {
  Expansion h;
  h.reserve(e.size() + 1);
  double q = b;
  for (double t : e) {
    double sum, tail;
    TwoSum(q, t, sum, tail);
    if (tail != 0.0) h.push_back(tail);
    q = sum;
  }
  if (q != 0.0 || h.empty()) h.push_back(q);
  return h;
}

Expansion Sum(const Expansion& e, const Expansion& f) {
  Expansion h = e;
  for (double t : f) h = Grow(h, t);
  return h;
}

// e * b, zero terms dropped.
Expansion Scale(const Expansion& e, double b) {
  Expansion h;
  h.reserve(2 * e.size());
  double q, tail;
  TwoProduct(e[0], b, q, tail);
  if (tail != 0.0) h.push_back(tail);
  for (size_t i = 1; i < e.size(); ++i) {
    double high, low, sum;
    TwoProduct(e[i], b, high, low);
    TwoSum(q, low, sum, tail);
    if (tail != 0.0) h.push_back(tail);
    TwoSum(high, sum, q, tail);
    if (tail != 0.0) h.push_back(tail);
  }
  if (q != 0.0 || h.empty()) h.push_back(q);
  return h;
}

Expansion Product(const Expansion& e, const Expansion& f) {
  Expansion h{0.0};
  for (double t : f) h = Sum(h, Scale(e, t));
  return h;
}

Expansion Negate(Expansion e) {
  for (double& t : e) t = -t;
  return e;
}

int Sign(const Expansion& e) {
  const double top = e.back();
  return top > 0 ? 1 : (top < 0 ? -1 : 0);
}

// ad x bd - ... : the 2 x 2 determinant of the differences.
Expansion Cross(const Expansion& ux, const Expansion& uy, const Expansion& vx,
                const Expansion& vy) {
  return Sum(Product(ux, vy), Negate(Product(uy, vx)));
}

}  // namespace

int XOrientSign(double ax, double ay, double bx, double by, double cx, double cy) {
  const double left = (ax - cx) * (by - cy);
  const double right = (ay - cy) * (bx - cx);
  const double det = left - right;
  double sum;
  if (left > 0) {
    if (right <= 0) return det > 0 ? 1 : (det < 0 ? -1 : 0);
    sum = left + right;
  } else if (left < 0) {
    if (right >= 0) return det > 0 ? 1 : (det < 0 ? -1 : 0);
    sum = -left - right;
  } else {
    sum = std::fabs(right);
  }
  const double bound = kOrientBound * sum;
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return Sign(
      Cross(Difference(ax, cx), Difference(ay, cy), Difference(bx, cx), Difference(by, cy)));
}

int XInCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy) {
  const double adx = ax - dx, bdx = bx - dx, cdx = cx - dx;
  const double ady = ay - dy, bdy = by - dy, cdy = cy - dy;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  const double cdxady = cdx * ady, adxcdy = adx * cdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady;
  const double alift = adx * adx + ady * ady;
  const double blift = bdx * bdx + bdy * bdy;
  const double clift = cdx * cdx + cdy * cdy;
  const double det =
      alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                           (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                           (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
  const double bound = kInCircleBound * permanent;
  if (det > bound) return 1;
  if (-det > bound) return -1;

  const Expansion ax_ = Difference(ax, dx), ay_ = Difference(ay, dy);
  const Expansion bx_ = Difference(bx, dx), by_ = Difference(by, dy);
  const Expansion cx_ = Difference(cx, dx), cy_ = Difference(cy, dy);
  const Expansion al = Sum(Product(ax_, ax_), Product(ay_, ay_));
  const Expansion bl = Sum(Product(bx_, bx_), Product(by_, by_));
  const Expansion cl = Sum(Product(cx_, cx_), Product(cy_, cy_));
  const Expansion terms =
      Sum(Sum(Product(al, Cross(bx_, by_, cx_, cy_)), Product(bl, Cross(cx_, cy_, ax_, ay_))),
          Product(cl, Cross(ax_, ay_, bx_, by_)));
  return Sign(terms);
}
