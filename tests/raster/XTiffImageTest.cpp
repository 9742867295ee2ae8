/*
 * Checks the TIFF reading classes against known pixels. The fixture writes one RGB and one 16-bit
 * grey file for the whole suite. Tests turn them into other layouts with tiffcp or gdal_translate,
 * or build small files tag by tag with TiffBuilder, then read them through Open and compare with
 * GDAL's decoding or with the source texture. The tests share one temporary directory, so file
 * names must not clash between them. The block cache is shared by the process too, and the
 * streaming test changes its settings and puts them back at its end.
 */
#include "XTiffImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "RasterTestTools.h"
#include "TestTools.h"
#include "TiffFuzzTargets.h"
#include "XBlockCache.h"
#include "XCogImage.h"
#include "XFile.h"
#include "XTiffReader.h"
#include "XTiffWriter.h"

using rtest::HEntry;
using rtest::TiffBuilder;

namespace {

// Odd sizes leave partial blocks at both edges: with tiles of 64 x 48, 513 = 8 x 64 + 1 and 389 =
// 8 x 48 + 5. The GetInfo strings and the BLOCKYSIZE=389 options below repeat these numbers and
// must change with them.
const uint32_t kW = 513, kH = 389;

// 16-bit grey texture over the whole range.
std::vector<uint8_t> Grey16(uint32_t w, uint32_t h) {
  // Two noise bytes are made per pixel, but the loop takes only the first one, at 2 * p.
  std::vector<uint8_t> noise = rtest::Texture(w, h, 2, 5);
  std::vector<uint8_t> out(size_t(w) * h * 2);
  for (uint32_t j = 0; j < h; j++)
    for (uint32_t i = 0; i < w; i++) {
      const size_t p = size_t(j) * w + i;
      // The sum passes 65535 and wraps in the cast: at the last pixel 512 * 97 + 388 * 131 =
      // 100492, which becomes 34956 before the noise is added. Neighbouring samples therefore also
      // have large jumps, which a predictor must carry through modulo 65536.
      const uint16_t v = uint16_t(i * 97 + j * 131 + noise[2 * p] * 3);
      // Samples are stored in the byte order of the host.
      std::memcpy(out.data() + 2 * p, &v, 2);
    }
  return out;
}

// A smooth colour picture for the lossy codecs.
std::vector<uint8_t> Smooth(uint32_t w, uint32_t h, uint32_t n) {
  // The values stay within 128 - 80 = 48 and 128 + 80 = 208, so the cast cannot wrap and make a
  // sharp edge. Each channel is shifted by 0.004 * 150 = 0.6 radians, so the picture has colour
  // and is not plain grey.
  std::vector<uint8_t> out(size_t(w) * h * n);
  for (uint32_t j = 0; j < h; j++)
    for (uint32_t i = 0; i < w; i++)
      for (uint32_t k = 0; k < n; k++)
        out[(size_t(j) * w + i) * n + k] =
            uint8_t(128 + 80 * std::sin(0.004 * (i + k * 150)) * std::cos(0.005 * j));
  return out;
}

// A non-zero status is recorded as a failure with the program's error output, but the test goes
// on. Callers that need the output file wrap the call in ASSERT_TRUE to stop there.
bool Tool(const std::vector<std::string>& argv) {
  vtest::ProgramResult r = vtest::RunProgram(argv);
  if (r.status != 0) ADD_FAILURE() << argv[0] << ": " << r.err;
  return r.status == 0;
}

// GDAL's decoded pixels, interleaved by pixel.
std::string GdalPixels(const std::string& path, const std::string& raw,
                       const std::vector<std::string>& extra = {}) {
  // Interleaving by pixel gives the raw file the sample order GetArea uses, so the two can be
  // compared byte by byte, including files stored by separate planes.
  std::vector<std::string> argv = {"gdal_translate", "-q", "-of", "ENVI", "-co", "INTERLEAVE=BIP"};
  // Extra arguments go ahead of the two file names, for instance "-oo OVERVIEW_LEVEL=0" to read a
  // reduced level.
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(path);
  argv.push_back(raw);
  // An empty string stands for failure. Callers notice it by checking for emptiness or by
  // comparing sizes with the pixels read.
  if (!Tool(argv)) return "";
  return vtest::ReadFile(raw);
}

// An opened image with its file.
struct Opened {
  // The image does not carry its file in these calls: each read is given &file. Declared first,
  // the file is destroyed after the image.
  XFile file;
  std::unique_ptr<XBaseImage> image;
  std::string All() {
    if (!image) return "";
    std::unique_ptr<uint8_t[]> buf(image->AllocArea(image->Width, image->Height));
    // Failure to allocate or to read gives "", the same as having no image, so a test comparing
    // with real pixels fails instead of using a half-filled buffer.
    if (!buf || !image->GetArea(&file, 0, 0, image->Width, image->Height, buf.get())) return "";
    return std::string(reinterpret_cast<char*>(buf.get()),
                       size_t(image->Width) * image->Height * image->NbByte());
  }
};
// The result is never null. A file that does not open or is not accepted shows as a null image,
// which tests check before going further.
std::unique_ptr<Opened> Open(const std::string& path) {
  auto o = std::make_unique<Opened>();
  if (o->file.Open(path.c_str())) o->image = rtest::OpenTiffImage(&o->file);
  return o;
}

// Directory reader over a file, tags of IFD 0 read.
struct Directory {
  std::ifstream in;
  XTiffReader reader;
  // EXPECT is used because the ASSERT macros return from the function, which a constructor does
  // not allow. A failed read is reported, and the test body continues.
  explicit Directory(const std::string& path) : in(path, std::ios::binary) {
    EXPECT_TRUE(reader.ReadIfdList(&in));
    EXPECT_TRUE(reader.ReadTags(&in));
  }
};

// Files written by one test stay in the directory for the next ones, and the two textures are the
// reference pixels. Nothing here resets them between tests, so a test must leave rgb.tif,
// grey16.tif, s_Rgb and s_Grey unchanged.
class TiffImages : public testing::Test {
 protected:
  // Runs once before the first test of the suite. The directory must exist before Path is called,
  // because Path goes through s_Dir.
  static void SetUpTestSuite() {
    s_Dir = new vtest::TempDir;
    s_Rgb = rtest::Texture(kW, kH, 3);
    s_Grey = Grey16(kW, kH);
    XTiffWriter rgb, grey;
    ASSERT_TRUE(rgb.Write(Path("rgb.tif").c_str(), kW, kH, 3, 8, s_Rgb.data()));
    ASSERT_TRUE(grey.Write(Path("grey16.tif").c_str(), kW, kH, 1, 16, s_Grey.data()));
  }
  static void TearDownTestSuite() {
    delete s_Dir;
    s_Dir = nullptr;
  }
  static std::string Path(const std::string& name) { return s_Dir->File(name); }

