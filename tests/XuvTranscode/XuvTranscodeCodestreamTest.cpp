// Tile-by-tile transcoding: Velmor's own command, lossless round trips, the
// parameters that the output shows, refusals, the byte limit and the layer
// statistics, checked with opj_dump, opj_decompress and a walk over the tile-parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "../platform/J2kCodingTable.h"
#include "../platform/J2kFixtures.h"
#include "TestTools.h"

namespace {

// VELMOR_BIN_DIR must be defined by the build as a string literal, since it is joined to the
// program's name at compile time.
const std::string kProgram = VELMOR_BIN_DIR "/xuv_transcode";
// Precinct sizes run from the highest resolution down, and the last one repeats for the
// resolutions that are left. With six resolutions the two highest get 256 and the other four 128.
const std::vector<std::string> kVelmorParameters = {"Clayers=20",
                                                    "Cprecincts={256,256},{256,256},{128,128}",
                                                    "Corder=RPCL", "ORGgen_plt=yes", "ORGtparts=R"};

// Puts the program, the file names and -quiet before the caller's arguments. Tests that read the
// printed report run the program themselves, without -quiet.
vtest::ProgramResult Transcode(const std::string& in, const std::string& out,
                               std::vector<std::string> args) {
  args.insert(args.begin(), {kProgram, "-i", in, "-o", out, "-quiet"});
  return vtest::RunProgram(args);
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// "(w,h)" pairs of the first component's precinct sizes, from the lowest resolution.
std::string Precincts(const std::string& dump) {
  // The spelling is the one opj_dump prints, so it has to stay as it is; the 19 skipped characters
  // below are the length of this text.
  size_t at = dump.find("preccintsize (w,h)=");
  if (at == std::string::npos) return "";
  size_t end = dump.find('\n', at);
  std::string s = dump.substr(at + 19, end - at - 19);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class XuvTranscodeCodestreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vtest::HaveTool("opj_compress") || !vtest::HaveTool("opj_dump") ||
        !vtest::HaveTool("opj_decompress"))
      VTEST_MISSING_ORACLE("opj_compress, opj_dump, opj_decompress");
  }
  // Returns the samples alone, without the picture's size, or an empty string when decoding or
  // reading fails. The counter gives each decode a file of its own, so an earlier result cannot be
  // read by mistake.
  std::string Decoded(const std::string& file, const std::vector<std::string>& options = {}) {
    std::string out = dir_.File("decoded-" + std::to_string(decodes_++) + ".pnm");
    if (!j2kfix::Decode(file, out, options)) return "";
    j2kfix::Image img;
    return j2kfix::ReadPnm(vtest::ReadFile(out), img) ? img.samples : "";
  }
  vtest::TempDir dir_;
  int decodes_ = 0;
};

// The input of Velmor's conversions: 2000 x 1500 RGB, irreversible, 512 x 512 tiles,
// coded at the compression ratio given.
std::string VelmorInput(const vtest::TempDir& dir, const std::string& ratio = "10") {
  // The option -n counts resolutions, so 6 means five wavelet levels. The 512 x 512 tiles cover
  // the picture in 4 columns and 3 rows, 12 tiles in all.
  return j2kfix::Make(dir, "in.jp2", 2000, 1500, 3,
                      {"-I", "-r", ratio, "-n", "6", "-t", "512,512"});
}

// One run with kVelmorParameters: the switches put before them and what the output must then show.
// The byte limit is pixels times rate over 8, taken from the output's size: 2000 x 1500 x 2.4 / 8
// = 900000.
struct VelmorCase {
  std::vector<std::string> extra;
  long resolutions, width, height;
  uint64_t maxBytes;  // 0: no limit
};

