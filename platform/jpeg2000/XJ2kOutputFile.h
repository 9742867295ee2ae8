// An output file written into a temporary file created exclusively in the folder of
// its final name, and renamed over that name only when the whole output is written.
// A file that is not committed is removed, so that a failed run leaves neither a
// partial output nor a truncated earlier file of that name.
#pragma once

#include <cstdint>
#include <string>

#include "XJ2kByteSource.h"

class XJ2kOutputFile : public XJ2kByteSource {
 public:
  XJ2kOutputFile() = default;
  ~XJ2kOutputFile() override;
  XJ2kOutputFile(const XJ2kOutputFile&) = delete;
  XJ2kOutputFile& operator=(const XJ2kOutputFile&) = delete;

  bool Create(const std::string& name);
  bool WriteAt(uint64_t offset, const void* data, size_t n);
  bool Append(const void* data, size_t n) { return WriteAt(size_, data, n); }
  bool Append(const std::string& bytes) { return Append(bytes.data(), bytes.size()); }
  // Cuts the file to `size` bytes.
  bool Truncate(uint64_t size);
  // Renames the temporary file over the final name.
  bool Commit();
  // Removes the temporary file.
  void Discard();

  const std::string& Name() const { return name_; }
  const std::string& TemporaryName() const { return temp_; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t n) const override;

 private:
  std::string name_, temp_;
  int fd_ = -1;
  uint64_t size_ = 0;
};