  static vtest::TempDir* s_Dir;
  static std::vector<uint8_t> s_Rgb, s_Grey;
};
vtest::TempDir* TiffImages::s_Dir = nullptr;
std::vector<uint8_t> TiffImages::s_Rgb, TiffImages::s_Grey;

}  // namespace

TEST_F(TiffImages, LosslessReadsEqualGdal) {
  VTEST_REQUIRE_TOOL("tiffcp");
  VTEST_REQUIRE_TOOL("gdal_translate");
  const std::string rgb = Path("rgb.tif"), grey = Path("grey16.tif");
  const std::vector<std::string> deflate2 = {"-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=2"};
  // One fixture per row. The reference is GDAL's decoding of the same file and not the source
  // texture, so rows that rescale to Float32 or repeat a band need no expected pixels of their
  // own.
  struct Case {
    const char* name;
    std::vector<std::string> argv;  // the command writing the fixture, its output last
    const char* format;             // expected Format()
  } table[] = {
      {"none", {"tiffcp", "-c", "none", rgb}, "TIFF"},
      {"lzw", {"tiffcp", "-c", "lzw", rgb}, "TIFF"},
      {"zip", {"tiffcp", "-c", "zip", rgb}, "TIFF"},
      {"packbits", {"tiffcp", "-c", "packbits", rgb}, "TIFF"},
      {"separate", {"tiffcp", "-p", "separate", "-c", "lzw", rgb}, "TIFF"},
      {"16 none", {"tiffcp", "-c", "none", grey}, "TIFF"},
      {"16 lzw", {"tiffcp", "-c", "lzw:2", grey}, "TIFF"},
      {"16 zip", {"tiffcp", "-c", "zip", grey}, "TIFF"},
      {"16 packbits", {"tiffcp", "-c", "packbits", grey}, "TIFF"},
      {"16 big-endian", {"tiffcp", "-B", grey}, "TIFF"},
      {"16 big-endian lzw predictor", {"tiffcp", "-B", "-c", "lzw:2", grey}, "TIFF"},
      {"16 big-endian tiled",
       {"tiffcp", "-B", "-t", "-w", "128", "-l", "64", "-c", "zip", grey},
       "TIFF"},
      {"deflate 8",
       {"gdal_translate", "-q", "-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=2", rgb},
       "TIFF"},
      {"deflate 16",
       {"gdal_translate", "-q", "-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=2", grey},
       "TIFF"},
      {"float 1 band",
       {"gdal_translate", "-q", "-ot", "Float32", "-scale", "0", "65535", "-1", "1", "-co",
        "COMPRESS=DEFLATE", "-co", "PREDICTOR=3", grey},
       "TIFF"},
      {"float 3 bands",
       {"gdal_translate", "-q", "-ot", "Float32", "-scale", "0", "255", "0", "1", "-co",
        "COMPRESS=DEFLATE", "-co", "PREDICTOR=3", rgb},
       "TIFF"},
      {"float 3 bands lzw big-endian",
       {"gdal_translate", "-q", "-ot", "Float32", "-scale", "0", "255", "0", "1", "-co",
        "COMPRESS=LZW", "-co", "PREDICTOR=3", "-co", "ENDIANNESS=BIG", rgb},
       "TIFF"},
      {"tiled lzw",
       {"gdal_translate", "-q", "-co", "TILED=YES", "-co", "BLOCKXSIZE=256", "-co",
        "BLOCKYSIZE=256", "-co", "COMPRESS=LZW", "-co", "PREDICTOR=2", rgb},
       "TIFF"},
      {"webp 3",
       {"gdal_translate", "-q", "-co", "COMPRESS=WEBP", "-co", "WEBP_LOSSLESS=YES", rgb},
       "TIFF"},
      {"webp 4",
       {"gdal_translate", "-q", "-b", "1", "-b", "2", "-b", "3", "-b", "1", "-co", "ALPHA=YES",
        "-co", "COMPRESS=WEBP", "-co", "WEBP_LOSSLESS=YES", rgb},
       "TIFF"},
      {"bigtiff tiled",
       {"gdal_translate", "-q", "-co", "BIGTIFF=YES", "-co", "TILED=YES", "-co", "COMPRESS=DEFLATE",
        rgb},
       "TIFF"},
      {"zstd", {"gdal_translate", "-q", "-co", "COMPRESS=ZSTD", rgb}, "TIFF"},
      {"zstd 8 predictor tiled",
       {"gdal_translate", "-q", "-co", "COMPRESS=ZSTD", "-co", "PREDICTOR=2", "-co", "TILED=YES",
        "-co", "BLOCKXSIZE=128", "-co", "BLOCKYSIZE=64", rgb},
       "TIFF"},
      {"zstd 16 predictor big-endian",
       {"gdal_translate", "-q", "-co", "COMPRESS=ZSTD", "-co", "PREDICTOR=2", "-co",
        "ENDIANNESS=BIG", grey},
       "TIFF"},
      {"zstd float predictor 3 tiled",
       {"gdal_translate", "-q", "-ot", "Float32", "-scale", "0", "255", "0", "1", "-co",
        "COMPRESS=ZSTD", "-co", "PREDICTOR=3", "-co", "TILED=YES", rgb},
       "TIFF"},
      {"lzma", {"gdal_translate", "-q", "-co", "COMPRESS=LZMA", rgb}, "TIFF"},
      {"lzma 16 predictor tiled",
       {"gdal_translate", "-q", "-co", "COMPRESS=LZMA", "-co", "PREDICTOR=2", "-co", "TILED=YES",
        grey},
       "TIFF"},
      {"lzma float predictor 3",
       {"gdal_translate", "-q", "-ot", "Float32", "-scale", "0", "65535", "-1", "1", "-co",
        "COMPRESS=LZMA", "-co", "PREDICTOR=3", grey},
       "TIFF"},
      {"lzma separate planes",
       {"gdal_translate", "-q", "-co", "COMPRESS=LZMA", "-co", "INTERLEAVE=BAND", rgb},
       "TIFF"},
  };
  int i = 0;
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("lossless" + std::to_string(i) + ".tif");
    // The counter moves on here, after the first use, so that the .tif and the .raw of a case have
    // the same number.
    const std::string raw = Path("lossless" + std::to_string(i++) + ".raw");
    std::vector<std::string> argv = c.argv;
    argv.push_back(path);
    ASSERT_TRUE(Tool(argv));
    const std::string expected = GdalPixels(path, raw);
    // Without this check, an empty reference and an empty result of All would compare as equal.
    ASSERT_FALSE(expected.empty());
    auto o = Open(path);
    ASSERT_NE(o->image, nullptr);
    EXPECT_EQ(o->image->Format(), c.format);
    EXPECT_EQ(o->image->Width, kW);
    EXPECT_EQ(o->image->Height, kH);
    const std::string got = o->All();
    // The sizes must agree before the next check: std::mismatch walks the length of got and would
    // run past the end of a shorter expected.
    ASSERT_EQ(got.size(), expected.size());
    // Comparing to a bool keeps the failure message to one byte position. EXPECT_EQ on the strings
    // would print both images.
    EXPECT_TRUE(got == expected) << "first difference at byte "
                                 << std::mismatch(got.begin(), got.end(), expected.begin()).first -
                                        got.begin();
  }
}

