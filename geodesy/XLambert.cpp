#include "XLambert.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <string>

#include "XBase.h"
#include "XError.h"
#include "XGeodesy.h"
#include "XParserXML.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kTol = 1e-9;
constexpr size_t kHeaderSize = 56;
constexpr size_t kNodeSize = 24;

double Radians(double degrees) { return kPi * degrees / 180.0; }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kBigEndianHost = true;
#else
constexpr bool kBigEndianHost = false;
#endif

// Reverses the bytes of each 8- or 4-byte value in place on a big-endian host, so that
// the file's little-endian values read and write the same everywhere.
void SwapWords(void* data, size_t count, size_t width) {
  if (!kBigEndianHost) return;
  unsigned char* p = static_cast<unsigned char*>(data);
  for (size_t k = 0; k < count; ++k, p += width)
    for (size_t a = 0, b = width - 1; a < b; ++a, --b) std::swap(p[a], p[b]);
}

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0.0; }

// Index of a coordinate on its lattice axis; the last node takes the last cell, and a
// point past the last node (when the extent claims more nodes than the grid holds) or
// a non-number is outside. Gives the cell index and the fraction within it.
bool CellOf(double value, double origin, double step, int32_t count, int32_t* cell,
            double* fraction) {
  const double pos = (value - origin) / step;
  if (!(pos >= 0.0)) return false;
  double index = std::trunc(pos);
  if (index > static_cast<double>(count - 2)) index = static_cast<double>(count - 2);
  const double f = (value - (origin + index * step)) / step;
  if (!(f <= 1.0 + 1e-9)) return false;
  *cell = static_cast<int32_t>(index);
  *fraction = f;
  return true;
}

}  // namespace

XLambert::XLambert() {
  LambertTangentConstants(m_ClarkeA, m_ClarkeE2, m_L2eLambda0, m_L2ePhi0, m_L2eK0, m_L2eX0,
                          m_L2eY0, &m_L2eLambdaC, &m_L2eN, &m_L2eC, &m_L2eXs, &m_L2eYs);
  LaeaConstants(m_GrsA, m_GrsE2, m_LaeaPhi0, &m_LaeaQp, &m_LaeaBeta1, &m_LaeaRq, &m_LaeaD);
  SetZone(6);
  SetUtmZone(19);
}

XLambert::~XLambert() { FreeGrid(); }

void XLambert::FreeGrid() {
  delete[] GridNodes;
  GridNodes = nullptr;
}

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
  ZoneCode = code;
  return true;
}

bool XLambert::SetUtmZone(int code) {
  if (code == UtmCode) return true;
  if (code < 18 || code > 20) return false;
  m_UtmLambda0 = (6 * (code - 18) - 3) * kPi / 180.0;
  TmConstants(m_GrsA, m_GrsE2, m_UtmLambda0, m_UtmPhi0, m_UtmK0, m_UtmX0, m_UtmY0, &m_UtmLambdaC,
              &m_UtmN, &m_UtmXs, &m_UtmYs);
  UtmCode = code;
  return true;
}

void XLambert::NtfZoneToZone(int from, int to, double x, double y, double* xOut,
                             double* yOut) const {
  if (from == to) {
    *xOut = x;
    *yOut = y;
    return;
  }
  if (from <= 4 && y > 1000000.0) y -= from * 1000000.0;  // cartographic form
  double nA, CA, XsA, YsA, nB, CB, XsB, YsB;
  if (!NtfZoneConstants(from, &nA, &CA, &XsA, &YsA) ||
      !NtfZoneConstants(to, &nB, &CB, &XsB, &YsB)) {
    *xOut = x;
    *yOut = y;
    return;
  }
  const double gamma = std::atan((XsA - x) / (y - YsA));
  const double R = std::sqrt((x - XsA) * (x - XsA) + (y - YsA) * (y - YsA));
  const double L = std::log(CA / R) / nA;
  const double RB = CB * std::exp(-nB * L);
  const double gammaB = gamma * nB / nA;
  *xOut = RB * std::sin(gammaB) + XsB;
  *yOut = YsB - RB * std::cos(gammaB);
}

