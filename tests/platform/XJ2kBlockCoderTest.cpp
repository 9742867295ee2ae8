// The block coder: random code-blocks of each size, orientation and mode encoded and
// decoded back, whole and at every truncation length the encoder gives; our blocks
// decoded by opj_decompress, and opj_compress's blocks decoded by us.
#include "XJ2kBlockCoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>

#include "J2kFixtures.h"
#include "TestTools.h"
#include "XJ2kCodestreamWriter.h"
#include "XJ2kMarkers.h"
#include "XJ2kOutputFile.h"
#include "XJ2kPacketReader.h"
#include "XJ2kPacketWriter.h"
#include "XJ2kParams.h"

namespace {

// Sparse, clustered sample magnitudes as a wavelet subband has them, on `planes`
// bit-planes below bit 30 - missing.
std::vector<uint32_t> RandomBlock(std::mt19937& rng, uint32_t w, uint32_t h, uint32_t missing,
                                  uint32_t planes) {
  // Needs planes of at least 1 and at most 31 - missing, or low drops below bit 0. With missing 2
  // and planes 5, top is 28 and low is 24.
  std::vector<uint32_t> s(size_t(w) * h, 0);
  uint32_t top = 30 - missing, low = top + 1 - planes;
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      // Of 100 draws about 35 leave a zero, 25 give one or two significant bits, 30 a random count
      // and 10 the full depth.
      uint32_t r = rng() % 100;
      if (r < 35) continue;
      uint32_t bits = std::min<uint32_t>(planes, r < 60   ? 1 + rng() % 2
                                                 : r < 90 ? 1 + rng() % planes
                                                          : planes);
      // The count of bits is at least 1, so the shift is at most 31 and stays defined for a 32-bit
      // value.
      uint32_t mag = (rng() | (1u << 31)) >> (32 - bits);  // bits wide, top bit set
      // The shift puts the top bit of each non-zero magnitude at bit 30 - missing, whatever its
      // width; a smaller width only leaves more low bits clear. With low 24, planes 5 and 2 bits,
      // the shift is 27 and the value fills bits 28 and 27. Bit 31 is the sign.
      s[size_t(y) * w + x] = ((mag << (low + planes - bits)) & 0x7FFFFFFFu) | ((rng() & 1u) << 31);
    }
  return s;
}

// The samples a decoder holds after the passes up to and including a cleanup pass
// of bit-plane `lowest`: lower bits cleared, a sample left without bits has no sign.
std::vector<uint32_t> Truncated(const std::vector<uint32_t>& s, uint32_t lowest) {
  std::vector<uint32_t> t(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    // Shifting down and up again clears the bits below lowest. Magnitude 11 with lowest 2 becomes
    // 8 and keeps its sign; with lowest 4 it becomes 0, and the sign must go too, or the
    // comparison with decoded samples would fail.
    uint32_t mag = (s[i] & 0x7FFFFFFFu) >> lowest << lowest;
    t[i] = mag ? mag | (s[i] & 0x80000000u) : 0;
  }
  return t;
}

