/*
 * Opens an uncompressed LAS file, has the header store parse its header and hands out its points
 * in order. Open checks the file and sets up the codec and the point count; Read then decodes from
 * a buffer, which Fill loads again when the next point lies outside it. Seek only moves the index,
 * so it costs no input until the next Read.
 */
#include "XLasReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr uint64_t kBufferBytes = uint64_t(1) << 20;

// Reads size bytes at offset, retrying short reads; false at the end of the file or
// on an error.
bool ReadAt(int fd, uint8_t* dst, uint64_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, dst, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before size bytes were read, so a partly filled buffer is not
    // taken as complete.
    if (n <= 0) return false;
    dst += n;
    size -= uint64_t(n);
    offset += uint64_t(n);
  }
  return true;
}

}  // namespace

XLasReader::~XLasReader() { Close(); }

void XLasReader::Close() {
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
  m_Count = m_Next = m_BufferFirst = m_BufferCount = 0;
  // Swapping with an empty vector gives the memory back, where clear() would keep it.
  std::vector<uint8_t>().swap(m_Buffer);
}

bool XLasReader::Open(const char* path, XLasHeaderStore& header, bool& compressed,
                      std::string& error) {
  Close();
  compressed = false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = std::string(path) + " is not a regular file";
    ::close(fd);
    return false;
  }
  const uint64_t fileSize = uint64_t(st.st_size);
  // The standard header first, then everything up to the point data, whose offset
  // it gives and which is known to lie inside the file.
  std::vector<uint8_t> bytes(fileSize < 375 ? fileSize : 375);
  uint32_t offset = 0;
  if (!ReadAt(fd, bytes.data(), bytes.size(), 0) ||
      !XLasHeaderStore::PointDataOffset(bytes.data(), bytes.size(), fileSize, offset, error)) {
    if (error.empty()) error = "cannot read the header";
    ::close(fd);
    return false;
  }
  // An offset of 1000 grows the buffer, and the other 625 bytes are read at 375; an offset of 227
  // cuts it, with no second read.
  bytes.resize(offset);
  if (offset > 375 && !ReadAt(fd, bytes.data() + 375, offset - 375, 375)) {
    error = "cannot read the header";
    ::close(fd);
    return false;
  }
  if (!header.Parse(bytes.data(), bytes.size(), fileSize, compressed, error)) {
    ::close(fd);
    return false;
  }
  if (compressed) {
    error = "compressed point data cannot be read by this library";
    header.Clear();
    ::close(fd);
    return false;
  }
  const XLasHeader& h = header.Header();
  m_Codec.Setup(h.point_data_format, h.point_data_record_length);
  m_Fd = fd;
  m_DataOffset = h.offset_to_point_data;
  m_Count = header.PointCount();
  m_Next = 0;
  // One byte more than needed keeps the vector from being empty when the records have no extra
  // bytes.
  m_Extra.assign(m_Codec.ExtraBytes() + 1, 0);
  return true;
}

bool XLasReader::Fill(std::string& error) {
  const uint64_t length = m_Codec.RecordLength();
  uint64_t points = kBufferBytes / length;
  // A record above 1 MiB still gets a run of one. Records of 34 bytes give runs of 30840, with a
  // shorter one at the end.
  if (points == 0) points = 1;
  if (points > m_Count - m_Next) points = m_Count - m_Next;
  if (m_Buffer.size() < points * length) m_Buffer.resize(points * length);
  if (!ReadAt(m_Fd, m_Buffer.data(), points * length, m_DataOffset + m_Next * length)) {
    error = "cannot read point " + std::to_string(m_Next);
    // The failed read may have overwritten part of the buffer, so the old run no longer counts as
    // held.
    m_BufferCount = 0;
    return false;
  }
  m_BufferFirst = m_Next;
  m_BufferCount = points;
  return true;
}

bool XLasReader::Read(XLasPoint& point, std::string& error) {
  if (m_Fd < 0) {
    error = "no reader open";
    return false;
  }
  if (m_Next >= m_Count) {
    error = "read past the last point";
    return false;
  }
  if (m_Next < m_BufferFirst || m_Next >= m_BufferFirst + m_BufferCount) {
    if (!Fill(error)) return false;
  }
  const uint64_t at = (m_Next - m_BufferFirst) * m_Codec.RecordLength();
  m_Codec.Decode(m_Buffer.data() + at, point, m_Extra.data());
  m_Next++;
  return true;
}

bool XLasReader::Seek(uint64_t index, std::string& error) {
  if (m_Fd < 0) {
    error = "no reader open";
    return false;
  }
  // An index equal to the count is accepted; a Read there fails.
  if (index > m_Count) {
    error = "seek past the last point";
    return false;
  }
  m_Next = index;
  return true;
}
