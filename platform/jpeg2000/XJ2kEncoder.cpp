/*
 * Drives OpenJPEG's tile encoder and writes its output to a file from a base offset. Start
 * translates the coding parameters, creates image, codec and stream, and writes the main header;
 * WriteTile then takes the tiles, and Finish ends the code-stream and frees the handles. OpenJPEG
 * calls back into Write, Skip and Seek, which share the writer's position and extent. Limits of
 * the library's parameter structure are checked up front and reported as errors.
 */
#include "XJ2kEncoder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The 64-bit arguments keep a + b - 1 from wrapping for coordinates near 2^32. CeilDiv(5, 2) is 3;
// b must not be zero.
uint32_t CeilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }

// OpenJPEG takes its progression changes per tile, but gives the j-th change of any
// tile from the j-th entry of the whole list. Every tile with changes must therefore
// carry the leading entries of one common list.
bool BuildPoc(const XJ2kCodingParams& p, opj_cparameters_t& cp, XJ2kError& err) {
  uint32_t tiles = p.size.TilesAcross() * p.size.TilesDown();
  const std::vector<XJ2kPocRecord>* longest = nullptr;
  for (uint32_t t = 0; t < tiles; t++) {
    const auto& list = p.PocOf(t);
    if (!longest || list.size() > longest->size()) longest = &list;
  }
  if (!longest || longest->empty()) return true;
  std::vector<std::pair<uint32_t, const std::vector<XJ2kPocRecord>*>> lists;
  for (uint32_t t = 0; t < tiles; t++) {
    const auto& list = p.PocOf(t);
    if (list.empty()) continue;
    // Each list has to be a prefix of the longest one. With records A and B, lists {A, B} and {A}
    // pass, while {A, B} and {B} fail at i = 0. The index stays in range because no list is longer
    // than the longest.
    for (size_t i = 0; i < list.size(); i++)
      if (!(list[i] == (*longest)[i]))
        return err.Set(
            "The OpenJPEG encoder cannot give tiles progression order changes (\"Porder\") that differ, "
            "other than by leaving out trailing records.");
    lists.emplace_back(t, &list);
  }
  // The first tile with the longest list comes first, so that its entries lead.
  size_t total = 0;
  for (const auto& l : lists) total += l.second->size();
  // The POC array in OpenJPEG's parameters has 32 entries, shared by all tiles, so the sum over
  // the tiles counts.
  if (total > 32)
    return err.Set(
        "The OpenJPEG encoder can write at most 32 progression order change records in all; " +
        std::to_string(total) + " are needed for the \"Porder\" values of the tiles.");
  // With tile 0 holding {A} and tile 1 holding {A, B}, the order becomes tile 1, tile 0 and the
  // entries A, B, A. Entry j of the whole list is then record j for either tile.
  std::vector<std::pair<uint32_t, const std::vector<XJ2kPocRecord>*>> ordered;
  for (const auto& l : lists)
    if (l.second->size() == longest->size()) {
      ordered.push_back(l);
      break;
    }
  for (const auto& l : lists)
    if (l.first != ordered.front().first) ordered.push_back(l);
  cp.numpocs = 0;
  for (const auto& [tile, list] : ordered) {
    for (const auto& r : *list) {
      opj_poc_t& poc = cp.POC[cp.numpocs++];
      // OpenJPEG numbers the tiles of these entries from 1.
      poc.tile = tile + 1;
      poc.resno0 = r.resStart;
      poc.compno0 = r.compStart;
      poc.layno1 = r.layerEnd;
      poc.resno1 = r.resEnd;
      poc.compno1 = r.compEnd;
      poc.prg1 = OPJ_PROG_ORDER(r.order);
    }
  }
  return true;
}

}  // namespace

XJ2kEncoder::~XJ2kEncoder() { Release(); }

void XJ2kEncoder::Release() {
  if (stream_) opj_stream_destroy(stream_);
  if (codec_) opj_destroy_codec(codec_);
  if (image_) opj_image_destroy(image_);
  stream_ = nullptr;
  codec_ = nullptr;
  image_ = nullptr;
}

