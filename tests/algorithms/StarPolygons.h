// Random star-shaped polygons, shared by the clipping tests and the clipping
// benchmark: one simple outer ring and, at times, a simple hole inside it.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "XPt2D.h"

namespace atest {

using Ring = std::vector<XPt2D>;

// n vertices around a centre at increasing angles, radii drawn in [rmin, rmax]. Every
// angular gap stays below 1.8 x 2 pi / n, so the ring is simple.
inline Ring StarRing(std::mt19937_64& rng, const XPt2D& centre, int n, double rmin, double rmax) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double phase = 2 * M_PI * unit(rng);
  Ring ring;
  ring.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double angle = phase + 2 * M_PI * (k + 0.8 * unit(rng)) / n;
    const double r = rmin + (rmax - rmin) * unit(rng);
    ring.emplace_back(centre.X + r * std::cos(angle), centre.Y + r * std::sin(angle));
  }
  return ring;
}

// An outer ring of 3 to maxPts vertices centred in the square (0, 0)-(100, 100), so
// that two of them overlap at random, and in about a third of the cases a hole.
inline std::vector<Ring> RandomStarPolygon(std::mt19937_64& rng, int maxPts) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> count(3, maxPts);
  const XPt2D centre(100 * unit(rng), 100 * unit(rng));
  const double rmin = 10 + 20 * unit(rng);
  const double rmax = rmin * (1.2 + unit(rng));
  const int n = count(rng);
  std::vector<Ring> rings{StarRing(rng, centre, n, rmin, rmax)};
  // From 6 vertices on, every gap is below 0.6 pi, so the outline stays farther than
  // rmin cos(0.3 pi) from the centre: a hole within half of that is inside.
  if (n >= 6 && unit(rng) < 0.35) {
    const double limit = 0.5 * rmin * std::cos(0.3 * M_PI);
    std::uniform_int_distribution<int> holeCount(3, std::max(3, maxPts / 2));
    rings.push_back(StarRing(rng, centre, holeCount(rng), 0.3 * limit, limit));
  }
  return rings;
}

}  // namespace atest
