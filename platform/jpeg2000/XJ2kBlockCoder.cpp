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

// Whether pass `pass` is coded raw: the significance and refinement passes after the
// fourth bit-plane, in the bypass mode.
bool Raw(uint32_t pass, uint8_t modes) {
  return (modes & kJ2kBypass) && pass >= 10 && (pass - 10) % 3 != 2;
}

// The decoding side of a block: its contexts, its codeword segments read in turn.
class DecodeSide {
 public:
  DecodeSide(const XJ2kCodeBlock& block, uint8_t modes) : block_(block), modes_(modes) {
    XJ2kResetContexts(cx_);
  }
  void Begin(uint32_t pass) {
    raw_ = Raw(pass, modes_);
    if (pass != 0 && pass != segmentEnd_) return;
    segmentEnd_ = std::min<uint32_t>(XJ2kSegmentEnd(pass, modes_), block_.passes);
    uint64_t bytes = 0;
    for (uint32_t q = pass; q < segmentEnd_; q++) bytes += block_.lengths[q];
    segment_.resize(size_t(bytes));
    block_.CopyBytes(offset_, bytes, segment_.data());
    offset_ += bytes;
    if (raw_)
      rawDecoder_.Start(segment_.data(), segment_.size());
    else
      mq_.Start(segment_.data(), segment_.size());
  }
  void End() {
    if (modes_ & kJ2kReset) XJ2kResetContexts(cx_);
  }
  uint32_t Code(uint8_t ctx, uint32_t) { return raw_ ? rawDecoder_.Bit() : mq_.Decode(cx_[ctx]); }
  uint32_t CodeMq(uint8_t ctx, uint32_t) { return mq_.Decode(cx_[ctx]); }
  uint32_t Sign(uint8_t sc, uint32_t) {
    return raw_ ? rawDecoder_.Bit() : mq_.Decode(cx_[sc & 0x7F]) ^ (sc >> 7);
  }
  void Segmark() {
    if (modes_ & kJ2kSegmark)
      for (int i = 0; i < 4; i++) mq_.Decode(cx_[kJ2kCtxUniform]);
  }

 private:
  const XJ2kCodeBlock& block_;
  uint8_t modes_;
  XJ2kMqContext cx_[kJ2kContexts];
  XJ2kMqDecoder mq_;
  XJ2kRawDecoder rawDecoder_;
  bool raw_ = false;
  std::vector<uint8_t> segment_;
  uint64_t offset_ = 0;
  uint32_t segmentEnd_ = 0;
};

