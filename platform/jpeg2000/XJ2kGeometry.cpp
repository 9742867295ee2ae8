/*
 * Computes where the resolutions, subbands, precincts and code-blocks of a tile lie.
 * XJ2kMakeTileGeom builds the whole tree from image size and coding parameters, storing for each
 * grid its first position and its counts. The other methods answer from those stored values: Block
 * gives a code-block's area, and PrecinctBlocks and PrecinctOf map between precincts and
 * code-blocks in opposite directions.
 */
#include "XJ2kGeometry.h"

#include <algorithm>
#include <string>

namespace {

// ceil(a / 2^n) and floor(a / 2^n), for negative values too.
int64_t CeilShift(int64_t a, uint32_t n) { return (a + (int64_t(1) << n) - 1) >> n; }
// The shift rounds towards minus infinity, unlike a division: -3 by one bit gives -2 here and -1
// from CeilShift. Subband offsets can make coordinates negative.
int64_t FloorShift(int64_t a, uint32_t n) { return a >> n; }

// Both factors are compared with this limit before their product, which therefore stays below 2^62
// and cannot overflow.
const int64_t kMaxCount = int64_t(1) << 31;

}  // namespace

// Clips the grid cell to the subband. For columns [10, 150) and bx = 6, block 0 covers [10, 64)
// and block 2 covers [128, 150).
XJ2kRect XJ2kBandGeom::Block(uint32_t i, uint32_t j) const {
  XJ2kRect r;
  r.x0 = std::max(rect.x0, (gx0 + i) << bx);
  r.x1 = std::min(rect.x1, (gx0 + i + 1) << bx);
  r.y0 = std::max(rect.y0, (gy0 + j) << by);
  r.y1 = std::min(rect.y1, (gy0 + j + 1) << by);
  return r;
}

void XJ2kResGeom::PrecinctBlocks(uint32_t b, uint64_t k, uint32_t& i0, uint32_t& j0, uint32_t& nw,
                                 uint32_t& nh) const {
  i0 = j0 = nw = nh = 0;
  const XJ2kBandGeom& band = bands[b];
  if (npx == 0 || band.Blocks() == 0) return;
  // The precinct's area in the subband: half the resolution's above r = 0.
  uint32_t sx = bands.size() > 1 ? ppx - 1 : ppx, sy = bands.size() > 1 ? ppy - 1 : ppy;
  // Precincts are numbered row by row. With ppx = 7 above the lowest resolution, sx is 6, so
  // column 1 of a grid starting at 0 covers [64, 128); 32-wide code-blocks then give c0 = 2 and c1
  // = 4.
  int64_t kx = int64_t(k % npx), ky = int64_t(k / npx);
  int64_t x0 = std::max(band.rect.x0, (px0 + kx) << sx);
  int64_t x1 = std::min(band.rect.x1, (px0 + kx + 1) << sx);
  int64_t y0 = std::max(band.rect.y0, (py0 + ky) << sy);
  int64_t y1 = std::min(band.rect.y1, (py0 + ky + 1) << sy);
  if (x1 <= x0 || y1 <= y0) return;
  int64_t c0 = FloorShift(x0, band.bx), c1 = CeilShift(x1, band.bx);
  int64_t r0 = FloorShift(y0, band.by), r1 = CeilShift(y1, band.by);
  // Grid positions become indices within the band, the form that Block and PrecinctOf take.
  i0 = uint32_t(c0 - band.gx0);
  j0 = uint32_t(r0 - band.gy0);
  nw = uint32_t(c1 - c0);
  nh = uint32_t(r1 - r0);
}

// Locates the block's top-left corner on the precinct grid, which is enough because a block never
// spans two precincts. Column 1 of row 2 with npx = 4 gives 9, which PrecinctBlocks splits back
// into 1 and 2.
uint64_t XJ2kResGeom::PrecinctOf(uint32_t b, uint32_t i, uint32_t j) const {
  const XJ2kBandGeom& band = bands[b];
  uint32_t sx = bands.size() > 1 ? ppx - 1 : ppx, sy = bands.size() > 1 ? ppy - 1 : ppy;
  int64_t x = std::max(band.rect.x0, (band.gx0 + i) << band.bx);
  int64_t y = std::max(band.rect.y0, (band.gy0 + j) << band.by);
  uint64_t kx = uint64_t(FloorShift(x, sx) - px0), ky = uint64_t(FloorShift(y, sy) - py0);
  return ky * npx + kx;
}

uint64_t XJ2kTileGeom::Blocks() const {
  uint64_t n = 0;
  for (const auto& c : comps)
    for (const auto& r : c.res)
      for (const auto& b : r.bands) n += b.Blocks();
  return n;
}

// Counts per resolution, not per subband, because one precinct spans all the subbands of its
// resolution.
uint64_t XJ2kTileGeom::Precincts() const {
  uint64_t n = 0;
  for (const auto& c : comps)
    for (const auto& r : c.res) n += r.Precincts();
  return n;
}