TEST(XJ2kBlockCoderTest, RandomBlocksRoundTripWholeAndAtEveryTruncationPoint) {
  std::mt19937 rng(7);
  // The value 63 sets the six low mode bits together; 0 is the plain coder.
  const uint8_t modeSets[] = {0,           kJ2kBypass,
                              kJ2kReset,   kJ2kRestart,
                              kJ2kCausal,  kJ2kErterm | kJ2kRestart,
                              kJ2kSegmark, kJ2kBypass | kJ2kErterm,
                              63};
  // Heights 3, 1 and 17 leave a last stripe of fewer than the four rows the coder scans at a time.
  // The 64x64 and 128x32 blocks hold 4096 samples, the largest area JPEG 2000 allows.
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
        // The first bit-plane has a cleanup pass only and each further one has three passes, so 5
        // planes make 3 * 5 - 2 = 13 passes.
        block.passes = uint16_t(3 * planes - 2);
        XJ2kError err;
        ASSERT_TRUE(XJ2kEncodeBlock(block, samples.data(), w, h, modes, orient, err)) << err.text;
        // The lengths are per pass, not running totals: there is one for each pass, and together
        // they account for the block's bytes exactly. The truncation below relies on both.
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
          // The second block keeps the pass count and lengths of the first but is handed the bytes
          // of the full encoding. If the decoder let bytes beyond the n-th pass influence its
          // result, the two outputs would differ.
          XJ2kCodeBlock whole = head;
          whole.pieces.clear();
          whole.Own(std::vector<uint8_t>(block.own));
          std::vector<uint32_t> a, b;
          ASSERT_TRUE(XJ2kDecodeBlock(head, w, h, modes, orient, a, err));
          ASSERT_TRUE(XJ2kDecodeBlock(whole, w, h, modes, orient, b, err));
          ASSERT_EQ(a, b) << what << ", " << n << " passes";
          // Passes 1, 4, 7 and so on are cleanup passes, after which each sample is known down to
          // the same bit-plane. With missing 2 and n = 7 that plane is 30 - 2 - 2 = 26. After
          // other passes only some samples have the next bit, so no simple cut describes them.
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
  // That makes 88 passes. A sample has 31 magnitude bits, since bit 31 is the sign, so the last
  // plane would fall below bit 0.
  block.passes = 3 * 30 - 2;  // 30 bit-planes below the two missing ones: 32 in all
  std::vector<uint32_t> samples(16, 0), out;
  XJ2kError err;
  EXPECT_FALSE(XJ2kEncodeBlock(block, samples.data(), 4, 4, 0, 0, err));
  EXPECT_NE(err.text.find("bit-planes"), std::string::npos);
  // One length per pass, so that the list agrees with the pass count and the depth remains as the
  // thing to refuse.
  block.lengths.assign(block.passes, 0);
  EXPECT_FALSE(XJ2kDecodeBlock(block, 4, 4, 0, 0, out, err));
  // A sample with a bit above the block's first coded bit-plane cannot be coded.
  block.passes = 1;
  // With two planes missing the first coded one is bit 28, so bit 29 lies just above it.
  samples[5] = 1u << 29;
  EXPECT_FALSE(XJ2kEncodeBlock(block, samples.data(), 4, 4, 0, 0, err));
}

}  // namespace

// Against OpenJPEG: one component of 16-bit samples, no decomposition level, so that
// the single subband holds the samples less 32768, one code-block of it per block.
namespace {

// Neither side is a multiple of 64, so the largest blocks are cut at the right and bottom edges:
// 96x80 gives 2x2 blocks of which only the first is whole.
const int kWidth = 96, kHeight = 80;

// The coding parameters of such a code-stream.
XJ2kCodingParams OneBand(uint8_t xcb, uint8_t ycb, uint8_t modes) {
  XJ2kCodingParams p;
  // The tile is as large as the image, so there is a single tile, number 0.
  p.size.x1 = p.size.tdx = kWidth;
  p.size.y1 = p.size.tdy = kHeight;
  p.size.comps.resize(1);
  p.size.comps[0].precision = 16;
  XJ2kCompCoding c;
  c.levels = 0;
  c.xcb = xcb;
  c.ycb = ycb;
  c.modes = modes;
  c.quant.style = 0;
  c.quant.guardBits = 2;
  // The exponent 16 sits above three low bits. Two guard bits plus 16 less 1 give the 17 planes,
  // which fill bits 30 down to 14. The encoding test below shifts by 14 on the strength of this,
  // so a change here must be carried there.
  c.quant.values = {16 << 3};  // 17 magnitude bit-planes: bit 14 is the coefficient's unit
  p.main.comps = {c};
  // The tile takes a copy of the main parameters, so this has to come after the component is set.
  p.tiles = {p.main};
  return p;
}

// Coefficients must lie within -32768 to 32767. The offset makes them unsigned and the high byte
// is written first: 0 becomes 80 00 and -1 becomes 7F FF.
std::string Pgm16(const std::vector<int32_t>& coefficients) {
  std::string s = "P5\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n65535\n";
  for (int32_t c : coefficients) {
    uint32_t v = uint32_t(c + 32768);
    s += char(v >> 8);
    s += char(v & 0xFF);
  }
  return s;
}

// The samples of a binary PGM, whatever its header holds.
std::vector<int> Samples16(const std::string& pgm) {
  // An unreadable picture gives an empty list, which fails the comparison with the expected
  // samples instead of stopping the test here.
  j2kfix::Image img;
  std::vector<int> v;
  if (!j2kfix::ReadPnm(pgm, img)) return v;
  for (size_t k = 0; k + 1 < img.samples.size(); k += 2)
    v.push_back((uint8_t(img.samples[k]) << 8) | uint8_t(img.samples[k + 1]));
  return v;
}

// A pair {3, 2} therefore means blocks 32 wide and 16 high, since the side is 4 shifted left by
// the value.
const std::pair<uint8_t, uint8_t> kBlockSizes[] = {{4, 4}, {3, 2}, {2, 4}, {0, 0}};  // minus 2
const uint8_t kModes[] = {0,          kJ2kBypass, kJ2kReset,   kJ2kRestart,
                          kJ2kCausal, kJ2kErterm, kJ2kSegmark, kJ2kBypass | kJ2kErterm,
                          63};

}  // namespace

