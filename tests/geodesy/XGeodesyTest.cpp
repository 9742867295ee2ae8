// Tests of the geodetic formula library: inverse pairs, the fixed points of each
// projection, the stopping rules, and values given by PROJ for the same formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "XGeodesy.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kGrsA = 6378137.0, kGrsE2 = 0.006694380036;
constexpr double kIntlA = 6378388.0;
// A flattening of 1/297 gives e2 = 1 - (1 - 1/297)^2, about 0.00672267. It is computed with
// std::pow, hence const rather than constexpr.
const double kIntlE2 = 1.0 - std::pow(1.0 - 1.0 / 297.0, 2);

// The library works in radians. The tests write most angles in degrees and convert them here, so
// 180 gives kPi.
double Rad(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

TEST(XGeodesy, IsometricLatitudeRoundTrip) {
  // The list covers both hemispheres, the equator, a latitude 1e-7 degrees away from it, and
  // latitudes close to the poles, where the isometric latitude grows without bound.
  for (double deg : {-89.9, -60.0, -21.1, 0.0, 1e-7, 30.0, 46.5, 75.0, 89.99}) {
    const double phi = Rad(deg);
    // The iteration stops at 1e-11 radians and the same figure is the accepted error, so stopping
    // early by more than that shows up here.
    EXPECT_NEAR(LatitudeFromIsometric(IsometricLatitude(phi, kGrsE2), kGrsE2, 1e-11), phi, 1e-11)
        << deg;
  }
  // On the sphere one correction step repeats the first value.
  const double L = 0.83;
  EXPECT_DOUBLE_EQ(LatitudeFromIsometric(L, 0.0, 1e-12), 2.0 * std::atan(std::exp(L)) - kPi / 2);
  // A NaN ends the iteration at once instead of looping.
  EXPECT_TRUE(std::isnan(LatitudeFromIsometric(std::nan(""), kGrsE2, 1e-9)));
}

TEST(XGeodesy, MeridianArcRoundTrip) {
  // Zero has to come back exactly in both directions: at the equator there is no arc, and no
  // rounding error is accepted.
  EXPECT_EQ(MeridianArc(0.0, kGrsE2), 0.0);
  EXPECT_EQ(LatitudeFromArc(0.0, kGrsE2, 1e-12), 0.0);
  for (double deg : {-80.0, -12.5, 5.0, 46.5, 89.0}) {
    const double phi = Rad(deg);
    // The iteration gets a tolerance ten times finer than the accepted error, which leaves room
    // for the rounding of the arc itself.
    EXPECT_NEAR(LatitudeFromArc(MeridianArc(phi, kGrsE2), kGrsE2, 1e-13), phi, 1e-12) << deg;
  }
  // Quarter meridian of GRS 1980: 10,001,965.729 m.
  EXPECT_NEAR(kGrsA * MeridianArc(kPi / 2, kGrsE2), 10001965.729, 1e-3);
}

TEST(XGeodesy, GeocentricCoordinates) {
  double X, Y, Z, lambda, phi, h;
  // Longitude comes before latitude in the arguments, then the height in metres. An error of 1e-12
  // radians is about 6 micrometres on the ground; the height gets the wider margin of 0.1 mm.
  GeographicToCartesian(kGrsA, kGrsE2, Rad(2.5), Rad(45.0), 120.0, &X, &Y, &Z);
  CartesianToGeographic(X, Y, Z, kGrsA, kGrsE2, 1e-12, &lambda, &phi, &h);
  EXPECT_NEAR(lambda, Rad(2.5), 1e-12);
  EXPECT_NEAR(phi, Rad(45.0), 1e-12);
  EXPECT_NEAR(h, 120.0, 1e-4);
  // Beyond 90 degrees east the longitude is the principal value of atan(Y / X).
  GeographicToCartesian(kGrsA, kGrsE2, Rad(165.0), Rad(-21.0), 35.0, &X, &Y, &Z);
  CartesianToGeographic(X, Y, Z, kGrsA, kGrsE2, 1e-12, &lambda, &phi, &h);
  // The point lies at 165 degrees, where X is negative and Y positive. Their ratio is tan(165°) =
  // tan(-15°), so the longitude returned is 165 - 180 = -15 degrees: the half turn is lost.
  EXPECT_NEAR(lambda, Rad(-15.0), 1e-12);
  EXPECT_NEAR(phi, Rad(-21.0), 1e-12);
  EXPECT_NEAR(h, 35.0, 1e-4);
  // The equator needs no iteration.
  GeographicToCartesian(kGrsA, kGrsE2, 0.3, 0.0, 0.0, &X, &Y, &Z);
  CartesianToGeographic(X, Y, Z, kGrsA, kGrsE2, 1e-9, &lambda, &phi, &h);
  // Z is 0 on the equator, so the latitude is compared exactly, even with the coarser tolerance of
  // 1e-9.
  EXPECT_EQ(phi, 0.0);
  EXPECT_NEAR(h, 0.0, 1e-6);
}

TEST(XGeodesy, Helmert) {
  // The first three parameters are translations in metres; the other four are small numbers of the
  // order of 1e-6.
  const double p[7] = {-168.0, -60.0, 320.0, 2.5e-6, 1.1e-6, -0.7e-6, 2.3e-6};
  const double X = 4201234.5, Y = 171234.25, Z = 4779876.0;
  double Xp, Yp, Zp, X2, Y2, Z2;
  Helmert7(p[0], p[1], p[2], p[3], p[4], p[5], p[6], X, Y, Z, &Xp, &Yp, &Zp);
  // Helmert7Inverse takes the same parameters as the forward call, not negated ones; the change of
  // direction happens inside it.
  Helmert7Inverse(p[0], p[1], p[2], p[3], p[4], p[5], p[6], Xp, Yp, Zp, &X2, &Y2, &Z2);
  EXPECT_NEAR(X2, X, 1e-6);
  EXPECT_NEAR(Y2, Y, 1e-6);
  EXPECT_NEAR(Z2, Z, 1e-6);
  // The negated parameters undo the shift to second order only.
  Helmert7(-p[0], -p[1], -p[2], -p[3], -p[4], -p[5], -p[6], Xp, Yp, Zp, &X2, &Y2, &Z2);
  EXPECT_NEAR(X2, X, 0.5);
  // The lower bound shows that negation is no substitute for Helmert7Inverse. A parameter of 1e-6
  // acting on a shift of 320 m leaves about 0.3 mm, far above 1e-6 m and far below the 0.5 m
  // allowed above.
  EXPECT_GT(std::fabs(X2 - X) + std::fabs(Y2 - Y) + std::fabs(Z2 - Z), 1e-6);
  // The translation alone.
  Helmert7(1.0, 2.0, 3.0, 0, 0, 0, 0, X, Y, Z, &Xp, &Yp, &Zp);
  // The coordinates end in .5, .25 and .0, which binary holds exactly, so adding a whole number of
  // metres has no rounding and can be compared with EXPECT_EQ.
  EXPECT_EQ(Xp, X + 1.0);
  EXPECT_EQ(Zp, Z + 3.0);
}

TEST(XGeodesy, NtfZoneConstants) {
  double n = 1, C = 2, Xs = 3, Ys = 4;
  // 0 and 6 are zone numbers that are refused. The outputs start at 1, 2, 3 and 4, so that the
  // checks below can see that a refusal leaves the caller's values as they were.
  EXPECT_FALSE(NtfZoneConstants(0, &n, &C, &Xs, &Ys));
  EXPECT_FALSE(NtfZoneConstants(6, &n, &C, &Xs, &Ys));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Ys, 4);
  ASSERT_TRUE(NtfZoneConstants(4, &n, &C, &Xs, &Ys));
  EXPECT_EQ(n, 0.6712679322);
  EXPECT_EQ(Xs, 234.358);
  EXPECT_EQ(Ys, 7239161.542);
}

