/*
 * Reworks a finished code-stream in place, tile-part by tile-part, using the PLT lengths to find
 * the packets. PacketOrder works out which layer, resolution, component and precinct each packet
 * belongs to, and HeaderState decodes the headers far enough to tell whether a packet carries
 * data. Finisher joins the two: it adds up bytes per layer, drops the PLT segments unless they are
 * to be kept, moves the rest forward and corrects the lengths in SOT and TLM. A tile's packet
 * position and header state persist across its tile-parts, so these must be read in file order.
 */
#include "XJ2kPackets.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "XJ2kCodestream.h"

namespace {

// Rounds up: 7 / 2 gives 4. The 64-bit sum leaves room for 32-bit coordinates; b must not be 0.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// One resolution of one component: its half-open bounds in its own samples, its precinct size as
// powers of two, and the number of precincts across and down.
struct Resolution {
  uint64_t trx0 = 0, try0 = 0, trx1 = 0, try1 = 0;
  uint32_t ppx = 15, ppy = 15, pw = 0, ph = 0;
};

// One packet: its layer, resolution, component and precinct.
struct Packet {
  uint16_t layer;
  uint16_t resolution;
  uint32_t component;
  uint64_t precinct;
};

// Walks the packets of a tile like the encoder's packet iterator, calling `emit` with
// the layer of each packet written.
class PacketOrder {
 public:
  // Lays out the precinct grid of every component and resolution, and gives each packet a flag so
  // that it is listed once.
  PacketOrder(const XJ2kCodingParams& p, uint32_t tile) : p_(p) {
    p.size.TileArea(tile, x0_, y0_, x1_, y1_);
    comps_ = uint32_t(p.size.comps.size());
    res_ = p.levels + 1;
    layers_ = p.layers;
    grid_.resize(size_t(comps_) * res_);
    for (uint32_t c = 0; c < comps_; c++) {
      const XJ2kComponent& comp = p.size.comps[c];
      uint64_t tcx0 = CeilDiv(x0_, comp.dx), tcx1 = CeilDiv(x1_, comp.dx);
      uint64_t tcy0 = CeilDiv(y0_, comp.dy), tcy1 = CeilDiv(y1_, comp.dy);
      for (uint32_t r = 0; r < res_; r++) {
        Resolution& g = Res(c, r);
        // The highest resolution has scale 1 and each lower one doubles it: a component 1000 wide
        // with 5 levels is 32 wide at resolution 0.
        uint64_t scale = uint64_t(1) << (p.levels - r);
        g.trx0 = CeilDiv(tcx0, scale);
        g.trx1 = CeilDiv(tcx1, scale);
        g.try0 = CeilDiv(tcy0, scale);
        g.try1 = CeilDiv(tcy1, scale);
        std::tie(g.ppx, g.ppy) = p.PrecinctExponents(r);
        // Counts the precincts that the interval touches, on a grid anchored at 0: from 200 to 300
        // with 128-wide precincts is 3 - 1 = 2. An empty interval is tested apart, since rounding
        // outward could still give 1.
        g.pw = g.trx0 == g.trx1
                   ? 0
                   : uint32_t(CeilDiv(g.trx1, uint64_t(1) << g.ppx) - (g.trx0 >> g.ppx));
        g.ph = g.try0 == g.try1
                   ? 0
                   : uint32_t(CeilDiv(g.try1, uint64_t(1) << g.ppy) - (g.try0 >> g.ppy));
        // Pushed in the order of grid_, so both share the index c * res_ + r.
        offsets_.push_back(precincts_);
        precincts_ += uint64_t(g.pw) * g.ph;
      }
    }
    included_.assign(size_t(precincts_) * layers_, false);
  }

  // Appends the tile's packets to `out`. The flags in included_ are not cleared, so an object
  // serves for a single run.
  void Run(std::vector<Packet>& out) {
    out_ = &out;
    std::vector<XJ2kPocRecord> records = p_.PocOf(tile_);
    // Without progression changes, one record covers the whole tile in the default order.
    if (records.empty()) {
      XJ2kPocRecord all;
      all.resStart = 0;
      all.compStart = 0;
      all.layerEnd = layers_;
      all.resEnd = res_;
      all.compEnd = comps_;
      all.order = p_.order;
      records.push_back(all);
    }
    // Records run in turn; Emit drops what an earlier one has already brought.
    for (const XJ2kPocRecord& rec : records) Progression(rec);
  }

  // Set this before Run, which takes the progression changes of this tile; the constructor uses
  // its own argument for the area alone. Count does not need it.
  uint32_t tile_ = 0;
  uint64_t Count() const { return precincts_ * layers_; }

