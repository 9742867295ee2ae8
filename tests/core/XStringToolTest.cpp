/*
 * Checks XStringTool against tables of inputs and expected results, with many edge cases: empty
 * texts, overflow, cut or overlong UTF-8, bytes above 127. The number searches and the edit
 * distance run on an instance, whose buffer and table sizes the tests read back; the folding,
 * escaping and encoding functions are static. The FindDouble table sits in a helper so that it can
 * run under the current locale and again under a French one.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <utility>

#include "TestTools.h"
#include "XStringTool.h"

namespace {

struct IntCase {
  const char* text;
  uint32_t expected;
};

TEST(XStringTool, FindIntCases) {
  // The first run of digits counts, without its sign: "-17" gives 17. A value past 32 bits stays
  // at 4294967295 instead of wrapping to a small number.
  const IntCase cases[] = {
      {"abc123def456", 123u},
      {"007", 7u},
      {"no digit", 0u},
      {"", 0u},
      {"99999999999", 4294967295u},
      {"4294967295", 4294967295u},
      {"4294967296", 4294967295u},
      {"id 42", 42u},
      {"-17", 17u},
  };
  XStringTool tool;
  for (const IntCase& c : cases) EXPECT_EQ(tool.FindInt(c.text), c.expected) << c.text;
}

TEST(XStringTool, BufferGrowsBeforeReadingAFullLengthText) {
  XStringTool tool(80);
  EXPECT_EQ(tool.BufferSize, 80u);
  // A text of 80 characters leaves no room for a terminator in 80 bytes, so the size must become
  // 81, the length plus one.
  const std::string digits(80, '7');
  EXPECT_EQ(tool.FindInt(digits), 4294967295u);
  EXPECT_EQ(tool.BufferSize, 81u);
  // The tool of length 0 gets the default of 80.
  XStringTool byDefault(0);
  EXPECT_EQ(byDefault.BufferSize, 80u);
  // A default-built tool allocates on first use.
  XStringTool empty;
  EXPECT_EQ(empty.Buffer, nullptr);
  EXPECT_EQ(empty.FindInt("n 5"), 5u);
  EXPECT_EQ(empty.BufferSize, 4u);
}

struct DoubleCase {
  const char* text;
  double expected;
};

void CheckDoubles() {
  // Comma and point both start the decimals, and a second separator ends the number: "1,234.5" is
  // 1.234. No exponent is read, so "1e5" is 1. Two signs in a row give 0, not -3.
  const DoubleCase cases[] = {
      {"Surface : 12,5 m2", 12.5},
      {"1,234.5", 1.234},
      {"12-5", 12.0},
      {".5", 0.5},
      {"5,", 5.0},
      {"+-3", 0.0},
      {"-3.25", -3.25},
      {"", 0.0},
      {"abc", 0.0},
      {"-", 0.0},
      {",", 0.0},
      {"-.", 0.0},
      {"cost -.5 km", -0.5},
      {"1e5", 1.0},
  };
  XStringTool tool(80);
  for (const DoubleCase& c : cases) EXPECT_DOUBLE_EQ(tool.FindDouble(c.text), c.expected) << c.text;
}

TEST(XStringTool, FindDoubleCases) { CheckDoubles(); }

TEST(XStringTool, FindDoubleIgnoresTheProcessLocale) {
  // The text setlocale returns may be overwritten by a later call, so it is copied before the
  // locale changes.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr &&
      std::setlocale(LC_ALL, "fr_FR.utf8") == nullptr)
    VTEST_MISSING_ORACLE("locale fr_FR.UTF-8");
  CheckDoubles();
  std::setlocale(LC_ALL, saved.c_str());
}

struct DistanceCase {
  const char* a;
  const char* b;
  double distance;
  double similarity;
};

TEST(XStringTool, EditDistanceAndSimilarity) {
  // Similarity is 1 minus the distance over the longer length: chat/chats gives 1 - 1/5 = 0.8. Two
  // empty texts, where that would be 0/0, must give 1.
  const DistanceCase cases[] = {
      {"chat", "chats", 1, 0.8},
      {"abc", "xbc", 1, 2.0 / 3.0},
      {"x", "y", 1, 0},
      {"", "abc", 3, 0},
      {"abc", "", 3, 0},
      {"", "", 0, 1},
      {"kitten", "sitting", 3, 1 - 3.0 / 7.0},
      {"Abc", "abc", 1, 2.0 / 3.0},
      {"flaw", "lawn", 2, 0.5},
  };
  XStringTool tool;
  for (const DistanceCase& c : cases) {
    EXPECT_DOUBLE_EQ(tool.EditDistance(c.a, c.b), c.distance) << c.a << "/" << c.b;
    EXPECT_DOUBLE_EQ(tool.Similarity(c.a, c.b), c.similarity) << c.a << "/" << c.b;
  }
}

TEST(XStringTool, EditDistanceOfLongTextsKeepsTwoRows) {
  // The table holds two rows of the shorter text, whatever the longer one.
  XStringTool tool;
  const std::string a(2000, 'a');
  std::string b(2100, 'a');
  // This letter adds no cost: b is 100 letters longer than a, and the 'b' can be one of those
  // inserted.
  b[100] = 'b';
  EXPECT_DOUBLE_EQ(tool.EditDistance(a, b), 100.0);
  EXPECT_DOUBLE_EQ(tool.EditDistance(b, a), 100.0);
  // The shorter length plus one, twice: 2 * (2000 + 1) = 4002 cells, for either order of the
  // arguments.
  EXPECT_EQ(tool.DistTableSize, 2u * 2001u);
  // A smaller pair reuses the table.
  EXPECT_DOUBLE_EQ(tool.EditDistance("chat", "chats"), 1.0);
  EXPECT_EQ(tool.DistTableSize, 2u * 2001u);
}

}  // namespace

TEST(XStringTool, AsciiCaseFoldingLeavesBytesAbove127) {
  EXPECT_EQ(XStringTool::AsciiLower(std::string("ABC\xC9z\xE9")), std::string("abc\xC9z\xE9"));
  EXPECT_TRUE(XStringTool::EqualNoCaseAscii("NoM", "nom"));
  EXPECT_FALSE(XStringTool::EqualNoCaseAscii("\xC9t\xE9", "\xE9t\xE9"));
  EXPECT_FALSE(XStringTool::EqualNoCaseAscii("nom", "noms"));
}

TEST(XStringTool, Utf8ToLatin1KeepsLatin1AndMarksTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\xC3\xA9", "Caf\xE9"},        // two-byte sequence inside Latin-1
      {"\xC5\x92uvre", "?uvre"},         // OE ligature: outside Latin-1
      {"\xE2\x82\xAC 5", "? 5"},         // three bytes (euro sign)
      {"\xF0\x9F\x98\x80!", "?!"},       // four bytes
      {"d\xE9j\xE0", "d\xE9j\xE0"},      // Latin-1 bytes already: kept
      {"\xC3", "\xC3"},                  // cut sequence: the byte stays
      {"\xC0\xAF", "\xC0\xAF"},          // overlong form: not decoded
      {"\xED\xA0\x80", "\xED\xA0\x80"},  // surrogate: not decoded
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(XStringTool::Utf8ToLatin1(c.first), c.second) << c.first;
}

TEST(XStringTool, HtmlEscapeTurnsMarkupIntoTextAndKeepsHighBytes) {
  EXPECT_EQ(XStringTool::HtmlEscape("a<b&c>\"d\" \xE9t\xE9"),
            "a&lt;b&amp;c&gt;&quot;d&quot; \xE9t\xE9");
  EXPECT_EQ(XStringTool::HtmlEscape(""), "");
}

TEST(XStringTool, JsonEscapeLeavesAValidStringInside) {
  // The explicit lengths keep the zero byte in the string; built from the bare literal, "a\0b"
  // would stop after the a.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"a\"b", "a\\\"b"},
      {"c:\\dir", "c:\\\\dir"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {std::string("\x01\x1f", 2), "\\u0001\\u001f"},
      {std::string("a\0b", 3), "a\\u0000b"},
      {"\xC3\xA9\xE9/", "\xC3\xA9\xE9/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(XStringTool::JsonEscape(c.first), c.second) << c.first;
}

// The flag says whether the source is UTF-8; without it the two bytes of an accented letter count
// as two Latin-1 characters and become four bytes. The literals below are split because the b
// would otherwise be read as a digit of the hexadecimal escape.
TEST(XStringTool, SourceTextToUtf8) {
  EXPECT_EQ(XStringTool::SourceTextToUtf8("Caf\xE9", false), "Caf\xC3\xA9");
  EXPECT_EQ(XStringTool::SourceTextToUtf8("\xC3\xA9", false), "\xC3\x83\xC2\xA9");
  EXPECT_EQ(XStringTool::SourceTextToUtf8("\xC3\xA9\xE2\x82\xAC", true), "\xC3\xA9\xE2\x82\xAC");
  // A stray byte of a UTF-8 source is read as Latin-1.
  EXPECT_EQ(XStringTool::SourceTextToUtf8("a\xE9"
                                          "b",
                                          true),
            "a\xC3\xA9"
            "b");
}

// Every Latin-1 byte goes to UTF-8 and comes back.
TEST(XStringTool, Latin1ToUtf8AndBack) {
  std::string all;
  for (int c = 1; c < 256; c++) all += char(c);
  EXPECT_EQ(XStringTool::Utf8ToLatin1(XStringTool::Latin1ToUtf8(all)), all);
  EXPECT_EQ(XStringTool::Latin1ToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(XStringTool::Latin1ToUtf8("abc"), "abc");
}
