// Entry points of the TIFF fuzz harness, shared by the replay test of CTest and the
// libFuzzer programs (tests/raster/fuzz/, built with clang by tools/fuzz_tiff.sh).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class XBaseImage;
class XFile;

namespace rtest {

// Opens a TIFF file the way the image facade does: cloud-optimised first, then the
// classic and the BigTIFF directory readers with a strip or a tile image.
std::unique_ptr<XBaseImage> OpenTiffImage(XFile* file);

// Writes the bytes to a private temporary file (tmpfs when there is one), opens it
// and reads the whole image (when small), a window, a reduced window and a row.
int FuzzTiffImage(const uint8_t* data, size_t size);

// Decodes one block: the first bytes choose the compression, predictor, bits,
// samples, byte order and block size; the rest is the block.
int FuzzTiffBlock(const uint8_t* data, size_t size);

// Lowers the decoded-block limit to 64 MiB (done by both entry points).
void FuzzSetup();

}  // namespace rtest