 private:
  Resolution& Res(uint32_t c, uint32_t r) { return grid_[size_t(c) * res_ + r]; }

  // Flags are laid out by precinct, then layer. A packet met again is skipped: after a record for
  // layers 0 and 1, a record up to layer 5 with the same ranges adds layers 2 to 4.
  void Emit(uint32_t l, uint32_t r, uint32_t c, uint64_t k) {
    size_t index = size_t((offsets_[size_t(c) * res_ + r] + k) * layers_ + l);
    if (included_[index]) return;
    included_[index] = true;
    out_->push_back(Packet{uint16_t(l), uint16_t(r), c, k});
  }
  void Precincts(uint32_t l, uint32_t r, uint32_t c) {
    const Resolution& g = Res(c, r);
    for (uint64_t k = 0; k < uint64_t(g.pw) * g.ph; k++) Emit(l, r, c, k);
  }

  // The smallest precinct step on the reference grid, over the components given.
  bool Step(uint32_t cs, uint32_t ce, uint64_t& dx, uint64_t& dy) {
    // Zero means that no step has been found yet; if one stays zero, the result is false and the
    // caller lists nothing for that loop.
    dx = dy = 0;
    for (uint32_t c = cs; c < ce; c++)
      for (uint32_t r = 0; r < res_; r++) {
        const Resolution& g = Res(c, r);
        uint32_t sx = g.ppx + p_.levels - r, sy = g.ppy + p_.levels - r;
        const XJ2kComponent& comp = p_.size.comps[c];
        // Sizes that would not fit 32 bits are passed over. A 128-wide precinct two levels below
        // full size, with dx 1, spans 512 grid units.
        if (sx < 32 && comp.dx <= 0xFFFFFFFFu / (1u << sx))
          dx = dx ? std::min<uint64_t>(dx, uint64_t(comp.dx) << sx) : uint64_t(comp.dx) << sx;
        if (sy < 32 && comp.dy <= 0xFFFFFFFFu / (1u << sy))
          dy = dy ? std::min<uint64_t>(dy, uint64_t(comp.dy) << sy) : uint64_t(comp.dy) << sy;
      }
    return dx && dy;
  }

  // The packets of precinct position (x, y) of component c at resolution r, if a
  // precinct starts there.
  void Position(uint64_t x, uint64_t y, uint32_t r, uint32_t c, uint32_t layerEnd) {
    const Resolution& g = Res(c, r);
    const XJ2kComponent& comp = p_.size.comps[c];
    uint32_t levelno = p_.levels - r;
    uint32_t rpx = g.ppx + levelno, rpy = g.ppy + levelno;
    if (rpx >= 31 || rpy >= 31) return;
    if ((uint64_t(comp.dx) << rpx) > 0xFFFFFFFFull || (uint64_t(comp.dy) << rpy) > 0xFFFFFFFFull)
      return;
    // A precinct starts where y is a multiple of its height on the reference grid, or at the
    // tile's top edge when that edge cuts through one. With a height of 256 and a tile from 100,
    // the first is met at 100 and the next at 256.
    bool yStart = y % (uint64_t(comp.dy) << rpy) == 0 ||
                  (y == y0_ && ((g.try0 << levelno) % (uint64_t(1) << rpy)) != 0);
    bool xStart = x % (uint64_t(comp.dx) << rpx) == 0 ||
                  (x == x0_ && ((g.trx0 << levelno) % (uint64_t(1) << rpx)) != 0);
    if (!yStart || !xStart || g.pw == 0 || g.ph == 0 || g.trx0 == g.trx1 || g.try0 == g.try1)
      return;
    // Brings the position down to the resolution's samples, then to a precinct column counted from
    // the first one. With dx 1, one level down, 128-wide precincts and trx0 at 100, x = 512
    // becomes sample 256 and column 2.
    uint64_t prci = (CeilDiv(x, uint64_t(comp.dx) << levelno) >> g.ppx) - (g.trx0 >> g.ppx);
    uint64_t prcj = (CeilDiv(y, uint64_t(comp.dy) << levelno) >> g.ppy) - (g.try0 >> g.ppy);
    uint64_t k = prci + prcj * g.pw;
    if (k >= uint64_t(g.pw) * g.ph) return;
    // Layers are innermost in the three position-based progressions.
    for (uint32_t l = 0; l < layerEnd; l++) Emit(l, r, c, k);
  }