// The encoding side of a block: its contexts, its codeword segments ended as the
// modes ask, and where each pass's bytes end.
class EncodeSide {
 public:
  EncodeSide(uint32_t passes, uint8_t modes) : passes_(passes), modes_(modes), ends_(passes, 0) {
    XJ2kResetContexts(cx_);
  }
  void Begin(uint32_t pass) {
    raw_ = Raw(pass, modes_);
    if (pass != 0 && pass != segmentEnd_) return;
    segmentEnd_ = std::min<uint32_t>(XJ2kSegmentEnd(pass, modes_), passes_);
    first_ = pass;
    start_ = bytes_.size();
    marks_.clear();
    if (raw_)
      rawEncoder_.Start(&bytes_);
    else
      mq_.Start(&bytes_);
  }
  void End(uint32_t pass) {
    marks_.push_back(raw_ ? rawEncoder_.Emitted() : mq_.Emitted());
    if (modes_ & kJ2kReset) XJ2kResetContexts(cx_);
    if (pass + 1 != segmentEnd_) return;
    bool predictable = (modes_ & kJ2kErterm) != 0;
    if (raw_)
      rawEncoder_.Flush(predictable);
    else
      mq_.Flush(predictable);
    // Truncation lengths inside the segment: the bytes emitted, and for the
    // arithmetic coder the four that may still hold the interval's bits; never
    // ending on 0xFF, never past the segment.
    uint64_t length = bytes_.size() - start_, last = 0;
    for (uint32_t q = first_; q < segmentEnd_; q++) {
      uint64_t at =
          q + 1 == segmentEnd_ ? length : std::min(length, marks_[q - first_] + (raw_ ? 0 : 4));
      while (at > 0 && at < length && bytes_[start_ + at - 1] == 0xFF) at++;
      at = std::max(at, last);
      last = at;
      ends_[q] = start_ + at;
    }
  }
  uint32_t Code(uint8_t ctx, uint32_t bit) {
    if (raw_)
      rawEncoder_.Bit(bit);
    else
      mq_.Encode(cx_[ctx], bit);
    return bit;
  }
  uint32_t CodeMq(uint8_t ctx, uint32_t bit) {
    mq_.Encode(cx_[ctx], bit);
    return bit;
  }
  uint32_t Sign(uint8_t sc, uint32_t sign) {
    if (raw_)
      rawEncoder_.Bit(sign);
    else
      mq_.Encode(cx_[sc & 0x7F], sign ^ (sc >> 7));
    return sign;
  }
  void Segmark() {
    if (modes_ & kJ2kSegmark)
      for (uint32_t bit : {1u, 0u, 1u, 0u}) mq_.Encode(cx_[kJ2kCtxUniform], bit);
  }
  // Gives the block its bytes and the length of every pass.
  void Finish(XJ2kCodeBlock& block) {
    block.lengths.assign(passes_, 0);
    for (uint32_t q = 0; q < passes_; q++)
      block.lengths[q] = uint32_t(ends_[q] - (q ? ends_[q - 1] : 0));
    block.Own(std::move(bytes_));
  }

 private:
  uint32_t passes_;
  uint8_t modes_;
  XJ2kMqContext cx_[kJ2kContexts];
  XJ2kMqEncoder mq_;
  XJ2kRawEncoder rawEncoder_;
  bool raw_ = false;
  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> ends_, marks_;
  size_t start_ = 0;
  uint32_t first_ = 0, segmentEnd_ = 0;
};

// The decisions of a block come from decoding, from the samples, or from decoding
// into a second set of modes at once.
struct DecodeIo {
  static constexpr bool kEncode = false;
  DecodeSide& d;
  void Begin(uint32_t pass) { d.Begin(pass); }
  void End(uint32_t) { d.End(); }
  uint32_t Code(uint8_t ctx, uint32_t bit) { return d.Code(ctx, bit); }
  uint32_t CodeMq(uint8_t ctx, uint32_t bit) { return d.CodeMq(ctx, bit); }
  uint32_t Sign(uint8_t sc, uint32_t sign) { return d.Sign(sc, sign); }
  void Segmark() { d.Segmark(); }
};

struct EncodeIo {
  static constexpr bool kEncode = true;
  EncodeSide& e;
  void Begin(uint32_t pass) { e.Begin(pass); }
  void End(uint32_t pass) { e.End(pass); }
  uint32_t Code(uint8_t ctx, uint32_t bit) { return e.Code(ctx, bit); }
  uint32_t CodeMq(uint8_t ctx, uint32_t bit) { return e.CodeMq(ctx, bit); }
  uint32_t Sign(uint8_t sc, uint32_t sign) { return e.Sign(sc, sign); }
  void Segmark() { e.Segmark(); }
};

struct RecodeIo {
  static constexpr bool kEncode = false;
  DecodeSide& d;
  EncodeSide& e;
  void Begin(uint32_t pass) {
    d.Begin(pass);
    e.Begin(pass);
  }
  void End(uint32_t pass) {
    d.End();
    e.End(pass);
  }
  uint32_t Code(uint8_t ctx, uint32_t) { return e.Code(ctx, d.Code(ctx, 0)); }
  uint32_t CodeMq(uint8_t ctx, uint32_t) { return e.CodeMq(ctx, d.CodeMq(ctx, 0)); }
  uint32_t Sign(uint8_t sc, uint32_t) { return e.Sign(sc, d.Sign(sc, 0)); }
  void Segmark() {
    d.Segmark();
    e.Segmark();
  }
};

