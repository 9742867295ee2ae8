#include "XTranscodeBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "XJ2kBlockCoder.h"

namespace {

const char* const kPartitionError =
    "Transcoding operation cannot proceed: Code-block partitions for the input and output "
    "code-streams do not agree.";

}  // namespace

bool XTranscodeBlock(const XJ2kCodeBlock& in, uint32_t width, uint32_t height, XJ2kCodeBlock& out,
                     const XBlockSides& sides, XJ2kError& err) {
  out.missingMsbs = in.missingMsbs;
  out.passes = in.passes;
  out.lengths = in.lengths;
  out.slopes = in.slopes;
  if (in.passes == 0) return true;
  if (sides.inModes == sides.outModes && sides.inOrient == sides.outOrient) {
    out.pieces = in.pieces;
    return true;
  }
  // Without a change of the causal mode, both coders make the same decisions: one
  // pass over the block decodes and codes them again.
  if (!((sides.inModes ^ sides.outModes) & kJ2kCausal))
    return XJ2kRecodeBlock(in, width, height, sides.inModes, sides.outModes, sides.outOrient, out,
                           err);
  std::vector<uint32_t> samples;
  if (!XJ2kDecodeBlock(in, width, height, sides.inModes, sides.inOrient, samples, err))
    return false;
  return XJ2kEncodeBlock(out, samples.data(), width, height, sides.outModes, sides.outOrient, err);
}

namespace {

// Bit-plane of pass `pass` counted from a block's first coded one, and the kind of
// pass (0 significance, 1 refinement, 2 cleanup).
uint32_t PlaneOf(uint32_t pass) { return pass == 0 ? 0 : (pass + 2) / 3; }
uint32_t KindOf(uint32_t pass) { return pass == 0 ? 2 : (pass - 1) % 3; }
uint32_t PassAt(uint32_t plane, uint32_t kind) {
  return plane == 0 ? 0 : 1 + 3 * (plane - 1) + kind;
}

}  // namespace

bool XTranscodeTurnedBlock(const std::vector<XTurnSource>& sources, std::vector<uint32_t>& samples,
                           uint32_t width, uint32_t height, XJ2kCodeBlock& out,
                           const XBlockSides& sides, XJ2kError& err) {
  // The first bit-plane any source codes, and the last.
  uint32_t missing = 31, lowest = 31;
  uint16_t lastSlope = 0xFFFF;
  for (const XTurnSource& s : sources) {
    const XJ2kCodeBlock& b = *s.block;
    missing = std::min<uint32_t>(missing, b.missingMsbs);
    uint32_t low = 30 - b.missingMsbs - PlaneOf(b.passes - 1u);
    lowest = std::min(lowest, low);
    lastSlope = std::min(lastSlope, b.slopes[b.passes - 1u]);
  }
  uint32_t passes = 3 * (30 - missing - lowest) + 1;
  out.missingMsbs = uint8_t(missing);
  out.passes = uint16_t(passes);
  out.lengths.assign(passes, 0);
  out.slopes.assign(passes, 0);
  // Each source's truncation points, at the same bit-plane and kind of pass; the
  // last one of a source that ends in the last layer moves to the block's last pass.
  for (const XTurnSource& s : sources) {
    const XJ2kCodeBlock& b = *s.block;
    uint32_t shift = b.missingMsbs - missing;
    for (uint32_t p = 0; p < b.passes; p++) {
      uint16_t slope = b.slopes[p];
      if (slope == 0 || (p + 1u == b.passes && slope == lastSlope)) continue;
      uint32_t at = PassAt(PlaneOf(p) + shift, KindOf(p));
      out.slopes[at] = std::max(out.slopes[at], slope);
    }
  }
  out.slopes[passes - 1] = std::max(out.slopes[passes - 1], lastSlope);
  // Bits below the last bit-plane coded would be lost; a sample without bits keeps
  // no sign.
  for (uint32_t& v : samples)
    if (((v & 0x7FFFFFFFu) >> lowest) == 0) v = 0;
  return XJ2kEncodeBlock(out, samples.data(), width, height, sides.outModes, sides.outOrient, err);
}

namespace {

// Moves the blocks of one subband of a turned tile: each output block is coded from
// the samples of the input blocks it covers.
class TurnedBand {
 public:
  TurnedBand(const XJ2kTileBlocks& in, uint32_t ic, uint32_t r, uint32_t ib,
             const XJ2kBandGeom& inBand, const XJ2kBandGeom& outBand, const XBlockSides& sides)
      : in_(in), ic_(ic), r_(r), ib_(ib), inBand_(inBand), outBand_(outBand), sides_(sides) {}

