// Pulls a number out of a free text ("12,5 m2", "Parcelle 007") and compares two texts
// by edit distance. The tool keeps its scratch buffers from one call to the next, so a
// caller that converts the values of many objects creates one tool and reuses it. One
// thread at a time: every call overwrites the buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class XStringTool {
 public:
  XStringTool() = default;
  // Allocates the text buffer with that many characters, 80 when length is 0.
  explicit XStringTool(uint16_t length);
  virtual ~XStringTool();
  XStringTool(const XStringTool&) = delete;
  XStringTool& operator=(const XStringTool&) = delete;

  // The buffer holds n characters and a terminating zero; false when it cannot be
  // allocated (BufferSize then 0; the next call tries again).
  // ASCII case folding, the same in every locale: only 'A'..'Z' change, so Latin-1 and
  // UTF-8 bytes above 127 stay as they are.
  static char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
  static std::string AsciiLower(std::string text);
  static bool EqualNoCaseAscii(const std::string& a, const std::string& b);
  // The code point of the UTF-8 sequence at text[at] and its length in bytes; false
  // when no valid sequence (shortest form, no surrogate, at most 0x10FFFF) starts there.
  static bool DecodeUtf8(const std::string& text, size_t at, unsigned long& code, size_t& length);
  // A UTF-8 text as Latin-1, for the files stored in Latin-1 (dBASE, MapInfo): every
  // character above 0xFF becomes '?', and a byte that starts no valid sequence is kept
  // as the Latin-1 character of its value.
  static std::string Utf8ToLatin1(const std::string& text);
  // Texts that come from opened files go into information pages shown as rich text:
  // "&", "<", ">" and the double quote become entities, so that no text can add
  // markup or load a resource. Other bytes (Latin-1 or UTF-8) are kept.
  static std::string HtmlEscape(const std::string& text);
  // The text as the inside of a JSON string: the double quote, the backslash and the
  // control characters escaped (\b \f \n \r \t, \u00XX for the others); bytes from
  // 0x80 up are kept as they are.
  static std::string JsonEscape(const std::string& text);

  // Appends the UTF-8 sequence of a code point (at most 0x10FFFF).
  static void AppendUtf8(std::string& out, uint32_t code);
  // Latin-1 bytes as UTF-8 (the texts sent to a UTF-8 peer).
  static std::string Latin1ToUtf8(const std::string& text);
  // A text of a source as UTF-8: the text of a UTF-8 source keeps its valid sequences,
  // and a byte that starts none counts as its Latin-1 character, as every byte of a
  // Latin-1 source does.
  static std::string SourceTextToUtf8(const std::string& text, bool utf8);

  bool Reserve(uint32_t n);
  // The first run of decimal digits as an unsigned 32-bit integer, 4294967295 when the
  // run goes beyond 32 bits; 0 for an empty text, a text without digits, or when the
  // buffer cannot be allocated.
  uint32_t FindInt(const std::string& text);
  // The first number of the text: digits, one sign and one separator ("." or ",", read
  // as a point) are collected, and the collected text is read in the C locale. 0 when
  // nothing is collected or the collected text does not start with a number (a lone
  // sign or separator).
  double FindDouble(const std::string& text);
  // Levenshtein distance with unit costs, bytes compared case-sensitively; 0 when the
  // table cannot be allocated.
  double EditDistance(const std::string& a, const std::string& b);
  // 1 - distance / longer length, from 0 to 1; 1 when both texts are empty.
  double Similarity(const std::string& a, const std::string& b);

  char* Buffer = nullptr;         // scratch text of the number being collected
  uint32_t BufferSize = 0;        // characters Buffer holds
  uint32_t* DistTable = nullptr;  // two rows of the edit-distance table
  uint32_t DistTableSize = 0;     // cells DistTable holds

 private:
  // Reserve for the text and clear the buffer; false for an empty or oversized text
  // or a failed allocation.
  bool PrepareBuffer(const std::string& text);
};
