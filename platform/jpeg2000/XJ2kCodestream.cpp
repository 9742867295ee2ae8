/*
 * Walks a JPEG 2000 code-stream and records its header parameters and the byte ranges of its
 * tile-part bodies, which are not loaded. XJ2kReadCodestream limits the range and runs a Walker,
 * which takes the main header first and then one tile-part after another. Marker segments are
 * copied into a buffer and parsed through a Cursor. Settings from the main header and from tiles
 * are stored apart, and TileCoding merges them later into one set per component. A parse error
 * stops the walk and leaves its text in the XJ2kError.
 */
#include "XJ2kCodestream.h"

#include <algorithm>
#include <string>

namespace {

// The sum is formed in 64 bits, so 32-bit operands cannot overflow it; b must not be 0. For
// example, 1000 over 512 gives 2.
uint32_t CeilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }

// Reads big-endian fields from one marker segment held in memory.
class Cursor {
 public:
  // Keeps a reference, so the vector must outlive the cursor and keep its size while it is read. A
  // read that does not fit returns false and leaves the position where it was.
  explicit Cursor(const std::vector<uint8_t>& bytes) : b_(bytes) {}
  size_t Left() const { return b_.size() - pos_; }
  bool U8(uint8_t& v) {
    if (Left() < 1) return false;
    v = b_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (Left() < 2) return false;
    v = uint16_t((b_[pos_] << 8) | b_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (Left() < 4) return false;
    v = (uint32_t(b_[pos_]) << 24) | (uint32_t(b_[pos_ + 1]) << 16) |
        (uint32_t(b_[pos_ + 2]) << 8) | b_[pos_ + 3];
    pos_ += 4;
    return true;
  }
  // A component index: one byte for fewer than 257 components, else two.
  bool Comp(size_t count, uint32_t& v) {
    if (count < 257) {
      uint8_t c;
      if (!U8(c)) return false;
      v = c;
      return true;
    }
    uint16_t c;
    if (!U16(c)) return false;
    v = c;
    return true;
  }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
};

std::string Hex(uint16_t marker) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "0x";
  // Starts at the top four bits, so leading zeros are kept and the result has four digits.
  for (int shift = 12; shift >= 0; shift -= 4) s += digits[(marker >> shift) & 0xF];
  return s;
}

// Holds the state of one walk. Positions are absolute offsets in the source, and MainHeader and
// TilePart move the caller's pos past what they have accepted.
class Walker {
 public:
  Walker(const XJ2kByteSource& src, uint64_t begin, uint64_t end, XJ2kCodestreamInfo& info,
         XJ2kError& err)
      : src_(src), begin_(begin), end_(end), info_(info), err_(err) {}

  bool Run();

 private:
  // Reads the marker at pos; false at the end of the data.
  bool Marker(uint64_t pos, uint64_t limit, uint16_t& marker) {
    // The limit is the end of the data or of the current tile-part, which keeps a header from
    // being read on into the next tile-part.
    if (pos + 2 > limit) return false;
    return src_.ReadU16(pos, marker);
  }
  // Reads the body of the segment whose marker is at pos (length field included in
  // the count, not in `body`); checks it against `limit`.
  bool Segment(uint64_t pos, uint64_t limit, uint16_t marker, std::vector<uint8_t>& body,
               uint64_t& next) {
    uint16_t len = 0;
    if (pos + 4 > limit || !src_.ReadU16(pos + 2, len))
      return err_.Set("Code-stream ends inside the " + Hex(marker) + " marker segment.");
    // The length field counts its own two bytes, so 2 means an empty body and a smaller value
    // would make the subtraction below wrap.
    if (len < 2) return err_.Set("Marker segment " + Hex(marker) + " has an invalid length.");
    if (pos + 2 + len > limit)
      return err_.Set("Marker segment " + Hex(marker) + " runs past the end of its header.");
    body.resize(len - 2u);
    if (!body.empty() && !src_.ReadAt(pos + 4, body.data(), body.size()))
      return err_.Set("Unable to read the " + Hex(marker) + " marker segment.");
    // With the marker at 100 and a length of 10, the body is the 8 bytes from 104 and the next
    // marker is at 112.
    next = pos + 2 + len;
    return true;
  }
  bool ParseSiz(const std::vector<uint8_t>& body);
  bool ParseCodingStyle(const std::vector<uint8_t>& body, bool isCoc, XJ2kCodingStyle& style,
                        uint32_t& comp);
  bool ParseSpcod(Cursor& c, bool precincts, XJ2kCodingStyle& style);
  bool ParseQuant(const std::vector<uint8_t>& body, bool isQcc, XJ2kQuantization& q,
                  uint32_t& comp);
  bool ParsePoc(const std::vector<uint8_t>& body, std::vector<XJ2kPocRecord>& records);
  bool ParseRgn(const std::vector<uint8_t>& body, std::map<uint32_t, uint8_t>& rgn);
  // The content of a PPM, PPT or PLT segment after its index byte.
  XJ2kSpan Content(uint64_t pos, const std::vector<uint8_t>& body) const {
    XJ2kSpan span;
    // Two bytes of marker, two of length and one of index come before the content.
    span.offset = pos + 5;
    span.length = body.empty() ? 0 : uint32_t(body.size() - 1);
    return span;
  }
  bool MainHeader(uint64_t& pos);
  bool TilePart(uint64_t& pos, bool& more);