  void Progression(const XJ2kPocRecord& rec) {
    // Record ends may lie beyond what the tile has, so they are cut to it.
    uint32_t le = std::min(rec.layerEnd, layers_), rs = rec.resStart,
             re = std::min(rec.resEnd, res_);
    uint32_t cs = rec.compStart, ce = std::min(rec.compEnd, comps_);
    uint64_t dx = 0, dy = 0;
    // Goes to the next multiple of the step, strictly above v: from 100 by 256 to 256, then 512. A
    // loop can thus start at an unaligned tile edge.
    auto next = [](uint64_t v, uint64_t step) { return v + (step - v % step); };
    switch (rec.order) {
      case 0:  // LRCP
        // A record gives no first layer: the loop starts at 0 and relies on Emit to drop layers
        // already listed.
        for (uint32_t l = 0; l < le; l++)
          for (uint32_t r = rs; r < re; r++)
            for (uint32_t c = cs; c < ce; c++) Precincts(l, r, c);
        break;
      case 1:  // RLCP
        for (uint32_t r = rs; r < re; r++)
          for (uint32_t l = 0; l < le; l++)
            for (uint32_t c = cs; c < ce; c++) Precincts(l, r, c);
        break;
      case 2:  // RPCL
        // The step covers all components, even when the record names fewer; Position turns away
        // places where no precinct starts.
        if (!Step(0, comps_, dx, dy)) return;
        for (uint32_t r = rs; r < re; r++)
          for (uint64_t y = y0_; y < y1_; y = next(y, dy))
            for (uint64_t x = x0_; x < x1_; x = next(x, dx))
              for (uint32_t c = cs; c < ce; c++) Position(x, y, r, c, le);
        break;
      case 3:  // PCRL
        if (!Step(0, comps_, dx, dy)) return;
        for (uint64_t y = y0_; y < y1_; y = next(y, dy))
          for (uint64_t x = x0_; x < x1_; x = next(x, dx))
            for (uint32_t c = cs; c < ce; c++)
              for (uint32_t r = rs; r < re; r++) Position(x, y, r, c, le);
        break;
      // Here the step is worked out for one component at a time, as the position loops lie inside
      // the component loop.
      default:  // CPRL
        for (uint32_t c = cs; c < ce; c++) {
          if (!Step(c, c + 1, dx, dy)) return;
          for (uint64_t y = y0_; y < y1_; y = next(y, dy))
            for (uint64_t x = x0_; x < x1_; x = next(x, dx))
              for (uint32_t r = rs; r < re; r++) Position(x, y, r, c, le);
        }
        break;
    }
  }

  const XJ2kCodingParams& p_;
  uint32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, comps_ = 0, res_ = 0, layers_ = 0;
  std::vector<Resolution> grid_;
  std::vector<uint64_t> offsets_;
  uint64_t precincts_ = 0;
  std::vector<bool> included_;
  std::vector<Packet>* out_ = nullptr;
};

// Bits of a packet header, most significant first; after a 0xFF byte the next one
// gives only 7 bits (its first bit is stuffed).
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint32_t Bit() {
    if (ct_ == 0) {
      // buf_ keeps the previous byte in its high half, so 0xFF00 after the shift means that the
      // next byte has a stuffed bit. The bytes 0xFF 0x7F give fifteen ones.
      buf_ = (buf_ << 8) & 0xFFFF;
      ct_ = buf_ == 0xFF00 ? 7 : 8;
      // Past the end the reader delivers zeros and sets a flag that stays set, so callers must ask
      // Overrun before they believe a value.
      if (p_ < end_)
        buf_ |= *p_++;
      else
        overrun_ = true;
    }
    ct_--;
    return (buf_ >> ct_) & 1;
  }
  uint32_t Bits(uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; i++) v = (v << 1) | Bit();
    return v;
  }
  bool Overrun() const { return overrun_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint32_t buf_ = 0;
  int ct_ = 0;
  bool overrun_ = false;
};

