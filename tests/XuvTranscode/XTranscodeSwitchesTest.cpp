/*
 * Checks the switch reader and its small helpers directly, without running the transcoder. Most
 * tests walk a table of inputs and expected results, printing the input on a mismatch so that the
 * failing row can be found. Tests of the reader go through Read, which turns plain strings into an
 * argument list, while the helpers for numbers, parameter names, output names, component areas and
 * file signatures are called on their own. Temporary files serve where the result depends on the
 * disk.
 */
#include "XTranscodeSwitches.h"

#include <gtest/gtest.h>

#include "TestTools.h"

namespace {

// The strings are the arguments after the program name. When left is given it receives the list as
// it stands after the call, so a test can see which arguments were consumed.
XSwitchResult Read(const std::vector<std::string>& argv, XTranscodeSwitches& s, XJ2kError& err,
                   XJ2kArgList* left = nullptr) {
  XJ2kArgList args;
  EXPECT_TRUE(args.Build(argv, err));
  XSwitchResult r = read_transcode_switches(args, s, err);
  if (left) *left = args;
  return r;
}

TEST(XTranscodeSwitchesTest, QuarterTurnsGiveTheGeometryFlags) {
  struct Case {
    std::string degrees;
    int turns;
    bool transpose, vflip, hflip;
  };
  // The angle is reduced to 0 to 3 quarter turns: 450 degrees are five turns, hence 1, and -450
  // are minus five, hence 3. Odd turns transpose, and the flips tell 90 (hflip) from 270 (vflip);
  // 180 needs both flips and no transpose.
  const Case cases[] = {
      {"0", 0, false, false, false},  {"90", 1, true, false, true},
      {"180", 2, false, true, true},  {"270", 3, true, true, false},
      {"450", 1, true, false, true},  {"-90", 3, true, true, false},
      {"-180", 2, false, true, true}, {"360", 0, false, false, false},
      {"-450", 3, true, true, false},
  };
  for (const Case& c : cases) {
    XTranscodeSwitches s;
    XJ2kError err;
    ASSERT_EQ(Read({"-i", "a", "-o", "b", "-rotate", c.degrees}, s, err), XSwitchResult::kRun)
        << c.degrees;
    EXPECT_EQ(s.quarterTurns, c.turns) << c.degrees;
    EXPECT_EQ(s.transpose, c.transpose) << c.degrees;
    EXPECT_EQ(s.vflip, c.vflip) << c.degrees;
    EXPECT_EQ(s.hflip, c.hflip) << c.degrees;
  }
}

TEST(XTranscodeSwitchesTest, ReadsValuesAndLeavesTheRest) {
  XTranscodeSwitches s;
  XJ2kError err;
  XJ2kArgList left;
  // The second -i with its value and the Clayers text must survive: a switch is taken once, and
  // what the reader does not use stays in the list in its order. Zero is a legal value for
  // -reduce, unlike for -components.
  ASSERT_EQ(Read({"Clayers=3", "-i", "in.jp2", "-reduce", "0", "-o", "out.jp2", "-skip_components",
                  "1", "-components", "2", "-rate", "2.5", "-flush_tiles", "3", "-mem", "-quiet",
                  "-i", "again"},
                 s, err, &left),
            XSwitchResult::kRun)
      << err.text;
  EXPECT_EQ(s.input, "in.jp2");
  EXPECT_EQ(s.output, "out.jp2");
  EXPECT_EQ(s.discardLevels, 0);
  EXPECT_EQ(s.skipComponents, 1);
  EXPECT_EQ(s.maxComponents, 2);
  EXPECT_FLOAT_EQ(s.maxBitsPerPixel, 2.5f);
  EXPECT_EQ(s.flushPeriod, 3);
  EXPECT_TRUE(s.mem);
  EXPECT_TRUE(s.quiet);
  EXPECT_EQ(left.Args(), (std::vector<std::string>{"Clayers=3", "-i", "again"}));

  XTranscodeSwitches d;
  ASSERT_EQ(Read({"-i", "a", "-o", "b"}, d, err), XSwitchResult::kRun);
  // These are the values of switches that were not given. The rate of -1 and the component count
  // of 0 lie outside what their switches accept, so they cannot be mistaken for a user's choice.
  EXPECT_EQ(d.flushPeriod, 2147483647);
  EXPECT_EQ(d.maxBitsPerPixel, -1.0f);
  EXPECT_EQ(d.maxComponents, 0);
}

// The silent result wins over errors that the same arguments would otherwise raise: "-u" comes
// with a rate of 0, and "-i a -about" lacks an output name. An empty command line is silent too.
TEST(XTranscodeSwitchesTest, SilentArgumentsEndTheRunAtOnce) {
  for (const std::vector<std::string>& argv :
       std::vector<std::vector<std::string>>{{},
                                             {"-v"},
                                             {"-i", "a", "-about"},
                                             {"-u", "-rate", "0"},
                                             {"-usage"},
                                             {"-o", "x", "-version"}}) {
    XTranscodeSwitches s;
    XJ2kError err;
    EXPECT_EQ(Read(argv, s, err), XSwitchResult::kSilent);
  }
}

TEST(XTranscodeSwitchesTest, SwitchErrorsFollowTheLookUpOrder) {
  vtest::TempDir dir;
  std::string missing = dir.File("no/such/folder/rec.txt");
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  };
  // The second row has two bad switches, and the error is about -rate although -rotate stands
  // first: the order of the look-ups decides, not the order on the command line. A switch at the
  // end without its value gives the same message as one with a bad value.
  const Case cases[] = {
      {{"-rotate", "45"}, "\"-rotate\" argument requires an integer multiple of 90 degrees!"},
      {{"-rotate", "45", "-rate", "0"},
       "\"-rate\" argument requires a positive numeric parameter!"},
      {{"-rate", "abc"}, "\"-rate\" argument requires a positive numeric parameter!"},
      {{"-flush_tiles", "0"}, "\"-flush_tiles\" argument requires a positive integer parameter!"},
      {{"-components", "0"}, "\"-components\" argument requires a positive integer parameter!"},
      {{"-skip_components", "-1"},
       "\"-skip_components\" argument requires a non-negative integer parameter!"},
      {{"-reduce", "-1"}, "\"-reduce\" argument requires a non-negative integer parameter!"},
      {{"-reduce"}, "\"-reduce\" argument requires a non-negative integer parameter!"},
      {{"-o", "x", "-i"}, "\"-i\" argument requires a file name!"},
      {{"-i", "x", "-o"}, "\"-o\" argument requires a file name!"},
      {{"-i", "x", "-o", "y", "-record"}, "\"-record\" argument requires a file name!"},
      {{"-i", "x", "-o", "y", "-record", missing},
       "Unable to open record file, \"" + missing + "\"."},
      {{"-i", "in.jp2"}, "Must at least supply the names of an input and an output file."},
      {{"Clayers=3"}, "Must at least supply the names of an input and an output file."},
  };
  for (const Case& c : cases) {
    XTranscodeSwitches s;
    XJ2kError err;
    EXPECT_EQ(Read(c.argv, s, err), XSwitchResult::kError) << c.message;
    EXPECT_EQ(err.leadIn, "J2K Error:");
    EXPECT_EQ(err.text, c.message);
  }
}