TEST(XGeodesy, Lambert) {
  // Tangent cone: the origin goes to (X0, Y0).
  const double clarkeA = 6378249.2, clarkeE2 = 0.006803487646;
  double lambdaC, n, C, Xs, Ys, X, Y, lambda, phi;
  // The origin is given in radians: 0.81681409 is 46.8 degrees (52 grades) and 0.04079234 is about
  // 2.3372 degrees. The scale factor and the false origin in metres follow.
  LambertTangentConstants(clarkeA, clarkeE2, 0.04079234433203481, 0.8168140899333463, 0.99987742,
                          600000.0, 2200000.0, &lambdaC, &n, &C, &Xs, &Ys);
  // The point projected is the origin itself, at longitude lambdaC, so the result has to be the
  // false origin given above.
  LambertForward(clarkeE2, n, C, lambdaC, Xs, Ys, lambdaC, 0.8168140899333463, &X, &Y);
  EXPECT_NEAR(X, 600000.0, 1e-6);
  EXPECT_NEAR(Y, 2200000.0, 1e-6);
  // Near the published constants of Lambert II extended.
  EXPECT_NEAR(n, 0.7289686274, 1e-9);
  // For a tangent cone n is the sine of the origin latitude, here sin(46.8°) = 0.7289686274. C and
  // Ys are lengths in metres, hence the wider margin of a centimetre.
  EXPECT_NEAR(C, 11745793.39, 0.01);
  EXPECT_NEAR(Ys, 8199695.768, 0.01);

  // Secant cone of Lambert 93, checked against PROJ.
  LambertSecantConstants(kGrsA, kGrsE2, Rad(3), Rad(46.5), Rad(44), Rad(49), 700000, 6600000,
                         &lambdaC, &n, &C, &Xs, &Ys);
  // The point is 4.25 degrees west of the central meridian and north of both standard parallels.
  // The inverse below has to use the same n, C, lambdaC, Xs and Ys.
  LambertForward(kGrsE2, n, C, lambdaC, Xs, Ys, Rad(-1.25), Rad(49.75), &X, &Y);
  LambertInverse(kGrsE2, n, C, lambdaC, 1e-11, Xs, Ys, &lambda, &phi, X, Y);
  EXPECT_NEAR(lambda, Rad(-1.25), 1e-11);
  EXPECT_NEAR(phi, Rad(49.75), 1e-11);
  double gamma, k, q, alteration;
  LambertScaleConvergence(lambdaC, Rad(44.0), kGrsA, kGrsE2, n, C, Rad(3.0), &gamma, &k, &q,
                          &alteration);
  EXPECT_NEAR(k, 1.0, 1e-12);  // a standard parallel
  // The point is on the central meridian, where the convergence, proportional to the longitude
  // difference, is exactly 0.
  EXPECT_EQ(gamma, 0.0);
}

