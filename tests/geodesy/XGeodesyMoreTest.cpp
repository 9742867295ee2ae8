// Tests of the further projections and geocentric tools of the formula library: each
// inverse against its forward, the geocentric variants against each other, and PROJ's
// command-line tools where they compute the same formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "GeodesyTestTools.h"
#include "TestTools.h"
#include "XGeodesy.h"

using gtest_geod::FormatFixed;
using gtest_geod::Pt;

namespace {

constexpr double kPi = 3.141592653589793;
// Stopping tolerance passed to the iterations of the projections below, the same size as the error
// allowed on the round trip.
constexpr double kTol = 1e-9;
// Semi-major axis in metres and squared first eccentricity of GRS80; the next line has those of
// the International ellipsoid. They must stay in step with the +ellps arguments given to PROJ.
constexpr double kGrsA = 6378137.0, kGrsE2 = 0.0066943800229;
constexpr double kIntlA = 6378388.0, kIntlE2 = 0.006722670022;

double Rad(double degrees) { return degrees * kPi / 180.0; }

// A projection as a forward and an inverse over radians and metres.
struct Projection {
  const char* name;
  // Takes longitude and latitude in radians and writes X and Y in metres. The inverse below takes
  // X and Y and writes the two angles. The wrappers hide the differing argument orders of the
  // library functions.
  std::function<void(double, double, double*, double*)> forward;
  std::function<void(double, double, double*, double*)> inverse;
  // Pt.x is the longitude and Pt.y the latitude.
  std::vector<Pt> points;  // degrees
};

// Gauss-Laborde sphere (type 1) of a centre, for the projections of the conformal
// sphere.
struct Sphere {
  double lambdaC = 0, phi0 = 0, C = 0, c = 0, Rs = 0, Xs = 0, Ys = 0;
};

// Takes the centre in degrees and converts it, as the library works in radians.
Sphere MakeSphere(double a, double e2, double lonDeg, double latDeg, double k0, double X0,
                  double Y0) {
  Sphere s;
  GaussLabordeConstants(1, a, e2, Rad(lonDeg), Rad(latDeg), k0, X0, Y0, &s.lambdaC, &s.phi0, &s.C,
                        &s.c, &s.Rs, &s.Xs, &s.Ys, 1e-11);
  return s;
}

// Each block computes its constants once and wraps the two functions in lambdas. These capture by
// value because they outlive the block's locals; a capture by reference would dangle once the list
// is returned. ProjectionsMatchProj looks entries up by name, so the names are keys too.
std::vector<Projection> Projections() {
  std::vector<Projection> list;
  {
    double n, Xs, Ys;
    MercatorConstants(kGrsA, kGrsE2, Rad(10.0), Rad(30.0), 1.0, 500000.0, 200000.0, &n, &Xs, &Ys);
    list.push_back({"Mercator",
                    [=](double l, double p, double* X, double* Y) {
                      MercatorForward(n, Xs, Ys, kGrsE2, l, p, X, Y);
                    },
                    [=](double X, double Y, double* l, double* p) {
                      MercatorInverse(n, Xs, Ys, kGrsE2, l, p, X, Y, kTol);
                    },
                    {{10.0, 30.0}, {-20.0, -60.0}, {40.0, 75.0}, {12.5, 0.0}}});
  }
  {
    double lambdaC, K, n, Xs, Ys;
    // Unit scale and zero offsets, as in the +proj=bonne definition this entry is compared with.
    BonneConstants(kIntlA, kIntlE2, Rad(2.0), Rad(45.0), 1.0, 0.0, 0.0, &lambdaC, &K, &n, &Xs, &Ys);
    list.push_back({"Bonne",
                    [=](double l, double p, double* X, double* Y) {
                      BonneForward(n, Xs, Ys, kIntlE2, K, lambdaC, l, p, X, Y);
                    },
                    [=](double X, double Y, double* l, double* p) {
                      BonneInverse(n, Xs, Ys, kIntlE2, K, lambdaC, kTol, l, p, X, Y);
                    },
                    {{2.0, 45.0}, {-5.0, 41.0}, {9.0, 52.0}, {30.0, 60.0}}});
  }
  {
    double lambdaC, K, n, Xs, Ys;  // southern cone: K is negative
    BonneConstants(kGrsA, kGrsE2, Rad(135.0), Rad(-30.0), 1.0, 0.0, 0.0, &lambdaC, &K, &n, &Xs,
                   &Ys);
    list.push_back({"Bonne south",
                    [=](double l, double p, double* X, double* Y) {
                      BonneForward(n, Xs, Ys, kGrsE2, K, lambdaC, l, p, X, Y);
                    },
                    [=](double X, double Y, double* l, double* p) {
                      BonneInverse(n, Xs, Ys, kGrsE2, K, lambdaC, kTol, l, p, X, Y);
                    },
                    {{135.0, -30.0}, {120.0, -20.0}, {150.0, -40.0}}});
  }
  {
    // The polyconic functions want the ordinate of the equator, while PROJ is given that of
    // latitude 40. MeridianArc is for a semi-major axis of 1, hence the factor. At 40 N on the
    // central meridian the arc is added back and Y is 1000000.
    const double Y1 = 1000000.0 - kGrsA * MeridianArc(Rad(40.0), kGrsE2);
    list.push_back({"polyconic",
                    [=](double l, double p, double* X, double* Y) {
                      PolyconicForward(kGrsA, 300000.0, Y1, kGrsE2, Rad(-96.0), l, p, X, Y);
                    },
                    [=](double X, double Y, double* l, double* p) {
                      PolyconicInverse(kGrsA, 300000.0, Y1, kGrsE2, Rad(-96.0), l, p, X, Y, kTol);
                    },
                    {{-96.0, 40.0}, {-110.0, 30.0}, {-80.0, 50.0}, {-100.0, 15.0}}});
  }
  {
    double lambdaC, phi0, C, c, R, Xs, Ys;
    // Type 5 places the origin at the south pole by itself, so the latitude passed as 0.0 has no
    // effect. The points stop at -89.5 because the longitude is undefined at the pole.
    GaussLabordeConstants5(5, kGrsA, kGrsE2, 0.0, 0.0, 0.994, 2000000.0, 2000000.0, &lambdaC, &phi0,
                           &C, &c, &R, &Xs, &Ys, kTol);
    list.push_back({"polar stereographic",
                    [=](double l, double p, double* X, double* Y) {
                      PolarStereoForward(kGrsE2, lambdaC, R, Xs, Ys, l, p, kTol, X, Y);
                    },
                    [=](double X, double Y, double* l, double* p) {
                      // Here X and Y come before the output pointers, while the other inverses
                      // take them after.
                      PolarStereoInverse(kGrsE2, lambdaC, R, Xs, Ys, X, Y, kTol, l, p);
                    },
                    {{0.0, -60.0}, {140.0, -66.7}, {-100.0, -85.0}, {45.0, -89.5}}});
  }
  {
    const Sphere s = MakeSphere(kIntlA, kIntlE2, 5.4, 52.2, 0.9999, 155000.0, 463000.0);
    list.push_back({"oblique stereographic",
                    [=](double l, double p, double* X, double* Y) {
                      // The ordinate passed is that of the centre, 463000, and not s.Ys, which
                      // GaussLabordeConstants computes for another origin.
                      ObliqueStereoForward(s.C, s.c, s.Rs, s.Xs, 463000.0, kIntlE2, s.lambdaC,
                                           s.phi0, kTol, l, p, X, Y);
                    },
                    [=](double X, double Y, double* l, double* p) {
                      // The inverse takes s.C after the eccentricity, the forward takes it first.
                      // They are all doubles, so a wrong order would compile and show up as wrong
                      // coordinates.
                      ObliqueStereoInverse(s.c, s.Rs, s.Xs, 463000.0, kIntlE2, s.C, s.lambdaC,
                                           s.phi0, kTol, l, p, X, Y);
                    },
                    // the centre, a point due north of it, and others around
                    {{5.4, 52.2}, {5.4, 53.5}, {3.3, 50.8}, {7.2, 53.6}, {5.4, 51.0}}});
  }
  // The azimuths cover the two axis directions, 0 and 90 degrees, a slanting one and one beyond
  // 90, where the cosine is negative.
  for (double alpha : {0.0, 30.0, 90.0, 140.0}) {
    const Sphere s = MakeSphere(kGrsA, kGrsE2, 10.0, 47.0, 1.0, 600000.0, 200000.0);
    const double az = Rad(alpha);
    list.push_back({"oblique Mercator",
                    [=](double l, double p, double* X, double* Y) {
                      ObliqueMercatorForward(az, s.C, s.c, s.Rs, 600000.0, 200000.0, kGrsE2,
                                             s.lambdaC, s.phi0, l, p, X, Y, kTol);
                    },
                    [=](double X, double Y, double* l, double* p) {
                      ObliqueMercatorInverse(az, s.c, s.Rs, 600000.0, 200000.0, kGrsE2, s.C,
                                             s.lambdaC, s.phi0, l, p, X, Y, kTol);
                    },
                    {{10.0, 47.0}, {6.0, 45.0}, {14.0, 49.5}, {12.0, 44.0}}});
  }
  // The sphere stays the same and the azimuth varies, with 0 as the special case without a turn.
  for (double alpha : {0.0, 18.9, 65.0}) {
    const Sphere s = MakeSphere(kIntlA, kIntlE2, 46.4, -18.9, 0.9995, 400000.0, 800000.0);
    const double az = Rad(alpha);
    list.push_back({"Laborde",
                    [=](double l, double p, double* X, double* Y) {
                      LabordeForward(az, s.C, s.c, s.Rs, 400000.0, 800000.0, kIntlE2, s.lambdaC,
                                     s.phi0, l, p, X, Y, kTol);
                    },
                    [=](double X, double Y, double* l, double* p) {
                      LabordeInverse(az, s.c, s.Rs, 400000.0, 800000.0, kIntlE2, s.C, s.lambdaC,
                                     s.phi0, l, p, X, Y, kTol);
                    },
                    // the centre, then Madagascar's far corners
                    {{46.4, -18.9}, {43.2, -25.6}, {50.5, -12.0}, {49.3, -15.9}}});
  }
  return list;
}

}  // namespace

