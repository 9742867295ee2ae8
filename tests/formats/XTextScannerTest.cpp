// The text scanner against the extraction of an input stream in the classic locale:
// same values, same end state and same position after a number, a word or a line,
// with windows that split numbers and lines at every size.
#include "XTextScanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The buffer keeps its own copy of s, so a temporary string may be passed.
std::unique_ptr<std::streambuf> Text(const std::string& s) {
  return std::make_unique<std::stringbuf>(s, std::ios::in);
}

struct StreamResult {
  bool ok;
  bool eof;
  long position;  // after the extraction, -1 when it failed
};

// Gives the reference answer for one extraction: the value, and how the stream stood right after
// it.
template <class T>
StreamResult ByStream(const std::string& s, T& value) {
  std::istringstream in(s);
  // A global locale could bring another decimal point or digit grouping.
  in.imbue(std::locale::classic());
  in >> value;
  // The end state is taken here because clear() below wipes it.
  StreamResult r{!in.fail(), in.eof(), -1};
  if (r.ok) {
    // tellg() gives -1 while the end state is set, as it is once "1" is read to its last
    // character. With the state cleared it gives 1.
    in.clear();
    r.position = long(in.tellg());
  }
  return r;
}

// No result is listed by hand: the stream's answer is the expected one. "1.5.3", for instance,
// must give 1.5 and stop at offset 3, before the second point.
TEST(TextScannerTest, NumbersAreReadAsTheClassicStreamReadsThem) {
  const char* texts[] = {"1",
                         "  -2.5",
                         "+3",
                         "1e5",
                         "1E-3",
                         "1e",
                         "1e+",
                         ".5",
                         "5.",
                         ".",
                         "-",
                         "+",
                         "inf",
                         "nan",
                         "-inf",
                         "0x1A",
                         "1.5.3",
                         "1e400",
                         "-1e400",
                         "1e-400",
                         "12abc",
                         "\n\r\t\v\f 7 ",
                         "",
                         "   ",
                         "00012.50",
                         "1e5e3",
                         "-.e5",
                         "--1",
                         "+-1",
                         "1,5",
                         "3 4",
                         "-0",
                         "4.9e-324",
                         "123456789012345678901234567890",
                         "0.000000000000000000000000000000000000000001",
                         "7\n8"};
  for (const char* t : texts) {
    SCOPED_TRACE(std::string("\"") + t + "\"");
    double expected = 0;
    const StreamResult want = ByStream(t, expected);
    XTextScanner scanner;
    scanner.Attach(Text(t));
    double got = 0;
    EXPECT_EQ(scanner.Double(got), want.ok);
    EXPECT_EQ(!scanner.Fail(), want.ok);
    // After a failed read only the failure itself is compared, not the value, the end state or the
    // position.
    if (!want.ok) continue;
    // The bytes are compared because == would accept 0 for the negative zero read from "-0".
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " / " << expected;
    EXPECT_EQ(scanner.Eof(), want.eof);
    EXPECT_EQ(long(scanner.Tell()), want.position);
  }
}

TEST(TextScannerTest, IntegersAreReadAsTheClassicStreamReadsThem) {
  const char* texts[] = {"0",          "4294967295",  "4294967296",
                         "+7",         "-0",          "12.5",
                         "abc",        "  42 ",       "99999999999999999999999",
                         "",           "2147483647",  "-2147483648",
                         "2147483648", "-2147483649", "65535",
                         "65536",      "-12",         "007"};
  for (const char* t : texts) {
    SCOPED_TRACE(std::string("\"") + t + "\"");
    // "-0" is left out because zero has nothing to wrap: the unsigned reads must accept it as the
    // stream does.
    const bool negative = std::strchr(t, '-') && std::strcmp(t, "-0") != 0;
    XTextScanner scanner;
    {
      uint32_t expected = 0, got = 0;
      StreamResult want = ByStream(t, expected);
      // A negative count is refused where the stream would wrap it round.
      if (negative) want.ok = false;
      // One scanner serves the three blocks, so each Attach must start from a clear state. "-12"
      // shows it: UInt32 refuses it, then Int32 must read it from the new buffer.
      scanner.Attach(Text(t));
      ASSERT_EQ(scanner.UInt32(got), want.ok) << "unsigned 32";
      if (want.ok) {
        EXPECT_EQ(got, expected);
        EXPECT_EQ(long(scanner.Tell()), want.position);
        EXPECT_EQ(scanner.Eof(), want.eof);
      }
    }
    {
      int32_t expected = 0, got = 0;
      // Signed reads follow the stream without exception: "-2147483648" is read, "-2147483649" and
      // "2147483648" fail.
      const StreamResult want = ByStream(t, expected);
      scanner.Attach(Text(t));
      ASSERT_EQ(scanner.Int32(got), want.ok) << "signed 32";
      if (want.ok) {
        EXPECT_EQ(got, expected);
      }
    }
    {
      // The 16-bit limit falls between "65535", which is read, and "65536", which fails.
      uint16_t expected = 0, got = 0;
      StreamResult want = ByStream(t, expected);
      if (negative) want.ok = false;
      scanner.Attach(Text(t));
      ASSERT_EQ(scanner.UInt16(got), want.ok) << "unsigned 16";
      if (want.ok) {
        EXPECT_EQ(got, expected);
      }
    }
  }
}