// A tag tree for decoding: leaves in raster order, then each coarser level.
class TagTree {
 public:
  // Halves the grid, rounding up, until one node is left: 3 x 2 leaves make levels of 6, 2 and 1
  // nodes, nine in all.
  void Init(uint32_t w, uint32_t h) {
    nodes_.clear();
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    uint64_t n = 0;
    do {
      levels.emplace_back(w, h);
      n = uint64_t(w) * h;
      w = (w + 1) / 2;
      h = (h + 1) / 2;
    } while (n > 1);
    size_t start = 0;
    for (size_t l = 0; l < levels.size(); l++) {
      auto [lw, lh] = levels[l];
      size_t next = start + size_t(lw) * lh;
      for (uint32_t y = 0; y < lh; y++)
        for (uint32_t x = 0; x < lw; x++) {
          Node node;
          // The parent sits at half the coordinates in the next level. In the 3 x 2 tree, leaf 5
          // at (2, 1) has node 7 as its parent; the root keeps -1.
          if (l + 1 < levels.size())
            node.parent = int64_t(next + (y / 2) * levels[l + 1].first + x / 2);
          nodes_.push_back(node);
        }
      start = next;
    }
  }
  // True when the leaf's value lies below the threshold.
  bool Decode(BitReader& bits, uint32_t leaf, int32_t threshold) {
    // Collects the path from the leaf up, because the bits are coded from the root down.
    std::vector<size_t> stack;
    size_t node = leaf;
    while (nodes_[node].parent >= 0) {
      stack.push_back(node);
      node = size_t(nodes_[node].parent);
    }
    int32_t low = 0;
    for (;;) {
      Node& n = nodes_[node];
      // A child's value is never below its parent's, so the bound reached above carries down and
      // saves bits.
      if (low > n.low)
        n.low = low;
      else
        low = n.low;
      // A 0 bit raises the lower bound and a 1 bit fixes the value: with threshold 2, the bits 0 1
      // give the value 1. Nodes remember both, so a later call with a higher threshold goes on
      // from there.
      while (low < threshold && low < n.value) {
        if (bits.Bit())
          n.value = low;
        else
          ++low;
        // False here does not mean that the value reaches the threshold; the caller tells the two
        // apart with Overrun.
        if (bits.Overrun()) return false;
      }
      n.low = low;
      if (stack.empty()) break;
      node = stack.back();
      stack.pop_back();
    }
    return nodes_[node].value < threshold;
  }

 private:
  struct Node {
    int32_t value = 999, low = 0;
    int64_t parent = -1;
  };
  std::vector<Node> nodes_;
};

// What the packet headers of one tile have told so far about its code-blocks.
class HeaderState {
 public:
  // Holds one tile's state. Its packets must be read in code-stream order, since each header
  // builds on those before it.
  HeaderState(const XJ2kCodingParams& p, uint32_t tile) : p_(p) {
    p.size.TileArea(tile, x0_, y0_, x1_, y1_);
  }

  // Reads the header of a packet; `hasData` tells whether any code-block
  // contributes to it. False when the header runs past the packet.
  bool Read(const Packet& pk, const uint8_t* data, size_t size, bool& hasData) {
    // Every field is decoded although only `hasData` is reported: later fields follow directly
    // after, and later packets depend on the tag trees, lblock and segment counts left here.
    hasData = false;
    size_t skip =
        size >= 6 && data[0] == 0xFF && data[1] == 0x91 ? 6 : 0;  // start-of-packet marker
    BitReader bits(data + skip, size - skip);
    // An empty packet changes no block's state. A packet of no bytes at all ends in an overrun and
    // fails.
    if (!bits.Bit()) return !bits.Overrun();  // an empty packet
    std::vector<Band>& bands = Precinct(pk);
    for (Band& band : bands) {
      for (uint32_t b = 0; b < band.blocks.size(); b++) {
        Block& blk = band.blocks[b];
        // A block without segments has not been included yet and goes through the tag tree; after
        // that a single bit tells.
        bool included = blk.segments == 0 ? band.inclusion.Decode(bits, b, int32_t(pk.layer) + 1)
                                          : bits.Bit() != 0;
        if (bits.Overrun()) return false;
        if (!included) continue;
        hasData = true;
        if (blk.segments == 0) {
          // Raises the threshold until the tree confirms the value: for 2 missing planes it fails
          // at 0, 1 and 2 and succeeds at 3. The number is not kept; the loop serves to consume
          // its bits. The limit ends it on damaged data.
          int32_t planes = 0;
          while (!band.zeroPlanes.Decode(bits, b, planes)) {
            if (bits.Overrun() || ++planes > 74) return false;
          }
          NewSegment(blk, true);
        } else if (blk.segPasses == blk.segMax) {
          // A segment left unfinished by an earlier packet goes on; a full one is followed by a
          // new one.
          NewSegment(blk, false);
        }
        uint32_t passes = Passes(bits);
        while (bits.Bit()) {
          if (bits.Overrun() || ++blk.lblock > 32) return false;
        }
        // Spreads the passes over codeword segments, each with its own length field. In bypass
        // mode, 12 passes of a new block split into 10 and 2, whose lengths take 3 + 3 and 3 + 1
        // bits while lblock is 3.
        for (uint32_t n = passes; n > 0;) {
          uint32_t take = std::min(blk.segMax - blk.segPasses, n);
          uint32_t width = blk.lblock + FloorLog2(take);
          if (width > 32) return false;
          // The length itself is dropped, because the packet's size comes from the PLT segments.
          bits.Bits(width);
          blk.segPasses += take;
          n -= take;
          if (n > 0) NewSegment(blk, false);
        }
        if (bits.Overrun()) return false;
      }
    }
    return !bits.Overrun();
  }