TEST(XGeodesy, TransverseMercator) {
  double lambdaC, n, Xs, Ys, X, Y, lambda, phi;
  TmConstants(kGrsA, kGrsE2, Rad(3.0), 0.0, 0.9996, 500000.0, 0.0, &lambdaC, &n, &Xs, &Ys);
  // With the origin on the equator there is no arc to subtract, so this point has to fall on the
  // false origin.
  TmForward(lambdaC, n, Xs, Ys, kGrsE2, lambdaC, 0.0, &X, &Y);
  EXPECT_NEAR(X, 500000.0, 1e-9);
  EXPECT_NEAR(Y, 0.0, 1e-9);
  // A southern zone: the false northing of 10,000,000 m keeps northings positive south of the
  // equator, and the equator itself gets that value.
  TmConstants(kGrsA, kGrsE2, Rad(57.0), 0.0, 0.9996, 500000.0, 10000000.0, &lambdaC, &n, &Xs, &Ys);
  TmForward(lambdaC, n, Xs, Ys, kGrsE2, lambdaC, 0.0, &X, &Y);
  EXPECT_NEAR(Y, 10000000.0, 1e-9);
  // Three degrees from the central meridian, as PROJ gives it.
  TmConstants(kGrsA, kGrsE2, Rad(3.0), 0.0, 0.9996, 500000.0, 0.0, &lambdaC, &n, &Xs, &Ys);
  // The constants were set again just above because the southern zone had overwritten the shared
  // variables.
  TmForward(lambdaC, n, Xs, Ys, kGrsE2, Rad(6.0), Rad(46.5), &X, &Y);
  EXPECT_NEAR(X, 730190.2737, 1e-3);
  EXPECT_NEAR(Y, 5153976.6905, 1e-3);
  TmInverse(lambdaC, n, Xs, Ys, kGrsE2, &lambda, &phi, X, Y, 1e-11);
  EXPECT_NEAR(lambda, Rad(6.0), 1e-11);
  EXPECT_NEAR(phi, Rad(46.5), 1e-11);
  double gamma, k;
  TmScaleConvergence(lambdaC, Rad(46.5), kGrsE2, 0.9996, lambdaC, &gamma, &k);
  // On the central meridian the scale is the factor 0.9996 itself and the convergence is 0, both
  // without rounding.
  EXPECT_EQ(k, 0.9996);
  EXPECT_EQ(gamma, 0.0);
}

