#include "XFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
  m_Capacity = BufferSize;
  m_Fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  Restart(0);
  m_Fill = Fill::Forward;
  m_Next = BufferSize;
  m_Counts = Counts();
  return m_Fd >= 0;
}

bool XFileStream::Buffer::Close() {
  // A grown buffer goes back: an idle stream of the pool keeps the small one.
  if (m_Capacity > BufferSize) {
    delete[] m_Data;
    m_Data = nullptr;
    m_Capacity = 0;
  }
  Restart(0);
  if (m_Fd < 0) return true;
  const bool closed = ::close(m_Fd) == 0;
  m_Fd = -1;
  return closed;
}

void XFileStream::Buffer::Restart(uint64_t position) {
  m_Start = position;
  setg(m_Data, m_Data, m_Data);
  m_Scope = 0;
  m_Asked = m_Given = 0;
  m_Mark = m_Data;
  m_Used = 0;
}

size_t XFileStream::Buffer::NextForward() const {
  if (m_Asked == 0) return m_Next;
  const size_t used = m_Used + size_t(gptr() - m_Mark);
  if (2 * used >= m_Given) return std::min(MaxBufferSize, std::max(BufferSize, 2 * m_Asked));
  return std::max(BlockSize, m_Asked / 2);
}

void XFileStream::Buffer::MoveTo(uint64_t position) {
  const uint64_t end = End();
  const uint64_t scope = XFileReadAhead::Current();
  if (scope == 0) {
    // Like a file stream, a seek drops the buffered bytes, so that a file rewritten
    // under an open reader is read as it is now.
    m_Fill = Fill::Short;
    Restart(position);
    return;
  }
  if (position >= m_Start && position <= end && m_Scope == scope) {
    m_Used += size_t(gptr() - m_Mark);
    setg(eback(), eback() + (position - m_Start), egptr());
    m_Mark = gptr();
    return;
  }
  // Among or just past the buffered bytes, the reading goes on forward; anywhere else
  // it starts again with one block.
  const size_t next = NextForward();
  const bool forward = position >= m_Start && (position <= end || position - end < next);
  m_Fill = forward ? Fill::Forward : Fill::Block;
  m_Next = forward ? next : BlockSize;
  Restart(position);
}

size_t XFileStream::Buffer::Reserve(size_t n) {
  Restart(Position());
  if (n <= m_Capacity) return n;
  char* grown = new (std::nothrow) char[n];
  if (!grown) return m_Capacity;
  delete[] m_Data;
  m_Data = grown;
  m_Capacity = n;
  Restart(m_Start);
  return n;
}

long XFileStream::Buffer::ReadAt(char* dest, size_t n, uint64_t position) {
  if (position > uint64_t(std::numeric_limits<off_t>::max())) return 0;
  m_Counts.Reads++;
  while (true) {
    const ssize_t got = ::pread(m_Fd, dest, n, off_t(position));
    if (got > 0) m_Counts.Bytes += uint64_t(got);
    if (got >= 0 || errno != EINTR) return long(got);
  }
}

XFileStream::Buffer::int_type XFileStream::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (m_Fd < 0) return traits_type::eof();
  const uint64_t position = Position();
  uint64_t from = position;
  size_t want = FirstReadSize;
  if (m_Fill == Fill::Block) {
    // The block that holds the position, and the next one from its middle on.
    from = position - position % BlockSize;
    want = position - from < BlockSize / 2 ? BlockSize : 2 * BlockSize;
  } else if (m_Fill == Fill::Forward) {
    m_Next = NextForward();
    want = m_Next;
  }
  m_Fill = Fill::Forward;
  want = Reserve(want);
  const size_t skip = size_t(position - from);
  m_Counts.LargestFill = std::max<uint64_t>(m_Counts.LargestFill, want);
  const long got = ReadAt(m_Data, want, from);
  if (got <= long(skip)) return traits_type::eof();
  m_Start = from;
  setg(m_Data, m_Data + skip, m_Data + got);
  m_Scope = XFileReadAhead::Current();
  m_Mark = gptr();
  m_Asked = want - skip;
  m_Given = size_t(got) - skip;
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
    const size_t fill = m_Fill == Fill::Short   ? FirstReadSize
                        : m_Fill == Fill::Block ? BlockSize
                                                : NextForward();
    if (n - done >= std::streamsize(fill)) {
      // A read at least as large as the next fill of the buffer goes straight into the
      // destination; the reading goes on forward from its end.
      const uint64_t position = Position();
      const long got = ReadAt(dest + done, size_t(n - done), position);
      if (got <= 0) break;
      done += got;
      m_Fill = Fill::Forward;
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
  const uint64_t target = uint64_t(base + off);
  if (!(dir == std::ios_base::cur && off == 0)) MoveTo(target);
  return pos_type(off_type(target));
}

XFileStream::Buffer::pos_type XFileStream::Buffer::seekpos(pos_type pos,
                                                           std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

//-----------------------------------------------------------------------------
// XFileReadAhead
//-----------------------------------------------------------------------------
namespace {
std::atomic<uint64_t> g_LastScope{0};
thread_local uint64_t t_Scope = 0;
}  // namespace

XFileReadAhead::XFileReadAhead() {
  if (t_Scope != 0) return;
  t_Scope = ++g_LastScope;
  m_Outermost = true;
}

XFileReadAhead::~XFileReadAhead() {
  if (m_Outermost) t_Scope = 0;
}

uint64_t XFileReadAhead::Current() { return t_Scope; }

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
