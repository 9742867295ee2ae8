/*
 * Gives byte and line reading over a file, a stream buffer or text in memory through one window
 * refilled on demand. At the end of the window Get and Peek call Underflow, which has Refill fetch
 * the bytes at Tell() through ReadAt. Seek reads nothing: it moves the cursor, or leaves an empty
 * window for the next read to fill. A byte's position is m_Start plus its offset from m_Begin, so
 * those two must change together.
 */
#include "XReadWindow.h"

#include <algorithm>
#include <cstring>
#include <istream>

#include "XFile.h"

namespace {
constexpr size_t kSmallest = 16;
}

// m_Next can be initialised from m_WindowSize because the class declares m_WindowSize before it.
XReadWindow::XReadWindow(size_t windowSize)
    : m_WindowSize(std::max(windowSize, kSmallest)), m_Next(m_WindowSize) {}

bool XReadWindow::Open(XFile* file) {
  Close();
  if (!file) return false;
  XFileLock lock(*file);
  std::istream* in = file->Stream();
  if (!in) return false;
  in->clear();
  in->seekg(0, std::ios::end);
  const std::streamoff end = in->tellg();
  in->clear();
  if (end < 0) return false;
  m_File = file;
  m_Size = uint64_t(end);
  return true;
}

bool XReadWindow::Attach(std::unique_ptr<std::streambuf> source) {
  Close();
  if (!source) return false;
  const std::streamoff end = std::streamoff(source->pubseekoff(0, std::ios::end, std::ios::in));
  if (end < 0) return false;
  m_Source = std::move(source);
  // Finding the size left the stream buffer at its end, so a first read at 0 will seek.
  m_SourcePos = uint64_t(end);
  m_Size = uint64_t(end);
  return true;
}

void XReadWindow::SetText(const char* data, size_t size) {
  Close();
  m_Size = data ? size : 0;
  m_Begin = m_Cur = data;
  m_End = data ? data + size : nullptr;
}

void XReadWindow::Close() {
  m_File = nullptr;
  m_Source.reset();
  m_SourcePos = 0;
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<char>().swap(m_Buffer);
  m_Size = 0;
  m_Start = 0;
  m_Begin = m_Cur = m_End = nullptr;
  m_bFailed = false;
  m_Next = FirstSize();
}

size_t XReadWindow::FirstSize() const {
  return m_GrowFrom > 0 ? std::min(m_GrowFrom, m_WindowSize) : m_WindowSize;
}

void XReadWindow::SetWindowSize(size_t windowSize) {
  m_WindowSize = std::max(windowSize, kSmallest);
  m_Next = m_GrowFrom > 0 ? std::min(m_Next, m_WindowSize) : m_WindowSize;
  if (m_Buffer.size() > m_WindowSize) Release();
}

void XReadWindow::SetGrowth(size_t firstSize) {
  m_GrowFrom = firstSize > 0 ? std::max(firstSize, kSmallest) : 0;
  m_Next = FirstSize();
}

void XReadWindow::Release() {
  if (!m_File && !m_Source) return;
  // Taken before the pointers are dropped, since Tell is computed from them; the next read resumes
  // at this position.
  const uint64_t at = Tell();
  std::vector<char>().swap(m_Buffer);
  m_Start = at;
  m_Begin = m_Cur = m_End = nullptr;
}

bool XReadWindow::Seek(uint64_t position) {
  m_bFailed = false;
  if (position > m_Size) return false;
  if (!m_File && !m_Source) {
    m_Cur = m_Begin + position;
    return true;
  }
  // Inside the bytes already read: no file access.
  const uint64_t end = m_Start + uint64_t(m_End - m_Begin);
  if (m_Begin && position >= m_Start && position <= end) {
    m_Cur = m_Begin + (position - m_Start);
    return true;
  }
  // Just past the window the reading goes on forward; elsewhere it starts small.
  if (position < end || position - end >= m_Next) m_Next = FirstSize();
  // The window is now empty at the new position. With end at 1000 and m_Next at 512, a seek to
  // 1500 keeps the grown size, while one to 1512, or back before the window, returns to FirstSize.
  m_Start = position;
  m_Begin = m_Cur = m_End = m_Buffer.data();
  return true;
}

