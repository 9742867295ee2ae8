// Small JPEG 2000 fixtures made by OpenJPEG's own tools (opj_compress), read back by
// opj_dump and opj_decompress, and an independent walk over boxes and tile-parts, for
// the tests of the JPEG 2000 layer and of the transcoder.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestTools.h"

namespace j2kfix {

// A binary PGM (1 component) or PPM (3 components) of 8-bit samples with a pattern
// that compresses neither to nothing nor to noise.
inline std::string Pnm(int width, int height, int components, int seed = 0) {
  std::string s = std::string(components == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                  std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      for (int c = 0; c < components; c++)
        s += char(((x * (3 + c) + y * (5 - c) + seed) ^ ((x * y) >> 4)) & 0xFF);
  return s;
}

// A PPM (3 components) or PGM of a smooth picture, as photographs are: waves of a few
// scales, no noise.
inline std::string SmoothPnm(int width, int height, int components) {
  std::string s = std::string(components == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                  std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      for (int c = 0; c < components; c++)
        s += char(int(128 + 60 * std::sin(x / 13.0 + c) * std::cos(y / 9.0) +
                      20 * std::sin((x + y) / 5.0)) &
                  0xFF);
  return s;
}

// A binary PGM of 12-bit samples (16-bit big-endian words, maximum 4095).
inline std::string Pgm12(int width, int height) {
  std::string s = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n4095\n";
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      int v = (x * 37 + y * 11 + ((x * y) >> 2)) & 0xFFF;
      s += char(v >> 8);
      s += char(v & 0xFF);
    }
  return s;
}

// A decoded PNM: size, components and 8-bit samples (16-bit ones keep their high
// byte first, two bytes a sample).
struct Image {
  int width = 0, height = 0, components = 0, maxval = 0;
  std::string samples;
};
inline bool ReadPnm(const std::string& bytes, Image& img) {
  size_t pos = 0;
  auto token = [&]() {
    for (;;) {
      while (pos < bytes.size() && isspace(uint8_t(bytes[pos]))) pos++;
      if (pos < bytes.size() && bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') pos++;
        continue;
      }
      break;
    }
    size_t start = pos;
    while (pos < bytes.size() && !isspace(uint8_t(bytes[pos]))) pos++;
    return bytes.substr(start, pos - start);
  };
  std::string magic = token();
  if (magic != "P5" && magic != "P6") return false;
  img.components = magic == "P5" ? 1 : 3;
  img.width = std::atoi(token().c_str());
  img.height = std::atoi(token().c_str());
  img.maxval = std::atoi(token().c_str());
  pos++;
  img.samples = bytes.substr(pos);
  size_t expected = size_t(img.width) * img.height * img.components * (img.maxval > 255 ? 2 : 1);
  return img.width > 0 && img.height > 0 && img.samples.size() == expected;
}

// Writes the image and encodes it with opj_compress and the extra arguments; the
// path of the result, "" on failure.
inline std::string Make(const vtest::TempDir& dir, const std::string& name, int width, int height,
                        int components, const std::vector<std::string>& extra = {}) {
  std::string pnm = dir.File(name + (components == 1 ? ".src.pgm" : ".src.ppm"));
  if (!vtest::WriteFile(pnm, Pnm(width, height, components))) return "";
  std::string out = dir.File(name);
  std::vector<std::string> argv = {"opj_compress", "-i", pnm, "-o", out};
  argv.insert(argv.end(), extra.begin(), extra.end());
  vtest::ProgramResult r = vtest::RunProgram(argv);
  return r.status == 0 ? out : "";
}

// Encodes PNM bytes with opj_compress and the extra arguments; "" on failure.
inline std::string MakeFrom(const vtest::TempDir& dir, const std::string& name,
                            const std::string& pnm, const std::vector<std::string>& extra = {}) {
  std::string source = dir.File(name + (pnm[1] == '5' ? ".src.pgm" : ".src.ppm"));
  if (!vtest::WriteFile(source, pnm)) return "";
  std::string out = dir.File(name);
  std::vector<std::string> argv = {"opj_compress", "-i", source, "-o", out};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return vtest::RunProgram(argv).status == 0 ? out : "";
}

inline std::string Dump(const std::string& file) {
  return vtest::RunProgram({"opj_dump", "-i", file}).out;
}

// Decodes a file to a PNM; true on success.
inline bool Decode(const std::string& file, const std::string& pnm,
                   const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv = {"opj_decompress", "-i", file, "-o", pnm};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return vtest::RunProgram(argv).status == 0;
}

// The integer (decimal or 0x hexadecimal) right after the first `prefix` in a dump;
// -1 when the prefix is not found.
inline long DumpAfter(const std::string& dump, const std::string& prefix) {
  size_t at = dump.find(prefix);
  if (at == std::string::npos) return -1;
  return std::strtol(dump.c_str() + at + prefix.size(), nullptr, 0);
}
inline long DumpValue(const std::string& dump, const std::string& key) {
  return DumpAfter(dump, key + "=");
}

inline uint32_t Be32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
}
inline uint16_t Be16(const std::string& b, size_t at) {
  return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

struct Box {
  std::string type;
  size_t offset = 0, length = 0, header = 8;
  std::string Content(const std::string& file) const {
    return file.substr(offset + header, length - header);
  }
};

// Boxes in [begin, end) of a file, plain 32-bit lengths and XLBox; stops at damage.
inline std::vector<Box> Boxes(const std::string& b, size_t begin = 0,
                              size_t end = std::string::npos) {
  std::vector<Box> boxes;
  if (end > b.size()) end = b.size();
  size_t pos = begin;
  while (pos + 8 <= end) {
    Box box;
    box.offset = pos;
    box.type = b.substr(pos + 4, 4);
    uint64_t len = Be32(b, pos);
    if (len == 1) {
      if (pos + 16 > end) break;
      len = (uint64_t(Be32(b, pos + 8)) << 32) | Be32(b, pos + 12);
      box.header = 16;
    } else if (len == 0) {
      len = end - pos;
    }
    if (len < box.header || pos + len > end) break;
    box.length = size_t(len);
    boxes.push_back(box);
    pos += box.length;
  }
  return boxes;
}

inline std::string BoxBytes(const std::string& type, const std::string& content) {
  uint32_t len = uint32_t(content.size() + 8);
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char((len >> shift) & 0xFF);
  return s + type + content;
}

// Tile-parts of a raw code-stream, found by following the SOT lengths; PLT segments
// in their headers are counted too.
struct TileParts {
  int count = 0;
  int plt = 0;
  bool eoc = false;
};
// Offset of the first SOT marker, found by following the main header's segments.
inline size_t FirstTilePart(const std::string& cs) {
  size_t pos = 2;  // after SOC
  while (pos + 4 <= cs.size() && Be16(cs, pos) != 0xFF90 && Be16(cs, pos) != 0xFFD9)
    pos += 2 + Be16(cs, pos + 2);
  return pos;
}
inline TileParts WalkTileParts(const std::string& cs) {
  TileParts t;
  size_t pos = FirstTilePart(cs);
  while (pos + 12 <= cs.size() && Be16(cs, pos) == 0xFF90) {
    uint32_t psot = Be32(cs, pos + 6);
    t.count++;
    size_t p = pos + 12;
    while (p + 4 <= cs.size() && Be16(cs, p) != 0xFF93) {
      if (Be16(cs, p) == 0xFF58) t.plt++;
      p += 2 + Be16(cs, p + 2);
    }
    if (psot == 0) return t;
    pos += psot;
  }
  t.eoc = pos + 2 <= cs.size() && Be16(cs, pos) == 0xFFD9;
  return t;
}

// Each tile-part of a raw code-stream with what its header holds.
struct TilePartInfo {
  uint16_t tile = 0;
  int plt = 0;
  bool poc = false;
  std::vector<uint64_t> packets;  // lengths from its PLT segments
  size_t body = 0, end = 0;       // its packet data
};
inline std::vector<TilePartInfo> TilePartList(const std::string& cs) {
  std::vector<TilePartInfo> list;
  size_t pos = FirstTilePart(cs);
  while (pos + 12 <= cs.size() && Be16(cs, pos) == 0xFF90) {
    TilePartInfo t;
    t.tile = Be16(cs, pos + 4);
    uint32_t psot = Be32(cs, pos + 6);
    t.end = psot ? pos + psot : cs.size() - 2;
    size_t p = pos + 12;
    while (p + 4 <= cs.size() && Be16(cs, p) != 0xFF93) {
      uint16_t marker = Be16(cs, p), len = Be16(cs, p + 2);
      if (marker == 0xFF5F) t.poc = true;
      if (marker == 0xFF58) {
        t.plt++;
        uint64_t v = 0;
        for (size_t i = p + 5; i < p + 2 + len; i++) {
          v = (v << 7) | (uint8_t(cs[i]) & 0x7F);
          if (!(uint8_t(cs[i]) & 0x80)) {
            t.packets.push_back(v);
            v = 0;
          }
        }
      }
      p += 2 + len;
    }
    t.body = p + 2;
    list.push_back(t);
    if (!psot) break;
    pos += psot;
  }
  return list;
}

// The raw code-stream of a file: the content of its first jp2c box, or the file.
inline std::string Codestream(const std::string& file) {
  if (file.size() >= 8 && file.substr(4, 4) == "jP  ")
    for (const Box& b : Boxes(file))
      if (b.type == "jp2c") return b.Content(file);
  return file;
}

}  // namespace j2kfix
