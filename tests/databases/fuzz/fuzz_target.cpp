// libFuzzer entry of one WKB or GeoPackage reader; VELMOR_FUZZ_TARGET names the
// harness function (see tools/fuzz_gpkg.sh).
#include <cstddef>
#include <cstdint>

#include "GpkgFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dtest::VELMOR_FUZZ_TARGET(data, size);
  return 0;
}