// The three coding passes over one block, for the encoder (the bits come from the
// samples) and the decoder (the samples take the bits) alike.
template <class Io>
class Passes {
 public:
  Passes(Io& io, uint32_t* samples, uint32_t width, uint32_t height, bool causal, uint8_t orient)
      : io_(io),
        s_(samples),
        w_(width),
        h_(height),
        stride_(width + 2),
        flags_(size_t(width + 2) * (height + 2), 0),
        causal_(causal),
        zc_(kTables.zc[orient == kJ2kHL   ? 1
                       : orient == kJ2kHH ? 2
                                          : 0]) {}

  // Runs the first `passes` passes, the first coded bit-plane at bit `top`.
  void Run(uint32_t passes, uint32_t top) {
    for (uint32_t pass = 0; pass < passes; pass++) {
      io_.Begin(pass);
      uint32_t p = top - (pass == 0 ? 0 : (pass + 2) / 3);
      uint32_t kind = pass == 0 ? 2 : (pass - 1) % 3;
      if (kind == 0)
        Significance(p);
      else if (kind == 1)
        Refinement(p);
      else
        Cleanup(p);
      io_.End(pass);
    }
  }

 private:
  // Visits every sample in stripe order (stripes of four rows, column by column)
  // with its state and its sample.
  template <class Visit>
  void Scan(Visit&& visit) {
    for (uint32_t y0 = 0; y0 < h_; y0 += 4) {
      uint32_t rows = std::min(4u, h_ - y0);
      uint32_t* fcol = &flags_[Index(0, y0)];
      uint32_t* scol = s_ + size_t(y0) * w_;
      for (uint32_t x = 0; x < w_; x++, fcol++, scol++) {
        uint32_t* f = fcol;
        uint32_t* s = scol;
        for (uint32_t k = 0; k < rows; k++, f += stride_, s += w_) visit(x, y0 + k, *f, s);
      }
    }
  }

  void Significance(uint32_t p) {
    Scan([&](uint32_t x, uint32_t y, uint32_t& f, const uint32_t* s) {
      uint32_t v = f;
      if ((v & kSig) || !(v & 0xFF)) return;
      if (io_.Code(zc_[v & 0xFF], Bit(s, p))) Found(x, y, p);
      f |= kVisit;
    });
  }

  void Refinement(uint32_t p) {
    Scan([&](uint32_t, uint32_t, uint32_t& f, uint32_t* s) {
      uint32_t v = f;
      if ((v & (kSig | kVisit)) != kSig) return;
      uint8_t ctx = (v & kRefined) ? 16 : (v & 0xFF) ? 15 : 14;
      if (io_.Code(ctx, Bit(s, p))) *s |= 1u << p;
      f = v | kRefined;
    });
  }

  void Cleanup(uint32_t p) {
    for (uint32_t y0 = 0; y0 < h_; y0 += 4) {
      uint32_t rows = std::min(4u, h_ - y0);
      uint32_t* fcol = &flags_[Index(0, y0)];
      uint32_t* scol = s_ + size_t(y0) * w_;
      for (uint32_t x = 0; x < w_; x++, fcol++, scol++) {
        uint32_t k = 0;
        if (rows == 4 && !((fcol[0] | fcol[stride_] | fcol[2 * stride_] | fcol[3 * stride_]) &
                           (kSig | kVisit | 0xFF))) {
          // Run mode: one decision for four insignificant samples of quiet context.
          uint32_t first = 4;
          if (Io::kEncode)
            for (uint32_t q = 0; q < 4 && first == 4; q++)
              if ((scol[size_t(q) * w_] >> p) & 1) first = q;
          if (!io_.CodeMq(kJ2kCtxRun, first < 4 ? 1 : 0)) continue;
          k = io_.CodeMq(kJ2kCtxUniform, (first >> 1) & 1) << 1;
          k |= io_.CodeMq(kJ2kCtxUniform, first & 1);
          Found(x, y0 + k, p);
          k++;
        }
        uint32_t* f = fcol + size_t(k) * stride_;
        const uint32_t* s = scol + size_t(k) * w_;
        for (; k < rows; k++, f += stride_, s += w_) {
          uint32_t v = *f;
          if (!(v & (kSig | kVisit)) && io_.CodeMq(zc_[v & 0xFF], Bit(s, p))) Found(x, y0 + k, p);
          *f &= ~kVisit;
        }
      }
    }
    io_.Segmark();
  }

