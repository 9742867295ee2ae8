// The box, marker and packet readers and the block decoder on thousands of damaged
// files (fixed seed): they never read outside the data (AddressSanitizer watches),
// and either succeed with values that lie within the data or fail with a message.
#include <gtest/gtest.h>

#include "J2kFixtures.h"
#include "J2kMutator.h"
#include "TestTools.h"
#include "XJ2kBlockCoder.h"
#include "XJ2kCodestream.h"
#include "XJ2kPacketReader.h"
#include "XJ2kParams.h"
#include "XJp2Boxes.h"

namespace {

void CheckCodestream(const std::string& bytes, uint64_t begin, uint64_t length, bool blocks) {
  // Checks one code-stream of length bytes from begin. A refusal must carry a message, and a
  // success must give totals that fit together. With blocks set, the packets and code-blocks are
  // read as well.
  XJ2kMemorySource src(bytes);
  XJ2kCodestreamInfo info;
  XJ2kError err;
  if (!XJ2kReadCodestream(src, begin, length, info, err)) {
    EXPECT_FALSE(err.text.empty());
    return;
  }
  EXPECT_LE(info.totalBytes, length);
  EXPECT_LE(info.mainHeaderLength, info.totalBytes);
  // A tile-part takes at least 14 bytes: 12 for its SOT marker segment and 2 for its SOD marker.
  EXPECT_LE(uint64_t(info.tileParts) * 14, info.totalBytes);
  EXPECT_GE(info.size.comps.size(), 1u);
  // Tile numbers are 16 bits wide in a code-stream, which limits the grid to 65535 tiles.
  EXPECT_LE(uint64_t(info.size.TilesAcross()) * info.size.TilesDown(), 65535u);
  // Deriving output parameters from what was read stays safe too.
  XJ2kCodingParams params;
  // Asks for one resolution level less, so a stream whose levels were damaged to 0 may be refused
  // here. That is no failure of the test.
  if (params.CopyFrom(info, 0, 0, 1, err) && params.Finalize(info, err)) {
    params.RecordLines();
    params.CodeBlockCount();
  }
  // And so do the packets and the code-blocks they bring.
  if (!blocks) return;
  XJ2kPacketReader reader(src, info, XJ2kReadMode());
  for (const auto& [t, tile] : info.tiles) {
    XJ2kTileCoding coding = info.TileCoding(t);
    XJ2kTileGeom geom;
    XJ2kTileBlocks made;
    // A tile that cannot be read is left out and the next one is still tried.
    if (!XJ2kMakeTileGeom(info.size, coding, t, geom, err) ||
        !reader.ReadTile(t, coding, geom, made, err)) {
      EXPECT_FALSE(err.text.empty());
      continue;
    }
    for (uint32_t c = 0; c < geom.comps.size(); c++)
      for (uint32_t r = 0; r < geom.comps[c].res.size(); r++)
        for (const auto& [k, precinct] : made.Precincts(c, r))
          for (size_t b = 0; b < precinct.bands.size(); b++) {
            const XJ2kPrecinctBand& pb = precinct.bands[b];
            const XJ2kBandGeom& band = geom.comps[c].res[r].bands[b];
            for (uint32_t j = 0; j < pb.nh; j++)
              for (uint32_t i = 0; i < pb.nw; i++) {
                // i and j count within the precinct, and i0 and j0 move them to the band's own
                // block grid. The blocks are stored row by row: with nw = 3, block i = 2 of row j
                // = 1 is entry 5.
                XJ2kRect area = band.Block(pb.i0 + i, pb.j0 + j);
                std::vector<uint32_t> samples;
                // The result is not checked, since damaged block data may decode or fail. The call
                // only has to stay within its buffers.
                XJ2kDecodeBlock(pb.blocks[size_t(j) * pb.nw + i], uint32_t(area.Width()),
                                uint32_t(area.Height()), coding.comps[c].modes, band.orient,
                                samples, err);
              }
          }
  }
}

TEST(XJ2kMutationTest, ReadersSurviveDamagedFiles) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  std::string jp2 =
      j2kfix::Make(dir, "m.jp2", 48, 40, 3, {"-t", "24,24", "-n", "3", "-TP", "R", "-PLT", "-SOP"});
  std::string j2k = j2kfix::Make(dir, "m.j2k", 48, 40, 1,
                                 {"-t", "32,32", "-n", "2", "-r", "8,2", "-TLM", "-c", "[32,32]",
                                  "-POC", "T1=0,0,1,2,1,RLCP/T1=0,0,2,2,1,LRCP"});
  ASSERT_FALSE(jp2.empty());
  ASSERT_FALSE(j2k.empty());
  std::string jp2Bytes = vtest::ReadFile(jp2), j2kBytes = vtest::ReadFile(j2k);
  // This bound lies 300 bytes past the 8-byte header of the last box, so it takes in the boxes
  // before it and the start of that box's contents.
  size_t jp2Header = j2kfix::Boxes(jp2Bytes).back().offset + 8 + 300;
  size_t j2kHeader = j2kfix::FirstTilePart(j2kBytes) + 120;

  // The draws further down come from the same generator, so adding or removing one changes the
  // damage of every later round.
  j2kfix::Mutator mutator(20150);
  int readable = 0;
  for (int i = 0; i < 4000; i++) {
    std::string damaged = mutator.Damage(jp2Bytes, jp2Header);
    XJ2kMemorySource src(damaged);
    XJp2Header header;
    XJ2kError err;
    if (XJp2ReadFile(src, header, err)) {
      readable++;
      ASSERT_LE(header.codestreamOffset + header.codestreamLength, damaged.size());
      CheckCodestream(damaged, header.codestreamOffset, header.codestreamLength, i % 4 == 0);
      // The output size is made up, with one to three components whatever the damaged header says,
      // so the header boxes are also built from values that disagree.
      XJ2kSize out;
      out.x1 = 10;
      out.y1 = 10;
      out.comps.resize(1 + mutator.Next() % 3);
      XJp2HeaderBoxes(
          XJp2HeaderForOutput(header, mutator.Next() % 4, uint32_t(out.comps.size()), out));
    } else {
      EXPECT_FALSE(err.text.empty());
      EXPECT_EQ(err.leadIn, "Error in JP2 File Format Support:");
    }
    // The bare code-stream gets the largest possible length instead of its size, so the reader is
    // not told where the data ends. Blocks are decoded in other rounds than for the JP2 file,
    // which spreads the slow part.
    CheckCodestream(mutator.Damage(j2kBytes, j2kHeader), 0, uint64_t(-1), i % 4 == 1);
  }
  // Some damage leaves a file that can still be read.
  EXPECT_GT(readable, 50);
}

}  // namespace
