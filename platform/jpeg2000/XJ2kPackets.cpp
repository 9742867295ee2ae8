#include "XJ2kPackets.h"

#include <algorithm>
#include <map>
#include <string>

#include "XJ2kCodestream.h"

namespace {

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

struct Resolution {
  uint64_t trx0 = 0, try0 = 0, trx1 = 0, try1 = 0;
  uint32_t ppx = 15, ppy = 15, pw = 0, ph = 0;
};

// Walks the packets of a tile like the encoder's packet iterator, calling `emit` with
// the layer of each packet written.
class PacketOrder {
 public:
  PacketOrder(const XJ2kCodingParams& p, uint32_t tile) : p_(p)
  {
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
        uint64_t scale = uint64_t(1) << (p.levels - r);
        g.trx0 = CeilDiv(tcx0, scale);
        g.trx1 = CeilDiv(tcx1, scale);
        g.try0 = CeilDiv(tcy0, scale);
        g.try1 = CeilDiv(tcy1, scale);
        std::tie(g.ppx, g.ppy) = p.PrecinctExponents(r);
        g.pw = g.trx0 == g.trx1 ? 0 : uint32_t(CeilDiv(g.trx1, uint64_t(1) << g.ppx) - (g.trx0 >> g.ppx));
        g.ph = g.try0 == g.try1 ? 0 : uint32_t(CeilDiv(g.try1, uint64_t(1) << g.ppy) - (g.try0 >> g.ppy));
        offsets_.push_back(precincts_);
        precincts_ += uint64_t(g.pw) * g.ph;
      }
    }
    included_.assign(size_t(precincts_) * layers_, false);
  }

  void Run(std::vector<uint16_t>& out)
  {
    out_ = &out;
    std::vector<XJ2kPocRecord> records = p_.PocOf(tile_);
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
    for (const XJ2kPocRecord& rec : records) Progression(rec);
  }

  uint32_t tile_ = 0;

 private:
  Resolution& Res(uint32_t c, uint32_t r) { return grid_[size_t(c) * res_ + r]; }

  void Emit(uint32_t l, uint32_t r, uint32_t c, uint64_t k)
  {
    size_t index = size_t((offsets_[size_t(c) * res_ + r] + k) * layers_ + l);
    if (included_[index]) return;
    included_[index] = true;
    out_->push_back(uint16_t(l));
  }
  void Precincts(uint32_t l, uint32_t r, uint32_t c)
  {
    const Resolution& g = Res(c, r);
    for (uint64_t k = 0; k < uint64_t(g.pw) * g.ph; k++) Emit(l, r, c, k);
  }

  // The smallest precinct step on the reference grid, over the components given.
  bool Step(uint32_t cs, uint32_t ce, uint64_t& dx, uint64_t& dy)
  {
    dx = dy = 0;
    for (uint32_t c = cs; c < ce; c++)
      for (uint32_t r = 0; r < res_; r++) {
        const Resolution& g = Res(c, r);
        uint32_t sx = g.ppx + p_.levels - r, sy = g.ppy + p_.levels - r;
        const XJ2kComponent& comp = p_.size.comps[c];
        if (sx < 32 && comp.dx <= 0xFFFFFFFFu / (1u << sx)) dx = dx ? std::min<uint64_t>(dx, uint64_t(comp.dx) << sx) : uint64_t(comp.dx) << sx;
        if (sy < 32 && comp.dy <= 0xFFFFFFFFu / (1u << sy)) dy = dy ? std::min<uint64_t>(dy, uint64_t(comp.dy) << sy) : uint64_t(comp.dy) << sy;
      }
    return dx && dy;
  }

  // The packets of precinct position (x, y) of component c at resolution r, if a
  // precinct starts there.
  void Position(uint64_t x, uint64_t y, uint32_t r, uint32_t c, uint32_t layerEnd)
  {
    const Resolution& g = Res(c, r);
    const XJ2kComponent& comp = p_.size.comps[c];
    uint32_t levelno = p_.levels - r;
    uint32_t rpx = g.ppx + levelno, rpy = g.ppy + levelno;
    if (rpx >= 31 || rpy >= 31) return;
    if ((uint64_t(comp.dx) << rpx) > 0xFFFFFFFFull || (uint64_t(comp.dy) << rpy) > 0xFFFFFFFFull) return;
    bool yStart = y % (uint64_t(comp.dy) << rpy) == 0 || (y == y0_ && ((g.try0 << levelno) % (uint64_t(1) << rpy)) != 0);
    bool xStart = x % (uint64_t(comp.dx) << rpx) == 0 || (x == x0_ && ((g.trx0 << levelno) % (uint64_t(1) << rpx)) != 0);
    if (!yStart || !xStart || g.pw == 0 || g.ph == 0 || g.trx0 == g.trx1 || g.try0 == g.try1) return;
    uint64_t prci = (CeilDiv(x, uint64_t(comp.dx) << levelno) >> g.ppx) - (g.trx0 >> g.ppx);
    uint64_t prcj = (CeilDiv(y, uint64_t(comp.dy) << levelno) >> g.ppy) - (g.try0 >> g.ppy);
    uint64_t k = prci + prcj * g.pw;
    if (k >= uint64_t(g.pw) * g.ph) return;
    for (uint32_t l = 0; l < layerEnd; l++) Emit(l, r, c, k);
  }

  void Progression(const XJ2kPocRecord& rec)
  {
    uint32_t le = std::min(rec.layerEnd, layers_), rs = rec.resStart, re = std::min(rec.resEnd, res_);
    uint32_t cs = rec.compStart, ce = std::min(rec.compEnd, comps_);
    uint64_t dx = 0, dy = 0;
    auto next = [](uint64_t v, uint64_t step) { return v + (step - v % step); };
    switch (rec.order) {
      case 0:  // LRCP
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
  std::vector<uint16_t>* out_ = nullptr;
};

std::string Be16(uint32_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// PLT segments for a list of packet lengths.
std::string PltSegments(const std::vector<uint64_t>& lengths)
{
  std::string out, body;
  uint32_t z = 0;
  auto close = [&]() {
    if (body.empty()) return;
    out += "\xFF\x58" + Be16(uint32_t(body.size() + 3)) + char(z++) + body;
    body.clear();
  };
  for (uint64_t len : lengths) {
    std::string code;
    code += char(len & 0x7F);
    for (uint64_t v = len >> 7; v; v >>= 7) code.insert(code.begin(), char(0x80 | (v & 0x7F)));
    if (body.size() + code.size() + 3 > 65535 || (z > 255 && body.empty())) close();
    body += code;
  }
  close();
  return out;
}

// Reads, rewrites and measures one code-stream.
class Finisher {
 public:
  Finisher(XJ2kOutputFile& f, uint64_t begin, uint64_t length, const XJ2kCodingParams& p, bool keepPlt, bool keepEph,
           XJ2kLayerCounts& counts, XJ2kError& err)
      : f_(f), begin_(begin), end_(begin + length), p_(p), keepPlt_(keepPlt), keepEph_(keepEph), counts_(counts), err_(err)
  {
  }

  bool Run(uint64_t& newLength);

 private:
  bool Fail(const std::string& what)
  {
    return err_.Set("Unable to finish the packets of the output code-stream: " + what + ".");
  }
  bool U16(uint64_t at, uint16_t& v) { return at + 2 <= end_ && f_.ReadU16(at, v); }
  bool U32(uint64_t at, uint32_t& v) { return at + 4 <= end_ && f_.ReadU32(at, v); }
  bool Copy(uint64_t from, uint64_t to, uint64_t n);
  bool Write(uint64_t& to, const std::string& bytes)
  {
    if (!f_.WriteAt(to, bytes.data(), bytes.size())) return Fail("write error");
    to += bytes.size();
    return true;
  }
  bool TilePart(uint64_t& read, uint64_t& write);

  XJ2kOutputFile& f_;
  uint64_t begin_, end_;
  const XJ2kCodingParams& p_;
  bool keepPlt_, keepEph_;
  XJ2kLayerCounts& counts_;
  XJ2kError& err_;
  std::map<uint32_t, std::vector<uint16_t>> layers_;  // packet layers of each tile
  std::map<uint32_t, size_t> nextPacket_;
  std::vector<uint64_t> layerBytes_;
  std::vector<uint32_t> tilePartLengths_;
  int lastNonEmpty_ = -1;
};

bool Finisher::Copy(uint64_t from, uint64_t to, uint64_t n)
{
  std::vector<uint8_t> buf(size_t(std::min<uint64_t>(n, 1 << 20)));
  while (n > 0) {
    size_t chunk = size_t(std::min<uint64_t>(n, buf.size()));
    if (!f_.ReadAt(from, buf.data(), chunk) || !f_.WriteAt(to, buf.data(), chunk)) return Fail("read or write error");
    from += chunk;
    to += chunk;
    n -= chunk;
  }
  return true;
}

bool Finisher::TilePart(uint64_t& read, uint64_t& write)
{
  uint16_t marker = 0, lsot = 0, tile = 0;
  uint32_t psot = 0;
  if (!U16(read, marker) || marker != kJ2kSOT || !U16(read + 2, lsot) || lsot != 10 || !U16(read + 4, tile) ||
      !U32(read + 6, psot) || psot < 14 || read + psot > end_)
    return Fail("malformed tile-part");
  uint64_t tpEnd = read + psot;
  std::vector<uint8_t> sotTail(2);
  if (!f_.ReadAt(read + 10, sotTail.data(), 2)) return Fail("read error");
  // Header segments: PLT lengths are collected, the others kept.
  std::vector<uint64_t> lengths;
  std::string kept;
  uint64_t pos = read + 12;
  for (;;) {
    if (!U16(pos, marker)) return Fail("tile-part header without SOD");
    if (marker == kJ2kSOD) break;
    uint16_t len = 0;
    if (!U16(pos + 2, len) || len < 2 || pos + 2 + len > tpEnd) return Fail("malformed tile-part header");
    std::string seg(size_t(len) + 2, '\0');
    if (!f_.ReadAt(pos, seg.data(), seg.size())) return Fail("read error");
    if (marker == kJ2kPLT) {
      uint64_t v = 0;
      for (size_t i = 5; i < seg.size(); i++) {
        uint8_t b = uint8_t(seg[i]);
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
          lengths.push_back(v);
          v = 0;
        }
      }
    } else {
      kept += seg;
    }
    pos += 2 + len;
  }
  uint64_t body = pos + 2;
  uint64_t total = 0;
  for (uint64_t len : lengths) total += len;
  if (total != tpEnd - body) return Fail("packet lengths do not match the tile-part");

  // Where each packet header ends, and the packets' layers.
  auto& order = layers_[tile];
  if (order.empty()) order = XJ2kPacketLayers(p_, tile);
  size_t& next = nextPacket_[tile];
  std::vector<uint64_t> newLengths;
  std::vector<uint64_t> ephAt;  // offset of the EPH marker within each packet
  uint64_t at = body;
  for (uint64_t len : lengths) {
    if (next >= order.size()) return Fail("more packets than the progression gives");
    // The first EPH marker of a packet ends its header: neither header nor
    // code-block data can hold the byte pair 0xFF92.
    // A start-of-packet marker segment comes first; its sequence number may hold
    // any bytes.
    uint64_t eph = 0, start = 0;
    uint16_t first = 0;
    if (len >= 6 && f_.ReadU16(at, first) && first == kJ2kSOP) start = 6;
    bool found = false;
    uint8_t buf[256];
    uint8_t prev = 0;
    for (uint64_t off = start; off < len && !found;) {
      size_t chunk = size_t(std::min<uint64_t>(sizeof buf, len - off));
      if (!f_.ReadAt(at + off, buf, chunk)) return Fail("read error");
      for (size_t i = 0; i < chunk; i++) {
        if (prev == 0xFF && buf[i] == 0x92 && off + i > start) {
          eph = off + i - 1;
          found = true;
          break;
        }
        prev = buf[i];
      }
      off += chunk;
    }
    if (!found) return Fail("a packet without its EPH marker");
    uint16_t layer = order[next++];
    bool hasData = eph + 2 < len;
    if (hasData) lastNonEmpty_ = std::max<int>(lastNonEmpty_, layer);
    uint64_t newLen = keepEph_ ? len : len - 2;
    newLengths.push_back(newLen);
    ephAt.push_back(eph);
    if (layer < layerBytes_.size()) layerBytes_[layer] += newLen;
    at += len;
  }

  // The rewritten tile-part: never longer than the original, so it can be written
  // over it from the front.
  std::string header = kept;
  if (keepPlt_) header += PltSegments(newLengths);
  uint64_t packetBytes = 0;
  for (uint64_t len : newLengths) packetBytes += len;
  uint64_t newPsot = 12 + header.size() + 2 + packetBytes;
  if (newPsot > 0xFFFFFFFFull) return Fail("tile-part too long");
  if (write + 12 + header.size() + 2 > body) return Fail("rewritten tile-part header too long");
  std::string sot = "\xFF\x90" + Be16(10) + Be16(tile) + Be32(uint32_t(newPsot)) + char(sotTail[0]) + char(sotTail[1]);
  if (!Write(write, sot + header + "\xFF\x93")) return false;
  at = body;
  for (size_t i = 0; i < lengths.size(); i++) {
    if (keepEph_) {
      if (!Copy(at, write, lengths[i])) return false;
    } else {
      if (!Copy(at, write, ephAt[i]) || !Copy(at + ephAt[i] + 2, write + ephAt[i], lengths[i] - ephAt[i] - 2)) return false;
    }
    write += newLengths[i];
    at += lengths[i];
  }
  tilePartLengths_.push_back(uint32_t(newPsot));
  read = tpEnd;
  return true;
}

bool Finisher::Run(uint64_t& newLength)
{
  layerBytes_.assign(p_.layers, 0);
  // Main header: the COD segment's EPH flag, and the TLM segments to update.
  uint64_t pos = begin_ + 2;
  uint16_t marker = 0;
  std::vector<uint64_t> tlm;
  for (;;) {
    if (!U16(pos, marker)) return Fail("main header without tile-parts");
    if (marker == kJ2kSOT) break;
    uint16_t len = 0;
    if (!U16(pos + 2, len) || len < 2) return Fail("malformed main header");
    if (marker == kJ2kCOD && !keepEph_) {
      uint8_t scod = 0;
      if (!f_.ReadU8(pos + 4, scod)) return Fail("read error");
      scod &= uint8_t(~4u);
      if (!f_.WriteAt(pos + 4, &scod, 1)) return Fail("write error");
    }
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
  for (const auto& [tile, order] : layers_)
    if (nextPacket_[tile] != order.size()) return Fail("fewer packets than the progression gives");

  // Tile-part lengths in the TLM segments, in tile-part order.
  size_t index = 0;
  for (uint64_t at : tlm) {
    uint16_t len = 0;
    uint8_t stlm = 0;
    if (!U16(at + 2, len) || !f_.ReadU8(at + 5, stlm)) return Fail("malformed TLM segment");
    uint32_t st = (stlm >> 4) & 3, sp = (stlm >> 6) & 1 ? 4 : 2;
    uint32_t entry = st + sp;
    for (uint64_t e = at + 6; e + entry <= at + 2 + len; e += entry) {
      if (index >= tilePartLengths_.size()) return Fail("TLM segment lists too many tile-parts");
      std::string v = sp == 4 ? Be32(tilePartLengths_[index]) : Be16(tilePartLengths_[index]);
      if (sp == 2 && tilePartLengths_[index] > 0xFFFF) return Fail("tile-part too long for its TLM entry");
      if (!f_.WriteAt(e + st, v.data(), v.size())) return Fail("write error");
      index++;
    }
  }

  newLength = write - begin_;
  // Bytes up to each layer: everything but the packets of the layers above it.
  counts_.bytes.assign(p_.layers, newLength);
  uint64_t above = 0;
  for (uint32_t l = p_.layers; l-- > 0;) {
    counts_.bytes[l] = newLength - above;
    above += layerBytes_[l];
  }
  counts_.nonEmpty = uint32_t(lastNonEmpty_ + 1);
  return true;
}

}  // namespace

std::vector<uint16_t> XJ2kPacketLayers(const XJ2kCodingParams& params, uint32_t tile)
{
  std::vector<uint16_t> out;
  PacketOrder order(params, tile);
  order.tile_ = tile;
  order.Run(out);
  return out;
}

bool XJ2kFinishPackets(XJ2kOutputFile& file, uint64_t begin, uint64_t length, const XJ2kCodingParams& params,
                       bool keepPlt, bool keepEph, uint64_t& newLength, XJ2kLayerCounts& counts, XJ2kError& err)
{
  Finisher finisher(file, begin, length, params, keepPlt, keepEph, counts, err);
  if (!finisher.Run(newLength)) return false;
  return file.Truncate(begin + newLength) || err.Set("Unable to shorten the output file.");
}
