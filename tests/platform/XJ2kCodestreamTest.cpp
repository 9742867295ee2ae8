/*
 * Reads code-stream headers and checks what the reader reports against opj_dump and a table of
 * expected values, then damages a good stream field by field and checks the refusals. The streams
 * are made by opj_compress in a temporary directory, and those tests require the tool. Truncated
 * input is a case of its own: it is accepted, but marked. The last test needs no stream and works
 * out component and tile geometry from numbers alone.
 */
#include "XJ2kCodestream.h"

#include <gtest/gtest.h>

#include "J2kFixtures.h"
#include "TestTools.h"

namespace {

// A wrong outcome is recorded without ending the test, and the info is returned either way, so
// callers can still look at what was read before a failure.
XJ2kCodestreamInfo Read(const std::string& bytes, bool expectOk = true) {
  XJ2kMemorySource src(bytes);
  XJ2kCodestreamInfo info;
  XJ2kError err;
  EXPECT_EQ(XJ2kReadCodestream(src, 0, bytes.size(), info, err), expectOk) << err.text;
  return info;
}

TEST(XJ2kCodestreamTest, ReadsWhatOpjCompressWrote) {
  VTEST_REQUIRE_TOOL("opj_compress");
  VTEST_REQUIRE_TOOL("opj_dump");
  vtest::TempDir dir;
  struct Case {
    std::vector<std::string> options;
    uint32_t tileParts;
    bool plt, tlm, sop, eph, precincts;
    uint8_t transform;
    size_t tilePocs;
  };
  // The tile-part counts follow from the options: 160x112 tiles on a 301x201 image make 2 x 2 = 4,
  // and splitting one tile by resolution with three resolutions makes 3. Transform 1 is the
  // reversible 5/3 wavelet; -I selects the irreversible 9/7, which is 0.
  const Case cases[] = {
      {{"-t", "160,112", "-n", "4"}, 4, false, false, false, false, false, 1, 0},
      {{"-TP", "R", "-n", "3", "-p", "RPCL", "-PLT"}, 3, true, false, false, false, false, 1, 0},
      {{"-TLM", "-r", "20,10", "-I", "-b", "32,32", "-SOP", "-EPH", "-c", "[128,128]"},
       1,
       false,
       true,
       true,
       true,
       true,
       0,
       0},
      // OpenJPEG writes one tile-part per progression.
      {{"-POC", "T1=0,0,1,3,3,CPRL/T1=3,0,1,4,3,RLCP", "-n", "4"},
       2,
       false,
       false,
       false,
       false,
       false,
       1,
       2},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string file =
        j2kfix::Make(dir, "c" + std::to_string(n++) + ".j2k", 301, 201, 3, c.options);
    ASSERT_FALSE(file.empty());
    std::string bytes = vtest::ReadFile(file);
    std::string dump = j2kfix::Dump(file);
    XJ2kCodestreamInfo info = Read(bytes);
    const XJ2kSize& s = info.size;
    EXPECT_EQ(long(s.x1), j2kfix::DumpValue(dump, "x1"));
    EXPECT_EQ(long(s.y1), j2kfix::DumpValue(dump, "y1"));
    EXPECT_EQ(long(s.comps.size()), j2kfix::DumpValue(dump, "numcomps"));
    EXPECT_EQ(long(s.tdx), j2kfix::DumpValue(dump, "tdx"));
    EXPECT_EQ(long(s.tdy), j2kfix::DumpValue(dump, "tdy"));
    EXPECT_EQ(long(info.cod.order), j2kfix::DumpValue(dump, "prg"));
    EXPECT_EQ(long(info.cod.layers), j2kfix::DumpValue(dump, "numlayers"));
    EXPECT_EQ(long(info.cod.mct), j2kfix::DumpValue(dump, "mct"));
    // The header counts decomposition levels, the dump counts resolutions, which is one more. The
    // block width exponent is likewise stored less 2, so 32 is held as 3 and dumped as 5.
    EXPECT_EQ(long(info.cod.levels) + 1, j2kfix::DumpValue(dump, "numresolutions"));
    EXPECT_EQ(long(info.cod.xcb) + 2, j2kfix::DumpAfter(dump, "cblkw=2^"));
    EXPECT_EQ(info.cod.transform, c.transform);
    EXPECT_EQ(info.tileParts, c.tileParts);
    EXPECT_EQ(info.hasPlt, c.plt);
    EXPECT_EQ(info.hasTlm, c.tlm);
    EXPECT_EQ(info.cod.sop, c.sop);
    EXPECT_EQ(info.cod.eph, c.eph);
    EXPECT_EQ(info.cod.precinctsDefined, c.precincts);
    EXPECT_EQ(info.tiles[0].poc.size(), c.tilePocs);
    EXPECT_TRUE(info.hasEoc);
    EXPECT_FALSE(info.truncated);
    EXPECT_EQ(info.totalBytes, bytes.size());
  }
}

// Replaces bytes of a code-stream.
std::string Patch(std::string s, size_t at, const std::string& bytes) {
  // The replacement has the length of what it overwrites, so later offsets stay valid as long as
  // the patch lies inside the string.
  s.replace(at, bytes.size(), bytes);
  return s;
}

TEST(XJ2kCodestreamTest, RefusesDamagedHeadersWithAClearError) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  std::string file = j2kfix::Make(dir, "t.j2k", 64, 48, 1, {"-t", "32,32", "-n", "2"});
  ASSERT_FALSE(file.empty());
  std::string good = vtest::ReadFile(file);
  // The fixed offsets below rest on this layout: two bytes of SOC, two of the SIZ marker and a
  // 41-byte segment put COD at 45.
  ASSERT_EQ(j2kfix::Be16(good, 4 + 41 - 2 + 2), 0xFF52);  // COD right after a one-component SIZ
  size_t sot = j2kfix::FirstTilePart(good);
  ASSERT_EQ(j2kfix::Be16(good, sot), 0xFF90);
  struct Case {
    std::string name, bytes, message;
  };
  // Offsets 8, 24 and 44 are the image width, the tile width and the vertical subsampling in SIZ;
  // 47 is the COD length. From SOT, 4 is the tile number and 6 the tile-part length. FF64 is a
  // comment marker, put where a required one belongs. The image has 2 x 2 tiles, so number 9 does
  // not exist, and a tile-part of 5 bytes is shorter than its own 12-byte SOT segment. Strings
  // with zero bytes are given a length, since they would otherwise end at the first zero.
  const Case cases[] = {
      {"not a code-stream", "hello world, this is text", "does not begin with an SOC marker"},
      {"empty", "", "does not begin with an SOC marker"},
      {"no SIZ", Patch(good, 2, "\xFF\x64"), "not followed by a SIZ"},
      {"SIZ past the end", good.substr(0, 30), "runs past the end"},
      {"no components", Patch(good, 4, std::string("\x00\x26", 2)), "number of components"},
      {"empty image", Patch(good, 8, std::string(4, '\0')), "empty image area"},
      {"zero tile width", Patch(good, 24, std::string(4, '\0')), "invalid tiling"},
      {"zero subsampling", Patch(good, 4 + 40, std::string(1, '\0')), "component description"},
      {"no COD", Patch(good, 45, "\xFF\x64"), "no COD"},
      {"segment length below 2", Patch(good, 47, std::string("\x00\x01", 2)), "invalid length"},
      {"tile that does not exist", Patch(good, sot + 4, std::string("\x00\x09", 2)),
       "tile that does not exist"},
      {"tile-part too short", Patch(good, sot + 6, std::string("\x00\x00\x00\x05", 4)),
       "invalid tile-part length"},
      {"header without SOD", good.substr(0, sot + 13), "without an SOD"},
  };
  for (const Case& c : cases) {
    XJ2kMemorySource src(c.bytes);
    XJ2kCodestreamInfo info;
    XJ2kError err;
    EXPECT_FALSE(XJ2kReadCodestream(src, 0, c.bytes.size(), info, err)) << c.name;
    EXPECT_EQ(err.leadIn, "J2K Error:") << c.name;
    EXPECT_NE(err.text.find(c.message), std::string::npos) << c.name << ": " << err.text;
  }
}

