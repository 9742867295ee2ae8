// Geodetic formula library: datum shifts, geographic and geocentric coordinates,
// meridian arcs, isometric latitudes and the projections of French territory
// (Lambert conformal conic, transverse Mercator, Gauss-Laborde, Lambert azimuthal
// equal-area). The functions hold no state and no ellipsoid: an ellipsoid is passed as
// its semi-major axis a and its first eccentricity squared e2. Angles are radians,
// longitudes from Greenwich, lengths metres. Results come back through output
// pointers, inputs first; iterative functions take the caller's tolerance and stop
// after XGeodMaxIterations steps at the most. Every latitude iteration stops by one
// rule, when two successive latitudes differ by no more than tol (LatitudeFromArc
// alone tests the arc, as its definition says). One public form per formula: the
// converters' fast paths on sines, cosines and precomputed coefficients are in
// XGeodesyFast.h, and the forms here call them.
#pragma once

#include "XBase.h"

// Guard on every iteration; the stated tolerance ends them long before in normal use.
constexpr int XGeodMaxIterations = 100;

constexpr double XGeodHalfPi = XGEO_PI / 2;
constexpr double XGeodQuarterPi = XGEO_PI / 4;
// Alteration (k - 1) x XGeodAlterationFactor is in centimetres per kilometre.
constexpr double XGeodAlterationFactor = 100000.0;

// Seven-parameter similarity in its small-rotation form (scale factor 1 + D, rotations
// in radians), and its exact inverse.
void Helmert7(double Tx, double Ty, double Tz, double D, double Rx, double Ry, double Rz, double X,
              double Y, double Z, double* Xo, double* Yo, double* Zo);
void Helmert7Inverse(double Tx, double Ty, double Tz, double D, double Rx, double Ry, double Rz,
                     double Xp, double Yp, double Zp, double* X, double* Y, double* Z);

// Sum of coef[p] x^p for p = 0 to n.
double PolyEval(double x, int n, const double* coef);
// Series coefficients c0..c4 for the ellipsoid e2.
void MeridianArcCoef(double e2, double* c);
void TmForwardCoef(double e2, double* c);
void TmInverseCoef(double e2, double* c);

// Meridian arc from the equator on the ellipsoid of unit semi-major axis.
double MeridianArc(double phi, double e2);
double LatitudeFromArc(double arc, double e2, double tol);
// Prime-vertical radius N.
double NormalRadius(double phi, double a, double e2);
// cos phi / W(phi).
double ParallelRadiusRatio(double e2, double phi);

void GeographicToCartesian(double a, double e2, double lambda, double phi, double h, double* X,
                           double* Y, double* Z);
// The longitude is the principal value of atan(Y / X).
void CartesianToGeographic(double X, double Y, double Z, double a, double e2, double tol,
                           double* lambda, double* phi, double* h);

double IsometricLatitude(double phi, double e2);
double LatitudeFromIsometric(double L, double e2, double tol);

// Lambert conformal conic, radius of a parallel R = C exp(-n L(phi)).
void LambertTangentConstants(double a, double e2, double lambda0, double phi0, double k0, double X0,
                             double Y0, double* lambdaC, double* n, double* C, double* Xs,
                             double* Ys);
void LambertSecantConstants(double a, double e2, double lambda0, double phi0, double phi1,
                            double phi2, double X0, double Y0, double* lambdaC, double* n,
                            double* C, double* Xs, double* Ys);
void LambertForward(double e2, double n, double C, double lambdaC, double Xs, double Ys,
                    double lambda, double phi, double* X, double* Y);
void LambertInverse(double e2, double n, double C, double lambdaC, double tol, double Xs, double Ys,
                    double* lambda, double* phi, double X, double Y);
void LambertScaleConvergence(double lambdaC, double phi, double a, double e2, double n, double C,
                             double lambda, double* gamma, double* k, double* q,
                             double* alteration);
// Published constants of the NTF Lambert zones 1 to 5 (Clarke 1880, Paris meridian);
// false, nothing written, for any other zone.
bool NtfZoneConstants(int zone, double* n, double* C, double* Xs, double* Ys);

// Transverse Mercator in the complex series form.
void TmConstants(double a, double e2, double lambda0, double phi0, double k0, double X0, double Y0,
                 double* lambdaC, double* n, double* Xs, double* Ys);
void TmForward(double lambdaC, double n, double Xs, double Ys, double e2, double lambda, double phi,
               double* X, double* Y);
void TmInverse(double lambdaC, double n, double Xs, double Ys, double e2, double* lambda,
               double* phi, double X, double Y, double tol);
