/*
 * Enumerates the packets of a tile in progression order and hands them to a visitor, which can end
 * the walk by returning false. Walk turns the coding parameters into volumes, one for the whole
 * tile or one per progression change, and Run steps through a volume with the loops of its order.
 * The position-led orders take candidate grid points from Positions, and PrecinctAt decides
 * whether a precinct starts there. The precinct offsets built by the constructor give a packet one
 * index across the tile, by which volumes that overlap share a record of what was already visited.
 */
#include "XJ2kProgression.h"

#include <algorithm>

XJ2kProgression::XJ2kProgression(const XJ2kTileGeom& geom, const XJ2kTileCoding& coding)
    : geom_(geom), coding_(coding) {
  for (const XJ2kCompGeom& c : geom.comps) {
    maxRes_ = std::max<uint32_t>(maxRes_, uint32_t(c.res.size()));
    // Number of precincts before each resolution, running on across components: two components
    // with 1 and 4 precincts get {0, 1} and {5, 6}, for a total of 10.
    std::vector<uint64_t> offsets;
    for (const XJ2kResGeom& r : c.res) {
      offsets.push_back(precincts_);
      precincts_ += r.Precincts();
    }
    offsets_.push_back(std::move(offsets));
  }
}

uint64_t XJ2kProgression::PacketCount() const { return precincts_ * coding_.layers; }

// Maps a precinct column or row to the reference grid by undoing the resolution reduction and then
// the subsampling. With 5 levels, r = 3, ppx = 7, px0 = 0 and dx = 2, column 1 starts at (128 <<
// 2) * 2 = 1024.
int64_t XJ2kProgression::StartOf(bool xAxis, uint32_t c, uint32_t r, uint32_t index) const {
  const XJ2kCompGeom& cg = geom_.comps[c];
  const XJ2kResGeom& rg = cg.res[r];
  uint32_t down = cg.levels - r;
  int64_t v = ((xAxis ? rg.px0 : rg.py0) + index) << (xAxis ? rg.ppx : rg.ppy);
  int64_t start = (v << down) * (xAxis ? cg.dx : cg.dy);
  int64_t origin = xAxis ? geom_.rect.x0 : geom_.rect.y0;
  // The first precinct may begin before the tile, so its start is moved up to the tile's edge;
  // otherwise it would lie outside the tile.
  return index == 0 ? std::max(start, origin) : start;
}

