// Times the four boolean operations of the polygon sweep on 1,000 random pairs of
// star-shaped polygons (3 to 200 vertices per ring, some with a hole, overlapping at
// random), against GEOS through shapely in one python3 child: intersection, union,
// difference and symmetric_difference in a loop over the same pairs, the geometries
// built before the clock starts. One thread each; each side keeps its best of three
// runs per operation. Prints both times per operation, the totals and their ratio, then
// the same at up to 5,000 vertices per ring, for information.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "StarPolygons.h"
#include "XPolyContour.h"

namespace {

using atest::Ring;

const char* const kOperations[] = {"difference", "intersection", "xor", "union"};

// GEOS's side: prints the best time of each operation, in our operation order.
const char* const kPeer = R"(
import sys, time
from shapely.geometry import Polygon

def ring(words):
    n = int(words[1])
    v = [float(w) for w in words[2:2 + 2 * n]]
    return list(zip(v[0::2], v[1::2]))

pairs = []
for line in open(sys.argv[1]):
    w = line.split()
    if w[0] == 'pair':
        pairs.append({'A': [], 'B': []})
    else:
        pairs[-1][w[0]].append(ring(w))
geoms = [(Polygon(p['A'][0], p['A'][1:]), Polygon(p['B'][0], p['B'][1:])) for p in pairs]
names = ['difference', 'intersection', 'symmetric_difference', 'union']
times = []
for name in names:
    best = 1e9
    for run in range(3):
        start = time.perf_counter()
        for a, b in geoms:
            getattr(a, name)(b)
        best = min(best, time.perf_counter() - start)
    times.append(best)
print(' '.join('%.9f' % t for t in times))
)";

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Full(double v) {
  char text[32];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
  return std::string(text, r.ptr);
}

struct Pair {
  XPolyContour a, b;
};

// The pairs, and their text for the peer (rings at full precision).
std::vector<Pair> MakePairs(int count, int maxPts, uint64_t seed, std::string& text) {
  std::mt19937_64 rng(seed);
  std::vector<Pair> pairs;
  std::ostringstream out;
  for (int i = 0; i < count; ++i) {
    Pair p;
    out << "pair\n";
    for (int side = 0; side < 2; ++side) {
      const std::vector<Ring> rings = atest::RandomStarPolygon(rng, maxPts);
      for (const Ring& r : rings) {
        (side == 0 ? p.a : p.b).AddContour(r, 0);
        out << (side == 0 ? "A " : "B ") << r.size();
        for (const XPt2D& v : r) out << ' ' << Full(v.X) << ' ' << Full(v.Y);
        out << '\n';
      }
    }
    pairs.push_back(std::move(p));
  }
  text = out.str();
  return pairs;
}

// Best of three runs of one operation over all pairs.
double TimeOurs(const std::vector<Pair>& pairs, int op, double& checksum) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    double sum = 0;
    const double start = Now();
    for (const Pair& p : pairs) {
      XPolyContour result;
      XPolyContour::Clip(op, p.a, p.b, result);
      sum += result.NbContour();
    }
    best = std::min(best, Now() - start);
    checksum = sum;
  }
  return best;
}

bool TimePeer(const std::string& text, std::vector<double>& times) {
  char dir[] = "/tmp/velmor_polyclipXXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string file = std::string(dir) + "/pairs.txt";
  FILE* f = std::fopen(file.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f) std::fclose(f);
  std::string out;
  ok = ok && BenchRunCapture({"/usr/bin/python3", "-c", kPeer, file}, out);
  std::remove(file.c_str());
  rmdir(dir);
  if (!ok) return false;
  std::istringstream in(out);
  times.assign(4, 0.0);
  for (double& t : times)
    if (!(in >> t)) return false;
  return true;
}

bool Compare(const char* title, int count, int maxPts, uint64_t seed) {
  std::string text;
  const std::vector<Pair> pairs = MakePairs(count, maxPts, seed, text);
  std::vector<double> peer;
  if (!TimePeer(text, peer)) {
    std::printf("%s: shapely (python3-shapely) did not run\n", title);
    return false;
  }
  std::printf("%s: %d pairs, 3 to %d vertices per ring\n", title, count, maxPts);
  std::printf("  %-13s %12s %12s %8s\n", "operation", "ours (s)", "GEOS (s)", "ratio");
  double totalOurs = 0, totalPeer = 0;
  for (int op = 0; op < 4; ++op) {
    double checksum = 0;
    const double ours = TimeOurs(pairs, op, checksum);
    totalOurs += ours;
    totalPeer += peer[size_t(op)];
    std::printf("  %-13s %12.4f %12.4f %8.3f\n", kOperations[op], ours, peer[size_t(op)],
                ours / peer[size_t(op)]);
  }
  std::printf("  %-13s %12.4f %12.4f %8.3f\n", "total", totalOurs, totalPeer,
              totalOurs / totalPeer);
  return true;
}

}  // namespace

int main() {
  bool ok = Compare("Polygon clipping", 1000, 200, 51105);
  std::printf("\n");
  ok = Compare("For information", 50, 5000, 51106) && ok;
  return ok ? 0 : 1;
}
