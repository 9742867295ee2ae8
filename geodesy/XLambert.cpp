/*
 * Converts a point by routing it through pivots: Lambert II extended (code 5) on the NTF side, and
 * geographic radians when code 0 or a code above 16 is involved. Convert picks the route, and the
 * datum is crossed only in NtfToRgf93 and Rgf93ToNtf. The constants of one secant zone and one UTM
 * zone are kept in the object, so SetZone or SetUtmZone must select the right set before a formula
 * reads it. Conversions replace those sets, so threads must not share a converter without locking.
 * A loaded grid refines the datum shift, which otherwise uses the mean translation.
 */
#include "XLambert.h"

#include <cmath>
#include <fstream>

#include "XBase.h"
#include "XError.h"
#include "XGeodesyFast.h"

namespace {

// Tolerance handed to the inverse projections and to the geocentric-to-geographic steps.
constexpr double kTol = 1e-9;

double Radians(double degrees) { return XGEO_PI * degrees / 180.0; }

}  // namespace

// The ellipsoid and projection parameters come from the member initialisers, so only derived
// constants are computed here. ZoneCode and UtmCode start at 0, which neither setter accepts as a
// new code, so both calls below really compute their set.
XLambert::XLambert() {
  LambertTangentConstants(m_ClarkeA, m_ClarkeE2, m_L2eLambda0, m_L2ePhi0, m_L2eK0, m_L2eX0, m_L2eY0,
                          &m_L2eLambdaC, &m_L2eN, &m_L2eC, &m_L2eXs, &m_L2eYs);
  LaeaConstants(m_GrsA, m_GrsE2, m_LaeaPhi0, &m_LaeaQp, &m_LaeaBeta1, &m_LaeaRq, &m_LaeaD);
  SetZone(6);
  SetUtmZone(19);
}

XLambert::~XLambert() = default;

// Recomputes the secant constants only when the code changes. A refused code returns before
// anything is written, so the previous set and ZoneCode still match.
bool XLambert::SetZone(int code) {
  if (code == ZoneCode) return true;
  if (code == 6) {
    m_ZoneX0 = 700000.0;
    m_ZoneY0 = 6600000.0;
    m_ZoneLambda0 = Radians(3.0);
    m_ZonePhi0 = Radians(46.5);
    m_ZonePhi1 = Radians(44.0);
    m_ZonePhi2 = Radians(49.0);
  } else if (code >= 7 && code <= 15) {
    // Each step of the code moves the zone one degree north and its false northing by 1000000.
    // Code 9 gives y0 = 3200000, origin latitude 44 and standard parallels 43.25 and 44.75.
    m_ZoneX0 = 1700000.0;
    m_ZoneY0 = 1200000.0 + (code - 7) * 1000000.0;
    m_ZoneLambda0 = Radians(3.0);
    m_ZonePhi0 = Radians(code + 35.0);
    m_ZonePhi1 = Radians((code - 7) + 41.25);
    m_ZonePhi2 = Radians((code - 7) + 42.75);
  } else if (code == 16) {
    m_ZoneX0 = 4000000.0;
    m_ZoneY0 = 2800000.0;
    m_ZoneLambda0 = Radians(10.0);
    m_ZonePhi0 = Radians(52.0);
    m_ZonePhi1 = Radians(35.0);
    m_ZonePhi2 = Radians(65.0);
  } else {
    return false;
  }
  LambertSecantConstants(m_GrsA, m_GrsE2, m_ZoneLambda0, m_ZonePhi0, m_ZonePhi1, m_ZonePhi2,
                         m_ZoneX0, m_ZoneY0, &m_ZoneLambdaC, &m_ZoneN, &m_ZoneC, &m_ZoneXs,
                         &m_ZoneYs);
  // Recorded after the constants are computed, since the early return above relies on ZoneCode
  // describing them.
  ZoneCode = code;
  return true;
}

