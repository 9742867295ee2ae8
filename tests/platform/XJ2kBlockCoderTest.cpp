// The block coder on its own: random code-blocks of each size, orientation and mode
// encoded and decoded back, whole and at every truncation length the encoder gives.
#include "XJ2kBlockCoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Sparse, clustered sample magnitudes as a wavelet subband has them, on `planes`
// bit-planes below bit 30 - missing.
std::vector<uint32_t> RandomBlock(std::mt19937& rng, uint32_t w, uint32_t h, uint32_t missing,
                                  uint32_t planes) {
  std::vector<uint32_t> s(size_t(w) * h, 0);
  uint32_t top = 30 - missing, low = top + 1 - planes;
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      uint32_t r = rng() % 100;
      if (r < 35) continue;
      uint32_t bits = std::min<uint32_t>(planes, r < 60   ? 1 + rng() % 2
                                                 : r < 90 ? 1 + rng() % planes
                                                          : planes);
      uint32_t mag = (rng() | (1u << 31)) >> (32 - bits);  // bits wide, top bit set
      s[size_t(y) * w + x] = ((mag << (low + planes - bits)) & 0x7FFFFFFFu) | ((rng() & 1u) << 31);
    }
  return s;
}

// The samples a decoder holds after the passes up to and including a cleanup pass
// of bit-plane `lowest`: lower bits cleared, a sample left without bits has no sign.
std::vector<uint32_t> Truncated(const std::vector<uint32_t>& s, uint32_t lowest) {
  std::vector<uint32_t> t(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    uint32_t mag = (s[i] & 0x7FFFFFFFu) >> lowest << lowest;
    t[i] = mag ? mag | (s[i] & 0x80000000u) : 0;
  }
  return t;
}

TEST(XJ2kBlockCoderTest, RandomBlocksRoundTripWholeAndAtEveryTruncationPoint) {
  std::mt19937 rng(7);
  const uint8_t modeSets[] = {0,           kJ2kBypass,
                              kJ2kReset,   kJ2kRestart,
                              kJ2kCausal,  kJ2kErterm | kJ2kRestart,
                              kJ2kSegmark, kJ2kBypass | kJ2kErterm,
                              63};
  const std::pair<uint32_t, uint32_t> sizes[] = {{64, 64}, {32, 8}, {5, 3},
                                                 {1, 1},   {4, 17}, {128, 32}};
  int blocks = 0;
  for (uint8_t modes : modeSets)
    for (const auto& [w, h] : sizes)
      for (uint8_t orient = 0; orient < 4; orient++) {
        uint32_t missing = rng() % 6, planes = 1 + rng() % 12;
        std::vector<uint32_t> samples = RandomBlock(rng, w, h, missing, planes);
        XJ2kCodeBlock block;
        block.missingMsbs = uint8_t(missing);
        block.passes = uint16_t(3 * planes - 2);
        XJ2kError err;
        ASSERT_TRUE(XJ2kEncodeBlock(block, samples.data(), w, h, modes, orient, err)) << err.text;
        ASSERT_EQ(block.lengths.size(), block.passes);
        uint64_t total = 0;
        for (uint32_t len : block.lengths) total += len;
        ASSERT_EQ(total, block.own.size());
        std::vector<uint32_t> decoded;
        ASSERT_TRUE(XJ2kDecodeBlock(block, w, h, modes, orient, decoded, err)) << err.text;
        std::string what = "modes " + std::to_string(modes) + " " + std::to_string(w) + "x" +
                           std::to_string(h) + " orientation " + std::to_string(orient);
        ASSERT_EQ(decoded, samples) << what;
        blocks++;
        // Pass counts (every one for small blocks): the bytes up to that pass decode
        // to what the whole block's bytes decode to with as many passes.
        uint32_t step = w * h > 256 ? std::max<uint32_t>(1, block.passes / 4) : 1;
        for (uint32_t n = 1; n < block.passes; n += step) {
          XJ2kCodeBlock head;
          head.missingMsbs = block.missingMsbs;
          head.passes = uint16_t(n);
          head.lengths.assign(block.lengths.begin(), block.lengths.begin() + n);
          uint64_t bytes = 0;
          for (uint32_t len : head.lengths) bytes += len;
          head.Own(std::vector<uint8_t>(block.own.begin(), block.own.begin() + long(bytes)));
          XJ2kCodeBlock whole = head;
          whole.pieces.clear();
          whole.Own(std::vector<uint8_t>(block.own));
          std::vector<uint32_t> a, b;
          ASSERT_TRUE(XJ2kDecodeBlock(head, w, h, modes, orient, a, err));
          ASSERT_TRUE(XJ2kDecodeBlock(whole, w, h, modes, orient, b, err));
          ASSERT_EQ(a, b) << what << ", " << n << " passes";
          if (n % 3 == 1) {
            EXPECT_EQ(a, Truncated(samples, 30 - missing - (n - 1) / 3)) << what << ", " << n;
          }
        }
      }
  EXPECT_EQ(blocks, 9 * 6 * 4);
}

TEST(XJ2kBlockCoderTest, RefusesBlocksPastTheSampleWidth) {
  XJ2kCodeBlock block;
  block.missingMsbs = 2;
  block.passes = 3 * 30 - 2;  // 30 bit-planes below the two missing ones: 32 in all
  std::vector<uint32_t> samples(16, 0), out;
  XJ2kError err;
  EXPECT_FALSE(XJ2kEncodeBlock(block, samples.data(), 4, 4, 0, 0, err));
  EXPECT_NE(err.text.find("bit-planes"), std::string::npos);
  block.lengths.assign(block.passes, 0);
  EXPECT_FALSE(XJ2kDecodeBlock(block, 4, 4, 0, 0, out, err));
  // A sample with a bit above the block's first coded bit-plane cannot be coded.
  block.passes = 1;
  samples[5] = 1u << 29;
  EXPECT_FALSE(XJ2kEncodeBlock(block, samples.data(), 4, 4, 0, 0, err));
}

}  // namespace