  const XJ2kByteSource& src_;
  uint64_t begin_, end_;
  XJ2kCodestreamInfo& info_;
  XJ2kError& err_;
  // The tile of the previous tile-part; it has a meaning once info_.tileParts is above 0.
  uint32_t lastTile_ = 0;
};

bool Walker::ParseSiz(const std::vector<uint8_t>& body) {
  Cursor c(body);
  XJ2kSize& s = info_.size;
  uint16_t count = 0;
  if (!c.U16(s.rsiz) || !c.U32(s.x1) || !c.U32(s.y1) || !c.U32(s.x0) || !c.U32(s.y0) ||
      !c.U32(s.tdx) || !c.U32(s.tdy) || !c.U32(s.tx0) || !c.U32(s.ty0) || !c.U16(count))
    return err_.Set("SIZ marker segment is too short.");
  // Three bytes follow for each component. Checking the exact length here is what lets the loop
  // below ignore the results of its reads.
  if (count == 0 || count > 16384 || c.Left() != size_t(count) * 3)
    return err_.Set("SIZ marker segment gives an invalid number of components.");
  if (s.x1 <= s.x0 || s.y1 <= s.y0)
    return err_.Set("SIZ marker segment gives an empty image area.");
  // The first tile must start at or before the image area and reach into it. This also keeps x1 -
  // tx0 and y1 - ty0 positive for the tile counts. The sums are widened because origin plus tile
  // size may pass 32 bits.
  if (s.tdx == 0 || s.tdy == 0 || s.tx0 > s.x0 || s.ty0 > s.y0 || uint64_t(s.tx0) + s.tdx <= s.x0 ||
      uint64_t(s.ty0) + s.tdy <= s.y0)
    return err_.Set("SIZ marker segment gives an invalid tiling.");
  // Multiplied in 64 bits, so that a huge grid of tiny tiles cannot wrap round to an acceptable
  // count.
  uint64_t tiles = uint64_t(s.TilesAcross()) * s.TilesDown();
  if (tiles == 0 || tiles > 65535) return err_.Set("SIZ marker segment gives too many tiles.");
  s.comps.resize(count);
  for (auto& comp : s.comps) {
    uint8_t ssiz = 0, dx = 0, dy = 0;
    c.U8(ssiz);
    c.U8(dx);
    c.U8(dy);
    // The low seven bits hold the precision less one and the top bit the sign: 0x07 is 8 bits
    // unsigned, 0x8F is 16 bits signed.
    comp.precision = (ssiz & 0x7Fu) + 1u;
    comp.isSigned = (ssiz & 0x80u) != 0;
    comp.dx = dx;
    comp.dy = dy;
    if (comp.precision > 38 || dx == 0 || dy == 0)
      return err_.Set("SIZ marker segment gives an invalid component description.");
  }
  return true;
}

