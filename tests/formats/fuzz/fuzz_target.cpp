// libFuzzer entry of one reader of this folder; VELMOR_FUZZ_TARGET names the harness
// function (see tools/fuzz_shapefile.sh, tools/fuzz_kml_gpx.sh, tools/fuzz_mifmid.sh,
// tools/fuzz_dxf.sh and tools/fuzz_geoconcept.sh).
#include <cstddef>
#include <cstdint>

#include "DxfFuzzTargets.h"
#include "GeoconFuzzTargets.h"
#include "KmlGpxFuzzTargets.h"
#include "MifMidFuzzTargets.h"
#include "ShapefileFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ftest::VELMOR_FUZZ_TARGET(data, size);
  return 0;
}
