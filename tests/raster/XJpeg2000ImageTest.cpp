// The JPEG 2000 reader against OpenJPEG's own decoder (opj_decompress) and GDAL
// (gdal_translate, gdalinfo): regions and reduced regions of untiled and tiled
// files, components and precisions, georeferences in the GML and GeoJP2 forms, and
// damaged inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ImageTestTools.h"
#include "MutationHarness.h"
#include "RasterTestTools.h"
#include "TestTools.h"
#include "XBlockCache.h"
#include "XJ2kRegionReader.h"
#include "XJp2Boxes.h"
#include "XJpeg2000Image.h"
#include "XParserXML.h"
#include "XTiffWriter.h"

namespace {

using itest::Pnm;

// 8-bit samples of a w x h x n image with edges and noise, so that every window differs.
std::vector<uint16_t> Pattern(uint32_t w, uint32_t h, uint32_t n, uint32_t maxval,
                              uint32_t seed = 7) {
  // The size is computed in size_t, and the samples are interleaved, pixel by pixel.
  std::vector<uint16_t> v(size_t(w) * h * n);
  uint32_t state = seed;
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      for (uint32_t c = 0; c < n; c++) {
        // A linear congruential generator; unsigned overflow is its modulo 2^32. With a fixed seed
        // the pattern is the same on every run.
        state = state * 1664525u + 1013904223u;
        // The factor maxval / 255 + 1 spreads the ramps over deeper samples: 2 for 255, 17 for
        // 4095 and 258 for 65535. The slopes differ by component, so swapped components show.
        uint64_t smooth = (uint64_t(x) * (3 + c) + uint64_t(y) * (5 + 2 * c)) * (maxval / 255 + 1);
        v[(size_t(y) * w + x) * n + c] =
            uint16_t((smooth + (state >> 26) * (maxval / 255 + 1)) % (uint64_t(maxval) + 1));
      }
  return v;
}

// Encodes a PNM with opj_compress; "" on failure.
std::string Encode(const vtest::TempDir& dir, const std::string& name, const std::string& pnm,
                   const std::vector<std::string>& extra) {
  // The second character of a PNM is its kind: "P5" is grey and takes .pgm, the rest .ppm. The
  // encoder goes by the extension. The text must have at least two characters.
  std::string src = dir.File(name + (pnm[1] == '5' ? ".pgm" : ".ppm"));
  if (!vtest::WriteFile(src, pnm)) return "";
  // The extension in the name also chooses the output: .jp2 for a file with boxes, .j2k for the
  // bare code-stream.
  std::string out = dir.File(name);
  std::vector<std::string> argv = {"opj_compress", "-i", src, "-o", out};
  argv.insert(argv.end(), extra.begin(), extra.end());
  // Callers have to check for the empty path before they use it.
  return vtest::RunProgram(argv).status == 0 ? out : "";
}

Pnm Decode(const vtest::TempDir& dir, const std::string& file,
           const std::vector<std::string>& extra, const std::string& ext = ".ppm") {
  // A new output name for every call, so a failed run cannot pass off the picture of an earlier
  // one as its own.
  static int count = 0;
  std::string out = dir.File("oracle" + std::to_string(count++) + ext);
  std::vector<std::string> argv = {"opj_decompress", "-i", file, "-o", out};
  argv.insert(argv.end(), extra.begin(), extra.end());
  // An empty picture stands for failure; the tests assert its ok flag before they compare pixels.
  if (vtest::RunProgram(argv).status != 0) return Pnm();
  return itest::ReadPnm(out);
}

std::vector<uint8_t> ReadZoom(XJpeg2000Image& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                              uint32_t f, bool* ok) {
  // The size is rounded down, 1000 / 3 = 333 per side. The fill 0x5A makes pixels that the reader
  // leaves out differ from the reference.
  std::vector<uint8_t> out(size_t(w / f) * (h / f) * img.NbSample, 0x5A);
  *ok = img.GetZoomArea(nullptr, x, y, w, h, out.data(), f);
  return out;
}

// A JP2 file from a raw code-stream and a hand-made header.
std::string WrapJp2(const std::string& codestream, const XJp2Header& header) {
  // The code-stream box comes last, and its header carries the exact length of the bytes that
  // follow.
  return XJp2HeaderBoxes(header) + XJp2BoxHeaderBytes(kJp2Codestream, codestream.size()) +
         codestream;
}

XJp2Header HeaderFor(uint32_t w, uint32_t h, uint16_t comps, uint8_t bpc, uint32_t colourSpace) {
  // JP2 stores the bit depth minus one, so the callers pass 7 for 8-bit samples.
  XJp2Header hd;
  hd.ihdr.width = w;
  hd.ihdr.height = h;
  hd.ihdr.components = comps;
  hd.ihdr.bpc = bpc;
  // The body of a colour box: method 1, two zero bytes, then the colour space number with its high
  // byte first. Colour space 16 ends in 0, 0, 0, 16.
  hd.colour = {1,
               0,
               0,
               uint8_t(colourSpace >> 24),
               uint8_t(colourSpace >> 16),
               uint8_t(colourSpace >> 8),
               uint8_t(colourSpace)};
  // The colour bytes count together with this flag; the palette, component map and channel
  // definitions have flags of the same kind.
  hd.hasColour = true;
  return hd;
}

// ------------------------------------------------------------------------------
// Regions of a 2000 x 1500 colour image, untiled and in 512 x 512 tiles.

class Jp2Regions : public ::testing::TestWithParam<bool> {
 protected:
  // Both files are encoded once for the whole suite, and the tests only read them. Without the
  // tools nothing is made here, and SetUp deals with their absence test by test.
  static void SetUpTestSuite() {
    if (!vtest::HaveTool("opj_compress") || !vtest::HaveTool("opj_decompress")) return;
    dir_ = new vtest::TempDir();
    std::string ppm = itest::MakePnm(2000, 1500, 3, 255, Pattern(2000, 1500, 3, 255));
    // Six resolutions allow five halvings, down to a factor of 32, which the zoom test needs.
    files_[0] = Encode(*dir_, "plain.jp2", ppm, {"-n", "6"});
    files_[1] = Encode(*dir_, "tiled.jp2", ppm, {"-n", "6", "-t", "512,512"});
  }
  static void TearDownTestSuite() {
    // The pointer is still null if the tools were missing, and deleting null does nothing.
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    VTEST_REQUIRE_TOOL("opj_compress");
    VTEST_REQUIRE_TOOL("opj_decompress");
    // The parameter is true for the tiled file.
    file_ = files_[GetParam() ? 1 : 0];
    // An empty path means that the encoder failed during the suite's set-up.
    ASSERT_FALSE(file_.empty());
  }
  // Static, because the directory and the files in it must outlive each single test object.
  static vtest::TempDir* dir_;
  static std::string files_[2];
  std::string file_;
};
vtest::TempDir* Jp2Regions::dir_ = nullptr;
std::string Jp2Regions::files_[2];

TEST_P(Jp2Regions, AreasMatchTheReferenceDecoder) {
  XJpeg2000Image img(file_);
  ASSERT_TRUE(img.IsOpened()) << img.Messages();
  EXPECT_EQ(img.Width, 2000u);
  EXPECT_EQ(img.Height, 1500u);
  EXPECT_EQ(img.NbSample, 3);
  EXPECT_EQ(img.NbBits, 8);
  EXPECT_EQ(img.Format(), "JP2");
  // No georeference in the file, hence 0.
  EXPECT_EQ(img.Gsd, 0.);

  // Full resolution, twice on the same reader and once at the bottom-right corner.
  struct Window {
    uint32_t x, y, w, h;
  };
  for (Window win :
       {Window{100, 200, 700, 300}, Window{1333, 977, 211, 123}, Window{1700, 1300, 300, 200}}) {
    std::vector<uint8_t> area(size_t(win.w) * win.h * 3);
    ASSERT_TRUE(img.GetArea(nullptr, win.x, win.y, win.w, win.h, area.data()));
    // The decoder takes two corners, not a corner and a size: the first window becomes
    // 100,200,800,500.
    Pnm ref =
        Decode(*dir_, file_,
               {"-d", std::to_string(win.x) + "," + std::to_string(win.y) + "," +
                          std::to_string(win.x + win.w) + "," + std::to_string(win.y + win.h)});
    ASSERT_TRUE(ref.ok);
    ASSERT_EQ(ref.width, win.w);
    EXPECT_TRUE(area == ref.Bytes()) << "window at " << win.x << "," << win.y;
  }
  std::vector<uint8_t> line(2000 * 3);
  // Single lines are refused for this format, whichever the layout.
  EXPECT_FALSE(img.GetLine(nullptr, 10, line.data()));
  std::vector<uint8_t> out(10 * 10 * 3);
  // 1995 + 10 passes the width of 2000. An area at full resolution must lie inside the image,
  // unlike a zoomed one.
  EXPECT_FALSE(img.GetArea(nullptr, 1995, 0, 10, 10, out.data()));
  // A factor of 0 is refused before anything is divided by it.
  EXPECT_FALSE(img.GetZoomArea(nullptr, 0, 0, 10, 10, out.data(), 0));
}

// A factor that is a power of two is decoded directly at its level. Any other starts from the
// nearest finer level, so no detail is invented. The reference windows are given in
// full-resolution coordinates, whatever the reduction.
TEST_P(Jp2Regions, ZoomedAreasDecodeTheirLevel) {
  XJpeg2000Image img(file_);
  ASSERT_TRUE(img.IsOpened());
  bool ok = false;
  // Factor 4: level 2 of the code-stream.
  std::vector<uint8_t> z4 = ReadZoom(img, 0, 0, 1000, 1000, 4, &ok);
  ASSERT_TRUE(ok);
  Pnm r2 = Decode(*dir_, file_, {"-r", "2", "-d", "0,0,1000,1000"});
  ASSERT_TRUE(r2.ok);
  // 1000 / 4 = 250: two halvings by the decoder match the caller's size without resampling.
  ASSERT_EQ(r2.width, 250u);
  ASSERT_EQ(r2.height, 250u);
  EXPECT_TRUE(z4 == r2.Bytes());

  // Factor 3: level 1, reduced by nearest neighbour.
  std::vector<uint8_t> z3 = ReadZoom(img, 0, 0, 1000, 1000, 3, &ok);
  ASSERT_TRUE(ok);
  Pnm r1 = Decode(*dir_, file_, {"-r", "1", "-d", "0,0,1000,1000"});
  ASSERT_TRUE(r1.ok);
  ASSERT_EQ(r1.width, 500u);
  std::vector<uint8_t> expected(333 * 333 * 3);
  // Level 1 gives 500 x 500 pixels, which are then thinned out to 1000 / 3 = 333 per side. The
  // test uses the library's own resampling, so it checks the choice of level and not the
  // resampling itself.
  XBaseImage::ResampleNearest(r1.Bytes().data(), expected.data(), 500, 500, 333, 333, 3);
  EXPECT_TRUE(z3 == expected);

  // Factor 32: the coarsest level of six resolutions, decoded, not resampled.
  std::vector<uint8_t> z32 = ReadZoom(img, 0, 0, 1024, 1024, 32, &ok);
  ASSERT_TRUE(ok);
  Pnm r5 = Decode(*dir_, file_, {"-r", "5", "-d", "0,0,1024,1024"});
  ASSERT_TRUE(r5.ok);
  // 1024 / 32 = 32.
  ASSERT_EQ(r5.width, 32u);
  EXPECT_TRUE(z32 == r5.Bytes());

  // An odd origin is aligned down to the level's grid.
  std::vector<uint8_t> odd = ReadZoom(img, 401, 203, 400, 400, 2, &ok);
  ASSERT_TRUE(ok);
  Pnm ro = Decode(*dir_, file_, {"-r", "1", "-d", "400,202,800,602"});
  ASSERT_TRUE(ro.ok);
  // Comparing the vectors also compares their sizes, 200 x 200 x 3 bytes.
  EXPECT_TRUE(odd == ro.Bytes());
}

TEST_P(Jp2Regions, ZoomWindowPastTheEdgeKeepsTheCallersLayout) {
  XJpeg2000Image img(file_);
  ASSERT_TRUE(img.IsOpened());
  bool ok = false;
  // 400 x 400 at (1800, 1300), factor 2: 200 x 200 pixels of which 100 x 100 inside.
  std::vector<uint8_t> z = ReadZoom(img, 1800, 1300, 400, 400, 2, &ok);
  ASSERT_TRUE(ok);
  Pnm inside = Decode(*dir_, file_, {"-r", "1", "-d", "1800,1300,2000,1500"});
  ASSERT_TRUE(inside.ok);
  ASSERT_EQ(inside.width, 100u);
  ASSERT_EQ(inside.height, 100u);
  std::vector<uint8_t> ref = inside.Bytes();
  // Counted instead of checked one by one, so a wrong layout gives one failure and not up to
  // 120000.
  size_t wrong = 0;
  for (uint32_t j = 0; j < 200; j++)
    for (uint32_t i = 0; i < 200; i++)
      for (uint32_t c = 0; c < 3; c++) {
        // The rows of the result are 200 pixels long and those of the reference 100. A reader that
        // packed the inside tightly would put its second row in the wrong place.
        uint8_t want = (i < 100 && j < 100) ? ref[(size_t(j) * 100 + i) * 3 + c] : 255;
        if (z[(size_t(j) * 200 + i) * 3 + c] != want) wrong++;
      }
  EXPECT_EQ(wrong, 0u);
  // Factor 3 past the edge: white beyond it as well.
  std::vector<uint8_t> z3 = ReadZoom(img, 1700, 0, 600, 300, 3, &ok);
  ASSERT_TRUE(ok);
  // Column 199 of the result stands for x = 1700 + 3 x 199 = 2297, beyond the width of 2000.
  EXPECT_EQ(z3[(size_t(50) * 200 + 199) * 3], 255);
  // Here the origin itself is outside, so there is no pixel to show and the read fails.
  EXPECT_FALSE(img.GetZoomArea(nullptr, 2000, 0, 10, 10, z3.data(), 2));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Jp2Regions, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The names make the layout visible in the test list.
                           return info.param ? "Tiled" : "Untiled";
                         });