  bool Run(XJ2kTileBlocks& out, uint32_t c, uint32_t b, XJ2kError& err) {
    const XJ2kTurn& t = sides_.turn;
    int64_t ow = outBand_.rect.Width(), oh = outBand_.rect.Height();
    if (ow != (t.transpose ? inBand_.rect.Height() : inBand_.rect.Width()) ||
        oh != (t.transpose ? inBand_.rect.Width() : inBand_.rect.Height()))
      return err.Set(kPartitionError);
    for (uint32_t j = 0; j < outBand_.nby; j++) {
      for (uint32_t i = 0; i < outBand_.nbx; i++)
        if (!Block(out, c, b, i, j, err)) return false;
      // Input blocks not needed by this row are not needed by the next either.
      for (auto it = cache_.begin(); it != cache_.end();)
        it = it->second.used ? (it->second.used = false, ++it) : cache_.erase(it);
    }
    return true;
  }

 private:
  struct Decoded {
    std::vector<uint32_t> samples;
    bool used = true;
  };

  // Input band coordinates of output band sample (x, y).
  void ToInput(int64_t x, int64_t y, int64_t& ix, int64_t& iy) const {
    const XJ2kTurn& t = sides_.turn;
    int64_t u = x - outBand_.rect.x0, v = y - outBand_.rect.y0;
    if (t.hflip) u = outBand_.rect.Width() - 1 - u;
    if (t.vflip) v = outBand_.rect.Height() - 1 - v;
    ix = inBand_.rect.x0 + (t.transpose ? v : u);
    iy = inBand_.rect.y0 + (t.transpose ? u : v);
  }
  // Output band coordinates of input band sample (x, y).
  void ToOutput(int64_t x, int64_t y, int64_t& ox, int64_t& oy) const {
    const XJ2kTurn& t = sides_.turn;
    int64_t u = x - inBand_.rect.x0, v = y - inBand_.rect.y0;
    if (t.transpose) std::swap(u, v);
    if (t.hflip) u = outBand_.rect.Width() - 1 - u;
    if (t.vflip) v = outBand_.rect.Height() - 1 - v;
    ox = outBand_.rect.x0 + u;
    oy = outBand_.rect.y0 + v;
  }

  bool Block(XJ2kTileBlocks& out, uint32_t c, uint32_t b, uint32_t i, uint32_t j, XJ2kError& err) {
    XJ2kRect orr = outBand_.Block(i, j);
    int64_t ax, ay, bx, by;
    ToInput(orr.x0, orr.y0, ax, ay);
    ToInput(orr.x1 - 1, orr.y1 - 1, bx, by);
    XJ2kRect area{std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1};
    std::vector<XTurnSource> sources;
    for (int64_t gy = area.y0 >> inBand_.by; gy <= (area.y1 - 1) >> inBand_.by; gy++)
      for (int64_t gx = area.x0 >> inBand_.bx; gx <= (area.x1 - 1) >> inBand_.bx; gx++) {
        uint32_t ii = uint32_t(gx - inBand_.gx0), jj = uint32_t(gy - inBand_.gy0);
        const XJ2kCodeBlock* blk = in_.Block(ic_, r_, ib_, ii, jj);
        if (!blk || blk->passes == 0) continue;
        XTurnSource s;
        s.block = blk;
        s.rect = inBand_.Block(ii, jj);
        uint64_t key = uint64_t(jj) * inBand_.nbx + ii;
        auto it = cache_.find(key);
        if (it == cache_.end()) {
          Decoded d;
          if (!XJ2kDecodeBlock(*blk, uint32_t(s.rect.Width()), uint32_t(s.rect.Height()),
                               sides_.inModes, sides_.inOrient, d.samples, err))
            return false;
          it = cache_.emplace(key, std::move(d)).first;
        }
        it->second.used = true;
        s.samples = &it->second.samples;
        sources.push_back(s);
      }
    if (sources.empty()) return true;
    uint32_t w = uint32_t(orr.Width()), h = uint32_t(orr.Height());
    std::vector<uint32_t> samples(size_t(w) * h, 0);
    for (const XTurnSource& s : sources) {
      int64_t x0 = std::max(s.rect.x0, area.x0), x1 = std::min(s.rect.x1, area.x1);
      int64_t y0 = std::max(s.rect.y0, area.y0), y1 = std::min(s.rect.y1, area.y1);
      for (int64_t y = y0; y < y1; y++)
        for (int64_t x = x0; x < x1; x++) {
          int64_t ox, oy;
          ToOutput(x, y, ox, oy);
          samples[size_t(oy - orr.y0) * w + size_t(ox - orr.x0)] =
              (*s.samples)[size_t(y - s.rect.y0) * size_t(s.rect.Width()) + size_t(x - s.rect.x0)];
        }
    }
    XJ2kCodeBlock* target = out.Block(c, r_, b, i, j, true);
    if (!target) return err.Set("The output tile holds more code-blocks than can be made.");
    return XTranscodeTurnedBlock(sources, samples, w, h, *target, sides_, err);
  }

