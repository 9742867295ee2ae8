// Code-block transfer: which changes move bytes unchanged and which code blocks
// again, layers formed from the input's, the byte limit, and the coded results as
// opj_decompress decodes them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../platform/J2kCodingTable.h"
#include "TranscodeTestTools.h"
#include "XJ2kBlockCoder.h"
#include "XTranscodeBlocks.h"

namespace {

class XuvTranscodeTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("opj_compress");
    VTEST_REQUIRE_TOOL("opj_decompress");
  }
  vtest::TempDir dir_;
};

// The changes that move bytes only, the i-th of them adapted to the input.
std::vector<std::string> Change(int i, const XJ2kCodestreamInfo& in) {
  const char* orders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
  switch (i % 6) {
    case 0:
      return {"Clayers=" + std::to_string(in.cod.layers)};
    case 1:
      return {std::string("Corder=") + orders[(in.cod.order + 2) % 5]};
    case 2:  // precincts larger than any code-block keep the partition
      if (in.cod.precinctsDefined || !in.coc.empty()) return {"Cuse_eph=yes"};
      return {"Cprecincts={128,128}"};
    case 3:
      return {in.hasPlt ? "ORGgen_plt=no" : "ORGgen_plt=yes"};
    case 4:
      return {"ORGtparts=R"};
    default:
      return {in.cod.sop ? "Cuse_sop=no" : "Cuse_sop=yes",
              in.cod.eph ? "Cuse_eph=no" : "Cuse_eph=yes"};
  }
}

TEST_F(XuvTranscodeTransferTest, LayersOrderPrecinctsMarkersAndTilePartsMoveBytesUnchanged) {
  std::vector<j2kfix::CodingCase> cases = j2kfix::CodingTable();
  cases.push_back({"spliced", 96, 72, 2, 8, {}, false});
  int n = 0;
  for (const j2kfix::CodingCase& c : cases) {
    std::string in = c.name == "spliced" ? j2kfix::SplicedComponents(dir_, "spliced.j2k")
                                         : j2kfix::MakeCase(dir_, c, c.name + ".j2k");
    ASSERT_FALSE(in.empty()) << c.name;
    std::string bytes = vtest::ReadFile(in);
    XJ2kMemorySource src(bytes);
    XJ2kCodestreamInfo info;
    XJ2kError err;
    ASSERT_TRUE(XJ2kReadCodestream(src, 0, bytes.size(), info, err)) << err.text;
    std::map<xtest::BlockKey, xtest::BlockFound> before;
    ASSERT_TRUE(xtest::ReadBlocks(in, before, err)) << c.name << ": " << err.text;
    std::string expected = xtest::DecodeAll(dir_, in);
    ASSERT_FALSE(expected.empty()) << c.name;
    for (int k : {n, n + 3}) {
      std::vector<std::string> change = Change(k, info);
      std::string out = dir_.File("out.j2c");
      std::vector<std::string> args = {"-i", in, "-o", out, "-quiet"};
      args.insert(args.end(), change.begin(), change.end());
      xtest::Run r = xtest::Transcode(args);
      std::string what = c.name + " " + change[0];
      ASSERT_EQ(r.status, 0) << what << ": " << r.err;
      EXPECT_EQ(r.counts.reencoded, 0u) << what;
      EXPECT_EQ(r.counts.transferred, xtest::CountBlocks(in)) << what;
      EXPECT_EQ(xtest::DecodeAll(dir_, out), expected) << what;
      std::map<xtest::BlockKey, xtest::BlockFound> after;
      ASSERT_TRUE(xtest::ReadBlocks(out, after, err)) << what << ": " << err.text;
      EXPECT_TRUE(after == before) << what;
    }
    n++;
  }
}

// Input layers that output layer k of `outLayers` ends on, from `inLayers`.
int EndsOn(int k, int outLayers, int inLayers) { return k * inLayers / outLayers; }

