// The command line of Quenda, the program's JPEG 2000 encoder: after the caller word,
//   -i <TIFF>  -o <JP2>  [-rate <bits a pixel, all bands together> | -rate -]
//   [-jp2_box <file>]  [-flush_period <lines>]  [Name=value ...]
// with the code-stream parameters Creversible, Clevels, Cblk, Stiles, Corder, Clayers,
// Cprecincts, Cuse_precincts, Cuse_sop, Cuse_eph, Cmodes, ORGgen_plt and ORGtparts in
// the transcoder's syntax. "-rate -" or no "-rate" puts every coding pass in the last
// layer. The flush period is accepted and has no effect: each tile is written as soon
// as it is coded.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// How the code-stream is coded.
struct XQuendaCoding {
  bool reversible = false;  // 5/3 wavelet, else 9/7
  uint32_t levels = 5;      // wavelet levels asked (lowered to what the tiles allow)
  uint32_t cblkWidth = 64, cblkHeight = 64;
  uint32_t tileWidth = 4096, tileHeight = 4096;
  uint8_t order = 0;  // 0 LRCP, 1 RLCP, 2 RPCL, 3 PCRL, 4 CPRL
  uint32_t layers = 1;
  // {height, width} from the highest resolution down, the last serving the lower ones.
  std::vector<std::pair<uint32_t, uint32_t>> precincts;
  bool usePrecincts = false;
  bool sop = false, eph = false;
  uint8_t modes = 0;   // code-block mode flags
  bool plt = false;    // packet-length markers
  char tileParts = 0;  // 0 one per tile, 'R', 'L' or 'C'
};

struct XQuendaSettings {
  std::string input;
  std::string output;
  std::string boxFile;  // empty: no extra box
  double rate = 0.;     // bits a pixel over all bands; 0: every coding pass
  XQuendaCoding coding;
};

// Reads the arguments that follow the caller word; false with the reason for a usage
// error (an unknown or repeated switch, a switch without its value, a malformed value,
// a missing input or output).
bool XQuendaReadArgs(const std::vector<std::string>& args, XQuendaSettings& settings,
                     std::string& error);
