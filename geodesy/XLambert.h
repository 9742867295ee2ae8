// Converter between the coordinate systems of metropolitan France (projection codes 0
// to 20): RGF93 geographic, the NTF Lambert zones, Lambert 93, the conic conformal
// zones CC42 to CC50, and the ETRS89 LCC, LAEA and UTM 30 to 32 projections. Between
// NTF and the others it applies a geocentric shift: the mean translation, refined by
// the translation interpolated in the RGF93 grid when one is loaded.
#pragma once

#include <cstdint>

#include "XGeodConverter.h"
#include "XGeodGrid.h"

class XError;

class XLambert : public XGeodConverter {
 public:
  XLambert();
  ~XLambert() override;
  XLambert(const XLambert&) = delete;
  XLambert& operator=(const XLambert&) = delete;

  // Converts between two codes of 0 to 20 (geographic in radians); false for any other
  // code. z is the height in metres used by the datum shift.
  bool Convert(int from, int to, double x, double y, double* xOut, double* yOut, double z = 0.0);
  // Same with geographic coordinates in degrees.
  bool ConvertDegrees(int from, int to, double x, double y, double* xOut, double* yOut,
                      double z = 0.0);

  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  bool ConvertRad(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  // Alteration in centimetres per kilometre at a projected point: 0 for code 0, that of
  // Lambert II extended for the NTF codes 1 to 5, that of the code's own Lambert for
  // codes 6 to 16; 0 for every other code.
  double ScaleError(int code, double x, double y) override;

  // Binary grid: six doubles, two 32-bit counts, then NLat x NLon node triples, all
  // little-endian, longitude outermost. A header whose counts, steps or length the file
  // cannot hold is refused with code 7 and leaves no grid.
  bool ReadGrid(const char* path, XError* error = nullptr);
  bool WriteGrid(const char* path, XError* error = nullptr);
  // Text form of the grid (words GR3D, GR3D1 with the extent and steps, GR3D2, GR3D3,
  // then one line per node).
  bool LoadGrid(const char* path, XError* error = nullptr);

  bool HasGrid() const { return Grid.HasNodes(); }
  // Bilinear interpolation of the node translations at (lon, lat) in degrees; false,
  // outputs untouched, without a grid or outside it.
  bool GridInterpol(double lon, double lat, double* t1, double* t2, double* t3) const {
    return Grid.Interpol(lon, lat, t1, t2, t3);
  }

  XGeodGrid Grid;  // the NTF to RGF93 translations; empty without a grid

 private:
  bool SetZone(int code);
  bool SetUtmZone(int code);
  void NtfZoneToZone(int from, int to, double x, double y, double* xOut, double* yOut) const;
  void NtfToRgf93(double x, double y, double* xOut, double* yOut, double z, bool geographic);
  void Rgf93ToNtf(double x, double y, double* xOut, double* yOut, double z, bool geographic);
  // One side geographic (code 0), the other any code of 1 to 20.
  void ConvertGeographic(int from, int to, double x, double y, double* xOut, double* yOut,
                         double z);

  // Ellipsoids.
  double m_GrsA = 6378137.0, m_GrsE2 = 0.006694380036;
  double m_ClarkeA = 6378249.2, m_ClarkeE2 = 0.006803487646;
  // Mean similarity from NTF to RGF93 geocentric coordinates.
  double m_Tx = -168.0, m_Ty = -60.0, m_Tz = 320.0, m_D = 0.0, m_Rx = 0.0, m_Ry = 0.0, m_Rz = 0.0;
  // Lambert II extended (tangent cone on the Clarke ellipsoid).
  double m_L2eX0 = 600000.0, m_L2eY0 = 2200000.0;
  double m_L2eLambda0 = 0.04079234433203481, m_L2ePhi0 = 0.8168140899333463, m_L2eK0 = 0.99987742;
  double m_L2eLambdaC = 0.0, m_L2eN = 0.0, m_L2eC = 0.0, m_L2eXs = 0.0, m_L2eYs = 0.0;
  // Secant Lambert set of ZoneCode.
  int32_t ZoneCode = 0;
  double m_ZoneX0 = 0.0, m_ZoneY0 = 0.0, m_ZoneLambda0 = 0.0, m_ZonePhi0 = 0.0, m_ZonePhi1 = 0.0,
         m_ZonePhi2 = 0.0;
  double m_ZoneLambdaC = 0.0, m_ZoneN = 0.0, m_ZoneC = 0.0, m_ZoneXs = 0.0, m_ZoneYs = 0.0;
  // Lambert azimuthal equal-area of ETRS89.
  double m_LaeaX0 = 4321000.0, m_LaeaY0 = 3210000.0;
  double m_LaeaLambda0 = 0.17453292519943295, m_LaeaPhi0 = 0.9075712110370514;
  double m_LaeaQp = 0.0, m_LaeaBeta1 = 0.0, m_LaeaRq = 0.0, m_LaeaD = 0.0;
  // UTM set of UtmCode.
  int32_t UtmCode = 0;
  double m_UtmX0 = 500000.0, m_UtmY0 = 0.0, m_UtmLambda0 = 0.0, m_UtmPhi0 = 0.0, m_UtmK0 = 0.9996;
  double m_UtmN = 0.0, m_UtmLambdaC = 0.0, m_UtmXs = 0.0, m_UtmYs = 0.0;
};
