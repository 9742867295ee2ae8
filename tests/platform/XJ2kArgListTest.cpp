/*
 * Builds argument lists from vectors and from switch files written to a temporary directory, then
 * checks the resulting order or the error. Build comes first in each test, since the taking calls
 * work on the list it leaves and remove what they find.
 */
#include "XJ2kArgList.h"

#include <gtest/gtest.h>

#include "TestTools.h"

namespace {

using Args = std::vector<std::string>;

TEST(XJ2kArgListTest, SwitchFileTakesThePlaceOfItsTwoArguments) {
  vtest::TempDir dir;
  std::string file = dir.File("args.txt");
  // The text mixes CRLF and LF ends, tabs, runs of blanks and a last line with no newline. A %
  // inside a word stays part of it, as in "RPCL%not"; one that begins a word starts a comment.
  ASSERT_TRUE(vtest::WriteFile(file,
                               "-i in.jp2 # a note\r\n"
                               "% a whole line of comment\r\n"
                               "\t-o\tout.jp2   Clayers=5\r\n"
                               "Corder=RPCL%not a comment % but this is\n"
                               "last"));
  XJ2kArgList list;
  XJ2kError err;
  ASSERT_TRUE(list.Build({"-quiet", "-s", file, "-mem"}, err)) << err.text;
  EXPECT_EQ(list.Args(), (Args{"-quiet", "-i", "in.jp2", "-o", "out.jp2", "Clayers=5",
                               "Corder=RPCL%not", "a", "comment", "last", "-mem"}));
}

TEST(XJ2kArgListTest, ReadsLinesOfAnyLength) {
  vtest::TempDir dir;
  std::string file = dir.File("long.txt");
  std::string big(150000, 'x');
  ASSERT_TRUE(vtest::WriteFile(file, "a " + big + " b\n"));
  XJ2kArgList list;
  XJ2kError err;
  ASSERT_TRUE(list.Build({"-s", file}, err));
  EXPECT_EQ(list.Args(), (Args{"a", big, "b"}));
}

TEST(XJ2kArgListTest, SwitchFileErrors) {
  vtest::TempDir dir;
  XJ2kArgList list;
  XJ2kError err;
  EXPECT_FALSE(list.Build({"-i", "x", "-s"}, err));
  EXPECT_EQ(err.leadIn, "Argument Processing Error:");
  EXPECT_EQ(err.text,
            "The \"-s\" argument must be followed by a file name from which to read arguments.");
  // The second name is a directory, which must give the same message as a file that does not
  // exist.
  for (const std::string& name : {dir.File("missing.txt"), dir.Path()}) {
    EXPECT_FALSE(list.Build({"-s", name}, err));
    EXPECT_EQ(err.leadIn, "Argument Processing Error:");
    EXPECT_EQ(err.text, "Unable to open the argument switch file, \"" + name + "\"!");
  }
}

TEST(XJ2kArgListTest, TakesTheFirstOccurrenceWithItsValue) {
  XJ2kArgList list;
  XJ2kError err;
  ASSERT_TRUE(list.Build({"-i", "a", "-q", "-i", "b", "-o"}, err));
  bool has = false;
  std::string value;
  EXPECT_TRUE(list.TakeWithValue("-i", has, value));
  EXPECT_TRUE(has);
  EXPECT_EQ(value, "a");
  // Here "-o" is the last argument: it is found and removed, but has no value to give, so the call
  // succeeds with has false. An absent name such as "-x" makes the call itself fail.
  EXPECT_TRUE(list.TakeWithValue("-o", has, value));
  EXPECT_FALSE(has);
  EXPECT_FALSE(list.TakeWithValue("-x", has, value));
  EXPECT_TRUE(list.Take("-q"));
  EXPECT_FALSE(list.Take("-q"));
  EXPECT_EQ(list.Args(), (Args{"-i", "b"}));
}

}  // namespace