TEST(XJ2kBlockCoderTest, OpenJpegDecodesOurBlocksToTheirCoefficients) {
  VTEST_REQUIRE_TOOL("opj_decompress");
  vtest::TempDir dir;
  std::mt19937 rng(11);
  for (const auto& [xcb, ycb] : kBlockSizes)
    for (uint8_t modes : kModes) {
      XJ2kCodingParams p = OneBand(xcb, ycb, modes);
      XJ2kTileGeom geom;
      XJ2kError err;
      ASSERT_TRUE(XJ2kMakeTileGeom(p.size, p.tiles[0], 0, geom, err));
      // Coefficients of every size, small ones more often, zero in one block in three.
      std::vector<int32_t> coefficients(size_t(kWidth) * kHeight);
      for (int32_t& c : coefficients) {
        // Drawing the bit count first favours small values; the magnitude stays at or below 32767,
        // which the 16-bit picture can hold.
        int bits = int(rng() % 16);
        c = int32_t(rng() % (1u << bits)) * ((rng() & 1) ? -1 : 1);
      }
      XJ2kTileBlocks blocks;
      blocks.Reset(geom, 1u << 20);
      const XJ2kBandGeom& band = geom.comps[0].res[0].bands[0];
      for (uint32_t j = 0; j < band.nby; j++)
        for (uint32_t i = 0; i < band.nbx; i++) {
          XJ2kRect r = band.Block(i, j);
          bool zero = (i + j) % 3 == 2;
          std::vector<uint32_t> samples;
          uint32_t all = 0;
          for (int64_t y = r.y0; y < r.y1; y++)
            for (int64_t x = r.x0; x < r.x1; x++) {
              int32_t& c = coefficients[size_t(y) * kWidth + size_t(x)];
              // The zero is written back through the reference, so the expected picture built from
              // the same array has it as well.
              if (zero) c = 0;
              // Sign and magnitude with the unit at bit 14: -3 becomes 0x8000C000.
              uint32_t s = (uint32_t(std::abs(c)) << 14) | (c < 0 ? 0x80000000u : 0);
              samples.push_back(c ? s : 0);
              all |= uint32_t(std::abs(c)) << 14;
            }
          // An all-zero block is never created in the store, so the packets have to signal it as
          // absent and the decoder must fill in zeros. The skip also protects the search below,
          // which would not end with no bit set.
          if (!all) continue;
          // The highest bit used in the block decides how many planes are missing. If the largest
          // magnitude is 5, top is 16, so 14 planes are missing and the 3 left take 7 passes.
          uint32_t top = 30;
          while (!(all >> top)) top--;
          XJ2kCodeBlock* b = blocks.Block(0, 0, 0, i, j, true);
          ASSERT_NE(b, nullptr);
          b->missingMsbs = uint8_t(30 - top);
          b->passes = uint16_t(3 * (top - 14 + 1) - 2);
          // Only the last pass carries a slope, equal to the one layer threshold given to Prepare
          // below. The exact comparison at the end needs every pass of the block in that layer.
          b->slopes.assign(b->passes, 0);
          b->slopes.back() = 65535;
          ASSERT_TRUE(XJ2kEncodeBlock(*b, samples.data(), uint32_t(r.Width()), uint32_t(r.Height()),
                                      modes, kJ2kLL, err))
              << err.text;
        }
      std::string name = dir.File("ours.j2k");
      XJ2kOutputFile file;
      ASSERT_TRUE(file.Create(name));
      XJ2kCodestreamWriter writer(file, 0);
      XJ2kPacketWriter packets;
      ASSERT_TRUE(writer.Start(p, err));
      ASSERT_TRUE(packets.Prepare(0, p.tiles[0], geom, blocks, {65535}, XJ2kTileHeader(p, 0), err))
          << err.text;
      ASSERT_TRUE(writer.AddTile(0, packets, err));
      ASSERT_TRUE(writer.Finish(err));
      // The file has to be committed before it is decoded by name.
      ASSERT_TRUE(file.Commit());
      ASSERT_TRUE(j2kfix::Decode(name, dir.File("ours.pgm")));
      // Both sides go through the same PGM reader, so only sample values are compared.
      EXPECT_EQ(Samples16(vtest::ReadFile(dir.File("ours.pgm"))), Samples16(Pgm16(coefficients)))
          << "blocks " << (4 << xcb) << "x" << (4 << ycb) << " modes " << int(modes);
    }
}

