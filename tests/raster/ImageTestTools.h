// Helpers of the tests of the JPEG 2000, JPEG, WebP and ECW readers: PNM images read
// back from the oracles, JP2 boxes put together by hand, and stderr capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace itest {

// A decoded PNM (P5 grey or P6 colour) with samples widened to 16 bits.
struct Pnm {
  uint32_t width = 0, height = 0, samples = 0, maxval = 0;
  std::vector<uint16_t> values;  // rows, pixels, samples
  bool ok = false;
  // The bytes of the 8-bit form (maxval below 256).
  std::vector<uint8_t> Bytes() const;
};
Pnm ReadPnm(const std::string& path);

// A P5/P6 file of the given samples; 16-bit samples when maxval exceeds 255.
std::string MakePnm(uint32_t width, uint32_t height, uint32_t samples, uint32_t maxval,
                    const std::vector<uint16_t>& values);

// A box of the JP2 family: length, type and content.
std::string Box(const std::string& type, const std::string& content);
// The top-level boxes of a JP2 file: (offset, length, type).
struct TopBox {
  uint64_t offset = 0, length = 0;
  std::string type;
};
std::vector<TopBox> TopBoxes(const std::string& bytes);

// The 16 bytes of a UUID written as 32 hexadecimal digits.
std::string UuidBytes(const std::string& hex);

}  // namespace itest
