// Numbers listed under a node number and the square cell of a position: the search
// finds the edges that continue a path, and the node filter the node objects and the
// earlier paths at a path's end, among the entries of the same node whose position
// lies within the snap distance on both axes. Cells are a little wider than that
// distance, so such a position always lies in the cell of the end or in one of the
// eight around it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "XPt2D.h"

class XNavCellIndex {
 public:
  // Empties the index; cells of side d (1 when d is not a positive number).
  void Reset(double d);
  // Appends the value to the list of (node, cell of p).
  void Insert(uint32_t node, const XPt2D& p, uint32_t value);
  // Calls f(list) on each list of the node in the 3 x 3 cells around p; f may edit
  // the list. Values within the distance of p on both axes are all in these lists
  // (with others, which the caller tests).
  template <class F>
  void Visit(uint32_t node, const XPt2D& p, F f) {
    const int64_t cx = Cell(p.X), cy = Cell(p.Y);
    for (int64_t dy = -1; dy <= 1; dy++)
      for (int64_t dx = -1; dx <= 1; dx++) {
        auto it = m_Lists.find(Key{node, cx + dx, cy + dy});
        if (it != m_Lists.end()) f(it->second);
      }
  }

 private:
  struct Key {
    uint32_t node;
    int64_t cx, cy;
    bool operator==(const Key& o) const { return node == o.node && cx == o.cx && cy == o.cy; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  // Cell number of a coordinate, clamped so that far or missing coordinates still
  // give a number (in the outermost cells).
  int64_t Cell(double v) const;

  std::unordered_map<Key, std::vector<uint32_t>, KeyHash> m_Lists;
  double m_dCell = 1.0;
};
