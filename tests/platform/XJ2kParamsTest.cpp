/*
 * Follows the coding parameters from argument text to the values used for output. CopyFrom takes
 * them from the input's headers, Offer applies assignments to one scope at a time, and Finalize
 * checks the result against the input. RecordLines then gives it back as assignments, and
 * CodeBlockCount works out the number of blocks. Most tests share the input that Input() builds,
 * so a change to its sizes, levels or quantization values alters many expected numbers.
 */
#include "XJ2kParams.h"

#include "XJ2kCodeBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(XJ2kParamsTest, ParsesTheAssignmentSyntax) {
  struct Case {
    std::string arg;
    bool ok;
    std::string name;
    int tile;
    std::string value;
  };
  // An argument without a T index gives tile -1, which means the main header. A component index
  // may follow the tile, as in T1C0, but a T or C without its number is refused, and so is an
  // empty name or value.
  const Case cases[] = {
      {"Clayers=20", true, "Clayers", -1, "20"},
      {"Porder:T3={0,0,1,2,3,RPCL}", true, "Porder", 3, "{0,0,1,2,3,RPCL}"},
      {"Cprecincts={256,256},{128,128}", true, "Cprecincts", -1, "{256,256},{128,128}"},
      {"Clayers", false, "", 0, ""},
      {"Clayers=", false, "", 0, ""},
      {"=5", false, "", 0, ""},
      {"Porder:T=1", false, "", 0, ""},
      {"Porder:X3=1", false, "", 0, ""},
      {"Porder:T3", false, "", 0, ""},
      {"Porder:T-1={0,0,1,1,1,LRCP}", false, "", 0, ""},
      {"Cmodes:C2=BYPASS", true, "Cmodes", -1, "BYPASS"},
      {"Cmodes:T1C0=RESET", true, "Cmodes", 1, "RESET"},
      {"Cmodes:C=RESET", false, "", 0, ""},
      {"Cmodes:T1C=RESET", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    XJ2kAssignment a;
    EXPECT_EQ(XJ2kParseAssignment(c.arg, a), c.ok) << c.arg;
    // After a refusal the other fields are not compared, so the table's entries for them have no
    // meaning.
    if (!c.ok) continue;
    EXPECT_EQ(a.name, c.name);
    EXPECT_EQ(a.tile, c.tile);
    EXPECT_EQ(a.value, c.value);
  }
}

TEST(XJ2kParamsTest, ParsesValues) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  EXPECT_TRUE(XJ2kParsePairList("{256,256},{128,64}", pairs));
  EXPECT_EQ(pairs, (std::vector<std::pair<int64_t, int64_t>>{{256, 256}, {128, 64}}));
  // Each string breaks the form in one way: a trailing comma, a single number, an open brace, no
  // braces, no comma between pairs, a letter, nothing at all.
  for (const char* bad : {"{256,256},", "{256}", "{1,2", "1,2", "{1,2}{3,4}", "{a,2}", ""})
    EXPECT_FALSE(XJ2kParsePairList(bad, pairs)) << bad;

  std::vector<bool> flags;
  EXPECT_TRUE(XJ2kParseYesNoList("yes,no,no", flags));
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(XJ2kParseYesNoList("yes,maybe", flags));

  // Starts outside the valid range 0 to 4, so the first check shows that the parser wrote it.
  uint8_t order = 9;
  const char* names[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
  // The position in the array is the progression's code in the COD marker segment, so the names
  // must stay in this order.
  for (uint8_t i = 0; i < 5; i++) {
    EXPECT_TRUE(XJ2kParseOrder(names[i], order));
    EXPECT_EQ(order, i);
    EXPECT_EQ(XJ2kOrderName(i), names[i]);
  }
  // Names are case-sensitive.
  EXPECT_FALSE(XJ2kParseOrder("rpcl", order));

  uint8_t modes = 0;
  EXPECT_TRUE(XJ2kParseModes("BYPASS|ERTERM|SEGMARK", modes));
  // Each mode is one bit of the code-block style byte, here 1 + 16 + 32 = 49.
  EXPECT_EQ(modes, 1 | 16 | 32);
  EXPECT_EQ(XJ2kModesText(modes), "BYPASS|ERTERM|SEGMARK");
  // "0" is the text for no modes, and it clears the bits left by the parse above.
  EXPECT_TRUE(XJ2kParseModes("0", modes));
  EXPECT_EQ(modes, 0);
  EXPECT_FALSE(XJ2kParseModes("BYPASS|", modes));
  EXPECT_FALSE(XJ2kParseModes("FAST", modes));

  int64_t n = 0;
  EXPECT_TRUE(XJ2kParseInt("-12", n));
  EXPECT_EQ(n, -12);
  // The last string has 19 digits and would still fit an int64_t, so the parser refuses it for its
  // length and not for a real overflow.
  for (const char* bad : {"", "-", "1x", " 1", "1234567890123456789"})
    EXPECT_FALSE(XJ2kParseInt(bad, n)) << bad;
}

