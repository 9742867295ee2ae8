/*
 * Converts points between New Caledonia's projected and geographic codes by way of geographic
 * RGNC91 coordinates in radians. SetProjection must accept a pair first: it fills a source and a
 * target block with ellipsoid and projection constants. ConvertRad then undoes the source
 * projection, shifts the datum through geocentric coordinates when 110 or 111 is involved, and
 * applies the target projection. The shift takes its parameters from the grids as they stand at
 * each call, so reading or emptying a grid changes later results without a new SetProjection.
 */
#include "XNCGeod.h"

#include <cmath>
#include <fstream>

#include "XBase.h"
#include "XError.h"
#include "XGeodesyFast.h"

namespace {

constexpr double kTol = 1e-9;
// Height added to RGNC91 points on the way back to the historical datums.
constexpr double kHistoricalHeight = 60.447;

// Semi-major axis in metres and squared eccentricity: the kIntl pair serves the historical codes
// 110 and 111, the kGrs pair the other accepted codes.
constexpr double kIntlA = 6378388.0, kIntlE2 = 0.006722670022;
constexpr double kGrsA = 6378137.0, kGrsE2 = 0.0066943800229;

// Similarities from XUV72 and NEA74 to RGNC91: the mean translations that the grids
// refine, and the seven parameters used without grids.
constexpr XGeodSimilarity kXuv72Mean = {-11.64, -348.6, 291.98, 0, 0, 0, 0};
// These translations hold only together with the other four terms: a rotation or scale term of
// 1e-5 already moves a point at the earth's surface by about 64 m, so they cannot stand in for the
// mean translations.
constexpr XGeodSimilarity kXuv72 = {97.295,
                                    -263.247,
                                    310.882,
                                    1.3325904e-05,
                                    -7.756393488103945e-06,
                                    4.065725099973546e-06,
                                    1.5227459580464493e-05};
constexpr XGeodSimilarity kNea74Mean = {-10.18, -350.43, 291.37, 0, 0, 0, 0};
constexpr XGeodSimilarity kNea74 = {-166.207,
                                    -154.777,
                                    254.831,
                                    -3.0859839e-05,
                                    -0.00018202032466471007,
                                    3.7336209410219786e-05,
                                    -4.9463023700600995e-05};

double Degrees(double radians) { return radians * 180.0 / XGEO_PI; }

void Lambert(XNCGeod::Block* b, double a, double e2, double X0, double Y0, double lambda0,
             double phi0, double phi1, double phi2) {
  *b = XNCGeod::Block();
  b->A = a;
  b->E2 = e2;
  b->X0 = X0;
  b->Y0 = Y0;
  b->Lambda0 = lambda0;
  b->Phi0 = phi0;
  b->Phi1 = phi1;
  b->Phi2 = phi2;
  b->K0 = 1.0;
  b->Lambert = true;
  // LambertForward and LambertInverse are given these derived constants, not Phi0 to Phi2, so a
  // block whose ellipsoid, origin or parallels change has to be filled again as a whole.
  LambertSecantConstants(a, e2, lambda0, phi0, phi1, phi2, X0, Y0, &b->LambdaC, &b->N, &b->C,
                         &b->Xs, &b->Ys);
}

void Utm(XNCGeod::Block* b, double a, double e2, double lambda0) {
  *b = XNCGeod::Block();
  b->A = a;
  b->E2 = e2;
  b->X0 = 500000.0;
  b->Y0 = 10000000.0;
  b->Lambda0 = lambda0;
  b->K0 = 0.9996;
  TmConstants(a, e2, lambda0, 0.0, b->K0, b->X0, b->Y0, &b->LambdaC, &b->N, &b->Xs, &b->Ys);
  TmForwardCoef(e2, b->FwdCoef);
  TmInverseCoef(e2, b->InvCoef);
}

}  // namespace

bool XNCGeod::SetParams(int code, Block* b) {
  switch (code) {
    // ConvertRad does not project code 0; the code shares this block for its ellipsoid, which the
    // datum shift reads from the source or the target.
    case 0:
    case 112:  // Lambert NC
      Lambert(b, kGrsA, kGrsE2, 400000.0, 300000.0, 2.897246558310587, -0.3752457891787808,
              -0.36070137874549474, -0.3897901996120669);
      return true;
    case 110:  // XUV72 UTM 58
      Utm(b, kIntlA, kIntlE2, 2.8797932657906435);
      return true;
    case 111:  // NEA74 Noumea Lambert
      Lambert(b, kIntlA, kIntlE2, 8.313, -2.354, 2.9049696402506617, -0.38867997628232603,
              -0.38824364396932753, -0.38911630859532464);
      return true;
    // Central meridians in radians, six degrees apart: 2.77507 is 159 degrees east, 2.87979 is 165
    // and 2.98451 is 171, for codes 113, 114 and 115.
    case 113:
      Utm(b, kGrsA, kGrsE2, 2.775073510670984);
      return true;
    case 114:
      Utm(b, kGrsA, kGrsE2, 2.8797932657906435);
      return true;
    case 115:
      Utm(b, kGrsA, kGrsE2, 2.9845130209103035);
      return true;
    default:
      return false;
  }
}