TEST(XTranscodeSwitchesTest, ScansNumbersLikeTheCFormats) {
  struct IntCase {
    std::string text;
    bool ok;
    int value;
  };
  // Leading space and a sign are accepted and reading stops at the first character that is no
  // digit, so "12abc" gives 12. A text without digits fails, and so does a number too large for an
  // int.
  for (const IntCase& c :
       {IntCase{"12", true, 12}, IntCase{" +7", true, 7}, IntCase{"-90", true, -90},
        IntCase{"12abc", true, 12}, IntCase{"abc", false, 0}, IntCase{"", false, 0},
        IntCase{"-", false, 0}, IntCase{"99999999999", false, 0}}) {
    int v = 0;
    EXPECT_EQ(scan_switch_int(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  struct FloatCase {
    std::string text;
    bool ok;
    float value;
  };
  // An exponent counts as part of the number, so " 1e1x" reads as 10 and stops at the x.
  for (const FloatCase& c : {FloatCase{"2.4", true, 2.4f}, FloatCase{"5.33333", true, 5.33333f},
                             FloatCase{" 1e1x", true, 10.0f}, FloatCase{"+.5", true, 0.5f},
                             FloatCase{"-", false, 0}, FloatCase{"x1", false, 0}}) {
    float v = 0;
    EXPECT_EQ(scan_switch_float(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(XTranscodeSwitchesTest, OnlyTheThirteenParametersMayBeAssigned) {
  struct Case {
    std::string arg;
    bool ok;
  };
  // Names are compared with their case, so clayers is refused where Clayers passes. A tile suffix
  // does not change the verdict: Porder:T1 passes and Cblk:T0 does not. A bare word such as foo
  // passes this check.
  const Case cases[] = {
      {"Clayers=20", true},
      {"Cprecincts={256,256}", true},
      {"Porder:T1={0,0,1,1,1,LRCP}", true},
      {"ORGgen_plt=yes", true},
      {"foo", true},
      {"a b=c", true},
      {"Stiles={512,512}", false},
      {"clayers=3", false},
      {"Clevels=3", false},
      {"Cblk:T0={32,32}", false},
      {"-x=1", false},
      {"Sprofile=1", true},
  };
  for (const Case& c : cases) {
    XJ2kArgList args;
    XJ2kError err;
    // A permitted parameter stands first, so the message has to name the second argument as the
    // offending one.
    ASSERT_TRUE(args.Build({"Corder=RPCL", c.arg}, err));
    EXPECT_EQ(check_transcode_parameter_names(args, err), c.ok) << c.arg;
    if (!c.ok) {
      EXPECT_EQ(
          err.text,
          "Attempting to modify a code-stream parameter for which transcoding is not defined.  "
          "Offending argument is \"" +
              c.arg + "\".  For more information see the usage statement.");
    }
    // The check only looks: both arguments are still in the list afterwards, whether it passed or
    // not.
    EXPECT_EQ(args.Size(), 2u);
  }
}

TEST(XTranscodeSwitchesTest, JP2OutputNames) {
  struct Case {
    std::string name;
    bool jp2;
  };
  // The rows agree with looking at the three characters after the last dot, in either case:
  // "dir.jp2/out" counts as JP2 and "a.jp2.j2k" does not. Characters after those three do not
  // matter.
  for (const Case& c : {Case{"out.jp2", true}, Case{"out.JP2", true}, Case{"out.jP2", true},
                        Case{"out.jp2x", true}, Case{"dir.jp2/out", true}, Case{"out.j2c", false},
                        Case{"out.jpx", false}, Case{"out.jp", false}, Case{"jp2", false},
                        Case{"out.jp3", false}, Case{"a.jp2.j2k", false}})
    EXPECT_EQ(is_jp2_output_name(c.name), c.jp2) << c.name;
}

TEST(XTranscodeSwitchesTest, LargestComponentAreaTakesTheLargestHeightAndWidth) {
  XJ2kSize one;
  one.x1 = 500;
  one.y1 = 1000;
  one.comps = {{1, 1, 8, false}};
  EXPECT_EQ(largest_component_area(one), 500000u);
  // 1000 x 400 and 800 x 500 (height x width): not the larger of the two areas.
  XJ2kSize two;
  two.x1 = 2000;
  two.y1 = 4000;
  // The first number of a component divides the width and the second the height: 2000 / 5 = 400
  // and 4000 / 4 = 1000. Each component covers 400000 samples, but the tallest height times the
  // widest width is 1000 x 500 = 500000.
  two.comps = {{5, 4, 8, false}, {4, 5, 8, false}};
  ASSERT_EQ(two.CompHeight(0), 1000u);
  ASSERT_EQ(two.CompWidth(0), 400u);
  ASSERT_EQ(two.CompHeight(1), 800u);
  ASSERT_EQ(two.CompWidth(1), 500u);
  EXPECT_EQ(largest_component_area(two), 500000u);
}

TEST(XTranscodeSwitchesTest, Jp2SignatureIsFoundByContent) {
  vtest::TempDir dir;
  // The length is given because the text begins with zero bytes, at which a plain C string would
  // end.
  std::string jp2 = std::string("\0\0\0\x0CjP  \r\n\x87\n", 12);
  ASSERT_TRUE(vtest::WriteFile(dir.File("in.j2k"), jp2 + "more"));
  ASSERT_TRUE(
      vtest::WriteFile(dir.File("raw.jp2"), std::string("\xFF\x4F\xFF\x51\0\0\0\0\0\0", 10)));
  ASSERT_TRUE(vtest::WriteFile(dir.File("tiny"), "jP"));
  // Starts as true so that the first call has to clear it. A file too short for a signature is
  // still readable, so only the missing file sets it again.
  bool unreadable = true;
  EXPECT_TRUE(has_jp2_signature(dir.File("in.j2k"), &unreadable));
  EXPECT_FALSE(unreadable);
  EXPECT_FALSE(has_jp2_signature(dir.File("raw.jp2"), &unreadable));
  EXPECT_FALSE(has_jp2_signature(dir.File("tiny"), &unreadable));
  EXPECT_FALSE(unreadable);
  EXPECT_FALSE(has_jp2_signature(dir.File("missing"), &unreadable));
  EXPECT_TRUE(unreadable);
}

}  // namespace