// A 3-component 8-bit input, 2 x 2 tiles of 128 x 96 on a 200 x 150 image, 5 levels.
XJ2kCodestreamInfo Input() {
  XJ2kCodestreamInfo in;
  in.size.x1 = 200;
  in.size.y1 = 150;
  in.size.tdx = 128;
  in.size.tdy = 96;
  in.size.comps.resize(3);
  in.cod.levels = 5;
  in.cod.layers = 4;
  in.cod.order = 2;
  in.cod.mct = 1;
  in.cod.precinctsDefined = true;
  // Each byte holds two exponents, the width in the low four bits and the height in the high four.
  // 0x88 is 256 x 256 at the full resolution, and 0x77 is 128 x 128 at the five below it.
  for (int r = 0; r <= 5; r++) in.cod.precincts.push_back(uint8_t(r == 5 ? 0x88 : 0x77));
  // Five levels make 3 * 5 + 1 = 16 subbands. Every value differs, so a test can see when two of
  // them change places.
  for (uint16_t i = 0; i < 16; i++) in.qcd.values.push_back(uint16_t((8 + i) << 3));
  return in;
}

TEST(XJ2kParamsTest, OffersGoToTheirScope) {
  XJ2kCodestreamInfo in = Input();
  XJ2kCodingParams p;
  XJ2kError err;
  ASSERT_TRUE(p.CopyFrom(in, 0, 0, 0, err));
  struct Case {
    std::string arg;
    XJ2kScope scope;
    uint32_t tile;
    XJ2kOffer result;
  };
  // The cases run in order on the same parameters, and the checks after the loop depend on what
  // was accepted. kNotMine means the argument belongs to another scope or tile or is unknown,
  // while kRefused means it is known but wrong. Clayers has no component form, C7 lies beyond the
  // three components, and 100 is not a power of two.
  const Case cases[] = {
      {"Sprecision=8", XJ2kScope::kMain, 0, XJ2kOffer::kNotMine},
      {"Sprecision=8", XJ2kScope::kSize, 0, XJ2kOffer::kAccepted},
      {"Clayers=7", XJ2kScope::kSize, 0, XJ2kOffer::kNotMine},
      {"Clayers=7", XJ2kScope::kMain, 0, XJ2kOffer::kAccepted},
      {"Porder:T1={0,0,1,6,3,CPRL}", XJ2kScope::kMain, 0, XJ2kOffer::kNotMine},
      {"Porder:T1={0,0,1,6,3,CPRL}", XJ2kScope::kTile, 0, XJ2kOffer::kNotMine},
      {"Porder:T1={0,0,1,6,3,CPRL}", XJ2kScope::kTile, 1, XJ2kOffer::kAccepted},
      {"Clayers:T2=3", XJ2kScope::kTile, 2, XJ2kOffer::kAccepted},
      {"Cmodes:T3C1=CAUSAL", XJ2kScope::kTile, 3, XJ2kOffer::kAccepted},
      {"Cmodes:C2=SEGMARK", XJ2kScope::kMain, 0, XJ2kOffer::kAccepted},
      {"Clayers:C1=3", XJ2kScope::kMain, 0, XJ2kOffer::kRefused},
      {"Cmodes:C7=RESET", XJ2kScope::kMain, 0, XJ2kOffer::kRefused},
      {"Sprofile:T0=1", XJ2kScope::kTile, 0, XJ2kOffer::kRefused},
      {"Clayers=0", XJ2kScope::kMain, 0, XJ2kOffer::kRefused},
      {"Clayers=abc", XJ2kScope::kMain, 0, XJ2kOffer::kRefused},
      {"ORGtparts=R|X", XJ2kScope::kMain, 0, XJ2kOffer::kRefused},
      {"ORGtparts=R|C", XJ2kScope::kMain, 0, XJ2kOffer::kAccepted},
      {"Cprecincts={100,100}", XJ2kScope::kMain, 0, XJ2kOffer::kRefused},
      {"Porder={0,0,1,0,3,LRCP}", XJ2kScope::kMain, 0, XJ2kOffer::kRefused},
      {"foo", XJ2kScope::kMain, 0, XJ2kOffer::kNotMine},
      {"-i", XJ2kScope::kSize, 0, XJ2kOffer::kNotMine},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that an earlier refusal's text cannot satisfy the check below.
    err = XJ2kError();
    EXPECT_EQ(p.Offer(c.arg, c.scope, c.tile, err), c.result) << c.arg;
    if (c.result == XJ2kOffer::kRefused) {
      EXPECT_NE(err.text.find("\"" + c.arg + "\""), std::string::npos) << err.text;
    }
  }
  // Main-header values reach every tile; a tile's own values stay its own.
  EXPECT_EQ(p.main.layers, 7u);
  // Nothing has called Finalize yet, so an accepted main-header value must reach the tiles within
  // Offer itself. Tile 2 has 3 layers because its own offer came after the general one.
  for (uint32_t t = 0; t < 4; t++) {
    EXPECT_EQ(p.tiles[t].layers, t == 2 ? 3u : 7u) << t;
    EXPECT_EQ(p.tiles[t].tileParts, kJ2kTpartR | kJ2kTpartC) << t;
    EXPECT_EQ(p.tiles[t].comps[2].modes, kJ2kSegmark) << t;
    EXPECT_EQ(p.tiles[t].comps[1].modes, t == 3 ? kJ2kCausal : 0) << t;
  }
  ASSERT_EQ(p.tiles[1].poc.size(), 1u);
  // 4 is CPRL.
  EXPECT_EQ(p.tiles[1].poc[0].order, 4);
  EXPECT_TRUE(p.tiles[0].poc.empty());
}