// Writes at the current position and moves it on. The extent is the highest position written, so
// rewriting earlier bytes leaves it alone: after 100 bytes, a seek to 20 and a write of 10, the
// position is 30 and the extent still 100. A failed write returns -1, OpenJPEG's sign for an
// error.
OPJ_SIZE_T XJ2kEncoder::Write(void* buffer, OPJ_SIZE_T n, void* data) {
  auto* w = static_cast<Writer*>(data);
  if (!w->file->WriteAt(w->base + w->pos, buffer, n)) return OPJ_SIZE_T(-1);
  w->pos += n;
  if (w->pos > w->extent) w->extent = w->pos;
  return n;
}

OPJ_OFF_T XJ2kEncoder::Skip(OPJ_OFF_T n, void* data) {
  auto* w = static_cast<Writer*>(data);
  // A backward skip may not pass the start of the code-stream, where the unsigned position would
  // wrap.
  if (n < 0 && uint64_t(-n) > w->pos) return -1;
  w->pos = n < 0 ? w->pos - uint64_t(-n) : w->pos + uint64_t(n);
  return n;
}

OPJ_BOOL XJ2kEncoder::Seek(OPJ_OFF_T offset, void* data) {
  auto* w = static_cast<Writer*>(data);
  if (offset < 0) return OPJ_FALSE;
  // Offsets count from the start of the code-stream; Write adds the base, so OpenJPEG never sees
  // the bytes in front of it.
  w->pos = uint64_t(offset);
  return OPJ_TRUE;
}

// Divides uncompressed bits by target bits, taking precision and subsampling from the first
// component. Three 8-bit components of 100 by 100 samples without subsampling hold 240000 bits, so
// a target of 3000 bytes gives a ratio of 10. A target of zero or less gives 1e9, which leaves
// next to nothing for the layer.
double XJ2kEncoder::Ratio(const XJ2kSize& s, double bytes) {
  if (s.comps.empty()) return 0;
  double pixelBits = double(s.comps.size()) * s.comps[0].precision;
  double area = double(s.x1 - s.x0) * double(s.y1 - s.y0);
  double perSample = 8.0 * s.comps[0].dx * s.comps[0].dy;
  return bytes > 0 ? pixelBits * area / (bytes * perSample) : 1e9;
}

