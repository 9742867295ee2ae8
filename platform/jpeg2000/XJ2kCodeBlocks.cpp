/*
 * Keeps a tile's code-blocks in precincts created on demand, and turns pass slopes into layer
 * boundaries. Block goes from a code-block's indices to its precinct through the geometry, then to
 * a slot in the band's raster. Reset must come before any lookup, because it stores the geometry
 * and sizes the tables by component and resolution.
 */
#include "XJ2kCodeBlocks.h"

#include <algorithm>
#include <cstring>

uint64_t XJ2kCodeBlock::Bytes() const {
  uint64_t n = 0;
  for (uint32_t len : lengths) n += len;
  return n;
}

void XJ2kCodeBlock::Own(std::vector<uint8_t>&& bytes) {
  own = std::move(bytes);
  pieces.clear();
  if (!own.empty()) pieces.push_back({own.data(), uint32_t(own.size())});
}

void XJ2kCodeBlock::CopyBytes(uint64_t offset, uint64_t n, uint8_t* out) const {
  uint64_t at = 0;
  for (const XJ2kBytes& p : pieces) {
    if (n == 0) return;
    if (offset < at + p.size) {
      // With pieces of 5 and 7 bytes, offset 3 and n 4, this takes 2 bytes from index 3 of the
      // first piece; offset is then 5, so the second piece gives 2 from its start.
      uint64_t from = offset - at;
      uint64_t take = std::min<uint64_t>(p.size - from, n);
      std::memcpy(out, p.data + from, size_t(take));
      out += take;
      offset += take;
      n -= take;
    }
    at += p.size;
  }
}

void XJ2kTileBlocks::Reset(const XJ2kTileGeom& geom, uint64_t budget) {
  // Held by pointer, so the geometry must outlive its use here.
  geom_ = &geom;
  budget_ = budget;
  made_ = 0;
  precincts_.assign(geom.comps.size(), {});
  for (size_t c = 0; c < geom.comps.size(); c++) precincts_[c].resize(geom.comps[c].res.size());
}

XJ2kPrecinct* XJ2kTileBlocks::Find(uint32_t c, uint32_t r, uint64_t k) {
  auto& map = precincts_[c][r];
  auto it = map.find(k);
  return it == map.end() ? nullptr : &it->second;
}

const XJ2kPrecinct* XJ2kTileBlocks::Find(uint32_t c, uint32_t r, uint64_t k) const {
  const auto& map = precincts_[c][r];
  auto it = map.find(k);
  return it == map.end() ? nullptr : &it->second;
}

XJ2kPrecinct* XJ2kTileBlocks::Make(uint32_t c, uint32_t r, uint64_t k) {
  if (XJ2kPrecinct* p = Find(c, r, k)) return p;
  const XJ2kResGeom& rg = geom_->comps[c].res[r];
  XJ2kPrecinct p;
  uint64_t blocks = 0;
  for (uint32_t b = 0; b < rg.bands.size(); b++) {
    XJ2kPrecinctBand pb;
    rg.PrecinctBlocks(b, k, pb.i0, pb.j0, pb.nw, pb.nh);
    blocks += uint64_t(pb.nw) * pb.nh;
    p.bands.push_back(std::move(pb));
  }
  // Checked before the blocks are allocated or counted, so a refused precinct leaves no trace.
  if (made_ + blocks > budget_) return nullptr;
  made_ += blocks;
  for (XJ2kPrecinctBand& pb : p.bands) {
    pb.blocks.resize(size_t(pb.nw) * pb.nh);
    if (pb.nw && pb.nh) {
      pb.inclusion.Init(pb.nw, pb.nh);
      pb.zeroPlanes.Init(pb.nw, pb.nh);
    }
  }
  // Pointers to unordered_map elements survive rehashing, so precincts handed out earlier stay
  // valid.
  return &(precincts_[c][r][k] = std::move(p));
}

XJ2kCodeBlock* XJ2kTileBlocks::Block(uint32_t c, uint32_t r, uint32_t b, uint32_t i, uint32_t j,
                                     bool make) {
  uint64_t k = geom_->comps[c].res[r].PrecinctOf(b, i, j);
  XJ2kPrecinct* p = make ? Make(c, r, k) : Find(c, r, k);
  if (!p) return nullptr;
  XJ2kPrecinctBand& pb = p->bands[b];
  if (i < pb.i0 || j < pb.j0 || i - pb.i0 >= pb.nw || j - pb.j0 >= pb.nh) return nullptr;
  return &pb.blocks[size_t(j - pb.j0) * pb.nw + (i - pb.i0)];
}

const XJ2kCodeBlock* XJ2kTileBlocks::Block(uint32_t c, uint32_t r, uint32_t b, uint32_t i,
                                           uint32_t j) const {
  uint64_t k = geom_->comps[c].res[r].PrecinctOf(b, i, j);
  const XJ2kPrecinct* p = Find(c, r, k);
  if (!p) return nullptr;
  const XJ2kPrecinctBand& pb = p->bands[b];
  if (i < pb.i0 || j < pb.j0 || i - pb.i0 >= pb.nw || j - pb.j0 >= pb.nh) return nullptr;
  return &pb.blocks[size_t(j - pb.j0) * pb.nw + (i - pb.i0)];
}

uint32_t XJ2kSegmentEnd(uint32_t pass, uint8_t modes) {
  if (modes & kJ2kRestart) return pass + 1;
  if (modes & kJ2kBypass) {
    if (pass < 10) return 10;
    // Passes 10 and 11 end at 12, pass 12 at 13, passes 13 and 14 at 15.
    return (pass - 10) % 3 == 0 ? pass + 2 : pass + 1;
  }
  return 0xFFFFu;
}

uint32_t XJ2kPassesAt(const XJ2kCodeBlock& block, uint32_t threshold) {
  for (uint32_t p = block.passes; p-- > 0;)
    if (block.slopes[p] != 0 && block.slopes[p] >= threshold) return p + 1;
  return 0;
}

std::vector<uint32_t> XJ2kLayerThresholds(uint32_t kept, uint32_t layers) {
  std::vector<uint32_t> t(layers, 65536);
  for (uint32_t k = 0; k < layers && kept > 0; k++) {
    // Five kept layers into two give ends 1 and 4; two kept into three give 0, 1 and 1.
    uint32_t ends =
        layers >= kept ? std::min(k, kept - 1) : uint32_t((uint64_t(k) + 1) * kept / layers) - 1;
    t[k] = XJ2kLayerSlope(ends);
  }
  return t;
}
