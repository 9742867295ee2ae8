/*
 * Converts between XML character data and plain strings, and finds out which charset a document
 * declares. Read turns references and single-byte characters into UTF-8, using the charset that
 * the declaration named. Write goes the other way and produces pure ASCII, with numeric references
 * for markup and for characters above 127. Malformed input is not an error here: a bad reference
 * stays as text, and an unrecognized declaration means UTF-8.
 */
#include "XXmlText.h"

#include <cstdint>
#include <fstream>

#include "XGeoMap.h"
#include "XGeoVector.h"
#include "XStringTool.h"

namespace {

// Characters of the bytes 0x80 to 0x9F in windows-1252; the five unassigned bytes keep
// their Latin-1 value.
const uint16_t kWindows1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A character reference or predefined entity starting at text[at] == '&'; true with the
// code point and the length of the reference when it is one.
bool ReadReference(const std::string& text, size_t at, unsigned long& code, size_t& length) {
  static const struct {
    const char* name;
    unsigned long code;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& e : kEntities) {
    // Comparing at most the name's length is harmless near the end of the text, where a shorter
    // tail simply differs.
    if (text.compare(at, std::char_traits<char>::length(e.name), e.name) == 0) {
      code = e.code;
      length = std::char_traits<char>::length(e.name);
      return true;
    }
  }
  if (at + 1 >= text.size() || text[at + 1] != '#') return false;
  size_t i = at + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) i++;
  const size_t digits = i;
  unsigned long value = 0;
  // Eight digits at most keep the value within 32 bits. With a ninth digit, the semicolon test
  // below fails and the reference is refused.
  for (; i < text.size() && i - digits < 8; i++) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    value = value * (hex ? 16 : 10) + unsigned(d);
  }
  if (i == digits || i >= text.size() || text[i] != ';') return false;
  // Zero, values beyond the Unicode range and the surrogates D800 to DFFF are not characters that
  // a reference may name.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  code = value;
  // Counts from the ampersand through the semicolon: "&#x41;" has length 6.
  length = i + 1 - at;
  return true;
}

}  // namespace

void XXmlText::AppendUtf8(std::string& out, unsigned long code) {
  XStringTool::AppendUtf8(out, uint32_t(code));
}

XXmlText::Charset XXmlText::DeclaredCharset(const std::string& head) {
  size_t at = 0;
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  while (at < head.size() && IsBlank(head[at])) at++;
  if (head.compare(at, 5, "<?xml") != 0) return Utf8;
  const size_t end = head.find("?>", at);
  // If the head was cut before the closing mark, whatever is there of the declaration is searched.
  const std::string decl = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
  size_t pos = decl.find("encoding");
  if (pos == std::string::npos) return Utf8;
  pos += 8;
  while (pos < decl.size() && IsBlank(decl[pos])) pos++;
  if (pos >= decl.size() || decl[pos] != '=') return Utf8;
  pos++;
  while (pos < decl.size() && IsBlank(decl[pos])) pos++;
  if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\'')) return Utf8;
  // The closing quote must be the same character as the opening one.
  const size_t close = decl.find(decl[pos], pos + 1);
  if (close == std::string::npos) return Utf8;
  const std::string name = XStringTool::AsciiLower(decl.substr(pos + 1, close - pos - 1));
  for (const char* alias : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1"})
    if (name == alias) return Latin1;
  for (const char* alias : {"windows-1252", "cp1252", "x-cp1252"})
    if (name == alias) return Windows1252;
  return Utf8;
}

XXmlText::Charset XXmlText::DeclaredCharsetOfFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // The declaration comes first in a document, so its first 512 bytes are enough to look at. A
  // file that cannot be opened gives an empty head and so UTF-8.
  std::string head(512, '\0');
  in.read(&head[0], std::streamsize(head.size()));
  head.resize(size_t(in.gcount()));
  return DeclaredCharset(head);
}

std::string XXmlText::Read(const std::string& text, Charset charset) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned long code;
    size_t length;
    // What a reference yields is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
    if (c == '&' && ReadReference(text, i, code, length)) {
      AppendUtf8(out, code);
      i += length;
      continue;
    }
    if (c >= 0x80 && charset != Utf8) {
      // A Latin-1 byte is its own code point: 0xE9 becomes U+00E9. Windows-1252 differs only from
      // 0x80 to 0x9F, where 0x80 becomes U+20AC.
      AppendUtf8(out, (charset == Windows1252 && c < 0xA0) ? kWindows1252[c - 0x80] : c);
    } else {
      out += char(c);
    }
    i++;
  }
  return out;
}

std::string XXmlText::Write(const std::string& text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned long code = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (utf8 && code >= 0x80 && !XStringTool::DecodeUtf8(text, i, code, length)) {
      // A byte that does not decode is written by its own value, whatever the failed call left in
      // code and length. With utf8 set, the bytes C3 A9 give "&#233;", and so does a stray E9.
      code = static_cast<unsigned char>(text[i]);
      length = 1;
    }
    i += length;
    // XML 1.0 forbids these control characters even as references, so they are dropped.
    if (code < 0x20 && code != '\t' && code != '\n' && code != '\r') continue;
    // The apostrophe is not escaped, so an attribute value written with this text needs double
    // quotes around it.
    if (code > 127 || code == '&' || code == '<' || code == '>' || code == '"')
      out += "&#" + std::to_string(code) + ";";
    else
      out += char(code);
  }
  return out;
}

bool XXmlText::SourceIsUtf8(const XGeoVector* object) {
  // A null object, or one without a map, counts as not UTF-8.
  const XGeoMap* map = object != nullptr ? object->Map() : nullptr;
  return map != nullptr && map->Utf8;
}
