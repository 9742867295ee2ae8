/*
 * Turns points into text for an external program and its output back into points, and builds the
 * arguments, grid bytes and random positions the tests feed in. Numbers go through FormatFixed and
 * ReadNumber, which rest on charconv, so the locale cannot change them. A failed program run is
 * reported by an empty list or by false, which callers must check.
 */
#include "GeodesyTestTools.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "TestTools.h"
#include "XBase.h"

namespace gtest_geod {

void ExpectNoConversion(XGeodConverter& converter, double x, double y, const std::string& what) {
  double xOut = 1.0, yOut = 1.0;
  EXPECT_FALSE(converter.ConvertRad(x, y, &xOut, &yOut)) << what;
  EXPECT_EQ(xOut, XGEO_NO_DATA) << what;
  EXPECT_EQ(yOut, XGEO_NO_DATA) << what;
  // Set back to 1.0, otherwise the no-data values left by ConvertRad would pass for those of
  // ConvertDeg.
  xOut = yOut = 1.0;
  EXPECT_FALSE(converter.ConvertDeg(x, y, &xOut, &yOut)) << what;
  EXPECT_EQ(xOut, XGEO_NO_DATA) << what;
  EXPECT_EQ(yOut, XGEO_NO_DATA) << what;
}

// The text must fit in 64 characters. to_chars writes no terminating null, so the length comes
// from r.ptr.
std::string FormatFixed(double v, int decimals) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

// True only when the whole word is a number: "12abc" and "*" are refused.
bool ReadNumber(const std::string& word, double& v) {
  auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::vector<Pt> RunProjTool(const std::vector<std::string>& argv, const std::vector<Pt>& points,
                            bool cct, double height) {
  std::string input;
  // A cct line reads "2.0000000000 48.0000000000 0.000000 0": x, y, height, time.
  const std::string tail = cct ? " " + FormatFixed(height, 6) + " 0\n" : "\n";
  for (const Pt& p : points) input += FormatFixed(p.x, 10) + " " + FormatFixed(p.y, 10) + tail;
  const vtest::ProgramResult run = vtest::RunProgram(argv, input);
  std::vector<Pt> out;
  if (run.status != 0) return out;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    Pt p;
    // One unreadable line drops the whole result, since skipping it would shift later results onto
    // the wrong points.
    if (words.size() < 2 || !ReadNumber(words[0], p.x) || !ReadNumber(words[1], p.y)) return {};
    out.push_back(p);
  }
  if (out.size() != points.size()) out.clear();
  return out;
}

// b is appended to a copy of a, so the words of a come first.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The off-diagonal terms are the cross product R x X, and only the diagonal carries 1 + D.
std::vector<std::string> AffineStep(double Tx, double Ty, double Tz, double D, double Rx, double Ry,
                                    double Rz) {
  // Rotations are tiny: with 18 decimals, 1e-6 keeps 13 significant digits.
  auto number = [](double v) { return FormatFixed(v, 18); };
  const std::string s = number(1.0 + D);
  return {"+step",
          "+proj=affine",
          "+xoff=" + number(Tx),
          "+yoff=" + number(Ty),
          "+zoff=" + number(Tz),
          "+s11=" + s,
          "+s12=" + number(-Rz),
          "+s13=" + number(Ry),
          "+s21=" + number(Rz),
          "+s22=" + s,
          "+s23=" + number(-Rx),
          "+s31=" + number(-Ry),
          "+s32=" + number(Rx),
          "+s33=" + s};
}

// Six doubles fill bytes 0 to 47, the two counts 48 to 55, then come the nodes, in the machine's
// byte order. A 2 x 2 grid has 12 values, so 56 + 96 = 152 bytes. The counts are written as set,
// not derived from nodes.
std::string GridFile::Bytes() const {
  std::string bytes(56 + 8 * nodes.size(), '\0');
  const double header[6] = {latMin, latMax, lonMin, lonMax, latStep, lonStep};
  std::memcpy(&bytes[0], header, sizeof(header));
  std::memcpy(&bytes[48], &nLat, 4);
  std::memcpy(&bytes[52], &nLon, 4);
  if (!nodes.empty()) std::memcpy(&bytes[56], nodes.data(), 8 * nodes.size());
  return bytes;
}

std::string SourceDir() {
  const std::string data = VELMOR_TEST_DATA;  // <source>/tests/data
  const std::string suffix = "/tests/data";
  // Only the suffix's length is used, so the path must end in exactly "/tests/data".
  return data.substr(0, data.size() - suffix.size());
}

bool WriteTwin(const std::string& grid, const std::string& tif, int epsg) {
  const vtest::ProgramResult run =
      vtest::RunProgram({"/usr/bin/python3", SourceDir() + "/tools/make_grid_rgf93.py", "--twin-of",
                         grid, "--geotiff", tif, "--epsg", std::to_string(epsg)});
  if (run.status != 0) std::fprintf(stderr, "%s", run.err.c_str());
  return run.status == 0;
}

// x is the longitude and y the latitude, drawn in that order from a rectangle, so some points fall
// outside the country. A seed repeats its points with the same standard library.
std::vector<Pt> RandomFrance(size_t count, uint32_t seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> lon(-4.5, 7.8), lat(42.5, 51.0);
  std::vector<Pt> points(count);
  for (Pt& p : points) {
    p.x = lon(engine);
    p.y = lat(engine);
  }
  return points;
}

}  // namespace gtest_geod
