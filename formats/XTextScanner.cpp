/*
 * Extracts words, numbers and lines from a buffered window over a stream buffer, keeping end and
 * failed flags as an input stream does. Numbers pass through two stages: the bytes that may belong
 * to one are collected first, then converted and checked against the range of the target type. An
 * extraction does not look at the flags before it starts, so callers must test them, and Seek,
 * Attach or Clear resets them. A failed numeric extraction leaves the caller's value unchanged.
 */
#include "XTextScanner.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <locale>
#include <sstream>

namespace {

// The blanks of the classic locale.
inline bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The value of a collected number text, as the classic-locale extraction gives it:
// the whole text must be the number, an overflow fails, an underflow gives the tiny
// value or zero.
bool ConvertNumber(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars does not accept a leading plus sign, which a stream does.
  if (first != last && *first == '+') first++;
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(first, last, v);
  // The whole text must be used up: "1e" converts as 1 but leaves the "e" over, and is refused.
  if (r.ec == std::errc() && r.ptr == last) {
    value = v;
    return true;
  }
  if (r.ec != std::errc::result_out_of_range || r.ptr != last) return false;
  // Out of range: a stream tells an underflow (kept) from an overflow (refused). It is
  // rare enough to be left to the stream itself.
  std::istringstream in(text);
  // The global locale may use another decimal point, so the classic one is set explicitly.
  in.imbue(std::locale::classic());
  in >> v;
  if (in.fail()) return false;
  value = v;
  return true;
}

}  // namespace

XTextScanner::XTextScanner() : m_In(LargeChunk) { m_In.SetGrowth(SmallChunk); }

void XTextScanner::Attach(std::unique_ptr<std::streambuf> source) {
  // Tested before the move, which leaves source null.
  m_bOpen = source != nullptr;
  m_In.Attach(std::move(source));
  Clear();
}

void XTextScanner::Close() {
  m_In.Close();
  m_bOpen = false;
  Clear();
}

void XTextScanner::SetChunkLimit(size_t limit) { m_In.SetWindowSize(std::max(limit, SmallChunk)); }

bool XTextScanner::Seek(uint64_t position) {
  Clear();
  if (!m_bOpen || !m_In.Seek(position)) {
    m_bFail = true;
    return false;
  }
  return true;
}

bool XTextScanner::Get(char& c) {
  const int b = m_In.Get();
  if (b < 0) {
    m_bEof = m_bFail = true;
    return false;
  }
  c = char(b);
  return true;
}

void XTextScanner::SkipBlanks() {
  for (;;) {
    // Scans the window's bytes directly. The pointers are fetched again on each turn, because Peek
    // may refill the window once it is used up.
    const char* from = m_In.Cursor();
    const char* end = from + m_In.Available();
    const char* p = from;
    while (p < end && IsBlank(static_cast<unsigned char>(*p))) p++;
    m_In.Skip(size_t(p - from));
    if (p < end || Peek() < 0) return;
  }
}

bool XTextScanner::Token(std::string& word) {
  word.clear();
  SkipBlanks();
  if (Peek() < 0) {
    m_bEof = m_bFail = true;
    return false;
  }
  for (;;) {
    const char* from = m_In.Cursor();
    const char* end = from + m_In.Available();
    const char* p = from;
    while (p < end && !IsBlank(static_cast<unsigned char>(*p))) p++;
    // Appending piece by piece joins a word that runs across two fillings of the window.
    word.append(from, size_t(p - from));
    m_In.Skip(size_t(p - from));
    if (p < end) return true;
    if (Peek() < 0) {
      m_bEof = true;
      return true;
    }
  }
}

// Returns true even if the text is empty or a lone sign, as before "abc"; the callers refuse such
// a text. Bytes that cannot continue the number stay unread.
bool XTextScanner::NumberText(bool decimal, std::string& text) {
  text.clear();
  SkipBlanks();
  int c = Peek();
  if (c < 0) {
    m_bEof = m_bFail = true;
    return false;
  }
  auto take = [&]() {
    text.push_back(char(c));
    m_In.Skip(1);
    c = Peek();
  };
  if (c == '+' || c == '-') take();
  if (!decimal) {
    while (IsDigit(c)) take();
  } else {
    bool mantissa = false, point = false, exponent = false;
    for (;;) {
      if (IsDigit(c)) {
        mantissa = true;
        take();
      } else if (c == '.' && !point && !exponent) {
        // One point is taken, and only before the exponent: "1.2.3" gives "1.2" and leaves ".3".
        point = true;
        take();
      } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
        exponent = true;
        take();
        // A sign inside the number counts only right after the exponent letter.
        if (c == '+' || c == '-') take();
      } else {
        break;
      }
    }
  }
  if (c < 0) m_bEof = true;
  return true;
}

bool XTextScanner::Double(double& value) {
  std::string text;
  if (!NumberText(true, text)) return false;
  if (!ConvertNumber(text, value)) {
    m_bFail = true;
    return false;
  }
  return true;
}

bool XTextScanner::IntegerText(bool& negative, uint64_t& magnitude) {
  std::string text;
  if (!NumberText(false, text)) return false;
  size_t i = 0;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) {
    m_bFail = true;
    return false;
  }
  magnitude = 0;
  for (; i < text.size(); i++) {
    // Stops before the next step could overflow: up to 1844674407370955160, ten times the value
    // plus 9 still fits in 64 bits. A few values near the top are refused early, which does not
    // matter to callers that keep 32 bits at most.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - 9) / 10) {
      m_bFail = true;
      return false;
    }
    magnitude = magnitude * 10 + uint64_t(text[i] - '0');
  }
  return true;
}

bool XTextScanner::UInt32(uint32_t& value) {
  bool negative = false;
  uint64_t m = 0;
  if (!IntegerText(negative, m)) return false;
  // "-0" is accepted as 0, while "-1" is refused and not wrapped around.
  if ((negative && m != 0) || m > std::numeric_limits<uint32_t>::max()) {
    m_bFail = true;
    return false;
  }
  value = uint32_t(m);
  return true;
}

bool XTextScanner::UInt16(uint16_t& value) {
  uint32_t v = 0;
  if (!UInt32(v)) return false;
  if (v > std::numeric_limits<uint16_t>::max()) {
    m_bFail = true;
    return false;
  }
  value = uint16_t(v);
  return true;
}

bool XTextScanner::Int32(int32_t& value) {
  bool negative = false;
  uint64_t m = 0;
  if (!IntegerText(negative, m)) return false;
  // The negative side reaches one further: -2147483648 passes and 2147483648 fails.
  const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
  if (m > limit) {
    m_bFail = true;
    return false;
  }
  // Negated in 64 bits, because 2147483648 has no positive int32_t form.
  value = negative ? int32_t(-int64_t(m)) : int32_t(m);
  return true;
}

bool XTextScanner::Line(std::string& text) { return Rest(&text); }

bool XTextScanner::SkipLine() { return Rest(nullptr); }

bool XTextScanner::Rest(std::string* text) {
  bool tooLong = false, lineFeed = false;
  const bool any = m_In.ReadLine(text, std::string::npos, tooLong, lineFeed);
  // A last line without a line feed sets the end state but still succeeds.
  if (!lineFeed) m_bEof = true;
  if (!any) m_bFail = true;
  return any;
}
