// The plane Delaunay triangulation of point objects against qhull's qdelaunay, on
// 20,000, 100,000 and 1,000,000 random points. Both sides run as child processes on
// the same text file of points (qhull's input form: the dimension, the count, then one
// "x y" line per point) kept in memory (/dev/shm when there is one), parse it, build
// the triangulation and write the triangles' point indices ("i" form) to /dev/null.
//   - ours: this program with --ours: one point object per line, XDelaunay::AddPoint,
//     XDelaunay::Triangulate;
//   - the peer: qdelaunay TI <file> Qt i.
// Warm cache: one untimed run each first, then the median of three runs each. It
// prints both times and their ratio for each size (target at 1,000,000 points: ours at
// most 1.0 times qhull's), and the ratio of our times at 100,000 and 20,000 points
// (target below 7: the work grows as n log n).
//
// Usage: bench_delaunay [work folder]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "XDelaunay.h"
#include "XGeoPoint.h"

namespace {

const int kSizes[] = {20000, 100000, 1000000};

bool MakeInput(const std::string& path, int n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937_64 random(20260101 + uint64_t(n));
  std::uniform_real_distribution<double> ux(650000, 660000), uy(6860000, 6870000);
  out << "2\n" << n << "\n";
  char line[64];
  for (int i = 0; i < n; i++) {
    const int len = std::snprintf(line, sizeof line, "%.3f %.3f\n", ux(random), uy(random));
    out.write(line, len);
  }
  return bool(out);
}

// The measured work of our side: 0 when the file was read and triangulated.
int Ours(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char* p = text.data();
  const char* end = p + text.size();
  auto skip = [&] {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) p++;
  };
  long dimension = 0, count = 0;
  skip();
  p = std::from_chars(p, end, dimension).ptr;
  skip();
  p = std::from_chars(p, end, count).ptr;
  if (dimension != 2 || count <= 0) return 2;
  std::vector<XGeoPoint2D> points(static_cast<size_t>(count));
  XDelaunay delaunay;
  for (long i = 0; i < count; i++) {
    double x = 0, y = 0;
    skip();
    p = std::from_chars(p, end, x).ptr;
    skip();
    p = std::from_chars(p, end, y).ptr;
    points[size_t(i)].Bounds = XFrame(x, y, x, y);
    delaunay.AddPoint(&points[size_t(i)]);
  }
  if (!delaunay.Triangulate()) return 3;
  // The triangles by the points' line numbers, as qdelaunay's "i" writes them.
  std::string out;
  out.reserve(size_t(delaunay.TriangleCount()) * 24 + 16);
  char number[24];
  auto put = [&](long v, char after) {
    const char* e = std::to_chars(number, number + sizeof number, v).ptr;
    out.append(number, size_t(e - number));
    out += after;
  };
  put(delaunay.TriangleCount(), '\n');
  const XGeoPoint2D* first = points.data();
  for (int t = 0; t < delaunay.TriangleCount(); t++) {
    XGeoVector *a, *b, *c;
    delaunay.Triangle(t, &a, &b, &c);
    put(static_cast<XGeoPoint2D*>(a) - first, ' ');
    put(static_cast<XGeoPoint2D*>(b) - first, ' ');
    put(static_cast<XGeoPoint2D*>(c) - first, '\n');
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

double MedianSeconds(const std::vector<std::string>& args) {
  std::vector<double> t;
  for (int i = 0; i < 3; i++) {
    const BenchMeasure m = BenchRun(args);
    if (m.status != 0) return -1;
    t.push_back(m.seconds);
  }
  std::sort(t.begin(), t.end());
  return t[1];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) return Ours(argv[2]);

  struct stat st;
  const std::string base = stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp";
  const std::string dir = argc > 1 ? argv[1] : base + "/velmor_bench_delaunay";
  ::mkdir(dir.c_str(), 0700);
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (len <= 0) return 1;
  self[len] = '\0';

  std::map<int, double> ours;
  for (int n : kSizes) {
    const std::string path = dir + "/points" + std::to_string(n) + ".txt";
    if (!BenchFileExists(path) && !MakeInput(path, n)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    const std::vector<std::string> mine = {self, "--ours", path};
    const std::vector<std::string> peer = {"qdelaunay", "TI", path, "Qt", "i"};
    if (BenchRun(mine).status != 0) {
      std::fprintf(stderr, "our triangulation failed on %s\n", path.c_str());
      return 1;
    }
    if (BenchRun(peer).status != 0) {
      std::fprintf(stderr, "qdelaunay failed (qhull-bin missing?)\n");
      return 1;
    }
    const double a = MedianSeconds(mine), b = MedianSeconds(peer);
    ours[n] = a;
    std::printf("%8d points: ours %7.3f s  qdelaunay %7.3f s  ratio (ours / qdelaunay) %.2f%s\n", n,
                a, b, a / b, n == 1000000 ? "  (target <= 1.0)" : "");
    std::fflush(stdout);
  }
  std::printf("growth: ours at 100,000 / ours at 20,000 points = %.2f (target < 7)\n",
              ours[100000] / ours[20000]);
  return 0;
}
