// The clipping sweep against two outside engines: GEOS (through shapely) on random
// valid polygons, and the Clipper library with even-odd fill on self-crossing rings,
// which GEOS refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <polyclipping/clipper.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AlgoTestTools.h"
#include "TestTools.h"
#include "XPolyContour.h"

namespace {

using atest::Ring;

void WriteRing(std::ostream& out, const char* tag, const Ring& r) {
  out << tag << ' ' << r.size();
  for (const XPt2D& p : r) out << ' ' << atest::Full(p.X) << ' ' << atest::Full(p.Y);
  out << '\n';
}

// For each block "pair", the operands' rings (lines "A" and "B", the first ring of each
// the outer one) and, per operation, "R op" followed by our contours ("C hole n x y ...")
// and "E". Prints per operation: pair, op, GEOS area, area of the symmetric difference
// between our result (read with the even-odd rule) and GEOS's, and whether every
// contour flagged a hole lies in one that is not.
const char* kGeosScript = R"PY(
import sys
from shapely.geometry import Polygon
from shapely.validation import make_valid

def ring(words):
    n = int(words[1])
    v = [float(w) for w in words[2:2 + 2 * n]]
    return list(zip(v[0::2], v[1::2]))

def operand(rings):
    return Polygon(rings[0], rings[1:])

pairs = []
cur = None
for line in open(sys.argv[1]):
    w = line.split()
    if not w:
        continue
    if w[0] == 'pair':
        cur = {'A': [], 'B': [], 'R': []}
        pairs.append(cur)
    elif w[0] in ('A', 'B'):
        cur[w[0]].append(ring(w))
    elif w[0] == 'R':
        cur['R'].append((int(w[1]), []))
    elif w[0] == 'C':
        n = int(w[2])
        v = [float(x) for x in w[3:3 + 2 * n]]
        cur['R'][-1][1].append((int(w[1]), list(zip(v[0::2], v[1::2]))))

out = []
for i, p in enumerate(pairs):
    a = operand(p['A'])
    b = operand(p['B'])
    for op, contours in p['R']:
        g = [a.difference, a.intersection, a.symmetric_difference, a.union][op](b)
        outers = []
        holes = []
        ours = None
        for hole, pts in contours:
            piece = Polygon(pts)
            if not piece.is_valid:
                piece = make_valid(piece)
            ours = piece if ours is None else ours.symmetric_difference(piece)
            (holes if hole else outers).append(piece)
        if ours is None:
            ours = Polygon()
        tol = 1e-9 * max(a.area, b.area)
        inside = all(any(o.buffer(tol).contains(h) for o in outers) for h in holes)
        out.append('%d %d %.17g %.17g %d' % (i, op, g.area, ours.symmetric_difference(g).area,
                                             1 if inside else 0))
print('\n'.join(out))
)PY";

TEST(XPolyContourOracle, AgreesWithGeosOnRandomStarPolygons) {
  VTEST_REQUIRE_PYTHON_MODULE("shapely");
  std::mt19937_64 rng(51105);
  const int kPairs = 1000;
  std::vector<double> ours;      // Area of our result, pair by pair and op by op
  std::vector<double> operands;  // the larger operand area of each pair
  std::ostringstream data;
  for (int i = 0; i < kPairs; ++i) {
    const std::vector<Ring> a = atest::RandomStarPolygon(rng, 200);
    const std::vector<Ring> b = atest::RandomStarPolygon(rng, 200);
    data << "pair\n";
    for (const Ring& r : a) WriteRing(data, "A", r);
    for (const Ring& r : b) WriteRing(data, "B", r);
    const XPolyContour pa = atest::MakePolygon(a);
    const XPolyContour pb = atest::MakePolygon(b);
    XPolyContour na(pa), nb(pb);
    operands.push_back(std::max(std::fabs(na.Area()), std::fabs(nb.Area())));
    for (int op = 0; op < 4; ++op) {
      XPolyContour result;
      XPolyContour::Clip(op, pa, pb, result);
      ours.push_back(result.Area());
      data << "R " << op << '\n';
      for (const atest::Contour& c : atest::Contours(result)) {
        data << "C " << c.hole << ' ';
        WriteRing(data, "", c.points);
      }
    }
  }
  vtest::TempDir dir;
  ASSERT_TRUE(vtest::WriteFile(dir.File("pairs.txt"), data.str()));
  bool ok = false;
  std::istringstream lines(atest::RunPython(kGeosScript, {dir.File("pairs.txt")}, ok));
  ASSERT_TRUE(ok);
  int rows = 0, failures = 0;
  int pair = 0, op = 0, inside = 0;
  double geosArea = 0, symDiff = 0;
  while (lines >> pair >> op >> geosArea >> symDiff >> inside && failures < 10) {
    ++rows;
    const double area = ours[static_cast<size_t>(4 * pair + op)];
    const double larger = operands[static_cast<size_t>(pair)];
    const double tol = geosArea > 0 ? 1e-9 * geosArea : 1e-9 * larger;
    const bool good = std::fabs(area - geosArea) <= tol && symDiff < 1e-9 * larger && inside == 1;
    if (!good) ++failures;
    EXPECT_TRUE(good) << "pair " << pair << " op " << op << ": area " << area << " GEOS "
                      << geosArea << ", symmetric difference " << symDiff << ", holes inside "
                      << inside;
  }
  EXPECT_EQ(rows, 4 * kPairs);
}

