/*
 * Builds marker segments as byte strings from the inside out: small helpers encode one field or
 * segment body, XJ2kSegment puts the marker and length in front, and the two header functions join
 * the results. In the main header component 0 is the reference: its style and quantization fill
 * COD and QCD, and COC and QCC follow only for components that differ from it. The tile header is
 * then written as a difference from the main one.
 */
#include "XJ2kMarkers.h"

namespace {

std::string Comp(uint32_t c, size_t count) {
  // A component index takes one byte for up to 256 components and two beyond that. A reader
  // derives the width from the component count in SIZ, so `count` must be that same number.
  return count < 257 ? std::string(1, char(c)) : XJ2kBe16(c);
}

// SPcod / SPcoc: levels, code-block size, modes, transform, precincts.
std::string StyleBody(const XJ2kCompCoding& c) {
  std::string s;
  s += char(c.levels);
  s += char(c.xcb);
  s += char(c.ycb);
  s += char(c.modes);
  s += char(c.transform);
  // One byte per resolution, levels + 1 in all, with the X exponent in the low four bits and the Y
  // exponent in the high four: 7 and 8 give 0x87. The bytes must be present exactly when Cod or
  // Coc sets the precinct flag.
  if (c.precinctsDefined)
    for (uint32_t r = 0; r <= c.levels; r++) s += char(c.PrecinctX(r) | (c.PrecinctY(r) << 4));
  return s;
}

std::string Cod(const XJ2kTileCoding& t, const XJ2kCompCoding& style) {
  std::string s;
  s += char((style.precinctsDefined ? 1 : 0) | (t.sop ? 2 : 0) | (t.eph ? 4 : 0));
  s += char(t.order);
  s += XJ2kBe16(t.layers);
  s += char(t.mct ? 1 : 0);
  return XJ2kSegment(kJ2kCOD, s + StyleBody(style));
}

std::string Coc(uint32_t c, size_t count, const XJ2kCompCoding& style) {
  return XJ2kSegment(kJ2kCOC,
                     Comp(c, count) + char(style.precinctsDefined ? 1 : 0) + StyleBody(style));
}

std::string QuantBody(const XJ2kQuantization& q) {
  // The style sits in the low five bits and the guard bits in the top three: style 2 with 1 guard
  // bit gives 0x22.
  std::string s(1, char(q.style | (q.guardBits << 5)));
  for (uint16_t v : q.values) s += q.style == 0 ? std::string(1, char(v)) : XJ2kBe16(v);
  return s;
}

std::string Poc(const std::vector<XJ2kPocRecord>& records, size_t count) {
  std::string out, s;
  // The length field counts its own two bytes, which leaves 65533 for content: 9361 records of 7
  // bytes or 7281 of 9. A longer list continues in another POC segment.
  size_t recordSize = count < 257 ? 7 : 9, perSegment = (65535 - 2) / recordSize;
  for (size_t i = 0; i < records.size(); i++) {
    const XJ2kPocRecord& r = records[i];
    uint32_t ce = std::min<uint32_t>(r.compEnd, uint32_t(count));
    s += char(r.resStart);
    s += Comp(r.compStart, count);
    s += XJ2kBe16(r.layerEnd);
    s += char(std::min<uint32_t>(r.resEnd, 33));
    // An end of 256 does not fit the one-byte form, where it is written as 0.
    s += Comp(count < 257 && ce == 256 ? 0 : ce, count);
    s += char(r.order);
    if ((i + 1) % perSegment == 0 || i + 1 == records.size()) {
      out += XJ2kSegment(kJ2kPOC, s);
      s.clear();
    }
  }
  return out;
}

// The progression changes of a tile as written: a tile without any, under a main
// header with some, gets one that runs its own order over everything.
std::vector<XJ2kPocRecord> TilePoc(const XJ2kTileCoding& t) {
  if (!t.poc.empty()) return t.poc;
  XJ2kPocRecord all;
  all.layerEnd = t.layers;
  all.resEnd = 33;
  all.compEnd = uint32_t(t.comps.size());
  all.order = t.order;
  return {all};
}

}  // namespace

std::string XJ2kBe16(uint32_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; }
std::string XJ2kBe32(uint32_t v) { return XJ2kBe16(v >> 16) + XJ2kBe16(v & 0xFFFF); }

