// The bit-level pieces of packet headers: bits read and written most significant
// first with a 0 bit stuffed after every 0xFF byte, and tag trees, the quad-trees that
// code the first layer of each code-block and its missing bit-planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads header bits from [data, data + size). Reading past the end sets Overrun() and
// gives 0 bits.
class XJ2kBitReader {
 public:
  XJ2kBitReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint32_t Bit() {
    if (left_ == 0) {
      if (p_ >= end_) {
        overrun_ = true;
        return 0;
      }
      left_ = last_ == 0xFF ? 7 : 8;
      last_ = *p_++;
    }
    return (last_ >> --left_) & 1u;
  }
  uint32_t Bits(uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; i++) v = (v << 1) | Bit();
    return v;
  }
  // Ends the header at a byte boundary: after a 0xFF byte, the byte that holds its
  // stuffed bit belongs to the header too.
  void Align() {
    left_ = 0;
    if (last_ == 0xFF) {
      if (p_ >= end_)
        overrun_ = true;
      else
        last_ = *p_++;
    }
  }
  bool Overrun() const { return overrun_; }
  size_t Consumed(const uint8_t* begin) const { return size_t(p_ - begin); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint32_t last_ = 0;
  int left_ = 0;
  bool overrun_ = false;
};

// Writes header bits into a byte vector.
class XJ2kBitWriter {
 public:
  explicit XJ2kBitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Bit(uint32_t b) {
    if (free_ == 0) {
      out_.push_back(0);
      free_ = (out_.size() > 1 && out_[out_.size() - 2] == 0xFF) ? 7 : 8;
    }
    free_--;
    if (b) out_.back() |= uint8_t(1u << free_);
  }
  void Bits(uint32_t v, uint32_t n) {
    while (n-- > 0) Bit((v >> n) & 1u);
  }
  // Pads the last byte with 0 bits; a final 0xFF gets the byte of its stuffed bit.
  void Align() {
    free_ = 0;
    if (!out_.empty() && out_.back() == 0xFF) out_.push_back(0);
  }

 private:
  std::vector<uint8_t>& out_;
  int free_ = 0;
};

// A tag tree over a grid of leaves. Decoding learns the leaves' values from the bits
// read; encoding is given the values and writes the bits that tell them.
class XJ2kTagTree {
 public:
  XJ2kTagTree() = default;
  XJ2kTagTree(uint32_t width, uint32_t height) { Init(width, height); }
  void Init(uint32_t width, uint32_t height);
  uint32_t Leaves() const { return leaves_; }

  // Decoding: reads bits until it knows whether leaf's value lies below `threshold`;
  // true when it does. Sets `overrun` when the bits run out.
  bool Decode(XJ2kBitReader& bits, uint32_t leaf, int32_t threshold);
  // The value decoded for a leaf (meaningful once Decode has answered true).
  int32_t Value(uint32_t leaf) const { return nodes_[leaf].value; }

  // Encoding: sets a leaf's value; every node above takes the least of its children.
  void SetValue(uint32_t leaf, int32_t value);
  // Writes the bits that tell whether the leaf's value lies below `threshold`.
  void Encode(XJ2kBitWriter& bits, uint32_t leaf, int32_t threshold);
  // Resets the coding state (not the values) so that the same leaves can be coded again.
  void ResetState();

 private:
  struct Node {
    int32_t value = 0;
    int32_t low = 0;
    int32_t parent = -1;
    bool known = false;
  };
  // Nodes from the leaf up to the root.
  int Path(uint32_t leaf, int32_t* path) const;
  std::vector<Node> nodes_;
  uint32_t leaves_ = 0;
};
