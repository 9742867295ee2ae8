// A literal form of the route search, kept as a reference for the navigator: the open
// list walked from its cheapest path at every step, each new path a full copy of its
// parent's roads, the connection index as an ordered multimap, and the two filters
// comparing every pair of paths. It shares only the edge records (XNavVec) with the
// navigator, and reads the navigator's classes and attribute names.
#pragma once

#include <cstdint>
#include <vector>

#include "XPt2D.h"

class XGeoVector;
class XNavigator;

namespace ntest {

struct LiteralPath {
  std::vector<XGeoVector*> roads;
  double cost = 0.0;
  uint32_t endNode = 0;
  XPt2D endPt;
  XGeoVector* nodeObject = nullptr;
};

// The kept paths, in the order the navigator gives them, of a search set up as `nav`
// is, from p, at the snap distance.
std::vector<LiteralPath> LiteralRoute(const XNavigator& nav, const XPt2D& p, double maxCost,
                                      double maxSpeed, double snap);

}  // namespace ntest
