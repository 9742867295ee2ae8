// Helpers of the algorithm tests: polygons from rings, their contours as plain data,
// the even-odd inside test, random star-shaped polygons, and the oracle checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "StarPolygons.h"
#include "XPolyContour.h"
#include "XPt2D.h"

namespace atest {

// A contour as the tests compare it.
struct Contour {
  int32_t hole = 0;
  Ring points;
};

// A polygon whose contours are the rings, hole flags 0.
XPolyContour MakePolygon(const std::vector<Ring>& rings);
// The contours of a polygon in order.
std::vector<Contour> Contours(const XPolyContour& p);
// Readable form of contours, for failure messages.
std::string Describe(const std::vector<Contour>& contours);

// Even-odd inside test of a point against rings (each closed by its first vertex).
bool InsideEvenOdd(const std::vector<Ring>& rings, const XPt2D& p);

// Runs a python3 script with arguments; its standard output, or "" with `ok` false.
std::string RunPython(const std::string& script, const std::vector<std::string>& args, bool& ok);

// Numbers at full precision ("%.17g"), in the C locale.
std::string Full(double v);

}  // namespace atest

// Points in failure messages: "(x, y)".
void PrintTo(const XPt2D& p, std::ostream* os);