 private:
  struct Block {
    // Segments begun so far, passes in the current one, passes it can hold, and the length
    // indicator. Zero segments also marks a block not yet included.
    uint32_t segments = 0, segPasses = 0, segMax = 0, lblock = 3;
  };
  struct Band {
    std::vector<Block> blocks;
    TagTree inclusion, zeroPlanes;
  };

  static uint32_t FloorLog2(uint32_t v) {
    uint32_t n = 0;
    while (v > 1) {
      v >>= 1;
      n++;
    }
    return n;
  }
  // Reads the pass-count codeword, where all ones in a field lead on to the next longer form: 1111
  // 00001 is 6 + 1 = 7 passes.
  static uint32_t Passes(BitReader& bits) {
    if (!bits.Bit()) return 1;
    if (!bits.Bit()) return 2;
    uint32_t n = bits.Bits(2);
    if (n != 3) return 3 + n;
    n = bits.Bits(5);
    if (n != 31) return 6 + n;
    return 37 + bits.Bits(7);
  }
  // A new codeword segment: one pass each with termination on every pass, ten and
  // then alternately two and one with the arithmetic-coding bypass, else all.
  void NewSegment(Block& blk, bool first) {
    // The size of the segment just filled decides the next one, so it is saved before being
    // replaced. With bypass the sizes run 10, 2, 1, 2, 1.
    uint32_t previous = blk.segMax;
    if (p_.modes & 0x04)
      blk.segMax = 1;
    else if (p_.modes & 0x01)
      blk.segMax = first ? 10 : (previous == 1 || previous == 10) ? 2 : 1;
    else
      blk.segMax = 109;
    blk.segPasses = 0;
    blk.segments++;
  }

  // The bands of a precinct, with their code-block grids, made when first met.
  std::vector<Band>& Precinct(const Packet& pk) {
    auto key = std::make_tuple(pk.component, pk.resolution, pk.precinct);
    auto it = precincts_.find(key);
    // The returned reference stays valid while other precincts are added, as std::map does not
    // move its elements.
    if (it != precincts_.end()) return it->second;
    std::vector<Band>& bands = precincts_[key];
    const XJ2kComponent& comp = p_.size.comps[pk.component];
    auto ceilDiv = [](int64_t a, int64_t shift) {
      return (a + (int64_t(1) << shift) - 1) >> shift;
    };
    int64_t tcx0 = (int64_t(x0_) + comp.dx - 1) / comp.dx,
            tcx1 = (int64_t(x1_) + comp.dx - 1) / comp.dx;
    int64_t tcy0 = (int64_t(y0_) + comp.dy - 1) / comp.dy,
            tcy1 = (int64_t(y1_) + comp.dy - 1) / comp.dy;
    uint32_t r = pk.resolution, levelno = p_.levels - r;
    auto [ppx, ppy] = p_.PrecinctExponents(r);
    int64_t rx0 = ceilDiv(tcx0, levelno), rx1 = ceilDiv(tcx1, levelno);
    int64_t ry0 = ceilDiv(tcy0, levelno);
    uint64_t pw = rx0 == rx1 ? 0 : uint64_t(ceilDiv(rx1, ppx) - (rx0 >> ppx));
    // Leaves the list empty and avoids dividing by zero where the precinct index is split below.
    if (pw == 0) return bands;
    int64_t tlx = (rx0 >> ppx) << ppx, tly = (ry0 >> ppy) << ppy;
    // Above resolution 0 a band has half the resolution's sampling, so precinct sizes and origins
    // are halved too.
    uint32_t gx = r ? ppx - 1 : ppx, gy = r ? ppy - 1 : ppy;  // precinct size in the bands
    int64_t gx0 = r ? ceilDiv(tlx, 1) : tlx, gy0 = r ? ceilDiv(tly, 1) : tly;
    // A code-block cannot be larger than its precinct's part of a band: 64-wide blocks with
    // 64-wide precincts above resolution 0 become 32 wide.
    uint32_t bx = std::min(FloorLog2(p_.cblkWidth), gx),
             by = std::min(FloorLog2(p_.cblkHeight), gy);
    // Splits the raster index into column and row, then steps from the corner of the first
    // precinct.
    int64_t px0 = gx0 + int64_t(pk.precinct % pw) * (int64_t(1) << gx);
    int64_t py0 = gy0 + int64_t(pk.precinct / pw) * (int64_t(1) << gy);
    // Resolution 0 has a single band, the others three. Bit 0 of the number marks horizontal
    // high-pass and bit 1 vertical.
    for (int band = r ? 1 : 0; band <= (r ? 3 : 0); band++) {
      int64_t xo = band & 1, yo = band >> 1;
      int64_t nb = r ? levelno + 1 : levelno;
      int64_t half = r ? (int64_t(1) << levelno) : 0;
      // High-pass bands are shifted by half a step, which may make the numerator negative, hence
      // signed values. For samples 0 to 101 at full resolution, the horizontal high-pass band has
      // 50 columns and the low-pass side 51.
      int64_t b0x = ceilDiv(tcx0 - half * xo, nb), b1x = ceilDiv(tcx1 - half * xo, nb);
      int64_t b0y = ceilDiv(tcy0 - half * yo, nb), b1y = ceilDiv(tcy1 - half * yo, nb);
      if (b1x <= b0x || b1y <= b0y) continue;  // an empty band has no part in the headers
      // The part of the band that lies in this precinct; blocks are counted on a grid anchored at
      // 0, as precincts are.
      int64_t cx0 = std::max(px0, b0x), cx1 = std::min(px0 + (int64_t(1) << gx), b1x);
      int64_t cy0 = std::max(py0, b0y), cy1 = std::min(py0 + (int64_t(1) << gy), b1y);
      uint32_t cw = cx1 > cx0 ? uint32_t(ceilDiv(cx1, bx) - (cx0 >> bx)) : 0;
      uint32_t ch = cy1 > cy0 ? uint32_t(ceilDiv(cy1, by) - (cy0 >> by)) : 0;
      Band b;
      b.blocks.resize(size_t(cw) * ch);
      // A precinct without blocks in this band keeps its empty entry, and Read passes over it
      // without touching the trees.
      if (cw && ch) {
        b.inclusion.Init(cw, ch);
        b.zeroPlanes.Init(cw, ch);
      }
      bands.push_back(std::move(b));
    }
    return bands;
  }

