#include "XJ2kBlockCoder.h"

#include <algorithm>
#include <string>

#include "XJ2kGeometry.h"
#include "XJ2kMqCoder.h"

namespace {

// Per-sample state: which of the eight neighbours are significant (and of the four
// nearest, which are negative), and the sample's own significance, whether the
// current bit-plane's significance pass coded it, and whether it was refined before.
enum : uint32_t {
  kN = 1u << 0,
  kS = 1u << 1,
  kW = 1u << 2,
  kE = 1u << 3,
  kNW = 1u << 4,
  kNE = 1u << 5,
  kSW = 1u << 6,
  kSE = 1u << 7,
  kNneg = 1u << 8,
  kSneg = 1u << 9,
  kWneg = 1u << 10,
  kEneg = 1u << 11,
  kSig = 1u << 12,
  kVisit = 1u << 13,
  kRefined = 1u << 14,
};

struct Tables {
  uint8_t zc[3][256];  // significance context: LL and LH, HL, HH
  uint8_t sc[256];     // sign context | xor bit << 7, from the N S W E bits and signs
  Tables() {
    for (uint32_t f = 0; f < 256; f++) {
      uint32_t h = ((f & kW) ? 1 : 0) + ((f & kE) ? 1 : 0);
      uint32_t v = ((f & kN) ? 1 : 0) + ((f & kS) ? 1 : 0);
      uint32_t d =
          ((f & kNW) ? 1 : 0) + ((f & kNE) ? 1 : 0) + ((f & kSW) ? 1 : 0) + ((f & kSE) ? 1 : 0);
      auto lowHigh = [](uint32_t h, uint32_t v, uint32_t d) -> uint8_t {
        if (h == 2) return 8;
        if (h == 1) return v >= 1 ? 7 : d >= 1 ? 6 : 5;
        if (v == 2) return 4;
        if (v == 1) return 3;
        return d >= 2 ? 2 : d == 1 ? 1 : 0;
      };
      zc[0][f] = lowHigh(h, v, d);
      zc[1][f] = lowHigh(v, h, d);
      uint32_t hv = h + v;
      zc[2][f] = d >= 3   ? 8
                 : d == 2 ? (hv >= 1 ? 7 : 6)
                 : d == 1 ? (hv >= 2   ? 5
                             : hv == 1 ? 4
                                       : 3)
                          : (hv >= 2   ? 2
                             : hv == 1 ? 1
                                       : 0);
      // Sign: bits 0-3 N S W E significant, bits 4-7 N S W E negative.
      auto part = [&](uint32_t sig, uint32_t neg) { return (f & sig) ? ((f & neg) ? -1 : 1) : 0; };
      int hc = std::clamp(part(kW, kWneg >> 4) + part(kE, kEneg >> 4), -1, 1);
      int vc = std::clamp(part(kN, kNneg >> 4) + part(kS, kSneg >> 4), -1, 1);
      static const uint8_t ctx[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};  // [1-hc][1-vc]
      uint8_t c = ctx[1 - hc][1 - vc];
      bool flip = hc < 0 || (hc == 0 && vc < 0);
      sc[f] = uint8_t(c | (flip ? 0x80 : 0));
    }
  }
};
const Tables kTables;

struct EncodeIo {
  static constexpr bool kEncode = true;
  XJ2kMqEncoder mq;
  XJ2kRawEncoder raw;
  uint32_t Code(bool bypass, XJ2kMqContext& cx, uint32_t bit) {
    if (bypass)
      raw.Bit(bit);
    else
      mq.Encode(cx, bit);
    return bit;
  }
};

struct DecodeIo {
  static constexpr bool kEncode = false;
  XJ2kMqDecoder mq;
  XJ2kRawDecoder raw;
  uint32_t Code(bool bypass, XJ2kMqContext& cx, uint32_t) {
    return bypass ? raw.Bit() : mq.Decode(cx);
  }
};

// The three coding passes over one block, for the encoder (the bits come from the
// samples) and the decoder (the samples take the bits) alike.
template <class Io>
class Passes {
 public:
  Passes(Io& io, uint32_t* samples, uint32_t width, uint32_t height, uint8_t modes, uint8_t orient)
      : io_(io),
        s_(samples),
        w_(width),
        h_(height),
        stride_(width + 2),
        flags_(size_t(width + 2) * (height + 2), 0),
        causal_((modes & kJ2kCausal) != 0),
        zc_(kTables.zc[orient == kJ2kHL   ? 1
                       : orient == kJ2kHH ? 2
                                          : 0]) {
    XJ2kResetContexts(cx_);
  }
  void ResetContexts() { XJ2kResetContexts(cx_); }

  void Significance(uint32_t p, bool bypass) {
    for (uint32_t y0 = 0; y0 < h_; y0 += 4)
      for (uint32_t x = 0; x < w_; x++)
        for (uint32_t y = y0; y < std::min(y0 + 4, h_); y++) {
          uint32_t& f = flags_[Index(x, y)];
          if ((f & kSig) || !(f & 0xFF)) continue;
          uint32_t& s = s_[size_t(y) * w_ + x];
          if (io_.Code(bypass, cx_[zc_[f & 0xFF]], (s >> p) & 1)) Found(x, y, p, bypass);
          f |= kVisit;
        }
  }