// ------------------------------------------------------------------------------
// Components and precision.

TEST(XJpeg2000Image, GreyAndDeepSamples) {
  VTEST_REQUIRE_TOOL("opj_compress");
  VTEST_REQUIRE_TOOL("opj_decompress");
  vtest::TempDir dir;
  // The shift brings the largest value down to 8 bits: 4095 >> 4 and 65535 >> 8 are both 255.
  struct Case {
    uint32_t maxval, shift;
  };
  for (Case c : {Case{255, 0}, Case{4095, 4}, Case{65535, 8}}) {
    SCOPED_TRACE(c.maxval);
    std::string file =
        Encode(dir, "grey" + std::to_string(c.maxval) + ".jp2",
               itest::MakePnm(300, 200, 1, c.maxval, Pattern(300, 200, 1, c.maxval)), {});
    ASSERT_FALSE(file.empty());
    XJpeg2000Image img(file);
    ASSERT_TRUE(img.IsOpened());
    EXPECT_EQ(img.NbSample, 1);
    EXPECT_EQ(img.NbBits, 8);
    Pnm ref = Decode(dir, file, {"-d", "20,30,120,90"}, ".pgm");
    ASSERT_TRUE(ref.ok);
    // The reference keeps the full depth; otherwise the shifted comparison below would prove
    // nothing.
    ASSERT_EQ(ref.maxval, c.maxval);
    std::vector<uint8_t> area(100 * 60);
    ASSERT_TRUE(img.GetArea(nullptr, 20, 30, 100, 60, area.data()));
    size_t wrong = 0;
    for (size_t i = 0; i < area.size(); i++)
      if (area[i] != (ref.values[i] >> c.shift)) wrong++;
    EXPECT_EQ(wrong, 0u);
    // The raw and float reads are checked with the 16-bit file, where 8 bits would lose the most.
    if (c.maxval != 65535) continue;
    // Floats: the decoded values themselves.
    EXPECT_EQ(img.Precision(), 16u);
    std::vector<float> floats(100 * 60);
    uint32_t n = 0;
    // The same window as above, so the reference values can be used as they are.
    ASSERT_TRUE(img.GetFloatArea(nullptr, 20, 30, 100, 60, floats.data(), &n, 1, true));
    EXPECT_EQ(n, 1u);
    wrong = 0;
    for (size_t i = 0; i < floats.size(); i++)
      if (floats[i] != float(ref.values[i])) wrong++;
    EXPECT_EQ(wrong, 0u);
    // Radius 2 means a square of 5 x 5 values around the pixel.
    double values[25];
    ASSERT_TRUE(img.GetRawPixel(nullptr, 50, 40, 2, values, &n));
    // The reference window starts at (20, 30), so pixel (50, 40) is its column 30, row 10. The
    // square starts two to the left and two above, at index 8 x 100 + 28.
    for (int j = 0; j < 5; j++)
      for (int i = 0; i < 5; i++)
        EXPECT_EQ(values[j * 5 + i],
                  double(ref.values[size_t(40 - 30 - 2 + j) * 100 + (50 - 20 - 2 + i)]));
    // x = 1 with radius 2 would need column -1: a square that leaves the image is refused.
    EXPECT_FALSE(img.GetRawPixel(nullptr, 1, 40, 2, values, &n));
    // 250 + 100 passes the width of 300.
    EXPECT_FALSE(img.GetFloatArea(nullptr, 250, 0, 100, 10, floats.data(), &n, 1, false));
  }
}

