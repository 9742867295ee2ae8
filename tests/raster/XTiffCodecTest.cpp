#include "XTiffCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <jpeglib.h>
#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "RasterTestTools.h"
#include "XBaseImage.h"
#include "XTiffImage.h"

namespace {

// Writes LZW codes most significant bit first, with the decoder's width schedule.
class CodeWriter {
 public:
  void Put(uint32_t code, uint32_t width) {
    for (uint32_t b = width; b-- > 0;) {
      if (m_nBits % 8 == 0) bytes.push_back(0);
      if ((code >> b) & 1) bytes.back() |= uint8_t(0x80 >> (m_nBits % 8));
      m_nBits++;
    }
  }
  std::vector<uint8_t> bytes;

 private:
  uint64_t m_nBits = 0;
};

// Literal codes after a clear: the first adds no entry, each next one adds one; the
// width grows once entry 510, 1022 and 2046 are stored.
std::vector<uint8_t> Literals(uint32_t count, bool clearBeforeLast, uint32_t* width10At = nullptr) {
  CodeWriter w;
  uint32_t width = 9, next = 258;
  w.Put(256, 9);
  for (uint32_t i = 0; i < count; i++) {
    if (clearBeforeLast && i + 1 == count) {
      w.Put(256, width);
      width = 9;
      next = 258;
      w.Put(uint32_t('z'), width);
      break;
    }
    w.Put(uint32_t(i * 7 % 256), width);
    if (i > 0) {
      next++;
      if (next == 511) {
        width = 10;
        if (width10At) *width10At = i + 1;
      } else if (next == 1023) {
        width = 11;
      } else if (next == 2047) {
        width = 12;
      }
    }
  }
  w.Put(257, width);
  return w.bytes;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

// The floating-point predictor's encoder: planes of sample bytes (most significant
// first), then byte differences with the samples of a pixel as stride.
std::vector<uint8_t> EncodeFloatRow(const std::vector<uint8_t>& machineRow, uint32_t spp,
                                    uint32_t sampleBytes) {
  const size_t n = machineRow.size() / sampleBytes;
  std::vector<uint8_t> planes(machineRow.size());
  for (size_t s = 0; s < n; s++)
    for (uint32_t p = 0; p < sampleBytes; p++)
      planes[p * n + s] = machineRow[s * sampleBytes + sampleBytes - 1 - p];
  for (size_t i = planes.size(); i-- > spp;) planes[i] = uint8_t(planes[i] - planes[i - spp]);
  return planes;
}

// A JPEG stream of a smooth RGB picture, stored as YCbCr with the given luma
// sampling factors (chroma 1 x 1).
std::vector<uint8_t> JpegYCbCr(const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h, int hs,
                               int vs) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  cinfo.comp_info[0].h_samp_factor = hs;
  cinfo.comp_info[0].v_samp_factor = vs;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < h) {
    JSAMPROW row = const_cast<JSAMPLE*>(rgb.data() + size_t(cinfo.next_scanline) * w * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(mem, mem + size);
  free(mem);
  return out;
}

}  // namespace

TEST(XTiffCodec, JpegChromaSampling) {
  const uint32_t w = 48, h = 32;
  std::vector<uint8_t> rgb(w * h * 3);
  for (uint32_t j = 0; j < h; j++)
    for (uint32_t i = 0; i < w; i++)
      for (uint32_t k = 0; k < 3; k++) rgb[(j * w + i) * 3 + k] = uint8_t(60 + 2 * i + j + 30 * k);
  struct {
    int hs, vs;
    bool ok;
  } table[] = {{1, 1, true}, {2, 1, true}, {2, 2, true}, {1, 2, false}};
  XJpegCodec jpeg;
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << row.hs << " x " << row.vs);
    std::vector<uint8_t> stream = JpegYCbCr(rgb, w, h, row.hs, row.vs);
    std::vector<uint8_t> out(w * h * 3);
    XTiffBlock block{w, h, h, 3};
    ASSERT_EQ(
        jpeg.DecompressRaw(stream.data(), stream.size(), out.data(), out.size(), nullptr, 0, block),
        row.ok);
    if (!row.ok) continue;
    XBaseImage::YCbCrToRgb(out.data(), w, h);
    int worst = 0;
    for (size_t k = 0; k < out.size(); k++)
      worst = std::max(worst, std::abs(int(out[k]) - int(rgb[k])));
    EXPECT_LE(worst, 6);
    // A block taller or wider than the buffer is refused before any row is written.
    XTiffBlock small{w, h - 8, h - 8, 3};
    EXPECT_FALSE(jpeg.DecompressRaw(stream.data(), stream.size(), out.data(), out.size(), nullptr,
                                    0, small));
    XTiffBlock narrow{w - 16, h, h, 3};
    EXPECT_FALSE(jpeg.DecompressRaw(stream.data(), stream.size(), out.data(), out.size(), nullptr,
                                    0, narrow));
    XTiffBlock grey{w, h, h, 1};
    EXPECT_FALSE(
        jpeg.Decompress(stream.data(), stream.size(), out.data(), out.size(), nullptr, 0, grey));
  }
}

