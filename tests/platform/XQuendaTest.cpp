// Quenda, the JPEG 2000 encoder of the program folder: its command line read in
// process, then the program itself on small TIFF and BigTIFF files, its outputs read by
// OpenJPEG's tools.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "J2kTileParts.h"
#include "TestTools.h"
#include "XQuendaArgs.h"
#include "XTiffWriter.h"

namespace {

using Args = std::vector<std::string>;

// VELMOR_BIN_DIR must be a string literal set by the build, because it is joined to "/Quenda" by
// the language's pasting of adjacent literals.
const std::string kQuenda = VELMOR_BIN_DIR "/Quenda";

// Reads a whole command line with XQuendaReadArgs alone, without starting the program. The
// arguments arrive already split, which is why "in put.tif" keeps its blank.
TEST(XQuendaArgs, ReadsTheConversionsCommandLine) {
  XQuendaSettings s;
  std::string error;
  ASSERT_TRUE(XQuendaReadArgs(
      {"-i", "in put.tif", "-o", "out.jp2", "-rate", "2.4", "Stiles={4000,3000}", "Clevels=8",
       "Clayers=20", "Cprecincts={256,256},{256,256},{128,128}", "Corder=RPCL", "Cblk={32,16}",
       "ORGgen_plt=yes", "ORGtparts=R", "-flush_period", "4000", "-jp2_box", "box.xml"},
      s, error))
      << error;
  EXPECT_EQ(s.input, "in put.tif");
  EXPECT_EQ(s.output, "out.jp2");
  EXPECT_DOUBLE_EQ(s.rate, 2.4);
  const XQuendaCoding& c = s.coding;
  EXPECT_FALSE(c.reversible);
  // Pairs in braces are height first, then width: Stiles={4000,3000} gives a tile 4000 high and
  // 3000 wide, and Cblk={32,16} follows the same order. The unequal numbers would show a swap.
  EXPECT_EQ(c.tileHeight, 4000u);
  EXPECT_EQ(c.tileWidth, 3000u);
  EXPECT_EQ(c.levels, 8u);
  EXPECT_EQ(c.cblkHeight, 32u);
  EXPECT_EQ(c.cblkWidth, 16u);
  EXPECT_EQ(s.boxFile, "box.xml");
  EXPECT_EQ(c.layers, 20u);
  // RPCL is the third of the standard's progression orders, counted from 0: LRCP 0, RLCP 1, RPCL
  // 2.
  EXPECT_EQ(c.order, 2);
  EXPECT_TRUE(c.plt);
  EXPECT_EQ(c.tileParts, 'R');
  EXPECT_TRUE(c.usePrecincts);
  ASSERT_EQ(c.precincts.size(), 3u);
  EXPECT_EQ(c.precincts[2], (std::pair<uint32_t, uint32_t>(128, 128)));

  // The settings still hold the values of the first call, so the checks below also show that a
  // second call starts again from the defaults: the tile width goes from 3000 to 4096, the layers
  // from 20 to 1, and the box file is empty again.
  ASSERT_TRUE(
      XQuendaReadArgs({"-o", "o.jp2", "Creversible=yes", "-rate", "-", "-i", "i.tif"}, s, error))
      << error;
  EXPECT_TRUE(s.coding.reversible);
  // A rate of "-" is stored as 0, although "-rate 0" itself is refused, as UsageErrors checks.
  EXPECT_EQ(s.rate, 0.);
  EXPECT_EQ(s.coding.tileWidth, 4096u);
  EXPECT_EQ(s.coding.layers, 1u);
  EXPECT_FALSE(s.coding.plt);
  EXPECT_TRUE(s.boxFile.empty());
}

// Each extra is added to a base that has both its input and its output, so a refusal can't come
// from a missing file name.
TEST(XQuendaArgs, UsageErrors) {
  const Args base = {"-i", "in.tif", "-o", "out.jp2"};
  // The list mixes values out of range, sizes that aren't powers of two (3, 100), a block of 128 x
  // 64 = 8192 samples where the standard allows 4096, an option without its value, a second "-i",
  // and parameters limited to one tile or component (":T0", ":C0").
  const std::vector<Args> extras = {
      {"-rate", "0"},           {"-rate", "abc"},       {"-rate"},        {"-x", "1"},
      {"-i", "again.tif"},      {"-flush_period", "0"}, {"Clevels=40"},   {"Cblk={128,64}"},
      {"Cblk={3,32}"},          {"Stiles={0,10}"},      {"Stiles={10}"},  {"Sprofile=1"},
      {"Corder=XYZ"},           {"Creversible=maybe"},  {"Clayers:T0=3"}, {"plain"},
      {"Cprecincts={100,100}"}, {"-jp2_box", ""},       {"Unknown=1"},    {"Clayers=101"},
      {"ORGtparts=R|L"},        {"Clevels:C0=3"}};
  for (const Args& extra : extras) {
    Args args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    // Settings and error are new for each extra, so a message left by the previous one can't
    // satisfy the check that the error isn't empty.
    XQuendaSettings s;
    std::string error;
    EXPECT_FALSE(XQuendaReadArgs(args, s, error)) << extra[0];
    EXPECT_FALSE(error.empty()) << extra[0];
  }
  XQuendaSettings s;
  std::string error;
  EXPECT_FALSE(XQuendaReadArgs({"-i", "in.tif"}, s, error));
  EXPECT_FALSE(XQuendaReadArgs({"-o", "out.jp2"}, s, error));
}

// A TIFF of w x h pixels of ns samples of 8 or 16 bits whose value varies smoothly.
std::vector<uint16_t> Samples(uint32_t w, uint32_t h, uint16_t ns, uint16_t bits) {
  std::vector<uint16_t> v(size_t(w) * h * ns);
  // Neighbouring samples differ by 37, plus 11 when a new pixel begins, wrapped to the bit depth.
  // With 3 samples of 8 bits, sample 7 is 7 * 37 + 2 * 11 = 281, stored as 25.
  for (size_t i = 0; i < v.size(); i++) v[i] = uint16_t((i * 37 + i / ns * 11) % (1u << bits));
  return v;
}

bool Tiff(const std::string& path, uint32_t w, uint32_t h, uint16_t ns, uint16_t bits,
          bool big = false) {
  const std::vector<uint16_t> v = Samples(w, h, ns, bits);
  std::vector<uint8_t> bytes;
  // Samples of 16 bits go in low byte first, so 0x1234 becomes 34 12; the lossless test has to
  // turn them round before it compares.
  for (uint16_t s : v)
    if (bits == 8)
      bytes.push_back(uint8_t(s));
    else
      bytes.insert(bytes.end(), {uint8_t(s & 0xff), uint8_t(s >> 8)});
  if (big) return XBigTiffWriter().Write(path.c_str(), w, h, ns, bits, bytes.data());
  return XTiffWriter().Write(path.c_str(), w, h, ns, bits, bytes.data());
}

// Puts the program's path in front as argv[0]; the arguments given here therefore begin with the
// word "velmor" when a run is meant to get past the command line.
int RunQuenda(const Args& args) {
  Args argv = {kQuenda};
  argv.insert(argv.end(), args.begin(), args.end());
  return vtest::RunProgram(argv).status;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The top-level boxes of a JP2 file, by type, in order.
std::vector<std::string> BoxTypes(const std::string& bytes) {
  std::vector<std::string> types;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    uint64_t length = 0;
    for (int i = 0; i < 4; i++) length = length << 8 | uint8_t(bytes[at + i]);
    types.push_back(bytes.substr(at + 4, 4));
    // A length below 8 can't cover the box's own header. Its type is already listed, and stopping
    // here keeps a length of 0 from reading the same box for ever.
    if (length < 8) break;
    at += length;
  }
  return types;
}

TEST(Quenda, ExitCodesAndNoOutputOnFailure) {
  vtest::TempDir dir;
  const std::string in = dir.File("in.tif"), two = dir.File("two.tif"), out = dir.File("out.jp2"),
                    badBox = dir.File("bad.box");
  ASSERT_TRUE(Tiff(in, 40, 30, 3, 8));
  ASSERT_TRUE(Tiff(two, 40, 30, 2, 8));
  ASSERT_TRUE(vtest::WriteFile(badBox, "toolong\ncontent"));
  ASSERT_TRUE(vtest::WriteFile(dir.File("text.tif"), "not an image"));
  struct Case {
    Args args;
    int status;
  };
  // Status 2 answers a command line that can't be used, including a first word that isn't exactly
  // "velmor"; status 1 answers a run that fails on its input, its box file or its output path.
  const Case cases[] = {{{}, 2},
                        {{"-i", in, "-o", out}, 2},
                        {{"Velmor", "-i", in, "-o", out}, 2},
                        {{"velmor", "-i", in}, 2},
                        {{"velmor", "-i", in, "-o", out, "Clevels=x"}, 2},
                        {{"velmor", "-i", dir.File("absent.tif"), "-o", out}, 1},
                        {{"velmor", "-i", dir.File("text.tif"), "-o", out}, 1},
                        {{"velmor", "-i", two, "-o", out}, 1},
                        {{"velmor", "-i", in, "-o", out, "-jp2_box", dir.File("absent.box")}, 1},
                        {{"velmor", "-i", in, "-o", out, "-jp2_box", badBox}, 1},
                        {{"velmor", "-i", in, "-o", dir.File("no/such/folder.jp2")}, 1}};
  for (const Case& c : cases) {
    // back() may not be called on an empty list, so the case without arguments gets a name of its
    // own.
    SCOPED_TRACE(c.args.empty() ? std::string("no argument") : c.args.back());
    EXPECT_EQ(RunQuenda(c.args), c.status);
    EXPECT_FALSE(Exists(out));
  }
  // An earlier output stays as it was after a failure.
  ASSERT_TRUE(vtest::WriteFile(out, "earlier"));
  EXPECT_EQ(RunQuenda({"velmor", "-i", two, "-o", out}), 1);
  EXPECT_EQ(vtest::ReadFile(out), "earlier");
  EXPECT_EQ(RunQuenda({"velmor", "-i", in, "-o", out}), 0);
  EXPECT_EQ(BoxTypes(vtest::ReadFile(out)), (Args{"jP  ", "ftyp", "jp2h", "jp2c"}));
}

TEST(Quenda, SixteenBitBigTiffLosslessWithTheBoxAfterTheHeader) {
  VTEST_REQUIRE_TOOL("opj_decompress");
  vtest::TempDir dir;
  const std::string in = dir.File("in.tif"), out = dir.File("out.jp2"), box = dir.File("x.box"),
                    pnm = dir.File("out.ppm");
  ASSERT_TRUE(Tiff(in, 70, 50, 3, 16, true));
  // The first line of the box file is the four-character type, its last blank included, and the
  // rest is the content. The newline after the type isn't written to the JP2 file, as the search
  // below shows.
  ASSERT_TRUE(vtest::WriteFile(box, "xml \n<a>\n</a>\n"));
  ASSERT_EQ(RunQuenda({"velmor", "-i", in, "-o", out, "Creversible=yes", "-rate", "-", "Clayers=5",
                       "-jp2_box", box}),
            0);
  const std::string bytes = vtest::ReadFile(out);
  EXPECT_EQ(BoxTypes(bytes), (Args{"jP  ", "ftyp", "jp2h", "xml ", "jp2c"}));
  EXPECT_NE(bytes.find(std::string("xml <a>\n</a>\n")), std::string::npos);
  ASSERT_EQ(vtest::RunProgram({"opj_decompress", "-i", out, "-o", pnm}).status, 0);
  const std::string decoded = vtest::ReadFile(pnm);
  std::string want;
  // A PNM with 16-bit samples stores the high byte first, the reverse of what Tiff wrote.
  for (uint16_t s : Samples(70, 50, 3, 16)) want += char(s >> 8), want += char(s & 0xff);
  // Only the end of the file is compared, which passes over the PNM header whatever its length.
  // The size check comes first because the subtraction below would wrap on a shorter file.
  ASSERT_GE(decoded.size(), want.size());
  EXPECT_EQ(decoded.substr(decoded.size() - want.size()), want);
}

TEST(Quenda, LevelsTransformsAndPacketLengths) {
  VTEST_REQUIRE_TOOL("opj_dump");
  vtest::TempDir dir;
  const std::string in = dir.File("in.tif"), out = dir.File("out.jp2");
  ASSERT_TRUE(Tiff(in, 300, 200, 1, 8));
  struct Case {
    Args args;
    std::vector<std::string> dump;
    size_t tileParts;
    bool plt;
  };
  // The dump's numresolutions is one more than the levels, so 7 levels show as 8 and 6 as 7. An
  // image of 300 x 200 in tiles of 64 takes 5 columns and 4 rows, hence 20 tile-parts, one for
  // each tile.
  const Case cases[] = {
      // 200 rows allow 7 levels, not 8; one tile-part per resolution.
      {{"Clevels=8", "ORGtparts=R", "ORGgen_plt=yes"},
       {"numresolutions=8", "qmfbid=0", "tdx=4096"},
       8,
       true},
      // Tiles of 64 allow 6; without ORGgen_plt the packet lengths are taken out.
      {{"Clevels=8", "Stiles={64,64}", "Creversible=yes"},
       {"numresolutions=7", "qmfbid=1", "tdx=64", "tw=5", "th=4"},
       20,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Args args = {"velmor", "-i", in, "-o", out, "-rate", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(RunQuenda(args), 0);
    const std::string dump = vtest::RunProgram({"opj_dump", "-i", out}).out;
    for (const std::string& part : c.dump) EXPECT_NE(dump.find(part), std::string::npos) << part;
    const std::string bytes = vtest::ReadFile(out);
    const auto parts = vtest::J2kTileParts(bytes);
    EXPECT_EQ(parts.size(), c.tileParts);
    for (const auto& p : parts) EXPECT_EQ(p.plt, c.plt);
    // 2 bits a pixel.
    EXPECT_LE(bytes.size(), size_t(300 * 200 * 2 / 8 * 1.05 + 200));
  }
}

}  // namespace
