/*
 * Codes an image tile by tile into a JPEG 2000 code-stream with OpenJPEG, writing it into an
 * output file from a given base offset. Start translates the settings and writes the main header,
 * WriteTile codes one tile, and Finish ends the stream and frees the library's objects. OpenJPEG
 * reaches the file through the Write, Skip and Seek callbacks, which share one Writer. Its error
 * messages gather in errors_ until Fail turns them into the caller's reason. The object must stay
 * in place while a stream is open, because the library holds pointers to it and to its Writer.
 */
#include "XQuendaCodec.h"

#include <algorithm>
#include <climits>
#include <cstring>

XQuendaCodec::~XQuendaCodec() { Release(); }

void XQuendaCodec::Release() {
  if (stream_) opj_stream_destroy(stream_);
  if (codec_) opj_destroy_codec(codec_);
  if (image_) opj_image_destroy(image_);
  // Cleared pointers let the destructor, Start and Finish call this in whatever state the object
  // is.
  stream_ = nullptr;
  codec_ = nullptr;
  image_ = nullptr;
}

OPJ_SIZE_T XQuendaCodec::Write(void* buffer, OPJ_SIZE_T n, void* data) {
  auto* w = static_cast<Writer*>(data);
  // Positions count from the start of the code-stream, and the base shifts them to their place in
  // the file. The largest size value is how OpenJPEG is told of a failed write.
  if (!w->file->WriteAt(w->base + w->pos, buffer, n)) return OPJ_SIZE_T(-1);
  w->pos += n;
  // The extent keeps the furthest byte written, so going back to overwrite earlier bytes does not
  // shorten it.
  w->extent = std::max(w->extent, w->pos);
  return n;
}

OPJ_OFF_T XQuendaCodec::Skip(OPJ_OFF_T n, void* data) {
  auto* w = static_cast<Writer*>(data);
  // A backward skip past the start of the code-stream is refused, as the unsigned position would
  // wrap around.
  if (n < 0 && uint64_t(-n) > w->pos) return -1;
  w->pos = n < 0 ? w->pos - uint64_t(-n) : w->pos + uint64_t(n);
  return n;
}

OPJ_BOOL XQuendaCodec::Seek(OPJ_OFF_T offset, void* data) {
  if (offset < 0) return OPJ_FALSE;
  static_cast<Writer*>(data)->pos = uint64_t(offset);
  return OPJ_TRUE;
}

void XQuendaCodec::OnError(const char* msg, void* data) {
  // The caller is C code, through which no exception may pass; if memory runs out, the message is
  // dropped.
  try {
    std::string s = msg ? msg : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    if (!s.empty()) static_cast<XQuendaCodec*>(data)->errors_.push_back(s);
  } catch (...) {
  }
}

// Joins the gathered messages, one a line, or uses the fallback when there are none. It returns
// false so that callers can return its result directly.
bool XQuendaCodec::Fail(std::string& error, const std::string& fallback) {
  error.clear();
  for (const std::string& e : errors_) error += (error.empty() ? "" : "\n") + e;
  if (error.empty()) error = fallback;
  errors_.clear();
  return false;
}

