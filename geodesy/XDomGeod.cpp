/*
 * Converts coordinates between old and new geodetic systems of French overseas territories, as
 * projected metres or as longitude and latitude. SetProjection must come first: it finds the
 * parameter set of the pair and derives the constants of its old and new sides. ConvertRad then
 * has Route undo the source projection, shift the point between ellipsoids through cartesian
 * coordinates with a seven-parameter similarity, and project it on the target side; new-system
 * pairs with geographic coordinates need no shift. Route and ScaleError change the object's state,
 * so one instance must not serve several threads at once.
 */
#include "XDomGeod.h"

#include <cmath>

#include "XBase.h"
#include "XGeodesyFast.h"

namespace {

constexpr double kTol = 1e-9;
// Tolerance of the Gauss-Laborde set-up of Reunion.
constexpr double kGaussLabordeTol = 1e-11;

struct Ellipsoid {
  // Semi-major axis in metres and squared first eccentricity.
  double a, e2;
};
constexpr Ellipsoid kIntl = {6378388.0, 0.006722670022};
constexpr Ellipsoid kClarke1866 = {6378206.4, 0.006768657997};
constexpr Ellipsoid kGrs80 = {6378137.0, 0.0066943800229};

// Central meridians of the UTM zones, radians.
constexpr double kZone20 = -1.0995574287564276;
constexpr double kZone21 = -0.9948376736367678;
constexpr double kZone22 = -0.890117918517108;
constexpr double kZone38 = 0.7853981633974483;
constexpr double kZone40 = 0.9948376736367678;

// A projection: UTM of a central meridian, north or south, or the Gauss-Laborde of
// Reunion (type 1 sphere, 55 degrees 32 minutes east, 21 degrees 7 minutes south).
struct Projection {
  // When this is set, MakeSide takes the Gauss-Laborde branch and does not read south.
  bool gaussLaborde;
  double lambda0;
  bool south;
};
constexpr Projection Utm(double lambda0, bool south = false) { return {false, lambda0, south}; }
constexpr Projection kReunionGaussLaborde = {true, 0.9692395112741843, true};
constexpr double kReunionPhiC = -0.36855536037946923;

// Similarity as published: metres, scale change, rotations in seconds of arc.
struct Published {
  // D is a plain ratio and not parts per million: 1.382265e-05 stands for about 13.8 ppm.
  double Tx, Ty, Tz, D, Rx, Ry, Rz;
};

// One row ties an old system to a new one; similarity goes from old to new, and the opposite way
// is normally its inverse.
struct ParameterSet {
  Ellipsoid oldEllipsoid;
  Projection oldProjection;
  Projection newProjection;  // always on GRS 1980
  Published similarity;
  Published reverse;  // new to old; set 10 only
};

constexpr Published kNone = {0, 0, 0, 0, 0, 0, 0};

// The thirteen sets. The new side of sets 1, 3 and 5 is RRAF, that of 2, 4 and 6 is
// RGAF09; set 7 (RRAF to RGAF09) holds the second row of its latitude table.
const ParameterSet kSets[13] = {
    // 1 Fort Desaix
    {kIntl,
     Utm(kZone20),
     Utm(kZone20),
     {126.926, 547.939, 130.409, 1.382265e-05, -2.7867, 5.16124, -0.85844},
     kNone},
    // 2 Fort Desaix
    {kIntl,
     Utm(kZone20),
     Utm(kZone20),
     {127.744, 547.069, 118.359, 1.41012e-05, -3.1116, 4.9509, -0.8837},
     kNone},
    // 3 Sainte Anne
    {kIntl,
     Utm(kZone20),
     Utm(kZone20),
     {-472.29, -5.63, -304.12, 1.8984e-06, 0.4362, -0.8374, 0.2563},
     kNone},
    // 4 Sainte Anne
    {kIntl,
     Utm(kZone20),
     Utm(kZone20),
     {-471.06, -3.212, -305.843, 2.1353e-06, 0.4752, -0.9978, 0.2068},
     kNone},
    // 5 Fort Marigot
    {kIntl, Utm(kZone20), Utm(kZone20), {136.596, 248.148, -429.789, 0, 0, 0, 0}, kNone},
    // 6 Fort Marigot
    {kIntl,
     Utm(kZone20),
     Utm(kZone20),
     {151.613, 253.832, -429.084, -3.971e-07, -0.0506, 0.0958, -0.5974},
     kNone},
    // 7 RRAF to RGAF09
    {kGrs80,
     Utm(kZone20),
     Utm(kZone20),
     {1.2239, 2.4156, -1.7598, 2.387e-07, 0.038, -0.16101, -0.04925},
     kNone},
    // 8 CSG1967 UTM 22
    {kIntl,
     Utm(kZone22),
     Utm(kZone22),
     {-193.066, 236.993, 105.447, 1.5649e-06, 0.4814, -0.8074, 0.1276},
     kNone},
    // 9 CSG1967 UTM 21 to RGFG95 UTM 22
    {kIntl,
     Utm(kZone21),
     Utm(kZone22),
     {-193.066, 236.993, 105.447, 1.5649e-06, 0.4814, -0.8074, 0.1276},
     kNone},
    // 10 Piton des Neiges, with its own reverse similarity
    {kIntl,
     kReunionGaussLaborde,
     Utm(kZone40, true),
     {789.524, -626.486, -89.904, -3.23241e-05, 0.6006, 76.7946, -10.5788},
     {-789.99, 627.333, 89.685, 3.22083e-05, -0.6072, -76.8019, 10.568}},
    // 11 Saint Pierre et Miquelon 1950
    {kClarke1866,
     Utm(kZone21),
     Utm(kZone21),
     {-95.593, 573.763, 173.442, 4.26265e-05, -0.9602, 1.251, -1.3918},
     kNone},
    // 12 Combani 1950
    {kIntl,
     Utm(kZone38, true),
     Utm(kZone38, true),
     {-599.928, -275.552, -195.665, 4.92814e-05, -0.0835, -0.4715, 0.0602},
     kNone},
    // 13 Cadastre 1997
    {kIntl,
     Utm(kZone38, true),
     Utm(kZone38, true),
     {-381.788, -57.501, -256.673, 0, 0, 0, 0},
     kNone}};

// The three RRAF to RGAF09 similarities of set 7, chosen by latitude.
const Published kSet7Rows[3] = {{0.7696, -0.8692, -12.0631, 2.529e-07, -0.32511, -0.21041, -0.0239},
                                {1.2239, 2.4156, -1.7598, 2.387e-07, 0.038, -0.16101, -0.04925},
                                {14.6642, 5.2493, 0.1981, -4.067e-07, -0.06838, 0.09141, -0.58131}};

// Accepted pairs and their sets.
struct Pair {
  // Sets count from 1, which leaves 0 free to mean that the pair is not accepted.
  int from, to, set;
};
// Code 0 stands for longitude and latitude in the new system. Each direction has its own entry.
// From 0 to a new code only the new side is used, so one set with the right projection is enough:
// 0 to 55 can use set 1, whose new side is the same UTM zone on GRS 1980.
const Pair kPairs[] = {
    {0, 51, 1},   {0, 54, 1},  {0, 55, 1},   {0, 52, 3},  {0, 53, 5},   {0, 61, 9},
    {0, 62, 8},   {0, 63, 8},  {0, 71, 10},  {0, 72, 10}, {0, 81, 11},  {0, 82, 11},
    {0, 91, 12},  {0, 93, 12}, {0, 92, 13},  {51, 0, 1},  {51, 54, 1},  {51, 55, 2},
    {52, 0, 3},   {52, 54, 3}, {52, 55, 4},  {53, 0, 5},  {53, 54, 5},  {53, 55, 6},
    {54, 0, 1},   {54, 51, 1}, {54, 52, 3},  {54, 53, 5}, {54, 55, 7},  {55, 0, 2},
    {55, 51, 2},  {55, 52, 4}, {55, 53, 6},  {55, 54, 7}, {61, 0, 9},   {61, 63, 9},
    {62, 0, 8},   {62, 63, 8}, {63, 0, 8},   {63, 62, 8}, {63, 61, 9},  {71, 0, 10},
    {71, 72, 10}, {72, 0, 10}, {72, 71, 10}, {81, 0, 11}, {81, 82, 11}, {82, 0, 11},
    {82, 81, 11}, {91, 0, 12}, {91, 93, 12}, {92, 0, 13}, {92, 93, 13}, {93, 0, 12},
    {93, 91, 12}, {93, 92, 13}};

// Codes whose coordinates are UTM on the old side. 71 is left out because it is Gauss-Laborde, and
// Route gives it branches of its own.
bool IsOld(int code) {
  return code == 51 || code == 52 || code == 53 || code == 61 || code == 62 || code == 81 ||
         code == 91 || code == 92;
}
// Codes that are UTM on GRS 1980. 54 belongs here, yet in set 7 it takes the old side, which Route
// handles before it asks this function.
bool IsNew(int code) {
  return code == 54 || code == 55 || code == 63 || code == 72 || code == 82 || code == 93;
}

XGeodSimilarity ToRadians(const Published& p) {
  // 180 degrees hold 648000 seconds of arc. A rotation of 5.16124 seconds becomes about 2.502e-05
  // radians; translations and D pass unchanged.
  const double second = XGEO_PI / 648000.0;
  XGeodSimilarity s;
  s.Tx = p.Tx;
  s.Ty = p.Ty;
  s.Tz = p.Tz;
  s.D = p.D;
  s.Rx = p.Rx * second;
  s.Ry = p.Ry * second;
  s.Rz = p.Rz * second;
  return s;
}

// The side is reset first so that nothing of the previous set remains. The Gauss-Laborde branch
// returns before the transverse Mercator series are filled, so such a side must not be given to
// TmToGeo or GeoToTm.
void MakeSide(const Ellipsoid& e, const Projection& p, XDomGeod::Side* s) {
  *s = XDomGeod::Side();
  s->A = e.a;
  s->E2 = e.e2;
  s->GaussLaborde = p.gaussLaborde;
  if (p.gaussLaborde) {
    s->X0 = 160000.0;
    s->Y0 = 50000.0;
    s->Lambda0 = p.lambda0;
    s->Phi0 = kReunionPhiC;
    s->K0 = 1.0;
    GaussLabordeConstants(1, s->A, s->E2, s->Lambda0, s->Phi0, s->K0, s->X0, s->Y0, &s->LambdaC,
                          &s->PhiS, &s->C, &s->N, &s->Rs, &s->Xs, &s->Ys, kGaussLabordeTol);
    return;
  }
  // The usual UTM constants: 500 km of false easting, 10000 km of false northing in the south so
  // that northings stay positive, and a scale of 0.9996 on the central meridian.
  s->X0 = 500000.0;
  s->Y0 = p.south ? 10000000.0 : 0.0;
  s->Lambda0 = p.lambda0;
  s->Phi0 = 0.0;
  s->K0 = 0.9996;
  TmConstants(s->A, s->E2, s->Lambda0, s->Phi0, s->K0, s->X0, s->Y0, &s->LambdaC, &s->N, &s->Xs,
              &s->Ys);
  // The series depend on the eccentricity alone and are computed once here, so that converting a
  // point only has to evaluate them.
  TmForwardCoef(s->E2, s->FwdCoef);
  TmInverseCoef(s->E2, s->InvCoef);
  ConformalLatitudeCoef(s->E2, s->ConfCoef);
  s->SinLambdaC = std::sin(s->LambdaC);
  s->CosLambdaC = std::cos(s->LambdaC);
}

}  // namespace

