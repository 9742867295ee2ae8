#include "XFile.h"

#include <limits>

namespace {
// Builds the pool during static initialisation, before the program's main code runs.
[[maybe_unused]] XFileManager& g_EarlyPool = XFileManager::Pool();

// Closing marks a failure in the stream's fail state (the next open clears it).
void CloseStream(std::ifstream* stream) {
  if (stream->is_open()) stream->close();
}
}  // namespace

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

void XFileManager::Release(std::ifstream* stream) {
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
  std::ifstream* stream = file->m_Stream;
  stream->open(file->m_strName, file->m_Mode | std::ios::in);
  if (!stream->is_open()) {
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

std::ifstream* XFileManager::FreeStream() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return FreeStreamLocked();
}

std::ifstream* XFileManager::FreeStreamLocked() {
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