TEST(XTiffCodec, Lzw) {
  XLzwCodec lzw;
  {  // 10-bit codes start right after entry 510 is stored
    uint32_t at = 0;
    std::vector<uint8_t> stream = Literals(300, false, &at);
    EXPECT_EQ(at, 254u);
    std::vector<uint8_t> out(300);
    ASSERT_TRUE(lzw.Decompress(stream.data(), stream.size(), out.data(), out.size(), out.size()));
    for (uint32_t i = 0; i < 300; i++) ASSERT_EQ(out[i], uint8_t(i * 7 % 256)) << i;
  }
  {  // the output fills before the end code: the decode stops there
    std::vector<uint8_t> stream = Literals(300, false);
    std::vector<uint8_t> out(100);
    EXPECT_TRUE(lzw.Decompress(stream.data(), stream.size(), out.data(), out.size(), out.size()));
    EXPECT_EQ(out[99], uint8_t(99 * 7 % 256));
  }
  {  // entries past 4095 without a clear code, and the same with one
    std::vector<uint8_t> out(5000);
    std::vector<uint8_t> full = Literals(3840, false);
    EXPECT_FALSE(lzw.Decompress(full.data(), full.size(), out.data(), out.size(), 3840));
    std::vector<uint8_t> cleared = Literals(3840, true);
    ASSERT_TRUE(lzw.Decompress(cleared.data(), cleared.size(), out.data(), out.size(), 3840));
    EXPECT_EQ(out[3839], 'z');
    // 3839 literals fill the table up to entry 4095: still sound.
    std::vector<uint8_t> last = Literals(3839, false);
    EXPECT_TRUE(lzw.Decompress(last.data(), last.size(), out.data(), out.size(), 3839));
  }
  {  // string codes, the code just being defined, and a code beyond the table
    CodeWriter w;
    w.Put(256, 9);
    w.Put('a', 9);
    w.Put('b', 9);
    w.Put(258, 9);  // "ab"
    w.Put(260, 9);  // defined by this very code: "ab" + 'a'
    w.Put(257, 9);
    std::vector<uint8_t> out(7);
    ASSERT_TRUE(lzw.Decompress(w.bytes.data(), w.bytes.size(), out.data(), out.size(), 7));
    EXPECT_EQ(std::string(out.begin(), out.end()), "ababab" + std::string("a"));
    CodeWriter bad;
    bad.Put(256, 9);
    bad.Put('a', 9);
    bad.Put(300, 9);
    EXPECT_FALSE(lzw.Decompress(bad.bytes.data(), bad.bytes.size(), out.data(), out.size(), 1));
    // A string cut by the output end still fills the block.
    std::vector<uint8_t> five(5);
    EXPECT_TRUE(lzw.Decompress(w.bytes.data(), w.bytes.size(), five.data(), five.size(), 5));
    EXPECT_EQ(std::string(five.begin(), five.end()), "ababa");
    // The input ends before the block is complete.
    EXPECT_FALSE(lzw.Decompress(w.bytes.data(), 3, out.data(), out.size(), 7));
  }
}