int XDomGeod::SetOfPair(int from, int to) {
  for (const Pair& p : kPairs)
    if (p.from == from && p.to == to) return p.set;
  return 0;
}

// Takes a latitude in radians. The bands are about 14.274 to 15.001 degrees for row 1, 15.824 to
// 16.601 for row 2 and from 17.824 upwards for row 3. Anything else, including the gaps, gets row
// 2: 14.6 degrees gives 1, 15.4 gives 2 and 18 gives 3. Rows count from 1, hence the - 1 in Route.
int XDomGeod::Set7Row(double phi) {
  if (phi >= 0.2491282974296706 && phi <= 0.26181684109166936) return 1;
  if (phi >= 0.2761809008355827 && phi <= 0.2897421091235786) return 2;
  if (phi >= 0.3110874858754693) return 3;
  return 2;
}

bool XDomGeod::SetProjection(int from, int to) {
  XGeodConverter::SetProjection(from, to);
  // A refused pair leaves m_Set at 0, so ConvertRad fails until a valid pair is set, and that next
  // pair derives its sides afresh.
  const int loaded = m_Set;
  m_Set = SetOfPair(from, to);
  if (m_Set == 0) return false;
  const ParameterSet& set = kSets[m_Set - 1];
  // The sides depend on the set alone, so that a caller setting the pair before each
  // point (XGeoPref) derives their constants once.
  if (m_Set != loaded) {
    MakeSide(set.oldEllipsoid, set.oldProjection, &m_Old);
    MakeSide(kGrs80, set.newProjection, &m_New);
  }
  // The similarities are reloaded even when the set is the same, because Route replaces m_Sim
  // while converting between 54 and 55.
  m_Sim = ToRadians(set.similarity);
  m_Reverse = ToRadians(set.reverse);
  return true;
}

