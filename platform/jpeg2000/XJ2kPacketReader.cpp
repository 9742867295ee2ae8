/*
 * Reads one tile's packets and distributes their code-block data. LoadTile gathers the bytes of
 * all the tile's parts into data_, and packed packet headers into headers_; ReadTile then walks
 * the packets in progression order with cursors into both. Each packet is handled in two stages:
 * its header is parsed into a list of contributions, and only when all lengths check out are the
 * bytes assigned to the blocks. The mode flags decide whether irregularities are errors, and
 * whether damage ends the read or leaves the remaining packets empty.
 */
#include "XJ2kPacketReader.h"

#include <algorithm>

#include "XJ2kProgression.h"
#include "XJ2kTagTree.h"

namespace {

// Code-blocks a tile may make: what any honest code-stream needs, not what a damaged
// header claims.
uint64_t BlockBudget(uint64_t bytes) { return (uint64_t(1) << 21) + 64 * bytes; }

// The number of coding passes of a contribution (1 to 164).
uint32_t PassCount(XJ2kBitReader& bits) {
  // The count is a prefix code: 0 means 1, 10 means 2, then two bits give 3 to 5, five more give 6
  // to 36 and seven more 37 to 164. The bits 1110 for instance give 3 + 2 = 5.
  if (!bits.Bit()) return 1;
  if (!bits.Bit()) return 2;
  uint32_t n = bits.Bits(2);
  if (n != 3) return 3 + n;
  n = bits.Bits(5);
  if (n != 31) return 6 + n;
  return 37 + bits.Bits(7);
}

// A contribution read from a packet header, its data still to be placed.
struct Contribution {
  XJ2kCodeBlock* block;
  // Tells where the new passes start when the data is placed, and what to restore if the packet
  // proves damaged.
  uint32_t before;                 // the block's pass count before it
  uint32_t passes;                 // new passes
  std::vector<uint32_t> segments;  // bytes of each codeword segment
};

}  // namespace

// Appends the spans to `out` in order, so pieces scattered over the file become one run of bytes.
bool XJ2kPacketReader::ReadSpans(const std::vector<XJ2kSpan>& spans, std::vector<uint8_t>& out,
                                 XJ2kError& err) {
  for (const XJ2kSpan& s : spans) {
    size_t at = out.size();
    out.resize(at + s.length);
    if (s.length && !src_.ReadAt(s.offset, out.data() + at, s.length))
      return err.Set("Unable to read the code-stream's packet data.");
  }
  return true;
}

// Each length comes as groups of seven bits, highest first, with the top bit set on all but the
// last: 0x81 0x00 gives 128. Ending within a number is an error, as is a value above 32 bits. The
// caller joins all PLT spans of a tile-part first, so a number may cross from one segment to the
// next.
bool XJ2kPacketReader::ParsePlt(const std::vector<uint8_t>& bytes, std::vector<uint64_t>& lengths) {
  uint64_t v = 0;
  int groups = 0;
  for (uint8_t b : bytes) {
    v = (v << 7) | (b & 0x7Fu);
    if (++groups > 5 || v > 0xFFFFFFFFull) return false;
    if (!(b & 0x80)) {
      lengths.push_back(v);
      v = 0;
      groups = 0;
    }
  }
  return groups == 0;
}

