/*
 * Turns JP2 boxes into an XJp2Header and back into bytes. Reading goes from XJp2ReadFile over the
 * top-level boxes to ReadHeaderBox over the sub-boxes, and both levels take their steps from
 * XJp2ReadBoxHeader, whose length checks the later content reads and position sums rely on.
 * Palette, colour and resolution contents stay raw bytes, while the image header, component map
 * and channel definitions are parsed into fields. XJp2HeaderForOutput adapts a header that was
 * read to a subset of components, and XJp2HeaderBoxes serialises the result.
 */
#include "XJp2Boxes.h"

#include <map>

namespace {

// Bytes outside printable ASCII become '?', so a damaged type still gives a readable error
// message.
std::string TypeName(uint32_t type) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((type >> shift) & 0xFF);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

bool ReadContent(const XJ2kByteSource& src, const XJp2BoxHeader& box, std::vector<uint8_t>& bytes,
                 XJ2kError& err) {
  // The length has been checked against the enclosing box and the file before.
  bytes.resize(box.ContentLength());
  // An empty box succeeds without a read; the callers that need a minimum size check it
  // themselves.
  if (!bytes.empty() && !src.ReadAt(box.ContentOffset(), bytes.data(), bytes.size()))
    return err.Set("Unable to read the \"" + TypeName(box.type) + "\" box.", kJp2ErrorLeadIn);
  return true;
}

// Big-endian, with no bounds check: the caller must have made sure that b holds at + 2 bytes, or
// at + 4 for U32.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t((b[at] << 8) | b[at + 1]);
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}

void PutU16(std::string& s, uint32_t v) {
  s += char((v >> 8) & 0xFF);
  s += char(v & 0xFF);
}
void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v >> 16);
  PutU16(s, v & 0xFFFF);
}

std::string Box(uint32_t type, const std::string& content) {
  return XJp2BoxHeaderBytes(type, content.size()) + content;
}
std::string Box(uint32_t type, const std::vector<uint8_t>& content) {
  return Box(type, std::string(content.begin(), content.end()));
}

bool ReadImageHeader(const std::vector<uint8_t>& b, XJp2ImageHeader& h, XJ2kError& err) {
  // Two 4-byte sizes, a 2-byte component count and four single bytes make 14. The exact match
  // makes the fixed offsets below valid.
  if (b.size() != 14)
    return err.Set("The image header box has an invalid length.", kJp2ErrorLeadIn);
  h.height = U32(b, 0);
  h.width = U32(b, 4);
  h.components = U16(b, 8);
  h.bpc = b[10];
  h.compression = b[11];
  h.unknownColour = b[12];
  h.ipr = b[13];
  if (h.height == 0 || h.width == 0 || h.components == 0)
    return err.Set("The image header box describes an empty image.", kJp2ErrorLeadIn);
  return true;
}

// Checks the layout only; the bytes stay as they are. After the 3 fixed bytes come one depth byte
// per column and then the entries, row by row.
bool CheckPalette(const std::vector<uint8_t>& b, XJ2kError& err) {
  if (b.size() < 3) return err.Set("The palette box is too short.", kJp2ErrorLeadIn);
  uint32_t entries = U16(b, 0), columns = b[2];
  if (entries == 0 || entries > 1024 || columns == 0)
    return err.Set("The palette box gives an invalid palette size.", kJp2ErrorLeadIn);
  // The depth bytes must be present before the loop reads them.
  if (b.size() < 3 + size_t(columns))
    return err.Set("The palette box is too short.", kJp2ErrorLeadIn);
  uint64_t rowBytes = 0;
  for (uint32_t i = 0; i < columns; i++) {
    // The low seven bits hold the depth minus one and the top bit is masked off: 0x87 gives 8
    // bits. Each value takes whole bytes, so a 12-bit column adds 2 to the row.
    uint32_t depth = (b[3 + i] & 0x7Fu) + 1u;
    if (depth > 38) return err.Set("The palette box gives an invalid bit depth.", kJp2ErrorLeadIn);
    rowBytes += (depth + 7) / 8;
  }
  // With 256 entries and three 8-bit columns the box must hold 3 + 3 + 3 * 256 = 774 bytes.
  if (b.size() != 3 + size_t(columns) + rowBytes * entries)
    return err.Set("The palette box has an invalid length.", kJp2ErrorLeadIn);
  return true;
}

