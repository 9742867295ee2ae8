/*
 * Keeps one open temporary file, written and read by offset, until Commit renames it or Discard
 * removes it. The state is fd_ and temp_: both are reset on either way out, so the destructor's
 * Discard does nothing after a Commit.
 */
#include "XJ2kOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

XJ2kOutputFile::~XJ2kOutputFile() { Discard(); }

bool XJ2kOutputFile::Create(const std::string& name) {
  Discard();
  if (name.empty()) return false;
  std::vector<char> pattern(name.begin(), name.end());
  const char suffix[] = ".XXXXXX";
  // mkostemp replaces the X characters in place, hence a writable copy. Keeping the folder of
  // `name` lets the later rename stay within one file system.
  pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);  // with its terminating zero
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The final file gets the permissions of a newly created file, not the private
  // ones of a temporary file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  fd_ = fd;
  name_ = name;
  temp_ = pattern.data();
  size_ = 0;
  return true;
}

bool XJ2kOutputFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t at = offset;
  size_t left = n;
  while (left > 0) {
    ssize_t w = ::pwrite(fd_, p, left, off_t(at));
    // An interrupted call is repeated, and a short write continues with the rest. size_ grows only
    // once all bytes are written.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    left -= size_t(w);
    at += uint64_t(w);
  }
  if (offset + n > size_) size_ = offset + n;
  return true;
}

bool XJ2kOutputFile::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  return ReadFile(fd_, size_, offset, buffer, n);
}

bool XJ2kOutputFile::Truncate(uint64_t size) {
  if (fd_ < 0 || ftruncate(fd_, off_t(size)) != 0) return false;
  size_ = size;
  return true;
}

bool XJ2kOutputFile::Commit() {
  if (fd_ < 0) return false;
  // Closing comes first, so that an error reported by close prevents the rename and leaves the
  // earlier file in place.
  bool ok = ::close(fd_) == 0;
  fd_ = -1;
  if (ok) ok = std::rename(temp_.c_str(), name_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void XJ2kOutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  size_ = 0;
}
