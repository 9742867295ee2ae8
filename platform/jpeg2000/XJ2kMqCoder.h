// The MQ arithmetic coder of JPEG 2000 code-blocks, with its 47-state probability
// table and 19 contexts, and the raw (bypass) bit coder used by the selective
// arithmetic-coding bypass. Both write bytes with a 0 bit stuffed after every 0xFF
// byte; both decoders, past the end of their data, read 1 bits, as a decoder does
// after a truncated codeword segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Contexts: 0-8 significance, 9-13 sign, 14-16 refinement, 17 run length, 18 uniform.
enum : uint8_t { kJ2kCtxSign = 9, kJ2kCtxRefine = 14, kJ2kCtxRun = 17, kJ2kCtxUniform = 18 };
constexpr int kJ2kContexts = 19;

struct XJ2kMqContext {
  uint8_t state = 0;
  uint8_t mps = 0;
};

// The contexts' initial states: uniform 46, run length 3, the all-zero significance
// context 4, every other 0.
void XJ2kResetContexts(XJ2kMqContext* contexts);

class XJ2kMqEncoder {
 public:
  // Starts a codeword segment at the end of `out`.
  void Start(std::vector<uint8_t>* out);
  void Encode(XJ2kMqContext& cx, uint32_t bit);
  // Ends the segment (the standard flush, or the predictable termination); a final
  // 0xFF is dropped.
  void Flush(bool predictable);
  // Bytes of the segment written so far, the one that may still take a carry included.
  size_t Emitted() const { return size_t(bp_ - start_ + 1); }

 private:
  void ByteOut();
  std::vector<uint8_t>* out_ = nullptr;
  ptrdiff_t start_ = 0, bp_ = 0;  // indices into *out_; bp_ may be start_ - 1
  uint32_t a_ = 0, c_ = 0;
  int ct_ = 0;
  uint8_t Byte() const;  // the byte at bp_ (0 before the segment's first)
  void SetByte(uint8_t b);
};

class XJ2kMqDecoder {
 public:
  // Decodes from [data, data + size); the data is read as if followed by 0xFF bytes.
  void Start(const uint8_t* data, size_t size);
  uint32_t Decode(XJ2kMqContext& cx);

 private:
  uint8_t At(size_t i) const { return i < size_ ? data_[i] : 0xFF; }
  void ByteIn();
  const uint8_t* data_ = nullptr;
  size_t size_ = 0, bp_ = 0;
  uint32_t a_ = 0, c_ = 0;
  int ct_ = 0;
};

// Raw bits, most significant first, a 0 bit stuffed after each 0xFF byte.
class XJ2kRawEncoder {
 public:
  void Start(std::vector<uint8_t>* out);
  void Bit(uint32_t bit);
  // Ends the segment: the last byte is padded (alternating 0 and 1 for predictable
  // termination, else 0 bits); a final 0xFF gets the byte of its stuffed bit.
  void Flush(bool predictable);
  // Bytes that hold every bit written so far.
  size_t Emitted() const;

 private:
  std::vector<uint8_t>* out_ = nullptr;
  size_t start_ = 0;
  uint32_t byte_ = 0;
  int free_ = 8;  // bits left in the byte being filled
  bool partial_ = false;
};

class XJ2kRawDecoder {
 public:
  void Start(const uint8_t* data, size_t size);
  uint32_t Bit();

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0, pos_ = 0;
  uint32_t byte_ = 0, last_ = 0;
  int left_ = 0;
};