// Walks the sub-boxes in whatever order they come, so checks that involve two boxes wait until the
// loop has ended.
bool ReadHeaderBox(const XJ2kByteSource& src, const XJp2BoxHeader& jp2h, XJp2Header& h,
                   XJ2kError& err) {
  uint64_t pos = jp2h.ContentOffset(), end = jp2h.offset + jp2h.length;
  bool haveIhdr = false;
  std::vector<uint8_t> b;
  while (pos < end) {
    XJp2BoxHeader box;
    if (!XJp2ReadBoxHeader(src, pos, end, box, err)) return false;
    switch (box.type) {
      case kJp2ImageHeader:
        if (!ReadContent(src, box, b, err) || !ReadImageHeader(b, h.ihdr, err)) return false;
        haveIhdr = true;
        break;
      case kJp2BitDepths:
        if (!ReadContent(src, box, h.bitDepths, err)) return false;
        break;
      case kJp2Colour:
        // The first colour box wins and later ones are skipped unread. For the other kinds handled
        // here, a repeated box replaces the earlier one.
        if (!h.hasColour) {
          if (!ReadContent(src, box, h.colour, err)) return false;
          if (h.colour.size() < 3) return err.Set("The colour box is too short.", kJp2ErrorLeadIn);
          h.hasColour = true;
        }
        break;
      case kJp2Palette:
        if (!ReadContent(src, box, h.palette, err) || !CheckPalette(h.palette, err)) return false;
        h.hasPalette = true;
        break;
      case kJp2ComponentMap:
        if (!ReadContent(src, box, b, err)) return false;
        if (b.size() % 4 != 0)
          return err.Set("The component mapping box has an invalid length.", kJp2ErrorLeadIn);
        h.componentMap.clear();
        for (size_t i = 0; i < b.size(); i += 4)
          h.componentMap.push_back({U16(b, i), b[i + 2], b[i + 3]});
        h.hasComponentMap = true;
        break;
      case kJp2ChannelDefs: {
        if (!ReadContent(src, box, b, err)) return false;
        // The size test comes first because U16 needs two bytes. Each definition takes 6 bytes, so
        // a count of 3 requires 20.
        if (b.size() < 2 || b.size() != 2 + 6 * size_t(U16(b, 0)))
          return err.Set("The channel definition box has an invalid length.", kJp2ErrorLeadIn);
        h.channelDefs.clear();
        for (size_t i = 2; i < b.size(); i += 6)
          h.channelDefs.push_back({U16(b, i), U16(b, i + 2), U16(b, i + 4)});
        h.hasChannelDefs = true;
        break;
      }
      case kJp2Resolution:
        if (!ReadContent(src, box, h.resolution, err)) return false;
        h.hasResolution = true;
        break;
      default:
        break;
    }
    // Unknown boxes are stepped over here as well. An accepted length is at least its 8 or 16
    // header bytes, so pos moves forward each time and the loop ends.
    pos = box.offset + box.length;
  }
  if (!haveIhdr) return err.Set("The JP2 header box holds no image header box.", kJp2ErrorLeadIn);
  // A bpc of 255 moves the depths into their own box, which must then hold one byte per component;
  // a missing box leaves the vector empty and fails here.
  if (h.ihdr.bpc == 255 && h.bitDepths.size() != h.ihdr.components)
    return err.Set("The bits-per-component box does not match the image header.", kJp2ErrorLeadIn);
  return true;
}

}  // namespace

bool XJp2ReadBoxHeader(const XJ2kByteSource& src, uint64_t offset, uint64_t end, XJp2BoxHeader& box,
                       XJ2kError& err) {
  box = XJp2BoxHeader();
  box.offset = offset;
  uint32_t lbox = 0;
  if (end > src.Size()) end = src.Size();
  // offset > end is tested before the subtraction, which is unsigned and would otherwise wrap to a
  // huge remainder.
  if (offset > end || end - offset < 8 || !src.ReadU32(offset, lbox) ||
      !src.ReadU32(offset + 4, box.type))
    return err.Set("A box header runs past the end of its enclosing box or of the file.",
                   kJp2ErrorLeadIn);
  box.headerLength = 8;
  // A 32-bit length of 1 means that the real length follows the type as 64 bits, making the header
  // 16 bytes.
  if (lbox == 1) {
    if (end - offset < 16 || !src.ReadU64(offset + 8, box.length))
      return err.Set("A box header runs past the end of its enclosing box or of the file.",
                     kJp2ErrorLeadIn);
    box.headerLength = 16;
    // The length counts the header itself, so a smaller one would make ContentLength() wrap below
    // zero.
    if (box.length < 16)
      return err.Set("The \"" + TypeName(box.type) + "\" box has an invalid length.",
                     kJp2ErrorLeadIn);
  } else if (lbox == 0) {
    box.length = end - offset;
  } else {
    if (lbox < 8)
      return err.Set("The \"" + TypeName(box.type) + "\" box has an invalid length.",
                     kJp2ErrorLeadIn);
    box.length = lbox;
  }
  // Comparing with the bytes left, not adding the length to offset, keeps a huge 64-bit length
  // from overflowing. Once this passes, offset + length stays within end.
  if (box.length > end - offset)
    return err.Set("The \"" + TypeName(box.type) +
                       "\" box runs past the end of its enclosing box or of the file.",
                   kJp2ErrorLeadIn);
  return true;
}

