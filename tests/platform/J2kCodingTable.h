// A table of small code-streams made by opj_compress across the coding parameters
// the packet reader and writer must handle: reversible and irreversible; 1, 3 and 4
// components; 8, 12 and 16 bits; one tile, 512 x 512 tiles and tiles smaller than
// 2^levels; precincts, some smaller than the code-blocks; SOP and EPH; PLT; 1 and 12
// layers; each progression order; progression changes; several tile-parts per tile;
// the code-block modes; image and tile origins off zero; and, spliced from two
// code-streams, component-specific code-block sizes and levels.
#pragma once

#include <string>
#include <vector>

#include "J2kFixtures.h"
#include "TestTools.h"

namespace j2kfix {

struct CodingCase {
  std::string name;
  int width, height, components, bits;
  std::vector<std::string> options;
  bool lossless;  // every coding pass of every block is in the code-stream
};

inline const std::vector<CodingCase>& CodingTable() {
  static const std::vector<CodingCase> table = {
      {"rev-grey", 100, 80, 1, 8, {"-n", "5"}, true},
      {"irr-rgb", 100, 80, 3, 8, {"-I", "-r", "12"}, false},
      {"rgba", 64, 48, 4, 8, {"-n", "4"}, true},
      {"grey12", 90, 70, 1, 12, {"-n", "4"}, true},
      {"grey16-lossy", 70, 50, 1, 16, {"-n", "3", "-r", "3"}, false},
      {"tiles512", 600, 540, 3, 8, {"-t", "512,512", "-n", "6", "-I", "-r", "20"}, false},
      {"tiles-below-levels", 100, 80, 1, 8, {"-t", "40,40", "-n", "6"}, true},
      {"precincts", 100, 80, 3, 8, {"-c", "[64,64],[32,32],[16,16]", "-b", "32,32"}, true},
      {"precincts-below-blocks",
       100,
       80,
       1,
       8,
       {"-n", "4", "-c", "[32,32],[32,32],[32,32],[32,32],[32,32]", "-b", "64,64"},
       true},
      {"sop-eph", 100, 80, 3, 8, {"-SOP", "-EPH", "-r", "30,10,1"}, false},
      {"plt", 100, 80, 1, 8, {"-PLT", "-t", "64,64", "-r", "20,5"}, false},
      {"layers12-rev", 100, 80, 1, 8, {"-r", "100,80,60,50,40,30,25,20,15,10,5,1"}, false},
      {"layers12-irr",
       100,
       80,
       3,
       8,
       {"-I", "-r", "200,150,100,80,60,50,40,30,25,20,15,10"},
       false},
      {"lrcp",
       100,
       80,
       3,
       8,
       {"-p", "LRCP", "-c", "[32,32]", "-t", "64,64", "-r", "30,10,1"},
       false},
      {"rlcp",
       100,
       80,
       3,
       8,
       {"-p", "RLCP", "-c", "[32,32]", "-t", "64,64", "-r", "30,10,1"},
       false},
      {"rpcl",
       100,
       80,
       3,
       8,
       {"-p", "RPCL", "-c", "[32,32]", "-t", "64,64", "-r", "30,10,1"},
       false},
      {"pcrl",
       100,
       80,
       3,
       8,
       {"-p", "PCRL", "-c", "[32,32]", "-t", "64,64", "-r", "30,10,1"},
       false},
      {"cprl",
       100,
       80,
       3,
       8,
       {"-p", "CPRL", "-c", "[32,32]", "-t", "64,64", "-r", "30,10,1"},
       false},
      {"poc", 100, 80, 3, 8, {"-n", "4", "-POC", "T1=0,0,1,3,3,CPRL/T1=3,0,1,4,3,RLCP"}, true},
      {"tparts-r", 100, 80, 3, 8, {"-TP", "R", "-p", "RPCL", "-t", "64,64"}, true},
      {"tparts-l", 100, 80, 1, 8, {"-TP", "L", "-r", "20,5,1"}, false},
      {"tparts-c", 100, 80, 3, 8, {"-TP", "C", "-p", "CPRL"}, true},
      {"modes-all", 100, 80, 3, 8, {"-M", "63", "-r", "40,10,1"}, false},
      {"modes-bypass", 100, 80, 1, 8, {"-M", "1"}, true},
      {"modes-restart-erterm", 100, 80, 1, 8, {"-M", "20", "-I", "-r", "8"}, false},
      {"origins", 100, 80, 3, 8, {"-d", "5,3", "-T", "2,1", "-t", "32,32", "-n", "4"}, true},
      {"subsampled", 64, 64, 3, 8, {"-n", "3"}, true},
  };
  return table;
}

// The source image of a case: PGM or PPM, or planar raw samples for the 4-component
// and subsampled cases, written in `dir`; the opj_compress options it needs.
inline std::vector<std::string> WriteSource(const vtest::TempDir& dir, const CodingCase& c) {
  int maxval = (1 << c.bits) - 1;
  if (c.name == "subsampled" || c.components == 4) {
    std::string raw;
    bool sub = c.name == "subsampled";
    for (int k = 0; k < c.components; k++) {
      int w = sub && k > 0 ? c.width / 2 : c.width, h = sub && k > 0 ? c.height / 2 : c.height;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
          raw += char(((x * (3 + k) + y * (5 - k)) ^ ((x * y) >> 4)) & 0xFF);
    }
    std::string file = dir.File(c.name + ".raw");
    vtest::WriteFile(file, raw);
    std::string format = std::to_string(c.width) + "," + std::to_string(c.height) + "," +
                         std::to_string(c.components) + ",8,u";
    if (sub) format += "@1x1:2x2:2x2";
    return {"-i", file, "-F", format};
  }
  std::string s = std::string(c.components == 1 ? "P5" : "P6") + "\n" + std::to_string(c.width) +
                  " " + std::to_string(c.height) + "\n" + std::to_string(maxval) + "\n";
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++)
      for (int k = 0; k < c.components; k++) {
        int v = ((x * (3 + k) * 7 + y * (5 - k) * 3) ^ ((x * y) >> 2)) & maxval;
        if (c.bits > 8) s += char(v >> 8);
        s += char(v & 0xFF);
      }
  std::string file = dir.File(c.name + (c.components == 1 ? ".pgm" : ".ppm"));
  vtest::WriteFile(file, s);
  return {"-i", file};
}