bool XNCGeod::SetProjection(int from, int to) {
  if ((from == 110 && to == 111) || (from == 111 && to == 110)) return false;
  XGeodConverter::SetProjection(from, to);
  // An unknown source code stops the evaluation before the target block is filled; m_Usable is
  // then false and ConvertRad refuses before it reads either block.
  m_Usable = SetParams(from, &m_Source) && SetParams(to, &m_Target);
  return m_Usable;
}

XGeodSimilarity XNCGeod::Similarity() const {
  // The primary grid alone decides, because GridTranslation looks at the finer grid only after the
  // primary has answered. Nodes in Grid2 without any in Grid1 leave the seven parameters in use.
  if (ProjIn == 110 || ProjOut == 110) return Grid1.HasNodes() ? kXuv72Mean : kXuv72;
  if (ProjIn == 111 || ProjOut == 111) return Grid3.HasNodes() ? kNea74Mean : kNea74;
  return XGeodSimilarity();
}

bool XNCGeod::GridTranslation(double lambda, double phi, double t[3]) const {
  const XGeodGrid* primary = nullptr;
  const XGeodGrid* secondary = nullptr;
  if (ProjIn == 110 || ProjOut == 110) {
    primary = &Grid1;
    secondary = &Grid2;
  } else if (ProjIn == 111 || ProjOut == 111) {
    primary = &Grid3;
  }
  const double lon = Degrees(lambda), lat = Degrees(phi);
  if (primary == nullptr || !primary->Interpol(lon, lat, &t[0], &t[1], &t[2])) return false;
  // The secondary grid refines the primary only where the primary holds the point, in
  // both directions, so that a round trip looks at the same grids.
  if (secondary != nullptr) secondary->Interpol(lon, lat, &t[0], &t[1], &t[2]);
  return true;
}

void XNCGeod::ToGeographic(const Block& b, double x, double y, double* lambda, double* phi) const {
  if (b.Lambert) {
    LambertInverse(b.E2, b.N, b.C, b.LambdaC, kTol, b.Xs, b.Ys, lambda, phi, x, y);
    return;
  }
  double sinDl, cosDl, sinPhi, cosPhi;
  TmInverseSinCos(b.InvCoef, nullptr, b.N, b.Xs, b.Ys, b.E2, &sinDl, &cosDl, &sinPhi, &cosPhi, x, y,
                  kTol);
  *lambda = b.LambdaC + std::atan2(sinDl, cosDl);
  *phi = std::atan2(sinPhi, cosPhi);
}

void XNCGeod::FromGeographic(const Block& b, double lambda, double phi, double* x,
                             double* y) const {
  if (b.Lambert)
    LambertForward(b.E2, b.N, b.C, b.LambdaC, b.Xs, b.Ys, lambda, phi, x, y);
  else
    TmForwardWithCoef(b.FwdCoef, b.LambdaC, b.N, b.Xs, b.Ys, b.E2, lambda, phi, x, y);
}

