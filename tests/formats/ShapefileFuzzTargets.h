// Entry points of the Shapefile and dBASE fuzz harness, shared by the fixed-seed
// mutation test of CTest and the libFuzzer programs (tests/formats/fuzz/, built with
// clang by tools/fuzz_shapefile.sh).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInputs.h"

namespace ftest {

// What one run of a target saw.
struct FuzzOutcome {
  bool refused = false;  // a reader answered false
  int reports = 0;       // errors and alerts sent to the sink
  bool coherent = true;  // every loaded geometry kept inside its arrays, every record its length
};

// The bytes as a .shp: XShapefile::Read, then LoadGeom, LoadGeom2D and every vertex,
// Z and part start of every object.
FuzzOutcome FuzzShapefile(const uint8_t* data, size_t size);
// The bytes as a run of record headers and contents: XShapefileRecord::Read of each,
// and Write back.
FuzzOutcome FuzzShapefileRecords(const uint8_t* data, size_t size);
// The bytes as a .dbf: XDBaseFile::Read, then every row the file can hold and the one
// after.
FuzzOutcome FuzzDBase(const uint8_t* data, size_t size);
// The bytes as the 100-byte main header (all of the .shx that is ever read).
FuzzOutcome FuzzShapefileHeader(const uint8_t* data, size_t size);

// Shared by the entry points of the other readers (KmlGpxFuzzTargets.h): the input
// files and the walk of a loaded geometry of tests/common/FuzzInputs.h.
using vtest::FuzzInputFile;
using vtest::FuzzWalkGeometry;

}  // namespace ftest
