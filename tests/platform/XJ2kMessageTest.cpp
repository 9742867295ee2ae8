/*
 * Checks the line breaking of message text and the comma grouping of numbers. Wrap is tested
 * directly on strings, while Message and Put write through a temporary file that is read back and
 * compared whole.
 */
#include "XJ2kMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestTools.h"

namespace {

std::string Formatted(void (*write)(XJ2kFormatter&), int width = 79) {
  vtest::TempDir dir;
  std::string path = dir.File("out.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  {
    // The inner scope ends the formatter before the file is closed, because an unfinished last
    // line is written out, with its newline, only at that point.
    XJ2kFormatter fmt(f, width);
    write(fmt);
  }
  // Closing flushes the stream, so the read below sees the whole text.
  std::fclose(f);
  return vtest::ReadFile(path);
}

TEST(XJ2kFormatterTest, BreaksAtTheLastBlankWithinTheWidth) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"short", 79, {"short"}},
      {"", 79, {""}},
      {"aaaa bbbb cccc", 9, {"aaaa bbbb", "cccc"}},
      {"aaaa bbbb cccc", 10, {"aaaa bbbb", "cccc"}},
      {"aaaa  bbbb", 5, {"aaaa", "bbbb"}},             // the blanks at the break are dropped
      {"aaaaaaaaaaaa bb", 5, {"aaaaaaaaaaaa", "bb"}},  // a long word stays whole
      {"Clayers={1,2},{3,4}", 5, {"Clayers={1,2},{3,4}"}},
      {"\t\tx y", 17, {"\t\tx", "y"}},  // tabs reach the next multiple of 8
  };
  // The width is inclusive: "aaaa bbbb" is 9 columns and fits a width of 9. Two tabs reach column
  // 16 and "x" makes 17, so "y" moves to the next line.
  for (const Case& c : cases) EXPECT_EQ(XJ2kFormatter::Wrap(c.text, c.width), c.lines) << c.text;
}

TEST(XJ2kFormatterTest, ErrorMessageKeepsLinesWithin79Columns) {
  std::string out = Formatted([](XJ2kFormatter& f) {
    f.Message(
        "J2K Error:",
        "Attempting to modify a code-stream parameter for which transcoding is not defined.  Offending "
        "argument is \"Stiles={512,512}\".  For more information see the usage statement.");
  });
  // The first text line is 73 columns, and " defined." would make it 82. Double blanks inside a
  // line stay.
  EXPECT_EQ(out,
            "J2K Error:\n"
            "Attempting to modify a code-stream parameter for which transcoding is not\n"
            "defined.  Offending argument is \"Stiles={512,512}\".  For more information see\n"
            "the usage statement.\n");
}

TEST(XJ2kFormatterTest, KeepsPartialLinesUntilTheirEnd) {
  std::string out = Formatted([](XJ2kFormatter& f) {
    f.Put("one ");
    f.Put("two\n\nthree");
  });
  EXPECT_EQ(out, "one two\n\nthree\n");
}

TEST(XJ2kGroupDigitsTest, GroupsInThrees) {
  EXPECT_EQ(XJ2kGroupDigits(0), "0");
  EXPECT_EQ(XJ2kGroupDigits(999), "999");
  EXPECT_EQ(XJ2kGroupDigits(1000), "1,000");
  EXPECT_EQ(XJ2kGroupDigits(1234567), "1,234,567");
  // The largest 64-bit value: 20 digits, so the leading group has two.
  EXPECT_EQ(XJ2kGroupDigits(18446744073709551615ull), "18,446,744,073,709,551,615");
}

}  // namespace