bool XJp2HasSignature(const XJ2kByteSource& src) {
  XJp2BoxHeader box;
  XJ2kError err;
  // The error stays local, so an unreadable header simply answers false.
  return XJp2ReadBoxHeader(src, 0, src.Size(), box, err) && box.type == kJp2Signature;
}

bool XJp2ReadFile(const XJ2kByteSource& src, XJp2Header& h, XJ2kError& err) {
  h = XJp2Header();
  uint64_t size = src.Size(), pos = 0;
  XJp2BoxHeader box;
  if (!XJp2ReadBoxHeader(src, 0, size, box, err) || box.type != kJp2Signature)
    return err.Set("The file does not begin with a JP2 signature box.", kJp2ErrorLeadIn);
  uint32_t signature = 0;
  if (box.ContentLength() != 4 || !src.ReadU32(box.ContentOffset(), signature) ||
      signature != 0x0D0A870A)
    return err.Set("The JP2 signature box is malformed.", kJp2ErrorLeadIn);
  // The signature box starts at 0, so its length is also the position of the next box.
  pos = box.length;
  bool haveHeader = false, haveCodestream = false;
  // The two boxes may come in either order, and the walk stops once both are found, so damage
  // after them goes unnoticed. A second box of either kind met before that is skipped.
  while (pos < size && !(haveHeader && haveCodestream)) {
    if (!XJp2ReadBoxHeader(src, pos, size, box, err)) return false;
    if (box.type == kJp2Header && !haveHeader) {
      if (!ReadHeaderBox(src, box, h, err)) return false;
      haveHeader = true;
    } else if (box.type == kJp2Codestream && !haveCodestream) {
      h.codestreamOffset = box.ContentOffset();
      h.codestreamLength = box.ContentLength();
      haveCodestream = true;
    }
    pos = box.offset + box.length;
  }
  if (!haveHeader) return err.Set("The JP2 file holds no JP2 header box.", kJp2ErrorLeadIn);
  if (!haveCodestream)
    return err.Set("The JP2 file holds no contiguous code-stream box.", kJp2ErrorLeadIn);
  return true;
}

// The code-stream offset and length stay 0 in the result, since they describe the input file.
XJp2Header XJp2HeaderForOutput(const XJp2Header& in, uint32_t first, uint32_t count,
                               const XJ2kSize& out) {
  XJp2Header h;
  h.ihdr = in.ihdr;
  h.ihdr.height = out.y1 - out.y0;
  h.ihdr.width = out.x1 - out.x0;
  h.ihdr.components = uint16_t(out.comps.size());
  h.ihdr.compression = 7;
  bool same = true;
  std::vector<uint8_t> depths;
  for (const auto& c : out.comps) {
    // Precision minus one with the sign in bit 7: signed 12-bit gives 11 | 0x80 = 0x8B. Equal
    // bytes mean equal precision and sign.
    depths.push_back(uint8_t((c.precision - 1) | (c.isSigned ? 0x80 : 0)));
    if (depths.back() != depths.front()) same = false;
  }
  // One shared depth goes into bpc. Otherwise 255 points to the per-component list, the pairing
  // that ReadHeaderBox checks.
  if (same && !depths.empty()) {
    h.ihdr.bpc = depths.front();
  } else {
    h.ihdr.bpc = 255;
    h.bitDepths = depths;
  }
  h.colour = in.colour;
  h.hasColour = in.hasColour;
  h.resolution = in.resolution;
  h.hasResolution = in.hasResolution;

  // The order of the tests matters: c - first is unsigned and would wrap for a c below first.
  auto kept = [&](uint32_t c) { return c >= first && c - first < count; };
  // Channel numbers of the input that survive, with their new numbers.
  std::map<uint32_t, uint16_t> channels;
  // With a component map, a channel is an index into that map, not a component number. Keeping
  // components 1 and 2 of a map listing 0, 1, 2 turns channels 1 and 2 into 0 and 1.
  if (in.hasComponentMap) {
    bool usesPalette = false;
    for (size_t i = 0; i < in.componentMap.size(); i++) {
      XJp2ComponentMapping m = in.componentMap[i];
      if (!kept(m.component)) continue;
      m.component = uint16_t(m.component - first);
      channels[uint32_t(i)] = uint16_t(h.componentMap.size());
      h.componentMap.push_back(m);
      if (m.type == 1) usesPalette = true;
    }
    h.hasComponentMap = !h.componentMap.empty();
    h.hasPalette = in.hasPalette && usesPalette;
    // The palette is copied whole, so the column numbers in the kept mappings still hold.
    if (h.hasPalette) h.palette = in.palette;
  } else {
    for (uint32_t c = first; c < first + count; c++) channels[c] = uint16_t(c - first);
    // A palette without its mapping cannot be used; it is left out.
  }
  if (in.hasChannelDefs) {
    for (XJp2ChannelDef d : in.channelDefs) {
      auto it = channels.find(d.channel);
      // A definition whose channel was dropped goes too; the others get the new number and keep
      // type and assoc.
      if (it == channels.end()) continue;
      d.channel = it->second;
      h.channelDefs.push_back(d);
    }
    h.hasChannelDefs = !h.channelDefs.empty();
  }
  return h;
}

