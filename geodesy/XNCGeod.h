// Converter of New Caledonia: geographic RGNC91 coordinates (code 0) and the codes 110
// to 115 (XUV72 UTM 58, NEA74 Noumea Lambert, RGNC91 Lambert NC and UTM 57 to 59). The
// historical datums XUV72 and NEA74 are tied to RGNC91 by a geocentric similarity, or,
// while their grids hold nodes, by a mean translation refined by the grids: grids 1
// ("gr3dnc01b.bin") and 2 ("gr3dnc02b.bin", finer, inside grid 1) for XUV72, grid 3
// ("gr3dnc03a.bin") for NEA74. The grids are read on demand, not at start-up.
#pragma once

#include "XGeodConverter.h"
#include "XGeodGrid.h"

class XError;

class XNCGeod : public XGeodConverter {
 public:
  XNCGeod() = default;
  ~XNCGeod() override = default;

  // False for the pair 110 and 111 in either order (the previous pair is kept) and for
  // a code without parameters (the converter is then unusable until the next accepted
  // pair).
  bool SetProjection(int from, int to) override;
  // Geographic in degrees, projected in metres. False, both outputs -1e38, when no
  // accepted pair is held.
  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double z = 0.0) override;
  // Same with geographic coordinates in radians.
  bool ConvertRad(double x, double y, double* xOut, double* yOut, double z = 0.0) override;

  // Empties grids 1 and 2, then reads grid 1.
  bool ReadGrid1(const char* path, XError* error = nullptr);
  bool ReadGrid2(const char* path, XError* error = nullptr);
  bool ReadGrid3(const char* path, XError* error = nullptr);
  // Reads one grid in the binary layout; on any failure the grid is left empty.
  bool ReadGrid(XGeodGrid* grid, const char* path, XError* error = nullptr);
  // Writes one grid in the binary layout.
  bool WriteGrid(XGeodGrid* grid, const char* path, XError* error = nullptr);
  // Reads one grid from its text form: LonMin, LonMax, LatMin, LatMax, LonStep,
  // LatStep on the first line, then one line per node (longitude, latitude, T1, T2, T3,
  // an integer). On any failure the grid is left empty.
  bool LoadGrid(XGeodGrid* grid, const char* path, XError* error = nullptr);

  // Parameters of one code: ellipsoid, projection and its derived constants.
  struct Block {
    double A = 0.0, E2 = 0.0;
    double X0 = 0.0, Y0 = 0.0, Lambda0 = 0.0, Phi0 = 0.0, Phi1 = 0.0, Phi2 = 0.0, K0 = 0.0;
    double N = 0.0, C = 0.0, LambdaC = 0.0, Xs = 0.0, Ys = 0.0;
    bool Lambert = false;                     // Lambert conformal conic, else transverse Mercator
    double FwdCoef[5] = {}, InvCoef[5] = {};  // series of the transverse Mercator
  };
  // Fills the block of a code (0 and 110 to 115); false for any other code.
  static bool SetParams(int code, Block* block);
  // The similarity from the historical datum of the held pair (XUV72 or NEA74) to
  // RGNC91, as the grids stand now: the mean translation while the datum's first grid
  // holds nodes, the seven parameters otherwise. Zero for a pair without that datum.
  XGeodSimilarity Similarity() const;

  XGeodGrid Grid1;  // XUV72, primary
  XGeodGrid Grid2;  // XUV72, secondary (finer)
  XGeodGrid Grid3;  // NEA74

 private:
  // Looks up the datum's grids at a RGNC91 position in radians: the primary grid's
  // translation where it holds the point, then the secondary grid's where that one
  // holds it too; false, t untouched, outside the primary grid or without one.
  bool GridTranslation(double lambda, double phi, double t[3]) const;
  void ToGeographic(const Block& b, double x, double y, double* lambda, double* phi) const;
  void FromGeographic(const Block& b, double lambda, double phi, double* x, double* y) const;

  bool m_Usable = false;
  Block m_Source, m_Target;
};