// Hand-made JP2 headers over raw code-streams: palette, opacity, sYCC with
// subsampled chroma, extra components.
class Jp2Components : public ::testing::Test {
 protected:
  void SetUp() override { VTEST_REQUIRE_TOOL("opj_compress"); }
  // Raw planes (each component w/dx x h/dy bytes) encoded by opj_compress.
  std::string Codestream(uint32_t w, uint32_t h,
                         const std::vector<std::pair<uint32_t, uint32_t>>& sub,
                         const std::string& planes) {
    // The raw format of opj_compress: for a subsampled image it ends up as
    // "32,24,3,8,u@1x1:2x2:2x2". The planes must follow one another in that order.
    std::string format =
        std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(sub.size()) + ",8,u";
    for (size_t i = 0; i < sub.size(); i++)
      format += std::string(i == 0 ? "@" : ":") + std::to_string(sub[i].first) + "x" +
                std::to_string(sub[i].second);
    std::string raw = dir_.File("in" + std::to_string(count_) + ".raw");
    // The counter moves on after the second name, so the raw file and its code-stream share a
    // number.
    std::string out = dir_.File("in" + std::to_string(count_++) + ".j2k");
    EXPECT_TRUE(vtest::WriteFile(raw, planes));
    vtest::ProgramResult r =
        vtest::RunProgram({"opj_compress", "-i", raw, "-F", format, "-n", "3", "-o", out});
    // A failed run is reported with the encoder's own message; the test goes on and then fails at
    // opening.
    EXPECT_EQ(r.status, 0) << r.err;
    return vtest::ReadFile(out);
  }
  std::string Write(const std::string& bytes) {
    std::string path = dir_.File("c" + std::to_string(count_++) + ".jp2");
    EXPECT_TRUE(vtest::WriteFile(path, bytes));
    return path;
  }
  vtest::TempDir dir_;
  int count_ = 0;
};