std::string XJp2BoxHeaderBytes(uint32_t type, uint64_t contentLength) {
  std::string s;
  // The 8 header bytes count towards the length. Content of 0xFFFFFFF7 bytes is the largest that
  // fits; one byte more gives a total of 0x100000008, written as the words 1 and 8 after the type.
  if (contentLength + 8 <= 0xFFFFFFFFull) {
    PutU32(s, uint32_t(contentLength + 8));
    PutU32(s, type);
  } else {
    uint64_t total = contentLength + 16;
    PutU32(s, 1);
    PutU32(s, type);
    PutU32(s, uint32_t(total >> 32));
    PutU32(s, uint32_t(total & 0xFFFFFFFFu));
  }
  return s;
}

// The has flags decide which optional boxes are written, so a filled vector with its flag unset is
// left out. The code-stream box is not part of the result.
std::string XJp2HeaderBoxes(const XJp2Header& h) {
  std::string signature;
  PutU32(signature, 0x0D0A870A);
  std::string fileType;
  PutU32(fileType, 0x6A703220);  // brand "jp2 "
  PutU32(fileType, 0);           // minor version
  PutU32(fileType, 0x6A703220);  // compatible with "jp2 "

  std::string ihdr;
  PutU32(ihdr, h.ihdr.height);
  PutU32(ihdr, h.ihdr.width);
  PutU16(ihdr, h.ihdr.components);
  ihdr += char(h.ihdr.bpc);
  ihdr += char(h.ihdr.compression);
  ihdr += char(h.ihdr.unknownColour);
  ihdr += char(h.ihdr.ipr);
  std::string header = Box(kJp2ImageHeader, ihdr);
  // Tied to bpc rather than to a flag, so bitDepths must be filled whenever bpc is 255.
  if (h.ihdr.bpc == 255) header += Box(kJp2BitDepths, h.bitDepths);
  if (h.hasColour) header += Box(kJp2Colour, h.colour);
  if (h.hasPalette) header += Box(kJp2Palette, h.palette);
  if (h.hasComponentMap) {
    std::string cmap;
    for (const auto& m : h.componentMap) {
      PutU16(cmap, m.component);
      cmap += char(m.type);
      cmap += char(m.column);
    }
    header += Box(kJp2ComponentMap, cmap);
  }
  if (h.hasChannelDefs) {
    std::string cdef;
    PutU16(cdef, uint32_t(h.channelDefs.size()));
    for (const auto& d : h.channelDefs) {
      PutU16(cdef, d.channel);
      PutU16(cdef, d.type);
      PutU16(cdef, d.assoc);
    }
    header += Box(kJp2ChannelDefs, cdef);
  }
  if (h.hasResolution) header += Box(kJp2Resolution, h.resolution);
  // The signature must come first, as XJp2ReadFile accepts it only at position 0. The header box
  // is wrapped last because its length covers all the sub-boxes.
  return Box(kJp2Signature, signature) + Box(kJp2FileType, fileType) + Box(kJp2Header, header);
}
