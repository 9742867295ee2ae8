// libFuzzer program: single blocks through the TIFF block decode.
#include "TiffFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rtest::FuzzTiffBlock(data, size);
}
