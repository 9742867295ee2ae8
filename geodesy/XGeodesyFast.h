// The fast paths of the geodetic formula library, for the converters of this folder:
// the formulas of XGeodesy.h carried on the sine and cosine (or the tangent) of the
// latitude, on the isometric latitude, or on series coefficients computed once, so
// that a converter chaining them computes no angle twice. The plain forms of
// XGeodesy.h are these with the angles taken apart and put together again; every
// iteration stops by the library's one rule (two successive latitudes differ by no
// more than tol), tested on their sines or tangents. Internal to geodesy/: callers
// elsewhere use XGeodesy.h.
#pragma once

#include "XGeodesy.h"

void GeographicToCartesianSinCos(double a, double e2, double sinLambda, double cosLambda,
                                 double sinPhi, double cosPhi, double h, double* X, double* Y,
                                 double* Z);
// CartesianToGeographic giving the tangent of the latitude, and the height when h is
// not null.
void CartesianToGeographicTan(double X, double Y, double Z, double a, double e2, double tol,
                              double* lambda, double* tanPhi, double* h = nullptr);
double IsometricLatitudeSinCos(double sinPhi, double cosPhi, double e2);
double IsometricLatitudeTan(double tanPhi, double e2);
void LatitudeFromIsometricSinCos(double L, double e2, double tol, double* sinPhi, double* cosPhi);
// Coefficients d1..d6 (in d[0..5]) of the series chi + d1 sin 2chi + ... + d6 sin 12chi
// that gives the latitude of the ellipsoid e2 from its conformal latitude chi (the
// latitude of the conformal sphere, whose isometric latitude on the sphere equals that
// of the ellipsoid); for e2 below 0.01 it is exact to rounding.
void ConformalLatitudeCoef(double e2, double* d);
// The latitude of that series from chi, both as sine and cosine: the closed form of
// LatitudeFromIsometricSinCos of the isometric latitude of chi on the sphere.
void LatitudeFromConformalSinCos(const double* d, double sinChi, double cosChi, double* sinPhi,
                                 double* cosPhi);
void LambertForwardIsometric(double n, double C, double lambdaC, double Xs, double Ys,
                             double lambda, double L, double* X, double* Y);
void LambertInverseSinCos(double e2, double n, double C, double lambdaC, double tol, double Xs,
                          double Ys, double* lambda, double* sinPhi, double* cosPhi, double X,
                          double Y);
// TmForward on the coefficients c of TmForwardCoef(e2), computed once by the caller.
void TmForwardWithCoef(const double* c, double lambdaC, double n, double Xs, double Ys, double e2,
                       double lambda, double phi, double* X, double* Y);
// TmInverse on the coefficients c of TmInverseCoef(e2): the sine and cosine of
// lambda - lambdaC (the cosine not negative: the principal value of the longitude) and
// of the latitude. With d (ConformalLatitudeCoef of the same e2) and e2 below 0.01 the
// latitude comes from LatitudeFromConformalSinCos; with d null, or a larger e2, from
// the iteration of LatitudeFromIsometricSinCos.
void TmInverseSinCos(const double* c, const double* d, double n, double Xs, double Ys, double e2,
                     double* sinDl, double* cosDl, double* sinPhi, double* cosPhi, double X,
                     double Y, double tol);
