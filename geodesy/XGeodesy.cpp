// Geodetic formulas of the converters; see XGeodesy.h for the conventions.
#include "XGeodesy.h"

#include "XGeodesyFast.h"

#include <cmath>
#include <complex>

namespace {

// Series tables: five coefficients, each a polynomial of degree 4 in e2 (e2^0 first).
const double kMeridianArc[5][5] = {{1.0, -1.0 / 4.0, -3.0 / 64.0, -5.0 / 256.0, -175.0 / 16384.0},
                                   {0.0, -3.0 / 8.0, -3.0 / 32.0, -45.0 / 1024.0, -105.0 / 4096.0},
                                   {0.0, 0.0, 15.0 / 256.0, 45.0 / 1024.0, 525.0 / 16384.0},
                                   {0.0, 0.0, 0.0, -35.0 / 3072.0, -175.0 / 12288.0},
                                   {0.0, 0.0, 0.0, 0.0, 315.0 / 131072.0}};

const double kTmForward[5][5] = {{1.0, -1.0 / 4.0, -3.0 / 64.0, -5.0 / 256.0, -175.0 / 16384.0},
                                 {0.0, 1.0 / 8.0, -1.0 / 96.0, -9.0 / 1024.0, -901.0 / 184320.0},
                                 {0.0, 0.0, 13.0 / 768.0, 17.0 / 5120.0, -311.0 / 737280.0},
                                 {0.0, 0.0, 0.0, 61.0 / 15360.0, 899.0 / 430080.0},
                                 {0.0, 0.0, 0.0, 0.0, 49561.0 / 41287680.0}};

const double kTmInverse[5][5] = {{1.0, -1.0 / 4.0, -3.0 / 64.0, -5.0 / 256.0, -175.0 / 16384.0},
                                 {0.0, 1.0 / 8.0, 1.0 / 48.0, 7.0 / 2048.0, 1.0 / 61440.0},
                                 {0.0, 0.0, 1.0 / 768.0, 3.0 / 1280.0, 559.0 / 368640.0},
                                 {0.0, 0.0, 0.0, 17.0 / 30720.0, 283.0 / 430080.0},
                                 {0.0, 0.0, 0.0, 0.0, 4397.0 / 41287680.0}};

// Published constants of the NTF Lambert zones: n, C, Xs, Ys.
const double kNtfZones[5][4] = {{0.7604059656, 11603796.98, 600000.0, 5657616.674},
                                {0.7289686274, 11745793.39, 600000.0, 6199695.768},
                                {0.6959127966, 11947992.52, 600000.0, 6791905.085},
                                {0.6712679322, 12136281.99, 234.358, 7239161.542},
                                {0.7289686274, 11745793.39, 600000.0, 8199695.768}};

void FillCoef(const double table[5][5], double e2, double* c) {
  for (int k = 0; k < 5; ++k) c[k] = PolyEval(e2, 4, table[k]);
}

double W(double e2, double phi) {
  const double s = std::sin(phi);
  return std::sqrt(1.0 - e2 * s * s);
}

// Sum c1 sin 2z + c2 sin 4z + c3 sin 6z + c4 sin 8z of the series.
template <typename T>
T SineSeries(const double* c, T z) {
  return c[1] * std::sin(2.0 * z) + c[2] * std::sin(4.0 * z) + c[3] * std::sin(6.0 * z) +
         c[4] * std::sin(8.0 * z);
}

// atanh x for |x| < 0.1 as its series x (1 + x^2/3 + x^4/5 + ... + x^12/13), evaluated in
// Estrin's scheme; the first omitted term is below 1e-16 of the sum. Callers multiply
// it by an eccentricity or more, so the result is exact to the last bit.
double AtanhSmall(double x) {
  constexpr double k3 = 1.0 / 3.0, k5 = 1.0 / 5.0, k7 = 1.0 / 7.0, k9 = 1.0 / 9.0, k11 = 1.0 / 11.0,
                   k13 = 1.0 / 13.0;
  const double x2 = x * x, x4 = x2 * x2;
  const double a = 1.0 + x2 * k3, b = k5 + x2 * k7, c = k9 + x2 * k11;
  return x * (a + x4 * (b + x4 * (c + x4 * k13)));
}

// e atanh(e sin phi) = (e/2) ln((1 + e sin phi) / (1 - e sin phi)), the ellipsoidal
// term of the isometric latitude.
double EccentricityTerm(double e, double es) {
  if (e < 0.1) return e * AtanhSmall(es);
  return 0.5 * e * std::log((1.0 + es) / (1.0 - es));
}

// tan and sin of a tolerance; the series are exact in double for the small values
// callers pass.
double TanSmall(double t) { return std::fabs(t) < 1e-4 ? t + t * t * t / 3.0 : std::tan(t); }
double SinSmall(double t) { return std::fabs(t) < 1e-4 ? t - t * t * t / 6.0 : std::sin(t); }

// exp t for |t| < 0.01 as its series to t^7 / 7!, in Estrin's scheme; the first omitted
// term is below 1e-20 of the sum.
double ExpSmall(double t) {
  constexpr double k6 = 1.0 / 6.0, k24 = 1.0 / 24.0, k120 = 1.0 / 120.0, k720 = 1.0 / 720.0,
                   k5040 = 1.0 / 5040.0;
  const double t2 = t * t, t4 = t2 * t2;
  return (1.0 + t) + t2 * (0.5 + t * k6) + t4 * ((k24 + t * k120) + t2 * (k720 + t * k5040));
}

// Sine and cosine of a small angle t (|t| < 0.01) as their series to t^7 and t^6; the
// first omitted terms are below 1e-20 of the results.
inline void SinCosSmall(double t, double* s, double* c) {
  constexpr double k6 = 1.0 / 6.0, k20 = 1.0 / 20.0, k42 = 1.0 / 42.0, k12 = 1.0 / 12.0,
                   k30 = 1.0 / 30.0;
  const double t2 = t * t;
  *s = t * (1.0 - t2 * k6 * (1.0 - t2 * k20 * (1.0 - t2 * k42)));
  *c = 1.0 - t2 * 0.5 * (1.0 - t2 * k12 * (1.0 - t2 * k30));
}

// Sine and cosine of 2 atan(q) - pi/2 for q = exp(x) > 0: (q^2 - 1) / (q^2 + 1) and
// 2q / (q^2 + 1), the poles where q or q^2 leaves the doubles.
void LatitudeOfQ(double q, double* s, double* c) {
  const double q2 = q * q;
  if (std::isinf(q2)) {
    *s = 1.0;
    *c = 0.0;
    return;
  }
  const double r = 1.0 / (q2 + 1.0);
  *s = (q2 - 1.0) * r;
  *c = 2.0 * q * r;
}

// Complex numbers as pairs, without the library's special-value handling, which the
// series need not and which costs a call per product.
struct Cplx {
  double re, im;
};
inline Cplx Add(Cplx a, Cplx b) { return {a.re + b.re, a.im + b.im}; }
inline Cplx Mul(Cplx a, Cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// Hyperbolic sine and cosine from one exponential.
inline void SinhCosh(double x, double* sh, double* ch) {
  const double ex = std::exp(x), inv = 1.0 / ex;
  *sh = 0.5 * (ex - inv);
  *ch = 0.5 * (ex + inv);
}

// c1 sin w + c2 sin 2w + c3 sin 3w + c4 sin 4w of the complex w = u + iv given by sin u,
// cos u, sinh v and cosh v, by Clenshaw's recurrence: b_k = c_k + 2 cos(w) b_(k+1) -
// b_(k+2), the sum b_1 sin(w).
Cplx ComplexSineSeriesOf(const double* c, double sr, double cr, double sh, double ch) {
  const Cplx sinw = {sr * ch, cr * sh};
  const Cplx twoCosw = {2.0 * cr * ch, -2.0 * sr * sh};
  Cplx b2 = {0.0, 0.0}, b1 = {c[4], 0.0};
  for (int k = 3; k >= 1; --k) {
    const Cplx b = Add(Mul(twoCosw, b1), {c[k] - b2.re, -b2.im});
    b2 = b1;
    b1 = b;
  }
  return Mul(b1, sinw);
}

// c1 sin 2z + c2 sin 4z + c3 sin 6z + c4 sin 8z of a complex z.
Cplx ComplexSineSeries(const double* c, Cplx z) {
  double sh, ch;
  SinhCosh(2.0 * z.im, &sh, &ch);
  return ComplexSineSeriesOf(c, std::sin(2.0 * z.re), std::cos(2.0 * z.re), sh, ch);
}

// Largest e2 for which the series of the latitude from the conformal latitude is exact
// to rounding: every ellipsoid of the earth (e2 near 0.0067).
constexpr double kSeriesE2 = 0.01;

// Isometric latitude on the sphere of the latitude whose sine is s: atanh s.
inline double SphereIsometricOfSine(double s) { return 0.5 * std::log((1.0 + s) / (1.0 - s)); }

}  // namespace

void Helmert7(double Tx, double Ty, double Tz, double D, double Rx, double Ry, double Rz, double X,
              double Y, double Z, double* Xo, double* Yo, double* Zo) {
  *Xo = X * (1.0 + D) + Tx + Z * Ry - Y * Rz;
  *Yo = Y * (1.0 + D) + Ty + X * Rz - Z * Rx;
  *Zo = Z * (1.0 + D) + Tz + Y * Rx - X * Ry;
}

void Helmert7Inverse(double Tx, double Ty, double Tz, double D, double Rx, double Ry, double Rz,
                     double Xp, double Yp, double Zp, double* X, double* Y, double* Z) {
  const double dX = Xp - Tx, dY = Yp - Ty, dZ = Zp - Tz;
  const double o = 1.0 + D;
  const double det = o * (o * o + Rx * Rx + Ry * Ry + Rz * Rz);
  *X = ((o * o + Rx * Rx) * dX + (o * Rz + Rx * Ry) * dY + (Rz * Rx - o * Ry) * dZ) / det;
  *Y = ((Rx * Ry - o * Rz) * dX + (o * o + Ry * Ry) * dY + (o * Rx + Rz * Ry) * dZ) / det;
  *Z = ((Rz * Rx + o * Ry) * dX + (Rz * Ry - o * Rx) * dY + (o * o + Rz * Rz) * dZ) / det;
}

double PolyEval(double x, int n, const double* coef) {
  double sum = 0.0;
  for (int p = 0; p <= n; ++p) sum += coef[p] * std::pow(x, p);
  return sum;
}

void MeridianArcCoef(double e2, double* c) { FillCoef(kMeridianArc, e2, c); }
void TmForwardCoef(double e2, double* c) { FillCoef(kTmForward, e2, c); }
void TmInverseCoef(double e2, double* c) { FillCoef(kTmInverse, e2, c); }

double MeridianArc(double phi, double e2) {
  double c[5];
  MeridianArcCoef(e2, c);
  return c[0] * phi + SineSeries(c, phi);
}

double LatitudeFromArc(double arc, double e2, double tol) {
  double c[5];
  MeridianArcCoef(e2, c);
  double phi = arc / c[0];
  for (int step = 0; step < XGeodMaxIterations; ++step) {
    if (!(std::fabs(c[0] * phi + SineSeries(c, phi) - arc) > tol)) break;
    phi = (arc - SineSeries(c, phi)) / c[0];
  }
  return phi;
}

double NormalRadius(double phi, double a, double e2) { return a / W(e2, phi); }

double ParallelRadiusRatio(double e2, double phi) { return std::cos(phi) / W(e2, phi); }

void GeographicToCartesianSinCos(double a, double e2, double sinLambda, double cosLambda,
                                 double sinPhi, double cosPhi, double h, double* X, double* Y,
                                 double* Z) {
  const double N = a / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
  *X = (N + h) * cosPhi * cosLambda;
  *Y = (N + h) * cosPhi * sinLambda;
  *Z = (N * (1.0 - e2) + h) * sinPhi;
}

void GeographicToCartesian(double a, double e2, double lambda, double phi, double h, double* X,
                           double* Y, double* Z) {
  GeographicToCartesianSinCos(a, e2, std::sin(lambda), std::cos(lambda), std::sin(phi),
                              std::cos(phi), h, X, Y, Z);
}

namespace {

// The latitude iteration of the geocentric conversions, carried on t = tan phi from the
// start t, for the point at distance Rp from the polar axis and height Z above the
// equator: phi = atan((Z / R') / (1 - a e2 cos phi / (R' W(phi)))), or with closeForm
// phi = atan(Z / R' + a e2 sin phi / (R' W(phi))). With r = sqrt(1 + (1 - e2) t^2),
// cos phi / W(phi) = 1 / r and sin phi / W(phi) = t / r. Only a start whose latitude
// exceeds tol is iterated; two successive latitudes differ by no more than tol exactly
// when (t1 - t0) / (1 + t0 t1) is no more than tan(tol).
double GeocentricTanLatitude(double Rp, double Z, double a, double e2, double tol, double t,
                             bool closeForm) {
  const double tanTol = TanSmall(tol);
  if (!(std::fabs(t) > tanTol)) return t;
  const double ratio = Z / Rp, k = a * e2 / Rp;
  for (int step = 0; step < XGeodMaxIterations; ++step) {
    const double r = std::sqrt(1.0 + (1.0 - e2) * t * t);
    // ratio / (1 - k / r) in one division.
    const double next = closeForm ? ratio + k * t / r : ratio * r / (r - k);
    const bool done = !(std::fabs(next - t) > tanTol * std::fabs(1.0 + t * next));
    t = next;
    if (done) break;
  }
  return t;
}

// h = R' / cos phi - a / W(phi), with cos phi and W(phi) from t = tan phi.
double GeocentricHeight(double Rp, double a, double e2, double t) {
  const double secant2 = 1.0 + t * t;
  if (std::isfinite(secant2))
    return Rp * std::sqrt(secant2) - a / std::sqrt(1.0 - e2 * t * t / secant2);
  const double p = std::atan(t);  // on the polar axis
  return Rp / std::cos(p) - a / W(e2, p);
}

}  // namespace

void CartesianToGeographicTan(double X, double Y, double Z, double a, double e2, double tol,
                              double* lambda, double* tanPhi, double* h) {
  *lambda = std::atan(Y / X);
  const double Rp = std::sqrt(X * X + Y * Y);
  const double R = std::sqrt(X * X + Y * Y + Z * Z);
  // The start Z / (R' (1 - a e2 / R)).
  const double t = GeocentricTanLatitude(Rp, Z, a, e2, tol, Z * R / (Rp * (R - a * e2)), false);
  *tanPhi = t;
  if (h) *h = GeocentricHeight(Rp, a, e2, t);
}

void CartesianToGeographic(double X, double Y, double Z, double a, double e2, double tol,
                           double* lambda, double* phi, double* h) {
  double t;
  CartesianToGeographicTan(X, Y, Z, a, e2, tol, lambda, &t, h);
  *phi = std::atan(t);
}

double IsometricLatitudeSinCos(double sinPhi, double cosPhi, double e2) {
  // ln tan(pi/4 + phi/2) is ln((1 + sin phi) / cos phi); the second term is
  // -(e/2) ln((1 + e sin phi) / (1 - e sin phi)).
  const double e = std::sqrt(e2);
  return std::log((1.0 + sinPhi) / cosPhi) - EccentricityTerm(e, e * sinPhi);
}

double IsometricLatitudeTan(double tanPhi, double e2) {
  const double secant = std::sqrt(1.0 + tanPhi * tanPhi);
  if (!std::isfinite(secant)) return IsometricLatitude(std::atan(tanPhi), e2);
  return IsometricLatitudeSinCos(tanPhi / secant, 1.0 / secant, e2);
}

double IsometricLatitude(double phi, double e2) {
  return IsometricLatitudeSinCos(std::sin(phi), std::cos(phi), e2);
}

void LatitudeFromIsometricSinCos(double L, double e2, double tol, double* sinPhi, double* cosPhi) {
  // Each step is phi = 2 atan(q) - pi/2 with q = ((1 + e sin phi) / (1 - e sin phi))^(e/2)
  // exp L, that is sin phi = (q^2 - 1) / (q^2 + 1) and cos phi = 2q / (q^2 + 1). The
  // steps are carried on the sine and cosine, and two successive latitudes differ by
  // no more than tol exactly when the sine of their difference, s1 c0 - s0 c1, is no
  // more than sin(tol).
  const double e = std::sqrt(e2);
  const double sinTol = SinSmall(tol);
  const double q0 = std::exp(L);
  double s, c;
  LatitudeOfQ(q0, &s, &c);  // the first value
  // The first value is compared with 100, a latitude that cannot occur: one correction
  // at least (a NaN ends at once). For the ellipsoids of the earth the eccentricity
  // term is below 0.007, and its exponential a short series.
  const bool small = e < 0.1;
  for (int step = 0; step < XGeodMaxIterations && !std::isnan(s); ++step) {
    const double t = EccentricityTerm(e, e * s);
    double sNext, cNext;
    LatitudeOfQ(small ? q0 * ExpSmall(t) : std::exp(L + t), &sNext, &cNext);
    const bool done = !(std::fabs(sNext * c - s * cNext) > sinTol);
    s = sNext;
    c = cNext;
    if (done) break;
  }
  *sinPhi = s;
  *cosPhi = c;
}

double LatitudeFromIsometric(double L, double e2, double tol) {
  double s, c;
  LatitudeFromIsometricSinCos(L, e2, tol, &s, &c);
  return std::atan2(s, c);
}

void ConformalLatitudeCoef(double e2, double* d) {
  // In powers of the third flattening n = (a - b) / (a + b) = e2 / (1 + sqrt(1 - e2))^2;
  // the first omitted terms are of n^7.
  const double b = std::sqrt(1.0 - e2);
  const double n = e2 / ((1.0 + b) * (1.0 + b));
  d[0] =
      n * (2.0 + n * (-2.0 / 3.0 +
                      n * (-2.0 + n * (116.0 / 45.0 + n * (26.0 / 45.0 + n * (-2854.0 / 675.0))))));
  d[1] = n * n *
         (7.0 / 3.0 +
          n * (-8.0 / 5.0 + n * (-227.0 / 45.0 + n * (2704.0 / 315.0 + n * (2323.0 / 945.0)))));
  d[2] = n * n * n *
         (56.0 / 15.0 + n * (-136.0 / 35.0 + n * (-1262.0 / 105.0 + n * (73814.0 / 2835.0))));
  d[3] = n * n * n * n * (4279.0 / 630.0 + n * (-332.0 / 35.0 + n * (-399572.0 / 14175.0)));
  d[4] = n * n * n * n * n * (4174.0 / 315.0 + n * (-144838.0 / 6237.0));
  d[5] = n * n * n * n * n * n * (601676.0 / 22275.0);
}

void LatitudeFromConformalSinCos(const double* d, double sinChi, double cosChi, double* sinPhi,
                                 double* cosPhi) {
  // The sum d1 sin w + ... + d6 sin 6w, w = 2chi, by Clenshaw's recurrence b_k = d_k +
  // 2 cos(w) b_(k+1) - b_(k+2), the sum b_1 sin(w); then chi plus that small angle.
  const double sinw = 2.0 * sinChi * cosChi;
  const double twoCosw = 2.0 * (cosChi - sinChi) * (cosChi + sinChi);
  double b2 = 0.0, b1 = d[5];
  for (int k = 4; k >= 0; --k) {
    const double b = d[k] + twoCosw * b1 - b2;
    b2 = b1;
    b1 = b;
  }
  double sd, cd;
  SinCosSmall(b1 * sinw, &sd, &cd);
  *sinPhi = sinChi * cd + cosChi * sd;
  *cosPhi = cosChi * cd - sinChi * sd;
}

void LambertTangentConstants(double a, double e2, double lambda0, double phi0, double k0, double X0,
                             double Y0, double* lambdaC, double* n, double* C, double* Xs,
                             double* Ys) {
  *lambdaC = lambda0;
  *n = std::sin(phi0);
  const double R0 = k0 * NormalRadius(phi0, a, e2) / std::tan(phi0);
  *C = R0 * std::exp(*n * IsometricLatitude(phi0, e2));
  *Xs = X0;
  *Ys = Y0 + R0;
}

void LambertSecantConstants(double a, double e2, double lambda0, double phi0, double phi1,
                            double phi2, double X0, double Y0, double* lambdaC, double* n,
                            double* C, double* Xs, double* Ys) {
  *lambdaC = lambda0;
  const double r1 = NormalRadius(phi1, a, e2) * std::cos(phi1);
  const double r2 = NormalRadius(phi2, a, e2) * std::cos(phi2);
  const double L1 = IsometricLatitude(phi1, e2);
  *n = std::log(r2 / r1) / (L1 - IsometricLatitude(phi2, e2));
  *C = r1 * std::exp(*n * L1) / *n;
  *Xs = X0;
  if (std::fabs(phi0 - XGeodHalfPi) < 1e-9)
    *Ys = Y0;
  else
    *Ys = Y0 + *C * std::exp(-*n * IsometricLatitude(phi0, e2));
}

void LambertForwardIsometric(double n, double C, double lambdaC, double Xs, double Ys,
                             double lambda, double L, double* X, double* Y) {
  const double R = C * std::exp(-n * L);
  const double theta = n * (lambda - lambdaC);
  *X = Xs + R * std::sin(theta);
  *Y = Ys - R * std::cos(theta);
}

void LambertForward(double e2, double n, double C, double lambdaC, double Xs, double Ys,
                    double lambda, double phi, double* X, double* Y) {
  LambertForwardIsometric(n, C, lambdaC, Xs, Ys, lambda, IsometricLatitude(phi, e2), X, Y);
}

void LambertInverseSinCos(double e2, double n, double C, double lambdaC, double tol, double Xs,
                          double Ys, double* lambda, double* sinPhi, double* cosPhi, double X,
                          double Y) {
  const double R = std::sqrt((X - Xs) * (X - Xs) + (Y - Ys) * (Y - Ys));
  const double gamma = std::atan((X - Xs) / (Ys - Y));
  *lambda = lambdaC + gamma / n;
  LatitudeFromIsometricSinCos(-std::log(std::fabs(R / C)) / n, e2, tol, sinPhi, cosPhi);
}

void LambertInverse(double e2, double n, double C, double lambdaC, double tol, double Xs, double Ys,
                    double* lambda, double* phi, double X, double Y) {
  double s, c;
  LambertInverseSinCos(e2, n, C, lambdaC, tol, Xs, Ys, lambda, &s, &c, X, Y);
  *phi = std::atan2(s, c);
}

void LambertScaleConvergence(double lambdaC, double phi, double a, double e2, double n, double C,
                             double lambda, double* gamma, double* k, double* q,
                             double* alteration) {
  const double Ncos = NormalRadius(phi, a, e2) * std::cos(phi);
  *gamma = n * (lambda - lambdaC);
  *k = n * C * std::exp(-n * IsometricLatitude(phi, e2)) / Ncos;
  *q = (std::sin(phi) - n) / (2.0 * *k * Ncos);
  *alteration = (*k - 1.0) * XGeodAlterationFactor;
}

bool NtfZoneConstants(int zone, double* n, double* C, double* Xs, double* Ys) {
  if (zone < 1 || zone > 5) return false;
  const double* z = kNtfZones[zone - 1];
  *n = z[0];
  *C = z[1];
  *Xs = z[2];
  *Ys = z[3];
  return true;
}

void TmConstants(double a, double e2, double lambda0, double phi0, double k0, double X0, double Y0,
                 double* lambdaC, double* n, double* Xs, double* Ys) {
  *lambdaC = lambda0;
  *n = k0 * a;
  *Xs = X0;
  *Ys = Y0 - *n * MeridianArc(phi0, e2);
}

void TmForwardWithCoef(const double* c, double lambdaC, double n, double Xs, double Ys, double e2,
                       double lambda, double phi, double* X, double* Y) {
  const double L = IsometricLatitude(phi, e2);
  const double dl = lambda - lambdaC;
  double shL, chL;
  SinhCosh(L, &shL, &chL);
  // Ls, the spherical isometric latitude of P = asin(sin dl / cosh L), is atanh of that
  // sine.
  const double Ls = SphereIsometricOfSine(std::sin(dl) / chL);
  const double Lambda = std::atan(shL / std::cos(dl));
  const Cplx S = ComplexSineSeries(c, {Lambda, Ls});
  *X = Xs + n * (c[0] * Ls + S.im);
  *Y = Ys + n * (c[0] * Lambda + S.re);
}

void TmForward(double lambdaC, double n, double Xs, double Ys, double e2, double lambda, double phi,
               double* X, double* Y) {
  double c[5];
  TmForwardCoef(e2, c);
  TmForwardWithCoef(c, lambdaC, n, Xs, Ys, e2, lambda, phi, X, Y);
}

void TmInverseSinCos(const double* c, const double* d, double n, double Xs, double Ys, double e2,
                     double* sinDl, double* cosDl, double* sinPhi, double* cosPhi, double X,
                     double Y, double tol) {
  const double scale = 1.0 / (n * c[0]);
  const Cplx zp = {(Y - Ys) * scale, (X - Xs) * scale};
  // The sine and cosine of Re z' and the exponential of Im z' give those of 2z' for the
  // series by the double-angle formulas, and those of P = Re z and L = Im z, which the
  // series moves by less than 0.01 in a zone, by the addition formulas.
  const double sr = std::sin(zp.re), cr = std::cos(zp.re), ex = std::exp(zp.im);
  const double ex2 = ex * ex, inv2 = 1.0 / ex2;
  const Cplx S = ComplexSineSeriesOf(c, 2.0 * sr * cr, (cr - sr) * (cr + sr), 0.5 * (ex2 - inv2),
                                     0.5 * (ex2 + inv2));
  // sP, cP, sL and cL are sin P, cos P, sinh L and cosh L times one common factor,
  // which the ratios below do not see: 1 in general, 2 exp L in the short forms, where
  // sinh L and cosh L become exp(2L) - 1 and exp(2L) + 1.
  double sP, cP, sL, cL;
  if (std::fabs(S.re) < 0.01 && std::fabs(S.im) < 0.01) {
    double sd, cd;
    SinCosSmall(S.re, &sd, &cd);
    const double exL = ex * ExpSmall(-S.im), twoExL = 2.0 * exL;
    sP = twoExL * (sr * cd - cr * sd);
    cP = twoExL * (cr * cd + sr * sd);
    sL = exL * exL - 1.0;
    cL = exL * exL + 1.0;
  } else {
    const double P = zp.re - S.re;
    sP = std::sin(P);
    cP = std::cos(P);
    SinhCosh(zp.im - S.im, &sL, &cL);
  }
  // lambda - lambdaC = atan(sinh L / cos P): its sine and cosine divide by the root of
  // sinh^2 L + cos^2 P, the sign making the cosine positive (the principal value). The
  // latitude chi on the sphere, asin(sin P / cosh L), has the cosine root / cosh L.
  const double root = std::sqrt(sL * sL + cP * cP);
  const double toDl = cP < 0.0 ? -1.0 / root : 1.0 / root;
  *sinDl = sL * toDl;
  *cosDl = cP * toDl;
  const double toChi = 1.0 / cL;
  const double sinChi = sP * toChi;
  if (d && e2 < kSeriesE2)
    LatitudeFromConformalSinCos(d, sinChi, root * toChi, sinPhi, cosPhi);
  else
    LatitudeFromIsometricSinCos(SphereIsometricOfSine(sinChi), e2, tol, sinPhi, cosPhi);
}

void TmInverse(double lambdaC, double n, double Xs, double Ys, double e2, double* lambda,
               double* phi, double X, double Y, double tol) {
  double c[5], sinDl, cosDl, sinPhi, cosPhi;
  TmInverseCoef(e2, c);
  TmInverseSinCos(c, nullptr, n, Xs, Ys, e2, &sinDl, &cosDl, &sinPhi, &cosPhi, X, Y, tol);
  *lambda = lambdaC + std::atan2(sinDl, cosDl);
  *phi = std::atan2(sinPhi, cosPhi);
}

void TmScaleConvergence(double lambda0, double phi, double e2, double k0, double lambda,
                        double* gamma, double* k) {
  const double cl = std::cos(phi) * (lambda - lambda0);
  const double m = cl * cl;
  const double t = std::tan(phi);
  const double t2 = t * t;
  const double cp = std::cos(phi);
  const double eta2 = e2 * cp * cp / (1.0 - e2);
  *gamma = (lambda - lambda0) * std::sin(phi) *
           (1.0 + m * (1.0 + 3.0 * eta2 + 2.0 * eta2 * eta2) / 3.0 + (2.0 - t2) * m * m / 15.0);
  *k = k0 * (1.0 + m * (1.0 + eta2) / 2.0 + m * m * (5.0 - 4.0 * t2) / 24.0);
}

namespace {

// The conformal sphere of the Gauss-Laborde types 1 to 3: phi0 on the sphere, C, c and
// the radius Rs; false, nothing written, for another type.
bool GaussLabordeSphere(int type, double a, double e2, double phiC, double k0, double tol,
                        double* phi0, double* C, double* c, double* Rs) {
  const double sC = std::sin(phiC);
  switch (type) {
    case 1: {
      const double cC = std::cos(phiC);
      *c = std::sqrt(1.0 + e2 * cC * cC * cC * cC / (1.0 - e2));
      *phi0 = std::asin(sC / *c);
      *C = IsometricLatitude(*phi0, 0.0) - *c * IsometricLatitude(phiC, e2);
      *Rs = k0 * a * std::sqrt(1.0 - e2) / (1.0 - e2 * sC * sC);
      return true;
    }
    case 2:
      *c = 1.0;
      *phi0 = phiC;
      *C = IsometricLatitude(phiC, 0.0) - IsometricLatitude(phiC, e2);
      *Rs = k0 * a / W(e2, phiC);
      return true;
    case 3:
      *c = 1.0;
      *phi0 = LatitudeFromIsometric(IsometricLatitude(phiC, e2), 0.0, tol);
      *C = 0.0;
      *Rs = k0 * a * std::cos(phiC) / (std::cos(*phi0) * W(e2, phiC));
      return true;
    default:
      return false;
  }
}

}  // namespace

void GaussLabordeConstants(int type, double a, double e2, double lambdaC, double phiC, double k0,
                           double X0, double Y0, double* lambdaCOut, double* phi0, double* C,
                           double* c, double* Rs, double* Xs, double* Ys, double tol) {
  if (!GaussLabordeSphere(type, a, e2, phiC, k0, tol, phi0, C, c, Rs)) return;
  *Ys = type == 1 ? Y0 - *Rs * *phi0 : Y0;
  *lambdaCOut = lambdaC;
  *Xs = X0;
}

void GaussLabordeForward(double C, double c, double Rs, double Xs, double Ys, double e2,
                         double lambdaC, double lambda, double phi, double* X, double* Y) {
  const double Lc = C + c * IsometricLatitude(phi, e2);
  const double Lambda = c * (lambda - lambdaC);
  *X = Xs + Rs * IsometricLatitude(std::asin(std::sin(Lambda) / std::cosh(Lc)), 0.0);
  *Y = Ys + Rs * std::atan(std::sinh(Lc) / std::cos(Lambda));
}

void GaussLabordeInverse(double C, double c, double Rs, double Xs, double Ys, double e2,
                         double lambdaC, double* lambda, double* phi, double X, double Y,
                         double tol) {
  const double u = (X - Xs) / Rs;
  const double v = (Y - Ys) / Rs;
  *lambda = lambdaC + std::atan(std::sinh(u) / std::cos(v)) / c;
  *phi = LatitudeFromIsometric(
      (IsometricLatitude(std::asin(std::sin(v) / std::cosh(u)), 0.0) - C) / c, e2, tol);
}

double AuthalicQ(double e2, double phi) {
  const double e = std::sqrt(e2);
  const double s = std::sin(phi);
  return (1.0 - e2) *
         (s / (1.0 - e2 * s * s) - std::log((1.0 - e * s) / (1.0 + e * s)) / (2.0 * e));
}

void LaeaConstants(double a, double e2, double phi0, double* qp, double* beta1, double* Rq,
                   double* D) {
  const double e = std::sqrt(e2);
  *qp = 1.0 - ((1.0 - e2) / (2.0 * e)) * std::log((1.0 - e) / (1.0 + e));
  *beta1 = std::asin(AuthalicQ(e2, phi0) / *qp);
  *Rq = a * std::sqrt(*qp / 2.0);
  *D = a * ParallelRadiusRatio(e2, phi0) / (*Rq * std::cos(*beta1));
}

void LaeaForward(double a, double e2, double lambda0, double phi0, double qp, double Rq,
                 double beta1, double D, double X0, double Y0, double lambda, double phi, double* X,
                 double* Y) {
  const double dl = lambda - lambda0;
  const double q = AuthalicQ(e2, phi);
  if (phi0 == XGeodHalfPi) {
    const double rho = a * std::sqrt(qp - q);
    *X = X0 + rho * std::sin(dl);
    *Y = Y0 - rho * std::cos(dl);
  } else if (phi0 == -XGeodHalfPi) {
    const double rho = a * std::sqrt(qp + q);
    *X = X0 + rho * std::sin(dl);
    *Y = Y0 + rho * std::cos(dl);
  } else {
    const double beta = std::asin(q / qp);
    const double B = Rq * std::sqrt(2.0 / (1.0 + std::sin(beta1) * std::sin(beta) +
                                           std::cos(beta1) * std::cos(beta) * std::cos(dl)));
    *X = X0 + B * D * std::cos(beta) * std::sin(dl);
    *Y = Y0 + (B / D) * (std::cos(beta1) * std::sin(beta) -
                         std::sin(beta1) * std::cos(beta) * std::cos(dl));
  }
}

void LaeaInverse(double a, double e2, double lambda0, double phi0, double qp, double Rq,
                 double beta1, double D, double X0, double Y0, double* lambda, double* phi,
                 double X, double Y) {
  const double x = X - X0;
  const double y = Y - Y0;
  double q;
  if (phi0 != XGeodHalfPi && phi0 != -XGeodHalfPi) {
    const double rho = std::sqrt((x / D) * (x / D) + (D * y) * (D * y));
    if (rho == 0.0) {
      *lambda = lambda0;
      *phi = phi0;
      return;
    }
    const double ce = 2.0 * std::asin(rho / (2.0 * Rq));
    q = qp * (std::cos(ce) * std::sin(beta1) + D * y * std::sin(ce) * std::cos(beta1) / rho);
    if (std::fabs(q) == std::fabs(qp))
      *lambda = lambda0;  // a pole: the formulas give no longitude
    else
      *lambda =
          lambda0 + std::atan2(x * std::sin(ce), D * rho * std::cos(beta1) * std::cos(ce) -
                                                     D * D * y * std::sin(beta1) * std::sin(ce));
  } else {
    const double rho = std::sqrt(x * x + y * y);
    if (phi0 == XGeodHalfPi) {
      *lambda = lambda0 + std::atan2(x, -y);
      q = qp - (rho / a) * (rho / a);
    } else {
      *lambda = lambda0 + std::atan2(x, y);
      q = (rho / a) * (rho / a) - qp;
    }
  }
  if (std::fabs(q) == std::fabs(qp)) {
    *phi = q > 0.0 ? XGeodHalfPi : -XGeodHalfPi;
    return;
  }
  double p = std::asin(q / 2.0);
  for (int iter = 0; iter < XGeodMaxIterations; ++iter) {
    const double s = std::sin(p);
    const double w = 1.0 - e2 * s * s;
    const double step = w * w / (2.0 * std::cos(p) * (1.0 - e2)) * (q - AuthalicQ(e2, p));
    p += step;
    if (!(std::fabs(step) > 1e-12)) break;
  }
  *phi = p;
}

//----------------------------------------------------------------------------------
// Further projections and geocentric tools
//----------------------------------------------------------------------------------

namespace {

// Point (lambda, phi) of the ellipsoid on the conformal sphere (C, c), as the unit
// vector of (c (lambda - lambda0), chi).
void ToConformalSphere(double C, double c, double e2, double lambda0, double lambda, double phi,
                       double tol, double v[3]) {
  const double chi = LatitudeFromIsometric(C + c * IsometricLatitude(phi, e2), 0.0, tol);
  SphericalToUnitVector(c * (lambda - lambda0), chi, &v[0], &v[1], &v[2]);
}

// The way back from the unit vector on the conformal sphere.
void FromConformalSphere(const double v[3], double C, double c, double e2, double lambda0,
                         double tol, double* lambda, double* phi) {
  double lambdaS, chi;
  CartesianToSpherical(v[0], v[1], v[2], &lambdaS, &chi);
  *lambda = lambda0 + lambdaS / c;
  *phi = LatitudeFromIsometric((IsometricLatitude(chi, 0.0) - C) / c, e2, tol);
}

void Rotate(char axis, double t, double v[3]) {
  RotateAxis(axis, t, v[0], v[1], v[2], &v[0], &v[1], &v[2]);
}

// One Newton step towards a parallel of scale 1 of the cone (n, C).
double UnitScaleStep(double a, double e2, double n, double C, double phi) {
  const double s = std::sin(phi), cp = std::cos(phi);
  const double w2 = 1.0 - e2 * s * s;
  const double k = C * n * std::exp(-n * IsometricLatitude(phi, e2)) * std::sqrt(w2) / (a * cp);
  return (1.0 - k) / (k * (s - n) / (cp * w2));
}

// Newton steps from `phi` until the step is no more than tol, one step at least.
double UnitScaleParallel(double a, double e2, double n, double C, double phi, double tol) {
  for (int iter = 0; iter < XGeodMaxIterations; ++iter) {
    const double step = UnitScaleStep(a, e2, n, C, phi);
    phi += step;
    if (!(std::fabs(step) > tol)) break;
  }
  return phi;
}

}  // namespace

void TmConstantsB(double a, double e2, double lambda0, double phi0, double k0, double X0, double Y0,
                  double* n, double* lambdaC, double* Xs, double* Ys) {
  TmConstants(a, e2, lambda0, phi0, k0, X0, Y0, lambdaC, n, Xs, Ys);
}

void CartesianToGeographicClosed(double X, double Y, double Z, double a, double e2, double* lambda,
                                 double* phi, double* h) {
  const double Rp = std::sqrt(X * X + Y * Y);
  const double R = std::sqrt(X * X + Y * Y + Z * Z);
  const double b = std::sqrt(1.0 - e2);  // b / a
  *lambda = 2.0 * std::atan(Y / (X + Rp));
  const double mu = std::atan((Z / Rp) * (b + a * e2 / R));
  const double sm = std::sin(mu), cm = std::cos(mu);
  *phi = std::atan((Z * b + a * e2 * sm * sm * sm) / ((Rp - a * e2 * cm * cm * cm) * b));
  *h = Rp * std::cos(*phi) + Z * std::sin(*phi) - a * W(e2, *phi);
}

void CartesianToTopocentric(double X0, double Y0, double Z0, double X, double Y, double Z, double a,
                            double e2, double* E, double* N, double* U) {
  double lambda0, phi0, h0;
  CartesianToGeographicClosed(X0, Y0, Z0, a, e2, &lambda0, &phi0, &h0);
  const double dX = X - X0, dY = Y - Y0, dZ = Z - Z0;
  const double sl = std::sin(lambda0), cl = std::cos(lambda0);
  const double sp = std::sin(phi0), cp = std::cos(phi0);
  *E = -sl * dX + cl * dY;
  *N = -sp * cl * dX - sp * sl * dY + cp * dZ;
  *U = cp * cl * dX + cp * sl * dY + sp * dZ;
}

namespace {

// CartesianToGeographicB and C: the start atan(Z / (R' (1 - e2))), then the iteration.
void CartesianFromEllipsoidStart(double X, double Y, double Z, double a, double e2, double tol,
                                 bool closeForm, double* lambda, double* phi, double* h) {
  *lambda = std::atan(Y / X);
  const double Rp = std::sqrt(X * X + Y * Y);
  const double t = GeocentricTanLatitude(Rp, Z, a, e2, tol, Z / (Rp * (1.0 - e2)), closeForm);
  *phi = std::atan(t);
  *h = GeocentricHeight(Rp, a, e2, t);
}

}  // namespace

void CartesianToGeographicB(double X, double Y, double Z, double a, double e2, double tol,
                            double* lambda, double* phi, double* h) {
  CartesianFromEllipsoidStart(X, Y, Z, a, e2, tol, false, lambda, phi, h);
}

void CartesianToGeographicC(double X, double Y, double Z, double a, double e2, double tol,
                            double* lambda, double* phi, double* h) {
  CartesianFromEllipsoidStart(X, Y, Z, a, e2, tol, true, lambda, phi, h);
}

void SphericalToUnitVector(double lambda, double phi, double* x, double* y, double* z) {
  const double cp = std::cos(phi);
  *x = std::cos(lambda) * cp;
  *y = std::sin(lambda) * cp;
  *z = std::sin(phi);
}

void CartesianToSpherical(double x, double y, double z, double* lambda, double* phi) {
  const double rho = std::sqrt(x * x + y * y);
  if (rho == 0.0) {
    *lambda = 0.0;
    *phi = z < 0.0 ? -XGeodHalfPi : XGeodHalfPi;
    return;
  }
  *lambda = 2.0 * std::atan(y / (x + rho));
  *phi = std::atan(z / rho);
}

void RotateAxis(char axis, double t, double x, double y, double z, double* xOut, double* yOut,
                double* zOut) {
  const double ct = std::cos(t), st = std::sin(t);
  double rx, ry, rz;
  switch (axis) {
    case 'X':
    case 'x':
      rx = x;
      ry = y * ct + z * st;
      rz = z * ct - y * st;
      break;
    case 'Y':
    case 'y':
      rx = x * ct - z * st;
      ry = y;
      rz = z * ct + x * st;
      break;
    case 'Z':
    case 'z':
      rx = x * ct + y * st;
      ry = y * ct - x * st;
      rz = z;
      break;
    default:
      return;
  }
  *xOut = rx;
  *yOut = ry;
  *zOut = rz;
}

void MercatorConstants(double a, double e2, double lambda0, double phi1, double k0, double X0,
                       double Y0, double* n, double* Xs, double* Ys) {
  *n = k0 * a * std::cos(phi1) / W(e2, phi1);
  *Xs = X0 - *n * lambda0;
  *Ys = Y0 - *n * IsometricLatitude(phi1, e2);
}

void MercatorForward(double n, double Xs, double Ys, double e2, double lambda, double phi,
                     double* X, double* Y) {
  *X = Xs + n * lambda;
  *Y = Ys + n * IsometricLatitude(phi, e2);
}

void MercatorInverse(double n, double Xs, double Ys, double e2, double* lambda, double* phi,
                     double X, double Y, double tol) {
  *lambda = (X - Xs) / n;
  *phi = LatitudeFromIsometric((Y - Ys) / n, e2, tol);
}

void BonneConstants(double a, double e2, double lambda0, double phi0, double k0, double X0,
                    double Y0, double* lambdaC, double* K, double* n, double* Xs, double* Ys) {
  *lambdaC = lambda0;
  *n = k0 * a;
  const double rho0 = *n / (std::tan(phi0) * W(e2, phi0));
  *K = rho0 + *n * MeridianArc(phi0, e2);
  *Xs = X0;
  *Ys = Y0 + rho0;
}

void BonneForward(double n, double Xs, double Ys, double e2, double K, double lambdaC,
                  double lambda, double phi, double* X, double* Y) {
  const double rho = K - n * MeridianArc(phi, e2);
  const double E = n * std::cos(phi) * (lambda - lambdaC) / (W(e2, phi) * rho);
  *X = Xs + rho * std::sin(E);
  *Y = Ys - rho * std::cos(E);
}

void BonneInverse(double n, double Xs, double Ys, double e2, double K, double lambdaC, double tol,
                  double* lambda, double* phi, double X, double Y) {
  // The radius takes the sign of K, so that a southern cone (K negative) gets both its
  // latitude from (K + |rho|) / n and its longitude on the right side of the meridian.
  const double rho = K >= 0.0 ? std::hypot(X - Xs, Y - Ys) : -std::hypot(X - Xs, Y - Ys);
  *phi = LatitudeFromArc((K - rho) / n, e2, tol);
  *lambda = lambdaC - rho * W(e2, *phi) * std::atan((X - Xs) / (Y - Ys)) / (n * std::cos(*phi));
}

void PolyconicForward(double a, double X0, double Y1, double e2, double lambda0, double lambda,
                      double phi, double* X, double* Y) {
  const double E = (lambda - lambda0) * std::sin(phi);
  const double T = std::tan(phi) * W(e2, phi);
  *X = X0 + a * std::sin(E) / T;
  *Y = Y1 + a * MeridianArc(phi, e2) + a * (1.0 - std::cos(E)) / T;
}

void PolyconicInverse(double a, double X0, double Y1, double e2, double lambda0, double* lambda,
                      double* phi, double X, double Y, double tol) {
  const double x = X - X0, y = Y - Y1;
  double p = y / a;
  for (int iter = 0; iter < XGeodMaxIterations; ++iter) {
    const double T = std::tan(p) * W(e2, p);
    const double w = x * T;
    const double A = std::sqrt(a * a - w * w);
    const double next = LatitudeFromArc((y - (a - A) / T) / a, e2, tol);
    const bool done = !(std::fabs(next - p) > tol);
    p = next;
    if (done) break;
  }
  const double w = x * std::tan(p) * W(e2, p);
  const double A = std::sqrt(a * a - w * w);
  *phi = p;
  *lambda = lambda0 + std::atan(w / A) / std::sin(p);
}

void LambertSecantToTangent(double a, double e2, double phi1, double phi2, double* phi0, double* k0,
                            double* n, double* C) {
  double lambdaC, Xs, Ys;
  LambertSecantConstants(a, e2, 0.0, phi1, phi1, phi2, 0.0, 0.0, &lambdaC, n, C, &Xs, &Ys);
  *phi0 = std::asin(*n);
  *k0 = std::tan(*phi0) * *C /
        (std::exp(*n * IsometricLatitude(*phi0, e2)) * NormalRadius(*phi0, a, e2));
}

void LambertUnitScaleParallels(double a, double e2, double phi0, double k0, double* phiS,
                               double* phiN, double* n, double* C, double tol) {
  double lambdaC, Xs, Ys;
  LambertTangentConstants(a, e2, 0.0, phi0, k0, 0.0, 0.0, &lambdaC, n, C, &Xs, &Ys);
  *phiS = UnitScaleParallel(a, e2, *n, *C, phi0 - 0.1, tol);
  *phiN = UnitScaleParallel(a, e2, *n, *C, phi0 + 0.1, tol);
}

void LambertUnitScaleParallelsB(double a, double e2, double n, double lambdaCIn, double Y0,
                                double XsIn, double Ys, double C, double tol, double* lambdaC,
                                double* phi0, double* phiS, double* phiN, double* Xs) {
  *lambdaC = lambdaCIn;
  *Xs = XsIn;
  *phi0 = Ys == Y0 ? XGeodHalfPi : LatitudeFromIsometric(std::log(C / (Ys - Y0)) / n, e2, tol);
  // Scale and W on the parallel of least scale, asin n; the start offset is the
  // second-order solution of k = 1 there.
  const double phiT = std::asin(n);
  const double w2 = 1.0 - e2 * n * n;
  const double k =
      n * C * std::exp(-n * IsometricLatitude(phiT, e2)) * std::sqrt(w2) / (a * std::cos(phiT));
  const double offset = std::sqrt(2.0 * w2 * (1.0 - k) / (k * (1.0 - e2)));
  *phiS = UnitScaleParallel(a, e2, n, C, phiT - offset, tol);
  *phiN = UnitScaleParallel(a, e2, n, C, phiT + offset, tol);
}

void GaussLabordeBitangent(double a, double e2, double lambdaCIn, double phiC, double k0,
                           double PIn, double QIn, double SIn, double* S, double* lambdaC,
                           double* phi0, double* C, double* c, double* Rs, double* P, double* Q) {
  GaussLabordeSphere(1, a, e2, phiC, k0, 0.0, phi0, C, c, Rs);
  *lambdaC = lambdaCIn;
  *S = SIn;
  *P = PIn;
  *Q = QIn;
}

void GaussLabordeConstants4(int type, double alpha, double a, double e2, double lambdaC,
                            double phiC, double k0, double X0, double Y0, double* lambdaCOut,
                            double* phi0, double* C, double tol, double* c, double* Rs, double* Xs,
                            double* Ys) {
  if (type == 4) {
    const double sC = std::sin(phiC), cC = std::cos(phiC);
    const double cs = std::sqrt(1.0 + e2 * cC * cC * cC * cC / (1.0 - e2));
    const double R1 = a * cs * std::sqrt(1.0 - e2) / (1.0 - e2 * sC * sC);
    const double Nc = NormalRadius(phiC, a, e2) * cC;
    *phi0 = 0.0;
    *c = cs;
    *Rs = k0 * a * std::sqrt(1.0 - e2) / (1.0 - e2 * sC * sC);
    *C = std::log((R1 + std::sqrt(R1 * R1 - Nc * Nc)) / Nc) - cs * IsometricLatitude(phiC, e2);
    *lambdaCOut = lambdaC - std::asin(std::tan(alpha) * R1 / NormalRadius(phiC, a, e2)) / cs;
  } else {
    if (!GaussLabordeSphere(type, a, e2, phiC, k0, tol, phi0, C, c, Rs)) return;
    *lambdaCOut = lambdaC;
  }
  *Xs = X0;
  *Ys = Y0;
}

void GaussLabordeConstants5(int type, double a, double e2, double lambdaC, double phiC, double k0,
                            double X0, double Y0, double* lambdaCOut, double* phi0, double* C,
                            double* c, double* Rs, double* Xs, double* Ys, double tol) {
  if (type == 4 || type == 5) {
    const double e = std::sqrt(e2);
    *c = 1.0;
    *phi0 = type == 4 ? XGeodHalfPi : -XGeodHalfPi;
    *C = 0.0;
    *Rs = k0 * a * std::pow((1.0 - e) / (1.0 + e), e / 2.0) / std::sqrt(1.0 - e2);
  } else if (!GaussLabordeSphere(type, a, e2, phiC, k0, tol, phi0, C, c, Rs)) {
    return;
  }
  *lambdaCOut = lambdaC;
  *Xs = X0;
  *Ys = Y0;
}

void PolarStereoForward(double e2, double lambda0, double R, double X0, double Y0, double lambda,
                        double phi, double tol, double* X, double* Y) {
  const double chi = LatitudeFromIsometric(IsometricLatitude(phi, e2), 0.0, tol);
  const double t = std::cos(chi) / (1.0 - std::sin(chi));
  *X = X0 + 2.0 * R * t * std::sin(lambda - lambda0);
  *Y = Y0 + 2.0 * R * t * std::cos(lambda - lambda0);
}

void PolarStereoInverse(double e2, double lambda0, double R, double X0, double Y0, double X,
                        double Y, double tol, double* lambda, double* phi) {
  const double dx = X - X0, dy = Y - Y0;
  const double rho = std::hypot(dx, dy);
  if (rho < tol) {  // the pole
    *lambda = lambda0;
    *phi = -XGeodHalfPi;
    return;
  }
  // t = cos chi / (1 - sin chi) is exp of the isometric latitude of chi on the sphere,
  // which is that of phi on the ellipsoid.
  *lambda = lambda0 + std::atan2(dx, dy);
  *phi = LatitudeFromIsometric(std::log(rho / (2.0 * R)), e2, tol);
}

void ObliqueStereoForward(double C, double c, double R, double X0, double Y0, double e2,
                          double lambda0, double phi0, double tol, double lambda, double phi,
                          double* X, double* Y) {
  double v[3];
  ToConformalSphere(C, c, e2, lambda0, lambda, phi, tol, v);
  Rotate('y', XGeodHalfPi - phi0, v);
  *X = X0 + 2.0 * R * v[1] / (1.0 + v[2]);
  *Y = Y0 - 2.0 * R * v[0] / (1.0 + v[2]);
}

void ObliqueStereoInverse(double c, double R, double X0, double Y0, double e2, double C,
                          double lambda0, double phi0, double tol, double* lambda, double* phi,
                          double X, double Y) {
  const double rho = std::hypot(X - X0, Y - Y0);
  // The longitude on the rotated sphere, 2 atan((X - X0) / (rho + Y0 - Y)) in its
  // half-angle form, is taken as the two-argument arc tangent, which stays defined due
  // north of the centre and at the centre itself.
  const double lambdaR = std::atan2(X - X0, Y0 - Y);
  const double phiR = XGeodHalfPi - 2.0 * std::atan(rho / (2.0 * R));
  double v[3];
  SphericalToUnitVector(lambdaR, phiR, &v[0], &v[1], &v[2]);
  Rotate('y', -(XGeodHalfPi - phi0), v);
  FromConformalSphere(v, C, c, e2, lambda0, tol, lambda, phi);
}

void ObliqueStereoScaleConvergence(double a, double lambda, double phi, double e2, double C,
                                   double c, double R, double lambda0, double phi0, double* gamma,
                                   double* k, double* alteration, double tol) {
  const double chi = LatitudeFromIsometric(C + c * IsometricLatitude(phi, e2), 0.0, tol);
  const double l = c * (lambda - lambda0);
  // The point and the northward direction of its meridian, on the rotated sphere.
  double v[3], m[3] = {-std::cos(l) * std::sin(chi), -std::sin(l) * std::sin(chi), std::cos(chi)};
  SphericalToUnitVector(l, chi, &v[0], &v[1], &v[2]);
  Rotate('y', XGeodHalfPi - phi0, v);
  Rotate('y', XGeodHalfPi - phi0, m);
  // Differential of X = 2R y' / (1 + z'), Y = -2R x' / (1 + z') along the meridian.
  const double d = 1.0 + v[2];
  const double dX = (m[1] * d - v[1] * m[2]) / (d * d);
  const double dY = -(m[0] * d - v[0] * m[2]) / (d * d);
  *gamma = std::atan2(-dX, dY);
  *k = 2.0 * R * c * std::cos(chi) * W(e2, phi) / (a * std::cos(phi) * d);
  *alteration = (*k - 1.0) * XGeodAlterationFactor;
}

void ObliqueMercatorForward(double alpha, double C, double c, double R, double X0, double Y0,
                            double e2, double lambda0, double phi0, double lambda, double phi,
                            double* X, double* Y, double tol) {
  double v[3];
  ToConformalSphere(C, c, e2, lambda0, lambda, phi, tol, v);
  Rotate('y', -phi0, v);
  Rotate('x', XGeodHalfPi - alpha, v);
  double lambdaR, phiR;
  CartesianToSpherical(v[0], v[1], v[2], &lambdaR, &phiR);
  double x, y, z;
  RotateAxis('z', alpha - XGeodHalfPi, R * lambdaR, R * IsometricLatitude(phiR, 0.0), 0.0, &x, &y,
             &z);
  *X = X0 + x;
  *Y = Y0 + y;
}

void ObliqueMercatorInverse(double alpha, double c, double R, double X0, double Y0, double e2,
                            double C, double lambda0, double phi0, double* lambda, double* phi,
                            double X, double Y, double tol) {
  double u, w, z;
  RotateAxis('z', XGeodHalfPi - alpha, X - X0, Y - Y0, 0.0, &u, &w, &z);
  double v[3];
  SphericalToUnitVector(u / R, LatitudeFromIsometric(w / R, 0.0, tol), &v[0], &v[1], &v[2]);
  Rotate('x', alpha - XGeodHalfPi, v);
  Rotate('y', phi0, v);
  FromConformalSphere(v, C, c, e2, lambda0, tol, lambda, phi);
}

namespace {

// Cubic term of the Laborde projection for the azimuth alpha.
std::complex<double> LabordeG(double alpha) {
  return {(1.0 - std::cos(2.0 * alpha)) / 12.0, std::sin(2.0 * alpha) / 12.0};
}

}  // namespace

void LabordeForward(double alpha, double C, double c, double R, double X0, double Y0, double e2,
                    double lambda0, double phi0, double lambda, double phi, double* X, double* Y,
                    double tol) {
  double v[3];
  ToConformalSphere(C, c, e2, lambda0, lambda, phi, tol, v);
  Rotate('y', -phi0, v);
  Rotate('x', -XGeodHalfPi, v);
  double lambdaR, phiR;
  CartesianToSpherical(v[0], v[1], v[2], &lambdaR, &phiR);
  const std::complex<double> H(-lambdaR, IsometricLatitude(phiR, 0.0));
  const std::complex<double> Z = H + LabordeG(alpha) * H * H * H;
  *X = X0 + R * Z.imag();
  *Y = Y0 + R * Z.real();
}

void LabordeInverse(double alpha, double c, double R, double X0, double Y0, double e2, double C,
                    double lambda0, double phi0, double* lambda, double* phi, double X, double Y,
                    double tol) {
  const std::complex<double> G = LabordeG(alpha);
  const std::complex<double> Z((Y - Y0) / R, (X - X0) / R);
  // Newton steps on H + G H^3 = Z, from the first-order solution Z / (1 + G Z^2), until
  // the residual is no more than tol.
  std::complex<double> H = Z / (1.0 + G * Z * Z);
  for (int iter = 0; iter < XGeodMaxIterations; ++iter) {
    if (!(std::norm(Z - H - G * H * H * H) > tol * tol)) break;
    H = (Z + 2.0 * G * H * H * H) / (1.0 + 3.0 * G * H * H);
  }
  double v[3];
  SphericalToUnitVector(-H.real(), LatitudeFromIsometric(H.imag(), 0.0, tol), &v[0], &v[1], &v[2]);
  Rotate('x', XGeodHalfPi, v);
  Rotate('y', phi0, v);
  FromConformalSphere(v, C, c, e2, lambda0, tol, lambda, phi);
}