TEST_F(Jp2Components, PaletteGivesItsColours) {
  const uint32_t w = 40, h = 30;
  std::string index;
  // The indices stay below 200, the number of palette entries.
  for (uint32_t i = 0; i < w * h; i++) index += char((i * 7) % 200);
  XJp2Header hd = HeaderFor(w, h, 1, 7, 16);
  // 200 entries as two bytes with the high byte first, three columns, and 8 bits for each column,
  // again stored as 7. The entries follow row by row.
  hd.palette = {0, 200, 3, 7, 7, 7};
  for (int e = 0; e < 200; e++) {
    hd.palette.push_back(uint8_t(e));
    hd.palette.push_back(uint8_t(255 - e));
    // Wraps beyond entry 85, for example 100 x 3 = 300 gives 44. The check below wraps in the same
    // way.
    hd.palette.push_back(uint8_t(e * 3));
  }
  hd.hasPalette = true;
  // All three output channels take component 0 through the palette (type 1), each with its own
  // column.
  hd.componentMap = {{0, 1, 0}, {0, 1, 1}, {0, 1, 2}};
  hd.hasComponentMap = true;
  XJpeg2000Image img(Write(WrapJp2(Codestream(w, h, {{1, 1}}, index), hd)));
  ASSERT_TRUE(img.IsOpened()) << img.Messages();
  // The file has one component, but the reader reports the three samples of the palette.
  ASSERT_EQ(img.NbSample, 3);
  std::vector<uint8_t> area(w * h * 3);
  ASSERT_TRUE(img.GetArea(nullptr, 0, 0, w, h, area.data()));
  // The step 37 has no common factor with the period 200 of the indices, so the sample does not
  // keep hitting the same entries.
  for (uint32_t i = 0; i < w * h; i += 37) {
    uint8_t e = uint8_t((i * 7) % 200);
    EXPECT_EQ(area[3 * i], e);
    EXPECT_EQ(area[3 * i + 1], 255 - e);
    EXPECT_EQ(area[3 * i + 2], uint8_t(e * 3));
  }
}

TEST_F(Jp2Components, OpacityIsCompositedOverWhite) {
  const uint32_t w = 32, h = 16;
  std::string grey(w * h, '\0'), alpha(w * h, '\0');
  for (uint32_t i = 0; i < w * h; i++) {
    // The periods 251 and 256 differ, so grey and opacity meet in many combinations.
    grey[i] = char(i % 251);
    alpha[i] = char((i * 13) % 256);
  }
  XJp2Header hd = HeaderFor(w, h, 2, 7, 17);
  // Channel 0 is colour and belongs to the first colour; channel 1 is opacity (type 1) for the
  // whole image (0).
  hd.channelDefs = {{0, 0, 1}, {1, 1, 0}};
  hd.hasChannelDefs = true;
  XJpeg2000Image img(Write(WrapJp2(Codestream(w, h, {{1, 1}, {1, 1}}, grey + alpha), hd)));
  ASSERT_TRUE(img.IsOpened()) << img.Messages();
  // Opacity is used up while reading and is not a sample of its own.
  ASSERT_EQ(img.NbSample, 1);
  std::vector<uint8_t> area(w * h);
  ASSERT_TRUE(img.GetArea(nullptr, 0, 0, w, h, area.data()));
  for (uint32_t i = 0; i < w * h; i++) {
    // Through uint8_t first: char may be signed, and 200 would then be read as -56.
    int v = uint8_t(grey[i]), a = uint8_t(alpha[i]);
    // Pixel 5 has grey 5 and opacity 65: (5 x 65 + 255 x 190) / 255 = 191.3, so 191. Opacity 0
    // gives white and 255 the grey itself.
    ASSERT_EQ(area[i], (v * a + 255 * (255 - a)) / 255) << i;
  }
}

TEST_F(Jp2Components, SyccWithSubsampledChromaAndExtraComponents) {
  const uint32_t w = 32, h = 24;
  // The chroma planes have half the width and half the height, so a quarter of the samples.
  std::string y(w * h, '\0'), cb(w * h / 4, '\0'), cr(w * h / 4, '\0');
  for (uint32_t i = 0; i < w * h; i++) y[i] = char(40 + (i % 170));
  for (uint32_t i = 0; i < w * h / 4; i++) {
    // Both chroma ramps cross the neutral 128, so positive and negative offsets are converted.
    cb[i] = char(100 + i % 60);
    cr[i] = char(150 - i % 50);
  }
  XJp2Header hd = HeaderFor(w, h, 3, 7, 18);
  XJpeg2000Image img(Write(WrapJp2(Codestream(w, h, {{1, 1}, {2, 2}, {2, 2}}, y + cb + cr), hd)));
  ASSERT_TRUE(img.IsOpened()) << img.Messages();
  ASSERT_EQ(img.NbSample, 3);
  std::vector<uint8_t> area(w * h * 3);
  ASSERT_TRUE(img.GetArea(nullptr, 0, 0, w, h, area.data()));
  // Rounds to the nearest value and holds it in 0..255; bright pixels with strong chroma leave
  // that range.
  auto clamp = [](double v) { return v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5); };
  for (uint32_t j = 0; j < h; j++)
    for (uint32_t i = 0; i < w; i++) {
      // Each chroma sample serves a block of 2 x 2 pixels, hence the halved indices into rows of w
      // / 2. The offset 128 is taken off to get signed chroma.
      double Y = uint8_t(y[j * w + i]), Cb = uint8_t(cb[(j / 2) * (w / 2) + i / 2]) - 128.,
             Cr = uint8_t(cr[(j / 2) * (w / 2) + i / 2]) - 128.;
      const uint8_t* p = &area[(j * w + i) * 3];
      // One step of tolerance leaves room for a conversion that rounds in another way.
      ASSERT_NEAR(p[0], clamp(Y + 1.402 * Cr), 1) << i << "," << j;
      ASSERT_NEAR(p[1], clamp(Y - 0.344136 * Cb - 0.714136 * Cr), 1) << i << "," << j;
      ASSERT_NEAR(p[2], clamp(Y + 1.772 * Cb), 1) << i << "," << j;
    }

  // Four components without channel definitions: the fourth is left out.
  std::string planes;
  // Each component has its own range: 0, 60, 120 and 180 upward. A fourth component taken for
  // opacity or colour would change the values below.
  for (int c = 0; c < 4; c++)
    for (uint32_t i = 0; i < w * h; i++) planes += char(c * 60 + i % 50);
  XJpeg2000Image rgbx(Write(WrapJp2(Codestream(w, h, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, planes),
                                    HeaderFor(w, h, 4, 7, 16))));
  ASSERT_TRUE(rgbx.IsOpened());
  ASSERT_EQ(rgbx.NbSample, 3);
  ASSERT_TRUE(rgbx.GetArea(nullptr, 0, 0, w, h, area.data()));
  // Pixel 5 holds 0 + 5, 60 + 5 and 120 + 5. Opacity over white would have lifted these values.
  EXPECT_EQ(area[3 * 5 + 0], 5);
  EXPECT_EQ(area[3 * 5 + 1], 65);
  EXPECT_EQ(area[3 * 5 + 2], 125);
}

