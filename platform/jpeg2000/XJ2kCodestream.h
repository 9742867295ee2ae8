// The marker reader: walks a JPEG 2000 code-stream (main header, tile-part headers,
// end marker) without decoding it, checking every segment length against its
// enclosing segment and against the bytes available. It gives the size and coding
// parameters of the main header and of the tile-part headers, the tile-part counts
// and byte totals, whether packet-length (PLT) and tile-length (TLM) markers are
// present, and where each tile-part's packet data and packed packet headers (PPM,
// PPT) lie, so that the packets can be read tile by tile later.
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
  // The SPqcd values as coded: one byte (exponent << 3) a subband without
  // quantization, 16 bits (exponent << 11 | mantissa) with it; subbands in code-stream
  // order (LL, then HL, LH, HH of each level from the lowest resolution up).
  std::vector<uint16_t> values;
  bool operator==(const XJ2kQuantization& o) const {
    return style == o.style && guardBits == o.guardBits && values == o.values;
  }
  bool operator!=(const XJ2kQuantization& o) const { return !(*this == o); }
  // Magnitude bit-planes of subband `index` (code-stream order) in a decomposition
  // of `levels` levels; 0 when the segment gives no value for it.
  uint32_t MagnitudeBits(uint32_t index, uint32_t levels) const;
};

struct XJ2kPocRecord {
  uint32_t resStart = 0, compStart = 0, layerEnd = 1, resEnd = 1, compEnd = 1;
  uint8_t order = 0;
  bool operator==(const XJ2kPocRecord& o) const {
    return resStart == o.resStart && compStart == o.compStart && layerEnd == o.layerEnd &&
           resEnd == o.resEnd && compEnd == o.compEnd && order == o.order;
  }
};

// The coding of one tile-component, as its COD or COC and QCD or QCC segments give it.
struct XJ2kCompCoding {
  uint8_t levels = 5;
  uint8_t xcb = 4, ycb = 4;  // code-block exponents minus 2
  uint8_t modes = 0;
  uint8_t transform = 1;  // 1 reversible 5/3, 0 irreversible 9/7
  bool precinctsDefined = false;
  std::vector<uint8_t> precincts;  // per resolution from the lowest: PPx | PPy << 4
  XJ2kQuantization quant;
  uint8_t roiShift = 0;  // RGN maximum shift, 0 for none

  // Precinct exponents of resolution r (15 when no precincts are defined).
  uint32_t PrecinctX(uint32_t r) const;
  uint32_t PrecinctY(uint32_t r) const;
  // Code-block exponents of resolution r: the code-block size bounded by the precinct
  // size in the subbands (half the precinct above the lowest resolution).
  uint32_t BlockX(uint32_t r) const;
  uint32_t BlockY(uint32_t r) const;
  // Same coding style (the COD/COC fields), whatever the quantization.
  bool SameStyle(const XJ2kCompCoding& o) const {
    return levels == o.levels && xcb == o.xcb && ycb == o.ycb && modes == o.modes &&
           transform == o.transform && precinctsDefined == o.precinctsDefined &&
           (!precinctsDefined || precincts == o.precincts);
  }
  bool operator==(const XJ2kCompCoding& o) const {
    return SameStyle(o) && quant == o.quant && roiShift == o.roiShift;
  }
};

// Tile-part division flags (ORGtparts): a new tile-part at each change of resolution,
// layer or component in the packet sequence.
enum : uint8_t { kJ2kTpartR = 1, kJ2kTpartL = 2, kJ2kTpartC = 4 };

// Everything that decides how one tile is coded.
struct XJ2kTileCoding {
  uint8_t order = 0;
  uint16_t layers = 1;
  bool mct = false, sop = false, eph = false;
  std::vector<XJ2kCompCoding> comps;
  std::vector<XJ2kPocRecord> poc;  // progression changes; empty: `order` throughout
  bool plt = false;                // packet-length markers in the tile-part headers
  uint8_t tileParts = 0;           // kJ2kTpart* flags
  bool operator==(const XJ2kTileCoding& o) const {
    return order == o.order && layers == o.layers && mct == o.mct && sop == o.sop && eph == o.eph &&
           comps == o.comps && poc == o.poc && plt == o.plt && tileParts == o.tileParts;
  }
};

// Bytes of a marker segment's content in the source.
struct XJ2kSpan {
  uint64_t offset = 0;
  uint32_t length = 0;
};

// What the tile-part headers of one tile carry.
struct XJ2kTileInfo {
  uint32_t tileParts = 0;
  bool hasCod = false;
  XJ2kCodingStyle cod;
  std::map<uint32_t, XJ2kCodingStyle> coc;
  bool hasQcd = false;
  XJ2kQuantization qcd;
  std::map<uint32_t, XJ2kQuantization> qcc;
  std::map<uint32_t, uint8_t> rgn;  // component -> maximum shift
  std::vector<XJ2kPocRecord> poc;   // of all its tile-parts, in order
  bool hasPlt = false;
};

// One tile-part as found in the code-stream.
struct XJ2kTilePart {
  uint16_t tile = 0;
  uint8_t index = 0, count = 0;  // TPsot, TNsot
  uint64_t sot = 0;              // offset of its SOT marker
  uint64_t body = 0, end = 0;    // its packet data
  std::vector<XJ2kSpan> ppt;     // packed packet headers, in order
  std::vector<XJ2kSpan> plt;     // packet lengths, in order
};

struct XJ2kCodestreamInfo {
  XJ2kSize size;
  XJ2kCodingStyle cod;
  std::map<uint32_t, XJ2kCodingStyle> coc;
  XJ2kQuantization qcd;
  std::map<uint32_t, XJ2kQuantization> qcc;
  std::vector<XJ2kPocRecord> poc;
  std::map<uint32_t, uint8_t> rgn;         // component -> maximum shift
  std::map<uint32_t, XJ2kTileInfo> tiles;  // tiles met in the tile-part headers
  std::vector<XJ2kTilePart> parts;         // every tile-part, in code-stream order
  std::vector<XJ2kSpan> ppm;               // packed packet headers of the main header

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
  // The coding of a tile: its own COD, COC, QCD, QCC, RGN and POC segments over those
  // of the main header (tile COC over tile COD over main COC over main COD).
  XJ2kTileCoding TileCoding(uint32_t tile) const;
  // The coding that the main header alone gives.
  XJ2kTileCoding MainCoding() const { return TileCoding(0xFFFFFFFFu); }
};

// Reads the code-stream held in [begin, begin + length) of the source.
bool XJ2kReadCodestream(const XJ2kByteSource& src, uint64_t begin, uint64_t length,
                        XJ2kCodestreamInfo& info, XJ2kError& err);
