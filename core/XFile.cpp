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
  std::lock_guard<std::recursive_mutex> lock(XFileManager::Pool().Mutex());
  m_strName = name ? name : "";
  m_Mode = mode;
  return XFileManager::Pool().Open(this);
}

std::istream* XFile::Stream() {
  std::lock_guard<std::recursive_mutex> lock(XFileManager::Pool().Mutex());
  if (m_Stream && m_Stream->good()) return m_Stream;
  if (XFileManager::Pool().Open(this)) return m_Stream;
  return nullptr;
}

bool XFile::Good() {
  std::lock_guard<std::recursive_mutex> lock(XFileManager::Pool().Mutex());
  return m_Stream && m_Stream->good();
}

bool XFile::Seek(uint64_t position) {
  std::lock_guard<std::recursive_mutex> lock(XFileManager::Pool().Mutex());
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
  std::lock_guard<std::recursive_mutex> lock(XFileManager::Pool().Mutex());
  if (!buffer || n <= 0) return 0;
  std::istream* in = Stream();
  if (!in) return 0;
  in->read(buffer, n);
  return int(in->gcount());
}

void XFile::Close() { XFileManager::Pool().Close(this); }

//-----------------------------------------------------------------------------
// XFileManager
//-----------------------------------------------------------------------------
XFileManager::XFileManager() = default;

XFileManager::~XFileManager() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  for (XFile* file : m_Files) file->m_Stream = nullptr;
  m_Files.clear();
}

XFileManager& XFileManager::Pool() {
  static XFileManager pool;
  return pool;
}

bool XFileManager::Open(XFile* file) {
  if (!file) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  if (file->m_Stream) {
    // A stream in an error state, or a file opened again: reuse its stream object.
    CloseStream(file->m_Stream);
  } else {
    file->m_Stream = FreeStream();
    if (!file->m_Stream) return false;
  }

  // One entry per file: a file reopened after an error (a read past the end) would
  // otherwise add an entry each time, the list would grow without bound, and the pool,
  // counting entries, would evict other files while streams are still free.
  m_Files.remove(file);
  std::ifstream* stream = file->m_Stream;
  stream->open(file->m_strName, file->m_Mode | std::ios::in);
  if (!stream->is_open()) {
    // The stream goes back to the pool; the file is not listed.
    stream->clear();
    file->m_Stream = nullptr;
    return false;
  }
  stream->clear();
  m_Files.push_front(file);
  return stream->good();
}

void XFileManager::Close(XFile* file) {
  if (!file) return;
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  if (file->m_Stream) {
    CloseStream(file->m_Stream);
    file->m_Stream = nullptr;
  }
  m_Files.remove(file);
}

std::ifstream* XFileManager::FreeStream() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  if (m_Files.size() >= size_t(Capacity)) {
    // Evict by entries, from the oldest, up to the first one whose file still holds
    // a stream.
    while (!m_Files.empty()) {
      XFile* oldest = m_Files.back();
      m_Files.pop_back();
      if (oldest->m_Stream) {
        CloseStream(oldest->m_Stream);
        oldest->m_Stream = nullptr;
        break;
      }
    }
  }
  for (std::ifstream& stream : m_Streams)
    if (!stream.is_open()) return &stream;
  return nullptr;
}