TEST_F(TiffImages, LossyReadsNearGdal) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  // A smooth picture keeps codec artefacts small, so the test measures the difference between two
  // decoders and not the loss of the codec.
  std::vector<uint8_t> smooth = Smooth(kW, kH, 3);
  const std::string src = Path("smooth.tif");
  XTiffWriter writer;
  ASSERT_TRUE(writer.Write(src.c_str(), kW, kH, 3, 8, smooth.data()));
  // The second row, the tiled one, is written as lossy1.tif and is used again after the loop. A
  // row inserted before it would change which file is damaged there.
  struct Case {
    const char* name;
    std::vector<std::string> options;
  } table[] = {
      {"jpeg ycbcr", {"-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"}},
      {"jpeg ycbcr tiled",
       {"-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR", "-co", "TILED=YES"}},
      {"jpeg rgb", {"-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=RGB"}},
      {"jpeg grey", {"-b", "2", "-co", "COMPRESS=JPEG"}},
      {"webp", {"-co", "COMPRESS=WEBP", "-co", "WEBP_LEVEL=90"}},
  };
  int i = 0;
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("lossy" + std::to_string(i) + ".tif");
    const std::string raw = Path("lossy" + std::to_string(i++) + ".raw");
    std::vector<std::string> argv = {"gdal_translate", "-q"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(src);
    argv.push_back(path);
    ASSERT_TRUE(Tool(argv));
    const std::string expected = GdalPixels(path, raw);
    auto o = Open(path);
    ASSERT_NE(o->image, nullptr);
    const std::string got = o->All();
    ASSERT_EQ(got.size(), expected.size());
    int worst = 0;
    size_t at = 0;
    for (size_t k = 0; k < got.size(); k++) {
      // The bytes go through uint8_t first: where char is signed, 200 would otherwise read as -56
      // and the distance to 100 would be 156 and not 100.
      const int d = std::abs(int(uint8_t(got[k])) - int(uint8_t(expected[k])));
      if (d > worst) {
        worst = d;
        at = k;
      }
    }
    // Two JPEG or WebP decoders may round the transform and the colour conversion differently, so
    // up to 3 levels are allowed at the worst sample.
    EXPECT_LE(worst, 3) << "pixel " << (at / 3) % kW << ", " << at / 3 / kW;
  }

  // A corrupt tile gives false; the other tiles still read.
  const std::string tiled = Path("lossy1.tif"), broken = Path("broken.tif");
  std::string bytes = vtest::ReadFile(tiled);
  uint64_t offset, count;
  {
    // The tile's place is read from the directory, and the block closes the reader before the
    // damaged copy is written.
    Directory d(tiled);
    ASSERT_GT(d.reader.NbTileOffsets(), 1u);
    offset = d.reader.TileOffsets()[0];
    count = d.reader.TileByteCounts()[0];
  }
  // Eight pairs ff d9, the JPEG end-of-image marker, overwrite 16 bytes from the middle of the
  // first tile. Its headers stay intact, so the decoder starts normally and then finds the data
  // ending early.
  for (uint64_t k = count / 2; k < count / 2 + 16; k += 2) {
    bytes[size_t(offset + k)] = char(0xff);
    bytes[size_t(offset + k + 1)] = char(0xd9);
  }
  ASSERT_TRUE(vtest::WriteFile(broken, bytes));
  auto o = Open(broken);
  ASSERT_NE(o->image, nullptr);
  std::vector<uint8_t> area(256 * 256 * 3);
  // The window at 0, 0 lies in the damaged tile and the one at column 256 in the next tile. The
  // second read also shows that a failed tile does not spoil the image object for later reads.
  EXPECT_FALSE(o->image->GetArea(&o->file, 0, 0, 16, 16, area.data()));
  EXPECT_TRUE(o->image->GetArea(&o->file, 256, 0, 16, 16, area.data()));
}

