// Fixture of the tests of the formats exchanged in longitude and latitude (KML, GPX):
// paths use '/', as the program does from its start, and the data projection is the
// test's choice, geographic (coordinates pass unchanged) unless it sets another; both
// are restored afterwards. Files go to a private folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "TestTools.h"
#include "XGeoPref.h"
#include "XPath.h"
#include "XPt3D.h"

namespace ftest {

class ExchangeFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_SavedProj = XGeoPref::ProjDefault;
    m_SavedSep = XPathSeparator;
    XPathSeparator = '/';
    XGeoPref::ProjDefault = ProjRGF93;
  }
  void TearDown() override {
    XGeoPref::ProjDefault = m_SavedProj;
    XPathSeparator = m_SavedSep;
  }
  vtest::TempDir m_Dir;

 private:
  int32_t m_SavedProj = ProjLambert93;
  char m_SavedSep = '/';
};

// A closed square ring of side from (x, y), without heights.
inline std::vector<XPt3D> SquareRing(double x, double y, double side) {
  const double z = -1e38;
  return {XPt3D(x, y, z), XPt3D(x, y + side, z), XPt3D(x + side, y + side, z),
          XPt3D(x + side, y, z), XPt3D(x, y, z)};
}

// Parts joined into one vertex list, with their starts (the arrays of a multi-part
// object).
inline std::pair<std::vector<XPt3D>, std::vector<int32_t>> JoinParts(
    const std::vector<std::vector<XPt3D>>& parts) {
  std::pair<std::vector<XPt3D>, std::vector<int32_t>> out;
  for (const auto& part : parts) {
    out.second.push_back(int32_t(out.first.size()));
    out.first.insert(out.first.end(), part.begin(), part.end());
  }
  return out;
}

}  // namespace ftest
