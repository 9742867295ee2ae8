// The packet reader on code-streams made by opj_compress across the coding table:
// in the fussy mode every tile-part must be consumed exactly by the packets of its
// progression, every SOP number, EPH marker and PLT length must agree, and a lossless
// code-stream must give every code-block all the coding passes its bit-planes call
// for. A mistake in the geometry, the progression, the tag trees or the pass-count and
// length codes desynchronises the packets and shows as one of these failures.
#include "XJ2kPacketReader.h"

#include <gtest/gtest.h>

#include "J2kCodingTable.h"
#include "XJ2kProgression.h"

namespace {

struct TileResult {
  uint64_t packets = 0, expected = 0;
  uint64_t blocksWithData = 0, bytes = 0;
  uint64_t fullBlocks = 0;  // blocks with every pass their bit-planes call for
};

bool ReadAll(const std::string& bytes, XJ2kReadMode mode, std::vector<TileResult>& out,
             XJ2kError& err) {
  XJ2kMemorySource src(bytes);
  XJ2kCodestreamInfo info;
  if (!XJ2kReadCodestream(src, 0, bytes.size(), info, err)) return false;
  XJ2kPacketReader reader(src, info, mode);
  uint32_t tiles = info.size.TilesAcross() * info.size.TilesDown();
  for (uint32_t t = 0; t < tiles; t++) {
    XJ2kTileCoding coding = info.TileCoding(t);
    XJ2kTileGeom geom;
    if (!XJ2kMakeTileGeom(info.size, coding, t, geom, err)) return false;
    XJ2kTileBlocks blocks;
    if (!reader.ReadTile(t, coding, geom, blocks, err)) return false;
    TileResult r;
    r.packets = reader.PacketsRead();
    r.expected = XJ2kProgression(geom, coding).PacketCount();
    for (uint32_t c = 0; c < geom.comps.size(); c++)
      for (uint32_t res = 0; res < geom.comps[c].res.size(); res++)
        for (const auto& [k, precinct] : blocks.Precincts(c, res))
          for (size_t b = 0; b < precinct.bands.size(); b++)
            for (const XJ2kCodeBlock& blk : precinct.bands[b].blocks) {
              if (blk.passes == 0) continue;
              r.blocksWithData++;
              r.bytes += blk.Bytes();
              uint32_t planes = geom.comps[c].res[res].bands[b].magnitudeBits;
              if (blk.passes == 3 * (planes - blk.missingMsbs) - 2) r.fullBlocks++;
              EXPECT_EQ(blk.lengths.size(), blk.passes);
              EXPECT_NE(blk.slopes.back(), 0) << "the last pass ends a layer";
            }
    out.push_back(r);
  }
  return true;
}

TEST(XJ2kPacketReaderTest, ReadsEveryPacketOfTheCodingTableExactly) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  std::vector<j2kfix::CodingCase> cases = j2kfix::CodingTable();
  cases.push_back({"spliced", 96, 72, 2, 8, {}, false});
  for (const j2kfix::CodingCase& c : cases) {
    std::string file = c.name == "spliced" ? j2kfix::SplicedComponents(dir, "spliced.j2k")
                                           : j2kfix::MakeCase(dir, c, c.name + ".j2k");
    ASSERT_FALSE(file.empty()) << c.name;
    std::string bytes = vtest::ReadFile(file);
    XJ2kReadMode fussy;
    fussy.fussy = true;
    std::vector<TileResult> tiles;
    XJ2kError err;
    ASSERT_TRUE(ReadAll(bytes, fussy, tiles, err)) << c.name << ": " << err.text;
    uint64_t blocks = 0, full = 0, data = 0;
    for (const TileResult& t : tiles) {
      EXPECT_EQ(t.packets, t.expected) << c.name;
      blocks += t.blocksWithData;
      full += t.fullBlocks;
      data += t.bytes;
    }
    EXPECT_GT(blocks, 0u) << c.name;
    EXPECT_GT(data, 0u) << c.name;
    if (c.lossless) {
      EXPECT_EQ(full, blocks) << c.name;
    }
  }
}

TEST(XJ2kPacketReaderTest, ReadsPacketHeadersPackedInPpmAndPpt) {
  VTEST_REQUIRE_TOOL("opj_compress");
  VTEST_REQUIRE_TOOL("opj_decompress");
  vtest::TempDir dir;
  j2kfix::CodingCase c{"packed", 100, 80, 3, 8, {"-EPH", "-PLT", "-r", "40,10,1", "-c", "[32,32]"},
                       false};
  std::string cs = vtest::ReadFile(j2kfix::MakeCase(dir, c, "packed.j2k"));
  ASSERT_FALSE(cs.empty());
  std::vector<TileResult> plain;
  XJ2kError err;
  XJ2kReadMode fussy;
  fussy.fussy = true;
  ASSERT_TRUE(ReadAll(cs, fussy, plain, err)) << err.text;
  ASSERT_TRUE(j2kfix::Decode(dir.File("packed.j2k"), dir.File("plain.ppm")));
  for (bool ppm : {true, false}) {
    std::string packed = j2kfix::PackHeaders(cs, ppm);
    ASSERT_FALSE(packed.empty());
    // OpenJPEG reads the packed headers as the fixture means them.
    ASSERT_TRUE(vtest::WriteFile(dir.File("p.j2k"), packed));
    ASSERT_TRUE(j2kfix::Decode(dir.File("p.j2k"), dir.File("p.ppm")));
    EXPECT_EQ(vtest::ReadFile(dir.File("p.ppm")), vtest::ReadFile(dir.File("plain.ppm")));
    std::vector<TileResult> tiles;
    ASSERT_TRUE(ReadAll(packed, fussy, tiles, err)) << (ppm ? "PPM: " : "PPT: ") << err.text;
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].packets, tiles[0].expected);
    EXPECT_EQ(tiles[0].blocksWithData, plain[0].blocksWithData);
    EXPECT_EQ(tiles[0].bytes, plain[0].bytes);
    // Headers that claim more data than the tile-part holds.
    std::string cut = packed;
    size_t sot = j2kfix::FirstTilePart(cut);
    uint32_t psot = j2kfix::Be32(cut, sot + 6) - 1;
    for (int k = 0; k < 4; k++) cut[sot + 6 + k] = char(psot >> (24 - 8 * k));
    cut.erase(cut.size() - 3, 1);
    EXPECT_FALSE(ReadAll(cut, fussy, tiles, err));
    EXPECT_NE(err.text.find("run past the end of the tile-part"), std::string::npos) << err.text;
  }
}