XDomGeod::Geo XDomGeod::FromAngles(double lambda, double phi) {
  return {std::sin(lambda), std::cos(lambda), std::sin(phi), std::cos(phi)};
}

// The inverse projection yields sines and cosines, which Shift uses directly without going through
// the angles. The longitude itself is computed only when the caller passes a pointer for it; a
// caller needing the latitude takes atan2 of its sine and cosine.
XDomGeod::Geo XDomGeod::TmToGeo(const Side& s, double x, double y, double* lambda) const {
  double sinDl, cosDl;
  Geo g;
  TmInverseSinCos(s.InvCoef, s.ConfCoef, s.N, s.Xs, s.Ys, s.E2, &sinDl, &cosDl, &g.SinPhi,
                  &g.CosPhi, x, y, kTol);
  // lambdaC + (lambda - lambdaC) by the addition formulas.
  g.SinLambda = s.SinLambdaC * cosDl + s.CosLambdaC * sinDl;
  g.CosLambda = s.CosLambdaC * cosDl - s.SinLambdaC * sinDl;
  // sinDl and cosDl belong to the difference from the central meridian, and atan recovers it for
  // points less than 90 degrees away.
  if (lambda != nullptr) *lambda = s.LambdaC + std::atan(sinDl / cosDl);
  return g;
}