bool XLambert::SetUtmZone(int code) {
  if (code == UtmCode) return true;
  if (code < 18 || code > 20) return false;
  // Central meridians are 6 degrees apart: code 18 gives -3, 19 gives 3 and 20 gives 9 degrees.
  m_UtmLambda0 = (6 * (code - 18) - 3) * XGEO_PI / 180.0;
  TmConstants(m_GrsA, m_GrsE2, m_UtmLambda0, m_UtmPhi0, m_UtmK0, m_UtmX0, m_UtmY0, &m_UtmLambdaC,
              &m_UtmN, &m_UtmXs, &m_UtmYs);
  UtmCode = code;
  return true;
}

// Goes from one NTF cone to another without computing a latitude. Both cones lie on the same
// ellipsoid, so the isometric latitude L carries over as it is and only the polar angle and radius
// about the apex change.
void XLambert::NtfZoneToZone(int from, int to, double x, double y, double* xOut,
                             double* yOut) const {
  // Tested before y is touched, so a point kept in its own zone also keeps the zone prefix of its
  // y.
  if (from == to) {
    *xOut = x;
    *yOut = y;
    return;
  }
  // Takes the zone number off the millions: in zone 3, y = 3200000 becomes 200000. Code 5 is left
  // out because its own northings are above a million (false northing 2200000).
  if (from <= 4 && y > 1000000.0) y -= from * 1000000.0;  // cartographic form
  double nA, CA, XsA, YsA, nB, CB, XsB, YsB;
  if (!NtfZoneConstants(from, &nA, &CA, &XsA, &YsA) ||
      !NtfZoneConstants(to, &nB, &CB, &XsB, &YsB)) {
    *xOut = x;
    *yOut = y;
    return;
  }
  // Angle and radius of the point about the apex (XsA, YsA). Both differences are taken so that a
  // point south of the apex and east of its meridian gets a positive angle.
  const double gamma = std::atan((XsA - x) / (y - YsA));
  const double R = std::sqrt((x - XsA) * (x - XsA) + (y - YsA) * (y - YsA));
  // Inverts R = C exp(-n L); the next line applies the same relation with the constants of the
  // target zone.
  const double L = std::log(CA / R) / nA;
  const double RB = CB * std::exp(-nB * L);
  // The angle is n times the longitude difference, so it scales by nB / nA; this takes both zones
  // to have the same central meridian.
  const double gammaB = gamma * nB / nA;
  *xOut = RB * std::sin(gammaB) + XsB;
  *yOut = YsB - RB * std::cos(gammaB);
}

// The steps below chain the library's formulas on the sine, cosine or tangent of the
// latitudes they pass along, so that no angle is computed only to be undone.
void XLambert::NtfToRgf93(double x, double y, double* xOut, double* yOut, double z,
                          bool geographic) {
  // NTF longitude and latitude, then the NTF geocentric point P.
  double lambda, sinPhi, cosPhi;
  // x and y must be Lambert II extended coordinates; other NTF zones are brought to code 5 by the
  // callers.
  LambertInverseSinCos(m_ClarkeE2, m_L2eN, m_L2eC, m_L2eLambdaC, kTol, m_L2eXs, m_L2eYs, &lambda,
                       &sinPhi, &cosPhi, x, y);
  double X, Y, Z;
  GeographicToCartesianSinCos(m_ClarkeA, m_ClarkeE2, std::sin(lambda), std::cos(lambda), sinPhi,
                              cosPhi, z, &X, &Y, &Z);
  // The mean shift gives the RGF93 position, approximate when a grid refines it.
  double Xr, Yr, Zr, tanPhi, h;
  Helmert7(m_Tx, m_Ty, m_Tz, m_D, m_Rx, m_Ry, m_Rz, X, Y, Z, &Xr, &Yr, &Zr);
  CartesianToGeographicTan(Xr, Yr, Zr, m_GrsA, m_GrsE2, kTol, &lambda, &tanPhi, &h);
  if (Grid.HasNodes()) {
    double t1 = m_Tx, t2 = m_Ty, t3 = m_Tz;
    // The grid is entered in degrees, at the position found with the mean shift. Outside the grid
    // the call returns false and the mean result stands.
    if (GridInterpol(lambda * 180.0 / XGEO_PI, std::atan(tanPhi) * 180.0 / XGEO_PI, &t1, &t2,
                     &t3)) {
      // Starts again from the NTF point P, so the interpolated translation replaces the mean one
      // instead of adding to it.
      Helmert7(t1, t2, t3, m_D, m_Rx, m_Ry, m_Rz, X, Y, Z, &Xr, &Yr, &Zr);
      CartesianToGeographicTan(Xr, Yr, Zr, m_GrsA, m_GrsE2, kTol, &lambda, &tanPhi, &h);
    }
  }
  if (geographic) {
    *xOut = lambda;
    *yOut = std::atan(tanPhi);
  } else {
    // Projects with whichever secant zone is current, so the caller must have called SetZone for
    // the target.
    LambertForwardIsometric(m_ZoneN, m_ZoneC, m_ZoneLambdaC, m_ZoneXs, m_ZoneYs, lambda,
                            IsometricLatitudeTan(tanPhi, m_GrsE2), xOut, yOut);
  }
}

