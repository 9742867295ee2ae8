/*
 * Reads exact byte ranges from memory or from an open regular file. The big-endian integer readers
 * are built on the virtual ReadAt, so they work on either source. The file source takes its size
 * once, in Open, and checks later reads against that figure.
 */
#include "XJ2kByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool XJ2kByteSource::ReadU8(uint64_t offset, uint8_t& v) const { return ReadAt(offset, &v, 1); }

bool XJ2kByteSource::ReadU16(uint64_t offset, uint16_t& v) const {
  uint8_t b[2];
  if (!ReadAt(offset, b, 2)) return false;
  v = uint16_t((b[0] << 8) | b[1]);
  return true;
}

bool XJ2kByteSource::ReadU32(uint64_t offset, uint32_t& v) const {
  uint8_t b[4];
  if (!ReadAt(offset, b, 4)) return false;
  v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  return true;
}

bool XJ2kByteSource::ReadU64(uint64_t offset, uint64_t& v) const {
  uint32_t hi = 0, lo = 0;
  if (!ReadU32(offset, hi) || !ReadU32(offset + 4, lo)) return false;
  v = (uint64_t(hi) << 32) | lo;
  return true;
}

bool XJ2kMemorySource::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  // Testing offset first keeps size_ - offset from wrapping, and the sum offset + n, which could
  // overflow, is not formed.
  if (offset > size_ || n > size_ - offset) return false;
  // memcpy must not be given a null pointer, even for zero bytes.
  if (n) std::memcpy(buffer, data_ + offset, n);
  return true;
}

XJ2kFileSource::~XJ2kFileSource() { Close(); }

bool XJ2kFileSource::Open(const std::string& name) {
  Close();
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = uint64_t(st.st_size);
  return true;
}

void XJ2kFileSource::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool XJ2kFileSource::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  return ReadFile(fd_, size_, offset, buffer, n);
}

bool XJ2kByteSource::ReadFile(int fd, uint64_t size, uint64_t offset, void* buffer, size_t n) {
  if (fd < 0 || offset > size || n > size - offset) return false;
  auto* p = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped. A result
    // of 0 means the file now ends before its recorded size, and the read fails.
    ssize_t r = ::pread(fd, p, n, off_t(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
    offset += uint64_t(r);
  }
  return true;
}