// ------------------------------------------------------------------------------
// Georeference.

const char* const kXmpUuid = "BE7ACFCB97A942E89C71999491E3AFAC";
// Written as hex text; the tests turn it into the 16 bytes that open a uuid box.
const char* const kGeoJp2Uuid = "B14BF8BD083D4B43A5AE8CD7D5A6CE03";

class Jp2Georef : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("opj_compress");
    VTEST_REQUIRE_TOOL("gdal_translate");
    VTEST_REQUIRE_TOOL("gdalinfo");
  }
  // A 128 x 48 EPSG:2154 image at (650000, 6860000) with 0.5 m pixels, as JP2.
  std::string Gdal(const std::string& name, const std::vector<std::string>& options) {
    std::string ppm = dir_.File("src.ppm");
    // The source picture is written by the first call of a test and used again by the later ones.
    if (vtest::ReadFile(ppm).empty()) {
      EXPECT_TRUE(vtest::WriteFile(ppm, itest::MakePnm(128, 48, 3, 255, Pattern(128, 48, 3, 255))));
    }
    std::string out = dir_.File(name);
    // The two corners fix the pixel size: 128 x 0.5 = 64 to the right and 48 x 0.5 = 24 down.
    std::vector<std::string> argv = {"gdal_translate", "-q",        "-of",     "JP2OpenJPEG",
                                     "-a_srs",         "EPSG:2154", "-a_ullr", "650000",
                                     "6860000",        "650064",    "6859976"};
    // Every creation option needs a -co of its own; the tests use them to choose which
    // georeference is written.
    for (const std::string& o : options) {
      argv.push_back("-co");
      argv.push_back(o);
    }
    argv.push_back(ppm);
    argv.push_back(out);
    vtest::ProgramResult r = vtest::RunProgram(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
  }
  // A file without any georeference, returned as bytes so that boxes can be appended.
  std::string Plain() {
    std::string path = Encode(dir_, "plain" + std::to_string(count_++) + ".jp2",
                              itest::MakePnm(64, 32, 3, 255, Pattern(64, 32, 3, 255)), {});
    return vtest::ReadFile(path);
  }
  std::string Write(const std::string& bytes) {
    std::string path = dir_.File("g" + std::to_string(count_++) + ".jp2");
    EXPECT_TRUE(vtest::WriteFile(path, bytes));
    return path;
  }
  // Asks GDAL first: if the file itself were wrong, a difference in the reader would mean nothing.
  // A failed assertion in here leaves this helper, not the test that called it.
  void ExpectGdalOrigin(const std::string& path) {
    double x = 0, y = 0, sx = 0, sy = 0;
    ASSERT_TRUE(rtest::GdalOrigin(path, &x, &y, &sx, &sy));
    EXPECT_DOUBLE_EQ(x, 650000.);
    EXPECT_DOUBLE_EQ(y, 6860000.);
    EXPECT_DOUBLE_EQ(sx, 0.5);
  }
  vtest::TempDir dir_;
  int count_ = 0;
};

// The older form: one XML box without labels, and coordinates separated by commas. The line breaks
// and the tab in front of the grid check that blanks between elements do no harm.
std::string OldGml(const std::string& origin, const std::vector<std::string>& offsets) {
  std::string s =
      "<?xml version=\"1.0\"?>\n<JPEG2000_GeoLocation>\r\n\t<gml:RectifiedGrid gml:id=\"RGrid\" dimension=\"2\">"
      "<gml:origin><gml:Point gml:id=\"P1\"><gml:coordinates>" +
      origin + "</gml:coordinates></gml:Point></gml:origin>";
  for (const std::string& o : offsets)
    s += "<gml:offsetVector gml:id=\"o\">" + o + "</gml:offsetVector>";
  return s + "</gml:RectifiedGrid></JPEG2000_GeoLocation>";
}

// The GMLJP2 form: positions separated by blanks, and the grid buried in nested collections.
std::string GmlJp2Boxes(const std::string& pos, const std::vector<std::string>& offsets) {
  std::string xml =
      "<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml\"><gml:featureMember><gml:FeatureCollection>"
      "<gml:featureMember><gml:RectifiedGridCoverage dimension=\"2\" gml:id=\"C\"><gml:rectifiedGridDomain>"
      "<gml:RectifiedGrid dimension=\"2\"><gml:origin><gml:Point gml:id=\"P\"><gml:pos>" +
      pos + "</gml:pos></gml:Point></gml:origin>";
  for (const std::string& o : offsets)
    xml += "<gml:offsetVector srsName=\"x\">" + o + "</gml:offsetVector>";
  xml +=
      "</gml:RectifiedGrid></gml:rectifiedGridDomain></gml:RectifiedGridCoverage></gml:featureMember>"
      "</gml:FeatureCollection></gml:featureMember></gml:FeatureCollection>";
  // An association box labelled gml.data holds a second one labelled gml.root-instance, and the
  // XML sits in that one.
  std::string inner =
      itest::Box("asoc", itest::Box("lbl ", "gml.root-instance") + itest::Box("xml ", xml));
  return itest::Box("asoc", itest::Box("lbl ", "gml.data") + inner);
}