void XLambert::Rgf93ToNtf(double x, double y, double* xOut, double* yOut, double z,
                          bool geographic) {
  // RGF93 longitude and latitude, then the RGF93 geocentric point.
  double lambda = x, sinPhi, cosPhi;
  // In geographic form x and y are already longitude and latitude in radians; otherwise they
  // belong to the current secant zone, which the caller must have set.
  if (geographic) {
    sinPhi = std::sin(y);
    cosPhi = std::cos(y);
  } else {
    LambertInverseSinCos(m_GrsE2, m_ZoneN, m_ZoneC, m_ZoneLambdaC, kTol, m_ZoneXs, m_ZoneYs,
                         &lambda, &sinPhi, &cosPhi, x, y);
  }
  double X, Y, Z;
  GeographicToCartesianSinCos(m_GrsA, m_GrsE2, std::sin(lambda), std::cos(lambda), sinPhi, cosPhi,
                              z, &X, &Y, &Z);
  // The grid is entered at the RGF93 position itself.
  double t1 = m_Tx, t2 = m_Ty, t3 = m_Tz;
  // No first approximation is needed in this direction. The result of GridInterpol can be ignored
  // because t1 to t3 keep the mean values when the point is outside the grid.
  if (Grid.HasNodes()) {
    const double phi = geographic ? y : std::atan2(sinPhi, cosPhi);
    GridInterpol(lambda * 180.0 / XGEO_PI, phi * 180.0 / XGEO_PI, &t1, &t2, &t3);
  }
  double Xn, Yn, Zn, tanPhi, h;
  // Translation and rotations change sign to go back to NTF: the mean shift of (-168, -60, 320) is
  // applied as (168, 60, -320).
  Helmert7(-t1, -t2, -t3, m_D, -m_Rx, -m_Ry, -m_Rz, X, Y, Z, &Xn, &Yn, &Zn);
  CartesianToGeographicTan(Xn, Yn, Zn, m_ClarkeA, m_ClarkeE2, kTol, &lambda, &tanPhi, &h);
  LambertForwardIsometric(m_L2eN, m_L2eC, m_L2eLambdaC, m_L2eXs, m_L2eYs, lambda,
                          IsometricLatitudeTan(tanPhi, m_ClarkeE2), xOut, yOut);
}

