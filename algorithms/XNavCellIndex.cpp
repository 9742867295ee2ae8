#include "XNavCellIndex.h"

#include <cmath>

namespace {
// Cells stay within ±2^60, far from the overflow of the neighbour steps.
constexpr double kCellLimit = 1152921504606846976.0;
}  // namespace

void XNavCellIndex::Reset(double d) {
  m_Lists.clear();
  // A quarter more than d keeps two positions d apart in neighbouring cells whatever
  // the rounding of the divisions, up to coordinates 10^15 times d.
  m_dCell = (d > 0.0 && std::isfinite(d)) ? d * 1.25 : 1.0;
}

int64_t XNavCellIndex::Cell(double v) const {
  const double c = std::floor(v / m_dCell);
  if (!(c > -kCellLimit)) return -int64_t(kCellLimit);  // NaN falls here too
  if (c > kCellLimit) return int64_t(kCellLimit);
  return int64_t(c);
}

void XNavCellIndex::Insert(uint32_t node, const XPt2D& p, uint32_t value) {
  m_Lists[Key{node, Cell(p.X), Cell(p.Y)}].push_back(value);
}

size_t XNavCellIndex::KeyHash::operator()(const Key& k) const {
  uint64_t h = uint64_t(k.node) * 0x9E3779B97F4A7C15ull;
  h ^= uint64_t(k.cx) + 0xBF58476D1CE4E5B9ull + (h << 6) + (h >> 2);
  h ^= uint64_t(k.cy) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  return size_t(h * 0xD6E8FEB86659FD93ull);
}