bool XJ2kMakeTileGeom(const XJ2kSize& size, const XJ2kTileCoding& coding, uint32_t tile,
                      XJ2kTileGeom& geom, XJ2kError& err) {
  // Starts afresh so that a reused object keeps nothing old. On failure it holds just the
  // components finished so far.
  geom = XJ2kTileGeom();
  geom.tile = tile;
  uint32_t ax0, ay0, ax1, ay1;
  size.TileArea(tile, ax0, ay0, ax1, ay1);
  geom.rect = {ax0, ay0, ax1, ay1};
  if (coding.comps.size() != size.comps.size())
    return err.Set("The coding parameters do not describe every image component.");
  for (size_t c = 0; c < size.comps.size(); c++) {
    const XJ2kComponent& comp = size.comps[c];
    const XJ2kCompCoding& cc = coding.comps[c];
    XJ2kCompGeom cg;
    cg.dx = comp.dx;
    cg.dy = comp.dy;
    cg.levels = cc.levels;
    cg.rect = {(int64_t(ax0) + comp.dx - 1) / comp.dx, (int64_t(ay0) + comp.dy - 1) / comp.dy,
               (int64_t(ax1) + comp.dx - 1) / comp.dx, (int64_t(ay1) + comp.dy - 1) / comp.dy};
    if (cc.precinctsDefined && cc.precincts.size() < size_t(cc.levels) + 1)
      return err.Set("The precinct sizes do not cover every resolution.");
    for (uint32_t r = 0; r <= cc.levels; r++) {
      XJ2kResGeom rg;
      uint32_t down = cc.levels - r;
      // The two lowest resolutions share a decomposition level: with 5 levels, r = 0 and r = 1
      // both give 5, and r = 5 gives 1.
      rg.level = r == 0 ? cc.levels : down + 1;
      rg.rect = {CeilShift(cg.rect.x0, down), CeilShift(cg.rect.y0, down),
                 CeilShift(cg.rect.x1, down), CeilShift(cg.rect.y1, down)};
      rg.ppx = cc.PrecinctX(r);
      rg.ppy = cc.PrecinctY(r);
      // The subband lookups use the exponent minus one, which would wrap for an unsigned 0.
      if (r > 0 && (rg.ppx == 0 || rg.ppy == 0))
        return err.Set("Precincts of one sample are allowed only at the lowest resolution level.");
      rg.px0 = FloorShift(rg.rect.x0, rg.ppx);
      rg.py0 = FloorShift(rg.rect.y0, rg.ppy);
      if (!rg.rect.Empty()) {
        int64_t npx = CeilShift(rg.rect.x1, rg.ppx) - rg.px0;
        int64_t npy = CeilShift(rg.rect.y1, rg.ppy) - rg.py0;
        if (npx >= kMaxCount || npy >= kMaxCount || npx * npy >= kMaxCount)
          return err.Set("Tile " + std::to_string(tile) + " has too many precincts.");
        rg.npx = uint32_t(npx);
        rg.npy = uint32_t(npy);
      }
      uint32_t bx = cc.BlockX(r), by = cc.BlockY(r);
      for (uint8_t b = r == 0 ? 0 : 1; b <= (r == 0 ? 0 : 3); b++) {
        XJ2kBandGeom bg;
        bg.orient = b;
        bg.bx = bx;
        bg.by = by;
        if (r == 0) {
          bg.rect = rg.rect;
        } else {
          uint32_t n = rg.level;
          // Bit 0 of the orientation selects the horizontal high band and bit 1 the vertical one.
          // At n = 1, columns [0, 101) split into 51 low ones and ceil((101 - 1) / 2) = 50 high
          // ones.
          int64_t ox = b & 1, oy = b >> 1;
          int64_t half = int64_t(1) << (n - 1);
          bg.rect = {CeilShift(cg.rect.x0 - half * ox, n), CeilShift(cg.rect.y0 - half * oy, n),
                     CeilShift(cg.rect.x1 - half * ox, n), CeilShift(cg.rect.y1 - half * oy, n)};
        }
        // Index 0 is LL, then come three per resolution: 1 to 3 for r = 1, 4 to 6 for r = 2.
        bg.quantIndex = r == 0 ? 0 : 3 * (r - 1) + b;
        bg.magnitudeBits = cc.quant.MagnitudeBits(bg.quantIndex, cc.levels);
        bg.gx0 = FloorShift(bg.rect.x0, bx);
        bg.gy0 = FloorShift(bg.rect.y0, by);
        if (!bg.rect.Empty()) {
          int64_t nbx = CeilShift(bg.rect.x1, bx) - bg.gx0;
          int64_t nby = CeilShift(bg.rect.y1, by) - bg.gy0;
          if (nbx >= kMaxCount || nby >= kMaxCount || nbx * nby >= kMaxCount)
            return err.Set("Tile " + std::to_string(tile) + " has too many code-blocks.");
          bg.nbx = uint32_t(nbx);
          bg.nby = uint32_t(nby);
        }
        // Empty subbands are added too, with zero counts, so that band indices stay the same.
        rg.bands.push_back(bg);
      }
      cg.res.push_back(std::move(rg));
    }
    geom.comps.push_back(std::move(cg));
  }
  return true;
}