TEST(XJ2kCodestreamTest, ATruncatedLastTilePartIsCountedAndMarked) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  std::string file = j2kfix::Make(dir, "t.j2k", 64, 48, 1, {"-t", "32,32"});
  ASSERT_FALSE(file.empty());
  std::string good = vtest::ReadFile(file);
  // Twenty bytes take away the two-byte EOC and the end of the last tile-part. Its header is still
  // there, so the four tiles still give four tile-parts.
  XJ2kCodestreamInfo info = Read(good.substr(0, good.size() - 20));
  EXPECT_TRUE(info.truncated);
  EXPECT_FALSE(info.hasEoc);
  EXPECT_EQ(info.tileParts, 4u);
  // Within a larger buffer only the given range is read.
  std::string longer = good + "trailing bytes";
  XJ2kMemorySource src(longer);
  XJ2kError err;
  ASSERT_TRUE(XJ2kReadCodestream(src, 0, good.size(), info, err));
  EXPECT_EQ(info.totalBytes, good.size());
}

TEST(XJ2kSizeTest, GivesComponentAndTileGeometry) {
  XJ2kSize s;
  s.x0 = 3;
  s.y0 = 1;
  s.x1 = 301;
  s.y1 = 201;
  s.tx0 = 0;
  s.ty0 = 0;
  s.tdx = 160;
  s.tdy = 112;
  // The second component is subsampled by 2 both ways. Its edges are each divided and rounded up
  // before subtracting: 301 / 2 gives 151 and 3 / 2 gives 2, hence a width of 149, not half of 298
  // taken in some other way.
  s.comps = {{1, 1, 8, false}, {2, 2, 8, false}};
  EXPECT_EQ(s.TilesAcross(), 2u);
  EXPECT_EQ(s.TilesDown(), 2u);
  EXPECT_EQ(s.CompWidth(0), 298u);
  EXPECT_EQ(s.CompHeight(0), 200u);
  EXPECT_EQ(s.CompWidth(1), 151u - 2u);
  EXPECT_EQ(s.CompHeight(1), 101u - 1u);
  uint32_t x0, y0, x1, y1;
  // Tiles are clipped to the image area: tile 0 begins at the image origin (3, 1) instead of (0,
  // 0), and tile 3, which would reach to (320, 224), ends at (301, 201).
  s.TileArea(0, x0, y0, x1, y1);
  EXPECT_EQ(std::vector<uint32_t>({x0, y0, x1, y1}), std::vector<uint32_t>({3, 1, 160, 112}));
  s.TileArea(3, x0, y0, x1, y1);
  EXPECT_EQ(std::vector<uint32_t>({x0, y0, x1, y1}), std::vector<uint32_t>({160, 112, 301, 201}));
}

}  // namespace