bool XJ2kEncoder::Start(const XJ2kCodingParams& p, const XJ2kLayerTargets& targets,
                        XJ2kOutputFile& file, uint64_t base, XJ2kError& err) {
  // Drops the handles of an earlier run, so that Start can be called again on the same object.
  Release();
  // TileBytes works from this copy after Start has returned.
  params_ = p;
  const XJ2kSize& s = p.size;
  if (s.x1 > uint32_t(INT_MAX) || s.y1 > uint32_t(INT_MAX) || s.tdx > uint32_t(INT_MAX) ||
      s.tdy > uint32_t(INT_MAX))
    return err.Set(
        "The OpenJPEG encoder cannot write an image whose reference grid exceeds 2147483647 samples.");

  // OpenJPEG's parameters hold the ratios of at most 100 layers; an input may have
  // up to 65535.
  if (p.layers > 100)
    return err.Set(
        "The OpenJPEG encoder can write at most 100 quality layers, and the input code-stream has " +
        std::to_string(p.layers) + ".  Give \"Clayers\" a value of at most 100.");

  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tile_size_on = OPJ_TRUE;
  cp.cp_tx0 = int(s.tx0);
  cp.cp_ty0 = int(s.ty0);
  cp.cp_tdx = int(s.tdx);
  cp.cp_tdy = int(s.tdy);
  cp.prog_order = OPJ_PROG_ORDER(p.order);
  cp.tcp_numlayers = int(p.layers);
  // Compression ratios, strictly falling from the first layer to the top one (a
  // ratio of 1 or less would mean every pass, which only the top layer may have).
  cp.cp_disto_alloc = 1;
  double above = 1.0;
  // Runs from the top layer down, since each ratio has to exceed the one of the layer above.
  // Computed ratios of 10 and 10 become 10 for the upper layer and 10.01 for the lower. A top
  // layer without a target keeps 0, OpenJPEG's value for no limit, and the layer below it then
  // starts from at least 1.001.
  for (uint32_t l = p.layers; l-- > 0;) {
    double bytes = l < targets.bytes.size() ? targets.bytes[l] : 0;
    bool top = l + 1 == p.layers;
    double ratio = top && bytes <= 0 ? 0 : Ratio(s, bytes);
    if (!(top && ratio == 0)) ratio = std::max(ratio, above * 1.001);
    cp.tcp_rates[l] = float(std::min(ratio, 1e9));
    above = std::max(ratio, 1.0);
  }
  if (targets.maxBytes > 0 && targets.maxBytes <= uint64_t(INT_MAX))
    cp.max_cs_size = int(targets.maxBytes);
  cp.numresolution = int(p.levels + 1);
  cp.cblockw_init = int(p.cblkWidth);
  cp.cblockh_init = int(p.cblkHeight);
  cp.mode = p.modes;
  cp.irreversible = p.reversible ? 0 : 1;
  cp.csty = (p.usePrecincts ? 1 : 0) | (p.sop ? 2 : 0) | (p.eph ? 4 : 0);
  if (p.usePrecincts) {
    // OpenJPEG's list starts at the highest resolution level.
    cp.res_spec = int(p.levels + 1);
    for (uint32_t i = 0; i <= p.levels; i++) {
      // With 5 levels, entry 0 takes the exponents of resolution 5 and entry 5 those of resolution
      // 0. OpenJPEG wants sizes, hence the shift.
      auto [ppx, ppy] = p.PrecinctExponents(p.levels - i);
      cp.prcw_init[i] = 1 << ppx;
      cp.prch_init[i] = 1 << ppy;
    }
  }
  cp.tcp_mct = p.mct ? 1 : 0;
  cp.rsiz = p.profile == 0 ? OPJ_PROFILE_0 : p.profile == 1 ? OPJ_PROFILE_1 : OPJ_PROFILE_NONE;
  if (p.tileParts) {
    cp.tp_on = 1;
    cp.tp_flag = p.tileParts;
  }
  if (!BuildPoc(p, cp, err)) return false;

  std::vector<opj_image_cmptparm_t> comps(s.comps.size());
  for (size_t c = 0; c < s.comps.size(); c++) {
    std::memset(&comps[c], 0, sizeof comps[c]);
    comps[c].dx = s.comps[c].dx;
    comps[c].dy = s.comps[c].dy;
    comps[c].w = s.CompWidth(c);
    comps[c].h = s.CompHeight(c);
    comps[c].x0 = CeilDiv(s.x0, s.comps[c].dx);
    comps[c].y0 = CeilDiv(s.y0, s.comps[c].dy);
    comps[c].prec = s.comps[c].precision;
    comps[c].sgnd = s.comps[c].isSigned ? 1 : 0;
  }
  // This variant allocates no sample buffers; the samples arrive with each tile. It does not set
  // the image area either, so that is filled in below, before the encoder setup reads it.
  image_ = opj_image_tile_create(OPJ_UINT32(comps.size()), comps.data(), OPJ_CLRSPC_UNSPECIFIED);
  if (!image_) return err.Set("Unable to describe the output image to the OpenJPEG encoder.");
  image_->x0 = s.x0;
  image_->y0 = s.y0;
  image_->x1 = s.x1;
  image_->y1 = s.y1;

  codec_ = opj_create_compress(OPJ_CODEC_J2K);
  if (!codec_) return err.Set("Unable to create an OpenJPEG encoder.");
  messages_.Install(codec_);
  if (!opj_setup_encoder(codec_, &cp, image_))
    return messages_.Fail(err, "Unable to set up the OpenJPEG encoder.");
  std::string plt = "PLT=YES";
  std::string tlm = p.tlm ? "TLM=YES" : "TLM=NO";
  std::string guard = "GUARD_BITS=" + std::to_string(p.guardBits);
  // OpenJPEG reads the list up to the null entry. The options must be set between the encoder
  // setup and the start of compression.
  const char* options[] = {plt.c_str(), tlm.c_str(), guard.c_str(), nullptr};
  if (!opj_encoder_set_extra_options(codec_, options))
    return messages_.Fail(err, "Unable to set the options of the OpenJPEG encoder.");
  // One thread: no worker threads, whatever OPJ_NUM_THREADS says.
  opj_codec_set_threads(codec_, 0);

  writer_ = Writer{&file, base, 0, 0};
  stream_ = opj_stream_create(1 << 20, OPJ_FALSE);
  if (!stream_) return err.Set("Unable to create an OpenJPEG stream.");
  // The stream keeps a pointer to the member, so the writer must outlive it. The null argument
  // means OpenJPEG does not free the writer.
  opj_stream_set_user_data(stream_, &writer_, nullptr);
  opj_stream_set_write_function(stream_, Write);
  opj_stream_set_skip_function(stream_, Skip);
  opj_stream_set_seek_function(stream_, Seek);
  if (!opj_start_compress(codec_, image_, stream_))
    return messages_.Fail(err, "Unable to write the main header of the output code-stream.");
  return true;
}