TEST(XGeodesyMore, InversesUndoTheirForwards) {
  for (const Projection& proj : Projections()) {
    for (const Pt& p : proj.points) {
      // The start value of 99 is no valid angle, so an inverse that writes nothing fails the
      // comparison.
      double X, Y, lambda = 99, phi = 99;
      proj.forward(Rad(p.x), Rad(p.y), &X, &Y);
      // A failed assertion ends the test here, before a NaN or infinity can be fed to the inverse.
      ASSERT_TRUE(std::isfinite(X) && std::isfinite(Y)) << proj.name << " " << p.x << " " << p.y;
      proj.inverse(X, Y, &lambda, &phi);
      // The difference is not reduced by whole turns, so the inverse must return the longitude in
      // the turn it came from: 140 degrees may not come back as -220.
      EXPECT_NEAR(lambda, Rad(p.x), 1e-9) << proj.name << " " << p.x << " " << p.y;
      EXPECT_NEAR(phi, Rad(p.y), 1e-9) << proj.name << " " << p.x << " " << p.y;
    }
  }
}

TEST(XGeodesyMore, ProjectionsMatchProj) {
  VTEST_REQUIRE_TOOL("cs2cs");
  // Bonne (k0 1), the polyconic, the oblique stereographic of the Gauss sphere and the
  // polar stereographic are PROJ's bonne, poly, sterea and stere.
  struct Case {
    Projection proj;
    // Arguments of the PROJ definition. The ellipsoid must come last, because the loop below takes
    // the last element for the source system too.
    std::vector<std::string> def;
  };
  const std::vector<Projection> list = Projections();
  // Returns a copy of the first entry of that name. An unknown name falls back to the first of the
  // list, Mercator, which then shows as a mismatch with PROJ.
  auto find = [&](const std::string& name) {
    for (const Projection& p : list)
      if (name == p.name) return p;
    return list.front();
  };
  const std::vector<Case> cases = {
      {find("Bonne"), {"+proj=bonne", "+lat_1=45", "+lon_0=2", "+ellps=intl"}},
      {find("Bonne south"), {"+proj=bonne", "+lat_1=-30", "+lon_0=135", "+ellps=GRS80"}},
      {find("polyconic"),
       {"+proj=poly", "+lat_0=40", "+lon_0=-96", "+x_0=300000", "+y_0=1000000", "+ellps=GRS80"}},
      {find("oblique stereographic"),
       {"+proj=sterea", "+lat_0=52.2", "+lon_0=5.4", "+k_0=0.9999", "+x_0=155000", "+y_0=463000",
        "+ellps=intl"}},
      {find("polar stereographic"),
       {"+proj=stere", "+lat_0=-90", "+lon_0=0", "+k_0=0.994", "+x_0=2000000", "+y_0=2000000",
        "+ellps=GRS80"}}};
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"cs2cs", "-f", "%.6f", "+proj=longlat"};
    // The longitudes and latitudes are declared on the same ellipsoid as the projection, so that
    // cs2cs projects them without a change of ellipsoid.
    argv.push_back(c.def.back());
    argv.push_back("+to");
    argv.insert(argv.end(), c.def.begin(), c.def.end());
    // A +proj=longlat source reads longitude first, which is the order of the points, so nothing
    // is swapped here.
    const std::vector<Pt> theirs = gtest_geod::RunProjTool(argv, c.proj.points);
    ASSERT_EQ(theirs.size(), c.proj.points.size()) << c.proj.name;
    for (size_t k = 0; k < theirs.size(); ++k) {
      double X, Y;
      c.proj.forward(Rad(c.proj.points[k].x), Rad(c.proj.points[k].y), &X, &Y);
      EXPECT_NEAR(X, theirs[k].x, 1e-4) << c.proj.name << " " << k;
      EXPECT_NEAR(Y, theirs[k].y, 1e-4) << c.proj.name << " " << k;
    }
  }
}