  const XJ2kCodingParams& p_;
  uint32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
  std::map<std::tuple<uint32_t, uint32_t, uint64_t>, std::vector<Band>> precincts_;
};

std::string Be16(uint32_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// Reads, rewrites and measures one code-stream.
class Finisher {
 public:
  Finisher(XJ2kOutputFile& f, uint64_t begin, uint64_t length, const XJ2kCodingParams& p,
           bool keepPlt, XJ2kLayerCounts& counts, XJ2kError& err)
      : f_(f),
        begin_(begin),
        end_(begin + length),
        p_(p),
        keepPlt_(keepPlt),
        counts_(counts),
        err_(err) {}

  bool Run(uint64_t& newLength);

 private:
  // What lasts from one tile-part of a tile to the next: the expected packets, the next one due,
  // and the header state, which is made at the first tile-part.
  struct Tile {
    std::vector<Packet> order;
    size_t next = 0;
    std::unique_ptr<HeaderState> headers;
  };

  bool Fail(const std::string& what) {
    return err_.Set("Unable to finish the packets of the output code-stream: " + what + ".");
  }
  // The encoder wrote other packets than the progression calls for. OpenJPEG does
  // so for some progression changes (records that share out the layers).
  bool Mismatch(uint32_t tile) {
    if (!p_.PocOf(tile).empty())
      return err_.Set(
          "The OpenJPEG encoder did not write the packets that the progression order changes "
          "(\"Porder\") of tile " +
          std::to_string(tile) +
          " call for; these changes cannot be "
          "transcoded. Progression changes that share out resolutions or components, each over "
          "all layers, can.");
    return Fail("the encoder wrote other packets than the progression order gives");
  }
  // Reads are held to the code-stream's end, so that bytes after it are not taken for markers.
  bool U16(uint64_t at, uint16_t& v) { return at + 2 <= end_ && f_.ReadU16(at, v); }
  bool U32(uint64_t at, uint32_t& v) { return at + 4 <= end_ && f_.ReadU32(at, v); }
  bool Copy(uint64_t from, uint64_t to, uint64_t n);
  bool Write(uint64_t& to, const std::string& bytes) {
    if (!f_.WriteAt(to, bytes.data(), bytes.size())) return Fail("write error");
    to += bytes.size();
    return true;
  }
  bool TilePart(uint64_t& read, uint64_t& write);

  XJ2kOutputFile& f_;
  uint64_t begin_, end_;
  const XJ2kCodingParams& p_;
  bool keepPlt_;
  XJ2kLayerCounts& counts_;
  XJ2kError& err_;
  std::map<uint32_t, Tile> tiles_;
  std::vector<uint64_t> layerBytes_;
  std::vector<uint32_t> tilePartLengths_;
  std::vector<uint8_t> packet_;
  int lastNonEmpty_ = -1;
};

// Copies from the front in chunks of up to 1 MiB. Ranges may overlap as long as `to` lies below
// `from`; otherwise a write would destroy bytes not yet read.
bool Finisher::Copy(uint64_t from, uint64_t to, uint64_t n) {
  if (from == to) return true;
  std::vector<uint8_t> buf(size_t(std::min<uint64_t>(n, 1 << 20)));
  while (n > 0) {
    size_t chunk = size_t(std::min<uint64_t>(n, buf.size()));
    if (!f_.ReadAt(from, buf.data(), chunk) || !f_.WriteAt(to, buf.data(), chunk))
      return Fail("read or write error");
    from += chunk;
    to += chunk;
    n -= chunk;
  }
  return true;
}

// Handles one tile-part and moves both positions past it. `write` never gets ahead of `read`.
bool Finisher::TilePart(uint64_t& read, uint64_t& write) {
  uint16_t marker = 0, lsot = 0, tile = 0;
  uint32_t psot = 0;
  // 14 bytes is the least a tile-part can have: 12 for SOT and 2 for SOD. A length of 0 is
  // therefore refused as well.
  if (!U16(read, marker) || marker != kJ2kSOT || !U16(read + 2, lsot) || lsot != 10 ||
      !U16(read + 4, tile) || !U32(read + 6, psot) || psot < 14 || read + psot > end_)
    return Fail("malformed tile-part");
  uint64_t tpEnd = read + psot;
  // Tile-part index and count are copied unchanged, as no tile-part is added or removed.
  std::vector<uint8_t> sotTail(2);
  if (!f_.ReadAt(read + 10, sotTail.data(), 2)) return Fail("read error");
  // Header segments: PLT lengths are collected, the others kept.
  std::vector<uint64_t> lengths;
  std::string kept, plt;
  uint64_t pos = read + 12;
  for (;;) {
    if (!U16(pos, marker)) return Fail("tile-part header without SOD");
    if (marker == kJ2kSOD) break;
    uint16_t len = 0;
    // The length counts its own two bytes but not the marker, hence the extra 2.
    if (!U16(pos + 2, len) || len < 2 || pos + 2 + len > tpEnd)
      return Fail("malformed tile-part header");
    std::string seg(size_t(len) + 2, '\0');
    if (!f_.ReadAt(pos, seg.data(), seg.size())) return Fail("read error");
    if (marker == kJ2kPLT) {
      uint64_t v = 0;
      // Entries start after marker, length and index byte. A clear top bit ends one: 0x81 0x00 is
      // 128.
      for (size_t i = 5; i < seg.size(); i++) {
        uint8_t b = uint8_t(seg[i]);
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
          lengths.push_back(v);
          v = 0;
        }
      }
      plt += seg;
    } else {
      kept += seg;
    }
    pos += 2 + len;
  }
  uint64_t body = pos + 2;
  uint64_t total = 0;
  for (uint64_t len : lengths) total += len;
  // The packets can be found by these lengths alone, so a tile-part with packet data but no PLT
  // segments fails here, even when PLT is not to be kept.
  if (total != tpEnd - body) return Fail("packet lengths do not match the tile-part");

  // Each packet's layer, and whether its header brings in any code-block.
  Tile& t = tiles_[tile];
  if (!t.headers) {
    PacketOrder order(p_, tile);
    order.tile_ = tile;
    order.Run(t.order);
    t.headers = std::make_unique<HeaderState>(p_, tile);
  }
  uint64_t at = body;
  for (uint64_t len : lengths) {
    // More packets than the progression holds; too few are noticed at the end of Run.
    if (t.next >= t.order.size()) return Mismatch(tile);
    const Packet& pk = t.order[t.next++];
    // A packet header is short next to the limit of what is read here.
    size_t n = size_t(std::min<uint64_t>(len, 1 << 16));
    packet_.resize(n);
    if (!f_.ReadAt(at, packet_.data(), n)) return Fail("read error");
    bool hasData = false;
    if (!t.headers->Read(pk, packet_.data(), n, hasData))
      return Fail("a packet header cannot be read");
    // A packet without data still adds its bytes to the layer but does not make the layer count as
    // non-empty.
    if (hasData) lastNonEmpty_ = std::max<int>(lastNonEmpty_, pk.layer);
    if (pk.layer < layerBytes_.size()) layerBytes_[pk.layer] += len;
    at += len;
  }

  // The tile-part without its PLT segments: never longer, so it can be written over
  // the original from the front.
  std::string header = kept + (keepPlt_ ? plt : "");
  // Equals the old length less the dropped PLT bytes, so it fits 32 bits again.
  uint64_t newPsot = 12 + header.size() + 2 + total;
  std::string sot = "\xFF\x90" + Be16(10) + Be16(tile) + Be32(uint32_t(newPsot)) +
                    char(sotTail[0]) + char(sotTail[1]);
  // The header goes first. It ends no later than the old body began, so the body is still whole
  // when Copy reads it.
  if (!Write(write, sot + header + "\xFF\x93")) return false;
  if (!Copy(body, write, total)) return false;
  write += total;
  tilePartLengths_.push_back(uint32_t(newPsot));
  read = tpEnd;
  return true;
}