std::vector<int64_t> XJ2kProgression::Starts(bool xAxis, uint32_t cs, uint32_t ce, uint32_t rs,
                                             uint32_t re) const {
  std::vector<int64_t> starts;
  for (uint32_t c = cs; c < ce; c++) {
    const XJ2kCompGeom& cg = geom_.comps[c];
    for (uint32_t r = rs; r < re && r < cg.res.size(); r++) {
      const XJ2kResGeom& rg = cg.res[r];
      // One axis can have a nonzero count while the other has none, so the product decides whether
      // there are precincts to start.
      uint32_t n = rg.Precincts() == 0 ? 0 : (xAxis ? rg.npx : rg.npy);
      for (uint32_t i = 0; i < n; i++) starts.push_back(StartOf(xAxis, c, r, i));
    }
  }
  std::sort(starts.begin(), starts.end());
  // Components and resolutions often share starts; a repeated position would bring the same
  // packets twice.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

bool XJ2kProgression::PrecinctAt(uint32_t c, uint32_t r, int64_t x, int64_t y, uint64_t& k) const {
  const XJ2kCompGeom& cg = geom_.comps[c];
  if (r >= cg.res.size()) return false;
  const XJ2kResGeom& rg = cg.res[r];
  if (rg.Precincts() == 0) return false;
  uint32_t down = cg.levels - r;
  // Finds the precinct that holds v, then accepts it only if it starts exactly there. With a scale
  // of 8, ppx = 7 and px0 = 0, both 1024 and 1032 land in column 1, whose start is 1024, so 1032
  // is refused.
  auto index = [&](int64_t v, uint32_t d, uint32_t pp, int64_t p0, uint32_t n, bool xAxis,
                   uint32_t& i) {
    int64_t scale = int64_t(d) << down;
    int64_t res = (v + scale - 1) / scale;  // the first resolution sample at or after v
    int64_t col = (res >> pp) - p0;
    if (col < 0 || col >= int64_t(n)) return false;
    i = uint32_t(col);
    return StartOf(xAxis, c, r, i) == v;
  };
  uint32_t i = 0, j = 0;
  if (!index(x, cg.dx, rg.ppx, rg.px0, rg.npx, true, i) ||
      !index(y, cg.dy, rg.ppy, rg.py0, rg.npy, false, j))
    return false;
  k = uint64_t(j) * rg.npx + i;
  return true;
}

bool XJ2kProgression::Run(const Volume& v, const std::function<bool(const XJ2kPacketId&)>& visit,
                          std::vector<bool>* seen) const {
  const uint32_t layers = coding_.layers;
  auto emit = [&](uint32_t l, uint32_t r, uint32_t c, uint64_t k) {
    if (seen) {
      // Layers vary fastest: offset 5, precinct 2, 3 layers and layer 1 give (5 + 2) * 3 + 1 = 22.
      size_t at = size_t((offsets_[c][r] + k) * layers + l);
      // A packet brought by an earlier volume is passed over, and true keeps the walk going.
      if ((*seen)[at]) return true;
      (*seen)[at] = true;
    }
    XJ2kPacketId id;
    id.layer = l;
    id.res = r;
    id.comp = c;
    id.precinct = k;
    return visit(id);
  };
  // Components may have fewer resolutions than the volume spans.
  auto has = [&](uint32_t c, uint32_t r) { return r < geom_.comps[c].res.size(); };
  auto precincts = [&](uint32_t c, uint32_t r) { return geom_.comps[c].res[r].Precincts(); };
  // Every layer of the precinct of (c, r) that starts at (x, y), if one does.
  auto allLayers = [&](uint32_t c, uint32_t r, int64_t x, int64_t y) {
    uint64_t k = 0;
    // No precinct starting here is the normal case, not a failure; false is kept for a visitor
    // that stops.
    if (!PrecinctAt(c, r, x, y, k)) return true;
    for (uint32_t l = 0; l < v.layerEnd; l++)
      if (!emit(l, r, c, k)) return false;
    return true;
  };
  switch (v.order) {
    case 0:  // LRCP
      for (uint32_t l = 0; l < v.layerEnd; l++)
        for (uint32_t r = v.resStart; r < v.resEnd; r++)
          for (uint32_t c = v.compStart; c < v.compEnd; c++)
            if (has(c, r))
              for (uint64_t k = 0; k < precincts(c, r); k++)
                if (!emit(l, r, c, k)) return false;
      return true;
    case 1:  // RLCP
      for (uint32_t r = v.resStart; r < v.resEnd; r++)
        for (uint32_t l = 0; l < v.layerEnd; l++)
          for (uint32_t c = v.compStart; c < v.compEnd; c++)
            if (has(c, r))
              for (uint64_t k = 0; k < precincts(c, r); k++)
                if (!emit(l, r, c, k)) return false;
      return true;
    case 2:  // RPCL
      // Positions are gathered for one resolution at a time, across the volume's components.
      for (uint32_t r = v.resStart; r < v.resEnd; r++)
        if (!Positions(v.compStart, v.compEnd, r, r + 1, [&](int64_t x, int64_t y) {
              for (uint32_t c = v.compStart; c < v.compEnd; c++)
                if (!allLayers(c, r, x, y)) return false;
              return true;
            }))
          return false;
      return true;
    case 3:  // PCRL
      return Positions(v.compStart, v.compEnd, v.resStart, v.resEnd, [&](int64_t x, int64_t y) {
        for (uint32_t c = v.compStart; c < v.compEnd; c++)
          for (uint32_t r = v.resStart; r < v.resEnd; r++)
            if (!allLayers(c, r, x, y)) return false;
        return true;
      });
    default:  // CPRL
      for (uint32_t c = v.compStart; c < v.compEnd; c++)
        if (!Positions(c, c + 1, v.resStart, v.resEnd, [&](int64_t x, int64_t y) {
              for (uint32_t r = v.resStart; r < v.resEnd; r++)
                if (!allLayers(c, r, x, y)) return false;
              return true;
            }))
          return false;
      return true;
  }
}

bool XJ2kProgression::Positions(uint32_t cs, uint32_t ce, uint32_t rs, uint32_t re,
                                const std::function<bool(int64_t, int64_t)>& visit) const {
  // Crosses the starts of both axes, rows outermost, so some points match no precinct and are
  // dropped by PrecinctAt.
  std::vector<int64_t> ys = Starts(false, cs, ce, rs, re), xs = Starts(true, cs, ce, rs, re);
  for (int64_t y : ys)
    for (int64_t x : xs)
      if (!visit(x, y)) return false;
  return true;
}

bool XJ2kProgression::Walk(const std::function<bool(const XJ2kPacketId&)>& visit, bool rest) const {
  uint32_t comps = uint32_t(geom_.comps.size());
  Volume all{coding_.layers, 0, maxRes_, 0, comps, coding_.order};
  // A single volume meets no packet twice, so no record is needed.
  if (coding_.poc.empty()) return Run(all, visit, nullptr);
  std::vector<bool> seen(size_t(PacketCount()), false);
  for (const XJ2kPocRecord& p : coding_.poc) {
    // Ends are clamped to what the tile has. Layers begin at 0 in every record, and the shared
    // record removes repeats: after a record ending at layer 2, one ending at layer 5 over the
    // same range adds layers 2 to 4.
    Volume v{std::min<uint32_t>(p.layerEnd, coding_.layers),
             p.resStart,
             std::min(p.resEnd, maxRes_),
             p.compStart,
             std::min(p.compEnd, comps),
             p.order};
    if (!Run(v, visit, &seen)) return false;
  }
  // With rest set, packets that the records left out follow in the tile's default order.
  return !rest || Run(all, visit, &seen);
}

uint64_t XJ2kProgression::WalkCount() const {
  uint64_t n = 0;
  // The comma expression counts the packet and yields true, so the walk is never cut short.
  Walk([&](const XJ2kPacketId&) { return ++n, true; });
  return n;
}