void XDomGeod::GeoToTm(const Side& s, double lambda, double phi, double* x, double* y) const {
  TmForwardWithCoef(s.FwdCoef, s.LambdaC, s.N, s.Xs, s.Ys, s.E2, lambda, phi, x, y);
}

// Reads m_Old directly because set 10 is the only Gauss-Laborde one and has it on the old side.
XDomGeod::Geo XDomGeod::GaussLabordeToGeo(double x, double y) const {
  double lambda, phi;
  GaussLabordeInverse(m_Old.C, m_Old.N, m_Old.Rs, m_Old.Xs, m_Old.Ys, m_Old.E2, m_Old.LambdaC,
                      &lambda, &phi, x, y, kTol);
  return FromAngles(lambda, phi);
}

// sim is applied as given or, with inverse, undone; from and to must match that direction, since
// they supply the ellipsoids for entering and leaving cartesian space. The height h is in metres
// above the from ellipsoid and only places the starting cartesian point.
void XDomGeod::Shift(const Side& from, const Side& to, const XGeodSimilarity& sim, bool inverse,
                     const Geo& g, double h, double* lambdaOut, double* phiOut) const {
  double X, Y, Z, Xs, Ys, Zs, tanPhi;
  GeographicToCartesianSinCos(from.A, from.E2, g.SinLambda, g.CosLambda, g.SinPhi, g.CosPhi, h, &X,
                              &Y, &Z);
  if (inverse)
    Helmert7Inverse(sim.Tx, sim.Ty, sim.Tz, sim.D, sim.Rx, sim.Ry, sim.Rz, X, Y, Z, &Xs, &Ys, &Zs);
  else
    Helmert7(sim.Tx, sim.Ty, sim.Tz, sim.D, sim.Rx, sim.Ry, sim.Rz, X, Y, Z, &Xs, &Ys, &Zs);
  // The height on the way is dropped.
  CartesianToGeographicTan(Xs, Ys, Zs, to.A, to.E2, kTol, lambdaOut, &tanPhi);
  *phiOut = std::atan(tanPhi);
}