TEST(XGeodesyMore, GeocentricVariantsAgree) {
  using Fn = void (*)(double, double, double, double, double, double, double*, double*, double*);
  // These two share a signature with a tolerance argument. The closed form has none and is called
  // separately below.
  const Fn variants[] = {CartesianToGeographicB, CartesianToGeographicC};
  for (double lat : {-89.5, -45.0, -21.1, 0.0, 0.3, 14.6, 46.5, 70.0, 89.9}) {
    // The longitudes stay within 90 degrees of Greenwich, where the principal value given by the
    // iterations is the true longitude. Further out they would differ from the closed form by 180
    // degrees.
    for (double lon : {-75.0, 2.3, 55.5}) {
      for (double h : {-120.0, 0.0, 4807.0, 35000.0}) {
        double X, Y, Z;
        GeographicToCartesian(kGrsA, kGrsE2, Rad(lon), Rad(lat), h, &X, &Y, &Z);
        double l0, p0, h0;
        // This result, and not the starting angles, is the reference for the other three methods.
        CartesianToGeographic(X, Y, Z, kGrsA, kGrsE2, 1e-11, &l0, &p0, &h0);
        auto expectClose = [&](double l, double p, double hh, const char* what) {
          // Angles are multiplied by the semi-major axis to be judged in metres: 1e-4 m is about
          // 1.6e-11 radians.
          EXPECT_LT(std::fabs(p - p0) * kGrsA, 1e-4) << what << " " << lat << " " << lon;
          // The cosine turns the longitude difference into a distance along the parallel. At
          // latitude 89.9 it is 0.0017, so a larger angle is allowed there for the same 0.1 mm.
          EXPECT_LT(std::fabs(l - l0) * kGrsA * std::cos(p0), 1e-4) << what << " " << lat;
          EXPECT_LT(std::fabs(hh - h0), 1e-4) << what << " " << lat << " " << h;
        };
        for (Fn f : variants) {
          double l, p, hh;
          f(X, Y, Z, kGrsA, kGrsE2, 1e-11, &l, &p, &hh);
          expectClose(l, p, hh, f == variants[0] ? "B" : "C");
        }
        double l, p, hh;
        CartesianToGeographicClosed(X, Y, Z, kGrsA, kGrsE2, &l, &p, &hh);
        expectClose(l, p, hh, "closed");
      }
    }
  }
  // The closed form gives the longitude over the whole circle, the iterations its
  // principal value.
  double X, Y, Z, l, p, h;
  // Beyond 90 degrees X is negative. The closed form must return 166.44, the iteration 166.44 -
  // 180 = -13.56, with the latitude unaffected.
  GeographicToCartesian(kGrsA, kGrsE2, Rad(166.44), Rad(-22.27), 50.0, &X, &Y, &Z);
  CartesianToGeographicClosed(X, Y, Z, kGrsA, kGrsE2, &l, &p, &h);
  EXPECT_NEAR(l, Rad(166.44), 1e-12);
  CartesianToGeographicB(X, Y, Z, kGrsA, kGrsE2, 1e-11, &l, &p, &h);
  EXPECT_NEAR(l, Rad(166.44 - 180.0), 1e-12);
  EXPECT_NEAR(p, Rad(-22.27), 1e-12);
}

