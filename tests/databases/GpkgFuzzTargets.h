// Entry points of the WKB and GeoPackage fuzz harness, shared by the fixed-seed
// mutation test of CTest and the libFuzzer programs (tests/databases/fuzz/, built with
// clang by tools/fuzz_gpkg.sh).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dtest {

// What one run of a target saw.
struct GpkgFuzzOutcome {
  bool refused = false;  // the decoder or the import answered false
  bool coherent = true;  // every decoded geometry kept inside its arrays
};

// The bytes as WKB: XWKBGeom::Read, its frame and Z range, every point and part.
GpkgFuzzOutcome FuzzWkb(const uint8_t* data, size_t size);
// The bytes as a geometry blob: ReadBlobHeader, then the decode that LoadGeom makes
// after BlobHeaderSize.
GpkgFuzzOutcome FuzzGpkgBlob(const uint8_t* data, size_t size);
// The bytes as a GeoPackage file: ImportGpkg, then LoadGeom, LoadGeom2D and
// ReadAttributes of every object.
GpkgFuzzOutcome FuzzGpkgFile(const uint8_t* data, size_t size);

}  // namespace dtest