bool XLambert::GridInterpol(double lon, double lat, double* t1, double* t2, double* t3) const {
  if (GridNodes == nullptr) return false;
  if (lon < LonMin || lon > LonMax || lat < LatMin || lat > LatMax) return false;
  int32_t i, j;
  double u, v;
  if (!CellOf(lon, LonMin, LonStep, NLon, &i, &u)) return false;
  if (!CellOf(lat, LatMin, LatStep, NLat, &j, &v)) return false;
  const size_t nlat = static_cast<size_t>(NLat);
  const double* n00 = GridNodes + 3 * (static_cast<size_t>(i) * nlat + j);
  const double* n01 = n00 + 3;
  const double* n10 = n00 + 3 * nlat;
  const double* n11 = n10 + 3;
  double* out[3] = {t1, t2, t3};
  for (int k = 0; k < 3; ++k)
    *out[k] = (1.0 - u) * (1.0 - v) * n00[k] + v * (1.0 - u) * n01[k] + u * (1.0 - v) * n10[k] +
              u * v * n11[k];
  return true;
}

// The steps below chain the library's formulas on the sine, cosine or tangent of the
// latitudes they pass along, so that no angle is computed only to be undone.
void XLambert::NtfToRgf93(double x, double y, double* xOut, double* yOut, double z,
                          bool geographic) {
  // NTF longitude and latitude, then the NTF geocentric point P.
  double lambda, sinPhi, cosPhi;
  LambertInverseSinCos(m_ClarkeE2, m_L2eN, m_L2eC, m_L2eLambdaC, kTol, m_L2eXs, m_L2eYs, &lambda,
                       &sinPhi, &cosPhi, x, y);
  double X, Y, Z;
  GeographicToCartesianSinCos(m_ClarkeA, m_ClarkeE2, std::sin(lambda), std::cos(lambda), sinPhi,
                              cosPhi, z, &X, &Y, &Z);
  // The mean shift gives the RGF93 position, approximate when a grid refines it.
  double Xr, Yr, Zr, tanPhi, h;
  Helmert7(m_Tx, m_Ty, m_Tz, m_D, m_Rx, m_Ry, m_Rz, X, Y, Z, &Xr, &Yr, &Zr);
  CartesianToGeographicTan(Xr, Yr, Zr, m_GrsA, m_GrsE2, kTol, &lambda, &tanPhi, &h);
  if (GridNodes != nullptr) {
    double t1 = m_Tx, t2 = m_Ty, t3 = m_Tz;
    if (GridInterpol(lambda * 180.0 / kPi, std::atan(tanPhi) * 180.0 / kPi, &t1, &t2, &t3)) {
      Helmert7(t1, t2, t3, m_D, m_Rx, m_Ry, m_Rz, X, Y, Z, &Xr, &Yr, &Zr);
      CartesianToGeographicTan(Xr, Yr, Zr, m_GrsA, m_GrsE2, kTol, &lambda, &tanPhi, &h);
    }
  }
  if (geographic) {
    *xOut = lambda;
    *yOut = std::atan(tanPhi);
  } else {
    LambertForwardIsometric(m_ZoneN, m_ZoneC, m_ZoneLambdaC, m_ZoneXs, m_ZoneYs, lambda,
                            IsometricLatitudeTan(tanPhi, m_GrsE2), xOut, yOut);
  }
}

void XLambert::Rgf93ToNtf(double x, double y, double* xOut, double* yOut, double z,
                          bool geographic) {
  // RGF93 longitude and latitude, then the RGF93 geocentric point.
  double lambda = x, sinPhi, cosPhi;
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
  if (GridNodes != nullptr) {
    const double phi = geographic ? y : std::atan2(sinPhi, cosPhi);
    GridInterpol(lambda * 180.0 / kPi, phi * 180.0 / kPi, &t1, &t2, &t3);
  }
  double Xn, Yn, Zn, tanPhi, h;
  Helmert7(-t1, -t2, -t3, m_D, -m_Rx, -m_Ry, -m_Rz, X, Y, Z, &Xn, &Yn, &Zn);
  CartesianToGeographicTan(Xn, Yn, Zn, m_ClarkeA, m_ClarkeE2, kTol, &lambda, &tanPhi, &h);
  LambertForwardIsometric(m_L2eN, m_L2eC, m_L2eLambdaC, m_L2eXs, m_L2eYs, lambda,
                          IsometricLatitudeTan(tanPhi, m_ClarkeE2), xOut, yOut);
}