TEST(XGeodesyMore, TopocentricMatchesCct) {
  VTEST_REQUIRE_TOOL("cct");
  double X0, Y0, Z0;
  GeographicToCartesian(kGrsA, kGrsE2, Rad(55.5), Rad(-21.1), 120.0, &X0, &Y0, &Z0);
  // Offsets from the origin along the geocentric axes, not along east, north and up. The first is
  // the origin itself and must give zeros.
  const double offsets[][3] = {{0, 0, 0},
                               {1500.0, -300.0, 42.0},
                               {-25000.0, 18000.0, -9000.0},
                               {310000.0, 120000.0, 95000.0}};
  std::string input;
  // Coordinates go to cct with four decimals. As the offsets are whole metres, the point and the
  // origin round alike and their difference keeps its value. The trailing 0 is the time, the
  // fourth coordinate that cct reads.
  for (const auto& d : offsets)
    input += FormatFixed(X0 + d[0], 4) + " " + FormatFixed(Y0 + d[1], 4) + " " +
             FormatFixed(Z0 + d[2], 4) + " 0\n";
  const vtest::ProgramResult run = vtest::RunProgram(
      {"cct", "-d", "6", "+proj=topocentric", "+ellps=GRS80", "+X_0=" + FormatFixed(X0, 4),
       "+Y_0=" + FormatFixed(Y0, 4), "+Z_0=" + FormatFixed(Z0, 4)},
      input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  size_t k = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> words = gtest_geod::SplitWords(line);
    if (words.empty()) continue;
    // Guards the index into the offsets if cct prints more lines than expected; the count after
    // the loop catches missing ones.
    ASSERT_LT(k, std::size(offsets));
    double theirs[3];
    for (int c = 0; c < 3; ++c) ASSERT_TRUE(gtest_geod::ReadNumber(words[c], theirs[c])) << line;
    double E, N, U;
    CartesianToTopocentric(X0, Y0, Z0, X0 + offsets[k][0], Y0 + offsets[k][1], Z0 + offsets[k][2],
                           kGrsA, kGrsE2, &E, &N, &U);
    EXPECT_NEAR(E, theirs[0], 1e-4) << k;
    EXPECT_NEAR(N, theirs[1], 1e-4) << k;
    EXPECT_NEAR(U, theirs[2], 1e-4) << k;
    ++k;
  }
  EXPECT_EQ(k, std::size(offsets));
}

