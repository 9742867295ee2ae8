// Lambert II extended to Lambert 93 through XGeoPref::Convert, without and with the
// RGF93 grid, against PROJ on the same points: the mean-shift pipeline, the
// geocentric-grid pipeline on the shipped grid's GeoTIFF twin, and, for information,
// PROJ's own NTF to RGF93 route (NTv2). Prints points per second, ratios and the
// largest differences.
#include <proj.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "GeodesyBench.h"
#include "XGeoPref.h"
#include "XLambert.h"

using geodbench::Largest;
using geodbench::MakeTwin;
using geodbench::Points;
using geodbench::RunProj;
using geodbench::Seconds;

namespace {

constexpr size_t kCount = 1000000;

const char kLambert2e[] =
    "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 "
    "+ellps=clrk80ign +pm=paris";
const char kLambert93[] =
    "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80";

// Fixed-seed Lambert II extended points of mainland France.
Points MakeInput() {
  std::mt19937 engine(20240601u);
  std::uniform_real_distribution<double> lon(-4.5, 7.8), lat(42.5, 51.0);
  XLambert lambert;
  Points p;
  p.x.resize(kCount);
  p.y.resize(kCount);
  for (size_t k = 0; k < kCount; ++k) {
    const double l = lon(engine), f = lat(engine);
    lambert.ConvertDegrees(0, 5, l, f, &p.x[k], &p.y[k]);
  }
  return p;
}

double RunOurs(const Points& in, Points& out) {
  out.x.resize(kCount);
  out.y.resize(kCount);
  XGeoPref pref;
  const auto start = std::chrono::steady_clock::now();
  for (size_t k = 0; k < kCount; ++k) pref.Convert(5, 6, in.x[k], in.y[k], &out.x[k], &out.y[k]);
  return Seconds(start);
}

void Report(const char* what, double ours, double theirs, double worst, double limit) {
  geodbench::Report(what, kCount, ours, theirs, worst, limit);
}

}  // namespace

int main() {
  const std::string grid = std::string(VELMOR_BIN_DIR) + "/grid_rgf93.bin";
  const Points in = MakeInput();
  PJ_CONTEXT* ctx = proj_context_create();
  Points ours, theirs;

  // Without the grid (the shared converter starts without one): the mean shift.
  const double tOurs = RunOurs(in, ours);
  const std::string from = std::string(kLambert2e) + " +towgs84=-168,-60,320 +type=crs";
  const std::string to = std::string(kLambert93) + " +towgs84=0,0,0 +type=crs";
  const double tProj =
      RunProj(proj_create_crs_to_crs(ctx, from.c_str(), to.c_str(), nullptr), in, theirs);
  if (tProj < 0) {
    std::printf("PROJ could not build the mean-shift operation\n");
    return 1;
  }
  Report("mean shift (towgs84)", tOurs, tProj, Largest(ours, theirs), 1e-3);

  // With the grid.
  XGeoPref pref;
  if (!pref.LoadGrid(grid.c_str(), 6)) {
    std::printf("cannot read %s\n", grid.c_str());
    return 1;
  }
  const double tGrid = RunOurs(in, ours);
  char dir[] = "/tmp/velmor_bench_XXXXXX";
  const std::string tif = mkdtemp(dir) ? std::string(dir) + "/grid_rgf93.tif" : "";
  if (!tif.empty() && MakeTwin(grid, tif)) {
    const std::string pipeline =
        std::string("+proj=pipeline +step +inv ") + kLambert2e +
        " +step +proj=push +v_3 +step +proj=cart +ellps=clrk80ign +step +proj=xyzgridshift "
        "+grid_ref=output_crs +ellps=GRS80 +grids=" +
        tif + " +step +inv +proj=cart +ellps=GRS80 +step +proj=pop +v_3 +step " + kLambert93;
    const double tGridProj = RunProj(proj_create(ctx, pipeline.c_str()), in, theirs);
    if (tGridProj > 0)
      Report("grid (xyzgridshift, same algorithm)", tGrid, tGridProj, Largest(ours, theirs), 1e-3);
    else
      std::printf("PROJ could not build the grid pipeline\n");
    std::remove(tif.c_str());
  } else {
    std::printf("no GeoTIFF twin (python3-gdal missing?): grid pipeline skipped\n");
  }
  if (dir[0]) rmdir(dir);

  PJ* ntv2 = proj_create_crs_to_crs(ctx, "EPSG:27572", "EPSG:2154", nullptr);
  if (ntv2 != nullptr) {
    PJ* normalised = proj_normalize_for_visualization(ctx, ntv2);
    proj_destroy(ntv2);
    const double tNtv2 = RunProj(normalised, in, theirs);
    if (tNtv2 > 0)
      Report("grid vs EPSG:27572 -> 2154 (NTv2)", tGrid, tNtv2, Largest(ours, theirs), 5e-3);
  }
  proj_context_destroy(ctx);
  return 0;
}