TEST(XTiffCodec, PackBits) {
  XPackBitsCodec codec;
  struct Case {
    const char* name;
    std::vector<uint8_t> in;
    size_t outSize;
    bool ok;
    std::string out;
  } table[] = {
      {"-128 writes nothing", {0x80, 0x00, 'A', 0x80}, 1, true, "A"},
      {"literal and repeat", {0x01, 'a', 'b', 0xfe, 'c'}, 5, true, "abccc"},
      {"run past the output", {0xf6, 'x'}, 4, true, "xxxx"},
      {"literal past the output", {0x05, 'a', 'b', 'c', 'd', 'e', 'f'}, 3, true, "abc"},
      {"input short of the block", {0x02, 'a', 'b'}, 4, false, "ab"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(c.outSize, '.');
    EXPECT_EQ(codec.Decompress(c.in.data(), c.in.size(), out.data(), out.size(), out.size()), c.ok);
    EXPECT_EQ(std::string(out.begin(), out.begin() + long(c.out.size())), c.out);
  }
}

TEST(XTiffCodec, Deflate) {
  std::vector<uint8_t> raw = rtest::Texture(64, 16, 1);
  std::vector<uint8_t> z = Deflate(raw);
  XZlibCodec codec;
  std::vector<uint8_t> out(raw.size());
  ASSERT_TRUE(codec.Decompress(z.data(), z.size(), out.data(), out.size(), out.size()));
  EXPECT_EQ(out, raw);
  std::vector<uint8_t> broken = z;
  broken[2] ^= 0xff;
  broken[3] ^= 0x5a;
  EXPECT_FALSE(codec.Decompress(broken.data(), broken.size(), out.data(), out.size(), out.size()));
  EXPECT_FALSE(codec.Decompress(z.data(), z.size() / 2, out.data(), out.size(), out.size()));
  // A short last strip needs only its rows.
  EXPECT_TRUE(codec.Decompress(z.data(), z.size() / 2, out.data(), out.size(), 64));
}

TEST(XTiffCodec, Predictors) {
  {  // 16-bit RGB: each sample against the same sample of the pixel to its left
    std::vector<uint16_t> px = {100, 200, 300, 1, 2, 3, 65535, 1, 0};
    std::vector<uint8_t> buf(px.size() * 2);
    std::memcpy(buf.data(), px.data(), buf.size());
    ASSERT_TRUE(ApplyPredictor(buf.data(), 3, 1, 6, 16, 2));
    std::vector<uint16_t> got(px.size());
    std::memcpy(got.data(), buf.data(), buf.size());
    EXPECT_EQ(got, (std::vector<uint16_t>{100, 200, 300, 101, 202, 303, 100, 203, 303}));
  }
  {  // 8-bit, two rows: each row on its own
    std::vector<uint8_t> buf = {10, 1, 1, 20, 2, 2};
    ASSERT_TRUE(ApplyPredictor(buf.data(), 3, 2, 1, 8, 2));
    EXPECT_EQ(buf, (std::vector<uint8_t>{10, 11, 12, 20, 22, 24}));
  }
  for (uint32_t bits : {1u, 4u}) {
    std::vector<uint8_t> buf = {1, 2, 3, 4};
    EXPECT_TRUE(ApplyPredictor(buf.data(), 4, 1, 1, bits, 2));
    EXPECT_EQ(buf, (std::vector<uint8_t>{1, 2, 3, 4}));
  }
  {  // the planes [A0 A1 A2][B0 B1 B2][C0 C1 C2][D0 D1 D2] give D0 C0 B0 A0 ...
    std::vector<uint8_t> planes = {0xa0, 0xa1, 0xa2, 0xb0, 0xb1, 0xb2,
                                   0xc0, 0xc1, 0xc2, 0xd0, 0xd1, 0xd2};
    std::vector<uint8_t> buf(planes);
    for (size_t i = buf.size(); i-- > 1;) buf[i] = uint8_t(planes[i] - planes[i - 1]);
    ASSERT_TRUE(ApplyPredictor(buf.data(), 3, 1, 4, 32, 3));
    EXPECT_EQ(buf, (std::vector<uint8_t>{0xd0, 0xc0, 0xb0, 0xa0, 0xd1, 0xc1, 0xb1, 0xa1, 0xd2, 0xc2,
                                         0xb2, 0xa2}));
  }
  {  // several samples per pixel and 64-bit samples
    struct {
      uint32_t spp, sampleBytes;
    } shapes[] = {{3, 4}, {1, 8}, {2, 8}};
    for (const auto& s : shapes) {
      SCOPED_TRACE(testing::Message() << s.spp << " x " << s.sampleBytes);
      const uint32_t width = 5;
      std::vector<uint8_t> row =
          rtest::Texture(width * s.spp * s.sampleBytes, 1, 1, s.spp + s.sampleBytes);
      std::vector<uint8_t> buf = EncodeFloatRow(row, s.spp, s.sampleBytes);
      ASSERT_TRUE(
          ApplyPredictor(buf.data(), width, 1, s.spp * s.sampleBytes, 8 * s.sampleBytes, 3));
      EXPECT_EQ(buf, row);
    }
  }
  {
    std::vector<uint8_t> buf = {5, 6, 7};
    EXPECT_FALSE(ApplyPredictor(buf.data(), 3, 1, 1, 8, 5));
    EXPECT_EQ(buf, (std::vector<uint8_t>{5, 6, 7}));
    EXPECT_TRUE(ApplyPredictor(buf.data(), 3, 1, 1, 8, 1));
    EXPECT_EQ(buf, (std::vector<uint8_t>{5, 6, 7}));
  }
}

TEST(XTiffCodec, BlockDecode) {
  XTiffBlockFormat f;
  f.width = 4;
  f.rows = 2;
  f.realRows = 2;
  {  // an uncompressed byte count above the block copies one block
    std::vector<uint8_t> in(100, 9);
    std::vector<uint8_t> out(8, 0);
    ASSERT_TRUE(XTiffImage::DecodeBlock(f, in.data(), in.size(), out.data(), out.size()));
    EXPECT_EQ(out, std::vector<uint8_t>(8, 9));
    EXPECT_FALSE(XTiffImage::DecodeBlock(f, in.data(), 7, out.data(), out.size()));
  }
  {  // big-endian 16-bit samples come in machine order, before the predictor
    XTiffBlockFormat g = f;
    g.bits = 16;
    g.bytesPerPixel = 2;
    g.realRows = 1;
    g.littleEndian = false;
    g.compression = 8;
    g.predictor = 2;
    std::vector<uint8_t> raw = {0x01, 0x00, 0x00, 0x01, 0x00, 0x02, 0xff, 0xff};
    std::vector<uint8_t> z = Deflate(raw);
    std::vector<uint8_t> out(16);
    ASSERT_TRUE(XTiffImage::DecodeBlock(g, z.data(), z.size(), out.data(), out.size()));
    std::vector<uint16_t> got(4);
    std::memcpy(got.data(), out.data(), 8);
    EXPECT_EQ(got, (std::vector<uint16_t>{256, 257, 259, 258}));
    g.predictor = 5;
    EXPECT_FALSE(XTiffImage::DecodeBlock(g, z.data(), z.size(), out.data(), out.size()));
  }
  {  // unknown compressions and WebP blocks of two samples are refused
    XTiffBlockFormat g = f;
    std::vector<uint8_t> in(8, 0), out(8);
    for (uint16_t c : {2, 3, 4, 34676, 50000}) {
      g.compression = c;
      EXPECT_FALSE(XTiffImage::DecodeBlock(g, in.data(), in.size(), out.data(), out.size())) << c;
    }
    XWebPCodec webp;
    XTiffBlock two{4, 2, 2, 2};
    EXPECT_FALSE(webp.Decompress(in.data(), in.size(), out.data(), out.size(), 8, two));
  }
  {  // corrupt JPEG data gives false and the process goes on
    XJpegCodec jpeg;
    std::vector<uint8_t> junk = {0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08,
                                 0x00, 0x02, 0x00, 0x04, 0x03, 0x01};
    std::vector<uint8_t> out(24);
    XTiffBlock block{4, 2, 2, 3};
    EXPECT_FALSE(
        jpeg.Decompress(junk.data(), junk.size(), out.data(), out.size(), nullptr, 0, block));
    EXPECT_FALSE(
        jpeg.DecompressRaw(junk.data(), junk.size(), out.data(), out.size(), nullptr, 0, block));
    EXPECT_FALSE(jpeg.Decompress(junk.data(), 0, out.data(), out.size(), nullptr, 0, block));
  }
}