TEST(XGeodesyMore, Rotations) {
  // The three axes in either case turn the vector by t about that axis.
  const struct {
    char axis;
    double expected[3];
  } cases[] = {{'X', {1, 2 * 0.6 + 3 * 0.8, 3 * 0.6 - 2 * 0.8}},
               {'y', {1 * 0.6 - 3 * 0.8, 2, 3 * 0.6 + 1 * 0.8}},
               {'z', {1 * 0.6 + 2 * 0.8, 2 * 0.6 - 1 * 0.8, 3}}};
  // This angle has cosine 0.6 and sine 0.8, the factors in the table. About X, the vector (1, 2,
  // 3) becomes (1, 3.6, 0.2): y gains z times the sine, which is a turn of the axes by +t.
  const double t = std::atan2(0.8, 0.6);
  for (const auto& c : cases) {
    // Flipping bit 0x20 changes the case of an ASCII letter, 'X' to 'x' and 'y' to 'Y', so each
    // axis is tried in both.
    for (char axis : {c.axis, static_cast<char>(c.axis ^ 0x20)}) {
      double x, y, z;
      RotateAxis(axis, t, 1, 2, 3, &x, &y, &z);
      EXPECT_NEAR(x, c.expected[0], 1e-15) << axis;
      EXPECT_NEAR(y, c.expected[1], 1e-15) << axis;
      EXPECT_NEAR(z, c.expected[2], 1e-15) << axis;
    }
  }
  // Another letter leaves the outputs as they were.
  double x = 7, y = 8, z = 9;
  RotateAxis('w', t, 1, 2, 3, &x, &y, &z);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(z, 9);

  // Spherical coordinates and unit vectors, with the poles.
  double l, p;
  SphericalToUnitVector(Rad(-120.0), Rad(35.0), &x, &y, &z);
  CartesianToSpherical(x, y, z, &l, &p);
  EXPECT_NEAR(l, Rad(-120.0), 1e-15);
  EXPECT_NEAR(p, Rad(35.0), 1e-15);
  // On the polar axis the longitude is undefined and must be exactly 0. The length of 2 shows that
  // the vector need not be a unit vector.
  CartesianToSpherical(0, 0, -2, &l, &p);
  EXPECT_EQ(l, 0.0);
  EXPECT_EQ(p, -XGeodHalfPi);
}