void XLambert::ConvertGeographic(int from, int to, double x, double y, double* xOut, double* yOut,
                                 double z) {
  // When from is not 0, to is taken to be 0 without a test. Only codes 1 to 5 cross the datum, so
  // z has no effect for the others.
  if (from == 0) {
    if (to <= 5) {
      double x5, y5;
      Rgf93ToNtf(x, y, &x5, &y5, z, true);
      NtfZoneToZone(5, to, x5, y5, xOut, yOut);
    } else if (to <= 16) {
      SetZone(to);
      LambertForward(m_GrsE2, m_ZoneN, m_ZoneC, m_ZoneLambdaC, m_ZoneXs, m_ZoneYs, x, y, xOut,
                     yOut);
    } else if (to == 17) {
      LaeaForward(m_GrsA, m_GrsE2, m_LaeaLambda0, m_LaeaPhi0, m_LaeaQp, m_LaeaRq, m_LaeaBeta1,
                  m_LaeaD, m_LaeaX0, m_LaeaY0, x, y, xOut, yOut);
    } else {
      SetUtmZone(to);
      TmForward(m_UtmLambdaC, m_UtmN, m_UtmXs, m_UtmYs, m_GrsE2, x, y, xOut, yOut);
    }
    return;
  }
  if (from <= 5) {
    double x5, y5;
    // NTF zones pass through code 5, the only one NtfToRgf93 understands.
    NtfZoneToZone(from, 5, x, y, &x5, &y5);
    NtfToRgf93(x5, y5, xOut, yOut, z, true);
  } else if (from <= 16) {
    SetZone(from);
    LambertInverse(m_GrsE2, m_ZoneN, m_ZoneC, m_ZoneLambdaC, kTol, m_ZoneXs, m_ZoneYs, xOut, yOut,
                   x, y);
  } else if (from == 17) {
    LaeaInverse(m_GrsA, m_GrsE2, m_LaeaLambda0, m_LaeaPhi0, m_LaeaQp, m_LaeaRq, m_LaeaBeta1,
                m_LaeaD, m_LaeaX0, m_LaeaY0, xOut, yOut, x, y);
  } else {
    SetUtmZone(from);
    TmInverse(m_UtmLambdaC, m_UtmN, m_UtmXs, m_UtmYs, m_GrsE2, xOut, yOut, x, y, kTol);
  }
}

bool XLambert::Convert(int from, int to, double x, double y, double* xOut, double* yOut, double z) {
  // A refused code leaves the outputs unwritten.
  if (from < 0 || from > 20 || to < 0 || to > 20) return false;
  if (from == to) {
    *xOut = x;
    *yOut = y;
  } else if (from == 0 || to == 0) {
    ConvertGeographic(from, to, x, y, xOut, yOut, z);
  } else if (from > 16 || to > 16) {
    // The equal-area and UTM codes go through geographic coordinates.
    double lambda, phi;
    ConvertGeographic(from, 0, x, y, &lambda, &phi, z);
    // At least one of the two codes is above 16, so at most one of these legs crosses the datum
    // and z is applied once.
    ConvertGeographic(0, to, lambda, phi, xOut, yOut, z);
  } else if (from <= 5 && to <= 5) {
    NtfZoneToZone(from, to, x, y, xOut, yOut);
  } else if (from == 5) {
    // Both codes up to 5 were handled above, so to is between 6 and 16 here.
    SetZone(to);
    NtfToRgf93(x, y, xOut, yOut, z, false);
  } else if (to == 5) {
    SetZone(from);
    Rgf93ToNtf(x, y, xOut, yOut, z, false);
  } else if (from >= 6 && to >= 6) {
    double lambda, phi;
    SetZone(from);
    LambertInverse(m_GrsE2, m_ZoneN, m_ZoneC, m_ZoneLambdaC, kTol, m_ZoneXs, m_ZoneYs, &lambda,
                   &phi, x, y);
    // Overwrites the constants of the source zone, so the inverse projection has to be finished
    // first.
    SetZone(to);
    LambertForward(m_GrsE2, m_ZoneN, m_ZoneC, m_ZoneLambdaC, m_ZoneXs, m_ZoneYs, lambda, phi, xOut,
                   yOut);
  } else if (from <= 4) {
    double x5, y5;
    SetZone(to);
    NtfZoneToZone(from, 5, x, y, &x5, &y5);
    NtfToRgf93(x5, y5, xOut, yOut, z, false);
  } else {
    // What remains is from 6 to 16 towards 1 to 4. Code 9 to 2, for example, selects zone 9,
    // shifts to code 5, then changes cone to zone 2.
    double x5, y5;
    SetZone(from);
    Rgf93ToNtf(x, y, &x5, &y5, z, false);
    NtfZoneToZone(5, to, x5, y5, xOut, yOut);
  }
  return true;
}