// The routes are chosen by the target code first, and by the source when the target
// is 0; SetProjection has refused every pair outside the table.
bool XDomGeod::Route(double x, double y, double* xOut, double* yOut, double z) {
  // The order of the tests matters. 54 and 55 are both new codes, so without the first two
  // branches 54 to 55 would use the middle row of set 7 at every latitude, and 55 to 54 would be
  // shifted from old to new.
  const int in = ProjIn, out = ProjOut;
  double lambda, phi;
  if (in == 54 && out == 55) {  // RRAF to RGAF09, similarity by latitude
    const Geo g = TmToGeo(m_Old, x, y);
    m_Sim = ToRadians(kSet7Rows[Set7Row(std::atan2(g.SinPhi, g.CosPhi)) - 1]);
    Shift(m_Old, m_New, m_Sim, false, g, z, &lambda, &phi);
    GeoToTm(m_New, lambda, phi, xOut, yOut);
  } else if (in == 55 && out == 54) {
    // In set 7 the new side holds RGAF09 and the old side RRAF. The row comes from the latitude in
    // the starting system, then its similarity is inverted.
    const Geo g = TmToGeo(m_New, x, y);
    m_Sim = ToRadians(kSet7Rows[Set7Row(std::atan2(g.SinPhi, g.CosPhi)) - 1]);
    Shift(m_New, m_Old, m_Sim, true, g, z, &lambda, &phi);
    GeoToTm(m_Old, lambda, phi, xOut, yOut);
  } else if (in == 0 && IsOld(out)) {
    Shift(m_New, m_Old, m_Sim, true, FromAngles(x, y), z, &lambda, &phi);
    GeoToTm(m_Old, lambda, phi, xOut, yOut);
  } else if (in == 0 && IsNew(out)) {
    // The input is already on the new ellipsoid, so it is projected without a shift and z plays no
    // part.
    GeoToTm(m_New, x, y, xOut, yOut);
  } else if (in == 0 && out == 71) {
    // Set 10 has a similarity of its own for new to old, so it is applied forwards here instead of
    // inverting m_Sim.
    Shift(m_New, m_Old, m_Reverse, false, FromAngles(x, y), z, &lambda, &phi);
    GaussLabordeForward(m_Old.C, m_Old.N, m_Old.Rs, m_Old.Xs, m_Old.Ys, m_Old.E2, m_Old.LambdaC,
                        lambda, phi, xOut, yOut);
  } else if (IsOld(out)) {
    // The source is a new code here, as the cases with source 0 have been taken above.
    Shift(m_New, m_Old, m_Sim, true, TmToGeo(m_New, x, y), z, &lambda, &phi);
    GeoToTm(m_Old, lambda, phi, xOut, yOut);
  } else if (out == 54 || out == 55 || out == 63 || out == 82 || out == 93) {
    Shift(m_Old, m_New, m_Sim, false, TmToGeo(m_Old, x, y), z, &lambda, &phi);
    GeoToTm(m_New, lambda, phi, xOut, yOut);
  } else if (out == 71) {
    Shift(m_New, m_Old, m_Reverse, false, TmToGeo(m_New, x, y), z, &lambda, &phi);
    GaussLabordeForward(m_Old.C, m_Old.N, m_Old.Rs, m_Old.Xs, m_Old.Ys, m_Old.E2, m_Old.LambdaC,
                        lambda, phi, xOut, yOut);
  } else if (out == 72) {
    // 72 is kept out of the list above because its source is 71, which needs the Gauss-Laborde
    // inverse instead of TmToGeo.
    Shift(m_Old, m_New, m_Sim, false, GaussLabordeToGeo(x, y), z, &lambda, &phi);
    GeoToTm(m_New, lambda, phi, xOut, yOut);
  } else if (out == 0 && IsOld(in)) {
    Shift(m_Old, m_New, m_Sim, false, TmToGeo(m_Old, x, y), z, xOut, yOut);
  } else if (out == 0 && IsNew(in)) {
    // TmToGeo writes the longitude straight into xOut; the latitude is rebuilt from its sine and
    // cosine.
    const Geo g = TmToGeo(m_New, x, y, xOut);
    *yOut = std::atan2(g.SinPhi, g.CosPhi);
  } else if (out == 0 && in == 71) {
    Shift(m_Old, m_New, m_Sim, false, GaussLabordeToGeo(x, y), z, xOut, yOut);
  } else {
    return false;
  }
  return true;
}

// On failure both outputs are set to XGEO_NO_DATA, so a caller that ignores the result does not go
// on with old values.
bool XDomGeod::ConvertRad(double x, double y, double* xOut, double* yOut, double z) {
  if (m_Set != 0 && Route(x, y, xOut, yOut, z)) return true;
  *xOut = XGEO_NO_DATA;
  *yOut = XGEO_NO_DATA;
  return false;
}

bool XDomGeod::ConvertDeg(double x, double y, double* xOut, double* yOut, double z) {
  return ConvertRadInDegrees(x, y, xOut, yOut, z);
}

// Unprojects the point to find its longitude and latitude, then takes the scale there. 0 is also
// the answer for codes it does not handle and for a failed conversion. The object is left set to
// the pair (code, 0), so a caller must set its own pair again before converting.
double XDomGeod::ScaleError(int code, double x, double y) {
  if (!IsNew(code) || code == 55) return 0.0;
  SetProjection(code, 0);
  double lambda, phi, gamma, k;
  if (!ConvertRad(x, y, &lambda, &phi, 0.0)) return 0.0;
  TmScaleConvergence(m_New.Lambda0, phi, m_New.E2, m_New.K0, lambda, &gamma, &k);
  // On the central meridian k is 0.9996, so the factor multiplies -0.0004; the result turns
  // positive where k exceeds 1, far enough from the meridian.
  return (k - 1.0) * XGeodAlterationFactor;
}
