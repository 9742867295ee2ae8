// Entry points of the MIF/MID fuzz harness, shared by the fixed-seed mutation test of
// CTest and the libFuzzer programs (tests/formats/fuzz/, built with clang by
// tools/fuzz_mifmid.sh). The bytes hold both files of a pair: the .mif up to the first
// NUL byte, the .mid after it (none without a NUL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ShapefileFuzzTargets.h"

namespace ftest {

// The pair of the bytes and the bytes of a pair.
std::string MifMidFuzzInput(const std::string& mif, const std::string& mid);

// XMifMid::Read, then LoadGeom (twice, with an Unload between) and every vertex and
// part start of every object, ReadRow of every object's row, of the rows around them
// and of one past the last, and ReadValue of every column of those rows.
FuzzOutcome FuzzMifMid(const uint8_t* data, size_t size);
// XMifMid::Convert with a converter that shifts every point and refuses the far ones,
// then
// XMifMid::Read of the copy with the same .mid.
FuzzOutcome FuzzMifMidConvert(const uint8_t* data, size_t size);

}  // namespace ftest
