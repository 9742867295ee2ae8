// Runs the built xuv_transcode on inputs made by opj_compress and checks its
// messages, exit status, output files and statistics against opj_dump,
// opj_decompress and a walk over the written boxes and tile-parts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "../platform/J2kFixtures.h"
#include "TestTools.h"
#include "XJ2kMessage.h"

namespace {

// VELMOR_BIN_DIR has to be a macro that expands to a string literal, since the path is formed by
// joining adjacent literals at compile time.
const std::string kProgram = VELMOR_BIN_DIR "/xuv_transcode";

// Takes the arguments by value so that the program path can be put in front of its own copy;
// callers pass only what follows the program name.
vtest::ProgramResult Transcode(std::vector<std::string> args) {
  args.insert(args.begin(), kProgram);
  return vtest::RunProgram(args);
}

// The sorted set makes two snapshots of the directory comparable whatever order the iterator
// gives, so a temporary file left behind shows up as an extra name. Only names are compared: a
// file whose content changed goes unnoticed, and tests that care read it as well.
std::set<std::string> Files(const vtest::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    names.insert(e.path().filename().string());
  return names;
}

// A message as the transcoder prints it: its heading, then the text wrapped at its line
// width (a long path moves to a line of its own).
std::string Printed(const std::string& heading, const std::string& text) {
  std::string out = heading + "\n";
  // The width 79 has to agree with the one the program wraps at. The length of a temporary path is
  // not known beforehand, so messages that quote one get their line breaks from the formatter
  // instead of a fixed literal.
  for (const std::string& line : XJ2kFormatter::Wrap(text, 79)) out += line + "\n";
  return out;
}

// Messages under another heading, such as the switch file errors, call Printed directly.
std::string Error(const std::string& text) { return Printed("J2K Error:", text); }

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// GoogleTest builds a new fixture object for each test, so each one has its own directory and its
// own in.jp2, and names such as out.jp2 can be reused without one test seeing the files of
// another.
class XuvTranscodeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vtest::HaveTool("opj_compress") || !vtest::HaveTool("opj_dump") ||
        !vtest::HaveTool("opj_decompress"))
      VTEST_MISSING_ORACLE("opj_compress, opj_dump, opj_decompress");
    // The odd size makes rounding visible when resolutions are dropped: halving 301 by 201 must
    // give 151 by 101. No tile size is given, so there is one tile, and "-n 4" gives it four
    // resolutions; the tile-part counts below rely on both.
    jp2_ = j2kfix::Make(dir_, "in.jp2", 301, 201, 3, {"-n", "4"});
    ASSERT_FALSE(jp2_.empty());
  }
  vtest::TempDir dir_;
  std::string jp2_;
};

// The second and fourth runs name a good input and an output, so the unchanged directory shows
// that "-v" and "-version" stop the run before anything is written, wherever they stand among the
// arguments.
TEST_F(XuvTranscodeRunTest, SilentRunsWriteNothing) {
  std::set<std::string> before = Files(dir_);
  std::string out = dir_.File("out.jp2");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"-i", jp2_, "-v", "-o", out},
                                             {"-usage"},
                                             {"-i", jp2_, "-o", out, "-version", "Clayers=3"}}) {
    vtest::ProgramResult r = Transcode(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Files(dir_), before);
}