  size_t Index(uint32_t x, uint32_t y) const { return size_t(y + 1) * stride_ + x + 1; }
  // The bit an encoder codes; a decoder reads it instead.
  static uint32_t Bit(const uint32_t* s, uint32_t p) { return Io::kEncode ? (*s >> p) & 1 : 0; }

  // Sample (x, y) becomes significant at bit-plane p: its sign is coded, and its
  // neighbours learn of it (not those of the stripe above, in the causal mode).
  void Found(uint32_t x, uint32_t y, uint32_t p) {
    size_t i = Index(x, y);
    uint32_t& s = s_[size_t(y) * w_ + x];
    uint32_t f = flags_[i];
    uint32_t sign = io_.Sign(kTables.sc[(f & 0xF) | ((f >> 4) & 0xF0)], s >> 31);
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
};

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
  if (block.passes == 0 || width == 0 || height == 0) return true;
  if (!CheckPlanes(block.missingMsbs, block.passes, err)) return false;
  DecodeSide side(block, modes);
  DecodeIo io{side};
  Passes<DecodeIo> passes(io, samples.data(), width, height, (modes & kJ2kCausal) != 0, orient);
  passes.Run(block.passes, 30 - block.missingMsbs);
  return true;
}

bool XJ2kEncodeBlock(XJ2kCodeBlock& block, const uint32_t* samples, uint32_t width, uint32_t height,
                     uint8_t modes, uint8_t orient, XJ2kError& err) {
  uint32_t n = block.passes;
  if (block.slopes.size() != n) block.slopes.resize(n, 0);
  if (n == 0 || width == 0 || height == 0) {
    block.lengths.assign(n, 0);
    block.Own({});
    return true;
  }
  if (!CheckPlanes(block.missingMsbs, n, err)) return false;
  std::vector<uint32_t> work(samples, samples + size_t(width) * height);
  uint32_t top = 30 - block.missingMsbs;
  uint32_t above = 0;
  for (uint32_t s : work) above |= s & 0x7FFFFFFFu;
  if (above >> (top + 1))
    return err.Set("A code-block sample has more bit-planes than its block can code.");
  EncodeSide side(n, modes);
  EncodeIo io{side};
  Passes<EncodeIo> passes(io, work.data(), width, height, (modes & kJ2kCausal) != 0, orient);
  passes.Run(n, top);
  side.Finish(block);
  return true;
}

bool XJ2kRecodeBlock(const XJ2kCodeBlock& in, uint32_t width, uint32_t height, uint8_t inModes,
                     uint8_t outModes, uint8_t orient, XJ2kCodeBlock& out, XJ2kError& err) {
  out.missingMsbs = in.missingMsbs;
  out.passes = in.passes;
  if (out.slopes.size() != in.passes) out.slopes = in.slopes;
  if (in.passes == 0 || width == 0 || height == 0) {
    out.lengths.assign(in.passes, 0);
    out.Own({});
    return true;
  }
  if (!CheckPlanes(in.missingMsbs, in.passes, err)) return false;
  std::vector<uint32_t> samples(size_t(width) * height, 0);
  DecodeSide d(in, inModes);
  EncodeSide e(in.passes, outModes);
  RecodeIo io{d, e};
  Passes<RecodeIo> passes(io, samples.data(), width, height, (inModes & kJ2kCausal) != 0, orient);
  passes.Run(in.passes, 30 - in.missingMsbs);
  e.Finish(out);
  return true;
}