// A ring of 3 to 30 vertices anywhere on the 1001 x 1001 lattice: it crosses itself.
Ring CrossingRing(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> coord(0, 1000);
  std::uniform_int_distribution<int> count(3, 30);
  Ring r(static_cast<size_t>(count(rng)));
  for (XPt2D& p : r) p = XPt2D(coord(rng), coord(rng));
  return r;
}

const double kScale = 1073741824.0;  // 2^30

ClipperLib::Path ToPath(const Ring& r) {
  ClipperLib::Path path;
  for (const XPt2D& p : r)
    path.emplace_back(static_cast<ClipperLib::cInt>(p.X * kScale),
                      static_cast<ClipperLib::cInt>(p.Y * kScale));
  return path;
}

// Net area of the even-odd operation by the Clipper library, in the rings' units.
double ClipperArea(int op, const Ring& subject, const Ring* clip) {
  static const ClipperLib::ClipType kTypes[] = {
      ClipperLib::ctDifference, ClipperLib::ctIntersection, ClipperLib::ctXor, ClipperLib::ctUnion};
  ClipperLib::Clipper c;
  c.AddPath(ToPath(subject), ClipperLib::ptSubject, true);
  if (clip) c.AddPath(ToPath(*clip), ClipperLib::ptClip, true);
  ClipperLib::Paths solution;
  c.Execute(kTypes[op], solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  double area = 0;
  for (const ClipperLib::Path& p : solution) area += ClipperLib::Area(p);
  return std::fabs(area) / (kScale * kScale);
}

TEST(XPolyContourOracle, AgreesWithClipperOnSelfCrossingRings) {
  std::mt19937_64 rng(51205);
  std::vector<Ring> rings;
  for (int i = 0; i < 200; ++i) rings.push_back(CrossingRing(rng));
  auto near = [](double ours, double ref) { return std::fabs(ours - ref) <= 1e-6 * (ref + 1); };
  int failures = 0;
  for (size_t i = 0; i < rings.size() && failures < 10; ++i) {
    XPolyContour alone;
    XPolyContour::Clip(XPolyContour::ClipUnion, XPolyContour(), atest::MakePolygon({rings[i]}),
                       alone);
    const double ref = ClipperArea(XPolyContour::ClipUnion, rings[i], nullptr);
    if (!near(alone.Area(), ref)) ++failures;
    EXPECT_TRUE(near(alone.Area(), ref)) << "ring " << i << ": " << alone.Area() << " / " << ref;
    if (i + 1 == rings.size()) break;
    const XPolyContour a = atest::MakePolygon({rings[i]});
    const XPolyContour b = atest::MakePolygon({rings[i + 1]});
    for (int op = 0; op < 4; ++op) {
      XPolyContour result;
      XPolyContour::Clip(op, a, b, result);
      const double pairRef = ClipperArea(op, rings[i], &rings[i + 1]);
      if (!near(result.Area(), pairRef)) ++failures;
      EXPECT_TRUE(near(result.Area(), pairRef)) << "rings " << i << ", " << i + 1 << " op " << op
                                                << ": " << result.Area() << " / " << pairRef;
    }
  }
}

}  // namespace