TEST_F(XuvTranscodeRunTest, SwitchErrorsEndWithStatus255) {
  std::string out = dir_.File("out.jp2");
  // The directory "missing" is never created, so opening the record file for writing has to fail.
  std::string record = dir_.File("missing/rec.txt");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The third case has two bad switches and no file names, yet the "-rate" message is expected:
  // the order of the checks is fixed by the program, not by the command line, and the missing
  // names are noticed last. In the seventh case "-i" is the last argument and so has no value to
  // take.
  const Case cases[] = {
      {{"-i", jp2_, "-o", out, "-rotate", "45"},
       "\"-rotate\" argument requires an integer multiple of 90 degrees!"},
      {{"-i", jp2_, "-o", out, "-rate", "0"},
       "\"-rate\" argument requires a positive numeric parameter!"},
      {{"-rotate", "45", "-rate", "0"},
       "\"-rate\" argument requires a positive numeric parameter!"},
      {{"-i", jp2_, "-o", out, "-flush_tiles", "0"},
       "\"-flush_tiles\" argument requires a positive integer parameter!"},
      {{"-i", jp2_, "-o", out, "-components", "0"},
       "\"-components\" argument requires a positive integer parameter!"},
      {{"-i", jp2_, "-o", out, "-reduce", "-1"},
       "\"-reduce\" argument requires a non-negative integer parameter!"},
      {{"-o", out, "-i"}, "\"-i\" argument requires a file name!"},
      {{"-i", jp2_, "-o", out, "-record", record},
       "Unable to open record file, \"" + record + "\"."},
      {{"-i", "in.jp2"}, "Must at least supply the names of an input and an output file."},
  };
  for (const Case& c : cases) {
    vtest::ProgramResult r = Transcode(c.args);
    EXPECT_EQ(r.status, 255) << c.message;
    EXPECT_EQ(r.err, Error(c.message));
    EXPECT_EQ(r.out, "");
    // No case removes this file, so an output left by one case would fail the later ones too.
    EXPECT_FALSE(Exists(out));
  }
}