bool Walker::ParseSpcod(Cursor& c, bool precincts, XJ2kCodingStyle& style) {
  if (!c.U8(style.levels) || !c.U8(style.xcb) || !c.U8(style.ycb) || !c.U8(style.modes) ||
      !c.U8(style.transform))
    return err_.Set("Coding style marker segment is too short.");
  if (style.levels > 32)
    return err_.Set("Coding style marker segment gives too many decomposition levels.");
  // The exponents are stored less 2, so 8 stands for a side of 1024 and a sum of 8 for a block of
  // 4096 samples.
  if (style.xcb > 8 || style.ycb > 8 || style.xcb + style.ycb > 8)
    return err_.Set("Coding style marker segment gives an invalid code-block size.");
  if (style.transform > 1)
    return err_.Set("Coding style marker segment gives an unknown wavelet transform.");
  // The style may be a copy of the main header's defaults, whose precinct sizes must not stay in
  // front of the new ones.
  style.precincts.clear();
  if (precincts) {
    // One byte per resolution: 5 levels need 6 bytes.
    if (c.Left() < size_t(style.levels) + 1)
      return err_.Set("Coding style marker segment is too short.");
    for (int r = 0; r <= style.levels; r++) {
      uint8_t p = 0;
      c.U8(p);
      // Above resolution 0, BlockX and BlockY subtract one from these exponents, which would wrap
      // for 0.
      if (r > 0 && ((p & 0x0F) == 0 || (p >> 4) == 0))
        return err_.Set("Coding style marker segment gives an invalid precinct size.");
      style.precincts.push_back(p);
    }
  }
  if (c.Left() != 0) return err_.Set("Coding style marker segment has an invalid length.");
  return true;
}

bool Walker::ParseCodingStyle(const std::vector<uint8_t>& body, bool isCoc, XJ2kCodingStyle& style,
                              uint32_t& comp) {
  Cursor c(body);
  uint8_t scod = 0;
  // A COC sets the precinct flag and the fields read by ParseSpcod. Order, layers, component
  // transform and the SOP and EPH flags keep the values the caller put in the style.
  if (isCoc) {
    if (!c.Comp(info_.size.comps.size(), comp) || !c.U8(scod))
      return err_.Set("COC marker segment is too short.");
    if (comp >= info_.size.comps.size())
      return err_.Set("COC marker segment names a missing component.");
    style.precinctsDefined = (scod & 1) != 0;
    return ParseSpcod(c, style.precinctsDefined, style);
  }
  if (!c.U8(scod) || !c.U8(style.order) || !c.U16(style.layers) || !c.U8(style.mct))
    return err_.Set("COD marker segment is too short.");
  if (style.order > 4) return err_.Set("COD marker segment gives an unknown progression order.");
  if (style.layers == 0) return err_.Set("COD marker segment gives no quality layer.");
  if (style.mct > 1) return err_.Set("COD marker segment gives an unknown component transform.");
  style.precinctsDefined = (scod & 1) != 0;
  style.sop = (scod & 2) != 0;
  style.eph = (scod & 4) != 0;
  return ParseSpcod(c, style.precinctsDefined, style);
}

bool Walker::ParseQuant(const std::vector<uint8_t>& body, bool isQcc, XJ2kQuantization& q,
                        uint32_t& comp) {
  Cursor c(body);
  if (isQcc) {
    if (!c.Comp(info_.size.comps.size(), comp)) return err_.Set("QCC marker segment is too short.");
    if (comp >= info_.size.comps.size())
      return err_.Set("QCC marker segment names a missing component.");
  }
  uint8_t sq = 0;
  if (!c.U8(sq)) return err_.Set("Quantization marker segment is too short.");
  // The low five bits are the style and the top three the guard bits: 0x42 gives style 2 with 2
  // guard bits.
  q.style = sq & 0x1F;
  q.guardBits = uint8_t(sq >> 5);
  size_t left = c.Left();
  // Style 0 has one byte per subband, style 1 a single 16-bit value and style 2 a 16-bit value per
  // subband. The even length matters to the loop below: U16 does not advance over a lone last
  // byte, so the loop would not end.
  bool ok = (q.style == 0 && left >= 1) || (q.style == 1 && left == 2) ||
            (q.style == 2 && left >= 2 && left % 2 == 0);
  if (!ok) return err_.Set("Quantization marker segment is invalid.");
  q.values.clear();
  while (c.Left() > 0) {
    if (q.style == 0) {
      uint8_t v = 0;
      c.U8(v);
      q.values.push_back(v);
    } else {
      uint16_t v = 0;
      c.U16(v);
      q.values.push_back(v);
    }
  }
  return true;
}