TEST(TextScannerTest, WordsCharactersAndLines) {
  XTextScanner s;
  // Offsets used below: "Pline" starts at 2, the carriage return is at 7, its line feed at 8, "3"
  // at 9, "x" at 11 and "last" at 14.
  s.Attach(Text("  Pline\r\n3 x\n\nlast"));
  std::string w;
  char c = 0;
  ASSERT_TRUE(s.Token(w));
  EXPECT_EQ(w, "Pline");
  // Token stops right before the blank that ends the word, and Get returns that blank instead of
  // skipping it.
  ASSERT_TRUE(s.Get(c));
  EXPECT_EQ(c, '\r');
  std::string line;
  ASSERT_TRUE(s.Line(line));  // the rest of a line that is only its end
  EXPECT_EQ(line, "");
  ASSERT_TRUE(s.Line(line));
  EXPECT_EQ(line, "3 x");
  ASSERT_TRUE(s.Line(line));
  EXPECT_EQ(line, "");
  // The last line without its line feed is read, with the end state.
  ASSERT_TRUE(s.Line(line));
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(s.Eof());
  EXPECT_FALSE(s.Fail());
  // With nothing left, Line fails rather than giving one more empty line, and Token and Get fail
  // after it.
  EXPECT_FALSE(s.Line(line));
  EXPECT_TRUE(s.Fail());
  EXPECT_FALSE(s.Token(w));
  EXPECT_FALSE(s.Get(c));

  // A seek clears the state and reads again.
  ASSERT_TRUE(s.Seek(9));
  EXPECT_TRUE(s.Good());
  uint32_t n = 0;
  ASSERT_TRUE(s.UInt32(n));
  EXPECT_EQ(n, 3u);
  ASSERT_TRUE(s.Token(w));
  EXPECT_EQ(w, "x");
  // Token skips both line feeds, so the empty line between them yields no word.
  ASSERT_TRUE(s.Token(w));
  EXPECT_EQ(w, "last");
  EXPECT_TRUE(s.Eof());
  EXPECT_FALSE(s.Fail());
}

// A file of several megabytes read forward, then at random places: numbers, words and
// long lines that straddle every window boundary come out whole.
TEST(TextScannerTest, LongFilesReadWholeAcrossWindows) {
  std::string text;
  std::vector<uint64_t> at;
  std::vector<double> values;
  std::mt19937 rng(7);
  const std::string longLine(300000, 'q');
  for (int i = 0; i < 200000; i++) {
    if (i % 50000 == 0) text += "word" + longLine + "\n";
    // Taken after the long word is appended, so that the offset is that of the number itself.
    at.push_back(text.size());
    // Values run from -1000 to 999.999 in steps of about a thousandth.
    const double v = double(rng() % 2000000) / 1000.0 - 1000.0;
    values.push_back(v);
    std::ostringstream one;
    one.imbue(std::locale::classic());
    // Seventeen significant digits bring a double back exactly, which lets the checks below use
    // plain equality.
    one.precision(17);
    one << v;
    text += one.str() + (i % 7 == 0 ? "\r\n" : " ");
  }
  for (size_t limit : {XTextScanner::SmallChunk, XTextScanner::LargeChunk}) {
    SCOPED_TRACE(limit);
    XTextScanner s;
    // The limit is set before Attach, so it holds from the first read of the text.
    s.SetChunkLimit(limit);
    s.Attach(Text(text));
    std::string w;
    for (size_t i = 0; i < values.size(); i++) {
      if (i % 50000 == 0) {
        ASSERT_TRUE(s.Token(w));
        // The 4 is the length of "word", which is joined to the long run without a blank: 300004
        // characters in one token.
        ASSERT_EQ(w.size(), longLine.size() + 4);
      }
      double v = 0;
      ASSERT_TRUE(s.Double(v)) << i;
      ASSERT_EQ(v, values[i]) << i;
    }
    // The text ends with a blank, so this read skips it, meets the end and fails. The first Seek
    // below must therefore also clear a failed state.
    double none = 0;
    EXPECT_FALSE(s.Double(none));
    EXPECT_TRUE(s.Eof());
    for (int k = 0; k < 2000; k++) {
      // The generator runs on from one limit to the next, so the second pass seeks other places.
      const size_t i = rng() % values.size();
      ASSERT_TRUE(s.Seek(at[i]));
      double v = 0;
      ASSERT_TRUE(s.Double(v)) << i;
      ASSERT_EQ(v, values[i]) << i;
    }
  }
}

}  // namespace