TEST(XGeodesyMore, LambertCones) {
  // Lambert 93's secant cone as a tangent cone, and back to its two parallels.
  const double phi1 = Rad(44.0), phi2 = Rad(49.0);
  double phi0, k0, n, C;
  // The secant cone becomes a tangent one at phi0 with a scale factor below 1. The call further
  // down goes the other way and must find the parallels of 44 and 49 degrees again, the southern
  // one first.
  LambertSecantToTangent(kGrsA, kGrsE2, phi1, phi2, &phi0, &k0, &n, &C);
  EXPECT_NEAR(n, std::sin(phi0), 1e-15);
  EXPECT_LT(k0, 1.0);
  double phiS, phiN, n2, C2;
  LambertUnitScaleParallels(kGrsA, kGrsE2, phi0, k0, &phiS, &phiN, &n2, &C2, 1e-12);
  EXPECT_NEAR(n2, n, 1e-14);
  // A ratio is compared so that the tolerance is relative and does not depend on the size of C.
  EXPECT_NEAR(C2 / C, 1.0, 1e-12);
  EXPECT_NEAR(phiS, phi1, 1e-10);
  EXPECT_NEAR(phiN, phi2, 1e-10);

  // The same from the constants of the projection: origin latitude 46.5 degrees.
  double lambdaC, Xs, Ys;
  // This overwrites n and C, so the calls below work from the constants of this projection, no
  // longer from the tangent cone.
  LambertSecantConstants(kGrsA, kGrsE2, Rad(3.0), Rad(46.5), phi1, phi2, 700000.0, 6600000.0,
                         &lambdaC, &n, &C, &Xs, &Ys);
  double lambdaOut, XsOut;
  LambertUnitScaleParallelsB(kGrsA, kGrsE2, n, lambdaC, 6600000.0, Xs, Ys, C, 1e-12, &lambdaOut,
                             &phi0, &phiS, &phiN, &XsOut);
  // The central meridian and Xs are passed through without computation, hence the exact
  // comparison.
  EXPECT_EQ(lambdaOut, lambdaC);
  EXPECT_EQ(XsOut, Xs);
  EXPECT_NEAR(phi0, Rad(46.5), 1e-11);
  EXPECT_NEAR(phiS, phi1, 1e-10);
  EXPECT_NEAR(phiN, phi2, 1e-10);
  // A cone whose origin is the pole.
  LambertUnitScaleParallelsB(kGrsA, kGrsE2, n, lambdaC, Ys, Xs, Ys, C, 1e-12, &lambdaOut, &phi0,
                             &phiS, &phiN, &XsOut);
  // With Ys given as the ordinate of the origin the distance to the cone's apex is exactly zero,
  // so the latitude must be exactly pi / 2.
  EXPECT_EQ(phi0, XGeodHalfPi);
}

