// Code-stream parameters in the command line's syntax, `Name[:Tn]=value`, and the
// parameter set of an output code-stream: copied from an input code-stream, changed
// by assignments, checked, and written back as text one parameter per line.
//
// Values: yes/no, integers, comma-separated lists of them, `{a,b}` pair lists, the
// progression orders LRCP, RLCP, RPCL, PCRL and CPRL, the tile-part division flags
// R, L and C, and the code-block mode flags BYPASS, RESET, RESTART, CAUSAL, ERTERM
// and SEGMARK joined by "|".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "XJ2kCodestream.h"
#include "XJ2kMessage.h"

struct XJ2kAssignment {
  std::string name;
  int tile = -1;  // -1: main header
  std::string value;
};

// Splits an assignment; false when the argument holds no "=" or its tile form is
// malformed.
bool XJ2kParseAssignment(const std::string& arg, XJ2kAssignment& a);

bool XJ2kParseYesNo(const std::string& v, bool& out);
bool XJ2kParseYesNoList(const std::string& v, std::vector<bool>& out);
bool XJ2kParseInt(const std::string& v, int64_t& out);
bool XJ2kParseIntList(const std::string& v, std::vector<int64_t>& out);
// `{a,b},{c,d}`
bool XJ2kParsePairList(const std::string& v, std::vector<std::pair<int64_t, int64_t>>& out);
// `{f1,f2,...},{...}`: records of words
bool XJ2kParseRecords(const std::string& v, std::vector<std::vector<std::string>>& out);
// Progression order name -> 0..4
bool XJ2kParseOrder(const std::string& v, uint8_t& out);
// Code-block mode flags -> bits (1 BYPASS, 2 RESET, 4 RESTART, 8 CAUSAL, 16 ERTERM, 32 SEGMARK);
// "0" for none
bool XJ2kParseModes(const std::string& v, uint8_t& out);

std::string XJ2kOrderName(uint8_t order);
std::string XJ2kModesText(uint8_t modes);

// Quarter turns as geometry flags: the samples are transposed, then flipped top to
// bottom, then flipped left to right.
struct XJ2kTurn {
  bool transpose = false, vflip = false, hflip = false;
  bool Any() const { return transpose || vflip || hflip; }
};

// Where an offered assignment would go.
enum class XJ2kScope { kSize, kMain, kTile };
enum class XJ2kOffer { kNotMine, kAccepted, kRefused };

// Parameters of an output code-stream.
struct XJ2kCodingParams {
  XJ2kSize size;
  int profile = 2;  // 0 profile 0, 1 profile 1, 2 unrestricted
  uint8_t order = 0;
  uint32_t layers = 1;
  bool mct = false;
  uint32_t levels = 5;
  uint32_t cblkHeight = 64, cblkWidth = 64;
  uint8_t modes = 0;
  bool reversible = true;
  bool usePrecincts = false;
  // {height, width} from the highest resolution level down; the last repeats.
  std::vector<std::pair<uint32_t, uint32_t>> precincts;
  bool sop = false, eph = false;
  uint32_t guardBits = 2;
  std::vector<XJ2kPocRecord> poc;
  std::map<uint32_t, std::vector<XJ2kPocRecord>> tilePoc;
  bool plt = false, tlm = false;
  char tileParts = 0;  // 0 none, 'R', 'L' or 'C'

  // Copies the parameters of an input code-stream whose components
  // [skip, skip + count) are kept (count 0: all that follow), whose `discard`
  // highest resolution levels are dropped, and which is turned. A transpose swaps
  // the sizes, offsets, subsampling factors and code-block dimensions; a flip places
  // the image so that the output's tiles, with origin 0, are the input's tiles
  // turned, each output tile being one input tile.
  bool CopyFrom(const XJ2kCodestreamInfo& in, uint32_t skip, uint32_t count, uint32_t discard,
                XJ2kError& err, XJ2kTurn turn = XJ2kTurn());

  // Offers an assignment for the size parameters, the main header or one tile.
  XJ2kOffer Offer(const std::string& arg, XJ2kScope scope, uint32_t tile, XJ2kError& err);

  // Completes derived values and checks the set against the input it was copied
  // from: the transcoder cannot change sample precision or signedness, nor the
  // partition of the subbands into code-blocks.
  bool Finalize(const XJ2kCodestreamInfo& in, uint32_t skip, XJ2kError& err);

  // Precinct exponents {PPx, PPy} of resolution r (0 the lowest).
  std::pair<uint32_t, uint32_t> PrecinctExponents(uint32_t r) const;
  // The input tile that becomes output tile `tile`.
  uint32_t InputTile(uint32_t tile) const;
  const XJ2kTurn& Turn() const { return turn_; }

  // Number of code-blocks in the code-stream these parameters describe.
  uint64_t CodeBlockCount() const;
  // Progression changes that apply to a tile.
  const std::vector<XJ2kPocRecord>& PocOf(uint32_t tile) const;

  // The parameters as text, one `Name=value` per line: the main header, then
  // `Name:Tn=value` lines for tiles that differ.
  std::vector<std::string> RecordLines() const;

 private:
  bool Apply(const XJ2kAssignment& a, const std::string& arg, XJ2kError& err);
  bool CheckPartition(const XJ2kCodestreamInfo& in, uint32_t skip, XJ2kError& err) const;
  XJ2kTurn turn_;
  uint32_t inputAcross_ = 1, inputDown_ = 1, discard_ = 0;
  std::vector<bool> signedList_;
  std::vector<int64_t> precisionList_;
  bool precinctsAssigned_ = false, usePrecinctsAssigned_ = false;
};