bool XLambert::ConvertDegrees(int from, int to, double x, double y, double* xOut, double* yOut,
                              double z) {
  if (from == 0) {
    x *= XGEO_DEG_TO_RAD;
    y *= XGEO_DEG_TO_RAD;
  }
  const bool result = Convert(from, to, x, y, xOut, yOut, z);
  // The outputs are scaled only on success, since a refused conversion has not set them.
  if (result && to == 0) {
    *xOut *= XGEO_RAD_TO_DEG;
    *yOut *= XGEO_RAD_TO_DEG;
  }
  return result;
}

bool XLambert::ConvertDeg(double x, double y, double* xOut, double* yOut, double z) {
  return ConvertDegrees(ProjIn, ProjOut, x, y, xOut, yOut, z);
}

bool XLambert::ConvertRad(double x, double y, double* xOut, double* yOut, double z) {
  return Convert(ProjIn, ProjOut, x, y, xOut, yOut, z);
}

double XLambert::ScaleError(int code, double x, double y) {
  double lambda, phi, gamma, k, q, alteration;
  if (code >= 1 && code <= 5) {
    double x5, y5, n, C, Xs, Ys;
    // Zones 1 to 4 are measured after transfer to code 5, so the alteration is that of Lambert II
    // extended.
    NtfZoneToZone(code, 5, x, y, &x5, &y5);
    NtfZoneConstants(5, &n, &C, &Xs, &Ys);
    LambertInverse(m_ClarkeE2, n, C, m_L2eLambdaC, kTol, Xs, Ys, &lambda, &phi, x5, y5);
    LambertScaleConvergence(m_L2eLambdaC, phi, m_ClarkeA, m_ClarkeE2, n, C, lambda, &gamma, &k, &q,
                            &alteration);
    return alteration;
  }
  if (code >= 6 && code <= 16) {
    SetZone(code);
    LambertInverse(m_GrsE2, m_ZoneN, m_ZoneC, m_ZoneLambdaC, kTol, m_ZoneXs, m_ZoneYs, &lambda,
                   &phi, x, y);
    LambertScaleConvergence(m_ZoneLambdaC, phi, m_GrsA, m_GrsE2, m_ZoneN, m_ZoneC, lambda, &gamma,
                            &k, &q, &alteration);
    return alteration;
  }
  // For codes 17 to 20 this 0 means that nothing was computed, not that the projection is free of
  // distortion.
  return 0.0;
}

bool XLambert::ReadGrid(const char* path, XError* error) {
  return Grid.Read(path, error, "XLambert::ReadGrid");
}

bool XLambert::WriteGrid(const char* path, XError* error) {
  return Grid.Write(path, error, "XLambert::WriteGrid");
}

// The grid already held is not touched until the four header words and the extent have been
// accepted.
bool XLambert::LoadGrid(const char* path, XError* error) {
  const char* origin = "XLambert::LoadGrid";
  std::ifstream in(path, std::ios::binary);
  if (!in) return XErrorError(error, origin, XErrOpen);
  XGeodGridText text(in);
  if (!text.Expect("GR3D")) return XErrorError(error, origin, XErrFormat);
  text.SkipLine();
  double extent[6];  // LonMin, LonMax, LatMin, LatMax, LonStep, LatStep
  if (!text.Expect("GR3D1") || !text.Numbers(extent, 6))
    return XErrorError(error, origin, XErrFormat);
  if (!text.Expect("GR3D2")) return XErrorError(error, origin, XErrFormat);
  text.SkipLine();
  if (!text.Expect("GR3D3")) return XErrorError(error, origin, XErrFormat);
  text.SkipLine();
  // Each node line: a number, longitude, latitude, T1, T2, T3, a number and a word.
  return Grid.SetLattice(extent, error, origin, XGeodGrid::NodeLinesAtMost(in, 8)) &&
         Grid.ReadNodes(in, 1, 2, error, origin);
}