bool XQuendaCodec::Start(const XJ2kSize& s, const XQuendaCoding& c, uint32_t levels,
                         const std::vector<double>& layerBytes, XJ2kOutputFile& file, uint64_t base,
                         std::string& error) {
  Release();
  size_ = s;
  // OpenJPEG takes these sizes as int, so larger values would turn negative in the conversions
  // below.
  if (s.comps.empty() || s.x1 > uint32_t(INT_MAX) || s.y1 > uint32_t(INT_MAX) ||
      s.tdx > uint32_t(INT_MAX) || s.tdy > uint32_t(INT_MAX))
    return error = "The image is too large for the OpenJPEG encoder.", false;

  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tile_size_on = OPJ_TRUE;
  cp.cp_tdx = int(s.tdx);
  cp.cp_tdy = int(s.tdy);
  cp.prog_order = OPJ_PROG_ORDER(c.order);
  cp.tcp_numlayers = int(c.layers);
  // Compression ratios of the layers, strictly falling from the first to the last; 0
  // for a last layer that takes every pass.
  const double rawBits =
      double(s.x1 - s.x0) * double(s.y1 - s.y0) * double(s.comps.size()) * s.comps[0].precision;
  cp.cp_disto_alloc = 1;
  double above = 1.0;
  // Runs from the last layer to the first, as each ratio must exceed that of the layer after it.
  // An image of 1000 x 1000 with three 8-bit components has 24,000,000 raw bits; budgets of
  // 300,000 and 600,000 bytes give ratios of 10 and 5.
  for (uint32_t l = c.layers; l-- > 0;) {
    const double bytes = l < layerBytes.size() ? layerBytes[l] : 0;
    const bool top = l + 1 == c.layers;
    double ratio = bytes > 0 ? rawBits / (8.0 * bytes) : top ? 0.0 : 1e9;
    // With equal budgets of 600,000 bytes the first layer would also get 5 and is raised to 5.005.
    // A ratio of 0 in the last layer is left alone, because it means no limit.
    if (!(top && ratio == 0)) ratio = std::max(ratio, above * 1.001);
    cp.tcp_rates[l] = float(std::min(ratio, 1e9));
    above = std::max(ratio, 1.0);
  }
  cp.numresolution = int(levels + 1);
  cp.cblockw_init = int(c.cblkWidth);
  cp.cblockh_init = int(c.cblkHeight);
  cp.mode = c.modes;
  cp.irreversible = c.reversible ? 0 : 1;
  cp.csty = (c.usePrecincts ? 1 : 0) | (c.sop ? 2 : 0) | (c.eph ? 4 : 0);
  if (c.usePrecincts && !c.precincts.empty()) {
    // From the highest resolution down, the last size serving the lower ones.
    cp.res_spec = int(levels + 1);
    // A size is set for each resolution, leaving none for the library to derive. With 5 levels and
    // two sizes, entry 0 takes the first and entries 1 to 5 the second.
    for (uint32_t i = 0; i <= levels; i++) {
      const auto& p = c.precincts[std::min<size_t>(i, c.precincts.size() - 1)];
      // Above the lowest resolution a precinct is split among subbands of half its size, which a
      // side of 1 cannot give.
      if (i < levels && (p.first < 2 || p.second < 2))
        return error =
                   "Precincts of 1 sample are allowed only at the lowest resolution level; give "
                   "precinct dimensions of at least 2 for the other levels.",
               false;
      cp.prcw_init[i] = int(p.second);
      cp.prch_init[i] = int(p.first);
    }
  }
  // The multiple component transform works on exactly three components.
  cp.tcp_mct = s.comps.size() == 3 ? 1 : 0;
  if (c.tileParts) {
    cp.tp_on = 1;
    cp.tp_flag = c.tileParts;
  }

  std::vector<opj_image_cmptparm_t> comps(s.comps.size());
  for (size_t k = 0; k < s.comps.size(); k++) {
    std::memset(&comps[k], 0, sizeof comps[k]);
    comps[k].dx = comps[k].dy = 1;
    comps[k].w = s.x1 - s.x0;
    comps[k].h = s.y1 - s.y0;
    comps[k].prec = s.comps[k].precision;
    comps[k].sgnd = s.comps[k].isSigned ? 1 : 0;
  }
  const OPJ_COLOR_SPACE space = s.comps.size() == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
  // This variant allocates no sample planes; the samples arrive with each WriteTile.
  image_ = opj_image_tile_create(OPJ_UINT32(comps.size()), comps.data(), space);
  if (!image_) return error = "Unable to describe the image to the OpenJPEG encoder.", false;
  image_->x0 = s.x0;
  image_->y0 = s.y0;
  image_->x1 = s.x1;
  image_->y1 = s.y1;

  codec_ = opj_create_compress(OPJ_CODEC_J2K);
  if (!codec_) return error = "Unable to create an OpenJPEG encoder.", false;
  // The handlers are set before the encoder is set up, so that messages from the setup reach Fail
  // as well.
  opj_set_error_handler(codec_, &XQuendaCodec::OnError, this);
  opj_set_warning_handler(codec_, &XQuendaCodec::OnQuiet, this);
  opj_set_info_handler(codec_, &XQuendaCodec::OnQuiet, this);
  if (!opj_setup_encoder(codec_, &cp, image_))
    return Fail(error, "Unable to set up the OpenJPEG encoder.");
  const char* options[] = {c.plt ? "PLT=YES" : "PLT=NO", "TLM=NO", nullptr};
  if (!opj_encoder_set_extra_options(codec_, options))
    return Fail(error, "Unable to set the options of the OpenJPEG encoder.");
  // Zero keeps the coding on the calling thread.
  opj_codec_set_threads(codec_, 0);

  writer_ = Writer{&file, base, 0, 0};
  stream_ = opj_stream_create(1 << 20, OPJ_FALSE);
  if (!stream_) return error = "Unable to create an OpenJPEG stream.", false;
  // No free function is given, since the Writer is a member and not the library's to release.
  opj_stream_set_user_data(stream_, &writer_, nullptr);
  opj_stream_set_write_function(stream_, Write);
  opj_stream_set_skip_function(stream_, Skip);
  opj_stream_set_seek_function(stream_, Seek);
  if (!opj_start_compress(codec_, image_, stream_))
    return Fail(error, "Unable to write the main header of the code-stream.");
  return true;
}

uint64_t XQuendaCodec::TileBytes(uint32_t tile) const {
  uint32_t x0, y0, x1, y1;
  size_.TileArea(tile, x0, y0, x1, y1);
  // Samples of up to 8 bits take one byte and deeper ones two, the first component deciding for
  // all. A 4096 x 4096 tile of three components takes 50,331,648 bytes at 8 bits and twice that at
  // 16.
  const uint32_t bytes = size_.comps.empty() || size_.comps[0].precision <= 8 ? 1 : 2;
  return uint64_t(x1 - x0) * (y1 - y0) * size_.comps.size() * bytes;
}

bool XQuendaCodec::WriteTile(uint32_t tile, const uint8_t* data, uint64_t size,
                             std::string& error) {
  if (!codec_) return error = "The code-stream is not open.", false;
  // The library takes the size as 32 bits, so a larger tile is refused before the cast could cut
  // it.
  if (size != TileBytes(tile) || size > 0xFFFFFFFFull)
    return error = "Tile " + std::to_string(tile) + " does not have the size of its samples.",
           false;
  if (!opj_write_tile(codec_, tile, const_cast<uint8_t*>(data), OPJ_UINT32(size), stream_))
    return Fail(error, "Unable to code tile " + std::to_string(tile) + ".");
  return true;
}

bool XQuendaCodec::Finish(std::string& error) {
  if (!codec_) return error = "The code-stream is not open.", false;
  if (!opj_end_compress(codec_, stream_)) return Fail(error, "Unable to end the code-stream.");
  // Frees the codec only after the stream has ended; WriteTile and Finish then fail until the next
  // Start.
  Release();
  return true;
}