uint64_t XJ2kEncoder::TileBytes(uint32_t tile) const {
  const XJ2kSize& s = params_.size;
  uint32_t ax0, ay0, ax1, ay1;
  s.TileArea(tile, ax0, ay0, ax1, ay1);
  uint64_t total = 0;
  for (size_t c = 0; c < s.comps.size(); c++) {
    // Subtracting rounded-up edges, not rounding the width, makes neighbouring tiles add up. With
    // dx = 2, tiles [0, 5) and [5, 10) get 3 and 2 columns, together the 5 of the whole.
    uint32_t w = CeilDiv(ax1, s.comps[c].dx) - CeilDiv(ax0, s.comps[c].dx);
    uint32_t h = CeilDiv(ay1, s.comps[c].dy) - CeilDiv(ay0, s.comps[c].dy);
    uint32_t p = s.comps[c].precision;
    total += uint64_t(w) * h * (p <= 8 ? 1 : p <= 16 ? 2 : 4);
  }
  return total;
}

bool XJ2kEncoder::WriteTile(uint32_t tile, const uint8_t* data, uint64_t size, bool trailing,
                            XJ2kError& err) {
  if (!codec_) return err.Set("The output code-stream is not open.");
  uint64_t needed = TileBytes(tile);
  if (size < needed || (!trailing && size != needed))
    return err.Set("Cannot copy code-blocks with different dimensions.");
  // OpenJPEG takes the tile's size as a 32-bit number, so a larger one would be cut off by the
  // cast below.
  if (needed > 0xFFFFFFFFull)
    return err.Set(
        "Tile " + std::to_string(tile) +
        " holds more than 4 GB of samples, which the OpenJPEG encoder cannot take in one piece.");
  uint64_t before = writer_.extent;
  messages_.Clear();
  // OpenJPEG expects exactly the tile's own size, so the needed bytes are passed and trailing
  // components are left unread.
  if (!opj_write_tile(codec_, tile, const_cast<uint8_t*>(data), OPJ_UINT32(needed), stream_))
    return messages_.Fail(
        err, "Unable to encode tile " + std::to_string(tile) + " of the output code-stream.");
  if (meter_) meter_->Sample(writer_.extent - before);
  return true;
}

bool XJ2kEncoder::Finish(XJ2kError& err) {
  if (!codec_) return err.Set("The output code-stream is not open.");
  messages_.Clear();
  if (!opj_end_compress(codec_, stream_))
    return messages_.Fail(err, "Unable to end the output code-stream.");
  // Closes the encoder for further tiles, while Length still answers because the writer is not
  // reset. After a failure the handles stay until Start or the destructor releases them.
  Release();
  return true;
}