bool Walker::ParseRgn(const std::vector<uint8_t>& body, std::map<uint32_t, uint8_t>& rgn) {
  Cursor c(body);
  uint32_t comp = 0;
  uint8_t style = 0, shift = 0;
  if (!c.Comp(info_.size.comps.size(), comp) || !c.U8(style) || !c.U8(shift) || c.Left() != 0)
    return err_.Set("RGN marker segment has an invalid length.");
  if (comp >= info_.size.comps.size())
    return err_.Set("RGN marker segment names a missing component.");
  if (style != 0) return err_.Set("RGN marker segment gives an unknown region style.");
  if (shift > 37) return err_.Set("RGN marker segment gives too large a shift.");
  // A later RGN for the same component replaces the earlier shift.
  rgn[comp] = shift;
  return true;
}

bool Walker::ParsePoc(const std::vector<uint8_t>& body, std::vector<XJ2kPocRecord>& records) {
  size_t n = info_.size.comps.size();
  // A record has five fixed bytes-worth of fields besides its two component indices, which take
  // one byte each below 257 components and two from there on: 7 or 9 bytes.
  size_t recordSize = n < 257 ? 7 : 9;
  if (body.empty() || body.size() % recordSize != 0)
    return err_.Set("POC marker segment has an invalid length.");
  Cursor c(body);
  // The body is a whole number of records, so the reads succeed and the loop ends exactly at its
  // end. Records are appended, so several POC segments add up in the order they are read.
  while (c.Left() > 0) {
    XJ2kPocRecord r;
    uint8_t rs = 0, re = 0;
    uint16_t le = 0;
    c.U8(rs);
    c.Comp(n, r.compStart);
    c.U16(le);
    c.U8(re);
    c.Comp(n, r.compEnd);
    c.U8(r.order);
    r.resStart = rs;
    r.resEnd = re;
    r.layerEnd = le;
    if (n < 257 && r.compEnd == 0) r.compEnd = 256;  // one byte: 0 stands for 256
    if (r.order > 4) return err_.Set("POC marker segment gives an unknown progression order.");
    records.push_back(r);
  }
  return true;
}

// Reads from SOC up to the first SOT or EOC, and leaves pos on that marker for TilePart.
bool Walker::MainHeader(uint64_t& pos) {
  uint16_t marker = 0;
  if (!Marker(pos, end_, marker) || marker != kJ2kSOC)
    return err_.Set(
        "The code-stream does not begin with an SOC marker; the file is not a JPEG 2000 code-stream.");
  pos += 2;
  std::vector<uint8_t> body;
  uint64_t next = 0;
  // SIZ has to be parsed before the other segments, because its component count decides how wide
  // their component indices are and which indices exist.
  if (!Marker(pos, end_, marker) || marker != kJ2kSIZ)
    return err_.Set("The SOC marker is not followed by a SIZ marker segment.");
  if (!Segment(pos, end_, marker, body, next) || !ParseSiz(body)) return false;
  pos = next;
  bool haveCod = false, haveQcd = false;
  for (;;) {
    if (!Marker(pos, end_, marker)) return err_.Set("Code-stream ends inside its main header.");
    if (marker == kJ2kSOT || marker == kJ2kEOC) break;
    if ((marker >> 8) != 0xFF) return err_.Set("Invalid marker found in the main header.");
    // These markers have no length field; taking the next two bytes for one would lose the
    // position.
    if (marker >= 0xFF30 && marker <= 0xFF3F) {  // markers without a segment
      pos += 2;
      continue;
    }
    if (marker == kJ2kSOD || marker == kJ2kSOC || marker == kJ2kSIZ)
      return err_.Set("Marker " + Hex(marker) + " is not allowed in the main header.");
    if (!Segment(pos, end_, marker, body, next)) return false;
    uint32_t comp = 0;
    switch (marker) {
      case kJ2kCOD:
        if (!ParseCodingStyle(body, false, info_.cod, comp)) return false;
        haveCod = true;
        break;
      case kJ2kCOC: {
        // Starts from the main style, so the fields a COC does not carry have a value.
        XJ2kCodingStyle style = info_.cod;
        if (!ParseCodingStyle(body, true, style, comp)) return false;
        info_.coc[comp] = style;
        break;
      }
      case kJ2kQCD:
        if (!ParseQuant(body, false, info_.qcd, comp)) return false;
        haveQcd = true;
        break;
      case kJ2kQCC: {
        XJ2kQuantization q;
        if (!ParseQuant(body, true, q, comp)) return false;
        info_.qcc[comp] = q;
        break;
      }
      case kJ2kPOC:
        if (!ParsePoc(body, info_.poc)) return false;
        break;
      case kJ2kRGN:
        if (!ParseRgn(body, info_.rgn)) return false;
        break;
      case kJ2kTLM:
        info_.hasTlm = true;
        break;
      case kJ2kPPM:
        if (body.empty()) return err_.Set("PPM marker segment has an invalid length.");
        info_.hasPpm = true;
        // The body was read to check the segment, but what is kept is the offset and length of its
        // content.
        info_.ppm.push_back(Content(pos, body));
        break;
      // Other segments are skipped by their length.
      default:
        break;
    }
    pos = next;
  }
  if (!haveCod) return err_.Set("The main header has no COD marker segment.");
  if (!haveQcd) return err_.Set("The main header has no QCD marker segment.");
  // A COC read before the COD took the defaults for the fields only COD carries.
  for (auto& [c, style] : info_.coc) {
    style.order = info_.cod.order;
    style.layers = info_.cod.layers;
    style.mct = info_.cod.mct;
    style.sop = info_.cod.sop;
    style.eph = info_.cod.eph;
  }
  // Counted from the start of the code-stream, which need not be the start of the source.
  info_.mainHeaderLength = pos - begin_;
  return true;
}

