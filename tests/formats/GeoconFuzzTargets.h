// Entry point of the Geoconcept fuzz harness, shared by the fixed-seed mutation test of
// CTest and the libFuzzer program (tests/formats/fuzz/, built with clang by
// tools/fuzz_geoconcept.sh).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ShapefileFuzzTargets.h"

namespace ftest {

// The bytes as a Geoconcept file: XGeocon::Read into a fresh base (every line through
// the line parser), every object loaded, walked and unloaded and its attributes read,
// then XGeocon::Convert of the bytes through a converter that shifts every point.
// FuzzOutcome::reports counts the objects read; refused is set when Convert answers
// false.
FuzzOutcome FuzzGeoconcept(const uint8_t* data, size_t size);

}  // namespace ftest
