// Reads a file through a window of bytes, refilled as the cursor moves on: the text
// readers walk large files a byte at a time without a stream call per byte, and come
// back later to a noted position (an object's Feature, a point's line) with one seek.
// The window reads through the pooled XFile, one seek and one read per refill under the
// file's lock, or through a stream buffer of its own; it may also lie over text in
// memory. Positions are 64-bit; the size of the data is taken when it is opened.
//
// The window holds a fixed number of bytes, or grows: refills start small and double
// while the reading goes on forward, up to the window size, and start small again after
// a seek elsewhere, so that loading scattered objects does not read a megabyte for each.
//
// One window serves one thread at a time: the sources that share theirs between the
// drawing thread and the main thread hold their own lock around each seek and read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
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
  // Reads through the stream buffer, which the window keeps, from its start; its size
  // is taken now by a seek to its end. False (and no data) when it has none.
  bool Attach(std::unique_ptr<std::streambuf> source);
  // Reads the bytes in memory (not copied; they must outlive the reads).
  void SetText(const char* data, size_t size);
  // Drops the file, stream buffer or text and frees the window.
  void Close();
  // The window holds at most that many bytes from the next refill on (at least 16); a
  // window already larger is freed.
  void SetWindowSize(size_t windowSize);
  // Refills start at that many bytes (at least 16) and grow as said above; 0 keeps
  // every refill at the window size.
  void SetGrowth(size_t firstSize);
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
  // The general form: nothing is kept when line is null, and lineFeed tells a line ended
  // by a line feed from one cut by the end of the data.
  bool ReadLine(std::string* line, size_t maxLength, bool& tooLong, bool& lineFeed);

  // The bytes of the window from the cursor on, for loops that scan runs of bytes:
  // Available of them from Cursor, none at the end of the window (Peek refills). Skip
  // takes n of them.
  const char* Cursor() const { return m_Cur; }
  size_t Available() const { return size_t(m_End - m_Cur); }
  void Skip(size_t n) { m_Cur += n; }

  // A read of the file failed (as opposed to its end being reached).
  bool Failed() const { return m_bFailed; }

 private:
  // Refills at the cursor; the next byte (taken when take is set), or -1.
  int Underflow(bool take);
  bool Refill(uint64_t position);
  // One read of n bytes at the position from the file or the stream buffer; the count
  // read, 0 or less when nothing could be.
  long ReadAt(uint64_t position, size_t n);
  // The size of the first refill and of those after a seek elsewhere.
  size_t FirstSize() const;

  XFile* m_File = nullptr;
  std::unique_ptr<std::streambuf> m_Source;
  uint64_t m_SourcePos = 0;  // where the stream buffer's own position stands
  uint64_t m_Size = 0;
  size_t m_WindowSize;
  size_t m_GrowFrom = 0;  // 0: refills of the window size
  size_t m_Next;          // size of the next refill
  std::vector<char> m_Buffer;
  uint64_t m_Start = 0;  // file position of m_Begin
  const char* m_Begin = nullptr;
  const char* m_Cur = nullptr;
  const char* m_End = nullptr;
  bool m_bFailed = false;
};