// Encodes a case as `name` (a .j2k or .jp2 file name) in `dir`; "" on failure.
inline std::string MakeCase(const vtest::TempDir& dir, const CodingCase& c,
                            const std::string& name) {
  std::vector<std::string> argv = {"opj_compress"};
  std::vector<std::string> source = WriteSource(dir, c);
  argv.insert(argv.end(), source.begin(), source.end());
  std::string out = dir.File(name);
  argv.push_back("-o");
  argv.push_back(out);
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  return vtest::RunProgram(argv).status == 0 ? out : "";
}

// A marker segment of a single-tile code-stream's main header (marker included);
// "" when absent.
inline std::string MainSegment(const std::string& cs, uint16_t marker) {
  size_t pos = 2;
  while (pos + 4 <= cs.size() && Be16(cs, pos) != 0xFF90) {
    size_t len = Be16(cs, pos + 2);
    if (Be16(cs, pos) == marker) return cs.substr(pos, 2 + len);
    pos += 2 + len;
  }
  return "";
}

// The packet data of the only tile-part of a single-tile code-stream.
inline std::string OnlyTileBody(const std::string& cs) {
  std::vector<TilePartInfo> parts = TilePartList(cs);
  return parts.size() == 1 ? cs.substr(parts[0].body, parts[0].end - parts[0].body) : "";
}

