// Entry points of the KML and GPX fuzz harness, shared by the fixed-seed mutation test
// of CTest and the libFuzzer programs (tests/formats/fuzz/, built with clang by
// tools/fuzz_kml_gpx.sh).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ShapefileFuzzTargets.h"

namespace ftest {

// The bytes as a .kml: XKml::Read, every object's geometry and attributes walked, then
// the objects written back with XKmlWriter (attributes on), whose document must be
// ASCII. FuzzOutcome::reports counts the objects read.
FuzzOutcome FuzzKml(const uint8_t* data, size_t size);
// The bytes as a .gpx: XGpxFile::Read into a fresh base, every object of the three
// classes walked. FuzzOutcome::reports counts the objects read.
FuzzOutcome FuzzGpx(const uint8_t* data, size_t size);

}  // namespace ftest
