// Helpers of the geodesy benchmarks: timing, PROJ runs over whole arrays, the GeoTIFF
// twins of grid files for PROJ, the largest differences and the report line.
#pragma once

#include <proj.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace geodbench {

struct Points {
  std::vector<double> x, y;
  size_t size() const { return x.size(); }
  void resize(size_t n) {
    x.resize(n);
    y.resize(n);
  }
};

inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Largest distance in metres between two lists of projected points.
inline double Largest(const Points& a, const Points& b) {
  double worst = 0.0;
  for (size_t k = 0; k < a.size(); ++k)
    worst = std::max(worst, std::hypot(a.x[k] - b.x[k], a.y[k] - b.y[k]));
  return worst;
}

// Largest distance in metres between two lists of geographic points in radians.
inline double LargestGeographic(const Points& a, const Points& b) {
  const double radius = 6378137.0;
  double worst = 0.0;
  for (size_t k = 0; k < a.size(); ++k)
    worst =
        std::max(worst, radius * std::hypot((a.x[k] - b.x[k]) * std::cos(a.y[k]), a.y[k] - b.y[k]));
  return worst;
}

// Runs a PROJ operation over all points (then destroys it); negative time when the
// operation could not be built.
inline double RunProj(PJ* op, const Points& in, Points& out) {
  if (op == nullptr) return -1.0;
  out = in;
  const size_t n = in.size();
  const auto start = std::chrono::steady_clock::now();
  proj_trans_generic(op, PJ_FWD, out.x.data(), sizeof(double), n, out.y.data(), sizeof(double), n,
                     nullptr, 0, 0, nullptr, 0, 0);
  const double t = Seconds(start);
  proj_destroy(op);
  return t;
}

// Writes the GeoTIFF twin of a grid file with tools/make_grid_rgf93.py.
inline bool MakeTwin(const std::string& grid, const std::string& tif, int epsg = 4171) {
  const std::string script = std::string(VELMOR_SOURCE_DIR) + "/tools/make_grid_rgf93.py";
  std::vector<std::string> args = {"/usr/bin/python3", script, "--twin-of", grid,
                                   "--geotiff",        tif,    "--epsg",    std::to_string(epsg)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline void Report(const char* what, size_t count, double ours, double theirs, double worst,
                   double limit) {
  std::printf("%-34s ours %8.0f kpt/s  PROJ %8.0f kpt/s  ratio %5.2f  largest gap %.3f mm%s\n",
              what, count / ours / 1000.0, count / theirs / 1000.0, theirs / ours, worst * 1000,
              worst <= limit ? "" : "  (above the limit)");
}

}  // namespace geodbench
