// Fixed-size binary values in a stated byte order: the bytes of each value are
// reversed when the data's order differs from the machine's. Values are 1 to 64 bytes
// long (the system uses 2, 4 and 8); any other length is refused. An XEndian works in
// its own buffers, so each reading unit keeps its own instance and one thread uses it
// at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

class XEndian {
 public:
  static constexpr int MaxLength = 64;

  XEndian();
  virtual ~XEndian();

  // Reads len bytes into dest (littleEndianData: true for little-endian data, false
  // for big-endian data); whether the stream is good afterwards. A short read leaves
  // dest partly filled.
  bool Read(std::istream* in, bool littleEndianData, void* dest, int len);
  // Reads count values of len bytes each, each value reversed on its own when the
  // orders differ.
  bool ReadArray(std::istream* in, bool littleEndianData, void* dest, int len, uint32_t count);
  // Writes the len bytes of src in the stated order; whether the stream is good.
  bool Write(std::ostream* out, bool littleEndianData, const void* src, int len);
  // Reverses len bytes in place.
  void Swap(void* bytes, int len);

  bool LittleEndian() const { return m_bLittleEndian; }

  // The value of type T whose sizeof(T) bytes start at `bytes` in memory, stored in the
  // stated order (a record read into a buffer). Needs no instance: any thread may call it.
  template <class T>
  static T Decode(const void* bytes, bool littleEndianData) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, bytes, sizeof(T));
    if (littleEndianData != MachineLittleEndian()) std::reverse(b, b + sizeof(T));
    T value;
    std::memcpy(&value, b, sizeof(T));
    return value;
  }
  static bool MachineLittleEndian() {
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
  }
  // Values decoded from bytes in memory, in the stated order whatever the machine's:
  // the readers of buffered records and database blobs.
  static uint32_t LittleUInt32(const uint8_t* p) { return Decode<uint32_t>(p, true); }
  static int32_t LittleInt32(const uint8_t* p) { return Decode<int32_t>(p, true); }
  static int32_t BigInt32(const uint8_t* p) { return Decode<int32_t>(p, false); }
  static double LittleDouble(const uint8_t* p) { return Decode<double>(p, true); }

 private:
  static bool ValidLength(int len) { return len >= 1 && len <= MaxLength; }

  bool m_bLittleEndian;
  uint8_t m_Buffer[MaxLength];
  uint8_t m_Reversed[MaxLength];
};