TEST_F(XuvTranscodeTransferTest, FewerLayersEndOnInputLayers) {
  for (const char* name : {"layers12-rev", "layers12-irr"}) {
    j2kfix::CodingCase c;
    for (const auto& k : j2kfix::CodingTable())
      if (k.name == name) c = k;
    std::string in = j2kfix::MakeCase(dir_, c, c.name + ".j2k");
    ASSERT_FALSE(in.empty());
    std::string out = dir_.File("three.j2c");
    xtest::Run r = xtest::Transcode({"-i", in, "-o", out, "Clayers=3", "-quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(xtest::DecodeAll(dir_, out), xtest::DecodeAll(dir_, in)) << name;
    for (int k = 1; k <= 3; k++)
      EXPECT_EQ(xtest::DecodeAll(dir_, out, {"-l", std::to_string(k)}),
                xtest::DecodeAll(dir_, in, {"-l", std::to_string(EndsOn(k, 3, 12))}))
          << name << " layer " << k;
    // More layers than the input's: the ones past its last are empty.
    r = xtest::Transcode({"-i", in, "-o", out, "Clayers=15"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Output contains 15 quality layers (3 of these were assigned empty "
                         "packets)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(xtest::DecodeAll(dir_, out, {"-l", "12"}), xtest::DecodeAll(dir_, in));
  }
}

TEST_F(XuvTranscodeTransferTest, TheByteLimitKeepsTheMostInputLayersThatFit) {
  // 500 x 1000, one component: "-rate 1" allows 62,500 bytes.
  j2kfix::CodingCase c{"tall", 500, 1000, 1, 8, {"-r", "60,40,30,20,16,12,10,8,6,4,3,2"}, false};
  std::string in = j2kfix::MakeCase(dir_, c, "tall.j2k");
  ASSERT_FALSE(in.empty());
  const double area = 500.0 * 1000.0;
  for (double rate : {1.0, 0.5, 2.2}) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", rate);
    std::string out = dir_.File("rate.j2c");
    xtest::Run r = xtest::Transcode({"-i", in, "-o", out, "-rate", text, "-quiet"});
    ASSERT_EQ(r.status, 0) << rate << ": " << r.err;
    uint64_t size = vtest::ReadFile(out).size();
    EXPECT_LE(double(size), std::floor(area * rate / 8)) << rate;
    uint32_t kept = r.choice.kept;
    ASSERT_GE(kept, 1u) << rate;
    ASSERT_LT(kept, 12u) << rate;
    EXPECT_EQ(r.choice.resolutions, 0xFFFFFFFFu);
    EXPECT_EQ(xtest::DecodeAll(dir_, out), xtest::DecodeAll(dir_, in, {"-l", std::to_string(kept)}))
        << rate;
    // The limit of exactly that size keeps as many layers; one byte less, fewer.
    for (uint64_t limit : {size, size - 1}) {
      std::snprintf(text, sizeof text, "%.9g", (double(limit) + 0.5) * 8 / area);
      xtest::Run again = xtest::Transcode({"-i", in, "-o", out, "-rate", text, "-quiet"});
      ASSERT_EQ(again.status, 0) << again.err;
      if (limit == size)
        EXPECT_EQ(again.choice.kept, kept) << rate;
      else
        EXPECT_LT(again.choice.kept, kept) << rate;
    }
  }
}

TEST_F(XuvTranscodeTransferTest, ChangedModesCodeEveryBlockAgainWithItsPasses) {
  // Every change keeps each block's passes. Adding the causal mode to a block that
  // ends inside a bit-plane would lose what its last significance pass found (the
  // causal pass visits fewer samples), so the lossy inputs are given other modes.
  struct Case {
    const char* name;
    std::vector<std::string> modes;
  };
  const Case cases[] = {
      {"rev-grey", {"BYPASS", "RESTART|ERTERM", "BYPASS|RESET|RESTART|CAUSAL|ERTERM|SEGMARK"}},
      {"irr-rgb", {"RESET", "SEGMARK", "BYPASS|RESTART"}},
      {"layers12-irr", {"BYPASS|RESET|RESTART|ERTERM|SEGMARK", "RESTART|ERTERM", "BYPASS"}},
      {"modes-all", {"0", "SEGMARK", "RESET|CAUSAL"}},
  };
  for (const Case& cs : cases) {
    const char* name = cs.name;
    j2kfix::CodingCase c;
    for (const auto& k : j2kfix::CodingTable())
      if (k.name == name) c = k;
    std::string in = j2kfix::MakeCase(dir_, c, c.name + ".j2k");
    ASSERT_FALSE(in.empty());
    XJ2kError err;
    std::map<xtest::BlockKey, xtest::BlockFound> before;
    ASSERT_TRUE(xtest::ReadBlocks(in, before, err)) << err.text;
    std::string expected = xtest::DecodeAll(dir_, in);
    for (const std::string& mode : cs.modes) {
      std::string out = dir_.File("modes.j2c");
      xtest::Run r = xtest::Transcode({"-i", in, "-o", out, "Cmodes=" + mode, "-quiet"});
      std::string what = std::string(name) + " " + mode;
      ASSERT_EQ(r.status, 0) << what << ": " << r.err;
      EXPECT_EQ(r.counts.reencoded, r.counts.transferred) << what;
      EXPECT_EQ(r.counts.transferred, xtest::CountBlocks(in)) << what;
      EXPECT_EQ(xtest::DecodeAll(dir_, out), expected) << what;
      std::map<xtest::BlockKey, xtest::BlockFound> after;
      ASSERT_TRUE(xtest::ReadBlocks(out, after, err)) << what << ": " << err.text;
      ASSERT_EQ(after.size(), before.size()) << what;
      for (const auto& [key, b] : before) {
        EXPECT_EQ(after[key].passes, b.passes) << what;
        EXPECT_EQ(after[key].missing, b.missing) << what;
      }
      if (std::string(name) == "layers12-irr") {
        for (const char* l : {"3", "7"}) {
          EXPECT_EQ(xtest::DecodeAll(dir_, out, {"-l", l}), xtest::DecodeAll(dir_, in, {"-l", l}))
              << what << " layers " << l;
        }
      }
    }
  }
}

TEST_F(XuvTranscodeTransferTest, TurnedBlocksAreCodedAgainAndEmptyOnesStayEmpty) {
  j2kfix::CodingCase c;
  for (const auto& k : j2kfix::CodingTable())
    if (k.name == "irr-rgb") c = k;
  std::string in = j2kfix::MakeCase(dir_, c, "turn.j2k");
  ASSERT_FALSE(in.empty());
  XJ2kError err;
  std::map<xtest::BlockKey, xtest::BlockFound> before;
  ASSERT_TRUE(xtest::ReadBlocks(in, before, err)) << err.text;
  for (const char* degrees : {"90", "180", "270"}) {
    std::string out = dir_.File("turned.j2c");
    xtest::Run r = xtest::Transcode({"-i", in, "-o", out, "-rotate", degrees, "-quiet"});
    ASSERT_EQ(r.status, 0) << degrees << ": " << r.err;
    EXPECT_EQ(r.counts.reencoded, r.counts.transferred) << degrees;
    EXPECT_EQ(r.counts.transferred, xtest::CountBlocks(out)) << degrees;
    std::map<xtest::BlockKey, xtest::BlockFound> after;
    ASSERT_TRUE(xtest::ReadBlocks(out, after, err)) << degrees << ": " << err.text;
    // Every block with data ends on a cleanup pass; blocks that cover no data of
    // the input stay empty, so no more blocks hold data than the input's cover.
    EXPECT_GT(after.size(), 0u);
    EXPECT_LE(after.size(), before.size() * 4) << degrees;
    for (const auto& [key, b] : after) EXPECT_EQ(b.passes % 3, 1u) << degrees;
  }
}

TEST_F(XuvTranscodeTransferTest, FlushesWriteTheFinishedTilesOutAtTheirPeriod) {
  j2kfix::CodingCase c{"tiled", 200, 150, 3, 8, {"-t", "64,64", "-r", "20,5"}, false};
  std::string in = j2kfix::MakeCase(dir_, c, "tiled.j2k");
  ASSERT_FALSE(in.empty());
  std::string once = dir_.File("once.j2c"), often = dir_.File("often.j2c");
  // 4 x 3 tiles: flushed once at the end by default, after every tile with period 1,
  // after every fifth tile and at the end with period 5; the file grows each time.
  std::vector<uint64_t> sizes[3];
  const char* periods[] = {nullptr, "1", "5"};
  for (int k = 0; k < 3; k++) {
    std::vector<std::string> args = {"-i", in, "-o", k ? often : once, "-quiet"};
    if (periods[k]) args.insert(args.end(), {"-flush_tiles", periods[k]});
    XJ2kFormatter out(stdout), err(stderr);
    XTranscoder t(out, err);
    ASSERT_EQ(t.Run(args), 0);
    sizes[k] = t.FlushedSizes();
    if (k) {
      EXPECT_EQ(vtest::ReadFile(often), vtest::ReadFile(once)) << periods[k];
    }
  }
  EXPECT_EQ(sizes[0].size(), 1u);
  EXPECT_EQ(sizes[1].size(), 13u);
  EXPECT_EQ(sizes[2].size(), 3u);
  for (const auto& s : sizes)
    for (size_t i = 1; i < s.size(); i++) EXPECT_GT(s[i], s[i - 1]);
}

// Sign-magnitude samples of a block with every pass.
XJ2kCodeBlock Encoded(const std::vector<uint32_t>& samples, uint32_t w, uint32_t h,
                      uint32_t missing, uint32_t passes, std::vector<uint16_t> slopes) {
  XJ2kCodeBlock b;
  b.missingMsbs = uint8_t(missing);
  b.passes = uint16_t(passes);
  b.slopes = slopes;
  XJ2kError err;
  EXPECT_TRUE(XJ2kEncodeBlock(b, samples.data(), w, h, 0, kJ2kLL, err)) << err.text;
  return b;
}

TEST(XTranscodeBlocksTest, TurnedBlocksEndOnACleanupPassWithTheirLastSlope) {
  // 4 x 2 samples on bit-planes 30 and 29; the block coded in 2 passes (a cleanup
  // and a significance pass) and in 4.
  std::vector<uint32_t> s = {3u << 29, 0, 1u << 29, 0, 0, 1u << 30, 0, (1u << 31) | (1u << 29)};
  XBlockSides sides;
  sides.turn.transpose = true;
  sides.turn.hflip = true;
  sides.inOrient = sides.outOrient = kJ2kLL;
  for (uint32_t passes : {2u, 4u}) {
    XJ2kCodeBlock in = Encoded(
        s, 4, 2, 0, passes,
        passes == 2 ? std::vector<uint16_t>{0, 65535} : std::vector<uint16_t>{65535, 0, 0, 65534});
    std::vector<uint32_t> decoded;
    XJ2kError err;
    ASSERT_TRUE(XJ2kDecodeBlock(in, 4, 2, 0, kJ2kLL, decoded, err));
    // Turned a quarter: output (r, c) is input (1 - c, r).
    std::vector<uint32_t> turned(8);
    for (uint32_t r = 0; r < 4; r++)
      for (uint32_t c = 0; c < 2; c++) turned[r * 2 + c] = decoded[(1 - c) * 4 + r];
    XTurnSource src;
    src.block = &in;
    src.rect = {0, 0, 4, 2};
    src.samples = &decoded;
    XJ2kCodeBlock out;
    std::vector<uint32_t> samples = turned;
    ASSERT_TRUE(XTranscodeTurnedBlock({src}, samples, 2, 4, out, sides, err)) << err.text;
    EXPECT_EQ(out.passes, 4u);
    EXPECT_EQ(out.missingMsbs, 0u);
    if (passes == 2) {
      EXPECT_EQ(out.slopes, (std::vector<uint16_t>{0, 0, 0, 65535}));
    } else {
      EXPECT_EQ(out.slopes, (std::vector<uint16_t>{65535, 0, 0, 65534}));
    }
    std::vector<uint32_t> back;
    ASSERT_TRUE(XJ2kDecodeBlock(out, 2, 4, 0, kJ2kLL, back, err));
    EXPECT_EQ(back, turned) << passes << " passes";
  }
  // A block without passes stays without them, and without bytes.
  XJ2kCodeBlock empty, out;
  sides.turn = XJ2kTurn();
  sides.outModes = kJ2kBypass;
  XJ2kError err;
  ASSERT_TRUE(XTranscodeBlock(empty, 4, 4, out, sides, err));
  EXPECT_EQ(out.passes, 0u);
  EXPECT_EQ(out.Bytes(), 0u);
}

}  // namespace