// The longitude of CartesianToGeographic is the principal value of atan(Y / X), between
// -90 and 90 degrees; New Caledonia lies between 163 and 169 degrees east, where the
// true longitude is that value plus 180 degrees.
bool XNCGeod::ConvertRad(double x, double y, double* xOut, double* yOut, double z) {
  const int in = ProjIn, out = ProjOut;
  if (!m_Usable) {
    *xOut = XGEO_NO_DATA;
    *yOut = XGEO_NO_DATA;
    return false;
  }
  // The similarity follows the grids as they stand at this conversion.
  const XGeodSimilarity sim = Similarity();
  double lambda = x, phi = y, h;
  if (in != 0) ToGeographic(m_Source, x, y, &lambda, &phi);

  if (in == 110 || in == 111) {  // historical datum to RGNC91
    double X, Y, Z, Xr, Yr, Zr;
    GeographicToCartesian(m_Source.A, m_Source.E2, lambda, phi, z, &X, &Y, &Z);
    Helmert7(sim.Tx, sim.Ty, sim.Tz, sim.D, sim.Rx, sim.Ry, sim.Rz, X, Y, Z, &Xr, &Yr, &Zr);
    CartesianToGeographic(Xr, Yr, Zr, m_Target.A, m_Target.E2, kTol, &lambda, &phi, &h);
    // Brings the principal value back to the east: a point at 166 degrees comes out as -14, and
    // -14 + 180 = 166. The grid lookup below needs the true longitude.
    lambda += XGEO_PI;
    // The grids are entered at the approximate RGNC91 position, in one pass.
    double t[3] = {sim.Tx, sim.Ty, sim.Tz};
    if (GridTranslation(lambda, phi, t)) {
      // Starts again from the unshifted X, Y, Z: the grid translation replaces the mean one and is
      // not added to it. Outside the grids the first result stands.
      Helmert7(t[0], t[1], t[2], sim.D, sim.Rx, sim.Ry, sim.Rz, X, Y, Z, &Xr, &Yr, &Zr);
      CartesianToGeographic(Xr, Yr, Zr, m_Target.A, m_Target.E2, kTol, &lambda, &phi, &h);
      lambda += XGEO_PI;
    }
  }

  switch (out) {
    case 0:
      *xOut = lambda;
      *yOut = phi;
      return true;
    case 112:
    case 113:
    case 114:
    case 115:
      FromGeographic(m_Target, lambda, phi, xOut, yOut);
      return true;
    case 110:
    case 111: {  // RGNC91 to the historical datum; the grids at the RGNC91 position
      double X, Y, Z, Xh, Yh, Zh;
      GeographicToCartesian(m_Source.A, m_Source.E2, lambda, phi, z + kHistoricalHeight, &X, &Y,
                            &Z);
      double t[3] = {sim.Tx, sim.Ty, sim.Tz};
      // The result can be ignored because t already holds the similarity's translations, which
      // then apply unchanged.
      GridTranslation(lambda, phi, t);
      Helmert7Inverse(t[0], t[1], t[2], sim.D, sim.Rx, sim.Ry, sim.Rz, X, Y, Z, &Xh, &Yh, &Zh);
      CartesianToGeographic(Xh, Yh, Zh, m_Target.A, m_Target.E2, kTol, &lambda, &phi, &h);
      FromGeographic(m_Target, lambda + XGEO_PI, phi, xOut, yOut);
      return true;
    }
    default:  // SetParams accepts no other code
      *xOut = XGEO_NO_DATA;
      *yOut = XGEO_NO_DATA;
      return false;
  }
}

bool XNCGeod::ConvertDeg(double x, double y, double* xOut, double* yOut, double z) {
  return ConvertRadInDegrees(x, y, xOut, yOut, z);
}

bool XNCGeod::ReadGrid1(const char* path, XError* error) {
  // A finer grid kept from an earlier set would refine a primary it does not belong to. Grid 2
  // therefore has to be read after grid 1, since reading grid 1 again drops it.
  Grid1.Free();
  Grid2.Free();
  return ReadGrid(&Grid1, path, error);
}

bool XNCGeod::ReadGrid2(const char* path, XError* error) { return ReadGrid(&Grid2, path, error); }

bool XNCGeod::ReadGrid3(const char* path, XError* error) { return ReadGrid(&Grid3, path, error); }

bool XNCGeod::ReadGrid(XGeodGrid* grid, const char* path, XError* error) {
  if (grid->Read(path, error, "XNCGeod::ReadGrid")) return true;
  // Nodes left from a failed read could make Similarity choose the mean translation; once emptied,
  // the grid sends the conversion back to the seven parameters.
  grid->Free();
  return false;
}

bool XNCGeod::WriteGrid(XGeodGrid* grid, const char* path, XError* error) {
  return grid->Write(path, error, "XNCGeod::WriteGrid");
}

bool XNCGeod::LoadGrid(XGeodGrid* grid, const char* path, XError* error) {
  const char* origin = "XNCGeod::LoadGrid";
  // Emptied before the first check, so that the early returns below leave no old nodes behind.
  grid->Free();
  if (path == nullptr) return XErrorError(error, origin, XErrOpen);
  std::ifstream in(path, std::ios::binary);
  if (!in) return XErrorError(error, origin, XErrOpen);
  XGeodGridText text(in);
  double extent[6];  // LonMin, LonMax, LatMin, LatMax, LonStep, LatStep
  if (!text.Numbers(extent, 6)) return XErrorError(error, origin, XErrFormat);
  text.SkipLine();
  // Each node line: longitude, latitude, T1, T2, T3 and an integer.
  return grid->SetLattice(extent, error, origin, XGeodGrid::NodeLinesAtMost(in, 6)) &&
         grid->ReadNodes(in, 0, 1, error, origin);
}
