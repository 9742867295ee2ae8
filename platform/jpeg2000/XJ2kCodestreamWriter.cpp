/*
 * Builds the code-stream as a sequence of appends: Start puts the main header, each AddTile puts
 * one tile's packets, and Finish puts the end marker. The bytes collect in pending_ and go to the
 * file at base_ + written_, so written_ moves only after a successful write. When TLM is asked
 * for, Start reserves zeroed entries and Finish overwrites them in place, once the tile-part
 * lengths are known.
 */
#include "XJ2kCodestreamWriter.h"

#include <algorithm>

#include "XJ2kMarkers.h"

namespace {

const size_t kHeldLimit = size_t(8) << 20;  // bytes kept before they are written anyway
// A segment's 16-bit length counts itself and two one-byte fields, 4 bytes in all, which leaves
// room for 10921 entries of 6 bytes.
const uint32_t kTlmPerSegment = (65535 - 4) / 6;

}  // namespace

bool XJ2kCodestreamWriter::Put(const uint8_t* data, size_t n, XJ2kError& err) {
  pending_.insert(pending_.end(), data, data + n);
  peakHeld_ = std::max<uint64_t>(peakHeld_, pending_.capacity());
  if (pending_.size() > kHeldLimit) {
    if (!file_.WriteAt(base_ + written_, pending_.data(), pending_.size()))
      return err.Set("Unable to write the output file, \"" + file_.Name() + "\".", kJp2ErrorLeadIn);
    written_ += pending_.size();
    pending_.clear();
  }
  return true;
}

bool XJ2kCodestreamWriter::Start(const XJ2kCodingParams& params, XJ2kError& err) {
  std::string header = XJ2kMainHeader(params);
  packetBytes_.assign(params.MaxLayers(), 0);
  layerBytes_.assign(params.main.layers, 0);
  if (params.tlm) {
    // One entry (16-bit tile index, 32-bit length) per tile-part of every tile.
    for (uint32_t t = 0; t < params.tiles.size(); t++) {
      XJ2kTileGeom geom;
      if (!XJ2kMakeTileGeom(params.size, params.tiles[t], t, geom, err)) return false;
      tlmCount_ += XJ2kPacketWriter::TilePartCount(params.tiles[t], geom);
    }
    // The segment index z is stored in one byte, so at most 256 segments can be told apart.
    if (tlmCount_ > 256 * kTlmPerSegment)
      return err.Set("The output has too many tile-parts for its TLM marker segments.");
    tlmEntries_ = header.size();
    for (uint32_t done = 0, z = 0; done < tlmCount_; z++) {
      uint32_t n = std::min(kTlmPerSegment, tlmCount_ - done);
      header += XJ2kSegment(
          kJ2kTLM, std::string(1, char(z)) + char(0x60) + std::string(size_t(n) * 6, '\0'));
      done += n;
    }
  }
  mainHeader_ = header.size();
  return Put(reinterpret_cast<const uint8_t*>(header.data()), header.size(), err);
}

bool XJ2kCodestreamWriter::AddTile(uint32_t tile, const XJ2kPacketWriter& packets, XJ2kError& err) {
  if (!packets.Write([&](const uint8_t* p, size_t n) { return Put(p, n, err); }, err)) return false;
  // Entries follow the order of the AddTile calls, which is also the order of the tile-parts in
  // the file.
  for (uint32_t len : packets.TilePartLengths()) tlm_.emplace_back(uint16_t(tile), len);
  tileParts_ += uint32_t(packets.TilePartLengths().size());
  const std::vector<uint64_t>& bytes = packets.LayerBytes();
  for (size_t l = 0; l < bytes.size() && l < packetBytes_.size(); l++) packetBytes_[l] += bytes[l];
  lastNonEmpty_ = std::max(lastNonEmpty_, packets.LastNonEmpty());
  return true;
}

bool XJ2kCodestreamWriter::Flush(XJ2kError& err) {
  if (!pending_.empty()) {
    if (!file_.WriteAt(base_ + written_, pending_.data(), pending_.size()))
      return err.Set("Unable to write the output file, \"" + file_.Name() + "\".", kJp2ErrorLeadIn);
    written_ += pending_.size();
    pending_.clear();
  }
  // Bytes up to each layer: everything written but the packets of the layers above.
  uint64_t above = 0;
  // Going down from the top layer, headers stay counted in every total. With 1000 bytes written
  // and packets of 300, 200 and 100, the totals are 700, 900 and 1000.
  for (size_t l = packetBytes_.size(); l-- > 0;) {
    if (l < layerBytes_.size()) layerBytes_[l] = written_ - above;
    above += packetBytes_[l];
  }
  return true;
}

bool XJ2kCodestreamWriter::Finish(XJ2kError& err) {
  const uint8_t eoc[2] = {0xFF, 0xD9};
  if (!Put(eoc, 2, err) || !Flush(err)) return false;
  if (tlmCount_ == 0) return true;
  if (tlm_.size() != tlmCount_)
    return err.Set("The output has other tile-parts than its TLM marker segments were made for.");
  for (uint32_t i = 0; i < tlmCount_; i++) {
    // Skips the 6 bytes that open each segment up to this entry's own: entry 10921, first of the
    // second segment, lies 12 + 65526 bytes after tlmEntries_.
    uint64_t at = tlmEntries_ + uint64_t(i / kTlmPerSegment + 1) * 6 + uint64_t(i) * 6;
    std::string entry = XJ2kBe16(tlm_[i].first) + XJ2kBe32(tlm_[i].second);
    if (!file_.WriteAt(base_ + at, entry.data(), entry.size()))
      return err.Set("Unable to write the output file, \"" + file_.Name() + "\".", kJp2ErrorLeadIn);
  }
  return true;
}
