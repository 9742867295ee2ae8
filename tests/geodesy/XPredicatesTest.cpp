// Exact orientation and circle signs where a plain floating evaluation is wrong or
// undecided: points a hair off a line or a circle, at large offsets, and exactly on it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "XPredicates.h"

namespace {

TEST(XPredicates, OrientationSigns) {
  struct Case {
    double ax, ay, bx, by, cx, cy;
    int sign;
  };
  const double u = std::ldexp(1.0, -52);
  const Case cases[] = {
      {0, 0, 1, 0, 0, 1, 1},
      {0, 0, 0, 1, 1, 0, -1},
      {0, 0, 1, 1, 2, 2, 0},
      // On the line y = x far from the origin, and one unit in the last place off it.
      {1e15, 1e15, 1e15 + 2, 1e15 + 2, 1e15 + 4, 1e15 + 4, 0},
      {0.5, 0.5, 12, 12, 24, 24 + 24 * u, 1},
      {0.5, 0.5, 12, 12, 24, 24 - 24 * u, -1},
      // Coordinates whose differences are not exact in floating point.
      {0.1, 0.1, 0.3, 0.3, 1e-20, 1e-20, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XOrientSign(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), c.sign) << c.cx << " " << c.cy;
}

TEST(XPredicates, InCircleSigns) {
  const double u = std::ldexp(1.0, -50);
  // The unit square's corners are cocircular; anticlockwise a, b, c.
  EXPECT_EQ(XInCircleSign(0, 0, 1, 0, 1, 1, 0, 1), 0);
  EXPECT_EQ(XInCircleSign(0, 0, 1, 0, 1, 1, 0, 1 - u), 1);
  EXPECT_EQ(XInCircleSign(0, 0, 1, 0, 1, 1, 0, 1 + u), -1);
  EXPECT_EQ(XInCircleSign(0, 0, 1, 1, 1, 0, 0.5, 0.5), -1);  // clockwise: reversed
  // A lattice far from the origin: cocircular, and a unit in the last place inside.
  const double o = 6.5e6;
  EXPECT_EQ(XInCircleSign(o, o, o + 3, o, o + 3, o + 4, o, o + 4), 0);
  EXPECT_EQ(XInCircleSign(o, o, o + 3, o, o + 3, o + 4, o + std::ldexp(1.0, -30), o + 4), 1);
  // Random cocircular points on circles through integer centres: x^2 + y^2 = 25 * 25.
  const int pythagorean[][2] = {{25, 0}, {24, 7}, {20, 15}, {15, 20}, {7, 24}, {0, 25}, {-7, 24}};
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    const double cx = std::uniform_int_distribution<int>(-1000000, 1000000)(rng);
    const double cy = std::uniform_int_distribution<int>(-1000000, 1000000)(rng);
    const auto& a = pythagorean[0];
    const auto& b = pythagorean[2];
    const auto& c = pythagorean[4];
    const auto& d = pythagorean[1 + trial % 6];
    EXPECT_EQ(XInCircleSign(cx + a[0], cy + a[1], cx + b[0], cy + b[1], cx + c[0], cy + c[1],
                            cx + d[0], cy + d[1]),
              0);
  }
}

}  // namespace
