// Grouping of the rings of a multi-ring object into polygons with holes, shared by the
// writers of every format that tells outer rings from holes.
#include <cmath>
#include <vector>

#include "XGeoVector.h"
#include "XPolygone2D.h"

std::vector<XGeoPolygonRings> XGeoVector::GroupRings() const {
  const uint32_t n = NbPart();
  struct Ring {
    uint32_t first = 0, end = 0;
    XFrame frame;
    double area = 0.0;
    bool hole = false;
    std::vector<uint32_t> holders;  // parts whose ring holds this part's first vertex
  };
  std::vector<Ring> rings(n);
  for (uint32_t i = 0; i < n; ++i) {
    Ring& r = rings[i];
    PartRange(i, r.first, r.end);
    XPolygone2D poly;
    for (uint32_t k = r.first; k < r.end; ++k) poly.Points.push_back(Pt(k));
    r.frame = poly.Frame();
    r.area = std::fabs(poly.Area());
  }
  for (uint32_t i = 0; i < n; ++i) {
    Ring& r = rings[i];
    if (r.first == r.end) continue;
    const XPt2D p = Pt(r.first);
    for (uint32_t j = 0; j < n; ++j) {
      const Ring& other = rings[j];
      if (j == i || other.end - other.first < 2 || !other.frame.IsIn(p)) continue;
      bool onVertex = false;
      const bool odd = IsInRing(other.first, other.end, p, onVertex);
      if (onVertex || odd) r.holders.push_back(j);
    }
    r.hole = (r.holders.size() % 2) == 1;
  }
  // Each hole goes to its smallest holder that is itself an outer ring; a hole without
  // one (overlapping parts) stays a polygon of its own.
  std::vector<int> owner(n, -1);
  for (uint32_t i = 0; i < n; ++i) {
    if (!rings[i].hole) continue;
    int best = -1;
    for (uint32_t j : rings[i].holders) {
      if (rings[j].hole) continue;
      if (best < 0 || rings[j].area < rings[static_cast<uint32_t>(best)].area)
        best = static_cast<int>(j);
    }
    owner[i] = best;
  }
  std::vector<XGeoPolygonRings> polygons;
  std::vector<size_t> index(n, 0);  // position in polygons of each outer part
  for (uint32_t i = 0; i < n; ++i) {
    if (owner[i] >= 0) continue;
    index[i] = polygons.size();
    polygons.push_back({i, {}});
  }
  for (uint32_t i = 0; i < n; ++i)
    if (owner[i] >= 0) polygons[index[static_cast<uint32_t>(owner[i])]].Holes.push_back(i);
  return polygons;
}