TEST(XJ2kPacketReaderTest, CraftedPacketHeadersAreRefusedBeforeTheirValuesAreUsed) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  // One subband, one code-block: the first packet header starts with its inclusion.
  j2kfix::CodingCase c{"one-block", 32, 32, 1, 8, {"-n", "1"}, true};
  std::string cs = vtest::ReadFile(j2kfix::MakeCase(dir, c, "one.j2k"));
  ASSERT_FALSE(cs.empty());
  size_t body = j2kfix::TilePartList(cs)[0].body;
  // Header bits: packet not empty, block included, no missing bit-plane, one pass,
  // then what is being tried.
  struct Case {
    std::string what, header, message;
  };
  const Case cases[] = {
      {"Lblock", std::string("\xEF\xFF\x7F\xFF\x7F\xFF\x7F\xFF\x7F", 9),
       "length indicator that grows past 32 bits"},
      {"tag tree", std::string("\xC0\0\0\0\0\0\0\0\0\0\0\0", 12), "tag tree whose value overflows"},
      {"length", std::string("\xEF\xFF\x7E\xFF\x7F\xFF\x7F\xFF\x7F", 9),
       "run past the end of the tile-part"},
  };
  for (const Case& k : cases) {
    std::string bytes = cs;
    bytes.replace(body, k.header.size(), k.header);
    std::vector<TileResult> tiles;
    XJ2kError err;
    EXPECT_FALSE(ReadAll(bytes, XJ2kReadMode(), tiles, err)) << k.what;
    EXPECT_NE(err.text.find(k.message), std::string::npos) << k.what << ": " << err.text;
  }
  // Packed headers whose record claims more bytes than the PPM segment holds.
  j2kfix::CodingCase e{"eph", 32, 32, 1, 8, {"-n", "2", "-EPH", "-PLT"}, true};
  std::string packed =
      j2kfix::PackHeaders(vtest::ReadFile(j2kfix::MakeCase(dir, e, "e.j2k")), true);
  ASSERT_FALSE(packed.empty());
  size_t ppm = packed.find("\xFF\x60");
  ASSERT_NE(ppm, std::string::npos);
  packed[ppm + 6] = char(packed[ppm + 6] + 1);  // Nppm one 256 larger
  std::vector<TileResult> tiles;
  XJ2kError err;
  EXPECT_FALSE(ReadAll(packed, XJ2kReadMode(), tiles, err));
  EXPECT_NE(err.text.find("PPM"), std::string::npos) << err.text;
}

TEST(XJ2kPacketReaderTest, DamagedPacketsAreErrorsOrEndTheTileWhenResilient) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  j2kfix::CodingCase c{"plt-sop", 100, 80, 1, 8, {"-PLT", "-SOP", "-EPH", "-r", "20,5"}, false};
  std::string bytes = vtest::ReadFile(j2kfix::MakeCase(dir, c, "d.j2k"));
  ASSERT_FALSE(bytes.empty());
  std::vector<j2kfix::TilePartInfo> parts = j2kfix::TilePartList(bytes);
  ASSERT_EQ(parts.size(), 1u);
  size_t body = parts[0].body;
  ASSERT_GT(parts[0].packets.size(), 4u);
  size_t second = body + parts[0].packets[0];  // the second packet's SOP marker

  struct Case {
    std::string what;
    std::string bytes;
    std::string message;
  };
  std::string cut = bytes.substr(0, bytes.size() - 40);  // the tile-part runs past the end
  std::string badSop = bytes;
  badSop[second + 5] ^= 1;  // its packet number
  std::string badPlt = bytes;
  // The first PLT entry one byte longer than its packet.
  size_t plt = bytes.find("\xFF\x58", j2kfix::FirstTilePart(bytes));
  ASSERT_NE(plt, std::string::npos);
  ASSERT_LT(uint8_t(badPlt[plt + 5]), 0x7F);
  badPlt[plt + 5]++;
  const Case cases[] = {
      {"cut", cut, " in tile 0"},
      {"sop number", badSop, "SOP marker with the wrong packet number"},
      {"plt", badPlt, "disagrees with its PLT marker segment"},
  };
  for (const Case& k : cases) {
    XJ2kReadMode fussy;
    fussy.fussy = true;
    std::vector<TileResult> tiles;
    XJ2kError err;
    EXPECT_FALSE(ReadAll(k.bytes, fussy, tiles, err)) << k.what;
    EXPECT_NE(err.text.find(k.message), std::string::npos) << k.what << ": " << err.text;
  }
  // Resilient: the packets before the damage are kept, the rest taken as empty.
  XJ2kReadMode resilient;
  resilient.resilient = true;
  std::vector<TileResult> tiles;
  XJ2kError err;
  ASSERT_TRUE(ReadAll(cut, resilient, tiles, err)) << err.text;
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_LT(tiles[0].packets, tiles[0].expected);
  EXPECT_GT(tiles[0].packets, 0u);
}

}  // namespace
