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
#include "XJ2kGeometry.h"
#include "XJ2kMessage.h"

struct XJ2kAssignment {
  std::string name;
  int tile = -1;  // -1: every tile
  int comp = -1;  // -1: every component
  std::string value;
};

// Splits an assignment, `Name=value`, `Name:Tn=value`, `Name:Cm=value` or
// `Name:TnCm=value`; false when the argument holds no "=" or its tile or component
// form is malformed.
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

// Parameters of an output code-stream: the size parameters, the main header's coding
// and every tile's own, copied from an input code-stream (tile by tile and component
// by component) and changed only by the assignments.
struct XJ2kCodingParams {
  XJ2kSize size;
  int profile = 2;  // 0 profile 0, 1 profile 1, 2 unrestricted
  bool tlm = false;
  XJ2kTileCoding main;
  std::vector<XJ2kTileCoding> tiles;  // by output tile index

  // Copies the parameters of an input code-stream whose components
  // [skip, skip + count) are kept (count 0: all that follow), whose `discard`
  // highest resolution levels are dropped, and which is turned. A transpose swaps
  // the sizes, offsets, subsampling factors, code-block and precinct dimensions and
  // the HL and LH subbands; a flip mirrors the image about a point chosen by
  // Finalize, so that each output tile is one input tile turned.
  bool CopyFrom(const XJ2kCodestreamInfo& in, uint32_t skip, uint32_t count, uint32_t discard,
                XJ2kError& err, XJ2kTurn turn = XJ2kTurn());

  // Offers an assignment for the size parameters, the main header (which applies to
  // every tile) or one tile.
  XJ2kOffer Offer(const std::string& arg, XJ2kScope scope, uint32_t tile, XJ2kError& err);

  // Completes the parameters and checks them against the input they were copied
  // from: the transcoder changes neither sample precision nor signedness, nor how
  // the subbands are partitioned into code-blocks; progression changes must bring
  // every packet (a turned image, whose blocks are coded again from their samples,
  // need not keep the partitions). Places a flipped image about a mirror point that
  // keeps the wavelet lattice, one where its code-blocks fall on the input's when
  // such a point comes soon.
  bool Finalize(const XJ2kCodestreamInfo& in, XJ2kError& err);

  // The input tile that becomes output tile `tile`.
  uint32_t InputTile(uint32_t tile) const;
  const XJ2kTurn& Turn() const { return turn_; }
  uint32_t Skip() const { return skip_; }
  uint32_t Discard() const { return discard_; }
  // The input subband that becomes subband `band` of the output (HL and LH trade
  // places under a transpose).
  uint32_t InputBand(uint32_t band) const;

  // Number of code-blocks in the code-stream these parameters describe.
  uint64_t CodeBlockCount() const;
  // Largest number of layers of any tile.
  uint32_t MaxLayers() const;

  // The parameters as text, one `Name=value` per line: the main header, then
  // `Name:Cm=value` for components that differ, then `Name:Tn=value` and
  // `Name:TnCm=value` lines for tiles that differ.
  std::vector<std::string> RecordLines() const;

 private:
  bool Apply(const XJ2kAssignment& a, const std::string& arg, XJ2kError& err);
  bool ApplyTo(XJ2kTileCoding& t, const XJ2kAssignment& a);
  bool CheckPartition(const XJ2kCodestreamInfo& in, XJ2kError& err) const;
  // The input tiles' geometries, by output tile.
  bool InputGeoms(const XJ2kCodestreamInfo& in, std::vector<XJ2kTileGeom>& geoms,
                  XJ2kError& err) const;
  // True when the output's code-blocks along the axes asked fall on the input's (turned).
  bool Agrees(const std::vector<XJ2kTileGeom>& inGeoms, bool xAxis, bool yAxis,
              XJ2kError& err) const;
  bool PlaceFlips(const XJ2kCodestreamInfo& in, XJ2kError& err);
  // Lays out the flipped image for the mirror points bx (x axis) and by (y axis).
  void SetFlipGeometry(int64_t bx, int64_t by);

  XJ2kTurn turn_;
  uint32_t skip_ = 0, discard_ = 0;
  uint32_t inputAcross_ = 1, inputDown_ = 1;
  XJ2kSize turnedSize_;              // the input's size parameters, reduced and transposed
  int64_t flipBx_ = 0, flipBy_ = 0;  // mirror points of the flips
  std::vector<bool> pocAssigned_;    // tiles whose progression changes were assigned
  std::vector<bool> signedList_;
  std::vector<int64_t> precisionList_;
  // Values assigned for precincts, kept per target until Finalize.
  struct PrecinctRule {
    int tile = -1, comp = -1;
    bool sizesGiven = false, useGiven = false, use = false;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;  // {height, width} from the top level
  };
  std::vector<PrecinctRule> precinctRules_;
};