void TmScaleConvergence(double lambda0, double phi, double e2, double k0, double lambda,
                        double* gamma, double* k);

// Gauss-Laborde: the ellipsoid mapped conformally on a sphere (type 1, 2 or 3), then a
// transverse Mercator of that sphere. Another type writes nothing.
void GaussLabordeConstants(int type, double a, double e2, double lambdaC, double phiC, double k0,
                           double X0, double Y0, double* lambdaCOut, double* phi0, double* C,
                           double* c, double* Rs, double* Xs, double* Ys, double tol);
void GaussLabordeForward(double C, double c, double Rs, double Xs, double Ys, double e2,
                         double lambdaC, double lambda, double phi, double* X, double* Y);
void GaussLabordeInverse(double C, double c, double Rs, double Xs, double Ys, double e2,
                         double lambdaC, double* lambda, double* phi, double X, double Y,
                         double tol);

// Lambert azimuthal equal-area on the ellipsoid (oblique and polar aspects).
void LaeaConstants(double a, double e2, double phi0, double* qp, double* beta1, double* Rq,
                   double* D);
void LaeaForward(double a, double e2, double lambda0, double phi0, double qp, double Rq,
                 double beta1, double D, double X0, double Y0, double lambda, double phi, double* X,
                 double* Y);
void LaeaInverse(double a, double e2, double lambda0, double phi0, double qp, double Rq,
                 double beta1, double D, double X0, double Y0, double* lambda, double* phi,
                 double X, double Y);
// Authalic q(phi); needs e2 > 0.
double AuthalicQ(double e2, double phi);

//----------------------------------------------------------------------------------
// Further projections and geocentric tools of the library, with no caller in the
// program. Same conventions: inputs first, then outputs; tol is the caller's tolerance.
//----------------------------------------------------------------------------------

// TmConstants with n written first.
void TmConstantsB(double a, double e2, double lambda0, double phi0, double k0, double X0, double Y0,
                  double* n, double* lambdaC, double* Xs, double* Ys);

// Geocentric to geographic in closed form (no iteration); the longitude lies in
// (-pi, pi].
void CartesianToGeographicClosed(double X, double Y, double Z, double a, double e2, double* lambda,
                                 double* phi, double* h);
// East, north and up components of (X, Y, Z) - (X0, Y0, Z0) at the reference point.
void CartesianToTopocentric(double X0, double Y0, double Z0, double X, double Y, double Z, double a,
                            double e2, double* E, double* N, double* U);
// CartesianToGeographic started at atan(Z / (R' (1 - e2))).
void CartesianToGeographicB(double X, double Y, double Z, double a, double e2, double tol,
                            double* lambda, double* phi, double* h);
// The same start, iterating phi = atan(Z / R' + a e2 sin phi / (R' W(phi))).
void CartesianToGeographicC(double X, double Y, double Z, double a, double e2, double tol,
                            double* lambda, double* phi, double* h);

// Unit vector of a direction on the sphere, and back.
void SphericalToUnitVector(double lambda, double phi, double* x, double* y, double* z);
void CartesianToSpherical(double x, double y, double z, double* lambda, double* phi);
// Rotation of the axes about the axis 'X', 'Y' or 'Z' (either case) by angle t; any
// other letter writes nothing.
void RotateAxis(char axis, double t, double x, double y, double z, double* xOut, double* yOut,
                double* zOut);

// Mercator with standard parallel phi1 (ordinates counted from phi1).
void MercatorConstants(double a, double e2, double lambda0, double phi1, double k0, double X0,
                       double Y0, double* n, double* Xs, double* Ys);
void MercatorForward(double n, double Xs, double Ys, double e2, double lambda, double phi,
                     double* X, double* Y);
void MercatorInverse(double n, double Xs, double Ys, double e2, double* lambda, double* phi,
                     double X, double Y, double tol);

// Bonne (pseudo-conic, equal-area) on the ellipsoid.
void BonneConstants(double a, double e2, double lambda0, double phi0, double k0, double X0,
                    double Y0, double* lambdaC, double* K, double* n, double* Xs, double* Ys);
void BonneForward(double n, double Xs, double Ys, double e2, double K, double lambdaC,
                  double lambda, double phi, double* X, double* Y);
void BonneInverse(double n, double Xs, double Ys, double e2, double K, double lambdaC, double tol,
                  double* lambda, double* phi, double X, double Y);