TEST(XJ2kBlockCoderTest, DecodesTheBlocksOfOpjCompressToItsCoefficients) {
  VTEST_REQUIRE_TOOL("opj_compress");
  VTEST_REQUIRE_TOOL("opj_decompress");
  vtest::TempDir dir;
  std::mt19937 rng(12);
  std::vector<int32_t> source(size_t(kWidth) * kHeight);
  // A slope in both directions with noise on top, running from -20000 to at most 28500 + 15800 +
  // 1999 - 20000 = 26299, so nothing overflows 16 bits.
  for (size_t k = 0; k < source.size(); k++)
    source[k] = int32_t((k % kWidth) * 300 + (k / kWidth) * 200 + rng() % 2000) - 20000;
  ASSERT_TRUE(vtest::WriteFile(dir.File("src.pgm"), Pgm16(source)));
  // OpenJPEG's encoder runs out of room with 4 x 4 blocks in the bypass mode.
  const std::pair<uint8_t, uint8_t> sizes[] = {{4, 4}, {3, 2}, {2, 4}, {1, 1}};
  for (const auto& [xcb, ycb] : sizes)
    for (uint8_t modes : kModes) {
      std::string name = dir.File("theirs.j2k");
      // One resolution means no wavelet step, so the blocks hold the level-shifted samples
      // themselves. The mode bits go to -M unchanged, so their values must agree with those of
      // opj_compress.
      ASSERT_EQ(vtest::RunProgram({"opj_compress", "-i", dir.File("src.pgm"), "-o", name, "-n", "1",
                                   "-b", std::to_string(4 << xcb) + "," + std::to_string(4 << ycb),
                                   "-M", std::to_string(modes)})
                    .status,
                0);
      ASSERT_TRUE(j2kfix::Decode(name, dir.File("theirs.pgm")));
      std::string bytes = vtest::ReadFile(name);
      XJ2kMemorySource src(bytes);
      XJ2kCodestreamInfo info;
      XJ2kError err;
      ASSERT_TRUE(XJ2kReadCodestream(src, 0, bytes.size(), info, err)) << err.text;
      XJ2kTileCoding coding = info.TileCoding(0);
      XJ2kTileGeom geom;
      ASSERT_TRUE(XJ2kMakeTileGeom(info.size, coding, 0, geom, err));
      XJ2kPacketReader reader(src, info, XJ2kReadMode());
      XJ2kTileBlocks blocks;
      ASSERT_TRUE(reader.ReadTile(0, coding, geom, blocks, err)) << err.text;
      const XJ2kBandGeom& band = geom.comps[0].res[0].bands[0];
      // The unit's position follows from the file's own quantization: 17 magnitude bits would put
      // it at bit 14.
      uint32_t unit = 31 - band.magnitudeBits;
      std::vector<int32_t> ours(source.size(), 0);
      for (uint32_t j = 0; j < band.nby; j++)
        for (uint32_t i = 0; i < band.nbx; i++) {
          const XJ2kCodeBlock* b = blocks.Block(0, 0, 0, i, j, false);
          // A block that is not in the store had no data; its coefficients stay at the zeros set
          // above.
          if (!b) continue;
          XJ2kRect r = band.Block(i, j);
          std::vector<uint32_t> samples;
          ASSERT_TRUE(XJ2kDecodeBlock(*b, uint32_t(r.Width()), uint32_t(r.Height()), modes, kJ2kLL,
                                      samples, err))
              << err.text;
          // The decoded samples are counted row by row within the block, while the target is
          // addressed by band position, which equals the picture position here because there is
          // one tile at the origin and no decomposition.
          size_t k = 0;
          for (int64_t y = r.y0; y < r.y1; y++)
            for (int64_t x = r.x0; x < r.x1; x++, k++) {
              int32_t mag = int32_t((samples[k] & 0x7FFFFFFFu) >> unit);
              ours[size_t(y) * kWidth + size_t(x)] = samples[k] >> 31 ? -mag : mag;
            }
        }
      // The reference is OpenJPEG's decoding of the same file rather than the source picture, so
      // the test compares two decoders on equal input.
      EXPECT_EQ(Samples16(Pgm16(ours)), Samples16(vtest::ReadFile(dir.File("theirs.pgm"))))
          << "blocks " << (4 << xcb) << "x" << (4 << ycb) << " modes " << int(modes);
    }
}