TEST_F(TiffImages, StripsTilesAndConversions) {
  VTEST_REQUIRE_TOOL("tiffcp");
  VTEST_REQUIRE_TOOL("gdal_translate");
  const std::string strips = Path("r16.tif"), tiles = Path("t.tif");
  ASSERT_TRUE(Tool({"tiffcp", "-r", "16", "-c", "lzw", Path("rgb.tif"), strips}));
  ASSERT_TRUE(Tool({"tiffcp", "-t", "-w", "64", "-l", "48", "-c", "zip", Path("rgb.tif"), tiles}));
  // Both files are lossless copies of rgb.tif, so the texture itself is the reference and no GDAL
  // decoding is needed.
  const std::string source(s_Rgb.begin(), s_Rgb.end());

  for (const std::string& path : {strips, tiles}) {
    SCOPED_TRACE(path);
    auto o = Open(path);
    ASSERT_NE(o->image, nullptr);
    XBaseImage& image = *o->image;
    EXPECT_EQ(o->All(), source);  // the short last strip (389 = 24 x 16 + 5) included
    EXPECT_EQ(image.BlockHeight(), path == strips ? 16u : 48u);
    EXPECT_EQ(image.Gsd, 0.);
    std::vector<uint8_t> area(kW * kH * 3);
    // A window ending at the edges reads; one pixel more does not.
    EXPECT_TRUE(image.GetArea(&o->file, kW - 20, kH - 7, 20, 7, area.data()));
    // 60 bytes are the 20 pixels of the window's first row, row 382 from column 493.
    EXPECT_EQ(std::memcmp(area.data(), s_Rgb.data() + ((kH - 7) * kW + kW - 20) * 3, 60), 0);
    EXPECT_FALSE(image.GetArea(&o->file, kW - 20, kH - 7, 21, 7, area.data()));
    EXPECT_FALSE(image.GetArea(&o->file, kW - 20, kH - 7, 20, 8, area.data()));
    // Reduced reading keeps the same bounds as GetArea, checked on the window at full size, and a
    // factor of 0 is refused rather than used as a divisor.
    EXPECT_FALSE(image.GetZoomArea(&o->file, kW - 20, kH - 7, 21, 7, area.data(), 2));
    EXPECT_FALSE(image.GetZoomArea(&o->file, 0, 0, 9, 9, area.data(), 0));
    // Factor 3 takes columns and rows x, x + 3, x + 6.
    const uint32_t x = 250, y = 60;
    // The output has 10 / 3 = 3 columns and rows, so x + 9 is dropped although it lies inside the
    // window. Columns 250, 253 and 256 cross the tile edge at 256, and rows 60, 63 and 66 cross
    // the strip edge at 64.
    ASSERT_TRUE(image.GetZoomArea(&o->file, x, y, 10, 10, area.data(), 3));
    for (uint32_t j = 0; j < 3; j++)
      for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(std::memcmp(area.data() + (j * 3 + i) * 3,
                              s_Rgb.data() + ((y + 3 * j) * kW + x + 3 * i) * 3, 3),
                  0);
    // Sizes that 7 does not divide: 512 / 7 gives 73 columns and 387 / 7 gives 55 rows. The check
    // below takes the last output pixel, column 72 and row 54, which is source column 1 + 72 * 7 =
    // 505 and row 2 + 54 * 7 = 380.
    ASSERT_TRUE(image.GetZoomArea(&o->file, 1, 2, kW - 1, kH - 2, area.data(), 7));
    EXPECT_EQ(
        std::memcmp(
            area.data() + ((kH - 2) / 7 - 1) * ((kW - 1) / 7) * 3 + ((kW - 1) / 7 - 1) * 3,
            s_Rgb.data() + ((2 + ((kH - 2) / 7 - 1) * 7) * kW + 1 + ((kW - 1) / 7 - 1) * 7) * 3, 3),
        0);
    ASSERT_TRUE(image.GetLine(&o->file, kH - 1, area.data()));
    EXPECT_EQ(std::memcmp(area.data(), s_Rgb.data() + (kH - 1) * kW * 3, kW * 3), 0);
    // Lines count from 0, so kH is the first one outside the image.
    EXPECT_FALSE(image.GetLine(&o->file, kH, area.data()));
  }
  {
    // The block counts include the partial blocks: 24 full strips and a short one make 25, and 9
    // columns by 9 rows of tiles make 81.
    auto o = Open(strips);
    EXPECT_EQ(
        o->image->GetInfo(),
        "Largeur:513;Hauteur:389;Nb Bits:8;Nb Sample:3;Xmin:0;Ymax:0;GSD:0;Nb Strip:25;RowsPerStrip:16;"
        "Compression:LZW;Predictor:1;PhotInt:RGB;PlanarConfiguration:1;SampleFormat:1;");
    auto t = Open(tiles);
    EXPECT_EQ(
        t->image->GetInfo(),
        "Largeur:513;Hauteur:389;Nb Bits:8;Nb Sample:3;Xmin:0;Ymax:0;GSD:0;Nb Tiles:81;TileW:64;TileH:48;"
        "Compression:DEFLATE;Predictor:1;PhotInt:RGB;PlanarConfiguration:1;SampleFormat:1;");
  }
  {  // two tiled images read alternately on the same tile index
    const std::string src = Path("rgb2.tif"), other = Path("t2.tif");
    std::vector<uint8_t> second = rtest::Texture(kW, kH, 3, 2);
    XTiffWriter writer;
    ASSERT_TRUE(writer.Write(src.c_str(), kW, kH, 3, 8, second.data()));
    ASSERT_TRUE(Tool({"tiffcp", "-t", "-w", "64", "-l", "48", "-c", "zip", src, other}));
    auto a = Open(tiles), b = Open(other);
    ASSERT_NE(a->image, nullptr);
    ASSERT_NE(b->image, nullptr);
    const std::string sa = a->All(), sb = b->All();
    // The textures must differ, or a tile served from the wrong image would go unnoticed.
    ASSERT_NE(sa, sb);
    std::vector<uint8_t> pa(10 * 10 * 3), pb(10 * 10 * 3);
    for (int round = 0; round < 3; round++) {
      // The window from 5, 5 to 14, 14 lies in tile 0 of both files. If decoded tiles were told
      // apart by index alone, one image would get the other's pixels from the second read on.
      ASSERT_TRUE(a->image->GetArea(&a->file, 5, 5, 10, 10, pa.data()));
      ASSERT_TRUE(b->image->GetArea(&b->file, 5, 5, 10, 10, pb.data()));
      EXPECT_EQ(std::memcmp(pa.data(), s_Rgb.data() + (5 * kW + 5) * 3, 30), 0);
      EXPECT_EQ(std::memcmp(pb.data(), sb.data() + (5 * kW + 5) * 3, 30), 0);
    }
    // Another thread has buffers of its own.
    std::thread reader([&] {
      std::vector<uint8_t> px(30);
      EXPECT_TRUE(b->image->GetArea(&b->file, 5, 5, 10, 1, px.data()));
      EXPECT_EQ(std::memcmp(px.data(), sb.data() + (5 * kW + 5) * 3, 30), 0);
    });
    // Joining before the next read means that the two threads do not use the images or files at
    // the same time.
    reader.join();
    ASSERT_TRUE(a->image->GetArea(&a->file, 5, 5, 10, 10, pa.data()));
    EXPECT_EQ(std::memcmp(pa.data(), s_Rgb.data() + (5 * kW + 5) * 3, 30), 0);
  }
}