// Returns void because the ASSERT macros need it. A failed one leaves only this function, so a
// test that calls it should do nothing afterwards that relies on its success.
void CheckVelmorCommand(const vtest::TempDir& dir, const VelmorCase& c) {
  std::string in = VelmorInput(dir);
  ASSERT_FALSE(in.empty());
  std::string inDump = j2kfix::Dump(in);
  std::string out = dir.File("out.jp2");
  vtest::ProgramResult r = Transcode(in, out, With(c.extra, kVelmorParameters));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string dump = j2kfix::Dump(out);
  EXPECT_EQ(j2kfix::DumpValue(dump, "numlayers"), 20);
  EXPECT_EQ(j2kfix::DumpValue(dump, "prg"), 2);  // RPCL
  // Bit 0 of the coding style says that precinct sizes are written out instead of being left at
  // their maximum.
  EXPECT_EQ(j2kfix::DumpValue(dump, "csty") & 1, 1);
  // Each dropped resolution halves the tile along with the picture: five resolutions out of six
  // give 512 >> 1 = 256.
  EXPECT_EQ(j2kfix::DumpValue(dump, "tdx"), 512 >> (6 - c.resolutions));
  EXPECT_EQ(j2kfix::DumpValue(dump, "tdy"), 512 >> (6 - c.resolutions));
  EXPECT_EQ(j2kfix::DumpValue(dump, "numresolutions"), c.resolutions);
  EXPECT_EQ(j2kfix::DumpValue(dump, "x1"), c.width);
  EXPECT_EQ(j2kfix::DumpValue(dump, "y1"), c.height);
  // Code-block size and transform are compared with the input's dump, not with constants: coded
  // blocks are carried over as they are, so these two cannot change.
  EXPECT_EQ(j2kfix::DumpAfter(dump, "cblkw=2^"), j2kfix::DumpAfter(inDump, "cblkw=2^"));
  EXPECT_EQ(j2kfix::DumpAfter(dump, "cblkh=2^"), j2kfix::DumpAfter(inDump, "cblkh=2^"));
  EXPECT_EQ(j2kfix::DumpValue(dump, "qmfbid"), j2kfix::DumpValue(inDump, "qmfbid"));
  // The dump gives exponents of two from the lowest resolution up, the reverse of the order in
  // Cprecincts: 7 stands for 128 and 8 for 256.
  std::string precincts =
      c.resolutions == 6 ? "(7,7) (7,7) (7,7) (7,7) (8,8) (8,8)" : "(7,7) (7,7) (7,7) (8,8) (8,8)";
  EXPECT_EQ(Precincts(dump), precincts);
  std::string cs = j2kfix::Codestream(vtest::ReadFile(out));
  // The limit applies to the code-stream, so the boxes of the JP2 file around it are not counted.
  if (c.maxBytes) {
    EXPECT_LE(cs.size(), c.maxBytes);
  }
  // One tile-part per resolution, each with its packet lengths.
  std::vector<j2kfix::TilePartInfo> parts = j2kfix::TilePartList(cs);
  long tiles = j2kfix::DumpValue(dump, "tw") * j2kfix::DumpValue(dump, "th");
  // For 12 tiles of 6 resolutions this is 72. The total alone would not notice one tile with a
  // part too many and another with one too few, hence the count for each tile below.
  EXPECT_EQ(long(parts.size()), tiles * c.resolutions);
  std::map<long, long> perTile;
  for (const auto& p : parts) {
    EXPECT_GE(p.plt, 1);
    perTile[p.tile]++;
  }
  EXPECT_EQ(long(perTile.size()), tiles);
  for (const auto& [tile, count] : perTile) EXPECT_EQ(count, c.resolutions) << "tile " << tile;
  EXPECT_TRUE(j2kfix::Decode(out, dir.File("out.ppm")));
}

TEST_F(XuvTranscodeCodestreamTest, VelmorsOwnCommand) {
  CheckVelmorCommand(dir_, {{"-rate", "2.4"}, 6, 2000, 1500, 900000});
}

TEST_F(XuvTranscodeCodestreamTest, VelmorsOwnCommandWithAReduction) {
  // The rate refers to the reduced picture: 1000 x 750 x 2.4 / 8 = 225000 bytes, a quarter of the
  // limit at full size.
  CheckVelmorCommand(dir_, {{"-rate", "2.4", "-reduce", "1"}, 5, 1000, 750, 225000});
}

TEST_F(XuvTranscodeCodestreamTest, VelmorsOwnCommandWithoutARate) {
  CheckVelmorCommand(dir_, {{}, 6, 2000, 1500, 0});
}

