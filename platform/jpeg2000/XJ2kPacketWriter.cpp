/*
 * Lays a tile out in memory, then streams it. Prepare follows the progression once and for every
 * packet appends the finished header bytes to heads_ and references to code-block bytes to
 * pieces_; packets_ and parts_ hold index ranges into these arrays. Tile-part headers are made
 * after that walk, because they state packet lengths and the number of tile-parts. Write replays
 * the arrays in the same order, so it needs a Prepare that succeeded and blocks that are still
 * alive, since pieces_ points at them.
 */
#include "XJ2kPacketWriter.h"

#include <algorithm>

#include "XJ2kMarkers.h"
#include "XJ2kProgression.h"
#include "XJ2kTagTree.h"

namespace {

// Bits needed to write v.
uint32_t BitLength(uint64_t v) {
  // Zero gives 0, so an empty codeword segment never asks for a wider length field; 300 gives 9.
  uint32_t n = 0;
  while (v) {
    v >>= 1;
    n++;
  }
  return n;
}

// Codewords grow with the count: 0 for one pass, 10 for two, 11 and two bits for 3 to 5, 1111 and
// five bits for 6 to 36, nine ones and seven bits for 37 to 164. Seven passes give 0x1E1, that is
// 1111 00001. The caller must keep n between 1 and 164.
void PassCount(XJ2kBitWriter& bits, uint32_t n) {
  if (n == 1) {
    bits.Bit(0);
  } else if (n == 2) {
    bits.Bits(2, 2);
  } else if (n <= 5) {
    bits.Bits(0xC | (n - 3), 4);
  } else if (n <= 36) {
    // n - 6 stops at 30, because five ones here would announce the 16-bit form.
    bits.Bits(0x1E0 | (n - 6), 9);
  } else {
    bits.Bits(0xFF80 | (n - 37), 16);
  }
}

// Whether a new tile-part starts between two consecutive packets.
bool NewPart(uint8_t flags, const XJ2kPacketId& a, const XJ2kPacketId& b) {
  // Only neighbours are compared, so a resolution that comes back starts a part again: one
  // component, two layers and three resolutions in LRCP order with the R flag give six parts.
  return ((flags & kJ2kTpartR) && a.res != b.res) || ((flags & kJ2kTpartL) && a.layer != b.layer) ||
         ((flags & kJ2kTpartC) && a.comp != b.comp);
}

// PLT segments listing packet lengths.
std::string PltSegments(const std::vector<uint64_t>& lengths, bool& fits) {
  std::string out, s;
  uint32_t index = 0;
  for (size_t i = 0; i < lengths.size(); i++) {
    uint64_t v = lengths[i];
    char groups[6];
    int n = 0;
    do {
      groups[n++] = char(v & 0x7F);
      v >>= 7;
    } while (v);
    std::string entry;
    // Seven bits a byte, highest group first, the top bit set on all but the last: 300 becomes
    // 0x82 0x2C.
    for (int g = n - 1; g >= 0; g--) entry += char(groups[g] | (g ? 0x80 : 0));
    // The 16-bit segment length counts itself and the index byte, which leaves 65532 bytes for
    // entries. An entry is never split over two segments.
    if (s.size() + entry.size() > 65535 - 3) {
      out += XJ2kSegment(kJ2kPLT, std::string(1, char(index)) + s);
      s.clear();
      // The index is a single byte, so a 257th segment could not be numbered.
      if (++index > 255) fits = false;
    }
    s += entry;
  }
  if (!s.empty()) out += XJ2kSegment(kJ2kPLT, std::string(1, char(index)) + s);
  return out;
}

}  // namespace