// Reads one tile-part header and steps over its body. A false result is an error; a normal end
// returns true with `more` false, so the caller must test both.
bool Walker::TilePart(uint64_t& pos, bool& more) {
  more = false;
  uint16_t marker = 0;
  if (!Marker(pos, end_, marker)) return true;  // no end marker: the data simply ends
  if (marker == kJ2kEOC) {
    info_.hasEoc = true;
    pos += 2;
    return true;
  }
  if (marker != kJ2kSOT) return true;  // anything else ends the code-stream
  std::vector<uint8_t> body;
  uint64_t next = 0;
  if (!Segment(pos, end_, marker, body, next)) return false;
  Cursor c(body);
  uint16_t tile = 0;
  uint32_t psot = 0;
  uint8_t tpsot = 0, tnsot = 0;
  // The body is a 16-bit tile index, a 32-bit length and two single bytes, 8 in all.
  if (body.size() != 8 || !c.U16(tile) || !c.U32(psot) || !c.U8(tpsot) || !c.U8(tnsot))
    return err_.Set("SOT marker segment has an invalid length.");
  uint32_t tiles = info_.size.TilesAcross() * info_.size.TilesDown();
  if (tile >= tiles) return err_.Set("SOT marker segment names a tile that does not exist.");
  uint64_t tpEnd = 0;
  if (psot == 0) {
    // The last tile-part runs up to the end marker, or to the end of the data.
    tpEnd = end_;
    uint16_t last = 0;
    // The last two bytes count as the end marker only if they lie after the SOT segment; otherwise
    // the tile-part runs to the end of the data.
    if (end_ >= pos + 2 && Marker(end_ - 2, end_, last) && last == kJ2kEOC && end_ - 2 >= next)
      tpEnd = end_ - 2;
  } else {
    // 12 bytes of SOT segment and 2 of SOD are the least a tile-part can hold. The bound also
    // makes pos move forward with each tile-part, so the walk ends.
    if (psot < 14) return err_.Set("SOT marker segment gives an invalid tile-part length.");
    // The length counts from the first byte of the SOT marker.
    tpEnd = pos + psot;
    // A tile-part cut short is kept with the bytes that are there. The flag set here ends the walk
    // after it, as no further tile-part can follow.
    if (tpEnd > end_) {
      info_.truncated = true;
      tpEnd = end_;
    }
  }
  XJ2kTileInfo& t = info_.tiles[tile];
  // Taken before the count goes up. Coding style, quantization and region segments are accepted in
  // a tile's first tile-part alone.
  bool first = t.tileParts == 0;
  XJ2kTilePart part;
  part.tile = tile;
  part.index = tpsot;
  part.count = tnsot;
  part.sot = pos;
  // Order is broken by going back to a tile seen before or to a lower index: tiles 0, 0, 1, 3 are
  // in order, while 0, 1, 0 and 0, 2, 1 are not.
  if (info_.tileParts > 0 && tile != lastTile_ && (!first || tile < lastTile_))
    info_.tilesInOrder = false;
  lastTile_ = tile;
  t.tileParts++;
  info_.tileParts++;
  // The tile-part header, up to SOD.
  uint64_t p = next;
  for (;;) {
    // The limit is the end of this tile-part, so a header without SOD fails here and does not run
    // into the next one.
    if (!Marker(p, tpEnd, marker)) return err_.Set("Tile-part header ends without an SOD marker.");
    if (marker == kJ2kSOD) break;
    if ((marker >> 8) != 0xFF) return err_.Set("Invalid marker found in a tile-part header.");
    if (marker >= 0xFF30 && marker <= 0xFF3F) {
      p += 2;
      continue;
    }
    if (marker == kJ2kSOT || marker == kJ2kSOC || marker == kJ2kSIZ || marker == kJ2kEOC)
      return err_.Set("Marker " + Hex(marker) + " is not allowed in a tile-part header.");
    uint64_t segNext = 0;
    if (!Segment(p, tpEnd, marker, body, segNext)) return false;
    uint32_t comp = 0;
    switch (marker) {
      case kJ2kCOD:
        if (!first)
          return err_.Set("COD marker segment found after the first tile-part of a tile.");
        // Any field the parser might leave alone starts from the main header's value.
        t.cod = info_.cod;
        if (!ParseCodingStyle(body, false, t.cod, comp)) return false;
        t.hasCod = true;
        break;
      case kJ2kCOC: {
        if (!first)
          return err_.Set("COC marker segment found after the first tile-part of a tile.");
        XJ2kCodingStyle style;  // a COC gives every field of a component's style
        if (!ParseCodingStyle(body, true, style, comp)) return false;
        t.coc[comp] = style;
        break;
      }
      case kJ2kQCD:
      case kJ2kQCC: {
        if (!first)
          return err_.Set("Quantization marker segment found after the first tile-part of a tile.");
        XJ2kQuantization q;
        if (!ParseQuant(body, marker == kJ2kQCC, q, comp)) return false;
        if (marker == kJ2kQCC) {
          t.qcc[comp] = q;
        } else {
          // Stored whole in place of the main default; hasQcd tells TileCoding to prefer it.
          t.qcd = q;
          t.hasQcd = true;
        }
        break;
      }
      case kJ2kRGN:
        if (!first)
          return err_.Set("RGN marker segment found after the first tile-part of a tile.");
        if (!ParseRgn(body, t.rgn)) return false;
        break;
      case kJ2kPOC:
        // Allowed in later tile-parts too; their records are added to those the tile already has.
        if (!ParsePoc(body, t.poc)) return false;
        break;
      case kJ2kPLT:
        if (body.empty()) return err_.Set("PLT marker segment has an invalid length.");
        t.hasPlt = true;
        info_.hasPlt = true;
        part.plt.push_back(Content(p, body));
        break;
      case kJ2kPPT:
        if (body.empty()) return err_.Set("PPT marker segment has an invalid length.");
        // Packet headers are gathered either in the main header or in the tile-parts, not in both.
        if (info_.hasPpm)
          return err_.Set("PPT marker segment found in a code-stream whose main header has PPM.");
        part.ppt.push_back(Content(p, body));
        break;
      default:
        break;
    }
    p = segNext;
  }
  // The body begins after the two bytes of SOD.
  part.body = p + 2;
  part.end = tpEnd;
  if (part.body > part.end) return err_.Set("Tile-part header ends without an SOD marker.");
  info_.parts.push_back(std::move(part));
  // Goes straight to the end of the body without reading it, so the cost of the walk depends on
  // the headers and not on the amount of coded data.
  pos = tpEnd;
  more = !info_.truncated;
  return true;
}

