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

// The probability states: Qe, next state after an MPS, after an LPS, and whether an
// LPS exchanges the MPS sense.
struct XJ2kMqState {
  uint16_t qe;
  uint8_t nmps, nlps, swap;
};
extern const XJ2kMqState kJ2kMqStates[47];

class XJ2kMqEncoder {
 public:
  // Starts a codeword segment at the end of `out`.
  void Start(std::vector<uint8_t>* out);
  void Encode(XJ2kMqContext& cx, uint32_t bit) {
    const XJ2kMqState& s = kJ2kMqStates[cx.state];
    uint32_t qe = s.qe;
    a_ -= qe;
    if (bit == cx.mps) {
      if ((a_ & 0x8000) != 0) {
        c_ += qe;
        return;
      }
      if (a_ < qe)
        a_ = qe;
      else
        c_ += qe;
      cx.state = s.nmps;
    } else {
      if (a_ < qe)
        c_ += qe;
      else
        a_ = qe;
      if (s.swap) cx.mps ^= 1;
      cx.state = s.nlps;
    }
    // Renormalisation: as many shifts at once as the byte under way takes.
    for (int n = __builtin_clz(a_) - 16; n > 0;) {
      int k = n < ct_ ? n : ct_;
      a_ <<= k;
      c_ <<= k;
      ct_ -= k;
      n -= k;
      if (ct_ == 0) ByteOut();
    }
  }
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
  uint32_t Decode(XJ2kMqContext& cx) {
    const XJ2kMqState& s = kJ2kMqStates[cx.state];
    uint32_t qe = s.qe, d;
    a_ -= qe;
    if ((c_ >> 16) < qe) {
      if (a_ < qe) {
        d = cx.mps;
        cx.state = s.nmps;
      } else {
        d = 1 - cx.mps;
        if (s.swap) cx.mps ^= 1;
        cx.state = s.nlps;
      }
      a_ = qe;
    } else {
      c_ -= qe << 16;
      if ((a_ & 0x8000) != 0) return cx.mps;
      if (a_ < qe) {
        d = 1 - cx.mps;
        if (s.swap) cx.mps ^= 1;
        cx.state = s.nlps;
      } else {
        d = cx.mps;
        cx.state = s.nmps;
      }
    }
    for (int n = __builtin_clz(a_) - 16; n > 0;) {
      if (ct_ == 0) ByteIn();
      int k = n < ct_ ? n : ct_;
      a_ <<= k;
      c_ <<= k;
      ct_ -= k;
      n -= k;
    }
    return d;
  }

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
  // termination, else 0 bits); a final 0xFF, no more than the 1 bits a decoder reads
  // past the end, is dropped.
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
