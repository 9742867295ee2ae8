// Reads a file through a window of bytes, refilled as the cursor moves on: the text
// readers walk large files a byte at a time without a stream call per byte, and come
// back later to a noted position (an object's Feature, a point's line) with one seek.
// The window reads through the pooled XFile, one seek and one read per refill under the
// pool's lock; it may also lie over text in memory. Positions are 64-bit.
//
// One window serves one thread at a time: the sources that share theirs between the
// drawing thread and the main thread hold their own lock around each seek and read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class XFile;

class XReadWindow {
 public:
  static constexpr size_t DefaultSize = size_t(1) << 20;

  explicit XReadWindow(size_t windowSize = DefaultSize);
  XReadWindow(const XReadWindow&) = delete;
  XReadWindow& operator=(const XReadWindow&) = delete;

  // Reads the file through the window, from its start. The file must be open; its
  // size is taken now. False when it cannot be had.
  bool Open(XFile* file);
  // Reads the bytes in memory (not copied; they must outlive the reads).
  void SetText(const char* data, size_t size);
  // The window holds that many bytes from the next refill on (at least 16).
  void SetWindowSize(size_t windowSize);
  // Frees the window; the next read refills it.
  void Release();

  // Moves the cursor; the end state and a past read error are cleared, so a source
  // that once read to the end reads again. False beyond the end of the data.
  bool Seek(uint64_t position);
  uint64_t Tell() const { return m_Start + uint64_t(m_Cur - m_Begin); }
  uint64_t Size() const { return m_Size; }

  // The next byte (0 to 255), or -1 at the end of the data or after a read error.
  int Get() {
    if (m_Cur < m_End) return static_cast<unsigned char>(*m_Cur++);
    return Underflow(true);
  }
  int Peek() {
    if (m_Cur < m_End) return static_cast<unsigned char>(*m_Cur);
    return Underflow(false);
  }
  // The next byte that is not a space, tab, carriage return or line feed, taken or
  // left in place; -1 at the end.
  int GetNonBlank();
  int PeekNonBlank();

  // The bytes up to the next line feed, which is taken and not stored; a line of any
  // length. False at the end of the data with nothing read.
  bool ReadLine(std::string& line);
  // The same, keeping at most maxLength bytes of the line: the rest of a longer line is
  // passed over and tooLong set.
  bool ReadLine(std::string& line, size_t maxLength, bool& tooLong);

  // A read of the file failed (as opposed to its end being reached).
  bool Failed() const { return m_bFailed; }

 private:
  // Refills at the cursor; the next byte (taken when take is set), or -1.
  int Underflow(bool take);
  bool Refill(uint64_t position);

  XFile* m_File = nullptr;
  uint64_t m_Size = 0;
  size_t m_WindowSize;
  std::vector<char> m_Buffer;
  uint64_t m_Start = 0;  // file position of m_Begin
  const char* m_Begin = nullptr;
  const char* m_Cur = nullptr;
  const char* m_End = nullptr;
  bool m_bFailed = false;
};
