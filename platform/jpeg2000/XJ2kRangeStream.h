// An OpenJPEG input stream over a byte range of a source: the whole file for a raw
// code-stream, or the content of a JP2 file's code-stream box.
#pragma once

#include <openjpeg.h>

#include <cstddef>
#include <cstdint>

#include "XJ2kByteSource.h"

// The range and the stream's position in it. It must outlive the stream made on it.
struct XJ2kRange {
  const XJ2kByteSource* src = nullptr;
  uint64_t begin = 0, length = 0, pos = 0;
  uint64_t bytesRead = 0;  // bytes handed to OpenJPEG so far
};

// Creates the stream reading the range from its start; null when OpenJPEG cannot.
opj_stream_t* XJ2kOpenRangeStream(XJ2kRange& range, size_t bufferSize);
