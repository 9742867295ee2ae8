/*
 * Converts text between UTF-8 and Latin-1, escapes it for HTML and JSON, reads numbers out of free
 * text and measures how alike two texts are. The static functions keep no state, and the
 * conversions rest on DecodeUtf8 and AppendUtf8. FindInt and FindDouble both pass through
 * PrepareBuffer, which overwrites Buffer; EditDistance overwrites DistTable in the same way. Both
 * blocks grow on demand and stay allocated until the object is destroyed.
 */
#include "XStringTool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "XParserXML.h"

namespace {

// Decimal digits of the C locale, whatever the process locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string XStringTool::AsciiLower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

bool XStringTool::EqualNoCaseAscii(const std::string& a, const std::string& b) {
  // Equal sizes are needed before the loop, which indexes b with the positions of a.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// The lead byte gives the length and the first bits, and each following byte adds six more: E2 82
// AC runs through 0x2, 0x82 and 0x20AC. The caller must pass a position inside the text. On
// failure code may already hold a partial value, while length is left unset.
bool XStringTool::DecodeUtf8(const std::string& text, size_t at, unsigned long& code,
                             size_t& length) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  size_t n;
  unsigned long min;
  // Lead bytes C0 and C1 could only begin an overlong form and 80 to BF only continue a sequence,
  // so they fall through to the refusal, as ASCII bytes do.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, min = 0x80, code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, min = 0x800, code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, min = 0x10000, code = c & 0x07;
  } else {
    return false;
  }
  // A sequence cut off by the end of the text is refused before the loop reads past it.
  if (at + n > text.size()) return false;
  for (size_t k = 1; k < n; k++) {
    const unsigned char b = static_cast<unsigned char>(text[at + k]);
    if ((b & 0xC0) != 0x80) return false;
    code = (code << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0,
  // below 0x800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  length = n;
  return true;
}

void XStringTool::AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

std::string XStringTool::Latin1ToUtf8(const std::string& text) {
  std::string out;
  // A lower bound only, since each byte from 0x80 up grows to two.
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(out, c);
  return out;
}

std::string XStringTool::SourceTextToUtf8(const std::string& text, bool utf8) {
  if (!utf8) return Latin1ToUtf8(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned long code = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (code >= 0x80 && !DecodeUtf8(text, i, code, length)) {
      // A failed decode may have changed code: a lone E9 leaves 0x09 there. Reading the byte again
      // gives E9, which is appended as C3 A9.
      code = static_cast<unsigned char>(text[i]);
      length = 1;
    }
    if (length > 1)
      out.append(text, i, length);
    else
      AppendUtf8(out, uint32_t(code));
    i += length;
  }
  return out;
}

std::string XStringTool::Utf8ToLatin1(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned long code;
    size_t length;
    if (c >= 0x80 && DecodeUtf8(text, i, code, length)) {
      // A whole sequence gives one character, so the three bytes of 0x20AC become a single
      // question mark.
      out += code <= 0xFF ? char(code) : '?';
      i += length;
    } else {
      out += char(c);
      i++;
    }
  }
  return out;
}

std::string XStringTool::HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // One pass over the input, so the ampersands of the entities written here are not escaped
      // again.
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

XStringTool::XStringTool(uint16_t length) {
  // Reserve counts the terminating zero on top of n.
  const uint32_t characters = length == 0 ? 80u : length;
  Reserve(characters - 1u);
}

XStringTool::~XStringTool() {
  delete[] Buffer;
  delete[] DistTable;
}

// BufferSize counts the terminating zero, hence the strict comparison. The buffer only grows, and
// growing discards the old contents instead of copying them.
bool XStringTool::Reserve(uint32_t n) {
  if (BufferSize > n) return true;
  delete[] Buffer;
  Buffer = nullptr;
  BufferSize = 0;
  // Here n + 1 would wrap to 0 in 32 bits.
  if (n == std::numeric_limits<uint32_t>::max()) return false;
  Buffer = new (std::nothrow) char[static_cast<size_t>(n) + 1];
  if (Buffer == nullptr) return false;
  BufferSize = n + 1;
  return true;
}

bool XStringTool::PrepareBuffer(const std::string& text) {
  if (text.empty()) return false;
  if (text.size() >= std::numeric_limits<uint32_t>::max()) return false;
  if (!Reserve(static_cast<uint32_t>(text.size()))) return false;
  // Clears the terminating zero too; the collected characters can never outnumber those of the
  // text, so they fit.
  std::memset(Buffer, 0, BufferSize);
  return true;
}

uint32_t XStringTool::FindInt(const std::string& text) {
  if (!PrepareBuffer(text)) return 0;
  size_t count = 0;
  for (char c : text) {
    if (IsDigit(c)) {
      Buffer[count++] = c;
    } else if (count > 0) {
      // The first other character after a digit ends the run: "12,5 m2" gives 12.
      break;
    }
  }
  if (count == 0) return 0;
  // Saturating read: a run beyond 32 bits gives the largest value.
  uint64_t value = 0;
  const uint64_t limit = std::numeric_limits<uint32_t>::max();
  for (size_t i = 0; i < count; i++) {
    value = value * 10 + static_cast<uint64_t>(Buffer[i] - '0');
    // Checked after each digit, so value never passes 42949672959 and the 64-bit arithmetic cannot
    // overflow.
    if (value > limit) return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(value);
}

double XStringTool::FindDouble(const std::string& text) {
  if (!PrepareBuffer(text)) return 0.0;
  size_t count = 0;
  bool sign = false;
  bool separator = false;
  for (char c : text) {
    if (IsDigit(c)) {
      Buffer[count++] = c;
    } else if (c == '+' || c == '-') {
      // A second sign ends the collection, as a second separator does below. Other characters are
      // skipped until something has been collected, so "12,5 m2" collects "12.5" and stops at the
      // space.
      if (sign) break;
      Buffer[count++] = c;
      sign = true;
    } else if (c == '.' || c == ',') {
      if (separator) break;
      Buffer[count++] = '.';
      separator = true;
    } else if (count > 0) {
      break;
    }
  }
  if (count == 0) return 0.0;
  // The longest number at the start of the collected text; 0 when there is none.
  return XScanDouble(std::string(Buffer, count));
}

// Each cell holds the cost of turning one prefix into the other, built from the row above and the
// cell to the left. For "cat" and "cart" the rows are 0 1 2 3, then 1 0 1 2, 2 1 0 1, 3 2 1 1 and
// 4 3 2 1, so the distance is 1.
double XStringTool::EditDistance(const std::string& a, const std::string& b) {
  // The shorter text runs along the rows: two rows of it are all the table keeps.
  const std::string& row = a.size() <= b.size() ? a : b;
  const std::string& col = a.size() <= b.size() ? b : a;
  const size_t n = row.size();
  const size_t m = col.size();
  if (n == 0) return static_cast<double>(m);

  const size_t width = n + 1;
  // Keeps twice the width within 32 bits.
  if (width > std::numeric_limits<uint32_t>::max() / 2) return 0.0;
  const uint32_t cells = static_cast<uint32_t>(2 * width);
  if (DistTableSize < cells) {
    delete[] DistTable;
    DistTable = new (std::nothrow) uint32_t[cells];
    // A size of 0 after a failure makes the next call allocate again.
    DistTableSize = DistTable != nullptr ? cells : 0;
    if (DistTable == nullptr) return 0.0;
  }
  uint32_t* prev = DistTable;
  uint32_t* cur = DistTable + width;
  for (size_t j = 0; j <= n; j++) prev[j] = static_cast<uint32_t>(j);
  for (size_t i = 1; i <= m; i++) {
    cur[0] = static_cast<uint32_t>(i);
    const char ci = col[i - 1];
    for (size_t j = 1; j <= n; j++) {
      const uint32_t subst = prev[j - 1] + (ci == row[j - 1] ? 0u : 1u);
      cur[j] = std::min({prev[j] + 1u, cur[j - 1] + 1u, subst});
    }
    // The finished row becomes prev, which is why the result is read from prev after the loop.
    std::swap(prev, cur);
  }
  return static_cast<double>(prev[n]);
}

double XStringTool::Similarity(const std::string& a, const std::string& b) {
  const size_t longest = std::max(a.size(), b.size());
  // Avoids a division by zero. Otherwise the distance is at most the longer length: "cat" and
  // "cart" give 1 - 1/4 = 0.75.
  if (longest == 0) return 1.0;
  return 1.0 - EditDistance(a, b) / static_cast<double>(longest);
}

std::string XStringTool::JsonEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed; without the conversion, bytes from 0x80 up would be negative and
    // pass the control character test.
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof(buf), "\\u%04x", u);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}
