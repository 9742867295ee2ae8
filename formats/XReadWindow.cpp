#include "XReadWindow.h"

#include <algorithm>
#include <cstring>
#include <istream>

#include "XFile.h"

XReadWindow::XReadWindow(size_t windowSize) : m_WindowSize(std::max<size_t>(windowSize, 16)) {}

bool XReadWindow::Open(XFile* file) {
  m_File = nullptr;
  m_Size = 0;
  m_Start = 0;
  m_Begin = m_Cur = m_End = nullptr;
  m_bFailed = false;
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

void XReadWindow::SetText(const char* data, size_t size) {
  m_File = nullptr;
  m_Buffer.clear();
  m_Buffer.shrink_to_fit();
  m_Size = data ? size : 0;
  m_Start = 0;
  m_Begin = m_Cur = data;
  m_End = data ? data + size : nullptr;
  m_bFailed = false;
}

void XReadWindow::SetWindowSize(size_t windowSize) {
  m_WindowSize = std::max<size_t>(windowSize, 16);
}

void XReadWindow::Release() {
  if (!m_File) return;
  const uint64_t at = Tell();
  m_Buffer.clear();
  m_Buffer.shrink_to_fit();
  m_Start = at;
  m_Begin = m_Cur = m_End = nullptr;
}

bool XReadWindow::Seek(uint64_t position) {
  m_bFailed = false;
  if (position > m_Size) return false;
  if (!m_File) {
    m_Cur = m_Begin + position;
    return true;
  }
  // Inside the bytes already read: no file access.
  if (m_Begin && position >= m_Start && position <= m_Start + uint64_t(m_End - m_Begin)) {
    m_Cur = m_Begin + (position - m_Start);
    return true;
  }
  m_Start = position;
  m_Begin = m_Cur = m_End = m_Buffer.data();
  return true;
}

int XReadWindow::Underflow(bool take) {
  if (!m_File || m_bFailed) return -1;
  if (!Refill(Tell())) return -1;
  return take ? static_cast<unsigned char>(*m_Cur++) : static_cast<unsigned char>(*m_Cur);
}

bool XReadWindow::Refill(uint64_t position) {
  if (position >= m_Size) {
    m_Start = m_Size;
    m_Begin = m_Cur = m_End = m_Buffer.data();
    return false;
  }
  // A small file takes a window of its own size.
  const size_t capacity = size_t(std::min<uint64_t>(m_WindowSize, std::max<uint64_t>(m_Size, 16)));
  if (m_Buffer.size() != capacity) {
    m_Buffer.assign(capacity, '\0');
    m_Buffer.shrink_to_fit();
  }
  const size_t want = size_t(std::min<uint64_t>(m_Buffer.size(), m_Size - position));
  int got = 0;
  {
    XFileLock lock(*m_File);
    std::istream* in = m_File->Stream();
    if (in) {
      in->clear();
      in->seekg(std::streamoff(position), std::ios::beg);
      if (in->good()) {
        in->read(m_Buffer.data(), std::streamsize(want));
        got = int(in->gcount());
      }
      in->clear();
    }
  }
  m_Start = position;
  m_Begin = m_Cur = m_Buffer.data();
  m_End = m_Begin + std::max(got, 0);
  if (got <= 0) {
    // The file is shorter than it was, or cannot be read: the end comes here.
    m_bFailed = true;
    return false;
  }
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
  line.clear();
  tooLong = false;
  bool any = false;
  for (;;) {
    if (m_Cur >= m_End && Peek() < 0) return any;
    any = true;
    const char* lf = static_cast<const char*>(std::memchr(m_Cur, '\n', size_t(m_End - m_Cur)));
    const char* stop = lf ? lf : m_End;
    const size_t room = maxLength - std::min(maxLength, line.size());
    const size_t n = size_t(stop - m_Cur);
    if (n > room) tooLong = true;
    line.append(m_Cur, std::min(n, room));
    if (lf) {
      m_Cur = lf + 1;
      return true;
    }
    m_Cur = m_End;
  }
}
