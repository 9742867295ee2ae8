// Entry points of the DXF fuzz harness, shared by the fixed-seed mutation test of
// CTest and the libFuzzer program (tests/formats/fuzz/, built with clang by
// tools/fuzz_dxf.sh).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ShapefileFuzzTargets.h"

namespace ftest {

// The bytes as a .dxf: XDxf::Read into a fresh base, every object loaded, walked and
// unloaded, then XDxf::Convert of the bytes through a converter that shifts every
// point. FuzzOutcome::reports counts the objects read; refused is set when Convert
// answers false.
FuzzOutcome FuzzDxf(const uint8_t* data, size_t size);

}  // namespace ftest
