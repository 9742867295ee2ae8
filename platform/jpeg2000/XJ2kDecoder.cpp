/*
 * Reads tiles of a JPEG 2000 code-stream through OpenJPEG and returns their samples as packed
 * bytes. ReadNextTile keeps its codec in the members between calls, so its place in the stream
 * carries over, while DecodeTile opens, uses and releases a codec within one call. Both start with
 * OpenCodec, which sets up the codec and reads the main header, and both report through the same
 * message collector. XJ2kTurnTile then works on tiles whose planes are filled in.
 */
#include "XJ2kDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

// Takes handles that may be null, as after a failed OpenCodec, and nulls them so that a second
// call does nothing.
void Release(opj_codec_t*& codec, opj_stream_t*& stream, opj_image_t*& image) {
  if (stream) opj_stream_destroy(stream);
  if (codec) opj_destroy_codec(codec);
  if (image) opj_image_destroy(image);
  stream = nullptr;
  codec = nullptr;
  image = nullptr;
}

// Precision 8 gives 1 byte, 9 to 16 give 2, and 17 gives 4; three bytes are not used.
uint32_t SampleBytes(uint32_t precision) { return precision <= 8 ? 1 : precision <= 16 ? 2 : 4; }

// Packs the components of a decoded image in the tile-data layout.
void Pack(const opj_image_t& image, std::vector<uint8_t>& bytes,
          std::vector<XJ2kTileData::Plane>& planes) {
  planes.clear();
  for (OPJ_UINT32 c = 0; c < image.numcomps; c++)
    planes.push_back({image.comps[c].w, image.comps[c].h, SampleBytes(image.comps[c].prec)});
  size_t total = 0;
  for (OPJ_UINT32 c = 0; c < image.numcomps; c++)
    total += size_t(image.comps[c].w) * image.comps[c].h * SampleBytes(image.comps[c].prec);
  bytes.resize(total);
  uint8_t* out = bytes.data();
  for (OPJ_UINT32 c = 0; c < image.numcomps; c++) {
    const opj_image_comp_t& comp = image.comps[c];
    size_t n = size_t(comp.w) * comp.h;
    const OPJ_INT32* in = comp.data;
    switch (SampleBytes(comp.prec)) {
      case 1:
        // The cast keeps the low byte, so a signed sample of -1 is stored as 0xFF.
        for (size_t i = 0; i < n; i++) out[i] = uint8_t(in[i]);
        break;
      case 2:
        for (size_t i = 0; i < n; i++) {
          uint16_t v = uint16_t(in[i]);
          std::memcpy(out + 2 * i, &v, 2);
        }
        break;
      default:
        if (n) std::memcpy(out, in, n * 4);
        break;
    }
    out += n * SampleBytes(comp.prec);
  }
}

// Samples are moved as bytes: planes of different sample sizes follow each other, so
// a plane need not be aligned for its sample type.
template <size_t N>
void TurnPlane(const uint8_t* src, uint32_t width, uint32_t height, bool transpose, bool vflip,
               bool hflip, uint8_t* dst) {
  uint32_t w = transpose ? height : width, h = transpose ? width : height;
  for (uint32_t r = 0; r < h; r++) {
    uint32_t rr = vflip ? h - 1 - r : r;
    uint8_t* row = dst + size_t(r) * w * N;
    for (uint32_t c = 0; c < w; c++) {
      uint32_t cc = hflip ? w - 1 - c : c;
      // Row rr and column cc address the picture after the transpose, so they swap roles in the
      // source. Turning a 3 by 2 plane holding 0 to 5 with transpose and hflip gives w = 2, h = 3;
      // output (0, 0) has cc = 1 and reads sample 1 * 3 + 0 = 3, then (0, 1) reads 0.
      size_t from = transpose ? size_t(cc) * width + rr : size_t(rr) * width + cc;
      std::memcpy(row + size_t(c) * N, src + from * N, N);
    }
  }
}

}  // namespace

void XJ2kTurnTile(const XJ2kTileData& in, bool transpose, bool vflip, bool hflip,
                  XJ2kTileData& out) {
  // The result must be a different object from the input, whose planes are still being read after
  // these are cleared.
  out.tile = in.tile;
  out.bytes.resize(in.bytes.size());
  out.planes.clear();
  size_t offset = 0;
  for (const XJ2kTileData::Plane& p : in.planes) {
    size_t n = size_t(p.width) * p.height * p.sampleBytes;
    // A plane that reaches past the bytes ends the loop, and the output lists just the planes
    // before it.
    if (offset + n > in.bytes.size()) break;
    const uint8_t* src = in.bytes.data() + offset;
    uint8_t* dst = out.bytes.data() + offset;
    switch (p.sampleBytes) {
      case 1:
        TurnPlane<1>(src, p.width, p.height, transpose, vflip, hflip, dst);
        break;
      case 2:
        TurnPlane<2>(src, p.width, p.height, transpose, vflip, hflip, dst);
        break;
      default:
        TurnPlane<4>(src, p.width, p.height, transpose, vflip, hflip, dst);
        break;
    }
    out.planes.push_back(transpose ? XJ2kTileData::Plane{p.height, p.width, p.sampleBytes} : p);
    // Turning keeps a plane's byte count, so one offset serves input and output.
    offset += n;
  }
}