TEST(XJ2kParamsTest, PrecinctsRunFromTheHighestLevelAndTheLastRepeats) {
  XJ2kCodestreamInfo in = Input();
  in.cod.xcb = in.cod.ycb = 2;  // 16 x 16 code-blocks fit every precinct below
  in.cod.precinctsDefined = false;
  XJ2kCodingParams p;
  XJ2kError err;
  ASSERT_TRUE(p.CopyFrom(in, 0, 0, 0, err));
  // A pair is height first, then width. {256,256} goes to resolution 5, and {128,64} to
  // resolutions 4 down to 0, giving a height exponent of 7 and a width exponent of 6.
  ASSERT_EQ(p.Offer("Cprecincts={256,256},{128,64}", XJ2kScope::kMain, 0, err),
            XJ2kOffer::kAccepted);
  ASSERT_TRUE(p.Finalize(in, err)) << err.text;
  for (const XJ2kTileCoding* t : {&p.main, &p.tiles[0], &p.tiles[3]}) {
    const XJ2kCompCoding& c = t->comps[1];
    EXPECT_TRUE(c.precinctsDefined);
    EXPECT_EQ(c.PrecinctX(5), 8u);
    EXPECT_EQ(c.PrecinctY(5), 8u);
    for (uint32_t r = 0; r <= 4; r++) {
      EXPECT_EQ(c.PrecinctX(r), 6u) << r;
      EXPECT_EQ(c.PrecinctY(r), 7u) << r;
    }
  }
  // Turned off again, the sizes are 2^15.
  ASSERT_EQ(p.Offer("Cuse_precincts=no", XJ2kScope::kMain, 0, err), XJ2kOffer::kAccepted);
  // Finalize can run again on the same parameters after further offers.
  ASSERT_TRUE(p.Finalize(in, err)) << err.text;
  EXPECT_FALSE(p.tiles[2].comps[0].precinctsDefined);
  EXPECT_EQ(p.tiles[2].comps[0].PrecinctX(3), 15u);
}

