#include "XJ2kDecoder.h"

#include <algorithm>

namespace {

// A byte range of a source, read by OpenJPEG through its stream callbacks.
struct RangeReader {
  const XJ2kByteSource* src;
  uint64_t begin, length, pos = 0, bytesRead = 0;
};

OPJ_SIZE_T ReadRange(void* buffer, OPJ_SIZE_T n, void* data)
{
  auto* r = static_cast<RangeReader*>(data);
  if (r->pos >= r->length) return OPJ_SIZE_T(-1);
  uint64_t count = std::min<uint64_t>(n, r->length - r->pos);
  if (!r->src->ReadAt(r->begin + r->pos, buffer, size_t(count))) return OPJ_SIZE_T(-1);
  r->pos += count;
  r->bytesRead += count;
  return OPJ_SIZE_T(count);
}

OPJ_OFF_T SkipRange(OPJ_OFF_T n, void* data)
{
  auto* r = static_cast<RangeReader*>(data);
  if (n < 0 && uint64_t(-n) > r->pos) return -1;
  uint64_t to = n < 0 ? r->pos - uint64_t(-n) : std::min<uint64_t>(r->pos + uint64_t(n), r->length);
  r->pos = to;
  return n;
}

OPJ_BOOL SeekRange(OPJ_OFF_T offset, void* data)
{
  auto* r = static_cast<RangeReader*>(data);
  if (offset < 0 || uint64_t(offset) > r->length) return OPJ_FALSE;
  r->pos = uint64_t(offset);
  return OPJ_TRUE;
}

struct CodecHolder {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  ~CodecHolder()
  {
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }
};

}  // namespace

void XJ2kImage::Reset(opj_image_t* image)
{
  if (image_) opj_image_destroy(image_);
  image_ = image;
}

bool XJ2kDecoder::DecodeTile(uint32_t tile, XJ2kImage& out, XJ2kError& err)
{
  out.Reset();
  messages_.Clear();
  RangeReader reader{&src_, begin_, length_};
  CodecHolder h;
  h.codec = opj_create_decompress(OPJ_CODEC_J2K);
  if (!h.codec) return err.Set("Unable to create an OpenJPEG decoder.");
  messages_.Install(h.codec);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  params.cp_reduce = settings_.reduce;
  if (!opj_setup_decoder(h.codec, &params)) return messages_.Fail(err, "Unable to set up the OpenJPEG decoder.");
  if (settings_.strict >= 0) opj_decoder_set_strict_mode(h.codec, settings_.strict ? OPJ_TRUE : OPJ_FALSE);
  // One thread: no worker threads, whatever OPJ_NUM_THREADS says.
  opj_codec_set_threads(h.codec, 0);
  h.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
  if (!h.stream) return err.Set("Unable to create an OpenJPEG stream.");
  opj_stream_set_user_data(h.stream, &reader, nullptr);
  opj_stream_set_user_data_length(h.stream, length_);
  opj_stream_set_read_function(h.stream, ReadRange);
  opj_stream_set_skip_function(h.stream, SkipRange);
  opj_stream_set_seek_function(h.stream, SeekRange);

  opj_image_t* image = nullptr;
  if (!opj_read_header(h.stream, h.codec, &image)) {
    if (image) opj_image_destroy(image);
    return messages_.Fail(err, "Unable to read the main header of the code-stream.");
  }
  out.Reset(image);
  if (!settings_.components.empty() &&
      !opj_set_decoded_components(h.codec, OPJ_UINT32(settings_.components.size()), settings_.components.data(),
                                  OPJ_FALSE))
    return messages_.Fail(err, "Unable to select the components to decode.");
  if (!opj_get_decoded_tile(h.codec, h.stream, image, tile))
    return messages_.Fail(err, "Unable to decode tile " + std::to_string(tile) + " of the code-stream.");
  if (meter_) meter_->Sample(reader.bytesRead);
  return true;
}
