/*
 * Turns rings into polygons and contours back into plain data, and gives the tests a ring-based
 * inside check, a Python runner and exact number text to compare against.
 */
#include "AlgoTestTools.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "TestTools.h"

namespace atest {

XPolyContour MakePolygon(const std::vector<Ring>& rings) {
  XPolyContour p;
  for (const Ring& r : rings) p.AddContour(r, 0);
  return p;
}

std::vector<Contour> Contours(const XPolyContour& p) {
  std::vector<Contour> out;
  for (uint32_t i = 0; i < p.NbContour(); ++i) {
    Contour c;
    bool hole = false;
    p.GetContour(i, c.points, hole);
    c.hole = p.HoleValue(i);
    out.push_back(c);
  }
  return out;
}

std::string Describe(const std::vector<Contour>& contours) {
  std::ostringstream out;
  for (const Contour& c : contours) {
    out << "[hole " << c.hole << ":";
    for (const XPt2D& p : c.points) out << " (" << p.X << "," << p.Y << ")";
    out << "] ";
  }
  return out.str();
}

bool InsideEvenOdd(const std::vector<Ring>& rings, const XPt2D& p) {
  bool inside = false;
  for (const Ring& r : rings) {
    const size_t n = r.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const XPt2D& a = r[i];
      const XPt2D& b = r[j];
      // Comparing both ends with the same strict test counts a vertex at the height of p for one
      // side only, and skips horizontal edges before the division by b.Y - a.Y.
      if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X)
        inside = !inside;
    }
  }
  return inside;
}

std::string RunPython(const std::string& script, const std::vector<std::string>& args, bool& ok) {
  std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  vtest::ProgramResult r = vtest::RunProgram(argv);
  ok = r.status == 0;
  if (!ok) ADD_FAILURE() << "python3: " << r.err;
  return r.out;
}

std::string Full(double v) {
  char text[32];
  // Seventeen significant digits read back as the same double. to_chars writes no terminator, so
  // the string is cut at r.ptr.
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
  return std::string(text, r.ptr);
}

}  // namespace atest

// Stays outside atest, because GoogleTest finds it by argument-dependent lookup in the namespace
// of XPt2D.
void PrintTo(const XPt2D& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }
