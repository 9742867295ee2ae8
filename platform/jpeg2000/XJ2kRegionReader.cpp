/*
 * Turns a region or a tile of a JP2 file into pixels. Open checks the boxes and the main header,
 * and BuildChannels works out which component or palette column feeds each sample; the reads
 * depend on that state. Display and float reads share Decode and DecodeLocked, which run an
 * OpenJPEG decoder and pass its image, with a column and row table per component, to a lambda that
 * fills the caller's buffer. Region reads hold mutex_ throughout, whereas tile reads lock only the
 * decoder pool, so Open must not run while a tile is being read.
 */
#include "XJ2kRegionReader.h"

#include "XJ2kRangeStream.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kColourGrey = 17;
constexpr uint32_t kColourSycc = 18;

// Coordinate v of the full image on the grid of level r, rounded up: v = 1001 at r = 3 gives (1001
// + 7) >> 3 = 126.
uint32_t CeilPow2(uint64_t v, uint32_t r) { return uint32_t((v + (uint64_t(1) << r) - 1) >> r); }
uint32_t CeilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }

// Big-endian 32-bit value; the caller makes sure that four bytes remain from `at`.
uint32_t BrandAt(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}

bool IsFamilyBrand(uint32_t brand) {
  return brand == 0x6A703220 /* "jp2 " */ || brand == 0x6A707820 /* "jpx " */ ||
         brand == 0x6A707862 /* "jpxb" */;
}

// The file begins with the JP2 signature box, and the file-type box that follows
// names a brand of the JP2 family (as its brand or among its compatible ones).
bool CheckFamily(const XJ2kByteSource& src, XJ2kError& err) {
  XJp2BoxHeader box;
  uint32_t signature = 0;
  if (!XJp2ReadBoxHeader(src, 0, src.Size(), box, err) || box.type != kJp2Signature ||
      box.ContentLength() != 4 || !src.ReadU32(box.ContentOffset(), signature) ||
      signature != 0x0D0A870A)
    return err.Set("The file does not begin with a JP2 signature box.", kJp2ErrorLeadIn);
  // The content is a brand, a minor version and then compatible brands of 4 bytes each, hence the
  // minimum of 8 and the multiple of 4. The upper limit bounds the buffer allocated from a length
  // read in the file.
  XJp2BoxHeader ftyp;
  if (!XJp2ReadBoxHeader(src, box.length, src.Size(), ftyp, err) || ftyp.type != kJp2FileType ||
      ftyp.ContentLength() < 8 || ftyp.ContentLength() % 4 != 0 || ftyp.ContentLength() > 4096)
    return err.Set("The JP2 signature box is not followed by a file-type box.", kJp2ErrorLeadIn);
  std::vector<uint8_t> b(size_t(ftyp.ContentLength()));
  if (!src.ReadAt(ftyp.ContentOffset(), b.data(), b.size()))
    return err.Set("Unable to read the file-type box.", kJp2ErrorLeadIn);
  if (IsFamilyBrand(BrandAt(b, 0))) return true;
  // Starts at 8 to step over the minor version in bytes 4 to 7, which is not a brand.
  for (size_t at = 8; at + 4 <= b.size(); at += 4)
    if (IsFamilyBrand(BrandAt(b, at))) return true;
  return err.Set("The file-type box names no brand of the JP2 family.", kJp2ErrorLeadIn);
}

// Display byte of a decoded value of the given precision and sign.
uint8_t ToByte(int64_t v, uint32_t precision, bool isSigned) {
  // Moves signed values up to start at 0, so that one path serves both signs. The precision must
  // be 1 to 31. Signed 12 bits: 0 becomes 2048, then 2048 >> 4 = 128. Unsigned 4 bits: 7 becomes 7
  // * 255 / 15 = 119.
  if (isSigned) v += int64_t(1) << (precision - 1);
  if (v < 0) return 0;
  int64_t top = (int64_t(1) << precision) - 1;
  if (v > top) v = top;
  if (precision > 8) return uint8_t(v >> (precision - 8));
  if (precision == 8) return uint8_t(v);
  return uint8_t(v * 255 / top);
}

uint8_t Clamp255(double v) {
  if (v <= 0.) return 0;
  if (v >= 255.) return 255;
  return uint8_t(v + 0.5);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Messages

void XJ2kMessageLog::Message(XJ2kMessageKind kind, const std::string& text) {
  if (kind == XJ2kMessageKind::Info) return;
  // A decoder's own lock orders only its own messages, so this one covers several decoders that
  // share the log, as well as threads calling Texts or Clear.
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.push_back(text);
  // A file read for hours with a damaged tile must not grow its log for ever.
  while (texts_.size() > kKept) texts_.pop_front();
}

std::vector<std::string> XJ2kMessageLog::Texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<std::string>(texts_.begin(), texts_.end());
}

void XJ2kMessageLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.clear();
}

// ---------------------------------------------------------------------------------
// One OpenJPEG decoder over the code-stream box of the file, at one level.

struct XJ2kRegionReader::Codec {
  // The stream keeps a pointer to this range and the handlers keep one to the Codec, so an open
  // Codec must stay at one address. Owners therefore pass it around by unique_ptr.
  XJ2kRange range;
  // Level given to OpenJPEG at set-up. A cached region decoder is reused only when it matches.
  uint32_t level = 0;
  XJ2kMessageSink* sink = nullptr;
  // Guards `errors` and keeps this decoder's calls to the sink one at a time.
  std::mutex messageMutex;
  // Error texts gathered since the last Fail, which joins and empties them.
  std::vector<std::string> errors;
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  // Created when the header is read, then filled by each decode; owned here.
  opj_image_t* image = nullptr;

  // The null checks cover an Open that stopped half-way. The body runs before the members go, so
  // the range still exists while the stream is destroyed.
  ~Codec() {
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
    if (image) opj_image_destroy(image);
  }

  // OpenJPEG ends its messages with a line break, which would leave blank lines once Fail joins
  // them.
  static std::string Trimmed(const char* msg) {
    std::string s = msg ? msg : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
  }
  static void Report(void* data, XJ2kMessageKind kind, const char* msg) {
    try {
      auto* self = static_cast<Codec*>(data);
      std::string text = Trimmed(msg);
      std::lock_guard<std::mutex> lock(self->messageMutex);
      if (kind == XJ2kMessageKind::Error) self->errors.push_back(text);
      // The sink runs under messageMutex and, during Open or a region read, under the reader's
      // mutex_ too. It must not call Open, ReadDisplay or ReadFloat of the same reader, which
      // would wait for that lock for ever.
      if (self->sink) self->sink->Message(kind, text);
    } catch (...) {
      // Nothing may cross OpenJPEG's frames.
    }
  }
  static void OnError(const char* msg, void* data) { Report(data, XJ2kMessageKind::Error, msg); }
  static void OnWarning(const char* msg, void* data) {
    Report(data, XJ2kMessageKind::Warning, msg);
  }
  static void OnInfo(const char* msg, void* data) { Report(data, XJ2kMessageKind::Info, msg); }

  // Gives the gathered messages, one per line, and the fallback only when none has text. The list
  // is emptied so that a later failure does not report them again.
  bool Fail(XJ2kError& err, const std::string& fallback) {
    std::string text;
    {
      std::lock_guard<std::mutex> lock(messageMutex);
      for (const std::string& e : errors)
        if (!e.empty()) text += (text.empty() ? "" : "\n") + e;
      errors.clear();
    }
    return err.Set(text.empty() ? fallback : text);
  }

  bool Open(const XJ2kReaderSettings& settings, XJ2kError& err) {
    // The range holds the bare code-stream without the JP2 boxes, so the raw J2K decoder fits.
    // Palettes and colours are left to this reader.
    codec = opj_create_decompress(OPJ_CODEC_J2K);
    if (!codec) return err.Set("Unable to create an OpenJPEG decoder.");
    // The handlers are set before anything that can fail with a message, so that Fail has
    // OpenJPEG's own reason to give.
    opj_set_error_handler(codec, &Codec::OnError, this);
    opj_set_warning_handler(codec, &Codec::OnWarning, this);
    opj_set_info_handler(codec, &Codec::OnInfo, this);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    params.cp_reduce = level;
    if (!opj_setup_decoder(codec, &params))
      return Fail(err, "Unable to set up the OpenJPEG decoder.");
    opj_decoder_set_strict_mode(codec, settings.strict ? OPJ_TRUE : OPJ_FALSE);
    int threads = settings.threads == 0 ? opj_get_num_cpus() : int(settings.threads);
    // Must come after the set-up and before the header is read. A count of 0 makes OpenJPEG decode
    // on the calling thread, without workers.
    opj_codec_set_threads(codec, threads > 1 ? threads : 0);
    stream = XJ2kOpenRangeStream(range, 256 * 1024);
    if (!stream) return err.Set("Unable to create an OpenJPEG stream.");
    if (!opj_read_header(stream, codec, &image) || !image)
      return Fail(err, "Unable to read the main header of the code-stream.");
    return true;
  }
};

// ---------------------------------------------------------------------------------

XJ2kRegionReader::XJ2kRegionReader(XJ2kReaderSettings settings) : settings_(settings) {}

// Defined here because destroying the unique_ptr members needs the complete Codec type.
XJ2kRegionReader::~XJ2kRegionReader() = default;

// Subtracts the rounded edges instead of rounding the width: x0 = 1 and x1 = 8 at level 1 give 4 -
// 1 = 3, although half of 7 rounds up to 4. Levels past 31, or no open file, give 0.
uint32_t XJ2kRegionReader::LevelWidth(uint32_t level) const {
  if (!open_ || level > 31) return 0;
  return CeilPow2(info_.size.x1, level) - CeilPow2(info_.size.x0, level);
}

uint32_t XJ2kRegionReader::LevelHeight(uint32_t level) const {
  if (!open_ || level > 31) return 0;
  return CeilPow2(info_.size.y1, level) - CeilPow2(info_.size.y0, level);
}

uint32_t XJ2kRegionReader::Precision() const {
  return info_.size.comps.empty() ? 0 : info_.size.comps[0].precision;
}

bool XJ2kRegionReader::IsSigned() const {
  return !info_.size.comps.empty() && info_.size.comps[0].isSigned;
}

bool XJ2kRegionReader::Open(const std::string& path, XJ2kError& err) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared first and set again only at the very end, so that reads are refused after a failed
  // Open. The old decoders go before the file is reopened, because their streams read through
  // file_.
  open_ = false;
  cached_.reset();
  {
    std::lock_guard<std::mutex> pool(poolMutex_);
    idleTiles_.clear();
  }
  if (!file_.Open(path))
    return err.Set("Unable to open the file \"" + path + "\".", kJp2ErrorLeadIn);
  try {
    if (!CheckFamily(file_, err) || !XJp2ReadFile(file_, header_, err)) return false;
    if (!XJ2kReadCodestream(file_, header_.codestreamOffset, header_.codestreamLength, info_, err))
      return false;
    if (info_.tileParts == 0) return err.Set("The code-stream holds no tile-part.");
    if (info_.truncated)
      return err.Set("The code-stream is cut short: a tile-part runs past its end.");
    const XJ2kSize& s = info_.size;
    if (s.x1 <= s.x0 || s.y1 <= s.y0 || s.comps.empty())
      return err.Set("The code-stream describes an empty image.");
    // DecodeLocked divides by dx and dy, and the display code shifts by the precision and divides
    // by 2^precision - 1. The range 1 to 31 keeps those shifts valid and the divisor above zero.
    for (const XJ2kComponent& c : s.comps)
      if (c.dx == 0 || c.dy == 0 || c.precision < 1 || c.precision > 31)
        return err.Set("The code-stream has a component that cannot be read.");
    width_ = s.x1 - s.x0;
    height_ = s.y1 - s.y0;
    levels_ = std::min<uint32_t>(info_.MinLevels(), 31);
    if (!BuildChannels(err)) return false;
    // OpenJPEG must accept the main header too.
    auto codec = std::make_unique<Codec>();
    codec->range.src = &file_;
    codec->range.begin = header_.codestreamOffset;
    codec->range.length = header_.codestreamLength;
    codec->sink = settings_.sink;
    if (!codec->Open(settings_, err)) return false;
    // The decoder that read the header serves the next reads: regions of a file of
    // one tile, single tiles of a tiled file.
    if (s.TilesAcross() * uint64_t(s.TilesDown()) == 1)
      cached_ = std::move(codec);
    else
      idleTiles_.push_back(std::move(codec));
  } catch (const std::bad_alloc&) {
    return err.Set("Not enough memory to open the file.");
  }
  open_ = true;
  return true;
}

// Derives the palette, then the channels, then the colour and opacity choice; each step indexes
// what the one before it built. The members are reset first because one reader can open several
// files in turn.
bool XJ2kRegionReader::BuildChannels(XJ2kError& err) {
  channels_.clear();
  colours_.clear();
  palette_.clear();
  paletteBytes_.clear();
  opacity_ = -1;
  premultiplied_ = false;
  sycc_ = false;
  const auto& comps = info_.size.comps;
  std::vector<uint32_t> paletteDepth;
  std::vector<bool> paletteSigned;
  if (header_.hasPalette) {
    // Entry count, column count, the depth of each column, then the entries.
    const std::vector<uint8_t>& b = header_.palette;
    uint32_t entries = uint32_t((b[0] << 8) | b[1]), columns = b[2];
    size_t at = 3 + columns;
    palette_.assign(columns, std::vector<int32_t>(entries));
    paletteBytes_.assign(columns, std::vector<uint8_t>(entries));
    for (uint32_t c = 0; c < columns; c++) {
      // The low 7 bits hold the depth minus one and the top bit the sign: 0x87 is a signed column
      // of 8 bits. The cap at 31 keeps the values within int32_t.
      paletteDepth.push_back(std::min<uint32_t>((b[3 + c] & 0x7Fu) + 1u, 31));
      paletteSigned.push_back((b[3 + c] & 0x80u) != 0);
    }
    for (uint32_t e = 0; e < entries; e++) {
      for (uint32_t c = 0; c < columns; c++) {
        // The stored size follows the uncapped depth, so that `at` stays in step with the entries:
        // 12 bits take (12 + 7) / 8 = 2 bytes, 38 bits take 5.
        uint32_t bytes = (((b[3 + c] & 0x7Fu) + 1u) + 7) / 8;
        uint64_t v = 0;
        for (uint32_t k = 0; k < bytes; k++) v = (v << 8) | b[at + k];
        at += bytes;
        int64_t value = int64_t(v & ((uint64_t(1) << paletteDepth[c]) - 1));
        // Extends the sign from the column's top bit: 254 in a signed 8-bit column has that bit
        // set and becomes 254 - 256 = -2.
        if (paletteSigned[c] && (value >> (paletteDepth[c] - 1)))
          value -= int64_t(1) << paletteDepth[c];
        palette_[c][e] = int32_t(value);
        paletteBytes_[c][e] = ToByte(value, paletteDepth[c], paletteSigned[c]);
      }
    }
    // Columns reach a channel only through the mapping, so a palette alone does not say what to
    // show.
    if (!header_.hasComponentMap)
      return err.Set("The palette has no component mapping.", kJp2ErrorLeadIn);
  }
  if (header_.hasComponentMap) {
    for (const XJp2ComponentMapping& m : header_.componentMap) {
      if (m.component >= comps.size())
        return err.Set("The component mapping names a component that does not exist.",
                       kJp2ErrorLeadIn);
      Channel ch;
      ch.component = m.component;
      if (m.type == 1) {
        if (m.column >= palette_.size())
          return err.Set("The component mapping names a palette column that does not exist.",
                         kJp2ErrorLeadIn);
        ch.column = m.column;
        // Through a palette the component's samples are mere indices, so depth and sign come from
        // the column.
        ch.precision = paletteDepth[m.column];
        ch.isSigned = paletteSigned[m.column];
      } else {
        ch.precision = comps[m.component].precision;
        ch.isSigned = comps[m.component].isSigned;
      }
      channels_.push_back(ch);
    }
  } else {
    for (uint32_t c = 0; c < comps.size(); c++)
      channels_.push_back({c, -1, comps[c].precision, comps[c].isSigned});
  }

  uint32_t colourSpace = 0;
  // Method 1 means an enumerated colour space, stored in 4 bytes after the method, precedence and
  // approximation bytes. In other cases the value stays 0 and the number of colour channels
  // decides.
  if (header_.hasColour && header_.colour[0] == 1 && header_.colour.size() >= 7)
    colourSpace = BrandAt(header_.colour, 3);

  // Colour channels (with their association) and the opacity, from the channel
  // definitions when there are some.
  std::vector<std::pair<uint32_t, int>> colours;
  // Marks the channels already defined, so that a second definition of the same one is refused.
  // Channels that no definition names are left out of the image.
  std::vector<bool> defined(channels_.size(), false);
  if (header_.hasChannelDefs) {
    for (const XJp2ChannelDef& d : header_.channelDefs) {
      if (d.channel >= channels_.size() || defined[d.channel])
        return err.Set("The channel definitions name a channel that does not exist.",
                       kJp2ErrorLeadIn);
      defined[d.channel] = true;
      if (d.type == 0) {
        // Association 0 stands for the whole image, not one colour, so it is given a key that
        // sorts behind R, G and B. Channels 0, 1, 2 with associations 3, 2, 1 end up in the order
        // 2, 1, 0.
        colours.push_back({d.assoc == 0 ? 0xFFFFu : d.assoc, int(d.channel)});
      } else if ((d.type == 1 || d.type == 2) && opacity_ < 0) {
        // The first opacity channel wins and later ones are ignored. Type 2 says that the colours
        // are already multiplied by it.
        opacity_ = int(d.channel);
        premultiplied_ = d.type == 2;
      }
    }
    // Stable, so that channels with equal associations keep the order of their definitions.
    std::stable_sort(colours.begin(), colours.end(),
                     [](const std::pair<uint32_t, int>& a, const std::pair<uint32_t, int>& b) {
                       return a.first < b.first;
                     });
  } else {
    // Without definitions the channels count as colours in their own order, and none is taken as
    // opacity.
    for (size_t c = 0; c < channels_.size(); c++) colours.push_back({uint32_t(c + 1), int(c)});
  }
  if (colours.empty()) return err.Set("The image has no colour channel.", kJp2ErrorLeadIn);
  // Two colour channels cannot form RGB, so just the first is shown, as it is when the colour box
  // says grey. With four or more, the first three are used.
  size_t samples = (colourSpace == kColourGrey || colours.size() < 3) ? 1 : 3;
  for (size_t i = 0; i < samples; i++) colours_.push_back(colours[i].second);
  sycc_ = samples == 3 && colourSpace == kColourSycc;
  return true;
}

// Decodes the inside of the region and hands the decoded image to the sink, with the
// position of every output column and row in each component.
template <typename Sink>
bool XJ2kRegionReader::Decode(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                              int64_t tile, Sink& sink, XJ2kError& err) {
  // Tiles decode side by side, each on a decoder of the pool; regions one at a time.
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (tile < 0) lock.lock();
  try {
    return DecodeLocked(level, x, y, w, h, tile, sink, err);
  } catch (const std::bad_alloc&) {
    // The exception may have left the cached decoder in the middle of a decode, so it is dropped.
    // A tile decoder belonged to DecodeLocked and is already gone; cached_ may not be touched here
    // without mutex_.
    if (tile < 0) cached_.reset();
    return err.Set("Not enough memory to decode the area.");
  }
}

// A tile takes any idle decoder of the pool; a region takes the cached one if the file has one
// tile and the level matches; otherwise a new one is opened. `own` holds the result unless cached_
// owns it, so the caller must keep `own` alive while it uses the pointer.
XJ2kRegionReader::Codec* XJ2kRegionReader::CodecFor(uint32_t level, bool tile,
                                                    std::unique_ptr<Codec>& own, XJ2kError& err) {
  const XJ2kSize& s = info_.size;
  const bool oneTile = s.TilesAcross() * uint64_t(s.TilesDown()) == 1;
  if (tile) {
    // Held just for the pick: opening a new decoder below does not block other tile reads.
    std::lock_guard<std::mutex> pool(poolMutex_);
    if (!idleTiles_.empty()) {
      own = std::move(idleTiles_.back());
      idleTiles_.pop_back();
      return own.get();
    }
  }
  if (!tile && oneTile && cached_ && cached_->level == level) return cached_.get();
  own = std::make_unique<Codec>();
  own->range.src = &file_;
  own->range.begin = header_.codestreamOffset;
  own->range.length = header_.codestreamLength;
  // The tile decoder is opened at full resolution; each tile read sets its level.
  own->level = tile ? 0 : level;
  own->sink = settings_.sink;
  // Worker threads pay for themselves on large tiles only.
  XJ2kReaderSettings settings = settings_;
  // 256 x 256 tiles get one thread each, 512 x 512 tiles the configured number.
  if (tile && uint64_t(s.tdx) * s.tdy < uint64_t(512) * 512) settings.threads = 1;
  if (!own->Open(settings, err)) return nullptr;
  if (tile) return own.get();
  if (oneTile) {
    // Frees the decoder of the previous level, if there was one.
    cached_ = std::move(own);
    return cached_.get();
  }
  return own.get();
}

template <typename Sink>
bool XJ2kRegionReader::DecodeLocked(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                    int64_t tile, Sink& sink, XJ2kError& err) {
  // Tile reads arrive here without mutex_. On that path the code may change only its own decoder
  // and, under poolMutex_, the pool.
  if (!open_) return err.Set("No file is open.");
  if (level > levels_)
    return err.Set("The code-stream has no resolution level " + std::to_string(level) + ".");
  // An empty region succeeds without calling the sink, so the buffer stays as it was.
  if (w == 0 || h == 0) return true;
  const XJ2kSize& s = info_.size;
  uint32_t lw = LevelWidth(level), lh = LevelHeight(level);
  // The part of the region inside the level. Subtracting x from the size avoids x + w, which could
  // wrap around in 32 bits.
  uint32_t iw = x < lw ? std::min(w, lw - x) : 0, ih = y < lh ? std::min(h, lh - y) : 0;
  // Wholly outside: the null image makes the sink fill the background, and no decoder is needed.
  if (iw == 0 || ih == 0) return sink(nullptr, 0, 0, nullptr, nullptr);
  uint32_t u0 = CeilPow2(s.x0, level) + x, v0 = CeilPow2(s.y0, level) + y;
  // OpenJPEG takes the area in full-resolution coordinates at every level. For an image from 0 to
  // 1001 at level 3 (126 wide), x = 120 and w = 10 give iw = 6, rx0 = 960 and rx1 = min(1008,
  // 1001) = 1001.
  uint64_t rx0 = uint64_t(u0) << level, ry0 = uint64_t(v0) << level;
  uint64_t rx1 = std::min<uint64_t>((uint64_t(u0) + iw) << level, s.x1);
  uint64_t ry1 = std::min<uint64_t>((uint64_t(v0) + ih) << level, s.y1);

  std::unique_ptr<Codec> own;
  Codec* codec = CodecFor(level, tile >= 0, own, err);
  if (!codec) return false;
  bool ok = true;
  if (tile >= 0) {
    // A decoder from the pool still has the level of its last tile, so the level is set before
    // each decode.
    if (!opj_set_decoded_resolution_factor(codec->codec, level))
      ok = codec->Fail(err, "Unable to set the resolution level to decode.");
    else if (!opj_get_decoded_tile(codec->codec, codec->stream, codec->image, OPJ_UINT32(tile)))
      ok = codec->Fail(err, "Unable to decode tile " + std::to_string(tile) + ".");
  } else if (!opj_set_decode_area(codec->codec, codec->image, OPJ_INT32(rx0), OPJ_INT32(ry0),
                                  OPJ_INT32(rx1), OPJ_INT32(ry1))) {
    ok = codec->Fail(err, "Unable to set the area to decode.");
  } else if (!opj_decode(codec->codec, codec->stream, codec->image)) {
    ok = codec->Fail(err, "Unable to decode the area of the code-stream.");
  }
  opj_image_t* image = codec->image;
  // The loop below and the sinks index the decoded components by the numbers of the header, so the
  // counts must agree.
  if (ok && image->numcomps != s.comps.size())
    ok = err.Set("The decoder gave an unexpected number of components.");
  // Column and row of each output pixel in each component: subsampled components
  // repeat their samples.
  std::vector<std::vector<uint32_t>> cols(s.comps.size()), rows(s.comps.size());
  for (uint32_t c = 0; ok && c < s.comps.size(); c++) {
    const opj_image_comp_t& comp = image->comps[c];
    // The clamps below need at least one column and one row to point at.
    if (!comp.data || comp.w == 0 || comp.h == 0) {
      ok = err.Set("The decoder gave no samples for component " + std::to_string(c) + ".");
      break;
    }
    uint32_t dx = s.comps[c].dx, dy = s.comps[c].dy;
    // First sample of the component in the decoded area: the area's start divided by the
    // subsampling step, then by 2^level, rounding up both times.
    uint32_t cx0 = CeilPow2(CeilDiv(rx0, dx), level), cy0 = CeilPow2(CeilDiv(ry0, dy), level);
    cols[c].resize(iw);
    rows[c].resize(ih);
    for (uint32_t i = 0; i < iw; i++) {
      // Rounding down here and up in cx0 can give -1 at the left edge, which the clamp corrects.
      // With dx = 2, level 0 and u0 = 101, cx0 is 51, and columns 101 to 104 give -1, 0, 0, 1,
      // clamped to 0, 0, 0, 1.
      int64_t k = int64_t((u0 + i) / dx) - cx0;
      cols[c][i] = uint32_t(std::clamp<int64_t>(k, 0, comp.w - 1));
    }
    for (uint32_t j = 0; j < ih; j++) {
      int64_t k = int64_t((v0 + j) / dy) - cy0;
      rows[c][j] = uint32_t(std::clamp<int64_t>(k, 0, comp.h - 1));
    }
  }
  if (ok) ok = sink(image, iw, ih, &cols, &rows);
  // A failed decoder is not reused.
  if (!ok && codec == cached_.get()) cached_.reset();
  if (ok && tile >= 0) {
    // An idle decoder keeps no samples: the caller has them.
    for (OPJ_UINT32 c = 0; c < image->numcomps; c++) {
      opj_image_data_free(image->comps[c].data);
      // Cleared because destroying the image would otherwise free the samples a second time.
      image->comps[c].data = nullptr;
    }
    // Last step of a tile read: once in the pool, another thread may take the decoder at once, so
    // neither it nor its image may be used after this.
    std::lock_guard<std::mutex> pool(poolMutex_);
    idleTiles_.push_back(std::move(own));
  }
  return ok;
}

// `out` must have room for the full w x h region, including what lies past the edge. It is written
// only once the decode has succeeded. The -1 asks for a region rather than a tile.
bool XJ2kRegionReader::ReadDisplay(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                   uint8_t* out, XJ2kError& err) {
  return DisplayAt(level, x, y, w, h, -1, out, err);
}

bool XJ2kRegionReader::ReadFloat(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                 float* out, XJ2kError& err) {
  return FloatAt(level, x, y, w, h, -1, out, err);
}

uint32_t XJ2kRegionReader::Tiles() const {
  return open_ ? uint32_t(uint64_t(info_.size.TilesAcross()) * info_.size.TilesDown()) : 0;
}

bool XJ2kRegionReader::TileRect(uint32_t level, uint32_t tile, uint32_t* x, uint32_t* y,
                                uint32_t* w, uint32_t* h) const {
  if (!open_ || level > levels_ || tile >= Tiles()) return false;
  const XJ2kSize& s = info_.size;
  uint32_t tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;
  s.TileArea(tile, tx0, ty0, tx1, ty1);
  const uint32_t ox = CeilPow2(s.x0, level), oy = CeilPow2(s.y0, level);
  const uint32_t u0 = CeilPow2(tx0, level), v0 = CeilPow2(ty0, level);
  const uint32_t u1 = CeilPow2(tx1, level), v1 = CeilPow2(ty1, level);
  // A small tile can vanish at a coarse level: one from 5 to 8 at level 3 has both edges at 1.
  // Neighbours share the same rounded edge, so their rectangles neither overlap nor leave gaps. On
  // false the outputs are not set.
  if (u1 <= u0 || v1 <= v0) return false;
  *x = u0 - ox;
  *y = v0 - oy;
  *w = u1 - u0;
  *h = v1 - v0;
  return true;
}

bool XJ2kRegionReader::ReadTileDisplay(uint32_t level, uint32_t tile, uint8_t* out,
                                       XJ2kError& err) {
  uint32_t x = 0, y = 0, w = 0, h = 0;
  // Also refuses a tile that has no pixel at this level. The caller sizes `out` from TileRect with
  // the same level and tile.
  if (!TileRect(level, tile, &x, &y, &w, &h)) return err.Set("No such tile or level.");
  return DisplayAt(level, x, y, w, h, tile, out, err);
}

bool XJ2kRegionReader::ReadTileFloat(uint32_t level, uint32_t tile, float* out, XJ2kError& err) {
  uint32_t x = 0, y = 0, w = 0, h = 0;
  if (!TileRect(level, tile, &x, &y, &w, &h)) return err.Set("No such tile or level.");
  return FloatAt(level, x, y, w, h, tile, out, err);
}

bool XJ2kRegionReader::DisplayAt(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                 int64_t tile, uint8_t* out, XJ2kError& err) {
  const size_t n = colours_.size();
  auto sink = [&](const opj_image_t* image, uint32_t iw, uint32_t ih,
                  const std::vector<std::vector<uint32_t>>* cols,
                  const std::vector<std::vector<uint32_t>>* rows) {
    // Fills the whole buffer first; the loops then overwrite the inside only.
    std::memset(out, 255, size_t(w) * h * n);  // white past the edge
    if (!image) return true;
    const size_t used = colours_.size() + (opacity_ >= 0 ? 1 : 0);
    std::vector<int> chans(colours_.begin(), colours_.end());
    // The opacity goes after the n colours, so its row is line[n].
    if (opacity_ >= 0) chans.push_back(opacity_);
    std::vector<const int32_t*> line(used);
    uint8_t px[4] = {0, 0, 0, 0};
    int64_t alphaTop = 0;
    // Full opacity on the channel's own scale: 255 for 8 bits, 4095 for 12.
    if (opacity_ >= 0) alphaTop = (int64_t(1) << channels_[opacity_].precision) - 1;
    for (uint32_t j = 0; j < ih; j++) {
      for (size_t k = 0; k < used; k++) {
        const Channel& ch = channels_[chans[k]];
        const opj_image_comp_t& comp = image->comps[ch.component];
        line[k] = comp.data + size_t((*rows)[ch.component][j]) * comp.w;
      }
      // Output rows are w pixels apart even when only iw of them lie inside the image.
      uint8_t* o = out + size_t(j) * w * n;
      for (uint32_t i = 0; i < iw; i++, o += n) {
        for (size_t k = 0; k < n; k++) {
          const Channel& ch = channels_[chans[k]];
          int32_t v = line[k][(*cols)[ch.component][i]];
          if (ch.column >= 0) {
            const std::vector<uint8_t>& p = paletteBytes_[ch.column];
            // The sample is an index into the palette; one outside the table takes the nearest
            // entry. The bytes were scaled once in BuildChannels.
            px[k] = p[size_t(std::clamp<int64_t>(v, 0, int64_t(p.size()) - 1))];
          } else {
            px[k] = ToByte(v, ch.precision, ch.isSigned);
          }
        }
        if (sycc_) {
          // Chroma is centred on 128. Y = 100, Cb = 128, Cr = 228 gives R = 240, G = 29, B = 100.
          double yy = px[0], cb = px[1] - 128., cr = px[2] - 128.;
          px[0] = Clamp255(yy + 1.402 * cr);
          px[1] = Clamp255(yy - 0.344136 * cb - 0.714136 * cr);
          px[2] = Clamp255(yy + 1.772 * cb);
        }
        // Comes after the colour conversion, because white is 255 in all samples only in RGB.
        if (opacity_ >= 0) {
          const Channel& ch = channels_[opacity_];
          int64_t a = line[n][(*cols)[ch.component][i]];
          if (ch.column >= 0) {
            const std::vector<int32_t>& p = palette_[ch.column];
            // Takes the decoded palette value, not its display byte, to match the scale of
            // alphaTop.
            a = p[size_t(std::clamp<int64_t>(a, 0, int64_t(p.size()) - 1))];
          }
          a = std::clamp<int64_t>(a, 0, alphaTop);
          for (size_t k = 0; k < n; k++) {
            // With alphaTop = 255 and a = 51, a plain colour 100 gives (5100 + 52020) / 255 = 224.
            // The same colour premultiplied is 20 and gives 20 + 204 = 224. A premultiplied colour
            // larger than its opacity would pass 255, hence the limit below.
            int64_t v = premultiplied_ ? px[k] + 255 * (alphaTop - a) / alphaTop
                                       : (px[k] * a + 255 * (alphaTop - a)) / alphaTop;
            px[k] = uint8_t(std::min<int64_t>(v, 255));
          }
        }
        std::memcpy(o, px, n);
      }
    }
    return true;
  };
  return Decode(level, x, y, w, h, tile, sink, err);
}

// Applies palettes, but neither the colour conversion nor the opacity: an sYCC file gives Y, Cb
// and Cr here.
bool XJ2kRegionReader::FloatAt(uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                               int64_t tile, float* out, XJ2kError& err) {
  const size_t n = colours_.size();
  auto sink = [&](const opj_image_t* image, uint32_t iw, uint32_t ih,
                  const std::vector<std::vector<uint32_t>>* cols,
                  const std::vector<std::vector<uint32_t>>* rows) {
    std::fill(out, out + size_t(w) * h * n, 0.f);
    if (!image) return true;
    for (uint32_t j = 0; j < ih; j++) {
      float* o = out + size_t(j) * w * n;
      for (size_t k = 0; k < n; k++) {
        const Channel& ch = channels_[colours_[k]];
        const opj_image_comp_t& comp = image->comps[ch.component];
        const int32_t* line = comp.data + size_t((*rows)[ch.component][j]) * comp.w;
        const std::vector<uint32_t>& col = (*cols)[ch.component];
        for (uint32_t i = 0; i < iw; i++) {
          int32_t v = line[col[i]];
          if (ch.column >= 0) {
            const std::vector<int32_t>& p = palette_[ch.column];
            v = p[size_t(std::clamp<int64_t>(v, 0, int64_t(p.size()) - 1))];
          }
          // Samples are interleaved by pixel. A float holds integers exactly up to 24 bits; deeper
          // samples are rounded, so 16777217 becomes 16777216.
          o[size_t(i) * n + k] = float(v);
        }
      }
    }
    return true;
  };
  return Decode(level, x, y, w, h, tile, sink, err);
}
