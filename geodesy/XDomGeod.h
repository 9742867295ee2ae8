// Converter of the overseas territories (codes 51 to 93): between a territory's
// historical datum and its modern global datum, and between either of them and
// geographic coordinates (code 0, on the modern datum). Every accepted pair runs on one
// of thirteen parameter sets, each an old side (ellipsoid and projection), a new side
// and the seven-parameter similarity from old to new geocentric coordinates.
#pragma once

#include "XGeodConverter.h"

class XDomGeod : public XGeodConverter {
 public:
  XDomGeod() = default;
  ~XDomGeod() override = default;

  // True when the pair is one of the territory pairs; the pair's set is then loaded.
  // A refused pair leaves the converter unusable until the next accepted pair.
  bool SetProjection(int from, int to) override;
  // Geographic in degrees, projected in metres. False, both outputs -1e38, when no
  // accepted pair is held.
  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  // Same with geographic coordinates in radians.
  bool ConvertRad(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  // UTM alteration in centimetres per kilometre at a projected point of code 54, 63,
  // 72, 82 or 93; 0 for every other code. Leaves the converter set to (code, 0).
  double ScaleError(int code, double x, double y) override;

  // Parameter set (1 to 13) of a pair, 0 when the pair is refused.
  static int SetOfPair(int from, int to);
  // Row (1, 2 or 3) of the RRAF to RGAF09 similarities that serves a latitude in
  // radians.
  static int Set7Row(double phi);
  // The set loaded by the last accepted pair, 0 when none is usable.
  int Set() const { return m_Set; }

  // One side of a set: ellipsoid, projection and its derived constants.
  struct Side {
    double A = 0.0, E2 = 0.0;
    double X0 = 0.0, Y0 = 0.0, Lambda0 = 0.0, Phi0 = 0.0, K0 = 0.0;
    // n (c for Gauss-Laborde), Rs, C, lambdaC, phi0 of the sphere, Xs, Ys.
    double N = 0.0, Rs = 0.0, C = 0.0, LambdaC = 0.0, PhiS = 0.0, Xs = 0.0, Ys = 0.0;
    bool GaussLaborde = false;
    // Series coefficients of the transverse Mercator and of the latitude from the
    // conformal latitude, and the sine and cosine of lambdaC, computed once per pair.
    double FwdCoef[5] = {}, InvCoef[5] = {}, ConfCoef[6] = {};
    double SinLambdaC = 0.0, CosLambdaC = 1.0;
  };

  // The two sides of the loaded set.
  const Side& OldSide() const { return m_Old; }
  const Side& NewSide() const { return m_New; }

 private:
  // A geographic point as the sines and cosines of its longitude and latitude, the
  // form in which the inverse projections hand it to the geocentric conversion.
  struct Geo {
    double SinLambda, CosLambda, SinPhi, CosPhi;
  };
  static Geo FromAngles(double lambda, double phi);
  // The inverse transverse Mercator of a side; the longitude itself too when asked.
  Geo TmToGeo(const Side& s, double x, double y, double* lambda = nullptr) const;
  void GeoToTm(const Side& s, double lambda, double phi, double* x, double* y) const;
  Geo GaussLabordeToGeo(double x, double y) const;
  // Geographic on one side to geographic on the other through geocentric coordinates.
  void Shift(const Side& from, const Side& to, const XGeodSimilarity& sim, bool inverse,
             const Geo& g, double h, double* lambdaOut, double* phiOut) const;
  bool Route(double x, double y, double* xOut, double* yOut, double z);

  int m_Set = 0;
  Side m_Old, m_New;
  XGeodSimilarity m_Sim, m_Reverse;
};
