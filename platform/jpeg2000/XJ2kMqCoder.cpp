/*
 * Holds the parts of the two bit coders that run once per byte or per segment; the per-bit MQ
 * steps are inline in the header and call ByteOut or ByteIn when a byte is full or used up. Each
 * coder needs Start before its first bit, and each encoder needs Flush to complete its segment.
 * Encoders append to a shared vector, so several segments can follow one another in it.
 */
#include "XJ2kMqCoder.h"

const XJ2kMqState kJ2kMqStates[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

void XJ2kResetContexts(XJ2kMqContext* contexts) {
  for (int i = 0; i < kJ2kContexts; i++) contexts[i] = XJ2kMqContext();
  contexts[0].state = 4;
  contexts[kJ2kCtxRun].state = 3;
  contexts[kJ2kCtxUniform].state = 46;
}

// The byte before start_ belongs to whatever was written earlier. It reads as 0 and SetByte leaves
// it alone, so neither stuffing nor a carry crosses between segments.
uint8_t XJ2kMqEncoder::Byte() const { return bp_ < start_ ? 0 : (*out_)[size_t(bp_)]; }

void XJ2kMqEncoder::SetByte(uint8_t b) {
  if (bp_ >= start_) (*out_)[size_t(bp_)] = b;
}

void XJ2kMqEncoder::Start(std::vector<uint8_t>* out) {
  out_ = out;
  start_ = ptrdiff_t(out->size());
  bp_ = start_ - 1;
  a_ = 0x8000;
  c_ = 0;
  ct_ = 12;
}

void XJ2kMqEncoder::ByteOut() {
  auto next = [&](uint32_t shift) {
    bp_++;
    out_->push_back(uint8_t(c_ >> shift));
    // The bits just written are cleared from the register. After 0xFF a byte takes only seven new
    // bits, which leaves its top bit free for a later carry.
    c_ &= shift == 20 ? 0xFFFFFu : 0x7FFFFu;
    ct_ = shift == 20 ? 7 : 8;
  };
  if (Byte() == 0xFF) {
    next(20);
  } else if (c_ < 0x8000000u) {
    next(19);
  } else {
    // The carry goes into the byte before.
    SetByte(uint8_t(Byte() + 1));
    if (Byte() == 0xFF) {
      // The carry has now been added to the previous byte and must go: a shift by 20 would put bit
      // 27 into the new byte as 0x80. In the other branch the shift by 19 moves it out of the
      // byte's eight bits.
      c_ &= 0x7FFFFFFu;
      next(20);
    } else {
      next(19);
    }
  }
}

void XJ2kMqEncoder::Flush(bool predictable) {
  if (predictable) {
    // Predictable termination: the interval's base goes out whole, down to the bit
    // of the interval's least significant bit, so that a decoder finds its code
    // register holding nothing but the 1 bits read past the end.
    for (int shifted = 0; shifted < 19;) {
      shifted += ct_;
      c_ <<= ct_;
      ByteOut();
    }
  } else {
    // Picks a value inside the interval that ends in many 1 bits. With c_ = 0x12345 and a_ =
    // 0x8000, top is 0x1A345; 0x1FFFF is too high, so 0x17FFF is used.
    uint32_t top = c_ + a_;
    c_ |= 0xFFFF;
    if (c_ >= top) c_ -= 0x8000;
    c_ <<= ct_;
    ByteOut();
    c_ <<= ct_;
    ByteOut();
  }
  if (Byte() == 0xFF && bp_ >= start_) {
    out_->pop_back();
    bp_--;
  }
}

void XJ2kMqDecoder::Start(const uint8_t* data, size_t size) {
  data_ = data;
  size_ = size;
  bp_ = 0;
  c_ = uint32_t(At(0)) << 16;
  ByteIn();
  c_ <<= 7;
  ct_ -= 7;
  a_ = 0x8000;
}

void XJ2kMqDecoder::ByteIn() {
  if (At(bp_) == 0xFF) {
    // 0xFF followed by more than 0x8F is a marker, not stuffed data. bp_ stays put and 1 bits are
    // supplied from then on; the end of the data looks the same, since At gives 0xFF there.
    if (At(bp_ + 1) > 0x8F) {
      c_ += 0xFF00;
      ct_ = 8;
    } else {
      bp_++;
      c_ += uint32_t(At(bp_)) << 9;
      ct_ = 7;
    }
  } else {
    bp_++;
    c_ += uint32_t(At(bp_)) << 8;
    ct_ = 8;
  }
}

void XJ2kRawEncoder::Start(std::vector<uint8_t>* out) {
  out_ = out;
  start_ = out->size();
  byte_ = 0;
  free_ = 8;
  partial_ = false;
}

void XJ2kRawEncoder::Bit(uint32_t bit) {
  free_--;
  byte_ |= (bit & 1u) << free_;
  partial_ = true;
  if (free_ == 0) {
    out_->push_back(uint8_t(byte_));
    free_ = byte_ == 0xFF ? 7 : 8;
    byte_ = 0;
    partial_ = false;
  }
}

size_t XJ2kRawEncoder::Emitted() const { return out_->size() - start_ + (partial_ ? 1 : 0); }

void XJ2kRawEncoder::Flush(bool predictable) {
  if (partial_) {
    // After the bits 101, predictable padding adds 01010 and gives 0xAA; otherwise the byte is
    // 0xA0.
    for (uint32_t pad = 0; free_ > 0; pad ^= 1) {
      free_--;
      if (predictable) byte_ |= pad << free_;
    }
    out_->push_back(uint8_t(byte_));
    partial_ = false;
  }
  // A final 0xFF says no more than the 1 bits a decoder reads past the end.
  if (out_->size() > start_ && out_->back() == 0xFF) out_->pop_back();
}

void XJ2kRawDecoder::Start(const uint8_t* data, size_t size) {
  data_ = data;
  size_ = size;
  pos_ = 0;
  last_ = 0;
  left_ = 0;
}

uint32_t XJ2kRawDecoder::Bit() {
  if (left_ == 0) {
    // After 0xFF the top bit is the stuffed 0, so reading starts at bit 6.
    left_ = last_ == 0xFF ? 7 : 8;
    byte_ = pos_ < size_ ? data_[pos_] : 0xFF;
    pos_++;
    last_ = byte_;
  }
  return (byte_ >> --left_) & 1u;
}