TEST_F(TiffImages, SampleLayouts) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  {  // bilevel images: one byte per pixel, white 255
    std::vector<uint8_t> bits(10 * 3);
    // The values are 0 or 1 and alternate along rows and columns. Ten pixels take one byte and two
    // bits once packed, so a row ends in padding bits that must not become pixels.
    for (uint32_t j = 0; j < 3; j++)
      for (uint32_t i = 0; i < 10; i++) bits[j * 10 + i] = uint8_t((i * 3 + j) % 2);
    const std::string src = Path("bits.tif");
    XTiffWriter writer;
    ASSERT_TRUE(writer.Write(src.c_str(), 10, 3, 1, 8, bits.data()));
    for (bool whiteIsZero : {false, true}) {
      SCOPED_TRACE(whiteIsZero);
      const std::string path = Path(whiteIsZero ? "mw.tif" : "mb.tif");
      ASSERT_TRUE(
          Tool({"gdal_translate", "-q", "-co", "NBITS=1", "-co",
                whiteIsZero ? "PHOTOMETRIC=MINISWHITE" : "PHOTOMETRIC=MINISBLACK", src, path}));
      auto o = Open(path);
      ASSERT_NE(o->image, nullptr);
      EXPECT_EQ(o->image->NbByte(), 1u);
      std::vector<uint8_t> row(10);
      for (uint32_t j = 0; j < 3; j++) {
        ASSERT_TRUE(o->image->GetLine(&o->file, j, row.data()));
        // The comparison with whiteIsZero is done before the ?: choice. A stored 1 gives 255 when
        // black is zero and 0 when white is zero; a stored 0 gives the opposite.
        for (uint32_t i = 0; i < 10; i++)
          EXPECT_EQ(row[i], (bits[j * 10 + i] == 1) != whiteIsZero ? 255 : 0) << i << "," << j;
      }
      std::vector<uint8_t> part(4);
      // The window starts at the seventh pixel of a packed byte and runs into the next byte.
      // part[3] is column 9 of row 1, where the source is (27 + 1) % 2 = 0, so 0 or 255 is
      // expected depending on the photometric.
      ASSERT_TRUE(o->image->GetArea(&o->file, 6, 1, 4, 1, part.data()));
      EXPECT_EQ(part[3], (bits[19] == 1) != whiteIsZero ? 255 : 0);
    }
  }
  {  // CMYK comes as RGBA with alpha 255
    std::vector<uint8_t> cmyk = rtest::Texture(20, 10, 4, 9);
    const std::string src = Path("cmyk_src.tif"), path = Path("cmyk.tif");
    XTiffWriter writer;
    ASSERT_TRUE(writer.Write(src.c_str(), 20, 10, 4, 8, cmyk.data()));
    ASSERT_TRUE(Tool(
        {"gdal_translate", "-q", "-co", "PHOTOMETRIC=CMYK", "-co", "COMPRESS=LZW", src, path}));
    auto o = Open(path);
    ASSERT_NE(o->image, nullptr);
    const std::string got = o->All();
    std::vector<uint8_t> expected = cmyk;
    // The expected pixels come from the class's own conversion, so this shows that reading applies
    // it. The loop below checks the alpha bytes without relying on it.
    XBaseImage::CmykToRgba(expected.data(), 20, 10);
    EXPECT_EQ(got, std::string(expected.begin(), expected.end()));
    for (size_t p = 3; p < got.size(); p += 4) ASSERT_EQ(uint8_t(got[p]), 255);
  }
  {  // planar samples: the planes not selected are not read, even past the end of the file
    TiffBuilder b(true, false);
    b.Header(8);
    // Positions are worked out before writing: the directory at 8 holds a 2-byte count, nine
    // entries of 12 bytes and a 4-byte link, so bits is 122, then offsets 130, counts 146 and
    // start 162. Adding or removing a tag changes the 9, and the Values calls must keep this
    // order.
    const uint64_t bits = 8 + 2 + 12 * 9 + 4, offsets = bits + 8, counts = offsets + 16,
                   start = counts + 16;
    b.Ifd({{256, 3, 1, {4}},
           {257, 3, 1, {2}},
           {258, 3, 4, {}, bits},
           {262, 3, 1, {2}},
           {273, 4, 4, {}, offsets},
           {277, 3, 1, {4}},
           {278, 3, 1, {2}},
           {279, 4, 4, {}, counts},
           {284, 3, 1, {2}}},
          0);
    b.Values({8, 8, 8, 8}, 2);
    // Three planes of 8 bytes follow one another from 162 to 185. The fourth offset, 100000, is
    // far past the end of the file.
    b.Values({start, start + 8, start + 16, 100000}, 4);
    b.Values({8, 8, 8, 8}, 4);
    for (int plane = 0; plane < 3; plane++)
      for (int p = 0; p < 8; p++)
        b.PutAt(start + uint64_t(plane * 8 + p), uint64_t(plane * 100 + p), 1);
    const std::string path = Path("planar.tif");
    ASSERT_TRUE(vtest::WriteFile(path, b.Bytes()));
    auto o = Open(path);
    ASSERT_NE(o->image, nullptr);
    std::vector<uint8_t> area(4 * 2 * 4);
    // With no selection the fourth plane is needed as well, and its failure fails the read.
    EXPECT_FALSE(o->image->GetArea(&o->file, 0, 0, 4, 2, area.data()));
    const uint8_t channels[3] = {0, 1, 2};
    o->image->SetChannels(channels);
    ASSERT_TRUE(o->image->GetArea(&o->file, 0, 0, 4, 2, area.data()));
    // A pixel still takes four bytes in the buffer when three channels are selected, hence p * 4.
    // The fourth byte is not checked.
    for (int p = 0; p < 8; p++)
      for (int s = 0; s < 3; s++) EXPECT_EQ(area[size_t(p * 4 + s)], s * 100 + p);
    const uint8_t reversed[3] = {2, 1, 0};
    o->image->SetChannels(reversed);
    EXPECT_TRUE(o->image->GetArea(&o->file, 0, 0, 4, 2, area.data()));
    // A null pointer drops the selection, so the missing plane is needed again. Planes read before
    // do not make this read succeed.
    o->image->SetChannels(nullptr);
    EXPECT_FALSE(o->image->GetArea(&o->file, 0, 0, 4, 2, area.data()));
  }
}