bool Walker::Run() {
  uint64_t pos = begin_;
  if (!MainHeader(pos)) return false;
  bool more = true;
  while (more) {
    if (!TilePart(pos, more)) return false;
    if (info_.hasEoc) break;
  }
  // pos is past the end marker if there is one, so bytes after it are not counted.
  info_.totalBytes = pos - begin_;
  return true;
}

}  // namespace

// Counted from the origin of the tile grid and not from that of the image: x1 1000, tx0 0 and tdx
// 512 give 2. A tile size of 0, as before SIZ is parsed, gives 0.
uint32_t XJ2kSize::TilesAcross() const { return tdx ? CeilDiv(uint64_t(x1) - tx0, tdx) : 0; }
uint32_t XJ2kSize::TilesDown() const { return tdy ? CeilDiv(uint64_t(y1) - ty0, tdy) : 0; }

uint32_t XJ2kSize::CompWidth(size_t c) const {
  if (c >= comps.size() || comps[c].dx == 0) return 0;
  // The two edges are rounded up separately; rounding the difference would be wrong. With x0 1, x1
  // 4 and dx 2 the width is 2 - 1 = 1, not 2.
  return CeilDiv(x1, comps[c].dx) - CeilDiv(x0, comps[c].dx);
}

uint32_t XJ2kSize::CompHeight(size_t c) const {
  if (c >= comps.size() || comps[c].dy == 0) return 0;
  return CeilDiv(y1, comps[c].dy) - CeilDiv(y0, comps[c].dy);
}