// Two components coded with their own decomposition levels and code-block sizes: two
// one-component code-streams in CPRL order (every packet of a component together),
// joined under one SIZ with a COC and a QCC for the second component. Written as
// `name` in `dir`; "" on failure.
inline std::string SplicedComponents(const vtest::TempDir& dir, const std::string& name) {
  CodingCase a{"splice-a", 96, 72, 1, 8, {"-n", "3", "-b", "32,32", "-p", "CPRL"}, true};
  CodingCase b{"splice-b", 96, 72, 1, 8, {"-n", "5", "-b", "64,16", "-p", "CPRL", "-I"}, false};
  std::string fa = MakeCase(dir, a, "splice-a.j2k"), fb = MakeCase(dir, b, "splice-b.j2k");
  if (fa.empty() || fb.empty()) return "";
  std::string ca = vtest::ReadFile(fa), cb = vtest::ReadFile(fb);
  std::string siz = MainSegment(ca, 0xFF51), codA = MainSegment(ca, 0xFF52),
              codB = MainSegment(cb, 0xFF52), qcdA = MainSegment(ca, 0xFF5C),
              qcdB = MainSegment(cb, 0xFF5C);
  std::string bodyA = OnlyTileBody(ca), bodyB = OnlyTileBody(cb);
  if (siz.empty() || codA.empty() || codB.empty() || qcdA.empty() || qcdB.empty()) return "";
  auto be16 = [](size_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; };
  // SIZ with two components, the second described as the first.
  std::string siz2 = siz.substr(0, 2) + be16(siz.size() - 2 + 3) + siz.substr(4, 34) + be16(2) +
                     siz.substr(40, 3) + siz.substr(40, 3);
  // COC: component 1, the precinct flag of B's Scod, then B's SPcod.
  std::string cocBody = std::string(1, '\1') + char(codB[4] & 1) + codB.substr(9);
  std::string coc = "\xFF\x53" + be16(cocBody.size() + 2) + cocBody;
  std::string qccBody = std::string(1, '\1') + qcdB.substr(4);
  std::string qcc = "\xFF\x5D" + be16(qccBody.size() + 2) + qccBody;
  std::string body = bodyA + bodyB;
  uint32_t psot = uint32_t(12 + 2 + body.size());
  std::string sot = std::string("\xFF\x90", 2) + be16(10) + be16(0) + be16(psot >> 16) +
                    be16(psot & 0xFFFF) + std::string("\0\1", 2);
  std::string cs = std::string("\xFF\x4F", 2) + siz2 + codA + coc + qcdA + qcc + sot +
                   std::string("\xFF\x93", 2) + body + std::string("\xFF\xD9", 2);
  std::string out = dir.File(name);
  return vtest::WriteFile(out, cs) ? out : "";
}

// A single-tile code-stream made by opj_compress with "-EPH -PLT" rewritten with its
// packet headers packed in a PPM segment of the main header (`ppm`) or in a PPT
// segment of its tile-part header: each packet's header runs up to its EPH marker,
// its body follows. "" when the input is not of that kind.
inline std::string PackHeaders(const std::string& cs, bool ppm) {
  std::vector<TilePartInfo> parts = TilePartList(cs);
  if (parts.size() != 1 || parts[0].packets.empty()) return "";
  std::string headers, bodies;
  size_t at = parts[0].body;
  for (uint64_t len : parts[0].packets) {
    size_t eph = cs.find("\xFF\x92", at);
    if (eph == std::string::npos || eph + 2 > at + len) return "";
    headers += cs.substr(at, eph + 2 - at);
    bodies += cs.substr(eph + 2, at + len - eph - 2);
    at += len;
  }
  auto be16 = [](size_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; };
  auto be32 = [&](size_t v) { return be16(v >> 16) + be16(v & 0xFFFF); };
  size_t sot = FirstTilePart(cs);
  std::string main = cs.substr(0, sot);
  std::string packed = ppm ? "\xFF\x60" + be16(3 + 4 + headers.size()) + std::string(1, '\0') +
                                 be32(headers.size()) + headers
                           : "\xFF\x61" + be16(3 + headers.size()) + std::string(1, '\0') + headers;
  std::string tilePart = ppm ? "" : packed;
  std::string out = main + (ppm ? packed : "");
  uint32_t psot = uint32_t(12 + tilePart.size() + 2 + bodies.size());
  out += cs.substr(sot, 4) + be16(0) + be32(psot) + cs.substr(sot + 10, 2) + tilePart + "\xFF\x93" +
         bodies + "\xFF\xD9";
  return out;
}

}  // namespace j2kfix