  void Refinement(uint32_t p, bool bypass) {
    for (uint32_t y0 = 0; y0 < h_; y0 += 4)
      for (uint32_t x = 0; x < w_; x++)
        for (uint32_t y = y0; y < std::min(y0 + 4, h_); y++) {
          uint32_t& f = flags_[Index(x, y)];
          if ((f & (kSig | kVisit)) != kSig) continue;
          uint32_t& s = s_[size_t(y) * w_ + x];
          uint32_t ctx = (f & kRefined) ? 16 : (f & 0xFF) ? 15 : 14;
          if (io_.Code(bypass, cx_[ctx], (s >> p) & 1)) s |= 1u << p;
          f |= kRefined;
        }
  }

  void Cleanup(uint32_t p, bool segmark) {
    for (uint32_t y0 = 0; y0 < h_; y0 += 4) {
      uint32_t rows = std::min(4u, h_ - y0);
      for (uint32_t x = 0; x < w_; x++) {
        uint32_t y = y0;
        if (rows == 4 && Quiet(x, y0)) {
          // Run mode: one decision for four insignificant samples of quiet context.
          uint32_t first = 4;
          if (Io::kEncode)
            for (uint32_t k = 0; k < 4 && first == 4; k++)
              if ((s_[size_t(y0 + k) * w_ + x] >> p) & 1) first = k;
          if (!io_.Code(false, cx_[kJ2kCtxRun], first < 4 ? 1 : 0)) continue;
          uint32_t k = io_.Code(false, cx_[kJ2kCtxUniform], (first >> 1) & 1) << 1;
          k |= io_.Code(false, cx_[kJ2kCtxUniform], first & 1);
          y = y0 + k;
          Found(x, y, p, false);
          y++;
        }
        for (; y < y0 + rows; y++) {
          uint32_t& f = flags_[Index(x, y)];
          if (f & (kSig | kVisit)) continue;
          uint32_t& s = s_[size_t(y) * w_ + x];
          if (io_.Code(false, cx_[zc_[f & 0xFF]], (s >> p) & 1)) Found(x, y, p, false);
        }
        for (uint32_t k = 0; k < rows; k++) flags_[Index(x, y0 + k)] &= ~kVisit;
      }
    }
    if (segmark)
      for (uint32_t bit : {1u, 0u, 1u, 0u}) io_.Code(false, cx_[kJ2kCtxUniform], bit);
  }

 private:
  size_t Index(uint32_t x, uint32_t y) const { return size_t(y + 1) * stride_ + x + 1; }
  bool Quiet(uint32_t x, uint32_t y0) const {
    for (uint32_t k = 0; k < 4; k++)
      if (flags_[Index(x, y0 + k)] & (kSig | kVisit | 0xFF)) return false;
    return true;
  }
  // Sample (x, y) becomes significant at bit-plane p: its sign is coded, and its
  // neighbours learn of it (not those of the stripe above, in the causal mode).
  void Found(uint32_t x, uint32_t y, uint32_t p, bool bypass) {
    size_t i = Index(x, y);
    uint32_t& s = s_[size_t(y) * w_ + x];
    uint32_t f = flags_[i];
    uint32_t sign;
    if (bypass) {
      sign = io_.Code(true, cx_[0], s >> 31);
    } else {
      uint8_t sc = kTables.sc[(f & 0xF) | ((f >> 4) & 0xF0)];
      uint32_t flip = sc >> 7;
      sign = io_.Code(false, cx_[sc & 0x7F], (s >> 31) ^ flip) ^ flip;
    }
    s |= (1u << p) | (sign << 31);
    flags_[i] |= kSig;
    uint32_t neg = sign ? ~0u : 0;
    if (!causal_ || y % 4 != 0) {
      flags_[i - stride_] |= kS | (kSneg & neg);
      flags_[i - stride_ - 1] |= kSE;
      flags_[i - stride_ + 1] |= kSW;
    }
    flags_[i + stride_] |= kN | (kNneg & neg);
    flags_[i + stride_ - 1] |= kNE;
    flags_[i + stride_ + 1] |= kNW;
    flags_[i - 1] |= kE | (kEneg & neg);
    flags_[i + 1] |= kW | (kWneg & neg);
  }