TEST(XJ2kParamsTest, CopiesTheInputWithReductionAndComponentRestriction) {
  XJ2kCodestreamInfo in = Input();
  XJ2kCodingParams p;
  XJ2kError err;
  // The numbers are the first component, the component count and the levels to discard. A count of
  // 0, as in the other tests, keeps every component from the first one on.
  ASSERT_TRUE(p.CopyFrom(in, 1, 1, 2, err)) << err.text;
  EXPECT_EQ(p.size.comps.size(), 1u);
  // Sizes are divided by 2^2 and rounded up: 200 / 4 = 50, and 150 / 4 = 37.5 becomes 38.
  EXPECT_EQ(p.size.x1, 50u);
  EXPECT_EQ(p.size.y1, 38u);
  EXPECT_EQ(p.size.tdx, 32u);
  EXPECT_EQ(p.size.tdy, 24u);
  ASSERT_EQ(p.main.comps.size(), 1u);
  EXPECT_EQ(p.main.comps[0].levels, 3u);
  EXPECT_FALSE(p.main.mct);  // the component transform needs the first three components
  EXPECT_EQ(p.main.order, 2);
  EXPECT_EQ(p.main.layers, 4u);
  // The two discarded levels took the 256 precincts and their subbands' quantization
  // values with them.
  for (uint32_t r = 0; r <= 3; r++) EXPECT_EQ(p.main.comps[0].PrecinctX(r), 7u);
  // Three levels remain, so 3 * 3 + 1 = 10 subbands.
  EXPECT_EQ(p.main.comps[0].quant.values.size(), 10u);

  // Tiles whose size does not divide by the reduction would form no grid.
  in.size.tdx = 90;
  // A width of 150 with tiles of 90 needs two tiles across, and 90 / 4 is not whole.
  in.size.x1 = 150;
  EXPECT_FALSE(p.CopyFrom(in, 0, 0, 2, err));
  EXPECT_NE(err.text.find("tile width"), std::string::npos) << err.text;
  // One tile across may have any width.
  in.size.tdx = 150;
  ASSERT_TRUE(p.CopyFrom(in, 0, 0, 2, err)) << err.text;
  // 150 / 4 = 37.5, rounded up.
  EXPECT_EQ(p.size.tdx, 38u);

  EXPECT_FALSE(p.CopyFrom(Input(), 3, 0, 0, err));  // no component left
  EXPECT_FALSE(p.CopyFrom(Input(), 0, 0, 6, err));  // more levels than there are
  // Discarding all five levels is allowed and leaves the lowest resolution.
  EXPECT_TRUE(p.CopyFrom(Input(), 0, 0, 5, err));
}