int XReadWindow::Underflow(bool take) {
  // After a failed read this keeps returning -1 until Seek clears m_bFailed, so a broken source is
  // not tried again for each byte.
  if ((!m_File && !m_Source) || m_bFailed) return -1;
  if (!Refill(Tell())) return -1;
  return take ? static_cast<unsigned char>(*m_Cur++) : static_cast<unsigned char>(*m_Cur);
}

long XReadWindow::ReadAt(uint64_t position, size_t n) {
  if (m_Source) {
    if (position != m_SourcePos) {
      const std::streamoff at = std::streamoff(
          m_Source->pubseekpos(std::streampos(std::streamoff(position)), std::ios::in));
      if (at < 0) {
        // No read asks for m_Size + 1, because Refill stops at m_Size.
        m_SourcePos = m_Size + 1;  // unknown: the next read seeks
        return -1;
      }
      m_SourcePos = position;
    }
    const std::streamsize got = m_Source->sgetn(m_Buffer.data(), std::streamsize(n));
    if (got > 0) m_SourcePos += uint64_t(got);
    return long(got);
  }
  XFileLock lock(*m_File);
  std::istream* in = m_File->Stream();
  if (!in) return -1;
  long got = -1;
  in->clear();
  in->seekg(std::streamoff(position), std::ios::beg);
  if (in->good()) {
    in->read(m_Buffer.data(), std::streamsize(n));
    got = long(in->gcount());
  }
  // A short read sets the end and fail flags, which would block the next user of the shared
  // stream; the count was taken from gcount before.
  in->clear();
  return got;
}

bool XReadWindow::Refill(uint64_t position) {
  if (position >= m_Size) {
    m_Start = m_Size;
    m_Begin = m_Cur = m_End = m_Buffer.data();
    return false;
  }
  // A small file takes a window of its own size; a grown window is kept for the
  // refills after a seek, which read less of it.
  const size_t capacity = size_t(std::min<uint64_t>(m_Next, std::max<uint64_t>(m_Size, kSmallest)));
  if (m_Buffer.size() < capacity) {
    std::vector<char>().swap(m_Buffer);
    m_Buffer.resize(capacity);
  }
  const size_t want = size_t(std::min<uint64_t>(capacity, m_Size - position));
  const long got = ReadAt(position, want);
  m_Start = position;
  m_Begin = m_Cur = m_Buffer.data();
  m_End = m_Begin + std::max<long>(got, 0);
  if (got <= 0) {
    // The file is shorter than it was, or cannot be read: the end comes here.
    m_bFailed = true;
    return false;
  }
  // Only a full refill says that more is likely to follow; the end of a small file
  // never grows the window.
  if (size_t(got) == m_Next) m_Next = std::min(m_Next * 2, m_WindowSize);
  return true;
}

int XReadWindow::GetNonBlank() {
  for (;;) {
    const int c = Get();
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
  }
}

int XReadWindow::PeekNonBlank() {
  for (;;) {
    const int c = Peek();
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
    m_Cur++;
  }
}

bool XReadWindow::ReadLine(std::string& line) {
  bool tooLong = false;
  return ReadLine(line, std::string::npos, tooLong);
}

bool XReadWindow::ReadLine(std::string& line, size_t maxLength, bool& tooLong) {
  bool lineFeed = false;
  return ReadLine(&line, maxLength, tooLong, lineFeed);
}

bool XReadWindow::ReadLine(std::string* line, size_t maxLength, bool& tooLong, bool& lineFeed) {
  if (line) line->clear();
  tooLong = false;
  lineFeed = false;
  bool any = false;
  size_t kept = 0;
  for (;;) {
    // Past this test the window holds at least one byte. When the data ends after some bytes, the
    // result is still true, for a last line without a line feed.
    if (m_Cur >= m_End && Peek() < 0) return any;
    any = true;
    const char* lf = static_cast<const char*>(std::memchr(m_Cur, '\n', size_t(m_End - m_Cur)));
    const char* stop = lf ? lf : m_End;
    // Room left for this piece of a line that may span refills. With maxLength 5, the pieces abc
    // and defgh keep abc, then de, and set tooLong; a line of exactly 5 bytes does not.
    const size_t room = maxLength - std::min(maxLength, kept);
    const size_t n = size_t(stop - m_Cur);
    if (n > room) tooLong = true;
    if (line) line->append(m_Cur, std::min(n, room));
    kept += std::min(n, room);
    if (lf) {
      m_Cur = lf + 1;
      lineFeed = true;
      return true;
    }
    m_Cur = m_End;
  }
}
