// The tile-parts of a JPEG 2000 code-stream as written in a file: for each SOT marker,
// its tile and whether a PLT marker segment opens its header. Header-only: several test
// programs check the tile-parts that the encoders write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vtest {

struct J2kTilePart {
  uint32_t tile = 0;
  bool plt = false;  // a PLT segment follows the SOT segment
};

// Walks the code-stream that starts at the SOC marker found at or after `from`;
// stops at EOC or at anything that does not parse.
inline std::vector<J2kTilePart> J2kTileParts(const std::string& bytes, size_t from = 0) {
  auto u16 = [&](size_t at) {
    return at + 2 <= bytes.size() ? uint32_t(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1])) : 0u;
  };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::vector<J2kTilePart> parts;
  size_t at = bytes.find(std::string("\xFF\x4F\xFF\x51", 4), from);
  if (at == std::string::npos) return parts;
  at += 2;
  while (at + 4 <= bytes.size()) {
    const uint32_t marker = u16(at);
    if (marker == 0xFFD9) break;
    const uint32_t length = u16(at + 2);
    if (marker == 0xFF90) {
      const uint32_t psot = u32(at + 6);
      parts.push_back({u16(at + 4), u16(at + 2 + length) == 0xFF58});
      if (psot == 0) break;
      at += psot;
      continue;
    }
    if ((marker & 0xFF00) != 0xFF00 || length < 2) break;
    at += 2 + length;
  }
  return parts;
}

}  // namespace vtest