void XJ2kSize::TileArea(uint32_t tile, uint32_t& ax0, uint32_t& ay0, uint32_t& ax1,
                        uint32_t& ay1) const {
  uint32_t across = TilesAcross();
  // Tiles are numbered row after row, so p is the column and q the row.
  uint32_t p = across ? tile % across : 0, q = across ? tile / across : 0;
  ax0 = uint32_t(std::max<uint64_t>(uint64_t(tx0) + uint64_t(p) * tdx, x0));
  ay0 = uint32_t(std::max<uint64_t>(uint64_t(ty0) + uint64_t(q) * tdy, y0));
  // The far edge of the grid may pass 32 bits, so it is cut to the image area before narrowing.
  // With 512-wide tiles from 0 and x1 1000, tile 1 covers 512 to 1000.
  ax1 = uint32_t(std::min<uint64_t>(uint64_t(tx0) + uint64_t(p + 1) * tdx, x1));
  ay1 = uint32_t(std::min<uint64_t>(uint64_t(ty0) + uint64_t(q + 1) * tdy, y1));
}

// Looks at the main header alone; what a tile overrides is applied in TileCoding.
const XJ2kCodingStyle& XJ2kCodestreamInfo::StyleOf(uint32_t c) const {
  auto it = coc.find(c);
  return it == coc.end() ? cod : it->second;
}

uint32_t XJ2kCodestreamInfo::MinLevels() const {
  // Takes the least over the main and the tile styles, so the result does not exceed the levels of
  // any component in any tile. The main COD counts even where it is overridden everywhere, which
  // can make the result lower than the styles in use.
  uint32_t levels = cod.levels;
  for (const auto& [c, style] : coc) levels = std::min<uint32_t>(levels, style.levels);
  for (const auto& [t, tile] : tiles) {
    if (tile.hasCod) levels = std::min<uint32_t>(levels, tile.cod.levels);
    for (const auto& [c, style] : tile.coc) levels = std::min<uint32_t>(levels, style.levels);
  }
  return levels;
}

bool XJ2kReadCodestream(const XJ2kByteSource& src, uint64_t begin, uint64_t length,
                        XJ2kCodestreamInfo& info, XJ2kError& err) {
  info = XJ2kCodestreamInfo();
  uint64_t size = src.Size();
  if (begin > size) return err.Set("The code-stream lies outside the file.");
  // The length is cut to what remains before it is added, so a caller may pass a huge length to
  // mean up to the end without the sum wrapping.
  uint64_t end = begin + std::min<uint64_t>(length, size - begin);
  Walker walker(src, begin, end, info, err);
  return walker.Run();
}

