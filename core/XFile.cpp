#include "XFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace {
// Builds the pool during static initialisation, before the program's main code runs.
[[maybe_unused]] XFileManager& g_EarlyPool = XFileManager::Pool();

// Closing marks a failure in the stream's fail state (the next open clears it).
void CloseStream(XFileStream* stream) {
  if (stream->IsOpen()) stream->Close();
}
}  // namespace

//-----------------------------------------------------------------------------
// XFileStream
//-----------------------------------------------------------------------------
XFileStream::XFileStream() : std::istream(nullptr) { rdbuf(&m_Buffer); }

XFileStream::~XFileStream() = default;

bool XFileStream::Open(const std::string& name) { return m_Buffer.Open(name); }

void XFileStream::Close() {
  if (!m_Buffer.Close()) setstate(std::ios::failbit);
}

XFileStream::Buffer::~Buffer() {
  Close();
  delete[] m_Data;
}

bool XFileStream::Buffer::Open(const std::string& name) {
  Close();
  if (!m_Data) m_Data = new (std::nothrow) char[BufferSize];
  if (!m_Data) return false;
  m_Fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  Restart(0);
  return m_Fd >= 0;
}

bool XFileStream::Buffer::Close() {
  if (m_Fd < 0) return true;
  const bool closed = ::close(m_Fd) == 0;
  m_Fd = -1;
  Restart(0);
  return closed;
}

void XFileStream::Buffer::Restart(uint64_t position) {
  m_Start = position;
  setg(m_Data, m_Data, m_Data);
}

long XFileStream::Buffer::ReadAt(char* dest, size_t n, uint64_t position) {
  if (position > uint64_t(std::numeric_limits<off_t>::max())) return 0;
  while (true) {
    const ssize_t got = ::pread(m_Fd, dest, n, off_t(position));
    if (got >= 0 || errno != EINTR) return long(got);
  }
}

XFileStream::Buffer::int_type XFileStream::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (m_Fd < 0) return traits_type::eof();
  const uint64_t position = Position();
  Restart(position);
  // The first read after a seek is short: most readers seek to take a few values of
  // one object, and reading a whole buffer for them would copy eight times as much.
  const size_t want = m_Sought ? FirstReadSize : BufferSize;
  m_Sought = false;
  const long got = ReadAt(m_Data, want, position);
  if (got <= 0) return traits_type::eof();
  setg(m_Data, m_Data, m_Data + got);
  return traits_type::to_int_type(*gptr());
}

std::streamsize XFileStream::Buffer::xsgetn(char* dest, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    const std::streamsize buffered = egptr() - gptr();
    if (buffered > 0) {
      const std::streamsize k = std::min(buffered, n - done);
      std::memcpy(dest + done, gptr(), size_t(k));
      gbump(int(k));
      done += k;
      continue;
    }
    if (m_Fd < 0) break;
    if (n - done >= std::streamsize(BufferSize)) {
      // A large read goes straight into the destination.
      const uint64_t position = Position();
      const long got = ReadAt(dest + done, size_t(n - done), position);
      if (got <= 0) break;
      done += got;
      Restart(position + uint64_t(got));
      continue;
    }
    if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
  }
  return done;
}

XFileStream::Buffer::pos_type XFileStream::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode which) {
  const pos_type failed = pos_type(off_type(-1));
  if (m_Fd < 0 || !(which & std::ios_base::in)) return failed;
  off_type base = 0;
  if (dir == std::ios_base::cur) {
    base = off_type(Position());
  } else if (dir == std::ios_base::end) {
    struct stat st;
    if (::fstat(m_Fd, &st) != 0) return failed;
    base = off_type(st.st_size);
  }
  if ((off > 0 && base > std::numeric_limits<off_type>::max() - off) || base + off < 0)
    return failed;
  // Like a file stream, a seek drops the buffered bytes, so that a file rewritten
  // under an open reader is read again from the disk; telling the position keeps them.
  const uint64_t target = uint64_t(base + off);
  if (!(dir == std::ios_base::cur && off == 0)) {
    Restart(target);
    m_Sought = true;
  }
  return pos_type(off_type(target));
}