void XLambert::ConvertGeographic(int from, int to, double x, double y, double* xOut,
                                 double* yOut, double z) {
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

bool XLambert::Convert(int from, int to, double x, double y, double* xOut, double* yOut,
                       double z) {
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
    ConvertGeographic(0, to, lambda, phi, xOut, yOut, z);
  } else if (from <= 5 && to <= 5) {
    NtfZoneToZone(from, to, x, y, xOut, yOut);
  } else if (from == 5) {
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
    SetZone(to);
    LambertForward(m_GrsE2, m_ZoneN, m_ZoneC, m_ZoneLambdaC, m_ZoneXs, m_ZoneYs, lambda, phi, xOut,
                   yOut);
  } else if (from <= 4) {
    double x5, y5;
    SetZone(to);
    NtfZoneToZone(from, 5, x, y, &x5, &y5);
    NtfToRgf93(x5, y5, xOut, yOut, z, false);
  } else {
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
    x *= kDegToRad;
    y *= kDegToRad;
  }
  const bool result = Convert(from, to, x, y, xOut, yOut, z);
  if (result && to == 0) {
    *xOut *= kRadToDeg;
    *yOut *= kRadToDeg;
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
  return 0.0;
}

bool XLambert::GridHeaderValid() const {
  const int64_t nodes = static_cast<int64_t>(NLat) * static_cast<int64_t>(NLon);
  return NLat >= 2 && NLon >= 2 && nodes <= std::numeric_limits<int32_t>::max() &&
         PositiveFinite(LatStep) && PositiveFinite(LonStep);
}

bool XLambert::AllocateGrid(XError* error, const char* origin) {
  FreeGrid();
  const size_t nodes = static_cast<size_t>(NLat) * static_cast<size_t>(NLon);
  GridNodes = new (std::nothrow) double[3 * nodes]();
  if (GridNodes == nullptr) {
    XErrorError(error, origin, XErrAlloc);
    return false;
  }
  return true;
}

bool XLambert::ReadGrid(const char* path, XError* error) {
  const char* origin = "XLambert::ReadGrid";
  std::ifstream in(path, std::ios::binary);
  if (!in) return XErrorError(error, origin, XErrOpen);
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  unsigned char header[kHeaderSize];
  if (!in.read(reinterpret_cast<char*>(header), kHeaderSize)) {
    FreeGrid();
    return XErrorError(error, origin, XErrFormat);
  }
  double values[6];
  std::memcpy(values, header, sizeof(values));
  SwapWords(values, 6, 8);
  int32_t counts[2];
  std::memcpy(counts, header + 48, sizeof(counts));
  SwapWords(counts, 2, 4);
  LatMin = values[0];
  LatMax = values[1];
  LonMin = values[2];
  LonMax = values[3];
  LatStep = values[4];
  LonStep = values[5];
  NLat = counts[0];
  NLon = counts[1];
  // The header is checked against itself and against the file's length before anything
  // is allocated: a refused header leaves no grid.
  FreeGrid();
  if (!GridHeaderValid()) return XErrorError(error, origin, XErrFormat);
  const size_t nodes = static_cast<size_t>(NLat) * static_cast<size_t>(NLon);
  if (length < static_cast<std::streamoff>(kHeaderSize + kNodeSize * nodes))
    return XErrorError(error, origin, XErrFormat);
  if (!AllocateGrid(error, origin)) return false;
  if (!in.read(reinterpret_cast<char*>(GridNodes), static_cast<std::streamsize>(kNodeSize * nodes))) {
    FreeGrid();
    return false;
  }
  SwapWords(GridNodes, 3 * nodes, 8);
  return true;
}

bool XLambert::WriteGrid(const char* path, XError* error) {
  const char* origin = "XLambert::WriteGrid";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return XErrorError(error, origin, XErrOpen);
  unsigned char header[kHeaderSize];
  double values[6] = {LatMin, LatMax, LonMin, LonMax, LatStep, LonStep};
  int32_t counts[2] = {NLat, NLon};
  SwapWords(values, 6, 8);
  SwapWords(counts, 2, 4);
  std::memcpy(header, values, sizeof(values));
  std::memcpy(header + 48, counts, sizeof(counts));
  out.write(reinterpret_cast<const char*>(header), kHeaderSize);
  if (GridNodes != nullptr && NLat > 0 && NLon > 0) {
    const size_t count = 3 * static_cast<size_t>(NLat) * static_cast<size_t>(NLon);
    if (kBigEndianHost) {
      for (size_t k = 0; k < count; ++k) {
        double v = GridNodes[k];
        SwapWords(&v, 1, 8);
        out.write(reinterpret_cast<const char*>(&v), 8);
      }
    } else {
      out.write(reinterpret_cast<const char*>(GridNodes), static_cast<std::streamsize>(8 * count));
    }
  }
  out.flush();
  return static_cast<bool>(out);
}

namespace {

// Words of the text grid, separated by blanks and line ends.
class GridText {
 public:
  explicit GridText(std::istream& in) : m_In(in) {}
  bool Word(std::string& word) { return static_cast<bool>(m_In >> word); }
  bool Expect(const char* word) {
    std::string w;
    return Word(w) && w == word;
  }
  bool Number(double& value) {
    std::string w;
    return Word(w) && XScanDouble(w, value) && std::isfinite(value);
  }
  void SkipLine() {
    char buffer[1024];
    m_In.getline(buffer, sizeof(buffer));
    if (m_In.fail() && !m_In.bad() && !m_In.eof()) m_In.clear();  // line longer than the buffer
  }

 private:
  std::istream& m_In;
};

}  // namespace

bool XLambert::LoadGrid(const char* path, XError* error) {
  const char* origin = "XLambert::LoadGrid";
  std::ifstream in(path, std::ios::binary);
  if (!in) return XErrorError(error, origin, XErrOpen);
  GridText text(in);
  if (!text.Expect("GR3D")) return XErrorError(error, origin, XErrFormat);
  text.SkipLine();
  double lonMin, lonMax, latMin, latMax, lonStep, latStep;
  if (!text.Expect("GR3D1") || !text.Number(lonMin) || !text.Number(lonMax) ||
      !text.Number(latMin) || !text.Number(latMax) || !text.Number(lonStep) ||
      !text.Number(latStep))
    return XErrorError(error, origin, XErrFormat);
  if (!text.Expect("GR3D2")) return XErrorError(error, origin, XErrFormat);
  text.SkipLine();
  if (!text.Expect("GR3D3")) return XErrorError(error, origin, XErrFormat);
  text.SkipLine();

  // Node counts from the extent; an extent or step that gives no usable lattice is a
  // format error.
  const double spanLon = (lonMax - lonMin) / lonStep;
  const double spanLat = (latMax - latMin) / latStep;
  if (!PositiveFinite(lonStep) || !PositiveFinite(latStep) || !(spanLon >= 0.5) ||
      !(spanLat >= 0.5) || spanLon > 1e9 || spanLat > 1e9) {
    FreeGrid();
    return XErrorError(error, origin, XErrFormat);
  }
  LonMin = lonMin;
  LonMax = lonMax;
  LatMin = latMin;
  LatMax = latMax;
  LonStep = lonStep;
  LatStep = latStep;
  NLon = XRound(spanLon) + 1;
  NLat = XRound(spanLat) + 1;
  if (!GridHeaderValid()) {
    FreeGrid();
    return XErrorError(error, origin, XErrFormat);
  }
  if (!AllocateGrid(error, origin)) return false;

  const int64_t nodes = static_cast<int64_t>(NLat) * NLon;
  for (int64_t k = 0; k < nodes; ++k) {
    std::string number, word;
    double lon, lat, t[3];
    if (!text.Word(number) || !text.Number(lon) || !text.Number(lat) || !text.Number(t[0]) ||
        !text.Number(t[1]) || !text.Number(t[2]) || !text.Word(number) || !text.Word(word)) {
      FreeGrid();
      return XErrorError(error, origin, XErrCoherence);
    }
    const int32_t i = XRound((lon - LonMin) / LonStep);
    const int32_t j = XRound((lat - LatMin) / LatStep);
    if (i < 0 || i >= NLon || j < 0 || j >= NLat) {  // a node off the lattice
      FreeGrid();
      return XErrorError(error, origin, XErrCoherence);
    }
    double* node = GridNodes + 3 * (static_cast<size_t>(i) * NLat + j);
    node[0] = t[0];
    node[1] = t[1];
    node[2] = t[2];
  }
  return true;
}