TEST(XGeodesyMore, GaussLabordeVariants) {
  // The centre in radians, about 55.533 E and 21.117 S.
  const double lambdaC = 0.9692395112741843, phiC = -0.36855536037946923;
  double ref[7];  // lambdaC, phi0, C, c, Rs, Xs, Ys of the Reunion sphere
  GaussLabordeConstants(1, kIntlA, kIntlE2, lambdaC, phiC, 1.0, 160000.0, 50000.0, &ref[0], &ref[1],
                        &ref[2], &ref[3], &ref[4], &ref[5], &ref[6], 1e-11);
  // Type 1 of the variants keeps the sphere and leaves the ordinate at Y0.
  double v[7];
  GaussLabordeConstants5(1, kIntlA, kIntlE2, lambdaC, phiC, 1.0, 160000.0, 50000.0, &v[0], &v[1],
                         &v[2], &v[3], &v[4], &v[5], &v[6], 1e-11);
  // Index 6 is left out because the ordinate differs from the reference; it is checked on its own
  // against Y0.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k], ref[k]) << k;
  EXPECT_EQ(v[6], 50000.0);
  // Type 1 must ignore the azimuth, so a nonzero 0.3 is passed. The tolerance stands between the
  // third and fourth outputs here, not at the end.
  GaussLabordeConstants4(1, 0.3, kIntlA, kIntlE2, lambdaC, phiC, 1.0, 160000.0, 50000.0, &v[0],
                         &v[1], &v[2], 1e-11, &v[3], &v[4], &v[5], &v[6]);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k], ref[k]) << k;
  EXPECT_EQ(v[6], 50000.0);
  double S, P, Q;
  GaussLabordeBitangent(kIntlA, kIntlE2, lambdaC, phiC, 1.0, 11, 12, 13, &S, &v[0], &v[1], &v[2],
                        &v[3], &v[4], &P, &Q);
  // The sphere has five values here. The other three, 11, 12 and 13, are copied through, and being
  // distinct they reveal a mix-up: the first output, S, gets the last of them.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(v[k], ref[k]) << k;
  EXPECT_EQ(P, 11);
  EXPECT_EQ(Q, 12);
  EXPECT_EQ(S, 13);

  // Type 4 of Constants4: an oblique sphere whose origin is its equator; with a zero
  // azimuth the central meridian stays, and the centre maps onto latitude 0.
  GaussLabordeConstants4(4, 0.0, kIntlA, kIntlE2, lambdaC, phiC, 1.0, 0, 0, &v[0], &v[1], &v[2],
                         1e-11, &v[3], &v[4], &v[5], &v[6]);
  EXPECT_EQ(v[0], lambdaC);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[3], ref[3]);
  EXPECT_EQ(v[4], ref[4]);
  GaussLabordeConstants4(4, 0.2, kIntlA, kIntlE2, lambdaC, phiC, 1.0, 0, 0, &v[0], &v[1], &v[2],
                         1e-11, &v[3], &v[4], &v[5], &v[6]);
  // A positive azimuth moves the central meridian of the oblique sphere to the west of the centre.
  EXPECT_LT(v[0], lambdaC);

  // Types 4 and 5 of Constants5: the poles.
  GaussLabordeConstants5(4, kGrsA, kGrsE2, 0.1, 0.2, 1.0, 0, 0, &v[0], &v[1], &v[2], &v[3], &v[4],
                         &v[5], &v[6], 1e-11);
  EXPECT_EQ(v[1], XGeodHalfPi);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_EQ(v[3], 1.0);
  GaussLabordeConstants5(5, kGrsA, kGrsE2, 0.1, 0.2, 1.0, 0, 0, &v[0], &v[1], &v[2], &v[3], &v[4],
                         &v[5], &v[6], 1e-11);
  EXPECT_EQ(v[1], -XGeodHalfPi);

  // An unknown type writes nothing.
  for (double& x : v) x = 42;
  GaussLabordeConstants4(6, 0.2, kIntlA, kIntlE2, lambdaC, phiC, 1.0, 0, 0, &v[0], &v[1], &v[2],
                         1e-11, &v[3], &v[4], &v[5], &v[6]);
  GaussLabordeConstants5(6, kIntlA, kIntlE2, lambdaC, phiC, 1.0, 0, 0, &v[0], &v[1], &v[2], &v[3],
                         &v[4], &v[5], &v[6], 1e-11);
  for (double x : v) EXPECT_EQ(x, 42);
}