// Applies the same NewPart test as Prepare, so both divide the tile alike; a tile without packets
// still counts as one part.
uint32_t XJ2kPacketWriter::TilePartCount(const XJ2kTileCoding& coding, const XJ2kTileGeom& geom) {
  uint32_t parts = 0;
  XJ2kPacketId last;
  bool first = true;
  XJ2kProgression(geom, coding).Walk([&](const XJ2kPacketId& id) {
    if (first || NewPart(coding.tileParts, last, id)) parts++;
    first = false;
    last = id;
    return true;
  });
  return std::max<uint32_t>(parts, 1);
}

bool XJ2kPacketWriter::Prepare(uint32_t tile, const XJ2kTileCoding& coding,
                               const XJ2kTileGeom& geom, XJ2kTileBlocks& blocks,
                               const std::vector<uint32_t>& thresholds, const std::string& header,
                               XJ2kError& err, uint32_t resolutions) {
  tile_ = tile;
  heads_.clear();
  pieces_.clear();
  packets_.clear();
  parts_.clear();
  partLengths_.clear();
  layerBytes_.assign(coding.layers, 0);
  lastNonEmpty_ = -1;
  size_ = 0;
  const uint32_t layers = coding.layers;
  // Rebuilt on each call, since the pass counts depend on the thresholds. References into an
  // unordered_map stay valid when further precincts are inserted.
  std::unordered_map<const XJ2kPrecinct*, PrecinctState> states;

  // The passes of each block at each layer, and the tag trees' values, for a
  // precinct's first packet.
  auto state = [&](XJ2kPrecinct& p) -> PrecinctState& {
    auto it = states.find(&p);
    if (it != states.end()) return it->second;
    PrecinctState& st = states[&p];
    for (XJ2kPrecinctBand& pb : p.bands) {
      if (pb.nw == 0 || pb.nh == 0) continue;
      pb.inclusion.Init(pb.nw, pb.nh);
      pb.zeroPlanes.Init(pb.nw, pb.nh);
      for (uint32_t leaf = 0; leaf < pb.blocks.size(); leaf++) {
        XJ2kCodeBlock& blk = pb.blocks[leaf];
        // Decoders start from 3 as well, so the increments in the headers count from here.
        blk.lblock = 3;
        int32_t first = int32_t(layers);
        for (uint32_t l = 0; l < layers; l++) {
          uint32_t n = XJ2kPassesAt(blk, thresholds[l]);
          // Pass counts must not fall from one layer to the next. At layer 0 the last element
          // belongs to the block before, hence the test.
          if (l > 0) n = std::max<uint32_t>(n, st.passes.back());
          st.passes.push_back(uint16_t(n));
          // Counts of 0, 0 and 4 make layer 2 the first; a block without passes in any layer keeps
          // `layers`.
          if (n > 0 && first == int32_t(layers)) first = int32_t(l);
        }
        pb.inclusion.SetValue(leaf, first);
        // Tag-tree parents carry the minimum of their children, so a block that is never sent gets
        // a high value that does not pull it down.
        pb.zeroPlanes.SetValue(leaf, first < int32_t(layers) ? blk.missingMsbs : 255);
      }
    }
    return st;
  };

  uint64_t sequence = 0;
  bool tooMany = false;
  XJ2kPacketId last;
  std::vector<uint8_t> bits;
  auto writePacket = [&](const XJ2kPacketId& id) {
    if (packets_.empty() || NewPart(coding.tileParts, last, id)) {
      Part part;
      part.first = packets_.size();
      parts_.push_back(part);
    }
    last = id;
    Packet pk;
    pk.head = heads_.size();
    pk.pieces = pieces_.size();
    if (coding.sop) {
      const uint8_t sop[6] = {0xFF, 0x91, 0, 4, uint8_t(sequence >> 8), uint8_t(sequence)};
      heads_.insert(heads_.end(), sop, sop + 6);
    }
    // Counts through the whole tile, across tile-parts, and wraps after 65535 to fit the two bytes
    // in the SOP segment.
    sequence = (sequence + 1) & 0xFFFF;
    bits.clear();
    XJ2kBitWriter out(bits);
    XJ2kPrecinct* p = id.res < resolutions ? blocks.Find(id.comp, id.res, id.precinct) : nullptr;
    const XJ2kCompCoding& cc = coding.comps[id.comp];
    bool data = false;
    if (p) {
      PrecinctState& st = state(*p);
      // Counts lie block after block, `layers` values each, so `index` has to advance in the order
      // in which state() filled them.
      auto at = [&](size_t block, uint32_t l) -> uint32_t { return st.passes[block * layers + l]; };
      size_t index = 0;
      // The first header bit tells whether the packet is empty, so contributions are looked up
      // before any block is coded.
      for (const XJ2kPrecinctBand& pb : p->bands)
        for (size_t leaf = 0; leaf < pb.blocks.size(); leaf++, index++)
          if (at(index, id.layer) > (id.layer ? at(index, id.layer - 1) : 0)) data = true;
      out.Bit(data ? 1 : 0);
      index = 0;
      for (XJ2kPrecinctBand& pb : p->bands) {
        for (uint32_t leaf = 0; data && leaf < pb.blocks.size(); leaf++, index++) {
          XJ2kCodeBlock& blk = pb.blocks[leaf];
          uint32_t before = id.layer ? at(index, id.layer - 1) : 0, now = at(index, id.layer);
          // Until its first inclusion a block is coded through the tag tree, which shares bits
          // with its neighbours; afterwards one bit is enough.
          if (before == 0)
            pb.inclusion.Encode(out, leaf, int32_t(id.layer) + 1);
          else
            out.Bit(now > before ? 1 : 0);
          if (now == before) continue;
          if (before == 0) pb.zeroPlanes.Encode(out, leaf, int32_t(blk.missingMsbs) + 1);
          // 164 is 37 + 127, the largest count PassCount can write.
          if (now - before > 164) {
            tooMany = true;
            return false;
          }
          PassCount(out, now - before);
          // Codeword segments of the new passes, and the length indicator they need.
          struct Seg {
            uint32_t passes;
            uint64_t bytes;
          };
          std::vector<Seg> segs;
          uint64_t offset = 0, total = 0;
          // The new bytes begin after those of the passes sent in earlier layers.
          for (uint32_t q = 0; q < before; q++) offset += blk.lengths[q];
          for (uint32_t q = before; q < now;) {
            // A segment is cut where the layer ends; its remaining passes get a length of their
            // own in a later packet.
            uint32_t end = std::min(XJ2kSegmentEnd(q, cc.modes), now);
            Seg s{end - q, 0};
            for (; q < end; q++) s.bytes += blk.lengths[q];
            total += s.bytes;
            segs.push_back(s);
          }
          // A segment's length is written in lblock + floor(log2(passes)) bits, so lblock rises
          // until all segments fit. With lblock 3, 300 bytes in 5 passes need 9 bits, of which the
          // passes give 2: lblock becomes 7, sent as four ones and a zero.
          uint32_t need = blk.lblock;
          for (const Seg& s : segs) {
            uint32_t width = BitLength(s.bytes), bonus = XJ2kFloorLog2(s.passes);
            if (width > bonus) need = std::max(need, width - bonus);
          }
          for (uint32_t i = blk.lblock; i < need; i++) out.Bit(1);
          out.Bit(0);
          // The raised value carries over to the block's later packets and never shrinks.
          blk.lblock = uint8_t(need);
          for (const Seg& s : segs)
            out.Bits(uint32_t(s.bytes), blk.lblock + XJ2kFloorLog2(s.passes));
          if (total) pieces_.push_back({&blk, offset, total});
          pk.bodySize += total;
        }
        if (!data) index += pb.blocks.size();
      }
    } else {
      out.Bit(0);
    }
    // The packet body starts on a byte boundary, so the header is filled up before its bytes are
    // copied.
    out.Align();
    heads_.insert(heads_.end(), bits.begin(), bits.end());
    if (coding.eph) {
      heads_.push_back(0xFF);
      heads_.push_back(0x92);
    }
    pk.headSize = heads_.size() - pk.head;
    pk.pieceEnd = pieces_.size();
    uint64_t length = pk.headSize + pk.bodySize;
    layerBytes_[id.layer] += length;
    if (data) lastNonEmpty_ = std::max<int32_t>(lastNonEmpty_, int32_t(id.layer));
    packets_.push_back(pk);
    parts_.back().end = packets_.size();
    return true;
  };
  XJ2kProgression progression(geom, coding);
  progression.Walk(writePacket);
  if (tooMany)
    return err.Set("A code-block of tile " + std::to_string(tile) +
                   " would bring more than 164 coding passes to one layer; give more layers.");
  if (packets_.size() != progression.PacketCount())
    return err.Set("The progression of tile " + std::to_string(tile) +
                   " does not bring every packet.");
  // The tile still needs a header, so it gets one tile-part with an empty packet range.
  if (parts_.empty()) parts_.push_back(Part());
  if (parts_.size() > 255)
    return err.Set("Tile " + std::to_string(tile) + " would need " + std::to_string(parts_.size()) +
                   " tile-parts; a tile can have at most 255. Divide it by fewer of R, L and C "
                   "in \"ORGtparts\".");

  // Tile-part headers: SOT, the tile's own segments in the first, packet lengths,
  // SOD.
  for (size_t i = 0; i < parts_.size(); i++) {
    Part& part = parts_[i];
    uint64_t bytes = 0;
    std::vector<uint64_t> lengths;
    for (size_t k = part.first; k < part.end; k++) {
      uint64_t n = packets_[k].headSize + packets_[k].bodySize;
      lengths.push_back(n);
      bytes += n;
    }
    std::string segments = i == 0 ? header : "";
    if (coding.plt) {
      bool fits = true;
      segments += PltSegments(lengths, fits);
      if (!fits)
        return err.Set("Tile " + std::to_string(tile) +
                       " has too many packets for the PLT marker segments of one tile-part.");
    }
    // Twelve bytes of SOT segment, the other segments, two of SOD, then the packets: 100 packet
    // bytes and no segments give 114. The sum is 64-bit so that the limit can be tested before it
    // is narrowed.
    uint64_t psot = 12 + segments.size() + 2 + bytes;
    if (psot > 0xFFFFFFFFull)
      return err.Set("A tile-part of tile " + std::to_string(tile) +
                     " would hold more than 4 GB; divide the tile with \"ORGtparts\".");
    part.header = XJ2kBe16(kJ2kSOT) + XJ2kBe16(10) + XJ2kBe16(tile) + XJ2kBe32(uint32_t(psot)) +
                  char(i) + char(parts_.size()) + segments + XJ2kBe16(kJ2kSOD);
    partLengths_.push_back(uint32_t(psot));
    size_ += psot;
  }
  return true;
}

bool XJ2kPacketWriter::Write(const std::function<bool(const uint8_t*, size_t)>& sink,
                             XJ2kError& err) const {
  auto put = [&](const uint8_t* p, size_t n) {
    return sink(p, n) || err.Set("Unable to write the output code-stream.");
  };
  std::vector<uint8_t> buffer;
  for (const Part& part : parts_) {
    if (!put(reinterpret_cast<const uint8_t*>(part.header.data()), part.header.size()))
      return false;
    for (size_t k = part.first; k < part.end; k++) {
      const Packet& pk = packets_[k];
      if (!put(heads_.data() + pk.head, pk.headSize)) return false;
      // Pieces were added in the order of the header's lengths, and a decoder cuts the body by
      // that order.
      for (size_t i = pk.pieces; i < pk.pieceEnd; i++) {
        const Piece& piece = pieces_[i];
        buffer.resize(size_t(piece.size));
        piece.block->CopyBytes(piece.offset, piece.size, buffer.data());
        if (!put(buffer.data(), buffer.size())) return false;
      }
    }
  }
  return true;
}