TEST_F(XuvTranscodeCodestreamTest, ReversibleInputsRoundTripWithoutLoss) {
  ASSERT_TRUE(vtest::WriteFile(dir_.File("grey12.pgm"), j2kfix::Pgm12(96, 64)));
  struct Input {
    std::string name;
    int width, height, components;
    std::vector<std::string> options;
  };
  // Without -I or -r opj_compress codes losslessly, so the decoded samples can be compared
  // exactly. The files differ in component count, tiling and container.
  const Input inputs[] = {
      {"grey.j2k", 120, 80, 1, {"-n", "4"}},
      {"rgb.jp2", 120, 80, 3, {"-n", "4", "-t", "64,64"}},
      {"big.j2k", 1000, 700, 3, {"-n", "4", "-t", "512,512"}},
  };
  std::vector<std::string> files;
  for (const Input& i : inputs)
    files.push_back(j2kfix::Make(dir_, i.name, i.width, i.height, i.components, i.options));
  files.push_back(dir_.File("grey12.j2k"));
  ASSERT_EQ(vtest::RunProgram(
                {"opj_compress", "-i", dir_.File("grey12.pgm"), "-o", files.back(), "-n", "4"})
                .status,
            0);
  for (const std::string& f : files) ASSERT_FALSE(f.empty());

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> reference;  // opj_decompress options on the input
  };
  // Dropping levels in the transcoder must give the same samples as a decoder that discards as
  // many levels of the input, so each -reduce is paired with the equal -r.
  const Case cases[] = {
      {kVelmorParameters, {}},
      {{"Corder=LRCP", "Clayers=3"}, {}},
      {{"-reduce", "1"}, {"-r", "1"}},
      {{"-reduce", "2"}, {"-r", "2"}},
  };
  for (const std::string& in : files) {
    for (const Case& c : cases) {
      std::string out = dir_.File(in.substr(in.size() - 3) == "jp2" ? "out.jp2" : "out.j2c");
      vtest::ProgramResult r = Transcode(in, out, c.args);
      ASSERT_EQ(r.status, 0) << in << " " << c.args[0] << ": " << r.err;
      std::string expected = Decoded(in, c.reference);
      // A failed decode gives an empty string, and two failures would compare as equal; this makes
      // sure that there is something to compare with.
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(Decoded(out), expected) << in << " " << c.args[0];
    }
  }

  // One component taken as coded from an input without a component transform.
  std::string rgb = j2kfix::Make(dir_, "nomct.j2k", 120, 80, 3, {"-n", "4", "-mct", "0"});
  std::string out = dir_.File("one.j2c");
  // Both tools count components from 0, so skipping one and keeping one selects component 1, the
  // one that -c 1 decodes. With a component transform that component would hold a colour
  // difference instead of a picture channel.
  ASSERT_EQ(Transcode(rgb, out, {"-skip_components", "1", "-components", "1"}).status, 0);
  EXPECT_EQ(Decoded(out), Decoded(rgb, {"-c", "1"}));
}

// The samples of an image turned: B[r][c] = A[H-1-c][r] for a quarter turn.
std::string Turned(const j2kfix::Image& a, int turns) {
  // The size of the turned picture: a quarter turn either way swaps width and height, a half turn
  // keeps them.
  int w = turns % 2 ? a.height : a.width, h = turns % 2 ? a.width : a.height, n = a.components;
  std::string b(a.samples.size(), '\0');
  for (int r = 0; r < h; r++)
    for (int c = 0; c < w; c++) {
      // For each output sample this finds where it came from. With one turn of a 300 x 200
      // picture, the output's top left sample is row 199, column 0 of the input: the bottom left
      // corner moves up, which is clockwise.
      int sr = r, sc = c;
      if (turns == 1) sr = a.height - 1 - c, sc = r;
      if (turns == 2) sr = a.height - 1 - r, sc = a.width - 1 - c;
      if (turns == 3) sr = c, sc = a.width - 1 - r;
      for (int k = 0; k < n; k++)
        b[size_t((r * w + c) * n + k)] = a.samples[size_t((sr * a.width + sc) * n + k)];
    }
  return b;
}