// Splits the PPM stream into one list of spans per tile-part, stored in ppmChunks_ at the same
// index as in info_.parts. Only the four-byte counts are read here; the headers themselves are
// read when LoadTile needs them.
bool XJ2kPacketReader::BuildPpmIndex(XJ2kError& err) {
  ppmIndexed_ = true;
  // The PPM contents form one stream of (Nppm, Nppm bytes) records, one per tile-part.
  uint64_t total = 0;
  for (const XJ2kSpan& s : info_.ppm) total += s.length;
  size_t span = 0;
  uint64_t inSpan = 0;  // position within info_.ppm[span]
  auto take = [&](uint64_t n, std::vector<XJ2kSpan>* out) {
    // Consumes n bytes of the stream, which may cross several segments and yield one span from
    // each. Segments already used up, and empty ones, are skipped.
    while (n > 0) {
      while (span < info_.ppm.size() && inSpan == info_.ppm[span].length) {
        span++;
        inSpan = 0;
      }
      if (span == info_.ppm.size()) return false;
      uint64_t k = std::min<uint64_t>(n, info_.ppm[span].length - inSpan);
      if (out) out->push_back({info_.ppm[span].offset + inSpan, uint32_t(k)});
      inSpan += k;
      n -= k;
    }
    return true;
  };
  uint64_t used = 0;
  for (size_t p = 0; p < info_.parts.size(); p++) {
    std::vector<XJ2kSpan> field;
    if (!take(4, &field))
      return err.Set("The PPM marker segments hold packet headers for fewer tile-parts (" +
                     std::to_string(p) + ") than the code-stream has (" +
                     std::to_string(info_.parts.size()) + ").");
    std::vector<uint8_t> b;
    if (!ReadSpans(field, b, err)) return false;
    uint64_t n = (uint64_t(b[0]) << 24) | (uint64_t(b[1]) << 16) | (uint64_t(b[2]) << 8) | b[3];
    used += 4;
    // The four count bytes were just taken, so used cannot exceed total and the subtraction cannot
    // wrap. Passing this test also means that the take below finds all its bytes.
    if (n > total - used)
      return err.Set("A PPM packet-header record runs past the end of the PPM marker segments.");
    std::vector<XJ2kSpan> chunk;
    take(n, &chunk);
    used += n;
    ppmChunks_.push_back(std::move(chunk));
  }
  if (used != total && mode_.fussy)
    return err.Set("The PPM marker segments hold more packet headers than the tile-parts need.");
  return true;
}

// Resets the buffers and loads the tile's parts in file order. Parts are recorded as offsets, not
// addresses, because data_ and headers_ may move in memory while they grow.
bool XJ2kPacketReader::LoadTile(uint32_t tile, XJ2kError& err) {
  data_.clear();
  headers_.clear();
  parts_.clear();
  packed_ = !info_.ppm.empty();
  if (packed_ && !ppmIndexed_ && !BuildPpmIndex(err)) return false;
  uint32_t expected = 0;
  for (size_t i = 0; i < info_.parts.size(); i++) {
    const XJ2kTilePart& tp = info_.parts[i];
    if (tp.tile != tile) continue;
    if (mode_.fussy && tp.index != expected)
      return err.Set("Tile-part " + std::to_string(tp.index) + " of tile " + std::to_string(tile) +
                     " comes out of order.");
    expected++;
    Part part;
    part.body = data_.size();
    // The bodies are joined without gaps, so the end of one part is the start of the next.
    if (!ReadSpans({XJ2kSpan{tp.body, uint32_t(tp.end - tp.body)}}, data_, err)) return false;
    part.bodyEnd = data_.size();
    if (packed_ || !tp.ppt.empty()) {
      part.header = headers_.size();
      // PPM takes precedence over PPT. ppmChunks_ is indexed by the position among all tile-parts
      // of the code-stream, not among those of this tile.
      if (!ReadSpans(packed_ ? ppmChunks_[i] : tp.ppt, headers_, err)) return false;
      part.headerEnd = headers_.size();
    }
    if (!tp.plt.empty()) {
      std::vector<uint8_t> plt;
      if (!ReadSpans(tp.plt, plt, err)) return false;
      if (!ParsePlt(plt, part.plt))
        return err.Set("A PLT marker segment of tile " + std::to_string(tile) +
                       " holds a malformed packet length.");
    }
    parts_.push_back(std::move(part));
  }
  // Packed headers come for every tile-part of a tile or for none.
  if (!packed_) {
    bool any = false, all = true;
    for (size_t i = 0, n = 0; i < info_.parts.size(); i++)
      if (info_.parts[i].tile == tile) {
        bool has = !info_.parts[i].ppt.empty();
        any = any || has;
        all = all && has;
        n++;
      }
    if (any && !all)
      return err.Set("Tile " + std::to_string(tile) +
                     " has PPT packet headers in some of its tile-parts only.");
    // From here on packed_ applies to the whole tile, whether the headers came from PPM or PPT.
    packed_ = any;
  }
  return true;
}