XFileStream::Buffer::pos_type XFileStream::Buffer::seekpos(pos_type pos,
                                                           std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

//-----------------------------------------------------------------------------
// XFile
//-----------------------------------------------------------------------------
XFile::XFile(const char* name, std::ios_base::openmode mode)
    : m_strName(name ? name : ""), m_Mode(mode) {}

XFile::~XFile() { Close(); }

bool XFile::Open(const char* name, std::ios_base::openmode mode) {
  XFileLock lock(*this);
  m_strName = name ? name : "";
  m_Mode = mode;
  return XFileManager::Pool().Open(this);
}

std::istream* XFile::Stream() {
  XFileLock lock(*this);
  if (m_Stream && m_Stream->good()) return m_Stream;
  if (XFileManager::Pool().Open(this)) return m_Stream;
  return nullptr;
}

bool XFile::Good() {
  XFileLock lock(*this);
  return m_Stream && m_Stream->good();
}

bool XFile::Seek(uint64_t position) {
  XFileLock lock(*this);
  std::istream* in = Stream();
  if (!in) return false;
  // std::streamoff holds 64 bits here, so one absolute seek reaches every position.
  if (position > uint64_t(std::numeric_limits<std::streamoff>::max())) {
    in->setstate(std::ios::failbit);
    return false;
  }
  in->seekg(std::streamoff(position), std::ios::beg);
  return in->good();
}

int XFile::Read(char* buffer, int n) {
  if (!buffer || n <= 0) return 0;
  XFileLock lock(*this);
  std::istream* in = Stream();
  if (!in) return 0;
  in->read(buffer, n);
  return int(in->gcount());
}

void XFile::Close() { XFileManager::Pool().Close(this); }

//-----------------------------------------------------------------------------
// XFileManager
//-----------------------------------------------------------------------------
// Lock order: a file's lock, then the pool's. The pool only ever tries the lock of
// another file (eviction), so no two threads wait on each other.
XFileManager::XFileManager() = default;

XFileManager::~XFileManager() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (XFile* file : m_Files) file->m_Stream = nullptr;
  m_Files.clear();
}

XFileManager& XFileManager::Pool() {
  static XFileManager pool;
  return pool;
}

void XFileManager::Release(XFileStream* stream) {
  CloseStream(stream);
  stream->clear();
  m_Lent[stream - m_Streams] = false;
}

bool XFileManager::Open(XFile* file) {
  if (!file) return false;
  XFileLock pin(*file);
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (file->m_Stream) {
    // A stream in an error state, or a file opened again: reuse its stream object.
    CloseStream(file->m_Stream);
  } else {
    file->m_Stream = FreeStreamLocked();
    if (!file->m_Stream) return false;
    m_Lent[file->m_Stream - m_Streams] = true;
  }

  // One entry per file: a file reopened after an error (a read past the end) would
  // otherwise add an entry each time, the list would grow without bound, and the pool,
  // counting entries, would evict other files while streams are still free.
  m_Files.remove(file);
  XFileStream* stream = file->m_Stream;
  if (!stream->Open(file->m_strName)) {
    // The stream goes back to the pool; the file is not listed.
    Release(stream);
    file->m_Stream = nullptr;
    return false;
  }
  stream->clear();
  m_Files.push_front(file);
  return stream->good();
}

void XFileManager::Close(XFile* file) {
  if (!file) return;
  XFileLock pin(*file);
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (file->m_Stream) {
    Release(file->m_Stream);
    file->m_Stream = nullptr;
  }
  m_Files.remove(file);
}

XFileStream* XFileManager::FreeStream() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return FreeStreamLocked();
}

XFileStream* XFileManager::FreeStreamLocked() {
  if (m_Files.size() >= size_t(Capacity)) {
    // Evict from the oldest entry the first file whose stream no thread is using: a
    // file whose lock is held (by a reader in the middle of a sequence, or by a thread
    // waiting here to open it) keeps its stream.
    for (auto it = m_Files.end(); it != m_Files.begin();) {
      --it;
      XFile* oldest = *it;
      std::unique_lock<std::recursive_mutex> pin(oldest->m_Mutex, std::try_to_lock);
      if (!pin.owns_lock()) continue;
      const bool held = oldest->m_Stream != nullptr;
      if (held) {
        Release(oldest->m_Stream);
        oldest->m_Stream = nullptr;
      }
      it = m_Files.erase(it);
      if (held) break;
    }
  }
  for (int i = 0; i < Capacity; i++)
    if (!m_Lent[i]) return &m_Streams[i];
  return nullptr;
}