TEST_F(Jp2Georef, GmlJp2AsGdalWritesIt) {
  std::string path = Gdal("gml.jp2", {"GMLJP2=YES", "GeoJP2=NO"});
  ExpectGdalOrigin(path);
  XJpeg2000Image img(path);
  ASSERT_TRUE(img.IsOpened());
  // GDAL puts the GML origin at the centre of the first pixel, 650000.25 and 6859999.75. The
  // reader has to go back half a pixel of 0.5 m to reach the corner.
  EXPECT_NEAR(img.Xmin, 650000., 1e-6);
  EXPECT_NEAR(img.Ymax, 6860000., 1e-6);
  EXPECT_NEAR(img.Gsd, 0.5, 1e-9);
  EXPECT_NE(img.XmlMetadata().find("FeatureCollection"), std::string::npos);
}

TEST_F(Jp2Georef, GeoJp2BehindAnXmpUuidBox) {
  std::string path = Gdal("geojp2.jp2", {"GMLJP2=NO", "GeoJP2=YES"});
  ExpectGdalOrigin(path);
  std::string bytes = vtest::ReadFile(path);
  // An XMP box ahead of the GeoJP2 box: its UUID differs, so it is passed over.
  size_t at = std::string::npos;
  // A box starts with four bytes of length and four of type, so the 16 bytes of the UUID are at
  // offset 8.
  for (const itest::TopBox& b : itest::TopBoxes(bytes))
    if (b.type == "uuid" && bytes.compare(b.offset + 8, 16, itest::UuidBytes(kGeoJp2Uuid)) == 0)
      at = b.offset;
  ASSERT_NE(at, std::string::npos);
  std::string xmp = itest::Box("uuid", itest::UuidBytes(kXmpUuid) + "II*\0\x08\0\0\0<x:xmpmeta/>");
  // Put directly in front, so a reader that settled for the first uuid box would find no
  // georeference.
  bytes.insert(at, xmp);
  XJpeg2000Image img(Write(bytes));
  ASSERT_TRUE(img.IsOpened());
  EXPECT_NEAR(img.Xmin, 650000., 1e-6);
  EXPECT_NEAR(img.Ymax, 6860000., 1e-6);
  EXPECT_NEAR(img.Gsd, 0.5, 1e-9);
}

TEST_F(Jp2Georef, GeoJp2WinsOverGml) {
  std::string path = Gdal("both.jp2", {"GMLJP2=YES", "GeoJP2=YES"});
  std::string bytes = vtest::ReadFile(path);
  // Move the GML origin (same length, so that the boxes keep their lengths).
  size_t at = bytes.find("650000.25 6859999.75");
  ASSERT_NE(at, std::string::npos);
  // Six characters for six. If the GML won, Xmin would be 123456 and the check below would fail.
  bytes.replace(at, 6, "123456");
  XJpeg2000Image img(Write(bytes));
  ASSERT_TRUE(img.IsOpened());
  EXPECT_NEAR(img.Xmin, 650000., 1e-6);
  EXPECT_NEAR(img.Ymax, 6860000., 1e-6);
  EXPECT_NEAR(img.Gsd, 0.5, 1e-9);
}

TEST_F(Jp2Georef, HandAddedGmlBoxes) {
  std::string plain = Plain();
  ASSERT_FALSE(plain.empty());
  struct Case {
    std::string boxes;
    double xmin, ymax, gsd;
  };
  // The two forms place the origin differently: the older one at the corner, so 100.5, 900.5
  // stays, and GMLJP2 at the pixel's centre, so it becomes 100, 901. Pixels of 1 x 2 are not
  // square and leave everything at 0. In the last case the 64 x 32 image extends from 10 back to
  // -118 and from 20 up to 84.
  const std::vector<Case> cases = {
      {itest::Box("xml ", OldGml("100.5,900.5", {"1,0", "0,-1"})), 100.5, 900.5, 1.},
      {GmlJp2Boxes("100.5 900.5", {"1 0", "0 -1"}), 100., 901., 1.},
      {itest::Box("xml ", OldGml("100.5,900.5", {"1,0", "0,-2"})), 0., 0., 0.},
      {GmlJp2Boxes("100.5 900.5", {"1 0", "0 -2"}), 0., 0., 0.},
      // Offsets that point up and left: the corner is at the far end.
      {itest::Box("xml ", OldGml("10,20", {"-2,0", "0,2"})), 10. - 2. * 64, 20. + 2. * 32, 2.},
  };
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(i);
    // The box is appended after the code-stream, so the reader has to look beyond the pixel data.
    XJpeg2000Image img(Write(plain + cases[i].boxes));
    ASSERT_TRUE(img.IsOpened());
    EXPECT_DOUBLE_EQ(img.Xmin, cases[i].xmin);
    EXPECT_DOUBLE_EQ(img.Ymax, cases[i].ymax);
    EXPECT_DOUBLE_EQ(img.Gsd, cases[i].gsd);
  }
}

TEST_F(Jp2Georef, XmlMetadataHasControlBytesAsBlanks) {
  std::string plain = Plain();
  // The zero byte is added as a character, because inside the literal it would end the text.
  std::string text = std::string("<a>\t1\n2\r3") + '\0' + "4</a>";
  XJpeg2000Image img(Write(plain + itest::Box("xml ", text)));
  ASSERT_TRUE(img.IsOpened());
  // Each control byte becomes one blank, so the text keeps its length and the zero byte does not
  // cut it short.
  EXPECT_EQ(img.XmlMetadata(), "<a> 1 2 3 4</a>");
  // XML without a grid is no georeference.
  EXPECT_EQ(img.Gsd, 0.);
}

// ------------------------------------------------------------------------------
// Damaged and foreign inputs: refused or failing reads, nothing on stderr.