// Returns false only for errors that end the read; in resilient mode, packet damage leads to a
// warning and true, with the packets before it kept. `damaged` and `missing` carry the reason out
// of the packet callback, and `damage` holds its wording.
bool XJ2kPacketReader::ReadTile(uint32_t tile, const XJ2kTileCoding& coding,
                                const XJ2kTileGeom& geom, XJ2kTileBlocks& blocks, XJ2kError& err) {
  packets_ = 0;
  if (!LoadTile(tile, err)) return false;
  // The number of code-blocks is bounded by the bytes at hand: 2097152 plus 64 for each byte
  // loaded. A small file with huge dimensions in its header thus cannot demand unlimited memory.
  blocks.Reset(geom, BlockBudget(data_.size() + headers_.size()));
  const std::string where = " in tile " + std::to_string(tile);

  // These are the read position: the current tile-part, offsets into data_ and headers_, and the
  // index of the next PLT entry within the part.
  size_t part = 0;
  size_t body = parts_.empty() ? 0 : parts_[0].body;
  size_t header = parts_.empty() ? 0 : parts_[0].header;
  size_t plt = 0;
  bool missing = false, damaged = false;
  std::string damage;
  std::vector<Contribution> contributions;

  // Moves to the next tile-part once the current one is read.
  auto advance = [&]() {
    // A loop, since several tile-parts in a row may be empty. False means damage; reaching the end
    // of the parts is still true, and the caller tests for it.
    while (part < parts_.size()) {
      const Part& p = parts_[part];
      // With packed headers a part is done when its headers are used up, since an empty packet
      // takes header bytes but no body bytes.
      bool done = packed_ ? header >= p.headerEnd : body >= p.bodyEnd;
      if (!done) return true;
      if (packed_ && body < p.bodyEnd && mode_.fussy) {
        damage = "packet data left after the last packet header of a tile-part";
        return false;
      }
      // The PLT list has to be used up exactly when its tile-part ends.
      if (!p.plt.empty() && plt != p.plt.size()) {
        damage = "the PLT marker segments list more packets than the tile-part holds";
        return false;
      }
      part++;
      plt = 0;
      if (part < parts_.size()) {
        body = parts_[part].body;
        header = parts_[part].header;
      }
    }
    return true;
  };

  auto readPacket = [&](const XJ2kPacketId& id) -> bool {
    if (!advance()) return damaged = true, false;
    if (part == parts_.size()) return missing = true, false;
    const Part& p = parts_[part];
    const XJ2kCompCoding& cc = coding.comps[id.comp];
    const XJ2kResGeom& rg = geom.comps[id.comp].res[id.res];
    // PLT lengths count from here, so they include an SOP segment. Packed header bytes are not
    // counted, because they do not move `body`.
    size_t start = body;
    // Start-of-packet marker.
    if (coding.sop && body + 2 <= p.bodyEnd && data_[body] == 0xFF && data_[body + 1] == 0x91) {
      if (body + 6 > p.bodyEnd || data_[body + 2] != 0 || data_[body + 3] != 4) {
        damage = "a malformed SOP marker segment";
        return damaged = true, false;
      }
      uint32_t n = (uint32_t(data_[body + 4]) << 8) | data_[body + 5];
      // The marker's number has 16 bits and wraps: packet 65537 carries 1.
      if (mode_.fussy && n != (packets_ & 0xFFFF)) {
        damage = "an SOP marker with the wrong packet number";
        return damaged = true, false;
      }
      body += 6;
    } else if (coding.sop && mode_.expectSop) {
      damage = "a packet without its SOP marker";
      return damaged = true, false;
    }
    const uint8_t* hp = packed_ ? headers_.data() + header : data_.data() + body;
    size_t hsize = packed_ ? p.headerEnd - header : p.bodyEnd - body;
    XJ2kBitReader bits(hp, hsize);
    contributions.clear();
    auto overrun = [&]() {
      damage = "a packet header that runs past the end of its data";
      return damaged = true, false;
    };
    // A first bit of 0 marks an empty packet, which contributes nothing to any block.
    if (bits.Bit()) {
      XJ2kPrecinct* pr = nullptr;
      for (uint32_t b = 0; b < rg.bands.size(); b++) {
        uint32_t i0, j0, nw, nh;
        rg.PrecinctBlocks(b, id.precinct, i0, j0, nw, nh);
        if (nw == 0 || nh == 0) continue;
        // The precinct is made only when a packet with content reaches it, so empty packets cost
        // nothing from the block budget.
        if (!pr && !(pr = blocks.Make(id.comp, id.res, id.precinct))) {
          damage = "packet headers that describe more code-blocks than the tile's data can hold";
          return damaged = true, false;
        }
        XJ2kPrecinctBand& pb = pr->bands[b];
        uint32_t planes = rg.bands[b].magnitudeBits + cc.roiShift;
        for (uint32_t leaf = 0; leaf < pb.blocks.size(); leaf++) {
          XJ2kCodeBlock& blk = pb.blocks[leaf];
          // Until a block first appears, the inclusion tag tree tells whether its first layer has
          // come; after that a single bit per packet does.
          bool first = blk.firstLayer < 0;
          bool included =
              first ? pb.inclusion.Decode(bits, leaf, int32_t(id.layer) + 1) : bits.Bit() != 0;
          if (bits.Overrun()) return overrun();
          if (!included) continue;
          if (first) {
            int32_t zero = 0;
            // The threshold rises by one until the tree settles the value. Past the end of the
            // data this might never happen, hence the overrun test and the limit inside the loop.
            for (int32_t t = 1; !pb.zeroPlanes.Decode(bits, leaf, t); t++) {
              if (bits.Overrun()) return overrun();
              if (t > 74) {
                damage = "a tag tree whose value overflows";
                return damaged = true, false;
              }
            }
            zero = pb.zeroPlanes.Value(leaf);
            if (planes > 0 && uint32_t(zero) > planes) {
              damage = "a code-block with more missing bit-planes than its subband has";
              return damaged = true, false;
            }
            blk.missingMsbs = uint8_t(zero);
            blk.firstLayer = int32_t(id.layer);
          }
          uint32_t n = PassCount(bits);
          // The first coded bit-plane has one pass and each later one three. With 10 planes of
          // which 3 are missing, 7 remain and allow 3 * 7 - 2 = 19 passes; with none remaining, no
          // pass is allowed.
          uint32_t limit = planes > blk.missingMsbs ? 3 * (planes - blk.missingMsbs) - 2 : 0;
          if (planes == 0) limit = 3 * 74 - 2;
          if (blk.passes + n > limit) {
            damage = "a code-block with more coding passes than bit-planes";
            return damaged = true, false;
          }
          while (bits.Bit()) {
            if (bits.Overrun()) return overrun();
            // Each 1 bit widens the block's length fields by one bit, and the wider value stays
            // for later packets.
            if (++blk.lblock > 32) {
              damage = "a code-block length indicator that grows past 32 bits";
              return damaged = true, false;
            }
          }
          Contribution c{&blk, blk.passes, n, {}};
          for (uint32_t pass = blk.passes, left = n; left > 0;) {
            // The new passes are divided at the ends of codeword segments, and each piece has its
            // own length field. Its width grows with the passes covered: lblock 3 and 5 passes
            // give 3 + 2 = 5 bits.
            uint32_t take = std::min(XJ2kSegmentEnd(pass, cc.modes) - pass, left);
            uint32_t width = blk.lblock + XJ2kFloorLog2(take);
            if (width > 32) {
              damage = "a code-block length of more than 32 bits";
              return damaged = true, false;
            }
            c.segments.push_back(bits.Bits(width));
            pass += take;
            left -= take;
          }
          if (bits.Overrun()) return overrun();
          // The count is raised before the data is placed, so from here until the packet is
          // complete it runs ahead of the block's lengths and slopes.
          blk.passes = uint16_t(blk.passes + n);
          contributions.push_back(std::move(c));
        }
      }
    }
    bits.Align();
    if (bits.Overrun()) return overrun();
    size_t used = bits.Consumed(hp);
    // End-of-packet-header marker.
    if (coding.eph) {
      // The EPH marker counts as part of the header, wherever the header lies. If it is absent,
      // reading simply goes on unless the mode is fussy.
      if (used + 2 <= hsize && hp[used] == 0xFF && hp[used + 1] == 0x92) {
        used += 2;
      } else if (mode_.fussy) {
        damage = "a packet header without its EPH marker";
        return damaged = true, false;
      }
    }
    if (packed_)
      header += used;
    else
      body += used;
    // The contributions' bytes, all within the tile-part.
    uint64_t total = 0;
    for (const Contribution& c : contributions)
      for (uint32_t s : c.segments) total += s;
    // Tested before any block receives data, so a packet is placed whole or not at all and the
    // loops below stay within the part.
    if (total > p.bodyEnd - body) {
      damage = "packet data that run past the end of the tile-part";
      return damaged = true, false;
    }
    if (!p.plt.empty()) {
      if (plt >= p.plt.size() || p.plt[plt] != body + total - start) {
        damage = "a packet whose length disagrees with its PLT marker segment";
        return damaged = true, false;
      }
      plt++;
    }
    for (Contribution& c : contributions) {
      XJ2kCodeBlock& blk = *c.block;
      // Gives each new pass an entry in lengths and slopes. A segment's bytes are booked on its
      // last pass in this packet, and the packet's last pass gets a slope that falls with the
      // layer. Three passes of layer 2 in one 50-byte segment yield lengths 0, 0, 50 and slopes 0,
      // 0, 65533.
      uint32_t pass = c.before;
      for (uint32_t s : c.segments) {
        uint32_t end = std::min(XJ2kSegmentEnd(pass, cc.modes), c.before + c.passes);
        for (; pass < end; pass++) {
          blk.lengths.push_back(pass + 1 == end ? s : 0);
          blk.slopes.push_back(pass + 1 == c.before + c.passes ? uint16_t(65535 - id.layer) : 0);
        }
        // The piece is given as an address in data_, which LoadTile clears when the next tile is
        // read.
        if (s) blk.pieces.push_back({data_.data() + body, s});
        body += s;
      }
    }
    // Emptied once placed, so that the recovery after the walk touches only a packet that was left
    // unfinished.
    contributions.clear();
    packets_++;
    return true;
  };

  XJ2kProgression progression(geom, coding);
  progression.Walk(readPacket, true);
  // The callback checks a part's end only when another packet follows, so the last part gets its
  // check here.
  if (!damaged && !missing && !advance()) damaged = true;
  if (!damaged && !missing && part < parts_.size()) {
    // Data after the last packet of the tile.
    if (mode_.fussy) {
      damaged = true;
      damage = "data after the last packet of the tile";
    }
  }
  if (damaged || missing) {
    // Passes of the damaged packet, whose data never came, are taken back.
    for (const Contribution& c : contributions) {
      // Brings the pass count back in step with lengths and slopes, which hold one entry per pass.
      c.block->passes = uint16_t(c.before);
      c.block->lengths.resize(c.before);
      c.block->slopes.resize(c.before);
    }
    std::string text = missing ? "The code-stream ends before the last packets" + where + " (" +
                                     std::to_string(packets_) + " of " +
                                     std::to_string(progression.PacketCount()) + " read)."
                               : "Damaged packet data" + where + ": " + damage + ".";
    if (!mode_.resilient) return err.Set(text);
    if (warn_) warn_(text + " The remaining packets of the tile are taken as empty.");
  }
  return true;
}
