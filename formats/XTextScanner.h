// Reads a text file through a growing XReadWindow and takes words, numbers and lines out
// of it the way an input stream in the classic locale does: blanks and line ends are
// skipped before a word or a number, a number is the longest run that looks like one
// ("+1.5e-3", never "inf" or "nan"), and the stream-like state (end reached, failed)
// says what the last extraction met. Numbers are converted with std::from_chars instead
// of a stream, and the window saves one stream call per byte, which is what makes the
// walk of a file of millions of vertices fast.
//
// Lines are read and skipped whole, whatever their length. Positions are 64-bit and a
// seek clears the state, so that a reader that once met the end of the file reads again.
// The window starts at SmallChunk and grows while the reading goes forward, up to a
// limit, and starts small again after a seek elsewhere, so that loading scattered
// objects does not read a megabyte for each.
//
// One scanner serves one thread at a time; its owner locks around each seek and reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

#include "XReadWindow.h"

class XTextScanner {
 public:
  static constexpr size_t SmallChunk = size_t(16) << 10;
  static constexpr size_t LargeChunk = size_t(1) << 20;

  XTextScanner();
  XTextScanner(const XTextScanner&) = delete;
  XTextScanner& operator=(const XTextScanner&) = delete;

  // Reads the buffer from its start; its size is taken now (one that has none reads as
  // empty). The state is cleared.
  void Attach(std::unique_ptr<std::streambuf> source);
  // Gives the source back and frees the window.
  void Close();
  bool IsOpen() const { return m_bOpen; }
  // The largest window (at least SmallChunk); a smaller limit than the window in use
  // frees it, so that a source kept open for its objects holds little memory.
  void SetChunkLimit(size_t limit);

  // Stream-like state.
  bool Good() const { return !m_bEof && !m_bFail; }
  bool Eof() const { return m_bEof; }
  bool Fail() const { return m_bFail; }
  void Clear() { m_bEof = m_bFail = false; }
  // Marks the last extraction as failed (a value the caller refuses).
  void SetFail() { m_bFail = true; }

  // Clears the state and moves to the absolute position; false when the source cannot
  // be positioned there (the scanner is then failed).
  bool Seek(uint64_t position);
  uint64_t Tell() const { return m_In.Tell(); }

  // The next byte (0 to 255) without taking it, or -1 at the end.
  int Peek() { return m_In.Peek(); }
  // Takes one character; at the end, end and failed.
  bool Get(char& c);
  // A word: blanks skipped, then every byte up to the next blank or the end. Nothing
  // before the end: end and failed.
  bool Token(std::string& word);
  // Numbers, blanks skipped first. A run that is not a number, or one beyond the range
  // of the type (a negative count included), fails. Reaching the end while reading the
  // number sets the end state only.
  bool Double(double& value);
  bool UInt32(uint32_t& value);
  bool UInt16(uint16_t& value);
  bool Int32(int32_t& value);
  // The rest of the current line, without its line feed, which is taken; a carriage
  // return before it stays in the text. Fails only at the end with nothing read.
  bool Line(std::string& text);
  // Same, without keeping the text.
  bool SkipLine();

 private:
  // Collects the bytes of a number (sign, digits, point, exponent as a stream does);
  // false with the state set when nothing was collected.
  bool NumberText(bool decimal, std::string& text);
  // The digits of an integer, its sign apart.
  bool IntegerText(bool& negative, uint64_t& magnitude);
  void SkipBlanks();
  // The rest of the line, appended to the text when one is given.
  bool Rest(std::string* text);

  XReadWindow m_In;
  bool m_bOpen = false;
  bool m_bEof = false;
  bool m_bFail = false;
};