// Damaged or extreme directories. A bad strip must fail by itself while its sound neighbour still
// reads, and huge declared sizes must not lead to huge buffers.
TEST_F(TiffImages, HostileFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    bool firstStrip;   // the first strip reads
    bool secondStrip;  // the second strip reads
  };
  std::vector<Case> table;
  // width x height grey pixels in two strips of 2 rows; the first strip at off0 (0: in
  // place) with the byte count count0, the second one sound.
  auto strips = [](bool big, uint64_t off0, uint64_t count0, uint32_t width, uint16_t compression,
                   const std::string& payload, bool loop = false) {
    TiffBuilder b(true, big);
    // The directory goes last here, so the header first gets 0 and is patched below once the
    // position of the directory is known.
    b.Header(0);
    const int size = big ? 8 : 4;
    // Two arrays of two values stand between the header and the pixels: data is 8 + 16 = 24 in a
    // classic file and 16 + 32 = 48 in a BigTIFF. Each strip is 8 x 2 = 16 bytes at the usual
    // width of 8, so the second begins at data + 16.
    const uint64_t header = big ? 16 : 8, data = header + 4 * uint64_t(size);
    const uint64_t offsets = b.Values({off0 ? off0 : data, data + 16}, size);
    const uint64_t counts = b.Values({count0, 16}, size);
    b.Bytes() += payload;
    const uint16_t type = big ? 16 : 4;
    const uint64_t ifd = b.Ifd({{256, 4, 1, {width}},
                                {257, 4, 1, {4}},
                                {258, 3, 1, {8}},
                                {259, 3, 1, {compression}},
                                {273, type, 2, {}, offsets},
                                {278, 4, 1, {2}},
                                {279, type, 2, {}, counts}},
                               0);
    b.PutAt(big ? 8 : 4, ifd, size);
    // The link to the next directory follows the entry count and the seven entries. Pointing it
    // back at the same directory makes a chain without end, which the reader has to leave.
    if (loop) b.PutAt(ifd + (big ? 8 + 20 * 7 : 2 + 12 * 7), ifd, size);
    return b.Bytes();
  };
  const std::string pixels(32, '\x11');
  // A LZW stream passing 4095 entries without a clear code.
  std::string lzw;
  {
    uint64_t bitCount = 0;
    auto put = [&](uint32_t code, uint32_t width) {
      // Codes are packed from the highest bit down, the bit order of TIFF LZW, and a new byte is
      // started every 8 bits.
      for (uint32_t b = width; b-- > 0;) {
        if (bitCount % 8 == 0) lzw.push_back('\0');
        if ((code >> b) & 1) lzw.back() = char(uint8_t(lzw.back()) | (0x80 >> (bitCount % 8)));
        bitCount++;
      }
    };
    uint32_t width = 9, next = 258;
    put(256, 9);
    // The codes are literals below 200, one output byte each, and none clears the table, which is
    // full after the 3839th code. The strip declares 2000 x 2 = 4000 bytes, so a decoder cannot
    // finish it before the table is full.
    for (int i = 0; i < 5000; i++) {
      put(uint32_t(i % 200), width);
      if (i > 0 && next < 4096) {
        next++;
        // The width grows one entry early, as TIFF writers do: 10 bits from 511 and not from 512.
        // It stays at 12 once the table is full.
        width = next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9;
      }
    }
  }
  table.push_back({"sound", strips(false, 0, 16, 8, 1, pixels), true, true});
  table.push_back({"sound BigTIFF", strips(true, 0, 16, 8, 1, pixels), true, true});
  // This count needs a BigTIFF. Cut to 32 bits it would become 0, so the size must be kept in 64
  // bits up to the check.
  table.push_back(
      {"byte count of 4 GiB", strips(true, 0, uint64_t(1) << 32, 8, 1, pixels), false, true});
  table.push_back(
      {"byte count of 4 GiB - 1", strips(false, 0, 0xffffffffu, 8, 1, pixels), false, true});
  table.push_back({"byte count past the end", strips(false, 0, 1000, 8, 1, pixels), false, true});
  table.push_back({"offset past the end", strips(false, 1u << 30, 16, 8, 1, pixels), false, true});
  table.push_back(
      {"LZW without clear codes", strips(false, 0, lzw.size(), 2000, 5, lzw), false, false});
  table.push_back({"looping chain", strips(false, 0, 16, 8, 1, pixels, true), true, true});
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // The cases rewrite the same path. A block remembered under that name from the sound file
    // would make a damaged one appear to read.
    const std::string path = Path("hostile.tif");
    ASSERT_TRUE(vtest::WriteFile(path, c.bytes));
    auto o = Open(path);
    ASSERT_NE(o->image, nullptr);
    // The buffer holds two rows at full width, enough for both reads, since the second is only 8
    // pixels wide.
    std::vector<uint8_t> area(size_t(o->image->Width) * 2);
    EXPECT_EQ(o->image->Format(), "TIFF");  // one IFD: not cloud-optimised, looping or not
    EXPECT_EQ(o->image->GetArea(&o->file, 0, 0, o->image->Width, 2, area.data()), c.firstStrip);
    EXPECT_EQ(o->image->GetArea(&o->file, 0, 2, 8, 2, area.data()), c.secondStrip);
  }

  {  // a tile past the block limit is refused before any allocation; a strip of that
     // size is streamed, and its corrupt stream fails the read without holding the strip
    TiffBuilder t(true, false);
    t.Header(8);
    t.Ifd({{256, 4, 1, {70000}},
           {257, 4, 1, {70000}},
           {258, 3, 1, {8}},
           {259, 3, 1, {8}},
           {322, 4, 1, {70000}},
           {323, 4, 1, {70000}},
           {324, 4, 1, {200}},
           {325, 4, 1, {16}}},
          0);
    t.PadTo(216);
    const std::string tiled = Path("huge_tile.tif");
    ASSERT_TRUE(vtest::WriteFile(tiled, t.Bytes()));
    // 70000 x 70000 is 4.9e9 bytes, more than 32 bits can count. The refusal comes when the file
    // is opened, before a read is asked for.
    EXPECT_EQ(Open(tiled)->image, nullptr);

    TiffBuilder b(true, false);
    b.Header(8);
    b.Ifd({{256, 4, 1, {70000}},
           {257, 4, 1, {70000}},
           {258, 3, 1, {8}},
           {259, 3, 1, {8}},
           {273, 4, 1, {200}},
           {278, 4, 1, {70000}},
           {279, 4, 1, {16}}},
          0);
    b.PadTo(216);
    const std::string path = Path("huge.tif");
    ASSERT_TRUE(vtest::WriteFile(path, b.Bytes()));
    auto o = Open(path);
    ASSERT_NE(o->image, nullptr);
    std::vector<uint8_t> row(16);
    EXPECT_FALSE(o->image->GetArea(&o->file, 0, 0, 16, 1, row.data()));
    // The failed read must leave less than 1 MiB in the cache for this image, although the strip
    // declares 4.9e9 bytes.
    EXPECT_LT(XBlockCache::Shared().BytesOf(static_cast<XTiffImage*>(o->image.get())->CacheKey()),
              uint64_t(1) << 20);
    // Uncompressed, the same strip is read row by row.
    b.PutAt(10 + 12 * 3 + 8, 1, 2);
    ASSERT_TRUE(vtest::WriteFile(path, b.Bytes()));
    auto raw = Open(path);
    ASSERT_NE(raw->image, nullptr);
    // The file ends at 216, so the 16 bytes from 200 are there for the start of row 0. Row 1 would
    // begin at 200 + 70000, past the end.
    EXPECT_TRUE(raw->image->GetArea(&raw->file, 0, 0, 16, 1, row.data()));
    EXPECT_FALSE(raw->image->GetArea(&raw->file, 0, 1, 16, 1, row.data()));
  }
  {  // fewer tile offsets than tiles: the missing tiles do not read
    TiffBuilder b(true, false);
    b.Header(8);
    // Seven entries put the data at 98. The 32 x 16 image needs two tiles, but the directory gives
    // one offset and one count.
    const uint64_t data = 8 + 2 + 12 * 7 + 4;
    b.Ifd({{256, 4, 1, {32}},
           {257, 4, 1, {16}},
           {258, 3, 1, {8}},
           {322, 4, 1, {16}},
           {323, 4, 1, {16}},
           {324, 4, 1, {data}},
           {325, 4, 1, {256}}},
          0);
    b.PadTo(data + 256);
    const std::string path = Path("tiles.tif");
    ASSERT_TRUE(vtest::WriteFile(path, b.Bytes()));
    auto o = Open(path);
    ASSERT_NE(o->image, nullptr);
    std::vector<uint8_t> area(32 * 16);
    EXPECT_TRUE(o->image->GetArea(&o->file, 0, 0, 16, 16, area.data()));
    EXPECT_FALSE(o->image->GetArea(&o->file, 0, 0, 32, 16, area.data()));
    // Factor 2 still samples columns 16 to 30, which lie in the missing tile, so reduced reading
    // must fail as well.
    EXPECT_FALSE(o->image->GetZoomArea(&o->file, 0, 0, 32, 16, area.data(), 2));
  }
}

