// Tests of the closed forms of the formula library that the converters chain on sines
// and cosines: the latitude from the conformal latitude by its series, and the inverse
// transverse Mercator that gives the sines and cosines of both angles. Each is held
// against the iteration it replaces, run to its limit.
#include <gtest/gtest.h>

#include <cmath>

#include "XGeodesyFast.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The three ellipsoids of the converters, the sphere, and the largest e2 the series
// serves.
constexpr double kEllipsoids[] = {0.0066943800229, 0.006722670022, 0.006768657997, 0.0, 0.0099};

double Rad(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

TEST(XGeodesySinCos, ConformalSeriesEqualsTheIteratedLatitude) {
  for (double e2 : kEllipsoids) {
    double d[6];
    ConformalLatitudeCoef(e2, d);
    for (double deg = -89.95; deg < 90.0; deg += 0.37) {
      const double chi = Rad(deg);
      double s, c;
      LatitudeFromConformalSinCos(d, std::sin(chi), std::cos(chi), &s, &c);
      // The iteration with a tolerance below its rounding runs to its fixed point; the
      // isometric latitude of chi on the sphere is asinh(tan chi), the form that keeps
      // its digits near the poles.
      const double expected = LatitudeFromIsometric(std::asinh(std::tan(chi)), e2, 1e-16);
      EXPECT_NEAR(std::atan2(s, c), expected, 2e-15) << e2 << " " << deg;
      EXPECT_NEAR(s * s + c * c, 1.0, 1e-15);
    }
    // The equator and the sphere are fixed points of the series.
    double s, c;
    LatitudeFromConformalSinCos(d, 0.0, 1.0, &s, &c);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(c, 1.0);
  }
}

// UTM points of zone 20 inside the zone, far outside it (where the series of the
// projection moves the point by more than its short forms take), beyond the pole of
// the central meridian (where the principal value of the longitude turns back), in
// the south, and on ellipsoids on either side of the series bound.
TEST(XGeodesySinCos, InverseTransverseMercatorMatchesTheIteratedForm) {
  struct Case {
    double e2, X, Y;
  };
  const Case cases[] = {{0.006722670022, 690000.0, 1590000.0},
                        {0.006722670022, 735000.0, 1650000.0},
                        {0.006722670022, 500000.0, 1620000.0},
                        {0.006722670022, 250000.0, 5200000.0},
                        {0.0066943800229, 480000.0, -2300000.0},
                        {0.0066943800229, 900000.0, 9500000.0},
                        {0.0066943800229, 500000.0 + 1.1e7, 3000000.0},
                        {0.0066943800229, 600000.0, 1.2e7},
                        {0.0066943800229, 500000.0, 0.0},
                        {0.02, 700000.0, 1620000.0},
                        {0.02, 350000.0, -4000000.0}};
  const double lambdaC = Rad(-63.0), n = 0.9996 * 6378137.0;
  for (const Case& k : cases) {
    double c[5], d[6];
    TmInverseCoef(k.e2, c);
    ConformalLatitudeCoef(k.e2, d);
    double lambda, phi, sinDl, cosDl, sinPhi, cosPhi;
    TmInverse(lambdaC, n, 500000.0, 0.0, k.e2, &lambda, &phi, k.X, k.Y, 1e-16);
    TmInverseSinCos(c, d, n, 500000.0, 0.0, k.e2, &sinDl, &cosDl, &sinPhi, &cosPhi, k.X, k.Y,
                    1e-16);
    EXPECT_GE(cosDl, 0.0) << k.X << " " << k.Y;
    EXPECT_NEAR(lambdaC + std::atan2(sinDl, cosDl), lambda, 1e-14) << k.X << " " << k.Y;
    EXPECT_NEAR(std::atan2(sinPhi, cosPhi), phi, 1e-14) << k.X << " " << k.Y;
    EXPECT_NEAR(sinDl * sinDl + cosDl * cosDl, 1.0, 1e-15);
    EXPECT_NEAR(sinPhi * sinPhi + cosPhi * cosPhi, 1.0, 1e-15);
  }
}