std::string XJ2kSegment(uint16_t marker, const std::string& content) {
  // The length covers itself but not the marker: 5 content bytes give 7.
  return XJ2kBe16(marker) + XJ2kBe16(uint32_t(content.size() + 2)) + content;
}

uint16_t XJ2kProfileRsiz(int profile) { return profile == 0 ? 1 : profile == 1 ? 2 : 0; }

std::string XJ2kMainHeader(const XJ2kCodingParams& p) {
  const XJ2kSize& z = p.size;
  size_t n = z.comps.size();
  std::string siz = XJ2kBe16(XJ2kProfileRsiz(p.profile)) + XJ2kBe32(z.x1) + XJ2kBe32(z.y1) +
                    XJ2kBe32(z.x0) + XJ2kBe32(z.y0) + XJ2kBe32(z.tdx) + XJ2kBe32(z.tdy) +
                    XJ2kBe32(z.tx0) + XJ2kBe32(z.ty0) + XJ2kBe16(uint32_t(n));
  for (const XJ2kComponent& c : z.comps) {
    // Precision is stored less one, with the sign flag in the top bit: unsigned 8 bits give 0x07,
    // signed 12 bits 0x8B.
    siz += char((c.precision - 1) | (c.isSigned ? 0x80 : 0));
    siz += char(c.dx);
    siz += char(c.dy);
  }
  const XJ2kTileCoding& m = p.main;
  std::string s = XJ2kBe16(kJ2kSOC) + XJ2kSegment(kJ2kSIZ, siz) + Cod(m, m.comps[0]);
  for (size_t c = 1; c < n; c++)
    if (!m.comps[c].SameStyle(m.comps[0])) s += Coc(uint32_t(c), n, m.comps[c]);
  s += XJ2kSegment(kJ2kQCD, QuantBody(m.comps[0].quant));
  for (size_t c = 1; c < n; c++)
    if (m.comps[c].quant != m.comps[0].quant)
      s += XJ2kSegment(kJ2kQCC, Comp(uint32_t(c), n) + QuantBody(m.comps[c].quant));
  for (size_t c = 0; c < n; c++)
    if (m.comps[c].roiShift)
      s += XJ2kSegment(kJ2kRGN, Comp(uint32_t(c), n) + char(0) + char(m.comps[c].roiShift));
  if (!m.poc.empty()) s += Poc(m.poc, n);
  return s;
}

std::string XJ2kTileHeader(const XJ2kCodingParams& p, uint32_t tile) {
  const XJ2kTileCoding& m = p.main;
  const XJ2kTileCoding& t = p.tiles[tile];
  size_t n = t.comps.size();
  std::string s;
  // A tile COD when a value that only COD carries differs; it then stands for every
  // component without a COC of the tile.
  bool cod = t.order != m.order || t.layers != m.layers || t.mct != m.mct || t.sop != m.sop ||
             t.eph != m.eph;
  if (cod) {
    s += Cod(t, t.comps[0]);
    // A tile COD also overrides the main header's COCs. Components are therefore compared with the
    // tile's component 0, and one that still matches its main COC is written again if it differs
    // from that.
    for (size_t c = 1; c < n; c++)
      if (!t.comps[c].SameStyle(t.comps[0])) s += Coc(uint32_t(c), n, t.comps[c]);
  } else {
    for (size_t c = 0; c < n; c++)
      if (!t.comps[c].SameStyle(m.comps[c])) s += Coc(uint32_t(c), n, t.comps[c]);
  }
  for (size_t c = 0; c < n; c++)
    if (t.comps[c].quant != m.comps[c].quant)
      s += XJ2kSegment(kJ2kQCC, Comp(uint32_t(c), n) + QuantBody(t.comps[c].quant));
  // A shift that falls back to 0 in this tile is written as well, since the main header's RGN
  // would otherwise stay in force.
  for (size_t c = 0; c < n; c++)
    if (t.comps[c].roiShift != m.comps[c].roiShift)
      s += XJ2kSegment(kJ2kRGN, Comp(uint32_t(c), n) + char(0) + char(t.comps[c].roiShift));
  if (t.poc != m.poc) s += Poc(TilePoc(t), n);
  return s;
}
