// The read window over a stream buffer: the size of each refill (fixed, or growing while
// the reading goes forward and small again after a seek elsewhere), seeks that stay
// inside the window, and lines cut by the end of the data.
#include "XReadWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A text source that notes the size of every read asked of it.
class CountingText : public std::stringbuf {
 public:
  CountingText(const std::string& text, std::vector<std::streamsize>* reads)
      : std::stringbuf(text, std::ios::in), m_Reads(reads) {}

 protected:
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    m_Reads->push_back(n);
    return std::stringbuf::xsgetn(s, n);
  }

 private:
  std::vector<std::streamsize>* m_Reads;
};

// Reads n bytes forward and checks they are those of the text.
void ReadForward(XReadWindow& in, const std::string& text, size_t n) {
  const uint64_t from = in.Tell();
  for (size_t i = 0; i < n; i++) ASSERT_EQ(in.Get(), static_cast<unsigned char>(text[from + i]));
}

std::string Text(size_t size) {
  std::string text(size, ' ');
  for (size_t i = 0; i < size; i++) text[i] = char('a' + (i * 7 + i / 251) % 26);
  return text;
}

TEST(ReadWindowTest, GrowingRefillsDoubleForwardAndStartSmallAfterASeekElsewhere) {
  const std::string text = Text(400000);
  std::vector<std::streamsize> reads;
  XReadWindow in(64 << 10);
  in.SetGrowth(4 << 10);
  ASSERT_TRUE(in.Attach(std::make_unique<CountingText>(text, &reads)));
  EXPECT_EQ(in.Size(), text.size());

  ReadForward(in, text, 200000);
  EXPECT_EQ(reads, (std::vector<std::streamsize>{4 << 10, 8 << 10, 16 << 10, 32 << 10, 64 << 10,
                                                 64 << 10, 64 << 10}));
  // Back inside the window: no read.
  reads.clear();
  ASSERT_TRUE(in.Seek(in.Tell() - 100));
  ReadForward(in, text, 100);
  EXPECT_TRUE(reads.empty());
  // Far away: small again, then growing.
  ASSERT_TRUE(in.Seek(10));
  ReadForward(in, text, 14000);
  EXPECT_EQ(reads, (std::vector<std::streamsize>{4 << 10, 8 << 10, 16 << 10}));
  // Just past the window, within one refill: the reading goes on at the size reached.
  reads.clear();
  const uint64_t windowEnd = 10 + (28 << 10);
  ASSERT_TRUE(in.Seek(windowEnd + 1000));
  ReadForward(in, text, 10);
  EXPECT_EQ(reads, (std::vector<std::streamsize>{32 << 10}));
  // The end of the data cuts a read without growing the window, and ends the bytes.
  reads.clear();
  ASSERT_TRUE(in.Seek(text.size() - 100));
  ReadForward(in, text, 100);
  EXPECT_EQ(in.Get(), -1);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(reads, (std::vector<std::streamsize>{100}));
  EXPECT_FALSE(in.Seek(text.size() + 1));
  // A smaller window size holds from the next refill on.
  reads.clear();
  in.SetWindowSize(16 << 10);
  ASSERT_TRUE(in.Seek(0));
  ReadForward(in, text, 60000);
  EXPECT_EQ(reads, (std::vector<std::streamsize>{4 << 10, 8 << 10, 16 << 10, 16 << 10, 16 << 10}));
}

TEST(ReadWindowTest, FixedRefillsTakeTheWindowSizeOrTheSizeOfASmallFile) {
  const std::string text = Text(50000);
  std::vector<std::streamsize> reads;
  XReadWindow in(16 << 10);
  ASSERT_TRUE(in.Attach(std::make_unique<CountingText>(text, &reads)));
  ReadForward(in, text, 40000);
  ASSERT_TRUE(in.Seek(5));
  ReadForward(in, text, 10);
  EXPECT_EQ(reads, (std::vector<std::streamsize>{16 << 10, 16 << 10, 16 << 10, 16 << 10}));

  reads.clear();
  XReadWindow small;
  ASSERT_TRUE(small.Attach(std::make_unique<CountingText>("abc", &reads)));
  ReadForward(small, "abc", 3);
  EXPECT_EQ(small.Get(), -1);
  EXPECT_EQ(reads, (std::vector<std::streamsize>{3}));
}

TEST(ReadWindowTest, LinesTellALineFeedFromTheEndOfTheData) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
    std::vector<bool> lineFeeds;
  } cases[] = {
      {"a\nbc\n", {"a", "bc"}, {true, true}},
      {"a\n\nlast", {"a", "", "last"}, {true, true, false}},
      {"\n", {""}, {true}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    for (size_t window : {size_t(16), size_t(1) << 20}) {
      XReadWindow in(window);
      std::vector<std::streamsize> reads;
      ASSERT_TRUE(in.Attach(std::make_unique<CountingText>(text, &reads)));
      std::string line;
      bool tooLong = false, lineFeed = false;
      for (size_t i = 0; i < c.lines.size(); i++) {
        ASSERT_TRUE(in.ReadLine(&line, std::string::npos, tooLong, lineFeed)) << i;
        EXPECT_EQ(line, c.lines[i]);
        EXPECT_EQ(lineFeed, c.lineFeeds[i]) << i;
      }
      EXPECT_FALSE(in.ReadLine(&line, std::string::npos, tooLong, lineFeed));
      EXPECT_FALSE(lineFeed);
      // Passed over without being kept.
      ASSERT_TRUE(in.Seek(0));
      for (size_t i = 0; i < c.lines.size(); i++)
        ASSERT_TRUE(in.ReadLine(nullptr, 0, tooLong, lineFeed));
      EXPECT_EQ(in.Tell(), text.size());
    }
  }
}

}  // namespace