// Expects 8-bit samples, with a peak of 255. Pictures of different sizes or without samples score
// 0 and so fail a lower bound, and identical ones score 99, because the formula would divide by
// zero.
double Psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++) {
    // Plain char may be signed, so without the cast to uint8_t a sample of 200 could count as -56.
    double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
    sum += d * d;
  }
  double mse = sum / double(a.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(XuvTranscodeCodestreamTest, TurnsQuarterTurnsClockwise) {
  // The turn moves coefficients, not samples. A flip keeps the wavelet lattice (the
  // mirror point keeps every sample's parity at every level) and the symmetric
  // lifting steps commute with it, so 180 degrees is exact on a reversible input. A
  // transpose makes the rows the columns: the 5/3 transform rounds its column steps
  // before its row steps, so the reversible turn differs by rounding (about 47 dB);
  // the irreversible transform has no such rounding.
  struct Input {
    std::string name;
    int components;
    std::vector<std::string> options;
    bool reversible;
  };
  // The 128 x 96 tiles cut 300 x 200 into 3 x 3, with a last column 44 wide and a last row 8 high.
  // After a turn these partial tiles lie on other sides of the picture.
  const Input inputs[] = {
      {"one-tile.jp2", 3, {"-n", "4"}, true},
      {"tiles.j2k", 1, {"-n", "3", "-t", "128,96"}, true},                // narrow edge tiles
      {"irreversible.j2k", 3, {"-I", "-r", "4", "-t", "128,96"}, false},  // smooth picture
  };
  for (const Input& i : inputs) {
    std::string in =
        i.reversible ? j2kfix::Make(dir_, i.name, 300, 200, i.components, i.options)
                     : j2kfix::MakeFrom(dir_, i.name, j2kfix::SmoothPnm(300, 200, 3), i.options);
    ASSERT_FALSE(in.empty());
    j2kfix::Image original;
    std::string ref = dir_.File("ref.pnm");
    // The reference is the decoded input, not the picture it was made from, so the loss of the
    // first irreversible coding does not count against the turn.
    ASSERT_TRUE(j2kfix::Decode(in, ref));
    ASSERT_TRUE(j2kfix::ReadPnm(vtest::ReadFile(ref), original));
    for (const auto& [degrees, turns] :
         std::vector<std::pair<std::string, int>>{{"90", 1}, {"180", 2}, {"-90", 3}}) {
      std::string out = dir_.File(i.name.substr(i.name.size() - 3) == "jp2" ? "t.jp2" : "t.j2c");
      vtest::ProgramResult r = Transcode(in, out, {"-rotate", degrees});
      ASSERT_EQ(r.status, 0) << i.name << " " << degrees << ": " << r.err;
      std::string decoded = dir_.File("turned.pnm");
      ASSERT_TRUE(j2kfix::Decode(out, decoded));
      j2kfix::Image img;
      ASSERT_TRUE(j2kfix::ReadPnm(vtest::ReadFile(decoded), img));
      EXPECT_EQ(img.width, turns % 2 ? 200 : 300) << degrees;
      EXPECT_EQ(img.height, turns % 2 ? 300 : 200) << degrees;
      std::string turned = Turned(original, turns);
      if (i.reversible && turns == 2) {
        EXPECT_EQ(img.samples, turned) << i.name << " " << degrees;
      } else {
        // For 8-bit samples 40 dB is a mean squared error of about 6.5 and 50 dB one of about
        // 0.65. The reversible floor is lower because of the rounding described above.
        EXPECT_GE(Psnr(img.samples, turned), i.reversible ? 40.0 : 50.0)
            << i.name << " " << degrees;
      }
    }
  }
  // Half-resolution components keep their sampling grid: the mirror point falls on
  // a multiple of every component's subsampling.
  std::string sub = dir_.File("sub.j2k");
  // The 13 characters removed are the header "P5", "64 64" and "255" with their line ends. The
  // first 4096 samples fill the full component, and the second 4096 are shared by the two
  // half-size ones, 2048 each.
  ASSERT_TRUE(vtest::WriteFile(dir_.File("sub.raw"), j2kfix::Pnm(64, 64, 1).substr(13) +
                                                         j2kfix::Pnm(64, 64, 1, 9).substr(13)));
  // The component transform is switched off because it needs components of equal size.
  ASSERT_EQ(vtest::RunProgram({"opj_compress", "-i", dir_.File("sub.raw"), "-o", sub, "-F",
                               "64,64,3,8,u@1x1:1x2:1x2", "-n", "3", "-mct", "0"})
                .status,
            0);
  vtest::ProgramResult r = Transcode(sub, dir_.File("sub.j2c"), {"-rotate", "180"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each component, decoded to its own PGX file, turned half a turn.
  ASSERT_TRUE(j2kfix::Decode(sub, dir_.File("a.pgx")));
  ASSERT_TRUE(j2kfix::Decode(dir_.File("sub.j2c"), dir_.File("b.pgx")));
  for (const char* c : {"_0.pgx", "_1.pgx", "_2.pgx"}) {
    std::string a = vtest::ReadFile(dir_.File(std::string("a") + c)),
                b = vtest::ReadFile(dir_.File(std::string("b") + c));
    size_t header = a.find('\n') + 1;
    // When the file is missing or has no line end, find gives npos and adding 1 wraps to 0, which
    // this catches before the header is cut off.
    ASSERT_GT(header, 1u);
    ASSERT_EQ(a.size(), b.size()) << c;
    std::string samples = a.substr(header);
    // With one byte for each sample, half a turn of a component is the same as reading its samples
    // backwards.
    std::reverse(samples.begin(), samples.end());
    EXPECT_EQ(b.substr(header), samples) << c;
  }
}

TEST_F(XuvTranscodeCodestreamTest, ParametersShowInTheOutput) {
  // The 80 x 64 tiles split 160 x 120 into 2 x 2, which is the factor 4 in the tile-part count
  // below. Four resolutions and three components explain the 4 and the 3 tile-parts expected with
  // ORGtparts=R and ORGtparts=C.
  std::string in = j2kfix::Make(dir_, "in.j2k", 160, 120, 3, {"-n", "4", "-t", "80,64"});
  ASSERT_FALSE(in.empty());
  struct Case {
    std::vector<std::string> args;
    std::string dumpKey;
    long dumpValue;
    int tilePartsPerTile;  // 0: not checked
    bool sop, eph, poc;
  };
  // The expected numbers are the codes of the JPEG 2000 headers: progressions count from LRCP = 0
  // to CPRL = 4, csty has 2 for SOP and 4 for EPH, and BYPASS|ERTERM is 0x01 + 0x10 = 0x11.
  // Cuse_precincts=no must win over the sizes given beside it, which leaves csty at 0.
  const Case cases[] = {
      {{"Corder=LRCP"}, "prg", 0, 1, false, false, false},
      {{"Corder=RLCP"}, "prg", 1, 1, false, false, false},
      {{"Corder=RPCL"}, "prg", 2, 1, false, false, false},
      {{"Corder=PCRL"}, "prg", 3, 1, false, false, false},
      {{"Corder=CPRL"}, "prg", 4, 1, false, false, false},
      {{"Clayers=1"}, "numlayers", 1, 1, false, false, false},
      {{"Clayers=5"}, "numlayers", 5, 1, false, false, false},
      {{"Clayers=20"}, "numlayers", 20, 1, false, false, false},
      {{"Cuse_sop=yes"}, "csty", 2, 1, true, false, false},
      {{"Cuse_eph=yes"}, "csty", 4, 1, false, true, false},
      {{"Cmodes=BYPASS|ERTERM"}, "cblksty", 0x11, 1, false, false, false},
      {{"Cprecincts={64,64}", "Cuse_precincts=no"}, "csty", 0, 1, false, false, false},
      {{"ORGtparts=R", "Corder=RPCL"}, "prg", 2, 4, false, false, false},
      {{"ORGtparts=L", "Clayers=3"}, "numlayers", 3, 3, false, false, false},
      {{"ORGtparts=C", "Corder=CPRL"}, "prg", 4, 3, false, false, false},
      {{"Porder={0,0,2,2,3,RLCP},{2,0,2,4,3,CPRL}", "Clayers=2"},
       "numlayers",
       2,
       0,
       false,
       false,
       true},
  };
  for (const Case& c : cases) {
    std::string out = dir_.File("out.j2c");
    vtest::ProgramResult r = Transcode(in, out, c.args);
    ASSERT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    std::string dump = j2kfix::Dump(out);
    long value = j2kfix::DumpValue(dump, c.dumpKey);
    // Only the three low bits of csty are compared: precincts, SOP and EPH.
    EXPECT_EQ(c.dumpKey == "csty" ? value & 7 : value, c.dumpValue) << c.args[0];
    std::string cs = vtest::ReadFile(out);
    std::vector<j2kfix::TilePartInfo> parts = j2kfix::TilePartList(cs);
    if (c.tilePartsPerTile) {
      EXPECT_EQ(parts.size(), size_t(4 * c.tilePartsPerTile)) << c.args[0];
    }
    bool sop = false, eph = false, poc = false;
    for (const auto& p : parts) {
      std::string body = cs.substr(p.body, p.end - p.body);
      // A plain byte search is enough, because coded packets never contain 0xFF followed by a byte
      // above 0x8F. These pairs can only be the SOP and EPH markers.
      sop = sop || body.find("\xFF\x91") != std::string::npos;
      eph = eph || body.find("\xFF\x92") != std::string::npos;
      EXPECT_FALSE(p.poc) << c.args[0];  // progression changes of every tile: main header
      EXPECT_EQ(p.plt, 0) << c.args[0];  // packet lengths only when asked for
    }
    // 0xFF5F is the POC marker, which announces progression changes.
    poc = !j2kfix::MainSegment(cs, 0xFF5F).empty();
    EXPECT_EQ(sop, c.sop) << c.args[0];
    EXPECT_EQ(eph, c.eph) << c.args[0];
    EXPECT_EQ(poc, c.poc) << c.args[0];
    EXPECT_FALSE(Decoded(out).empty()) << c.args[0];
  }
  // Progression changes for one tile go into that tile's header only, and every
  // packet still comes.
  {
    std::string out = dir_.File("tile-poc.j2c");
    vtest::ProgramResult r = Transcode(in, out, {"Porder:T1={0,0,2,4,3,RLCP}", "Clayers=2"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string cs = vtest::ReadFile(out);
    for (const auto& p : j2kfix::TilePartList(cs)) EXPECT_EQ(p.poc, p.tile == 1) << p.tile;
    // Decoding to the same samples as the input shows that the new order of packets lost none of
    // them.
    EXPECT_EQ(Decoded(out), Decoded(in));
  }
  // Progression changes that share out the layers, and different ones for
  // different tiles, bring every packet in their order.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"Porder={0,0,1,4,3,RLCP},{0,0,2,4,3,RLCP}", "Clayers=2"},
           {"Porder:T1={0,0,2,4,3,RLCP}", "Porder:T2={0,0,2,4,3,CPRL}", "Clayers=2"}}) {
    // In the first pair of changes, one sends layer 0 and the next runs up to layer 2; the packets
    // of layer 0 already sent must not come twice. In the second, tiles 1 and 2 have their own
    // orders while tiles 0 and 3 keep the default.
    std::string out = dir_.File("poc.j2c");
    vtest::ProgramResult r = Transcode(in, out, args);
    ASSERT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(Decoded(out), Decoded(in)) << args[0];
    // The refusals below use the same file name and check that it does not exist, so this output
    // has to go first.
    std::filesystem::remove(out);
  }
  // Refused with a clear error and no output: changes that leave packets out.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"Porder={0,0,2,2,3,RLCP}", "Clayers=2"}, {"Porder:T3={0,0,1,4,3,RLCP}", "Clayers=2"}}) {
    // The ends in Porder are exclusive. The first list stops before resolution 2 of the four, and
    // the second gives tile 3 only the first of its two layers, so packets would be missing in
    // both.
    vtest::ProgramResult refused = Transcode(in, dir_.File("poc.j2c"), args);
    EXPECT_EQ(refused.status, 255) << args[0];
    EXPECT_NE(refused.err.find("Porder"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("poc.j2c")));
  }

  // The profile goes into the capabilities field of SIZ.
  for (const auto& [profile, rsiz] :
       std::vector<std::pair<std::string, int>>{{"0", 1}, {"1", 2}, {"2", 0}}) {
    std::string out = dir_.File("profile.j2c");
    ASSERT_EQ(Transcode(in, out, {"Sprofile=" + profile}).status, 0);
    // The field starts at byte 6, after the SOC marker, the SIZ marker and the segment length of
    // two bytes each. Profile 2 sets no restriction and is written as 0.
    EXPECT_EQ(j2kfix::Be16(vtest::ReadFile(out), 6), rsiz) << profile;
  }
}

TEST_F(XuvTranscodeCodestreamTest, RefusalsComeBeforeAnyOutput) {
  std::string in = j2kfix::Make(dir_, "in.j2k", 96, 64, 1, {"-n", "6"});
  ASSERT_FALSE(in.empty());
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each row asks for something that copied blocks cannot follow. Precision and sign go with the
  // quantization of the subbands, and 32 x 32 precincts would cut the input's larger code-blocks.
  // The six resolutions hold five wavelet levels, so six cannot be dropped.
  const Case cases[] = {
      {{"Sprecision=12"},
       "Cannot copy blocks belonging to subbands with different quantization parameters."},
      {{"Ssigned=yes"},
       "Cannot copy blocks belonging to subbands with different quantization parameters."},
      {{"Cprecincts={32,32}"},
       "Transcoding operation cannot proceed: Code-block partitions for the input and output code-streams do not "
       "agree."},
      {{"-reduce", "6"}, "resolution levels"},
  };
  for (const Case& c : cases) {
    std::string out = dir_.File("out.j2c");
    vtest::ProgramResult r = Transcode(in, out, c.args);
    EXPECT_EQ(r.status, 255) << c.args[0];
    std::string text = r.err;
    // Line ends become spaces so that a message wrapped over several lines still matches.
    for (size_t at; (at = text.find('\n')) != std::string::npos;) text[at] = ' ';
    EXPECT_NE(text.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }

  // A COD segment that claims more layers than the packets bring is damage.
  std::string bytes = vtest::ReadFile(in);
  size_t cod = bytes.find("\xFF\x52");
  ASSERT_NE(cod, std::string::npos);
  // The layer count is the big-endian pair at bytes 6 and 7 of the segment, after the marker, the
  // length, the coding style and the progression order. The packets themselves stay as they were,
  // so the header now promises 150 layers that do not follow.
  bytes[cod + 6] = 0;
  bytes[cod + 7] = char(150);
  std::string many = dir_.File("many.j2k"), out = dir_.File("many.j2c");
  ASSERT_TRUE(vtest::WriteFile(many, bytes));
  vtest::ProgramResult r = Transcode(many, out, {});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("ends before the last packets"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  // Layers are not limited: 150 of them go out and come back in.
  std::string layered = dir_.File("150.j2c");
  // The count that was refused above is fine when the packets are there: this writes 150 real
  // layers, and the next run reads them back and reorders them.
  ASSERT_EQ(Transcode(in, layered, {"Clayers=150"}).status, 0);
  r = Transcode(layered, out, {"Corder=RLCP"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(j2kfix::DumpValue(j2kfix::Dump(out), "numlayers"), 150);
  EXPECT_EQ(Decoded(out), Decoded(in));
}

TEST_F(XuvTranscodeCodestreamTest, RateLimitsTheWholeCodestream) {
  std::string in = j2kfix::Make(dir_, "tall.j2k", 500, 1000, 1, {"-n", "5"});
  ASSERT_FALSE(in.empty());
  std::string out = dir_.File("out.j2c");
  // Runs without -quiet because the printed byte count and bit-rate are checked below.
  vtest::ProgramResult r = vtest::RunProgram({kProgram, "-i", in, "-o", out, "-rate", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  uint64_t bytes = vtest::ReadFile(out).size();
  // 500 x 1000 pixels at 1 bit each are 62500 bytes.
  EXPECT_LE(bytes, 62500u);
  char expected[128];
  std::snprintf(expected, sizeof expected, " = %f bits/pel.\n", 8.0 * double(bytes) / 500000.0);
  size_t at = r.out.find("Total bytes written = ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(r.out.find(expected, at), std::string::npos) << r.out;
  EXPECT_LE(8.0 * double(bytes) / 500000.0, 1.0);

  // A limit that not even the headers fit in is an error, and leaves no output.
  std::filesystem::remove(out);
  // This rate allows 500000 x 0.0001 / 8, about 6 bytes, which is less than the main header takes.
  r = vtest::RunProgram({kProgram, "-i", in, "-o", out, "-rate", "0.0001"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("\"-rate\""), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(XuvTranscodeCodestreamTest, RatesNeverExceedTheirLimits) {
  std::string in = VelmorInput(dir_);
  ASSERT_FALSE(in.empty());
  for (double rate : {0.5, 8.0}) {  // 2.4 is Velmor's own command above
    char text[32];
    std::snprintf(text, sizeof text, "%g", rate);
    std::string out = dir_.File("out.j2c");
    vtest::ProgramResult r = Transcode(in, out, With({"-rate", text}, kVelmorParameters));
    ASSERT_EQ(r.status, 0) << rate << ": " << r.err;
    // The limit counts pixels, not samples, so the three components share it: 0.5 bits over
    // 3000000 pixels allow 187500 bytes. The output is a bare code-stream, so the file's size can
    // be used directly.
    EXPECT_LE(double(vtest::ReadFile(out).size()), std::floor(3000000.0 * rate * 0.125)) << rate;
  }
}

TEST_F(XuvTranscodeCodestreamTest, LayerStatisticsAreMeasuredOnTheOutput) {
  std::string flat = dir_.File("flat.pgm");
  // A picture of one value needs very little data, which leaves some of the 20 layers without any.
  ASSERT_TRUE(vtest::WriteFile(flat, "P5\n64 64\n255\n" + std::string(4096, '\x4D')));
  std::string in = dir_.File("flat.j2k");
  ASSERT_EQ(vtest::RunProgram({"opj_compress", "-i", flat, "-o", in}).status, 0);
  std::string out = dir_.File("out.j2c"), again = dir_.File("again.j2c");
  // The report is read below, so -quiet is absent. Cuse_eph and ORGgen_plt make the packets
  // measurable from outside: one marks where each header ends, the other records each packet's
  // length.
  std::vector<std::string> args = {kProgram,     "-i",    in,  "-o",           out,
                                   "Clayers=20", "-rate", "8", "Cuse_eph=yes", "ORGgen_plt=yes"};
  vtest::ProgramResult r = vtest::RunProgram(args);
  ASSERT_EQ(r.status, 0) << r.err;

  // Packets in LRCP order, layer after layer; a packet holds code-block data when
  // bytes follow its end-of-header marker.
  std::string cs = vtest::ReadFile(out);
  std::vector<j2kfix::TilePartInfo> parts = j2kfix::TilePartList(cs);
  ASSERT_EQ(parts.size(), 1u);
  const auto& packets = parts[0].packets;
  ASSERT_EQ(packets.size() % 20, 0u);
  // No Corder is given, so the packets come layer by layer and packet k belongs to layer k /
  // perLayer.
  size_t perLayer = packets.size() / 20;
  int lastWithData = -1;
  size_t at = parts[0].body;
  for (size_t k = 0; k < packets.size(); k++) {
    size_t eph = cs.find("\xFF\x92", at);
    // The marker must lie inside the current packet; finding it later would mean that the recorded
    // lengths and the data have drifted apart.
    ASSERT_LT(eph, at + packets[k]);
    if (eph + 2 < at + packets[k]) lastWithData = int(k / perLayer);
    at += packets[k];
  }
  // Counts the layers after the last one with data: if that is layer 3, 16 are empty. It stays at
  // -1 when no packet has data, which would give 20.
  int empty = 20 - (lastWithData + 1);
  ASSERT_GT(empty, 0);
  EXPECT_NE(r.out.find("Output contains 20 quality layers (" + std::to_string(empty) +
                       " of these were assigned empty packets)\n"),
            std::string::npos)
      << r.out;
  // 64 x 64 in 64 x 64 code-blocks over 6 resolutions: one block per subband.
  EXPECT_NE(r.out.find("Transferred 16 code-blocks.\n"), std::string::npos) << r.out;

  // The layer bit-rates never fall and end at the whole code-stream's.
  size_t line = r.out.find("tile-parts):\n\t\t");
  ASSERT_NE(line, std::string::npos);
  // The 15 characters skipped are the length of the text searched for, line end and tabs included.
  std::string rates = r.out.substr(line + 15);
  std::vector<double> values;
  // Skips separators, reads a number, then moves on to the next comma or line end. It runs to the
  // end of the output, so further text after the rates would add values and fail the count of 20.
  for (size_t p = 0; p < rates.size();) {
    while (p < rates.size() &&
           (rates[p] == ' ' || rates[p] == ',' || rates[p] == '\n' || rates[p] == '\t'))
      p++;
    if (p >= rates.size()) break;
    values.push_back(std::strtod(rates.c_str() + p, nullptr));
    while (p < rates.size() && rates[p] != ',' && rates[p] != '\n') p++;
  }
  ASSERT_EQ(values.size(), 20u) << rates;
  for (size_t i = 1; i < values.size(); i++) EXPECT_GE(values[i], values[i - 1]);
  // The last layer includes everything, so its rate is the whole size over 64 x 64 = 4096 pixels.
  // The tolerance allows for rounding in the printed number.
  EXPECT_NEAR(values.back(), 8.0 * double(cs.size()) / 4096.0, 1e-6);

  // The flush period changes nothing in what is written.
  args[4] = again;
  args.push_back("-flush_tiles");
  args.push_back("1");
  ASSERT_EQ(vtest::RunProgram(args).status, 0);
  EXPECT_EQ(vtest::ReadFile(again), cs);
}

// Code-stream bytes of a file.
size_t CodestreamSize(const std::string& file) {
  // For a JP2 file the boxes around the code-stream are left out, so the size can be held against
  // a rate limit.
  return j2kfix::Codestream(vtest::ReadFile(file)).size();
}

TEST_F(XuvTranscodeCodestreamTest, ASingleLayerAboveTheLimitKeepsItsLowerResolutions) {
  // One layer at 6 bits a pixel under Velmor's 2.4: no input layer fits, so the
  // output keeps the first layer of the resolutions that fit, each exactly.
  std::string in = j2kfix::Make(dir_, "in.jp2", 600, 400, 3, {"-I", "-r", "4", "-n", "6"});
  ASSERT_FALSE(in.empty());
  std::string ours = dir_.File("ours.jp2");
  vtest::ProgramResult r = Transcode(in, ours, With({"-rate", "2.4"}, kVelmorParameters));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LE(double(CodestreamSize(ours)), 600.0 * 400.0 * 2.4 / 8.0);
  int same = 0;
  // Looks for the smallest number of discarded levels at which both files decode alike, and stops
  // there. A result of 2 at most means that at least four of the six resolutions came through
  // unchanged.
  for (int k = 1; k <= 5 && !same; k++)
    if (Decoded(ours, {"-r", std::to_string(k)}) == Decoded(in, {"-r", std::to_string(k)}))
      same = k;
  EXPECT_GT(same, 0) << "no reduced resolution decodes as the input's";
  EXPECT_LE(same, 2);
  // The file must still decode at full size, although not every resolution could keep its data.
  EXPECT_FALSE(Decoded(ours).empty());
}

}  // namespace