XJ2kDecoder::XJ2kDecoder(const XJ2kByteSource& src, uint64_t begin, uint64_t length,
                         XJ2kDecodeSettings settings, XJ2kFormatter* warnings)
    : src_(src),
      begin_(begin),
      length_(length),
      settings_(std::move(settings)),
      messages_(warnings) {}

XJ2kDecoder::~XJ2kDecoder() { Release(codec_, stream_, image_); }

// Fills the caller's handles as it goes. On failure some may already be set, and the caller stays
// responsible for releasing them.
bool XJ2kDecoder::OpenCodec(Reader& reader, opj_codec_t*& codec, opj_stream_t*& stream,
                            opj_image_t*& image, XJ2kError& err) {
  reader = Reader{&src_, begin_, length_, 0, 0};
  codec = opj_create_decompress(OPJ_CODEC_J2K);
  if (!codec) return err.Set("Unable to create an OpenJPEG decoder.");
  messages_.Clear();
  messages_.Install(codec);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  // Each level left out halves width and height, rounded up: a reduction of 2 turns 1000 columns
  // into 250.
  params.cp_reduce = settings_.reduce;
  if (!opj_setup_decoder(codec, &params))
    return messages_.Fail(err, "Unable to set up the OpenJPEG decoder.");
  if (settings_.strict >= 0)
    opj_decoder_set_strict_mode(codec, settings_.strict ? OPJ_TRUE : OPJ_FALSE);
  // One thread: no worker threads, whatever OPJ_NUM_THREADS says.
  opj_codec_set_threads(codec, 0);
  stream = XJ2kOpenRangeStream(reader, 64 * 1024);
  if (!stream) return err.Set("Unable to create an OpenJPEG stream.");
  if (!opj_read_header(stream, codec, &image))
    return messages_.Fail(err, "Unable to read the main header of the code-stream.");
  return true;
}

bool XJ2kDecoder::ReadNextTile(XJ2kTileData& out, XJ2kError& err) {
  // The first call opens the codec; later calls go on from where the stream stands.
  if (!codec_ && !OpenCodec(reader_, codec_, stream_, image_, err)) return false;
  messages_.Clear();
  OPJ_UINT32 index = 0, size = 0, comps = 0;
  OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  OPJ_BOOL goOn = OPJ_TRUE;
  if (!opj_read_tile_header(codec_, stream_, &index, &size, &x0, &y0, &x1, &y1, &comps, &goOn))
    return messages_.Fail(err, "Unable to read a tile header of the code-stream.");
  // OpenJPEG clears this flag when no tile is left, so a call beyond the last tile is an error,
  // not a quiet end.
  if (!goOn)
    return messages_.Fail(err, "The code-stream ends before all of its tiles have been read.");
  out.tile = index;
  out.bytes.resize(size);
  if (!opj_decode_tile_data(codec_, index, out.bytes.data(), size, stream_))
    return messages_.Fail(
        err, "Unable to decode tile " + std::to_string(index) + " of the code-stream.");
  // The reader's count is cumulative: 5000 before and 7500 now samples 2500. The first sample
  // includes the main header.
  if (meter_) meter_->Sample(reader_.bytesRead - readBefore_);
  readBefore_ = reader_.bytesRead;
  return true;
}

bool XJ2kDecoder::DecodeTile(uint32_t tile, XJ2kTileData& out, XJ2kError& err) {
  Reader reader;
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  bool ok = OpenCodec(reader, codec, stream, image, err);
  // The selection needs the main header, so it follows OpenCodec. OPJ_FALSE leaves the component
  // transform applied to the samples.
  if (ok && !settings_.components.empty() &&
      !opj_set_decoded_components(codec, OPJ_UINT32(settings_.components.size()),
                                  settings_.components.data(), OPJ_FALSE))
    ok = messages_.Fail(err, "Unable to select the components to decode.");
  if (ok && !opj_get_decoded_tile(codec, stream, image, tile))
    ok = messages_.Fail(err,
                        "Unable to decode tile " + std::to_string(tile) + " of the code-stream.");
  if (ok) {
    // Pack reads the sample pointers unchecked, so a component without data must be refused here.
    for (OPJ_UINT32 c = 0; c < image->numcomps; c++)
      if (!image->comps[c].data)
        ok = err.Set("Tile " + std::to_string(tile) + " was decoded without samples.");
  }
  if (ok) {
    out.tile = tile;
    // The handles are plain pointers; an exception leaving this function would skip the Release
    // below.
    try {
      Pack(*image, out.bytes, out.planes);
    } catch (const std::bad_alloc&) {
      ok = err.Set("Not enough memory for the samples of tile " + std::to_string(tile) + ".");
    }
  }
  if (ok) {
    if (meter_) meter_->Sample(reader.bytesRead);
  }
  Release(codec, stream, image);
  return ok;
}