TEST(XGeodesy, GaussLaborde) {
  // Type 1 on the Réunion parameters is PROJ's Gauss-Schreiber transverse Mercator.
  double lambdaC = 0, phi0 = 0, C = 0, c = 0, Rs = 0, Xs = 0, Ys = 0, X, Y, lambda, phi;
  GaussLabordeConstants(1, kIntlA, kIntlE2, Rad(55.53333333333335), Rad(-21.11666666666667), 1.0,
                        160000.0, 50000.0, &lambdaC, &phi0, &C, &c, &Rs, &Xs, &Ys, 1e-11);
  GaussLabordeForward(C, c, Rs, Xs, Ys, kIntlE2, lambdaC, Rad(55.5), Rad(-21.1), &X, &Y);
  // The point is 1/30 degree west of the origin and 1/60 degree north of it: about 3463 m less
  // than 160000 in X and 1845 m more than 50000 in Y.
  EXPECT_NEAR(X, 156536.4908, 1e-3);
  EXPECT_NEAR(Y, 51844.9748, 1e-3);
  GaussLabordeInverse(C, c, Rs, Xs, Ys, kIntlE2, lambdaC, &lambda, &phi, X, Y, 1e-11);
  EXPECT_NEAR(lambda, Rad(55.5), 1e-11);
  EXPECT_NEAR(phi, Rad(-21.1), 1e-11);
  // Types 2 and 3 are inverse pairs too.
  for (int type : {2, 3}) {
    // No reference values are held for these types, only the round trip, with a margin ten times
    // wider than for type 1.
    GaussLabordeConstants(type, kIntlA, kIntlE2, Rad(55.5), Rad(-21.0), 1.0, 160000.0, 50000.0,
                          &lambdaC, &phi0, &C, &c, &Rs, &Xs, &Ys, 1e-11);
    GaussLabordeForward(C, c, Rs, Xs, Ys, kIntlE2, lambdaC, Rad(55.7), Rad(-21.3), &X, &Y);
    GaussLabordeInverse(C, c, Rs, Xs, Ys, kIntlE2, lambdaC, &lambda, &phi, X, Y, 1e-11);
    EXPECT_NEAR(lambda, Rad(55.7), 1e-10) << type;
    EXPECT_NEAR(phi, Rad(-21.3), 1e-10) << type;
  }
  // An unknown type writes nothing.
  double out[7] = {1, 2, 3, 4, 5, 6, 7};
  GaussLabordeConstants(4, kIntlA, kIntlE2, 1.0, 0.5, 1.0, 0, 0, &out[0], &out[1], &out[2], &out[3],
                        &out[4], &out[5], &out[6], 1e-11);
  // The outputs hold 1 to 7, all different, so a write to any one of them is seen.
  for (int k = 0; k < 7; ++k) EXPECT_EQ(out[k], k + 1.0);
}