bool Finisher::Run(uint64_t& newLength) {
  layerBytes_.assign(p_.layers, 0);
  // Main header: the TLM segments to update.
  uint64_t pos = begin_ + 2;
  uint16_t marker = 0;
  std::vector<uint64_t> tlm;
  for (;;) {
    if (!U16(pos, marker)) return Fail("main header without tile-parts");
    if (marker == kJ2kSOT) break;
    uint16_t len = 0;
    if (!U16(pos + 2, len) || len < 2) return Fail("malformed main header");
    // Just the positions are noted: the new lengths are known after all tile-parts, and the main
    // header does not move.
    if (marker == kJ2kTLM) tlm.push_back(pos);
    pos += 2 + uint64_t(len);
  }
  uint64_t read = pos, write = pos;
  for (;;) {
    if (!U16(read, marker)) return Fail("code-stream without an end marker");
    if (marker == kJ2kEOC) break;
    if (!TilePart(read, write)) return false;
  }
  if (!Write(write, "\xFF\xD9")) return false;
  // Every tile met must have brought its full list of packets, otherwise the layers assigned above
  // cannot be relied on.
  for (const auto& [tile, t] : tiles_)
    if (t.next != t.order.size()) return Mismatch(tile);

  // Tile-part lengths in the TLM segments, in tile-part order.
  size_t index = 0;
  for (uint64_t at : tlm) {
    uint16_t len = 0;
    uint8_t stlm = 0;
    if (!U16(at + 2, len) || !f_.ReadU8(at + 5, stlm)) return Fail("malformed TLM segment");
    // The byte gives the width of the tile index (0 to 2 bytes) and of the length (2 or 4). For
    // 0x50 that is 1 and 4, five bytes an entry.
    uint32_t st = (stlm >> 4) & 3, sp = (stlm >> 6) & 1 ? 4 : 2;
    uint32_t entry = st + sp;
    for (uint64_t e = at + 6; e + entry <= at + 2 + len; e += entry) {
      if (index >= tilePartLengths_.size()) return Fail("TLM segment lists too many tile-parts");
      // A two-byte entry cannot hold more than 65535, and widening it would move the header.
      if (sp == 2 && tilePartLengths_[index] > 0xFFFF)
        return Fail("tile-part too long for its TLM entry");
      std::string v = sp == 4 ? Be32(tilePartLengths_[index]) : Be16(tilePartLengths_[index]);
      if (!f_.WriteAt(e + st, v.data(), v.size())) return Fail("write error");
      index++;
    }
  }

  newLength = write - begin_;
  // Bytes up to each layer: everything but the packets of the layers above it.
  counts_.bytes.assign(p_.layers, newLength);
  uint64_t above = 0;
  // With 1000 bytes in all and layers of 200, 300 and 400, the results are 1000 for layer 2, 600
  // for layer 1 and 300 for layer 0. Headers and markers thus count in every layer.
  for (uint32_t l = p_.layers; l-- > 0;) {
    counts_.bytes[l] = newLength - above;
    above += layerBytes_[l];
  }
  // One past the highest layer with data, so empty layers below it are included; 0 when no packet
  // has any.
  counts_.nonEmpty = uint32_t(lastNonEmpty_ + 1);
  return true;
}

}  // namespace

std::vector<uint16_t> XJ2kPacketLayers(const XJ2kCodingParams& params, uint32_t tile) {
  std::vector<Packet> packets;
  PacketOrder order(params, tile);
  order.tile_ = tile;
  order.Run(packets);
  std::vector<uint16_t> layers;
  for (const Packet& p : packets) layers.push_back(p.layer);
  return layers;
}

// Needs no run: it is precincts times layers, whatever the progression.
uint64_t XJ2kPacketCount(const XJ2kCodingParams& params, uint32_t tile) {
  return PacketOrder(params, tile).Count();
}

bool XJ2kFinishPackets(XJ2kOutputFile& file, uint64_t begin, uint64_t length,
                       const XJ2kCodingParams& params, bool keepPlt, uint64_t& newLength,
                       XJ2kLayerCounts& counts, XJ2kError& err) {
  // The file is changed while it is being read, so a failure can leave it partly rewritten. The
  // final cut drops whatever follows the code-stream, which must therefore be last in the file.
  Finisher finisher(file, begin, length, params, keepPlt, counts, err);
  if (!finisher.Run(newLength)) return false;
  return file.Truncate(begin + newLength) || err.Set("Unable to shorten the output file.");
}
