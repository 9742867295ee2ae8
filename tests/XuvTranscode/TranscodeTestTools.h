// Helpers of the transcoding tests: a run of the transcoder in this process (so that
// its block counts can be read), every component of a file as opj_decompress decodes
// it, and what our packet reader finds in every code-block of a code-stream.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../platform/J2kFixtures.h"
#include "TestTools.h"
#include "XJ2kByteSource.h"
#include "XJ2kCodestream.h"
#include "XJ2kPacketReader.h"
#include "XTranscoder.h"

namespace xtest {

struct Run {
  int status = -1;
  std::string out, err;
  XBlockCounts counts;
  XLayerChoice choice;
};

inline std::string ReadAll(FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  return s;
}

// Runs the transcoder in this process on the arguments after the program name.
inline Run Transcode(const std::vector<std::string>& args) {
  Run r;
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  {
    XJ2kFormatter o(out), e(err);
    XTranscoder t(o, e);
    r.status = t.Run(args);
    r.counts = t.Counts();
    r.choice = t.Choice();
  }
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  return r;
}

// Every component of a file decoded by opj_decompress (one PGX file each, joined);
// "" when it cannot be decoded.
inline std::string DecodeAll(const vtest::TempDir& dir, const std::string& file,
                             const std::vector<std::string>& options = {}) {
  static int n = 0;
  std::string base = "dec" + std::to_string(n++);
  if (!j2kfix::Decode(file, dir.File(base + ".pgx"), options)) return "";
  std::string all;
  for (int c = 0;; c++) {
    std::string part = vtest::ReadFile(dir.File(base + "_" + std::to_string(c) + ".pgx"));
    if (part.empty()) break;
    all += part;
  }
  return all;
}

// A code-block with data: where it is (tile, component, resolution, orientation,
// column and row in its subband), and what the reader gives for it.
using BlockKey = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;
struct BlockFound {
  uint32_t passes = 0, missing = 0;
  std::string bytes;
  bool operator==(const BlockFound& o) const {
    return passes == o.passes && missing == o.missing && bytes == o.bytes;
  }
};

// What our packet reader finds in every code-block of a code-stream (raw or in a
// JP2 file); false with `err` set when it cannot read it.
inline bool ReadBlocks(const std::string& file, std::map<BlockKey, BlockFound>& blocks,
                       XJ2kError& err) {
  std::string bytes = j2kfix::Codestream(vtest::ReadFile(file));
  XJ2kMemorySource src(bytes);
  XJ2kCodestreamInfo info;
  if (!XJ2kReadCodestream(src, 0, bytes.size(), info, err)) return false;
  XJ2kReadMode fussy;
  fussy.fussy = true;
  XJ2kPacketReader reader(src, info, fussy);
  uint32_t tiles = info.size.TilesAcross() * info.size.TilesDown();
  for (uint32_t t = 0; t < tiles; t++) {
    XJ2kTileCoding coding = info.TileCoding(t);
    XJ2kTileGeom geom;
    XJ2kTileBlocks tb;
    if (!XJ2kMakeTileGeom(info.size, coding, t, geom, err) ||
        !reader.ReadTile(t, coding, geom, tb, err))
      return false;
    for (uint32_t c = 0; c < geom.comps.size(); c++)
      for (uint32_t r = 0; r < geom.comps[c].res.size(); r++)
        for (const auto& [k, precinct] : tb.Precincts(c, r))
          for (size_t b = 0; b < precinct.bands.size(); b++) {
            const XJ2kPrecinctBand& pb = precinct.bands[b];
            for (uint32_t j = 0; j < pb.nh; j++)
              for (uint32_t i = 0; i < pb.nw; i++) {
                const XJ2kCodeBlock& blk = pb.blocks[size_t(j) * pb.nw + i];
                if (blk.passes == 0) continue;
                BlockFound f;
                f.passes = blk.passes;
                f.missing = blk.missingMsbs;
                f.bytes.resize(size_t(blk.Bytes()));
                blk.CopyBytes(0, blk.Bytes(), reinterpret_cast<uint8_t*>(&f.bytes[0]));
                uint32_t orient = geom.comps[c].res[r].bands[b].orient;
                blocks[BlockKey{t, c, r, orient, pb.i0 + i, pb.j0 + j}] = f;
              }
          }
  }
  return true;
}

// Code-blocks of a code-stream's subbands, empty ones included.
inline uint64_t CountBlocks(const std::string& file) {
  std::string bytes = j2kfix::Codestream(vtest::ReadFile(file));
  XJ2kMemorySource src(bytes);
  XJ2kCodestreamInfo info;
  XJ2kError err;
  if (!XJ2kReadCodestream(src, 0, bytes.size(), info, err)) return 0;
  uint64_t n = 0;
  for (uint32_t t = 0; t < info.size.TilesAcross() * info.size.TilesDown(); t++) {
    XJ2kTileGeom geom;
    if (XJ2kMakeTileGeom(info.size, info.TileCoding(t), t, geom, err)) n += geom.Blocks();
  }
  return n;
}

}  // namespace xtest
