// Marker segments of an output code-stream: the main header (SIZ, COD, COC, QCD, QCC,
// RGN, POC) and the segments that a tile-part header carries where the tile's coding
// differs from the main header's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XJ2kCodestream.h"
#include "XJ2kParams.h"

// Bytes of a marker segment: the marker, the length, the content.
std::string XJ2kSegment(uint16_t marker, const std::string& content);
std::string XJ2kBe16(uint32_t v);
std::string XJ2kBe32(uint32_t v);

// SOC and the main header's segments, up to (not including) TLM.
std::string XJ2kMainHeader(const XJ2kCodingParams& params);
// The coding segments of tile `tile` for its first tile-part header: only those that
// make the tile's coding differ from the main header's.
std::string XJ2kTileHeader(const XJ2kCodingParams& params, uint32_t tile);
// The main header's capabilities value for a profile (0, 1 or 2).
uint16_t XJ2kProfileRsiz(int profile);
