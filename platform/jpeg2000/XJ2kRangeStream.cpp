/*
 * Connects OpenJPEG's stream callbacks to an XJ2kRange. Reads, skips and seeks all move the one
 * position kept in the range, and offsets count from the range's start, so a code-stream inside a
 * larger file looks like a file of its own.
 */
#include "XJ2kRangeStream.h"

#include <algorithm>

namespace {

OPJ_SIZE_T ReadRange(void* buffer, OPJ_SIZE_T n, void* data) {
  auto* r = static_cast<XJ2kRange*>(data);
  // OpenJPEG takes -1, not 0, as the end of the data.
  if (r->pos >= r->length) return OPJ_SIZE_T(-1);
  uint64_t count = std::min<uint64_t>(n, r->length - r->pos);
  if (!r->src->ReadAt(r->begin + r->pos, buffer, size_t(count))) return OPJ_SIZE_T(-1);
  r->pos += count;
  r->bytesRead += count;
  return OPJ_SIZE_T(count);
}

OPJ_OFF_T SkipRange(OPJ_OFF_T n, void* data) {
  auto* r = static_cast<XJ2kRange*>(data);
  if (n < 0 && uint64_t(-n) > r->pos) return -1;
  r->pos = n < 0 ? r->pos - uint64_t(-n) : std::min<uint64_t>(r->pos + uint64_t(n), r->length);
  return n;
}

OPJ_BOOL SeekRange(OPJ_OFF_T offset, void* data) {
  auto* r = static_cast<XJ2kRange*>(data);
  if (offset < 0 || uint64_t(offset) > r->length) return OPJ_FALSE;
  r->pos = uint64_t(offset);
  return OPJ_TRUE;
}

}  // namespace

opj_stream_t* XJ2kOpenRangeStream(XJ2kRange& range, size_t bufferSize) {
  range.pos = 0;
  opj_stream_t* stream = opj_stream_create(bufferSize, OPJ_TRUE);
  if (!stream) return nullptr;
  // No free function is given: the range stays with its owner.
  opj_stream_set_user_data(stream, &range, nullptr);
  opj_stream_set_user_data_length(stream, range.length);
  opj_stream_set_read_function(stream, ReadRange);
  opj_stream_set_skip_function(stream, SkipRange);
  opj_stream_set_seek_function(stream, SeekRange);
  return stream;
}