TEST(XJ2kParamsTest, EveryTileAndComponentKeepsTheInputsCoding) {
  // Tile 1 has its own COD (other levels and order), tile 2 a COC for component 2
  // and a QCC, the main header a COC for component 1: nothing of it is lost, and
  // a transpose swaps the code-block and precinct sizes and the HL and LH values.
  XJ2kCodestreamInfo in = Input();
  XJ2kCodingStyle coc = in.cod;
  // Exponents are stored less 2, so these blocks are 32 wide and 128 high. The two values differ
  // so that the transpose below shows.
  coc.xcb = 3;
  coc.ycb = 5;
  in.coc[1] = coc;
  XJ2kTileInfo& t1 = in.tiles[1];
  t1.hasCod = true;
  t1.cod = in.cod;
  t1.cod.levels = 4;
  t1.cod.order = 4;
  // Four levels have five resolutions, so the entry for the sixth goes.
  t1.cod.precincts.resize(5);
  t1.hasQcd = true;  // four levels: 13 subbands
  t1.qcd = in.qcd;
  t1.qcd.values.resize(13);
  XJ2kTileInfo& t2 = in.tiles[2];
  XJ2kCodingStyle coc2 = in.cod;
  coc2.modes = kJ2kBypass | kJ2kRestart;
  t2.coc[2] = coc2;
  XJ2kQuantization q = in.qcd;
  q.guardBits = 3;
  t2.qcc[2] = q;
  XJ2kCodingParams p;
  XJ2kError err;
  ASSERT_TRUE(p.CopyFrom(in, 0, 0, 0, err));
  ASSERT_TRUE(p.Finalize(in, err)) << err.text;
  for (uint32_t t = 0; t < 4; t++) {
    XJ2kTileCoding expected = in.TileCoding(t);
    // Whether PLT markers are written is left out of the comparison by copying the result's own
    // value.
    expected.plt = p.tiles[t].plt;
    EXPECT_TRUE(p.tiles[t] == expected) << t;
  }
  EXPECT_EQ(p.main.comps[1].xcb, 3);
  EXPECT_EQ(p.tiles[1].comps[0].levels, 4);
  EXPECT_EQ(p.tiles[2].comps[2].quant.guardBits, 3);

  XJ2kTurn turn;
  turn.transpose = true;
  ASSERT_TRUE(p.CopyFrom(in, 0, 0, 0, err, turn));
  ASSERT_TRUE(p.Finalize(in, err)) << err.text;
  EXPECT_EQ(p.main.comps[1].xcb, 5);
  EXPECT_EQ(p.main.comps[1].ycb, 3);
  const std::vector<uint16_t>& v = in.qcd.values;
  // Entry 0 is LL, and each level then adds HL, LH and HH. Transposing swaps horizontal and
  // vertical detail, so entries 1 and 2 change places and HH stays at 3.
  EXPECT_EQ(p.main.comps[0].quant.values[1], v[2]);
  EXPECT_EQ(p.main.comps[0].quant.values[2], v[1]);
  EXPECT_EQ(p.main.comps[0].quant.values[3], v[3]);
  // The input's tile 1 (column 1, row 0) is the output's tile 2 (column 0, row 1).
  EXPECT_EQ(p.InputTile(2), 1u);
  // The four levels of the input's tile 1 move with it.
  EXPECT_EQ(p.tiles[2].comps[0].levels, 4);
}

TEST(XJ2kParamsTest, RefusesAChangeOfPrecisionOrSignedness) {
  XJ2kCodestreamInfo in = Input();
  // Offer accepts these because their syntax is right; the conflict shows when Finalize compares
  // them with the input. In the lists just a later component differs, so every component has to be
  // compared.
  for (const char* arg : {"Sprecision=12", "Ssigned=yes", "Sprecision=8,8,9", "Ssigned=no,yes"}) {
    // Fresh parameters for each argument, so an accepted change does not carry over to the next.
    XJ2kCodingParams p;
    XJ2kError err;
    ASSERT_TRUE(p.CopyFrom(in, 0, 0, 0, err));
    ASSERT_EQ(p.Offer(arg, XJ2kScope::kSize, 0, err), XJ2kOffer::kAccepted) << arg;
    EXPECT_FALSE(p.Finalize(in, err)) << arg;
    EXPECT_EQ(err.text,
              "Cannot copy blocks belonging to subbands with different quantization parameters.");
  }
  XJ2kCodingParams p;
  XJ2kError err;
  ASSERT_TRUE(p.CopyFrom(in, 0, 0, 0, err));
  // Stating the precision the input already has changes nothing and passes.
  ASSERT_EQ(p.Offer("Sprecision=8", XJ2kScope::kSize, 0, err), XJ2kOffer::kAccepted);
  EXPECT_TRUE(p.Finalize(in, err)) << err.text;
}

