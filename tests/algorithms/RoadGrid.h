// A generated road network shared by the routing tests and the routing benchmark: the
// nodes of a grid, each moved at random within a third of the spacing, joined to their
// right and upper neighbours by roads of three vertices (the middle one moved too),
// with random real costs and a share of one-way roads each way. Fixed seed: the same
// network on every run.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "XPt2D.h"

namespace ntest {

struct GridRoad {
  uint32_t id;        // 1, 2, ... in order
  uint32_t ini, fin;  // node numbers (1 + row * cols + column) of the first and last vertex
  double cost;
  char sens;     // '0' both ways, '1' first to last vertex only, '2' last to first only
  XPt2D pts[3];  // first vertex (node ini), middle, last vertex (node fin)
};

struct RoadGrid {
  uint32_t cols = 0, rows = 0;
  std::vector<XPt2D> nodes;  // node n at nodes[n - 1]
  std::vector<GridRoad> roads;
};

inline RoadGrid MakeRoadGrid(uint32_t cols, uint32_t rows, uint32_t seed, double oneWayShare = 0.1,
                             double spacing = 100.0) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> shift(-spacing / 3, spacing / 3);
  std::uniform_real_distribution<double> cost(10.0, 100.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  RoadGrid g;
  g.cols = cols;
  g.rows = rows;
  for (uint32_t r = 0; r < rows; r++)
    for (uint32_t c = 0; c < cols; c++)
      g.nodes.emplace_back(c * spacing + shift(rng), r * spacing + shift(rng));
  const auto add = [&](uint32_t a, uint32_t b) {
    GridRoad road;
    road.id = uint32_t(g.roads.size() + 1);
    // Half the roads run against the grid's order, so both vertex orders occur.
    if (unit(rng) < 0.5) std::swap(a, b);
    road.ini = a + 1;
    road.fin = b + 1;
    road.cost = cost(rng);
    const double u = unit(rng);
    road.sens = u < oneWayShare ? '1' : (u < 2 * oneWayShare ? '2' : '0');
    const XPt2D pa = g.nodes[a], pb = g.nodes[b];
    road.pts[0] = pa;
    road.pts[1] =
        XPt2D((pa.X + pb.X) * 0.5 + shift(rng) * 0.3, (pa.Y + pb.Y) * 0.5 + shift(rng) * 0.3);
    road.pts[2] = pb;
    g.roads.push_back(road);
  };
  for (uint32_t r = 0; r < rows; r++)
    for (uint32_t c = 0; c < cols; c++) {
      const uint32_t n = r * cols + c;
      if (c + 1 < cols) add(n, n + 1);
      if (r + 1 < rows) add(n, n + cols);
    }
  return g;
}

}  // namespace ntest
