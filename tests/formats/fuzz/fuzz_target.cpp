// libFuzzer entry of one Shapefile or dBASE reader; VELMOR_FUZZ_TARGET names the
// harness function (see tools/fuzz_shapefile.sh).
#include <cstddef>
#include <cstdint>

#include "ShapefileFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ftest::VELMOR_FUZZ_TARGET(data, size);
  return 0;
}
