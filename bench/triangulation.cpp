// Times the 3D point triangulation on 1,000,000 random points of a 10 km square:
// AddPoint at a tolerance of 0.1 and Triangulate, against scipy.spatial.Delaunay on the
// same points in a python3 child (its constructor only); then the heights at the nodes
// of a 1000 x 1000 grid, row by row, against LinearNDInterpolator over that scipy
// triangulation (the evaluation only). Prints both times, their ratios and our peak
// memory.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "XDelaunay3D.h"

namespace {

constexpr int kPoints = 1000000;
constexpr double kSide = 10000.0;
constexpr int kGrid = 1000;

const char* const kPeer = R"(
import sys, time
import numpy as np
from scipy.spatial import Delaunay
from scipy.interpolate import LinearNDInterpolator
data = np.fromfile(sys.argv[1], dtype='<f8').reshape(-1, 3)
grid, side = int(sys.argv[2]), float(sys.argv[3])
start = time.perf_counter()
tri = Delaunay(data[:, :2])
build = time.perf_counter() - start
step = side / grid
xs = (np.arange(grid) + 0.5) * step
gx, gy = np.meshgrid(xs, xs)
nodes = np.column_stack([gx.ravel(), gy.ravel()])
interpolator = LinearNDInterpolator(tri, data[:, 2], fill_value=-9999)
start = time.perf_counter()
z = interpolator(nodes)
heights = time.perf_counter() - start
print('%.6f %.6f %d' % (build, heights, len(tri.simplices)))
)";

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Height(double x, double y) { return 100 + 0.01 * x - 0.02 * y; }

}  // namespace

int main() {
  std::mt19937_64 rng(52170);
  std::uniform_real_distribution<double> u(0.0, kSide);
  std::vector<XPt3D> points;
  points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double x = u(rng), y = u(rng);
    points.emplace_back(x, y, Height(x, y));
  }

  // Ours: the points added one by one, then the triangulation.
  XDelaunay3D d(0.1, -9999);
  double start = Now();
  size_t kept = 0;
  for (const XPt3D& p : points) kept += d.AddPoint(p);
  const double added = Now() - start;
  if (!d.Triangulate()) {
    std::printf("triangulation failed\n");
    return 1;
  }
  const double ours = Now() - start;
  // The heights at the grid nodes, row by row, X increasing.
  const double step = kSide / kGrid;
  double sum = 0;
  start = Now();
  for (int r = 0; r < kGrid; ++r)
    for (int c = 0; c < kGrid; ++c) sum += d.ComputeZ((c + 0.5) * step, (r + 0.5) * step);
  const double oursHeights = Now() - start;
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);

  // The peer, on the points kept (the tolerance refuses a few).
  char dir[] = "/tmp/velmor_triangulationXXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string file = std::string(dir) + "/points.f64";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 1;
  for (const XDelaunay3D::Point& p : d.Points()) {
    const double xyz[3] = {p.X, p.Y, p.Z};
    std::fwrite(xyz, sizeof xyz, 1, f);
  }
  std::fclose(f);
  std::string out;
  const bool ok = BenchRunCapture(
      {"/usr/bin/python3", "-c", kPeer, file, std::to_string(kGrid), std::to_string(kSide)}, out);
  std::remove(file.c_str());
  rmdir(dir);
  double peer = 0, peerHeights = 0;
  long peerTriangles = 0;
  std::istringstream in(out);
  if (!ok || !(in >> peer >> peerHeights >> peerTriangles)) {
    std::printf("scipy (python3-scipy) did not run\n");
    return 1;
  }

  std::printf("Triangulation of %d random points in a %.0f m square (%zu kept at 0.1)\n", kPoints,
              kSide, kept);
  std::printf("  %-32s %10s %10s %8s\n", "", "ours (s)", "scipy (s)", "ratio");
  std::printf("  %-32s %10.3f %10.3f %8.3f\n", "AddPoint + Triangulate", ours, peer, ours / peer);
  std::printf("  %-32s %10.3f\n", "  of which AddPoint", added);
  std::printf("  %-32s %10.3f %10.3f %8.3f\n", "heights at 1000 x 1000 nodes", oursHeights,
              peerHeights, oursHeights / peerHeights);
  std::printf("  triangles: ours %d, scipy %ld; our peak memory %.0f MB (checksum %.3f)\n",
              d.TriangleCount(), peerTriangles, usage.ru_maxrss / 1024.0, sum);
  return 0;
}