// Gives the magnitude bit-planes of a subband: exponent plus guard bits less one. Index 0 is LL,
// then three subbands follow per level, from the coarsest. A subband without a value gives 0.
uint32_t XJ2kQuantization::MagnitudeBits(uint32_t index, uint32_t levels) const {
  uint32_t exponent = 0;
  if (style == 1) {
    if (values.empty()) return 0;
    // Derived: the LL exponent, one less for each level nearer the image.
    uint32_t level = index == 0 ? levels : levels - (index - 1) / 3;
    // With 5 levels and a stored exponent of 10, indices 0 to 3 are at level 5 and keep 10, while
    // 4 to 6 are at level 4 and get 9; with 2 guard bits those have 10 bit-planes.
    int32_t e = int32_t(values[0] >> 11) - int32_t(levels) + int32_t(level);
    if (e < 0) return 0;
    exponent = uint32_t(e);
  } else {
    if (index >= values.size()) return 0;
    // The exponent is the top five bits in both forms: of a byte in style 0, of a 16-bit value in
    // style 2.
    exponent = style == 0 ? uint32_t(values[index] >> 3) : uint32_t(values[index] >> 11);
  }
  // The sum is tested first, since subtracting one from an unsigned 0 would wrap.
  return exponent + guardBits > 0 ? exponent + guardBits - 1 : 0;
}

uint32_t XJ2kCompCoding::PrecinctX(uint32_t r) const {
  // The low four bits are the width exponent and the high four the height exponent. Without a
  // defined size the exponent is 15, a precinct side of 32768.
  return precinctsDefined && r < precincts.size() ? precincts[r] & 0x0Fu : 15u;
}

uint32_t XJ2kCompCoding::PrecinctY(uint32_t r) const {
  return precinctsDefined && r < precincts.size() ? precincts[r] >> 4 : 15u;
}

uint32_t XJ2kCompCoding::BlockX(uint32_t r) const {
  uint32_t p = PrecinctX(r);
  // A code-block cannot be larger than its precinct. Above resolution 0 the precinct is laid over
  // subbands of half the size, hence p - 1: with xcb 4 and a precinct exponent of 6, resolution 0
  // has blocks 64 wide and resolution 1 blocks 32 wide.
  return std::min<uint32_t>(xcb + 2u, r > 0 ? p - 1 : p);
}

uint32_t XJ2kCompCoding::BlockY(uint32_t r) const {
  uint32_t p = PrecinctY(r);
  return std::min<uint32_t>(ycb + 2u, r > 0 ? p - 1 : p);
}

XJ2kTileCoding XJ2kCodestreamInfo::TileCoding(uint32_t tile) const {
  auto t = tiles.find(tile);
  const XJ2kTileInfo* ti = t == tiles.end() ? nullptr : &t->second;
  // The fields common to the whole tile come from its own COD if it has one; this local name hides
  // the member of the same name.
  const XJ2kCodingStyle& cod = ti && ti->hasCod ? ti->cod : this->cod;
  XJ2kTileCoding out;
  out.order = cod.order;
  out.layers = cod.layers;
  out.mct = cod.mct != 0;
  out.sop = cod.sop;
  out.eph = cod.eph;
  out.plt = ti && ti->hasPlt;
  // A tile's POC records replace those of the main header and are not joined to them.
  out.poc = ti && !ti->poc.empty() ? ti->poc : poc;
  for (uint32_t c = 0; c < size.comps.size(); c++) {
    // Settings are applied from the weakest to the strongest: main default, main component, tile
    // default, tile component. The order of these steps matters, as a tile's COD or QCD overrides
    // even a COC or QCC of the main header.
    const XJ2kCodingStyle* style = &StyleOf(c);
    const XJ2kQuantization* quant = &qcd;
    if (auto q = qcc.find(c); q != qcc.end()) quant = &q->second;
    uint8_t shift = 0;
    if (auto r = rgn.find(c); r != rgn.end()) shift = r->second;
    if (ti) {
      if (ti->hasCod) style = &ti->cod;
      if (auto s = ti->coc.find(c); s != ti->coc.end()) style = &s->second;
      if (ti->hasQcd) quant = &ti->qcd;
      if (auto q = ti->qcc.find(c); q != ti->qcc.end()) quant = &q->second;
      if (auto r = ti->rgn.find(c); r != ti->rgn.end()) shift = r->second;
    }
    XJ2kCompCoding cc;
    cc.levels = style->levels;
    cc.xcb = style->xcb;
    cc.ycb = style->ycb;
    cc.modes = style->modes;
    cc.transform = style->transform;
    cc.precinctsDefined = style->precinctsDefined;
    // Copied, so the result does not depend on the tile maps once it is returned.
    cc.precincts = style->precincts;
    cc.quant = *quant;
    cc.roiShift = shift;
    out.comps.push_back(std::move(cc));
  }
  return out;
}
