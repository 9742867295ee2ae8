// Byte sources read on demand by the box and marker readers and by the decoder:
// an open file (read with positioned reads, never loaded whole) or bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class XJ2kByteSource {
 public:
  virtual ~XJ2kByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly `n` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t n) const = 0;

  bool ReadU8(uint64_t offset, uint8_t& v) const;
  bool ReadU16(uint64_t offset, uint16_t& v) const;  // big-endian
  bool ReadU32(uint64_t offset, uint32_t& v) const;  // big-endian
  bool ReadU64(uint64_t offset, uint64_t& v) const;  // big-endian

 protected:
  // Positioned read of exactly `n` bytes from a file of `size` bytes.
  static bool ReadFile(int fd, uint64_t size, uint64_t offset, void* buffer, size_t n);
};

class XJ2kMemorySource : public XJ2kByteSource {
 public:
  XJ2kMemorySource(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  explicit XJ2kMemorySource(const std::string& bytes)
      : XJ2kMemorySource(bytes.data(), bytes.size()) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t n) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// A regular file opened for reading.
class XJ2kFileSource : public XJ2kByteSource {
 public:
  XJ2kFileSource() = default;
  ~XJ2kFileSource() override;
  XJ2kFileSource(const XJ2kFileSource&) = delete;
  XJ2kFileSource& operator=(const XJ2kFileSource&) = delete;

  // False when the name cannot be opened or is not a regular file.
  bool Open(const std::string& name);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t n) const override;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};