TEST(XGeodesyMore, ObliqueStereoScale) {
  const Sphere s = MakeSphere(kIntlA, kIntlE2, 5.4, 52.2, 0.9999, 155000.0, 463000.0);
  // The scale factor and the convergence against finite differences of the forward.
  for (Pt p : {Pt{5.4, 52.2}, Pt{3.3, 50.8}, Pt{7.2, 53.6}}) {
    // The step d of 1e-7 radians is about 0.64 m on the ground. It also explains the tight 1e-13
    // given to the forward below: an error of 1e-9 radians would already be a hundredth of the
    // step.
    const double l = Rad(p.x), f = Rad(p.y), d = 1e-7;
    auto at = [&](double dl, double df, double* X, double* Y) {
      ObliqueStereoForward(s.C, s.c, s.Rs, s.Xs, 463000.0, kIntlE2, s.lambdaC, s.phi0, 1e-13,
                           l + dl, f + df, X, Y);
    };
    double X0, Y0, Xn, Yn;
    at(0, 0, &X0, &Y0);
    at(0, d, &Xn, &Yn);
    // Length of d radians of meridian on the ellipsoid.
    const double w2 = 1.0 - kIntlE2 * std::sin(f) * std::sin(f);
    // The radius of curvature of the meridian is a(1 - e2) / w^3, and w2 * sqrt(w2) is that cube.
    // Times d it gives the true length to set against the projected one.
    const double meridian = kIntlA * (1.0 - kIntlE2) / (w2 * std::sqrt(w2)) * d;
    double gamma, k, alteration;
    ObliqueStereoScaleConvergence(kIntlA, l, f, kIntlE2, s.C, s.c, s.Rs, s.lambdaC, s.phi0, &gamma,
                                  &k, &alteration, 1e-13);
    // The projection is conformal, so the scale factor is the same in all directions and one step
    // to the north is enough.
    EXPECT_NEAR(k, std::hypot(Xn - X0, Yn - Y0) / meridian, 1e-7) << p.x;
    // The convergence is positive when the image of the meridian leans to the west of grid north,
    // that is when X decreases northwards.
    EXPECT_NEAR(gamma, std::atan2(-(Xn - X0), Yn - Y0), 1e-7) << p.x;
    // The alteration is in centimetres per kilometre: a k of 0.9999 gives -10.
    EXPECT_NEAR(alteration, (k - 1.0) * 100000.0, 1e-9);
  }
}

TEST(XGeodesyMore, TmConstantsB) {
  double n, lambdaC, Xs, Ys, n2, lambdaC2, Xs2, Ys2;
  TmConstants(kGrsA, kGrsE2, Rad(-63.0), Rad(10.0), 0.9996, 500000.0, 0.0, &lambdaC, &n, &Xs, &Ys);
  // The two functions differ in the order of their outputs: TmConstants writes lambdaC before n,
  // this one n before lambdaC. All are pointers to double, so the compiler would not notice a
  // swap. The results must be identical to the last bit.
  TmConstantsB(kGrsA, kGrsE2, Rad(-63.0), Rad(10.0), 0.9996, 500000.0, 0.0, &n2, &lambdaC2, &Xs2,
               &Ys2);
  EXPECT_EQ(n, n2);
  EXPECT_EQ(lambdaC, lambdaC2);
  EXPECT_EQ(Xs, Xs2);
  EXPECT_EQ(Ys, Ys2);
}