// American polyconic; Y1 = Y0 - a MeridianArc(phi0) comes from the caller. Undefined on
// the equator (division by tan phi).
void PolyconicForward(double a, double X0, double Y1, double e2, double lambda0, double lambda,
                      double phi, double* X, double* Y);
void PolyconicInverse(double a, double X0, double Y1, double e2, double lambda0, double* lambda,
                      double* phi, double X, double Y, double tol);

// Lambert conformal conic: the tangent form of a secant cone, and the parallels of
// scale 1 of a tangent cone (Newton steps started 0.1 rad on each side of phi0).
void LambertSecantToTangent(double a, double e2, double phi1, double phi2, double* phi0, double* k0,
                            double* n, double* C);
void LambertUnitScaleParallels(double a, double e2, double phi0, double k0, double* phiS,
                               double* phiN, double* n, double* C, double tol);
// The same from the constants of a cone: its origin latitude from Ys - Y0 (pi/2 when
// they are equal) and its two parallels of scale 1; lambdaC and Xs pass through.
void LambertUnitScaleParallelsB(double a, double e2, double n, double lambdaCIn, double Y0,
                                double XsIn, double Ys, double C, double tol, double* lambdaC,
                                double* phi0, double* phiS, double* phiN, double* Xs);

// Gauss-Laborde variants. Bitangent: the sphere of type 1 without ordinate shift; P, Q
// and S pass through. Constants4: types 1 to 3 (type 1 without ordinate shift) and the
// oblique type 4 of azimuth alpha. Constants5: types 1 to 3 (type 1 without ordinate
// shift), 4 (north pole) and 5 (south pole). Other types write nothing.
void GaussLabordeBitangent(double a, double e2, double lambdaCIn, double phiC, double k0,
                           double PIn, double QIn, double SIn, double* S, double* lambdaC,
                           double* phi0, double* C, double* c, double* Rs, double* P, double* Q);
void GaussLabordeConstants4(int type, double alpha, double a, double e2, double lambdaC,
                            double phiC, double k0, double X0, double Y0, double* lambdaCOut,
                            double* phi0, double* C, double tol, double* c, double* Rs, double* Xs,
                            double* Ys);
void GaussLabordeConstants5(int type, double a, double e2, double lambdaC, double phiC, double k0,
                            double X0, double Y0, double* lambdaCOut, double* phi0, double* C,
                            double* c, double* Rs, double* Xs, double* Ys, double tol);

// Polar stereographic through the conformal latitude, pole at -pi/2 (the origin), with
// the sphere radius R (Rs of GaussLabordeConstants5).
void PolarStereoForward(double e2, double lambda0, double R, double X0, double Y0, double lambda,
                        double phi, double tol, double* X, double* Y);
void PolarStereoInverse(double e2, double lambda0, double R, double X0, double Y0, double X,
                        double Y, double tol, double* lambda, double* phi);

// Projections of the conformal sphere (C, c of Gauss-Laborde, radius R) centred on
// (lambda0, phi0 on the sphere): oblique stereographic, oblique Mercator and Laborde
// oblique Mercator of azimuth alpha.
void ObliqueStereoForward(double C, double c, double R, double X0, double Y0, double e2,
                          double lambda0, double phi0, double tol, double lambda, double phi,
                          double* X, double* Y);
void ObliqueStereoInverse(double c, double R, double X0, double Y0, double e2, double C,
                          double lambda0, double phi0, double tol, double* lambda, double* phi,
                          double X, double Y);
// Meridian convergence gamma (the angle from the projected meridian to grid north,
// positive east as in TmScaleConvergence), scale factor k and alteration.
void ObliqueStereoScaleConvergence(double a, double lambda, double phi, double e2, double C,
                                   double c, double R, double lambda0, double phi0, double* gamma,
                                   double* k, double* alteration, double tol);
void ObliqueMercatorForward(double alpha, double C, double c, double R, double X0, double Y0,
                            double e2, double lambda0, double phi0, double lambda, double phi,
                            double* X, double* Y, double tol);
void ObliqueMercatorInverse(double alpha, double c, double R, double X0, double Y0, double e2,
                            double C, double lambda0, double phi0, double* lambda, double* phi,
                            double X, double Y, double tol);
void LabordeForward(double alpha, double C, double c, double R, double X0, double Y0, double e2,
                    double lambda0, double phi0, double lambda, double phi, double* X, double* Y,
                    double tol);
void LabordeInverse(double alpha, double c, double R, double X0, double Y0, double e2, double C,
                    double lambda0, double phi0, double* lambda, double* phi, double X, double Y,
                    double tol);