TEST(XJpeg2000Image, DamagedInputsNeitherCrashNorTalk) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  std::string ppm = itest::MakePnm(256, 192, 3, 255, Pattern(256, 192, 3, 255));
  std::string jp2 = vtest::ReadFile(Encode(dir, "ok.jp2", ppm, {}));
  std::string tiled = vtest::ReadFile(Encode(dir, "tiled.jp2", ppm, {"-t", "64,64"}));
  std::string j2k = vtest::ReadFile(Encode(dir, "raw.j2k", ppm, {}));
  ASSERT_FALSE(jp2.empty());
  ASSERT_FALSE(j2k.empty());
  std::string tif = dir.File("image.tif");
  {
    // In a block of its own, so that the writer is gone before the file is read back.
    XTiffWriter writer;
    std::vector<uint8_t> px(16 * 16 * 3, 100);
    ASSERT_TRUE(writer.Write(tif.c_str(), 16, 16, 3, 8, px.data()));
  }
  // A cut file may open as long as every read of it fails; the others never open.
  struct Case {
    std::string name, bytes;
    bool mayOpen;
  };
  const std::vector<Case> refused = {
      {"tiff.jp2", vtest::ReadFile(tif), false},
      {"empty.jp2", "", false},
      {"raw.jp2", j2k, false},
      {"signature.jp2", jp2.substr(0, 12), false},
      {"cut.jp2", jp2.substr(0, jp2.size() * 6 / 10), true},
      {"cuttiled.jp2", tiled.substr(0, tiled.size() * 6 / 10), true},
  };
  // From here on everything written to stderr is collected, the opening of the last file included.
  testing::internal::CaptureStderr();
  for (const Case& c : refused) {
    std::string path = dir.File(c.name);
    ASSERT_TRUE(vtest::WriteFile(path, c.bytes));
    XJpeg2000Image img(path);
    if (!c.mayOpen) {
      EXPECT_FALSE(img.IsOpened()) << c.name;
    }
    // A refusal to open is a good outcome; the reads below are for files that did open.
    if (!img.IsOpened()) continue;
    // Large enough for all three reads: the zoomed one gives 256 / 4 x 192 / 4 = 64 x 48 pixels.
    std::vector<uint8_t> area(64 * 64 * 3);
    // This window lies at the start of the image and still has to fail: data that happens to
    // precede the cut is not handed out as a success.
    EXPECT_FALSE(img.GetArea(nullptr, 0, 0, 64, 64, area.data())) << c.name;
    EXPECT_FALSE(img.GetArea(nullptr, 192, 128, 64, 64, area.data())) << c.name;
    EXPECT_FALSE(img.GetZoomArea(nullptr, 0, 0, 256, 192, area.data(), 4)) << c.name;
  }
  // An XML box that runs past the end of the file is not read; the boxes before it are.
  std::string gml = GmlJp2Boxes("100.5 900.5", {"1 0", "0 -1"});
  std::string past = itest::Box("xml ", OldGml("5,5", {"1,0", "0,-1"}));
  // Byte 3 is the low byte of the box length, so the box claims 40 bytes more than the file holds.
  past[3] = char(past[3] + 40);
  std::string path = dir.File("past.jp2");
  ASSERT_TRUE(vtest::WriteFile(path, jp2 + gml + past));
  XJpeg2000Image img(path);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  ASSERT_TRUE(img.IsOpened());
  // The GMLJP2 origin 100.5 less half a pixel; the cut box would have given 5.
  EXPECT_DOUBLE_EQ(img.Xmin, 100.);
  EXPECT_DOUBLE_EQ(img.Ymax, 901.);
  EXPECT_EQ(img.XmlMetadata().find("JPEG2000_GeoLocation"), std::string::npos);
  std::vector<uint8_t> area(16 * 16 * 3);
  // The damaged box at the end does not keep the pixels from being read.
  EXPECT_TRUE(img.GetArea(nullptr, 0, 0, 16, 16, area.data()));
}

// ------------------------------------------------------------------------------
// Tiled files through the block cache.

TEST(XJpeg2000Image, TiledFilesDecodeEachTileOnce) {
  VTEST_REQUIRE_TOOL("opj_compress");
  VTEST_REQUIRE_TOOL("opj_decompress");
  vtest::TempDir dir;
  const uint32_t w = 700, h = 500;
  std::string ppm = itest::MakePnm(w, h, 3, 255, Pattern(w, h, 3, 255, 3));
  std::string jp2 = Encode(dir, "tiles.jp2", ppm, {"-n", "4", "-t", "128,128"});
  ASSERT_FALSE(jp2.empty());
  // The cache is shared by the whole process, so its counter is compared before and after and not
  // taken as it is.
  XBlockCache& cache = XBlockCache::Shared();
  // Held by a pointer so that the reader can be destroyed in the middle of the test.
  auto img = std::make_unique<XJpeg2000Image>(jp2);
  ASSERT_TRUE(img->IsOpened());
  EXPECT_EQ(img->BlockHeight(), 128u);
  // Kept aside, because it is still needed when the reader is gone.
  const uint64_t key = img->CacheKey();
  Pnm whole = Decode(dir, jp2, {});
  ASSERT_TRUE(whole.ok);
  const std::vector<uint8_t> expected = whole.Bytes();

  // Windows over the same tiles decode them once; every window equals the reference.
  const uint64_t before = cache.Loads();
  std::vector<uint8_t> area(size_t(w) * h * 3);
  const struct {
    uint32_t x, y, w, h;
  } windows[] = {{10, 10, 100, 100}, {60, 40, 150, 80}, {0, 0, 256, 256}, {127, 127, 2, 2}};
  for (const auto& win : windows) {
    ASSERT_TRUE(img->GetArea(nullptr, win.x, win.y, win.w, win.h, area.data()));
    // Row j of the window is compared with the part of row win.y + j in the whole picture that
    // starts at column win.x.
    for (uint32_t j = 0; j < win.h; j++)
      ASSERT_EQ(std::memcmp(area.data() + size_t(j) * win.w * 3,
                            expected.data() + ((win.y + j) * size_t(w) + win.x) * 3, win.w * 3),
                0)
          << win.x << "," << win.y << " row " << j;
  }
  // 700 / 128 gives six tiles per row, so the second row starts with tile 6. No window goes beyond
  // column or row 255, and repeated tiles come from the cache.
  EXPECT_EQ(cache.Loads() - before, 4u);  // tiles 0, 1, 6 and 7

  // The statistics read every tile once, and agree with the whole image.
  double mn[3], mx[3], mean[3];
  int32_t nd[3];
  const uint64_t statsBefore = cache.Loads();
  ASSERT_TRUE(img->GetStatistics(nullptr, mn, mx, mean, nd, 0.));
  // 20 loads: a tile held since the windows above must not be decoded again.
  EXPECT_EQ(cache.Loads() - statsBefore, 24u - 4u);  // 6 x 4 tiles, 4 held already
  for (int k = 0; k < 3; k++) {
    uint8_t lo = 255, hi = 0;
    double sum = 0;
    // Samples are interleaved, so channel k is every third byte from k on.
    for (size_t p = size_t(k); p < expected.size(); p += 3) {
      lo = std::min(lo, expected[p]);
      hi = std::max(hi, expected[p]);
      sum += expected[p];
    }
    EXPECT_EQ(mn[k], lo);
    EXPECT_EQ(mx[k], hi);
    EXPECT_NEAR(mean[k], sum / (double(w) * h), 1e-9);
  }

  // A reduced read takes the tiles of its level, equal to the reference decoder's.
  std::vector<uint8_t> zoom(size_t(w / 4) * (h / 4) * 3);
  // The level's tiles are other pictures than those at full resolution, although the cache holds
  // them under the same reader.
  ASSERT_TRUE(img->GetZoomArea(nullptr, 0, 0, w, h, zoom.data(), 4));
  Pnm reduced = Decode(dir, jp2, {"-r", "2"});
  ASSERT_TRUE(reduced.ok);
  std::vector<uint8_t> ref = reduced.Bytes();
  // Row by row, because each buffer is walked with its own row length: w / 4 for the caller and
  // the reference's own width.
  for (uint32_t j = 0; j < h / 4; j++)
    ASSERT_EQ(std::memcmp(zoom.data() + size_t(j) * (w / 4) * 3,
                          ref.data() + size_t(j) * reduced.width * 3, (w / 4) * 3),
              0)
        << j;

  // Makes sure that there is something to drop, or the check after the reset would prove nothing.
  EXPECT_GT(cache.BytesOf(key), 0u);
  img.reset();
  // Destroying the reader must drop its tiles, since nothing could ask for them afterwards.
  EXPECT_EQ(cache.BytesOf(key), 0u);
}