TEST(XGeodesy, LambertAzimuthalEqualArea) {
  double qp, beta1, Rq, D, X, Y, lambda, phi;
  const double lambda0 = Rad(10), phi0 = Rad(52);
  // The four outputs depend on the ellipsoid and on phi0, so they have to be computed again for
  // each aspect below.
  LaeaConstants(kGrsA, kGrsE2, phi0, &qp, &beta1, &Rq, &D);
  LaeaForward(kGrsA, kGrsE2, lambda0, phi0, qp, Rq, beta1, D, 4321000, 3210000, lambda0, phi0, &X,
              &Y);
  EXPECT_NEAR(X, 4321000, 1e-6);
  EXPECT_NEAR(Y, 3210000, 1e-6);
  LaeaInverse(kGrsA, kGrsE2, lambda0, phi0, qp, Rq, beta1, D, 4321000, 3210000, &lambda, &phi,
              4321000, 3210000);
  // At the false origin the distance from the centre is 0 and the general inverse formula would
  // divide by it. The exact comparison requires the origin's own angles back.
  EXPECT_EQ(lambda, lambda0);
  EXPECT_EQ(phi, phi0);
  LaeaForward(kGrsA, kGrsE2, lambda0, phi0, qp, Rq, beta1, D, 4321000, 3210000, Rad(3), Rad(46.5),
              &X, &Y);
  EXPECT_NEAR(X, 3784008.3292, 1e-3);
  EXPECT_NEAR(Y, 2623851.5404, 1e-3);
  LaeaInverse(kGrsA, kGrsE2, lambda0, phi0, qp, Rq, beta1, D, 4321000, 3210000, &lambda, &phi, X,
              Y);
  EXPECT_NEAR(lambda, Rad(3), 1e-11);
  EXPECT_NEAR(phi, Rad(46.5), 1e-11);

  // North polar aspect, as PROJ gives it, and back with the same latitude iteration.
  LaeaConstants(kGrsA, kGrsE2, kPi / 2, &qp, &beta1, &Rq, &D);
  LaeaForward(kGrsA, kGrsE2, 0.0, XGeodHalfPi, qp, Rq, beta1, D, 0, 0, Rad(10), Rad(89), &X, &Y);
  // The distance from the pole is about 111,692 m, one degree of latitude. X is that times
  // sin(10°), and Y is minus that times cos(10°), since the zero meridian runs downwards from the
  // north pole.
  EXPECT_NEAR(X, 19395.1899, 1e-3);
  EXPECT_NEAR(Y, -109995.5880, 1e-3);
  LaeaInverse(kGrsA, kGrsE2, 0.0, XGeodHalfPi, qp, Rq, beta1, D, 0, 0, &lambda, &phi, X, Y);
  EXPECT_NEAR(lambda, Rad(10), 1e-11);
  EXPECT_NEAR(phi, Rad(89), 1e-11);
  // South polar aspect.
  LaeaConstants(kGrsA, kGrsE2, -kPi / 2, &qp, &beta1, &Rq, &D);
  LaeaForward(kGrsA, kGrsE2, 0.0, -XGeodHalfPi, qp, Rq, beta1, D, 0, 0, Rad(-40), Rad(-70), &X, &Y);
  LaeaInverse(kGrsA, kGrsE2, 0.0, -XGeodHalfPi, qp, Rq, beta1, D, 0, 0, &lambda, &phi, X, Y);
  EXPECT_NEAR(lambda, Rad(-40), 1e-11);
  EXPECT_NEAR(phi, Rad(-70), 1e-11);
}

// A tolerance that no step can meet: the guard of 100 steps ends every iteration, with
// the value it has converged to.
TEST(XGeodesy, IterationsEndWithoutTheirTolerance) {
  // The size of a step is never below 0, so it cannot pass a test against -1.
  const double phi = Rad(46.5), lambda = Rad(2.25), never = -1.0;
  EXPECT_NEAR(LatitudeFromIsometric(IsometricLatitude(phi, kGrsE2), kGrsE2, never), phi, 1e-12);
  EXPECT_NEAR(LatitudeFromArc(MeridianArc(phi, kGrsE2), kGrsE2, never), phi, 1e-12);
  double X, Y, Z, l, p, h;
  GeographicToCartesian(kGrsA, kGrsE2, lambda, phi, 50.0, &X, &Y, &Z);
  CartesianToGeographic(X, Y, Z, kGrsA, kGrsE2, never, &l, &p, &h);
  EXPECT_NEAR(p, phi, 1e-12);
  EXPECT_NEAR(h, 50.0, 1e-4);
  double lambdaC, n, C, Xs, Ys, x, y;
  LambertSecantConstants(kGrsA, kGrsE2, Rad(3), Rad(46.5), Rad(44), Rad(49), 700000, 6600000,
                         &lambdaC, &n, &C, &Xs, &Ys);
  LambertForward(kGrsE2, n, C, lambdaC, Xs, Ys, lambda, phi, &x, &y);
  LambertInverse(kGrsE2, n, C, lambdaC, never, Xs, Ys, &l, &p, x, y);
  EXPECT_NEAR(l, lambda, 1e-12);
  EXPECT_NEAR(p, phi, 1e-12);
  TmConstants(kGrsA, kGrsE2, Rad(3.0), 0.0, 0.9996, 500000.0, 0.0, &lambdaC, &n, &Xs, &Ys);
  TmForward(lambdaC, n, Xs, Ys, kGrsE2, lambda, phi, &x, &y);
  // The tolerance is the last argument here, whereas LambertInverse takes it after lambdaC; both
  // are doubles, so the compiler does not notice a swap.
  TmInverse(lambdaC, n, Xs, Ys, kGrsE2, &l, &p, x, y, never);
  EXPECT_NEAR(l, lambda, 1e-12);
  EXPECT_NEAR(p, phi, 1e-12);
}
