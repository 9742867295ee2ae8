// libFuzzer program: whole TIFF files through the image open sequence and reads.
#include "TiffFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rtest::FuzzTiffImage(data, size);
}