TEST_F(TiffImages, UncompressedStripReadRowByRow) {
  // One strip above the direct-reading size: rows come from the file, windows and
  // reduced windows as in memory.
  const uint32_t w = 3000, h = 2000;
  std::vector<uint8_t> rgb = rtest::Texture(w, h, 3, 3);
  const std::string path = Path("single.tif");
  {
    TiffBuilder b(false, false);
    b.Header(8);
    // The directory with eight entries ends at 110, the three bit depths take 6 bytes there, and
    // the pixels start at 116. The rows-per-strip value exceeds the height, which makes the whole
    // image one strip of 18,000,000 bytes.
    const uint64_t data = 8 + 2 + 12 * 8 + 4 + 6;
    b.Ifd({{256, 4, 1, {w}},
           {257, 4, 1, {h}},
           {258, 3, 3, {}, 8 + 2 + 12 * 8 + 4},
           {262, 3, 1, {2}},
           {273, 4, 1, {data}},
           {277, 3, 1, {3}},
           {278, 4, 1, {0xffffffffu}},
           {279, 4, 1, {uint64_t(w) * h * 3}}},
          0);
    b.Values({8, 8, 8}, 2);
    b.Bytes().append(rgb.begin(), rgb.end());
    ASSERT_TRUE(vtest::WriteFile(path, b.Bytes()));
  }
  auto o = Open(path);
  ASSERT_NE(o->image, nullptr);
  // Block readers take it row by row too: the statistics hold one row, not the image.
  EXPECT_EQ(o->image->BlockHeight(), 1u);
  std::vector<uint8_t> area(100 * 50 * 3);
  // The window ends exactly at the right and bottom edges: 2900 + 100 = 3000 and 1950 + 50 = 2000.
  ASSERT_TRUE(o->image->GetArea(&o->file, 2900, 1950, 100, 50, area.data()));
  for (uint32_t j = 0; j < 50; j++)
    ASSERT_EQ(
        std::memcmp(area.data() + j * 300, rgb.data() + ((1950 + j) * size_t(w) + 2900) * 3, 300),
        0);
  // 800 x 400 at factor 8 gives 100 x 50 pixels, which fits the same buffer. The last one comes
  // from column 30 + 99 * 8 = 822 and row 40 + 49 * 8 = 432.
  ASSERT_TRUE(o->image->GetZoomArea(&o->file, 30, 40, 800, 400, area.data(), 8));
  for (uint32_t j = 0; j < 50; j++)
    for (uint32_t i = 0; i < 100; i++)
      ASSERT_EQ(std::memcmp(area.data() + (j * 100 + i) * 3,
                            rgb.data() + ((40 + 8 * j) * size_t(w) + 30 + 8 * i) * 3, 3),
                0);
  double mn[3], mx[3], mean[3];
  int32_t nd[3];
  // The last argument lies far outside the 0 to 255 range of the samples, and the values expected
  // below are taken over the full image.
  ASSERT_TRUE(o->image->GetStatistics(&o->file, mn, mx, mean, nd, -1e38));
  for (int k = 0; k < 3; k++) {
    uint8_t lo = 255, hi = 0;
    double sum = 0;
    for (size_t p = size_t(k); p < rgb.size(); p += 3) {
      lo = std::min(lo, rgb[p]);
      hi = std::max(hi, rgb[p]);
      sum += rgb[p];
    }
    EXPECT_EQ(mn[k], lo);
    EXPECT_EQ(mx[k], hi);
    EXPECT_NEAR(mean[k], sum / (double(w) * h), 1e-9);
  }
}

TEST_F(TiffImages, ZstdAndLzmaLevelsOfCloudOptimisedFiles) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  // With blocks of 128, a side of 1024 gives reduced levels of 512, 256 and 128 pixels, one for
  // each factor tested below.
  const uint32_t n = 1024;
  const std::string src = Path("cog_src.tif");
  std::vector<uint8_t> rgb = rtest::Texture(n, n, 3, 6);
  XTiffWriter writer;
  ASSERT_TRUE(writer.Write(src.c_str(), n, n, 3, 8, rgb.data()));
  for (const char* compression : {"ZSTD", "LZMA"}) {
    SCOPED_TRACE(compression);
    const std::string cog = Path(std::string("cog_") + compression + ".tif");
    ASSERT_TRUE(Tool({"gdal_translate", "-q", "-of", "COG", "-co", "BLOCKSIZE=128", "-co",
                      std::string("COMPRESS=") + compression, "-co", "PREDICTOR=YES", "-co",
                      "OVERVIEW_RESAMPLING=NEAREST", src, cog}));
    auto o = Open(cog);
    ASSERT_NE(o->image, nullptr);
    EXPECT_EQ(o->image->Format(), "COG");
    EXPECT_EQ(o->All(), std::string(rgb.begin(), rgb.end()));
    // Each factor of two is GDAL's overview of that rank.
    for (uint32_t level = 0, f = 2; f <= 8; level++, f *= 2) {
      SCOPED_TRACE(f);
      std::vector<uint8_t> area(size_t(n / f) * (n / f) * 3);
      ASSERT_TRUE(o->image->GetZoomArea(&o->file, 0, 0, n, n, area.data(), f));
      const std::string expected =
          GdalPixels(cog, Path("cog_ov.raw"), {"-oo", "OVERVIEW_LEVEL=" + std::to_string(level)});
      EXPECT_TRUE(expected == std::string(area.begin(), area.end()));
    }
  }
}