  Io& io_;
  uint32_t* s_;
  uint32_t w_, h_, stride_;
  std::vector<uint32_t> flags_;
  bool causal_;
  const uint8_t* zc_;
  XJ2kMqContext cx_[kJ2kContexts];
};

// Whether pass `pass` is coded raw: the significance and refinement passes after the
// fourth bit-plane, in the bypass mode.
bool Raw(uint32_t pass, uint8_t modes) {
  return (modes & kJ2kBypass) && pass >= 10 && (pass - 10) % 3 != 2;
}

// Runs pass `pass` (0 the first cleanup) at its bit-plane.
template <class Io>
void RunPass(Passes<Io>& passes, uint32_t pass, uint32_t top, uint8_t modes) {
  uint32_t plane = pass == 0 ? 0 : (pass + 2) / 3;
  uint32_t p = top - plane;
  uint32_t kind = pass == 0 ? 2 : (pass - 1) % 3;
  bool raw = Raw(pass, modes);
  if (kind == 0)
    passes.Significance(p, raw);
  else if (kind == 1)
    passes.Refinement(p, raw);
  else
    passes.Cleanup(p, (modes & kJ2kSegmark) != 0);
  if (modes & kJ2kReset) passes.ResetContexts();
}

bool CheckPlanes(uint32_t missing, uint32_t passes, XJ2kError& err) {
  uint32_t planes = passes == 0 ? 0 : 1 + (passes + 1) / 3;
  if (missing + planes > 31)
    return err.Set("A code-block has more bit-planes (" + std::to_string(missing + planes) +
                   ") than the block coder handles (31).");
  return true;
}

}  // namespace

bool XJ2kDecodeBlock(const XJ2kCodeBlock& block, uint32_t width, uint32_t height, uint8_t modes,
                     uint8_t orient, std::vector<uint32_t>& samples, XJ2kError& err) {
  samples.assign(size_t(width) * height, 0);
  uint32_t n = block.passes;
  if (n == 0 || width == 0 || height == 0) return true;
  if (!CheckPlanes(block.missingMsbs, n, err)) return false;
  DecodeIo io;
  Passes<DecodeIo> passes(io, samples.data(), width, height, modes, orient);
  uint32_t top = 30 - block.missingMsbs;
  std::vector<uint8_t> segment;
  uint64_t offset = 0;
  for (uint32_t pass = 0; pass < n;) {
    uint32_t end = std::min(XJ2kSegmentEnd(pass, modes), n);
    uint64_t bytes = 0;
    for (uint32_t q = pass; q < end; q++) bytes += block.lengths[q];
    segment.resize(size_t(bytes));
    block.CopyBytes(offset, bytes, segment.data());
    offset += bytes;
    if (Raw(pass, modes))
      io.raw.Start(segment.data(), segment.size());
    else
      io.mq.Start(segment.data(), segment.size());
    for (; pass < end; pass++) RunPass(passes, pass, top, modes);
  }
  return true;
}

bool XJ2kEncodeBlock(XJ2kCodeBlock& block, const uint32_t* samples, uint32_t width, uint32_t height,
                     uint8_t modes, uint8_t orient, XJ2kError& err) {
  uint32_t n = block.passes;
  block.lengths.assign(n, 0);
  if (block.slopes.size() != n) block.slopes.resize(n, 0);
  std::vector<uint8_t> bytes;
  if (n == 0 || width == 0 || height == 0) {
    block.Own(std::move(bytes));
    return true;
  }
  if (!CheckPlanes(block.missingMsbs, n, err)) return false;
  std::vector<uint32_t> work(samples, samples + size_t(width) * height);
  uint32_t top = 30 - block.missingMsbs;
  uint32_t above = 0;
  for (uint32_t s : work) above |= s & 0x7FFFFFFFu;
  if (above >> (top + 1))
    return err.Set("A code-block sample has more bit-planes than its block can code.");
  EncodeIo io;
  Passes<EncodeIo> passes(io, work.data(), width, height, modes, orient);
  bool predictable = (modes & kJ2kErterm) != 0;
  std::vector<uint64_t> ends(n, 0);  // where each pass's bytes end
  for (uint32_t pass = 0; pass < n;) {
    uint32_t end = std::min(XJ2kSegmentEnd(pass, modes), n);
    bool raw = Raw(pass, modes);
    size_t start = bytes.size();
    if (raw)
      io.raw.Start(&bytes);
    else
      io.mq.Start(&bytes);
    std::vector<uint64_t> marks;  // bytes emitted after each pass of the segment
    for (uint32_t q = pass; q < end; q++) {
      RunPass(passes, q, top, modes);
      marks.push_back(raw ? io.raw.Emitted() : io.mq.Emitted());
    }
    if (raw)
      io.raw.Flush(predictable);
    else
      io.mq.Flush(predictable);
    // Truncation lengths inside the segment: the bytes emitted, and for the
    // arithmetic coder the four that may still hold the interval's bits; never
    // ending on 0xFF, never past the segment.
    uint64_t length = bytes.size() - start, last = 0;
    for (uint32_t q = pass; q < end; q++) {
      uint64_t at = q + 1 == end ? length : std::min(length, marks[q - pass] + (raw ? 0 : 4));
      while (at > 0 && at < length && bytes[start + at - 1] == 0xFF) at++;
      at = std::max(at, last);
      last = at;
      ends[q] = start + at;
    }
    pass = end;
  }
  for (uint32_t q = 0; q < n; q++) block.lengths[q] = uint32_t(ends[q] - (q ? ends[q - 1] : 0));
  block.Own(std::move(bytes));
  return true;
}
