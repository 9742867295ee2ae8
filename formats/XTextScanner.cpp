#include "XTextScanner.h"

#include <algorithm>
#include <charconv>
#include <cstring>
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
  if (first != last && *first == '+') first++;
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(first, last, v);
  if (r.ec == std::errc() && r.ptr == last) {
    value = v;
    return true;
  }
  if (r.ec != std::errc::result_out_of_range || r.ptr != last) return false;
  // Out of range: a stream tells an underflow (kept) from an overflow (refused). It is
  // rare enough to be left to the stream itself.
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> v;
  if (in.fail()) return false;
  value = v;
  return true;
}

}  // namespace

void XTextScanner::Attach(std::unique_ptr<std::streambuf> source) {
  m_Source = std::move(source);
  m_SourcePos = 0;
  m_Start = 0;
  m_Cur = m_Len = 0;
  m_Chunk = SmallChunk;
  Clear();
}

void XTextScanner::Close() {
  m_Source.reset();
  std::vector<char>().swap(m_Buffer);
  m_SourcePos = m_Start = 0;
  m_Cur = m_Len = 0;
  Clear();
}

void XTextScanner::SetChunkLimit(size_t limit) {
  m_Limit = std::max(limit, SmallChunk);
  m_Chunk = std::min(m_Chunk, m_Limit);
  if (m_Buffer.size() > m_Limit) {
    m_Start = Tell();
    m_Cur = m_Len = 0;
    std::vector<char>().swap(m_Buffer);
  }
}

bool XTextScanner::Seek(uint64_t position) {
  Clear();
  if (!m_Source) {
    m_bFail = true;
    return false;
  }
  const uint64_t end = m_Start + m_Len;
  if (position >= m_Start && position <= end) {
    m_Cur = size_t(position - m_Start);
    return true;
  }
  // Just past the window, the reading goes on forward; elsewhere it starts small.
  if (position < end || position - end >= m_Chunk) m_Chunk = SmallChunk;
  m_Start = position;
  m_Cur = m_Len = 0;
  return true;
}

bool XTextScanner::Fill(uint64_t position) {
  m_Start = position;
  m_Cur = m_Len = 0;
  if (!m_Source) return false;
  if (position != m_SourcePos) {
    const auto at = m_Source->pubseekpos(std::streampos(std::streamoff(position)), std::ios::in);
    if (at == std::streampos(std::streamoff(-1))) {
      m_SourcePos = std::numeric_limits<uint64_t>::max();
      return false;
    }
    m_SourcePos = position;
  }
  if (m_Buffer.size() < m_Chunk) m_Buffer.resize(m_Chunk);
  const std::streamsize got = m_Source->sgetn(m_Buffer.data(), std::streamsize(m_Chunk));
  m_Len = got > 0 ? size_t(got) : 0;
  m_SourcePos += m_Len;
  // Only a full refill says that more is likely to follow; the end of a small file
  // never grows the window.
  if (m_Len == m_Chunk) m_Chunk = std::min(m_Chunk * 2, m_Limit);
  return m_Len > 0;
}

int XTextScanner::Underflow() {
  if (m_Cur < m_Len) return static_cast<unsigned char>(m_Buffer[m_Cur]);
  if (!Fill(Tell())) return -1;
  return static_cast<unsigned char>(m_Buffer[m_Cur]);
}

bool XTextScanner::Get(char& c) {
  const int b = Peek();
  if (b < 0) {
    m_bEof = m_bFail = true;
    return false;
  }
  c = char(b);
  m_Cur++;
  return true;
}

void XTextScanner::SkipBlanks() {
  for (;;) {
    while (m_Cur < m_Len && IsBlank(static_cast<unsigned char>(m_Buffer[m_Cur]))) m_Cur++;
    if (m_Cur < m_Len || Peek() < 0) return;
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
    const size_t from = m_Cur;
    while (m_Cur < m_Len && !IsBlank(static_cast<unsigned char>(m_Buffer[m_Cur]))) m_Cur++;
    word.append(m_Buffer.data() + from, m_Cur - from);
    if (m_Cur < m_Len) return true;
    if (Peek() < 0) {
      m_bEof = true;
      return true;
    }
  }
}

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
    m_Cur++;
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
        point = true;
        take();
      } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
        exponent = true;
        take();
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
  const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
  if (m > limit) {
    m_bFail = true;
    return false;
  }
  value = negative ? int32_t(-int64_t(m)) : int32_t(m);
  return true;
}

bool XTextScanner::Line(std::string& text) {
  text.clear();
  return Rest(&text);
}

bool XTextScanner::SkipLine() { return Rest(nullptr); }

bool XTextScanner::Rest(std::string* text) {
  bool any = false;
  for (;;) {
    if (Peek() < 0) {
      m_bEof = true;
      if (!any) m_bFail = true;
      return any;
    }
    any = true;
    const char* from = m_Buffer.data() + m_Cur;
    const void* lf = std::memchr(from, '\n', m_Len - m_Cur);
    const size_t n = lf ? size_t(static_cast<const char*>(lf) - from) : m_Len - m_Cur;
    if (text) text->append(from, n);
    m_Cur += n;
    if (lf) {
      m_Cur++;
      return true;
    }
  }
}
