// The JP2 box reader and writer. The reader walks the top-level boxes (long XLBox
// lengths and boxes that run to the end of the file included), checking each length
// against its enclosing box and the file size, and gives the JP2 header (image
// header, bit depths, palette with its component mapping, channel definitions,
// colour description, resolution) and the byte range of the first contiguous
// code-stream box. The writer produces the signature, file-type and header boxes of
// an output file, and box headers whose length is written once it is known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XJ2kByteSource.h"
#include "XJ2kCodestream.h"
#include "XJ2kMessage.h"

enum : uint32_t {
  kJp2Signature = 0x6A502020,     // "jP  "
  kJp2FileType = 0x66747970,      // "ftyp"
  kJp2Header = 0x6A703268,        // "jp2h"
  kJp2ImageHeader = 0x69686472,   // "ihdr"
  kJp2BitDepths = 0x62706363,     // "bpcc"
  kJp2Colour = 0x636F6C72,        // "colr"
  kJp2Palette = 0x70636C72,       // "pclr"
  kJp2ComponentMap = 0x636D6170,  // "cmap"
  kJp2ChannelDefs = 0x63646566,   // "cdef"
  kJp2Resolution = 0x72657320,    // "res "
  kJp2Codestream = 0x6A703263     // "jp2c"
};

struct XJp2BoxHeader {
  uint32_t type = 0;
  uint64_t offset = 0;        // of the box in the file
  uint64_t headerLength = 0;  // 8, or 16 with an XLBox
  uint64_t length = 0;        // whole box, resolved when it runs to the end
  uint64_t ContentOffset() const { return offset + headerLength; }
  uint64_t ContentLength() const { return length - headerLength; }
};

// Reads the header of the box at `offset`, which must lie within [offset, end); a
// box of length 0 runs to `end`.
bool XJp2ReadBoxHeader(const XJ2kByteSource& src, uint64_t offset, uint64_t end, XJp2BoxHeader& box,
                       XJ2kError& err);

struct XJp2ImageHeader {
  uint32_t height = 0, width = 0;
  uint16_t components = 0;
  uint8_t bpc = 7;  // bits per component - 1, bit 7 the sign; 255 when they differ
  uint8_t compression = 7;
  uint8_t unknownColour = 0;
  uint8_t ipr = 0;
};

struct XJp2ComponentMapping {
  uint16_t component = 0;
  uint8_t type = 0;  // 0 direct use, 1 palette column
  uint8_t column = 0;
};

struct XJp2ChannelDef {
  uint16_t channel = 0, type = 0, assoc = 0;
};

struct XJp2Header {
  XJp2ImageHeader ihdr;
  std::vector<uint8_t> bitDepths;  // bpcc content, one byte per component
  std::vector<uint8_t> colour;     // content of the first colr box
  bool hasColour = false;
  std::vector<uint8_t> palette;  // pclr content
  bool hasPalette = false;
  std::vector<XJp2ComponentMapping> componentMap;
  bool hasComponentMap = false;
  std::vector<XJp2ChannelDef> channelDefs;
  bool hasChannelDefs = false;
  std::vector<uint8_t> resolution;  // res content (its resc and resd boxes)
  bool hasResolution = false;

  uint64_t codestreamOffset = 0, codestreamLength = 0;  // content of the first jp2c
};

// True when the first box of the source can be read and is the JP2 signature box.
bool XJp2HasSignature(const XJ2kByteSource& src);

// Reads the JP2 header and finds the first contiguous code-stream box.
bool XJp2ReadFile(const XJ2kByteSource& src, XJp2Header& header, XJ2kError& err);

// The header that describes an output code-stream made of the input components
// [first, first + count) with the output size: image header and bit depths follow
// the output, the component mapping, channel definitions and palette keep only the
// entries of the kept components, colour and resolution are copied.
XJp2Header XJp2HeaderForOutput(const XJp2Header& in, uint32_t first, uint32_t count,
                               const XJ2kSize& out);

// Bytes of a box header for `contentLength` bytes of content (an XLBox when needed).
std::string XJp2BoxHeaderBytes(uint32_t type, uint64_t contentLength);
// Signature, file-type and header boxes of a JP2 file.
std::string XJp2HeaderBoxes(const XJp2Header& header);