TEST(XJ2kParamsTest, RecordLinesUseTheAssignmentSyntax) {
  XJ2kCodingParams p;
  XJ2kError err;
  ASSERT_TRUE(p.CopyFrom(Input(), 0, 0, 0, err));
  ASSERT_EQ(p.Offer("Clayers=3", XJ2kScope::kMain, 0, err), XJ2kOffer::kAccepted);
  // The end values cover the whole tile: 3 layers as offered above, 5 + 1 = 6 resolutions and 3
  // components.
  ASSERT_EQ(p.Offer("Porder={0,0,3,6,3,RLCP}", XJ2kScope::kMain, 0, err), XJ2kOffer::kAccepted);
  ASSERT_EQ(p.Offer("Porder:T2={0,0,3,6,3,RLCP},{0,0,3,6,3,CPRL}", XJ2kScope::kTile, 2, err),
            XJ2kOffer::kAccepted);
  ASSERT_TRUE(p.Finalize(Input(), err));
  std::vector<std::string> lines = p.RecordLines();
  for (const std::string& line : lines) {
    XJ2kAssignment a;
    EXPECT_TRUE(XJ2kParseAssignment(line, a)) << line;
  }
  // Holds lines by reference, so it searches the new list once lines is assigned again below.
  auto has = [&](const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  };
  EXPECT_TRUE(has("Clayers=3"));
  EXPECT_TRUE(has("Corder=RPCL"));
  EXPECT_TRUE(has("Clevels=5"));
  EXPECT_TRUE(has("Cblk={64,64}"));
  EXPECT_TRUE(has("Cmct=yes"));
  // Six pairs for five levels, from the highest resolution down, the order in which Cprecincts is
  // read.
  EXPECT_TRUE(has("Cprecincts={256,256},{128,128},{128,128},{128,128},{128,128},{128,128}"));
  EXPECT_TRUE(has("Porder={0,0,3,6,3,RLCP}"));
  // Only the tile that differs gets a tile line, after the main header.
  EXPECT_EQ(lines.back(), "Porder:T2={0,0,3,6,3,RLCP},{0,0,3,6,3,CPRL}");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(":T") != std::string::npos; }),
            1);
  // A component that differs gets its own lines.
  ASSERT_EQ(p.Offer("Cmodes:C1=RESET|CAUSAL", XJ2kScope::kMain, 0, err), XJ2kOffer::kAccepted);
  // The offer shows in the lines without another Finalize.
  lines = p.RecordLines();
  EXPECT_TRUE(has("Cmodes:C1=RESET|CAUSAL"));
  EXPECT_TRUE(has("Cmodes=0"));
}

TEST(XJ2kParamsTest, CountsCodeBlocks) {
  struct Case {
    uint32_t width, height, levels, tdx, tdy;
    uint32_t precinct;  // 0: none
    uint64_t blocks;
  };
  // The default 64 x 64 blocks apply unless a precinct is smaller. In the second case each band,
  // about 151 x 101, takes 3 x 2 = 6 blocks.
  const Case cases[] = {
      {301, 201, 0, 301, 201, 0, 5 * 4},          // one band of 301 x 201 in 64 x 64 blocks
      {301, 201, 1, 301, 201, 0, 6 + 6 + 6 + 6},  // LL 151x101, HL 150x101, LH 151x100, HH 150x100
      {128, 128, 1, 64, 64, 0, 4 * 4},            // four tiles of one block per band
      {64, 64, 1, 64, 64, 32, 1 + 3 * 4},         // precincts of 32 make 16 x 16 blocks at level 1
  };
  for (const Case& c : cases) {
    XJ2kCodestreamInfo in;
    in.size.x1 = c.width;
    in.size.y1 = c.height;
    in.size.tdx = c.tdx;
    in.size.tdy = c.tdy;
    in.size.comps.resize(1);
    in.cod.levels = uint8_t(c.levels);
    if (c.precinct) {
      in.cod.precinctsDefined = true;
      // 0x55 is 32 x 32. At resolution 1 a precinct covers 16 x 16 in each band, so a 32 x 32 band
      // splits into 4 blocks, and three bands give 12. The LL band fills one precinct and adds 1,
      // making 13.
      in.cod.precincts.assign(c.levels + 1, uint8_t(0x55));
    }
    XJ2kCodingParams p;
    XJ2kError err;
    ASSERT_TRUE(p.CopyFrom(in, 0, 0, 0, err)) << err.text;
    EXPECT_EQ(p.CodeBlockCount(), c.blocks) << c.width << "x" << c.height << " levels " << c.levels;
  }
}

}  // namespace
