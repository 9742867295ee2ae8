// The marker reader: walks a JPEG 2000 code-stream (main header, tile-part headers,
// end marker) without decoding it, checking every segment length against its
// enclosing segment and against the bytes available. It gives the size and coding
// parameters of the main header and of the tile-part headers, the tile-part counts
// and byte totals, and whether packet-length (PLT) and tile-length (TLM) markers are
// present.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "XJ2kByteSource.h"
#include "XJ2kMessage.h"

// Marker codes.
enum : uint16_t {
  kJ2kSOC = 0xFF4F,
  kJ2kSIZ = 0xFF51,
  kJ2kCOD = 0xFF52,
  kJ2kCOC = 0xFF53,
  kJ2kTLM = 0xFF55,
  kJ2kPLM = 0xFF57,
  kJ2kPLT = 0xFF58,
  kJ2kQCD = 0xFF5C,
  kJ2kQCC = 0xFF5D,
  kJ2kRGN = 0xFF5E,
  kJ2kPOC = 0xFF5F,
  kJ2kPPM = 0xFF60,
  kJ2kPPT = 0xFF61,
  kJ2kCRG = 0xFF63,
  kJ2kCOM = 0xFF64,
  kJ2kSOT = 0xFF90,
  kJ2kSOP = 0xFF91,
  kJ2kEPH = 0xFF92,
  kJ2kSOD = 0xFF93,
  kJ2kEOC = 0xFFD9
};

struct XJ2kComponent {
  uint32_t dx = 1, dy = 1;  // subsampling on the reference grid
  uint32_t precision = 8;   // bits per sample, 1..38
  bool isSigned = false;
  bool operator==(const XJ2kComponent& o) const {
    return dx == o.dx && dy == o.dy && precision == o.precision && isSigned == o.isSigned;
  }
};

// Image and tile geometry of a code-stream (its SIZ segment).
struct XJ2kSize {
  uint16_t rsiz = 0;                            // capabilities (profile)
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;      // image area on the reference grid
  uint32_t tx0 = 0, ty0 = 0, tdx = 0, tdy = 0;  // tile origin and tile size
  std::vector<XJ2kComponent> comps;

  uint32_t TilesAcross() const;
  uint32_t TilesDown() const;
  uint32_t CompWidth(size_t c) const;   // columns of component c
  uint32_t CompHeight(size_t c) const;  // rows of component c
  // The tile's area on the reference grid, clipped to the image.
  void TileArea(uint32_t tile, uint32_t& x0, uint32_t& y0, uint32_t& x1, uint32_t& y1) const;
};

// Coding style of a COD segment, or of a COC segment for one component (the fields
// of a COC that COD alone carries keep the COD's values).
struct XJ2kCodingStyle {
  bool precinctsDefined = false;
  bool sop = false, eph = false;
  uint8_t order = 0;  // 0 LRCP, 1 RLCP, 2 RPCL, 3 PCRL, 4 CPRL
  uint16_t layers = 1;
  uint8_t mct = 0;
  uint8_t levels = 5;              // decomposition levels
  uint8_t xcb = 4, ycb = 4;        // code-block exponents minus 2, as coded
  uint8_t modes = 0;               // code-block style bits
  uint8_t transform = 1;           // 1 reversible 5/3, 0 irreversible 9/7
  std::vector<uint8_t> precincts;  // per resolution from the lowest: PPx | PPy << 4
};

struct XJ2kQuantization {
  uint8_t style = 0;  // 0 none, 1 scalar derived, 2 scalar expounded
  uint8_t guardBits = 2;
};

struct XJ2kPocRecord {
  uint32_t resStart = 0, compStart = 0, layerEnd = 1, resEnd = 1, compEnd = 1;
  uint8_t order = 0;
  bool operator==(const XJ2kPocRecord& o) const {
    return resStart == o.resStart && compStart == o.compStart && layerEnd == o.layerEnd &&
           resEnd == o.resEnd && compEnd == o.compEnd && order == o.order;
  }
};

// What the tile-part headers of one tile carry.
struct XJ2kTileInfo {
  uint32_t tileParts = 0;
  bool hasCod = false;
  XJ2kCodingStyle cod;
  std::map<uint32_t, XJ2kCodingStyle> coc;
  std::vector<XJ2kPocRecord> poc;
  bool hasPlt = false;
};

struct XJ2kCodestreamInfo {
  XJ2kSize size;
  XJ2kCodingStyle cod;
  std::map<uint32_t, XJ2kCodingStyle> coc;
  XJ2kQuantization qcd;
  std::map<uint32_t, XJ2kQuantization> qcc;
  std::vector<XJ2kPocRecord> poc;
  std::map<uint32_t, XJ2kTileInfo> tiles;  // tiles met in the tile-part headers

  uint64_t mainHeaderLength = 0;  // from SOC to the first SOT
  uint32_t tileParts = 0;         // tile-parts found
  uint64_t totalBytes = 0;        // SOC through EOC (or to the end of the data)
  bool hasEoc = false;
  bool truncated = false;  // the last tile-part runs past the end of the data
  bool hasPlt = false, hasTlm = false, hasPpm = false;
  // The tile-parts come tile after tile in index order, those of a tile together.
  bool tilesInOrder = true;

  // Coding style that applies to component c in the main header.
  const XJ2kCodingStyle& StyleOf(uint32_t c) const;
  // Smallest decomposition level count over the components and tiles.
  uint32_t MinLevels() const;
};

// Reads the code-stream held in [begin, begin + length) of the source.
bool XJ2kReadCodestream(const XJ2kByteSource& src, uint64_t begin, uint64_t length,
                        XJ2kCodestreamInfo& info, XJ2kError& err);