  const XJ2kTileBlocks& in_;
  uint32_t ic_, r_, ib_;
  const XJ2kBandGeom& inBand_;
  const XJ2kBandGeom& outBand_;
  const XBlockSides& sides_;
  std::unordered_map<uint64_t, Decoded> cache_;
};

}  // namespace

bool XTranscodeTileBlocks(const XJ2kCodingParams& params, const XJ2kTileCoding& inCoding,
                          const XJ2kTileGeom& inGeom, const XJ2kTileBlocks& in,
                          const XJ2kTileCoding& outCoding, const XJ2kTileGeom& outGeom,
                          XJ2kTileBlocks& out, XBlockCounts& counts, XJ2kError& err) {
  const XJ2kTurn& turn = params.Turn();
  for (uint32_t c = 0; c < outGeom.comps.size(); c++) {
    uint32_t ic = c + params.Skip();
    const XJ2kCompGeom& oc = outGeom.comps[c];
    const XJ2kCompGeom& icg = inGeom.comps[ic];
    XBlockSides sides;
    sides.inModes = inCoding.comps[ic].modes;
    sides.outModes = outCoding.comps[c].modes;
    sides.turn = turn;
    bool recode = sides.inModes != sides.outModes || turn.Any();
    for (uint32_t r = 0; r < oc.res.size(); r++) {
      for (uint32_t b = 0; b < oc.res[r].bands.size(); b++) {
        const XJ2kBandGeom& ob = oc.res[r].bands[b];
        uint32_t ib = params.InputBand(ob.orient) - (r ? 1 : 0);
        const XJ2kBandGeom& ibg = icg.res[r].bands[ib];
        if (ob.magnitudeBits != ibg.magnitudeBits)
          return err.Set(
              "Cannot copy blocks belonging to subbands with different quantization parameters.");
        counts.transferred += ob.Blocks();
        if (recode) counts.reencoded += ob.Blocks();
        sides.inOrient = ibg.orient;
        sides.outOrient = ob.orient;
        if (turn.Any()) {
          TurnedBand band(in, ic, r, ib, ibg, ob, sides);
          if (!band.Run(out, c, b, err)) return false;
          continue;
        }
        if (ibg.nbx != ob.nbx || ibg.nby != ob.nby) return err.Set(kPartitionError);
        // The blocks that hold passes; the others stay empty on both sides.
        for (const auto& [k, precinct] : in.Precincts(ic, r)) {
          const XJ2kPrecinctBand& pb = precinct.bands[ib];
          for (uint32_t j = 0; j < pb.nh; j++)
            for (uint32_t i = 0; i < pb.nw; i++) {
              const XJ2kCodeBlock& blk = pb.blocks[size_t(j) * pb.nw + i];
              if (blk.passes == 0) continue;
              uint32_t ii = pb.i0 + i, jj = pb.j0 + j;
              XJ2kCodeBlock* target = out.Block(c, r, b, ii, jj, true);
              if (!target)
                return err.Set("The output tile holds more code-blocks than can be made.");
              XJ2kRect ir = ibg.Block(ii, jj), orr = ob.Block(ii, jj);
              if (ir.Width() != orr.Width() || ir.Height() != orr.Height())
                return err.Set("Cannot copy code-blocks with different dimensions.");
              if (!XTranscodeBlock(blk, uint32_t(ir.Width()), uint32_t(ir.Height()), *target, sides,
                                   err))
                return false;
            }
        }
      }
    }
  }
  return true;
}
