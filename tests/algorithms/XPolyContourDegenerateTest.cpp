// The clipping sweep on degenerate contacts: random small polygons on the 5 x 5
// lattice share vertices, run along each other, hold horizontal runs, cross
// themselves, and have contours of 0 to 2 vertices. Whatever the contact, the result
// read with the even-odd rule is the operation applied to the operands read the same
// way, at random points (off the lattice lines, so that no point lies on an outline).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "AlgoTestTools.h"
#include "XPolyContour.h"

namespace {

using atest::Ring;

std::vector<Ring> LatticeOperand(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> coord(0, 4);
  std::uniform_int_distribution<int> contours(1, 3);
  std::uniform_int_distribution<int> vertices(0, 8);
  std::vector<Ring> rings(static_cast<size_t>(contours(rng)));
  for (Ring& r : rings) {
    const int n = vertices(rng);
    for (int k = 0; k < n; ++k) r.emplace_back(coord(rng), coord(rng));
  }
  return rings;
}

bool Expected(int op, bool inSubject, bool inClip) {
  switch (op) {
    case XPolyContour::ClipDifference:
      return inSubject && !inClip;
    case XPolyContour::ClipIntersection:
      return inSubject && inClip;
    case XPolyContour::ClipXor:
      return inSubject != inClip;
    default:
      return inSubject || inClip;
  }
}

TEST(XPolyContourDegenerate, EvenOddInsideTestsAgreeOnLatticePolygons) {
  std::mt19937_64 rng(20240511);
  std::uniform_real_distribution<double> sample(-0.5, 4.5);
  int failures = 0;
  for (int pair = 0; pair < 2000 && failures < 5; ++pair) {
    const std::vector<Ring> a = LatticeOperand(rng);
    const std::vector<Ring> b = LatticeOperand(rng);
    const XPolyContour subject = atest::MakePolygon(a);
    const XPolyContour clip = atest::MakePolygon(b);
    for (int op = 0; op < 4; ++op) {
      XPolyContour result;
      XPolyContour::Clip(op, subject, clip, result);
      std::vector<Ring> out;
      for (const atest::Contour& c : atest::Contours(result)) {
        EXPECT_GE(c.points.size(), 3u);
        out.push_back(c.points);
      }
      for (int s = 0; s < 50; ++s) {
        const XPt2D p(sample(rng), sample(rng));
        const bool want = Expected(op, atest::InsideEvenOdd(a, p), atest::InsideEvenOdd(b, p));
        if (atest::InsideEvenOdd(out, p) != want) {
          ADD_FAILURE() << "pair " << pair << " op " << op << " at (" << p.X << ", " << p.Y
                        << ") expected " << want << "\nsubject "
                        << atest::Describe(atest::Contours(subject)) << "\nclip "
                        << atest::Describe(atest::Contours(clip)) << "\nresult "
                        << atest::Describe(atest::Contours(result));
          ++failures;
          break;
        }
      }
    }
  }
}

}  // namespace
