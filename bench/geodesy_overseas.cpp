// Overseas and New Caledonia conversions of 1,000,000 points with converters of our
// own, against PROJ's C API on the same pipelines and the same arrays:
//   - a lattice over Martinique in Fort Desaix UTM 20 (code 51) to geographic RGAF09
//     coordinates, against the exact seven-parameter similarity as an affine step;
//   - a lattice over Grande Terre in XUV72 UTM 58 (code 110) to geographic RGNC91
//     coordinates with synthetic grids 1 and 2, against xyzgridshift on their twins.
// Prints points per second, ratios and the largest differences in metres, and, for
// information, the rate through XGeoPref::Convert.
#include <proj.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "GeodesyBench.h"
#include "XDomGeod.h"
#include "XGeoPref.h"
#include "XNCGeod.h"

using geodbench::LargestGeographic;
using geodbench::MakeTwin;
using geodbench::Points;
using geodbench::RunProj;
using geodbench::Seconds;

namespace {

constexpr size_t kSide = 1000;  // points per lattice row and column
constexpr size_t kCount = kSide * kSide;
constexpr double kSecond = 3.141592653589793 / 648000.0;

Points Lattice(double xMin, double xMax, double yMin, double yMax) {
  Points p;
  p.resize(kCount);
  for (size_t i = 0; i < kSide; ++i)
    for (size_t j = 0; j < kSide; ++j) {
      p.x[i * kSide + j] = xMin + (xMax - xMin) * i / (kSide - 1);
      p.y[i * kSide + j] = yMin + (yMax - yMin) * j / (kSide - 1);
    }
  return p;
}

double RunConverter(XGeodConverter& converter, const Points& in, Points& out) {
  out.resize(in.size());
  const auto start = std::chrono::steady_clock::now();
  for (size_t k = 0; k < in.size(); ++k)
    converter.ConvertRad(in.x[k], in.y[k], &out.x[k], &out.y[k], 0.0);
  return Seconds(start);
}

double RunPref(int from, const Points& in, Points& out) {
  out.resize(in.size());
  XGeoPref pref;
  const auto start = std::chrono::steady_clock::now();
  for (size_t k = 0; k < in.size(); ++k)
    pref.ConvertRad(from, 0, in.x[k], in.y[k], &out.x[k], &out.y[k], 0.0);
  return Seconds(start);
}

std::string Number(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.17g", v);
  return buffer;
}

// The small-rotation similarity as PROJ's affine step (rotations in radians).
std::string Affine(double Tx, double Ty, double Tz, double D, double Rx, double Ry, double Rz) {
  const std::string s = Number(1.0 + D);
  return " +step +proj=affine +xoff=" + Number(Tx) + " +yoff=" + Number(Ty) +
         " +zoff=" + Number(Tz) + " +s11=" + s + " +s12=" + Number(-Rz) + " +s13=" + Number(Ry) +
         " +s21=" + Number(Rz) + " +s22=" + s + " +s23=" + Number(-Rx) + " +s31=" + Number(-Ry) +
         " +s32=" + Number(Rx) + " +s33=" + s;
}

void Line(const char* what, double ours, double theirs, double worst) {
  geodbench::Report(what, kCount, ours, theirs, worst, 1e-3);
}

// Smooth synthetic translations within 2 m of the XUV72 mean translation. The finer
// grid adds a bump that vanishes on its border, so that both grids agree where a point
// passes from one to the other (PROJ enters the grids at its iterated position, the
// converter at its approximate one).
void MakeGrid(XGeodGrid* grid, double lonMin, double lonMax, double latMin, double latMax,
              double step, bool bump) {
  const double kPi = 3.141592653589793;
  const double extent[6] = {lonMin, lonMax, latMin, latMax, step, step};
  grid->SetLattice(extent, nullptr, "bench");
  for (int i = 0; i < grid->NLon; ++i)
    for (int j = 0; j < grid->NLat; ++j) {
      const double lon = lonMin + i * step, lat = latMin + j * step;
      const double b =
          bump ? 0.5 * std::sin(kPi * i / (grid->NLon - 1)) * std::sin(kPi * j / (grid->NLat - 1))
               : 0.0;
      double* node = grid->GridNodes + 3 * (static_cast<size_t>(i) * grid->NLat + j);
      node[0] = -11.64 + 1.2 * std::sin(0.8 * lon) * std::cos(0.6 * lat) + b;
      node[1] = -348.6 + 1.0 * std::cos(0.5 * lon) * std::sin(0.7 * lat + 1.0) - b;
      node[2] = 291.98 + 0.8 * std::sin(0.3 * lon + 0.4 * lat) + b;
    }
}

bool Martinique(PJ_CONTEXT* ctx) {
  const Points in = Lattice(690000.0, 735000.0, 1590000.0, 1650000.0);
  Points ours, theirs, pref;
  XDomGeod dom;
  if (!dom.SetProjection(51, 0)) return false;
  const double tOurs = RunConverter(dom, in, ours);
  const std::string pipeline =
      "+proj=pipeline +step +inv +proj=utm +zone=20 +ellps=intl +step +proj=cart +ellps=intl" +
      Affine(126.926, 547.939, 130.409, 1.382265e-05, -2.7867 * kSecond, 5.16124 * kSecond,
             -0.85844 * kSecond) +
      " +step +inv +proj=cart +ellps=GRS80";
  const double tProj = RunProj(proj_create(ctx, pipeline.c_str()), in, theirs);
  if (tProj < 0) {
    std::printf("PROJ could not build the Martinique pipeline\n");
    return false;
  }
  Line("Martinique 51 -> 0", tOurs, tProj, LargestGeographic(ours, theirs));
  const double tPref = RunPref(51, in, pref);
  std::printf("%-34s %8.0f kpt/s through XGeoPref::ConvertRad\n", "", kCount / tPref / 1000.0);
  return true;
}

bool GrandeTerre(PJ_CONTEXT* ctx) {
  char dir[] = "/tmp/velmor_bench_XXXXXX";
  if (mkdtemp(dir) == nullptr) return false;
  const std::string folder = dir;
  const std::string g1 = folder + "/gr3dnc01b.bin", g2 = folder + "/gr3dnc02b.bin";
  const std::string t1 = folder + "/g1.tif", t2 = folder + "/g2.tif";
  XNCGeod nc;
  {
    XGeodGrid grid;
    MakeGrid(&grid, 163.5, 168.0, -23.0, -19.5, 0.05, false);
    nc.WriteGrid(&grid, g1.c_str());
    MakeGrid(&grid, 165.5, 167.0, -22.5, -21.0, 0.01, true);
    nc.WriteGrid(&grid, g2.c_str());
  }
  bool ok = nc.ReadGrid1(g1.c_str()) && nc.ReadGrid2(g2.c_str()) && nc.SetProjection(110, 0);
  if (ok && MakeTwin(g1, t1, 4749) && MakeTwin(g2, t2, 4749)) {
    const Points in = Lattice(400000.0, 700000.0, 7500000.0, 7750000.0);
    Points ours, theirs, pref;
    const double tOurs = RunConverter(nc, in, ours);
    const std::string pipeline =
        "+proj=pipeline +step +inv +proj=utm +zone=58 +south +ellps=intl +step +proj=cart "
        "+ellps=intl +step +proj=xyzgridshift +grids=" +
        t2 + "," + t1 + " +grid_ref=output_crs +ellps=GRS80 +step +inv +proj=cart +ellps=GRS80";
    const double tProj = RunProj(proj_create(ctx, pipeline.c_str()), in, theirs);
    if (tProj > 0) {
      Line("Grande Terre 110 -> 0, grids 1 and 2", tOurs, tProj, LargestGeographic(ours, theirs));
      // The shared converter, with the same grids.
      XGeoPref::LoadNCGrid(1, g1.c_str());
      XGeoPref::LoadNCGrid(2, g2.c_str());
      const double tPref = RunPref(110, in, pref);
      std::printf("%-34s %8.0f kpt/s through XGeoPref::ConvertRad\n", "", kCount / tPref / 1000.0);
      XGeoPref::FreeNCGrids();
    } else {
      std::printf("PROJ could not build the Grande Terre pipeline\n");
      ok = false;
    }
  } else {
    std::printf("no GeoTIFF twins (python3-gdal missing?): Grande Terre skipped\n");
    ok = false;
  }
  for (const std::string& f : {g1, g2, t1, t2}) std::remove(f.c_str());
  rmdir(dir);
  return ok;
}

}  // namespace

int main() {
  PJ_CONTEXT* ctx = proj_context_create();
  const bool ok = Martinique(ctx) & GrandeTerre(ctx);
  proj_context_destroy(ctx);
  return ok ? 0 : 1;
}