// Strips decoding to more than the streaming size: bands of rows come from the
// stream, windows below go on from it, windows above start it again.
TEST_F(TiffImages, LargeStripsAreStreamedByBands) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  XBlockCache& cache = XBlockCache::Shared();
  const XBlockCacheSettings saved = cache.Settings();
  XBlockCacheSettings settings = saved;
  // 64 KiB is well below the single strip of 513 x 389 x 3 = 598,671 bytes, and below one separate
  // plane of 199,557 bytes. It must be set before the files are opened for them to be streamed.
  settings.streamStripBytes = 64 << 10;
  cache.SetSettings(settings);
  const std::string source(s_Rgb.begin(), s_Rgb.end());
  struct Case {
    const char* name;
    std::vector<std::string> options;
  } table[] = {
      {"deflate predictor", {"-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=2"}},
      {"lzw", {"-co", "COMPRESS=LZW"}},
      {"packbits", {"-co", "COMPRESS=PACKBITS"}},
      {"zstd", {"-co", "COMPRESS=ZSTD"}},
      {"lzma predictor", {"-co", "COMPRESS=LZMA", "-co", "PREDICTOR=2"}},
      {"uncompressed", {}},
      {"deflate separate planes", {"-co", "COMPRESS=DEFLATE", "-co", "INTERLEAVE=BAND"}},
  };
  int i = 0;
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("stream" + std::to_string(i++) + ".tif");
    // A block height equal to the image height puts the whole image, or a whole plane, in one
    // strip.
    std::vector<std::string> argv = {"gdal_translate", "-q", "-co", "BLOCKYSIZE=389"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(Path("rgb.tif"));
    argv.push_back(path);
    ASSERT_TRUE(Tool(argv));
    auto o = Open(path);
    ASSERT_NE(o->image, nullptr);
    auto* strips = dynamic_cast<XTiffStripImage*>(o->image.get());
    ASSERT_NE(strips, nullptr);
    ASSERT_TRUE(strips->Streamed());
    EXPECT_EQ(strips->BlockHeight(), strips->BandRows());
    EXPECT_LT(strips->BandRows(), kH);
    XFile& file = o->file;
    std::vector<uint8_t> area(size_t(kW) * kH * 3);
    // Compares a window packed in area, w * 3 bytes a row, with the same rectangle of the source.
    auto same = [&](uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
      for (uint32_t j = 0; j < h; j++)
        if (std::memcmp(area.data() + size_t(j) * w * 3, s_Rgb.data() + ((y + j) * kW + x) * 3,
                        size_t(w) * 3) != 0)
          return false;
      return true;
    };
    // One row in the middle holds about a band, not the strip.
    ASSERT_TRUE(o->image->GetArea(&file, 100, 200, 64, 1, area.data()));
    EXPECT_TRUE(same(100, 200, 64, 1));
    // The bound is one band of three samples per pixel; with separate planes it is the sum of one
    // band from each plane. Keeping the full strip would exceed it.
    EXPECT_LE(cache.BytesOf(strips->CacheKey()), uint64_t(strips->BandRows()) * kW * 3);
    ASSERT_TRUE(o->image->GetArea(&file, 0, 300, kW, 80, area.data()));  // below: goes on
    EXPECT_TRUE(same(0, 300, kW, 80));
    ASSERT_TRUE(o->image->GetArea(&file, 7, 3, 50, 40, area.data()));  // above: starts again
    EXPECT_TRUE(same(7, 3, 50, 40));
    ASSERT_TRUE(o->image->GetLine(&file, kH - 1, area.data()));
    EXPECT_TRUE(same(0, kH - 1, kW, 1));
    EXPECT_EQ(o->All(), source);
    // The output is 10 x 10. Its last pixel, column 9 and row 9, is source column 1 + 27 = 28 and
    // row 2 + 27 = 29.
    ASSERT_TRUE(o->image->GetZoomArea(&file, 1, 2, 30, 30, area.data(), 3));
    EXPECT_EQ(
        std::memcmp(area.data() + 3 * (9 * 10 + 9), s_Rgb.data() + ((2 + 27) * kW + 1 + 27) * 3, 3),
        0);
    // A strip cut by the end of the file does not read, as a whole strip would not.
    std::string bytes = vtest::ReadFile(path);
    const std::string cut = Path("stream_cut.tif");
    ASSERT_TRUE(vtest::WriteFile(cut, bytes.substr(0, bytes.size() * 2 / 3)));
    auto broken = Open(cut);
    if (!broken->image) continue;  // the directory sat in the part cut off
    EXPECT_FALSE(broken->image->GetArea(&broken->file, 0, kH - 2, kW, 2, area.data()));
    // The top rows fail as well, even where their bytes come before the cut, because the directory
    // declares more data than the file holds. The shortened byte count further down behaves
    // differently.
    EXPECT_FALSE(broken->image->GetArea(&broken->file, 0, 0, kW, 2, area.data()));
  }
  {  // JPEG strips stream by scanlines: the same pixels as the whole strip decoded
    const std::string smooth = Path("stream_smooth.tif");
    std::vector<uint8_t> pixels = Smooth(kW, kH, 3);
    XTiffWriter writer;
    ASSERT_TRUE(writer.Write(smooth.c_str(), kW, kH, 3, 8, pixels.data()));
    for (const char* photometric : {"YCBCR", "RGB"}) {
      SCOPED_TRACE(photometric);
      const std::string path = Path(std::string("stream_jpeg_") + photometric + ".tif");
      ASSERT_TRUE(Tool({"gdal_translate", "-q", "-co", "BLOCKYSIZE=389", "-co", "COMPRESS=JPEG",
                        "-co", std::string("PHOTOMETRIC=") + photometric, smooth, path}));
      auto streamed = Open(path);
      ASSERT_NE(streamed->image, nullptr);
      ASSERT_TRUE(dynamic_cast<XTiffStripImage*>(streamed->image.get())->Streamed());
      std::vector<uint8_t> part(size_t(kW) * 10 * 3);
      // Reading from the middle first makes the decoder skip 200 rows, and the full read that
      // follows has to go back to the top.
      ASSERT_TRUE(streamed->image->GetArea(&streamed->file, 0, 200, kW, 10, part.data()));
      const std::string rows = streamed->All();
      // The streamed reads are finished at this point. With the saved settings, the same file
      // opened again is decoded as a whole strip and serves as the reference.
      cache.SetSettings(saved);
      auto whole = Open(path);
      ASSERT_NE(whole->image, nullptr);
      ASSERT_FALSE(dynamic_cast<XTiffStripImage*>(whole->image.get())->Streamed());
      const std::string expected = whole->All();
      ASSERT_FALSE(expected.empty());
      // Both sides come from this library's own decoding, so they must be identical, with no
      // tolerance.
      EXPECT_TRUE(rows == expected);
      EXPECT_EQ(std::memcmp(part.data(), expected.data() + size_t(200) * kW * 3, part.size()), 0);
      // The low limit is needed again for the next photometric.
      cache.SetSettings(settings);
    }
  }
  {  // a strip whose stream ends half-way: the bands above read, the ones below fail
    // stream0.tif comes from the first row of the table above, the deflate case with a predictor,
    // so that row has to stay first.
    const std::string path = Path("stream0.tif"), shortened = Path("stream_short.tif");
    std::string bytes = vtest::ReadFile(path);
    Directory d(path);
    const uint32_t count = uint32_t(d.reader.StripByteCounts()[0]);
    // The byte count of the one strip, a LONG in its entry.
    const std::string entry("\x17\x01\x04\x00\x01\x00\x00\x00", 8);
    const size_t at = bytes.find(entry);
    ASSERT_NE(at, std::string::npos);
    uint32_t stored;
    std::memcpy(&stored, bytes.data() + at + 8, 4);
    // Confirms that the pattern was found in the directory and not by chance in the compressed
    // data.
    ASSERT_EQ(stored, count);
    const uint32_t half = count / 2;
    // The file keeps its full length, so the halved strip still lies inside it. It is accepted,
    // and decoding then runs out of data on the way down.
    std::memcpy(&bytes[at + 8], &half, 4);
    ASSERT_TRUE(vtest::WriteFile(shortened, bytes));
    auto o = Open(shortened);
    ASSERT_NE(o->image, nullptr);
    std::vector<uint8_t> area(size_t(kW) * 2 * 3);
    // The failing read comes first on purpose of the check: the top rows must still decode
    // afterwards, which requires the stream to start again after an error.
    EXPECT_FALSE(o->image->GetArea(&o->file, 0, kH - 2, kW, 2, area.data()));
    EXPECT_TRUE(o->image->GetArea(&o->file, 0, 0, kW, 2, area.data()));
    EXPECT_EQ(std::memcmp(area.data(), s_Rgb.data(), area.size()), 0);
  }
  // The cache is shared by the process, so tests that run later would otherwise open their files
  // with the low limit.
  cache.SetSettings(saved);
}