TEST(XJpeg2000Image, MessageLogKeepsTheLastTexts) {
  XJ2kMessageLog log;
  // More messages than the log keeps, so the oldest are pushed out.
  for (int i = 0; i < 250; i++) log.Message(XJ2kMessageKind::Error, std::to_string(i));
  log.Message(XJ2kMessageKind::Info, "dropped");
  const std::vector<std::string> texts = log.Texts();
  ASSERT_EQ(texts.size(), XJ2kMessageLog::kKept);
  // The texts are the numbers 0..249, so the oldest one left tells how many were dropped.
  EXPECT_EQ(texts.front(), std::to_string(250 - XJ2kMessageLog::kKept));
  // The Info message came last and is not stored; otherwise it would be the last text.
  EXPECT_EQ(texts.back(), "249");
}

// Damaged tiled and untiled files read through the cached tiles and the kept decoders:
// reads fail or succeed, never crash, and say nothing on the standard streams.
TEST(XJpeg2000Image, FixedSeedMutationsOfTiledFiles) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  std::string ppm = itest::MakePnm(96, 64, 3, 255, Pattern(96, 64, 3, 255, 5));
  std::string pgm = itest::MakePnm(40, 30, 1, 4095, Pattern(40, 30, 1, 4095, 6));
  // Three kinds of decoder path: tiled colour, untiled colour, and tiled grey with 12-bit samples
  // in a lossy file.
  const std::vector<std::string> seeds = {
      vtest::ReadFile(Encode(dir, "a.jp2", ppm, {"-n", "3", "-t", "32,32"})),
      vtest::ReadFile(Encode(dir, "b.jp2", ppm, {"-n", "2"})),
      vtest::ReadFile(Encode(dir, "c.jp2", pgm, {"-n", "2", "-t", "16,16", "-r", "10"}))};
  // A seed that failed to encode would make its share of the mutations meaningless.
  for (const std::string& seed : seeds) ASSERT_FALSE(seed.empty());
  const std::string path = dir.File("mutant.jp2");
  // An empty text means that the mutant passed, whether it was refused, failed to read or was
  // read; a text reports a failure.
  vtest::MutationTarget target = [&](const uint8_t* data, size_t size) {
    if (!vtest::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size)))
      return std::string("cannot write the mutant");
    XJpeg2000Image img(path);
    if (!img.IsOpened()) return std::string();
    // A damaged header can claim a huge size, so more than 2^20 pixels are passed over before the
    // buffer is allocated. The product is taken in 64 bits so that it cannot wrap to a small
    // number.
    if (uint64_t(img.Width) * img.Height > (uint64_t(1) << 20)) return std::string();
    std::vector<uint8_t> all(size_t(img.Width) * img.Height * img.NbSample);
    // The results of the reads are ignored on purpose: true and false are both fine, and the test
    // looks for crashes and output.
    img.GetArea(nullptr, 0, 0, img.Width, img.Height, all.data());
    // A third plus a half is 5/6 of the side, so this window lies inside and crosses tile borders
    // at other places. It fits the buffer of the whole image, as do the reduced reads below.
    img.GetArea(nullptr, img.Width / 3, img.Height / 3, img.Width / 2, img.Height / 2, all.data());
    img.GetZoomArea(nullptr, 0, 0, img.Width, img.Height, all.data(), 2);
    img.GetZoomArea(nullptr, 0, 0, img.Width, img.Height, all.data(), 3);
    std::vector<float> floats(all.size());
    img.GetFloatArea(nullptr, 0, 0, img.Width, img.Height, floats.data(), nullptr, 1, false);
    // One entry per sample, since the damaged header decides how many there are.
    std::vector<double> mn(img.NbSample), mx(img.NbSample), mean(img.NbSample);
    std::vector<int32_t> nd(img.NbSample);
    img.GetStatistics(nullptr, mn.data(), mx.data(), mean.data(), nd.data(), 0.);
    return std::string();
  };
  vtest::MutationRun run;
  run.name = "jp2";
  // A fixed seed, so that a failing mutant can be made again.
  run.seed = 77031;
  run.count = 1500;
  run.headerBytes = 300;
  // Started outside the loop, so that it covers the output of all the mutants together.
  testing::internal::CaptureStderr();
  const uint64_t ran = vtest::RunMutations(seeds, target, run);
  const std::string err = testing::internal::GetCapturedStderr();
  // All 1500 must have run; a shorter run would make the silence below worth less.
  EXPECT_EQ(ran, run.count);
  EXPECT_EQ(err, "");
}

}  // namespace