// The input does not exist either, so getting the parameter message rather than an open error
// proves which check comes first. The second half of the test covers parameter values that are
// accepted, values that are refused, and a combination that is refused only for its tile-part
// count.
TEST_F(XuvTranscodeRunTest, ParameterNamesAreCheckedBeforeAnyFileIsOpened) {
  vtest::ProgramResult r =
      Transcode({"-i", dir_.File("missing.jp2"), "-o", dir_.File("o.jp2"), "Stiles={512,512}"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err,
            "J2K Error:\n"
            "Attempting to modify a code-stream parameter for which transcoding is not\n"
            "defined.  Offending argument is \"Stiles={512,512}\".  For more information see\n"
            "the usage statement.\n");
  EXPECT_EQ(r.err.find("Unable to open"), std::string::npos);

  std::string out = dir_.File("out.jp2");
  r = Transcode({"-i", jp2_, "-o", out, "Clayers=20", "-quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(j2kfix::DumpValue(j2kfix::Dump(out), "numlayers"), 20);

  // Our own packet writer has no limit on layers and combines tile-part divisions.
  r = Transcode({"-i", jp2_, "-o", out, "Clayers=101", "-quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(j2kfix::DumpValue(j2kfix::Dump(out), "numlayers"), 101);
  EXPECT_TRUE(j2kfix::Decode(out, dir_.File("101.ppm")));
  r = Transcode({"-i", jp2_, "-o", out, "Clayers=3", "ORGtparts=R|L", "-quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  // One tile divided at 3 layers and 4 resolutions gives 12 tile-parts.
  EXPECT_EQ(j2kfix::WalkTileParts(j2kfix::Codestream(vtest::ReadFile(out))).count, 3 * 4);
  // More than 255 tile-parts for a tile cannot be written.
  r = Transcode({"-i", jp2_, "-o", out, "Clayers=101", "ORGtparts=R|L", "-quiet"});
  // Here the same division would need 101 * 4 = 404 tile-parts for the single tile.
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("at most 255"), std::string::npos) << r.err;

  for (const std::string& arg : {std::string("Clayers=0"), std::string("ORGtparts=R|X")}) {
    // A name of its own is needed, because out.jp2 already exists from the successful runs above
    // and would defeat the check that nothing was written.
    std::string o = dir_.File("refused.jp2");
    r = Transcode({"-i", jp2_, "-o", o, arg});
    EXPECT_EQ(r.status, 255) << arg;
    EXPECT_NE(r.err.find("\"" + arg + "\""), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(o));
  }
}

// The list of unused arguments goes to the standard output and the error itself to the error
// output, so the two streams are compared separately.
TEST_F(XuvTranscodeRunTest, LeftOverArgumentsAreReportedAndLeaveNoOutput) {
  struct Case {
    std::vector<std::string> extra;
    std::string unused;
  };
  // A repeated "-i" is not an override: the first one is used, and the second is left over
  // together with its value, one line for each. The tile-specific "Porder" is well formed but is
  // never taken up, as the image has only tile 0.
  const Case cases[] = {
      {{"foo"}, "Unused argument: \"foo\"\n"},
      {{"-i", "x"}, "Unused argument: \"-i\"\nUnused argument: \"x\"\n"},
      {{"Porder:T7={0,0,1,5,3,LRCP}"},
       "Unused argument: \"Porder:T7={0,0,1,5,3,LRCP}\"\n"},  // no tile 7
  };
  for (const Case& c : cases) {
    std::string out = dir_.File("out.jp2");
    std::vector<std::string> args = {"-i", jp2_, "-o", out};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::set<std::string> before = Files(dir_);
    vtest::ProgramResult r = Transcode(args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.unused);
    EXPECT_EQ(r.err, Error("There were unrecognized command line arguments!"));
    EXPECT_EQ(Files(dir_), before);  // neither the output nor its temporary file
  }
}

TEST_F(XuvTranscodeRunTest, SwitchFileGivesTheSameOutputAsTheInlineLine) {
  std::string inlineOut = dir_.File("inline.jp2"), fileOut = dir_.File("file.jp2");
  vtest::ProgramResult r = Transcode({"-i", jp2_, "-o", inlineOut, "Clayers=5"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string args = dir_.File("args.txt");
  // The text mixes what a hand-written switch file may hold: a "#" note after an argument, a whole
  // "%" line, CRLF line ends, tabs and runs of spaces. If a carriage return stayed on an argument,
  // the layer count or a file name would be wrong and the comparison with the inline run would
  // fail.
  ASSERT_TRUE(vtest::WriteFile(
      args, "-i " + jp2_ + " # note\r\n% a comment line\r\n\t-o\t" + fileOut + "   Clayers=5\r\n"));
  vtest::ProgramResult s = Transcode({"-s", args});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, r.out);
  EXPECT_EQ(vtest::ReadFile(fileOut), vtest::ReadFile(inlineOut));

  // "-s" is last and has no file name after it; this and the unreadable file below are reported
  // under a different heading from the transcoder's own errors.
  r = Transcode({"-i", jp2_, "-s"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err,
            "Argument Processing Error:\n"
            "The \"-s\" argument must be followed by a file name from which to read arguments.\n");
  std::string missing = dir_.File("missing.txt");
  r = Transcode({"-s", missing});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, Printed("Argument Processing Error:",
                           "Unable to open the argument switch file, \"" + missing + "\"!"));
}

TEST_F(XuvTranscodeRunTest, KindsOfFile) {
  std::string raw = j2kfix::Make(dir_, "in.j2k", 301, 201, 3, {"-n", "4"});
  ASSERT_FALSE(raw.empty());
  // The upper-case suffix matters: ".JP2" must be recognised as a JP2 name, or this run would
  // write a raw code-stream and succeed.
  vtest::ProgramResult r = Transcode({"-i", raw, "-o", dir_.File("out.JP2")});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(
      r.err,
      "J2K Error:\nTranscoder cannot create JP2 file when input file is not itself a JP2 file.\n"
      "This remains to be done.\n");
  EXPECT_FALSE(Exists(dir_.File("out.JP2")));

  // A JP2 input with a raw output name gives a raw code-stream.
  std::string j2c = dir_.File("out.j2c");
  r = Transcode({"-i", jp2_, "-o", j2c, "-quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A raw code-stream starts with the SOC marker (FF4F), directly followed by SIZ (FF51), with no
  // box in front.
  EXPECT_EQ(vtest::ReadFile(j2c).substr(0, 4), std::string("\xFF\x4F\xFF\x51", 4));
  EXPECT_EQ(j2kfix::DumpValue(j2kfix::Dump(j2c), "x1"), 301);

  // Anything after ".jp2" still names a JP2 file.
  std::string jp2x = dir_.File("out.jp2x");
  r = Transcode({"-i", jp2_, "-o", jp2x, "-quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Bytes 0 to 3 of a JP2 file hold the length of the signature box, and its type follows at
  // offset 4.
  EXPECT_EQ(vtest::ReadFile(jp2x).substr(4, 4), "jP  ");

  // The input kind follows the content, not the name.
  std::string disguised = dir_.File("jp2inside.j2k");
  ASSERT_TRUE(vtest::WriteFile(disguised, vtest::ReadFile(jp2_)));
  // The JP2 output name is what makes this a test of the content: had the input been taken as raw
  // because of its ".j2k" name, the run would have been refused like the first one above.
  r = Transcode({"-i", disguised, "-o", dir_.File("from-disguised.jp2"), "-quiet"});
  EXPECT_EQ(r.status, 0) << r.err;

  std::string text = dir_.File("notes.txt");
  ASSERT_TRUE(vtest::WriteFile(text, "This is not an image.\n"));
  r = Transcode({"-i", text, "-o", dir_.File("text.j2c")});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("J2K Error:"), std::string::npos);
  EXPECT_FALSE(Exists(dir_.File("text.j2c")));

  r = Transcode({"-i", dir_.File("missing.jp2"), "-o", dir_.File("m.jp2")});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Error in JP2 File Format Support:\nUnable to open input file, \"" +
                       dir_.File("missing.jp2") + "\".\n");
}

TEST_F(XuvTranscodeRunTest, OutputBoxesDescribeTheOutputCodestream) {
  // Metadata boxes of the input do not reach the output.
  std::string input = vtest::ReadFile(jp2_) + j2kfix::BoxBytes("xml ", "<note>kept out</note>") +
                      j2kfix::BoxBytes("uuid", std::string(16, '\x11') + "payload");
  std::string in = dir_.File("meta.jp2");
  ASSERT_TRUE(vtest::WriteFile(in, input));

  // Width, height and components are what the output must declare, both in its image header box
  // and in its code-stream.
  struct Case {
    std::vector<std::string> extra;
    uint32_t width, height, components;
    // Passed to the decoder for the input only, so that it drops as many resolutions as the
    // transcoder did and the two pictures have the same size.
    std::vector<std::string> decodeOptions;
    // Set when the output is rotated and so cannot be compared with a plain decode of the input.
    bool turned = false;
  };
  // Sizes are rounded up at each reduction: "-reduce 2" divides by 4, so 301 becomes 76 (75.25)
  // and 201 becomes 51 (50.25). A turn by 90 degrees swaps width and height.
  const Case cases[] = {
      {{}, 301, 201, 3, {}},
      {{"-reduce", "1"}, 151, 101, 3, {"-r", "1"}},
      {{"-reduce", "2", "-components", "1"}, 76, 51, 1, {}},
      {{"-rotate", "90"}, 201, 301, 3, {}, true},
  };
  for (const Case& c : cases) {
    std::string out = dir_.File("out.jp2");
    std::vector<std::string> args = {"-i", in, "-o", out, "-quiet"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    vtest::ProgramResult r = Transcode(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string file = vtest::ReadFile(out);
    std::vector<j2kfix::Box> boxes = j2kfix::Boxes(file);
    std::vector<std::string> types;
    for (const auto& b : boxes) types.push_back(b.type);
    // Must be fatal, because the boxes are indexed by position from here on. The exact list also
    // shows that the added "xml " and "uuid" boxes are gone.
    ASSERT_EQ(types, (std::vector<std::string>{"jP  ", "ftyp", "jp2h", "jp2c"}));
    // The code-stream box has to reach exactly to the end of the file, with no bytes missing or
    // left after it.
    EXPECT_EQ(boxes[3].offset + boxes[3].length, file.size());
    // The header box is a container: its inner boxes start after its own 8 bytes of length and
    // type and end where it ends.
    std::vector<j2kfix::Box> header =
        j2kfix::Boxes(file, boxes[2].offset + 8, boxes[2].offset + boxes[2].length);
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[0].type, "ihdr");
    EXPECT_EQ(header[1].type, "colr");
    // The box content starts with height, then width, four bytes each, then the component count in
    // two bytes, all big-endian. Height comes first, so a mix-up would show in these non-square
    // images.
    std::string ihdr = header[0].Content(file);
    EXPECT_EQ(j2kfix::Be32(ihdr, 0), c.height);
    EXPECT_EQ(j2kfix::Be32(ihdr, 4), c.width);
    EXPECT_EQ(j2kfix::Be16(ihdr, 8), c.components);
    std::string dump = j2kfix::Dump(out);
    EXPECT_EQ(j2kfix::DumpValue(dump, "x1"), long(c.width));
    EXPECT_EQ(j2kfix::DumpValue(dump, "y1"), long(c.height));
    EXPECT_EQ(j2kfix::DumpValue(dump, "numcomps"), long(c.components));
    // The single-component case is left out as well, since the input's decode has three
    // components.
    if (c.components != 3 || c.turned) continue;
    // The output decodes to the input's own decode at that reduction.
    std::string mine = dir_.File("mine.ppm"), theirs = dir_.File("theirs.ppm");
    ASSERT_TRUE(j2kfix::Decode(out, mine));
    ASSERT_TRUE(j2kfix::Decode(jp2_, theirs, c.decodeOptions));
    EXPECT_EQ(vtest::ReadFile(mine), vtest::ReadFile(theirs));
  }
}

TEST_F(XuvTranscodeRunTest, ChannelDefinitionsFollowTheKeptComponents) {
  // Insert a channel definition box (colour, colour, opacity) into the header.
  std::string file = vtest::ReadFile(jp2_);
  // The content is a two-byte count and then three two-byte numbers for each channel: index, type
  // (0 colour, 1 opacity) and the colour it belongs to, where 0 means the whole image. The
  // explicit lengths are required, because the literals contain zero bytes at which a plain
  // conversion to a string would stop.
  std::string cdef = std::string("\0\x03", 2) + std::string("\0\0\0\0\0\x01", 6) +
                     std::string("\0\x01\0\0\0\x02", 6) + std::string("\0\x02\0\x01\0\0", 6);
  // Only the header box is built anew, so that its length covers the added inner box; the other
  // boxes are copied byte for byte in their order.
  std::string rebuilt;
  for (const j2kfix::Box& b : j2kfix::Boxes(file))
    rebuilt += b.type == "jp2h"
                   ? j2kfix::BoxBytes("jp2h", b.Content(file) + j2kfix::BoxBytes("cdef", cdef))
                   : file.substr(b.offset, b.length);
  std::string in = dir_.File("alpha.jp2"), out = dir_.File("out.jp2");
  ASSERT_TRUE(vtest::WriteFile(in, rebuilt));
  vtest::ProgramResult r = Transcode({"-i", in, "-o", out, "-skip_components", "1", "-quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string written = vtest::ReadFile(out);
  std::vector<j2kfix::Box> boxes = j2kfix::Boxes(written);
  ASSERT_GE(boxes.size(), 3u);
  // Stays empty when the output has no such box, which then fails the comparison below.
  std::string found;
  for (const auto& b :
       j2kfix::Boxes(written, boxes[2].offset + 8, boxes[2].offset + boxes[2].length))
    if (b.type == "cdef") found = b.Content(written);
  // Channels 1 and 2 remain, as channels 0 and 1.
  EXPECT_EQ(found, std::string("\0\x02", 2) + std::string("\0\0\0\0\0\x02", 6) +
                       std::string("\0\x01\0\x01\0\0", 6));
  EXPECT_EQ(j2kfix::DumpValue(j2kfix::Dump(out), "numcomps"), 2);
}

// Tiles of 160 by 112 over 301 by 201 make 2 columns and 2 rows, hence the 4 tiles in the expected
// text. The byte counts and rates are worked out here from the files themselves and not taken from
// the program's output.
TEST_F(XuvTranscodeRunTest, StatisticsAndRecordDescribeInputAndOutput) {
  std::string tiled = j2kfix::Make(dir_, "tiled.j2k", 301, 201, 3, {"-t", "160,112", "-n", "4"});
  ASSERT_FALSE(tiled.empty());
  std::string out = dir_.File("out.j2c"), rec = dir_.File("rec.txt");
  vtest::ProgramResult r = Transcode({"-i", tiled, "-o", out, "Clayers=3", "-record", rec});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  uint64_t inBytes = vtest::ReadFile(tiled).size();
  std::string written = vtest::ReadFile(out);
  j2kfix::TileParts parts = j2kfix::WalkTileParts(written);
  // "%f" prints six decimals, the form in which the rates are expected.
  auto fixed = [](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return std::string(buf);
  };
  // A comma goes before each digit that has a multiple of three digits from itself to the end: in
  // "12345" that is the digit at index 2, giving "12,345". The test on i keeps "123" from becoming
  // ",123".
  auto grouped = [](uint64_t v) {
    std::string d = std::to_string(v), s;
    for (size_t i = 0; i < d.size(); i++)
      s += (i && (d.size() - i) % 3 == 0 ? "," : "") + d.substr(i, 1);
    return s;
  };
  // Rates are per pixel of the image, not per sample, so the three components do not enter: 60501
  // bytes would be exactly 8 bits/pel.
  double area = 301.0 * 201.0;
  std::string rate = fixed(8.0 * double(written.size()) / area);
  EXPECT_NE(r.out.find("\nOutput contains 3 quality layers"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nRead 4 tile-part(s) from a total of 4 tile(s).\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Total bytes read = " + grouped(inBytes) + " = " +
                       fixed(8.0 * double(inBytes) / area) + " bits/pel.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nWrote " + std::to_string(parts.count) +
                       " tile-part(s) in a total of 4 tile(s).\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(parts.count, 4);
  EXPECT_NE(r.out.find("Total bytes written = " + grouped(written.size()) + " = " + rate +
                       " bits/pel.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(
                "Layer bit-rates (possibly inexact if tiles are divided across tile-parts):\n\t\t"),
            std::string::npos);
  EXPECT_NE(r.out.find("Transferred "), std::string::npos);

  // Flushing after every tile writes the same code-stream and the same statistics.
  std::string flushed = dir_.File("flushed.j2c");
  vtest::ProgramResult f =
      Transcode({"-i", tiled, "-o", flushed, "Clayers=3", "-flush_tiles", "1"});
  ASSERT_EQ(f.status, 0) << f.err;
  // Byte equality holds only if flushing early changes neither the order of the tiles nor their
  // contents.
  EXPECT_EQ(vtest::ReadFile(flushed), written);
  EXPECT_EQ(f.out, r.out);

  // The record holds the parameters that the output shows.
  std::string record = vtest::ReadFile(rec);
  std::string dump = j2kfix::Dump(out);
  // The position in this table is the progression order's code in the code-stream, which is the
  // number the dump shows as "prg", so the entries must keep this order.
  const char* orders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
  long prg = j2kfix::DumpValue(dump, "prg");
  // Fatal, since prg is used as an index into orders below.
  ASSERT_TRUE(prg >= 0 && prg < 5);
  // The dump gives the code-block sides as exponents, so "2^6" stands for 64. The record is
  // expected to list the height first and the width second.
  long cbw = j2kfix::DumpAfter(dump, "cblkw=2^"), cbh = j2kfix::DumpAfter(dump, "cblkh=2^");
  EXPECT_NE(record.find("Clayers=3\n"), std::string::npos) << record;
  EXPECT_NE(record.find("Corder=" + std::string(orders[prg]) + "\n"), std::string::npos) << record;
  // Decomposition levels are one fewer than resolutions: "-n 4" is recorded as Clevels=3.
  EXPECT_NE(record.find("Clevels=" + std::to_string(j2kfix::DumpValue(dump, "numresolutions") - 1) +
                        "\n"),
            std::string::npos)
      << record;
  EXPECT_NE(
      record.find("Cblk={" + std::to_string(1 << cbh) + "," + std::to_string(1 << cbw) + "}\n"),
      std::string::npos)
      << record;

  // Quiet with memory figures: only the two memory lines.
  r = Transcode({"-i", tiled, "-o", out, "-quiet", "-mem"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  // Each newline ends a line, so "a\nb\n" gives two lines and no empty third one, while a last
  // line without a newline is still counted. This makes the count of exactly two below meaningful.
  for (size_t at = 0, next; at < r.out.size(); at = next + 1) {
    next = r.out.find('\n', at);
    if (next == std::string::npos) next = r.out.size();
    lines.push_back(r.out.substr(at, next - at));
  }
  ASSERT_EQ(lines.size(), 2u) << r.out;
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix; the figures after it are left unchecked.
  EXPECT_EQ(lines[0].rfind("Total compressed data memory = ", 0), 0u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 7), " bytes.");
  EXPECT_EQ(lines[1].rfind("Total state memory associated with compressed data = ", 0), 0u);
}

// The three runs fail for different reasons: an argument nobody uses, an input cut to half its
// size, and a parameter value that does not exist. In each case the old content must survive and
// no temporary file may remain.
TEST_F(XuvTranscodeRunTest, AFailedRunLeavesAnEarlierOutputUntouched) {
  std::string out = dir_.File("out.jp2");
  ASSERT_TRUE(vtest::WriteFile(out, "earlier result"));
  std::string damaged = dir_.File("damaged.jp2");
  std::string bytes = vtest::ReadFile(jp2_);
  ASSERT_TRUE(vtest::WriteFile(damaged, bytes.substr(0, bytes.size() / 2)));
  std::set<std::string> before = Files(dir_);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-i", jp2_, "-o", out, "unknown"},
                                             {"-i", damaged, "-o", out},
                                             {"-i", jp2_, "-o", out, "Corder=XYZ"}}) {
    vtest::ProgramResult r = Transcode(args);
    EXPECT_EQ(r.status, 255) << args.back();
    EXPECT_EQ(vtest::ReadFile(out), "earlier result");
    EXPECT_EQ(Files(dir_), before);
  }
  // A complete run replaces it, with the permissions of a new file.
  vtest::ProgramResult r = Transcode({"-i", jp2_, "-o", out, "-quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(vtest::ReadFile(out).substr(4, 4), "jP  ");
  // The mask can be read only by setting it, so it is set to 0 and put back at once. The program
  // inherits the same mask when it is started.
  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  // With a mask of 022 the expected mode is 0644. An output that kept the private mode of a
  // temporary file, such as 0600, would fail here.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

}  // namespace

namespace {

// Planar 8-bit samples, component after component, as opj_compress reads them
// from a ".raw" file.
std::string Planes(int width, int height, int components) {
  std::string s;
  // The c * 50 term shifts each plane, so that taking the wrong component shows up in the bytes,
  // and the x * y term keeps rows and columns from being plain ramps. Sums above 255 wrap: x = 8,
  // y = 2, c = 1 gives 56 + 6 + 50 + 2 = 114, and x = 39, y = 0, c = 0 gives 273, stored as 17.
  for (int c = 0; c < components; c++)
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) s += char((x * 7 + y * 3 + c * 50 + ((x * y) >> 3)) & 0xFF);
  return s;
}

// No compression ratio is given to the encoder, so the coding is lossless and the decoded file can
// be compared with the original samples byte for byte, with no tolerance.
TEST_F(XuvTranscodeRunTest, KeptComponentsDecodeToTheInputsComponents) {
  // These must match the "40,30" in the raw format strings of the cases, from which the encoder
  // learns the size of the headerless file.
  const int w = 40, h = 30;
  std::string raw = dir_.File("planes.raw");
  struct Case {
    std::string name;
    int components;
    std::vector<std::string> encode;
    std::vector<std::string> transcode;
    // The range of input planes that the output must decode to, counted from 0.
    int firstPlane, planes;
  };
  const Case cases[] = {
      // The component transform is kept for the first three of four components.
      {"first three", 4, {"-F", "40,30,4,8,u"}, {"-components", "3"}, 0, 3},
      {"all four", 4, {"-F", "40,30,4,8,u"}, {}, 0, 4},
      // Without a component transform, components taken as coded.
      {"middle one",
       3,
       {"-F", "40,30,3,8,u", "-mct", "0"},
       {"-skip_components", "1", "-components", "1"},
       1,
       1},
      {"last two", 3, {"-F", "40,30,3,8,u", "-mct", "0"}, {"-skip_components", "1"}, 1, 2},
  };
  for (const Case& c : cases) {
    std::string in = dir_.File("in.j2k"), out = dir_.File("out.j2c"),
                decoded = dir_.File("decoded.raw");
    std::vector<std::string> enc = {"opj_compress", "-i", raw, "-o", in, "-n", "3"};
    ASSERT_TRUE(vtest::WriteFile(raw, Planes(w, h, c.components)));
    enc.insert(enc.end(), c.encode.begin(), c.encode.end());
    ASSERT_EQ(vtest::RunProgram(enc).status, 0) << c.name;
    std::vector<std::string> args = {"-i", in, "-o", out, "-quiet"};
    args.insert(args.end(), c.transcode.begin(), c.transcode.end());
    vtest::ProgramResult r = Transcode(args);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    ASSERT_TRUE(j2kfix::Decode(out, decoded)) << c.name;
    std::string planes = vtest::ReadFile(raw);
    // A plane is 40 * 30 = 1200 bytes, so "last two" expects the 2400 bytes from offset 1200. An
    // extra or missing component changes the length and fails as well.
    EXPECT_EQ(vtest::ReadFile(decoded),
              planes.substr(size_t(c.firstPlane) * w * h, size_t(c.planes) * w * h))
        << c.name;
  }
}

}  // namespace

namespace {

// The same damaged input goes through each reading mode: the default and "-fussy" must refuse it,
// while both resilient modes must still write something that decodes.
TEST_F(XuvTranscodeRunTest, ReadingModesDecideWhetherDamagedDataIsAnError) {
  // A code-stream cut inside its only tile-part.
  std::string whole = vtest::ReadFile(j2kfix::Make(dir_, "whole.j2k", 301, 201, 3, {"-n", "3"}));
  // Keeps the subtraction below from wrapping and leaves more than 1000 bytes, so that the cut
  // falls in the packet data and not in the headers.
  ASSERT_GT(whole.size(), 4000u);
  std::string cut = dir_.File("cut.j2k");
  ASSERT_TRUE(vtest::WriteFile(cut, whole.substr(0, whole.size() - 3000)));
  struct Case {
    // Empty stands for the default mode, for which no switch is passed.
    std::string mode;
    int status;
  };
  for (const Case& c :
       {Case{"", 255}, Case{"-fussy", 255}, Case{"-resilient", 0}, Case{"-resilient_sop", 0}}) {
    std::string out = dir_.File("out.j2c");
    std::vector<std::string> args = {"-i", cut, "-o", out, "-quiet"};
    if (!c.mode.empty()) args.push_back(c.mode);
    vtest::ProgramResult r = Transcode(args);
    EXPECT_EQ(r.status, c.status) << c.mode << r.err;
    if (c.status == 255) {
      // OpenJPEG's own error text, under the error lead-in.
      EXPECT_EQ(r.err.rfind("J2K Error:\n", 0), 0u) << r.err;
      EXPECT_FALSE(Exists(out));
    } else {
      // OpenJPEG's warnings go to the standard output, nothing to the error output.
      EXPECT_EQ(r.out.rfind("J2K Warning:\n", 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(j2kfix::Decode(out, dir_.File("out.ppm")));
      // Lets the next case start without an output, so that its own checks cannot be met or
      // spoiled by this file.
      std::filesystem::remove(out);
    }
  }
}

}  // namespace
