// The raster image facade: recognition by content, the 8-bit display form, toolkit
// images and resampling into TIFF, against GDAL where a peer helps.
#include "TQtXImage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <sys/stat.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ImageTestTools.h"
#include "RasterTestTools.h"
#include "TQtXImageFixtures.h"
#include "TestTools.h"
#include "XBaseImage.h"
#include "XDtmShader.h"
#include "XInterpol.h"
#include "XTransfo.h"
#include "XWait.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ftest::TiffLayout;

// Goes through the local file name encoding, as QFile does, so that names with non-ASCII bytes
// reach the facade unchanged.
QString Q(const std::string& path) { return QFile::decodeName(path.c_str()); }

// The whole display form of an open facade; empty when the read fails.
Bytes Display(TQtXImage& image) {
  const XBaseImage* reader = image.Image();
  if (!reader) return {};
  // NbByteOut() is the number of display bytes per pixel, so a 40 x 30 colour image takes 40 * 30
  // * 3 = 3600 bytes.
  Bytes out(size_t(reader->Width) * reader->Height * image.NbByteOut());
  if (!image.GetArea(0, 0, reader->Width, reader->Height, out.data())) return {};
  return out;
}

// Each case writes the same texture in another container, often under a misleading extension, then
// checks which reader takes it and that the display form gives the source pixels back. Refused
// files must leave the facade closed with every read failing.
TEST(TQtXImageTest, OpensByContent) {
  vtest::TempDir dir;
  const uint32_t w = 40, h = 30;
  const Bytes rgb = rtest::Texture(w, h, 3);
  const Bytes grey = rtest::Texture(w, h, 1);
  const std::string tiff = dir.File("plain.tif");
  ASSERT_TRUE(ftest::WriteTiff(tiff, {w, h, 3}, rgb.data()));

  const struct {
    std::string name;
    std::string tool;  // needed to make the file
    std::function<bool(const std::string&)> make;
    std::string format;  // "" : refused
    Bytes pixels;        // the display form expected, when known
  } cases[] = {
      {"jp2.tif", "opj_compress",
       [&](const std::string& p) { return ftest::WriteJp2(p, w, h, 3, rgb); }, "JP2", rgb},
      {"tiff.jpg", "",
       [&](const std::string& p) {
         return ftest::WriteTiff(p, {w, h, 3}, rgb.data());
       },
       "TIFF", rgb},
      {"big.tif", "",
       [&](const std::string& p) {
         // The layout is named here because big follows fields that keep their defaults.
         TiffLayout layout{w, h, 1};
         layout.big = true;
         return ftest::WriteTiff(p, layout, grey.data());
       },
       "TIFF", grey},
      {"tiled.tif", "gdal_translate",
       [&](const std::string& p) {
         // Blocks of 16 do not divide 40 x 30, so the last tiles of each row and column are partly
         // outside the image and must be cropped on reading.
         return ftest::GdalTranslate(
             {"-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16"}, tiff, p);
       },
       "TIFF", rgb},
      {"image.png", "",
       [&](const std::string& p) {
         // QImage wraps rgb without copying it, which is enough for a save. The format name
         // expected for a PNG is JPG.
         QImage png(rgb.data(), int(w), int(h), int(3 * w), QImage::Format_RGB888);
         return png.save(Q(p), "PNG");
       },
       "JPG", rgb},
      {"image.webp", "cwebp",
       [&](const std::string& p) {
         // cwebp cannot take the raw pixels, so a PNG is written first. The encoding is lossless
         // because the result is compared byte for byte with rgb.
         QImage png(rgb.data(), int(w), int(h), int(3 * w), QImage::Format_RGB888);
         const std::string src = p + ".png";
         return png.save(Q(src), "PNG") &&
                vtest::RunProgram({"cwebp", "-quiet", "-lossless", "-exact", src, "-o", p})
                        .status == 0;
       },
       "WEBP", rgb},
      {"text.tif",
       "",
       [](const std::string& p) { return vtest::WriteFile(p, "II* this is only text\n"); },
       "",
       {}},
      {"empty.jp2", "", [](const std::string& p) { return vtest::WriteFile(p, ""); }, "", {}},
      {"\xc3\xa9t\xc3\xa9.tif", "",
       [&](const std::string& p) {
         // The name holds UTF-8 bytes outside ASCII; Path() must return the same bytes after the
         // trip through QString.
         return ftest::WriteTiff(p, {w, h, 3}, rgb.data());
       },
       "TIFF", rgb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing tool skips this case alone; the cases built by our own writers still run.
    if (!c.tool.empty() && !vtest::HaveOracle(c.tool)) continue;
    const std::string path = dir.File(c.name);
    ASSERT_TRUE(c.make(path));
    TQtXImage image;
    const bool opened = image.Open(Q(path));
    // Checked before the refused cases branch off, so the path must be kept even when no reader
    // takes the file.
    EXPECT_EQ(image.Path(), path);
    if (c.format.empty()) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(image.Image(), nullptr);
      // Reads on a closed facade must return false. The buffers are still large enough for the
      // requests, 2 x 2 or 3 x 3 pixels of up to four samples.
      uint8_t area[64] = {};
      float floats[64] = {};
      double values[64] = {}, mn[4], mx[4], mean[4];
      int32_t nodata[4];
      uint32_t samples = 0;
      EXPECT_FALSE(image.GetArea(0, 0, 2, 2, area));
      EXPECT_FALSE(image.GetZoomArea(0, 0, 4, 4, area, 2));
      EXPECT_FALSE(image.GetFloatArea(0, 0, 2, 2, floats, &samples));
      EXPECT_FALSE(image.GetRawPixel(1, 1, 1, values, &samples));
      EXPECT_FALSE(image.GetStatistics(mn, mx, mean, nodata, 0.));
      EXPECT_EQ(image.NbByteOut(), 0u);
      continue;
    }
    ASSERT_TRUE(opened);
    ASSERT_NE(image.Image(), nullptr);
    EXPECT_EQ(image.Image()->Format(), c.format);
    EXPECT_EQ(image.Image()->Width, w);
    EXPECT_EQ(Display(image), c.pixels);
  }

  // A cloud-optimised file: tiled with its reduced levels.
  if (vtest::HaveOracle("gdal_translate")) {
    // With blocks of 64, 300 x 200 pixels make 5 x 4 tiles (300 / 64 = 4.7, 200 / 64 = 3.1), so
    // full and partial tiles are both read.
    const uint32_t cw = 300, ch = 200;
    const Bytes big = rtest::Texture(cw, ch, 3);
    const std::string src = dir.File("cog_src.tif"), cog = dir.File("cog.tif");
    ASSERT_TRUE(ftest::WriteTiff(src, {cw, ch, 3}, big.data()));
    ASSERT_TRUE(ftest::GdalTranslate({"-of", "COG", "-co", "BLOCKSIZE=64", "-co", "COMPRESS=NONE"},
                                     src, cog));
    TQtXImage image;
    ASSERT_TRUE(image.Open(Q(cog)));
    EXPECT_EQ(image.Image()->Format(), "COG");
    EXPECT_EQ(Display(image), big);
  }

  // Reopening a facade on a file no reader takes leaves it closed.
  TQtXImage image;
  // The first opening must succeed, otherwise the null reader after the refused one would prove
  // nothing.
  ASSERT_TRUE(image.Open(Q(tiff)));
  EXPECT_FALSE(image.Open(Q(dir.File("text.tif"))));
  EXPECT_EQ(image.Image(), nullptr);
  // The same object must open again after a refusal, this time through the std::string entry
  // point.
  ASSERT_TRUE(image.OpenImage(tiff));
  image.Close();
  EXPECT_EQ(image.Image(), nullptr);
  uint8_t px[3];
  EXPECT_FALSE(image.GetArea(0, 0, 1, 1, px));
}

// One case of the display form: a file, a read, and the bytes it must give.
struct DisplayCase {
  std::string name;
  std::function<std::string(const vtest::TempDir&)> make;  // "" : skipped
  // 1 for a grey display, 3 for a colour one.
  uint32_t nbByteOut;
  std::function<bool(TQtXImage&, Bytes&)> read;  // fills the display bytes
  std::function<Bytes(TQtXImage&)> expected;     // empty: the read must fail
};

// A compression that no decoder reads refuses the file at opening, with the reason,
// instead of an image whose every read fails.
TEST(TQtXImageTest, UnreadableCompressionsAreRefusedWithTheirCode) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  VTEST_REQUIRE_TOOL("tiffcp");
  vtest::TempDir dir;
  const std::string plain = dir.File("plain.tif"), bits = dir.File("bits.tif");
  const Bytes grey = rtest::Texture(64, 32, 1);
  ASSERT_TRUE(ftest::WriteTiff(plain, {64, 32, 1}, grey.data()));
  // Group 4 coding exists for 1-bit images only, so tiffcp needs a bilevel source.
  ASSERT_EQ(vtest::RunProgram({"gdal_translate", "-q", "-co", "NBITS=1", plain, bits}).status, 0);
  const struct {
    const char* name;
    std::vector<std::string> argv;  // writes the file named last
    const char* message;
  } cases[] = {
      {"lerc.tif",
       {"gdal_translate", "-q", "-co", "COMPRESS=LERC", plain},
       "Compression TIFF non prise en charge : 34887 (LERC)"},
      {"lerc_tiled.tif",
       {"gdal_translate", "-q", "-co", "COMPRESS=LERC", "-co", "TILED=YES", plain},
       "Compression TIFF non prise en charge : 34887 (LERC)"},
      {"g4.tif",
       {"tiffcp", "-c", "g4", bits},
       "Compression TIFF non prise en charge : 4 (CCITTGROUP4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is const, so the command is copied before the output path is added as its last
    // argument.
    std::vector<std::string> argv = c.argv;
    argv.push_back(dir.File(c.name));
    ASSERT_EQ(vtest::RunProgram(argv).status, 0);
    TQtXImage image;
    EXPECT_FALSE(image.OpenImage(dir.File(c.name)));
    EXPECT_EQ(image.Image(), nullptr);
    EXPECT_EQ(image.LastError(), c.message);
  }
  // A readable file clears the message.
  TQtXImage image;
  // A refusal comes first on this object so that there is a message for the next opening to clear.
  EXPECT_FALSE(image.OpenImage(dir.File("g4.tif")));
  EXPECT_TRUE(image.OpenImage(plain));
  EXPECT_EQ(image.LastError(), "");
}

// Runs a table of cases: each builds a file, reads it through the facade and compares the bytes
// with a reference computed apart from it. An empty reference means that the read must fail.
TEST(TQtXImageTest, DisplayForm) {
  // A 16-bit grid: row 0 runs 1000..3000, row 1 2000..2500.
  const uint32_t n16 = 201;
  std::vector<uint16_t> wide(2 * n16);
  // The index stops at 200, so row 0 ends at 1000 + 10 * 200 = 3000 and row 1 at 2000 + 2.5 * 200
  // = 2500. Half steps are truncated when stored: index 1 of row 1 holds 2002.
  for (uint32_t i = 0; i < n16; i++) {
    wide[i] = uint16_t(1000 + 10 * i);
    wide[n16 + i] = uint16_t(2000 + 2.5 * i);
  }
  // The linear stretch of lo..hi to 0..255, in integers and rounded down. The value is truncated
  // before lo is subtracted, as it was when stored: 2002 in 2000..2500 gives 2 * 255 / 500 = 1,
  // and 2000 in 1000..3000 gives 1000 * 255 / 2000 = 127.
  auto stretched = [n16](uint32_t lo, uint32_t hi, double step, uint32_t first) {
    Bytes out(n16);
    for (uint32_t i = 0; i < n16; i++)
      out[i] = uint8_t((uint32_t(first + step * i) - lo) * 255 / (hi - lo));
    return out;
  };
  // 8 * 6 * 4 = 192 bytes, which also serve as raw data for the signed and two-sample cases; the
  // largest of those takes 5 * 4 * 2 * 2 = 80.
  const Bytes four = rtest::Texture(8, 6, 4);
  // The reference for a channel map: r, g and b are sample indices from 0, picked out of each
  // group of four.
  auto selected = [&four](int r, int g, int b) {
    Bytes out;
    for (size_t p = 0; p < four.size() / 4; p++) {
      out.push_back(four[4 * p + r]);
      out.push_back(four[4 * p + g]);
      out.push_back(four[4 * p + b]);
    }
    return out;
  };
  // A float grid rising in both directions, in units of 2 per pixel.
  const uint32_t fw = 12, fh = 10;
  // The y term is quadratic, so the slope changes from row to row and a wrong row or step alters
  // the shading.
  std::vector<float> floats(fw * fh);
  for (uint32_t y = 0; y < fh; y++)
    for (uint32_t x = 0; x < fw; x++) floats[y * fw + x] = float(150 + 7 * x + 3 * y * y);
  // The reference for float grids: keeps the first pixel of each factor x factor block, then
  // shades that smaller grid. Pixel size is passed apart from the factor because it must grow with
  // it: a grid of 2 units per pixel reduced by 2 has 4 units per pixel.
  auto shaded = [&](double pixelSize, uint32_t factor) {
    std::vector<float> grid;
    for (uint32_t y = 0; y < fh / factor; y++)
      for (uint32_t x = 0; x < fw / factor; x++)
        grid.push_back(floats[y * factor * fw + x * factor]);
    Bytes out(grid.size() * 3);
    // The shader itself serves as reference, so these cases check the grid and the pixel size
    // handed to it, not its shading formula.
    XDtmShader(pixelSize, false, false)
        .RenderBlock(grid.data(), fw / factor, fh / factor, out.data(), 0);
    return out;
  };
  // Reads the full image, with the buffer sized from what the facade announces, after the channel
  // map has been set.
  auto whole = [](TQtXImage& image, Bytes& out) {
    out.resize(size_t(image.Image()->Width) * image.Image()->Height * image.NbByteOut());
    return image.GetArea(0, 0, image.Image()->Width, image.Image()->Height, out.data());
  };
  // Returns a builder that runs later, inside the loop. The layout is copied but the data is held
  // by pointer, so the arrays must outlive the table. An empty path reports a failed write.
  auto write = [](TiffLayout layout, const void* data) {
    return [layout, data](const vtest::TempDir& dir) {
      const std::string path = dir.File("image.tif");
      return ftest::WriteTiff(path, layout, data) ? path : std::string();
    };
  };
  // Sample format 3 is IEEE floating point in TIFF.
  TiffLayout floatLayout{fw, fh, 1, 32, 3};
  floatLayout.pixelSize = 2.;
  // One sample per pixel, used as grey levels in one case and as palette indices in another.
  const Bytes palette = rtest::Texture(9, 7, 1);

  const DisplayCase cases[] = {
      {"16-bit 1000..3000", write({n16, 2, 1, 16}, wide.data()), 1,
       [n16](TQtXImage& image, Bytes& out) {
         out.resize(n16);
         return image.GetArea(0, 0, n16, 1, out.data());
       },
       [&](TQtXImage&) { return stretched(1000, 3000, 10., 1000); }},
      {"16-bit 2000..2500 on its own", write({n16, 2, 1, 16}, wide.data()), 1,
       [n16](TQtXImage& image, Bytes& out) {
         // Reads row 1 alone. The expected range is 2000..2500 rather than the 1000..3000 of the
         // file, because the stretch follows the values of the area read.
         out.resize(n16);
         return image.GetArea(0, 1, n16, 1, out.data());
       },
       [&](TQtXImage&) { return stretched(2000, 2500, 2.5, 2000); }},
      {"channel map 3, 2, 1", write({8, 6, 4}, four.data()), 3,
       [whole](TQtXImage& image, Bytes& out) {
         image.Channels[0] = 3;
         image.Channels[1] = 2;
         image.Channels[2] = 1;
         return whole(image, out);
       },
       [&](TQtXImage&) { return selected(3, 2, 1); }},
      {"channel map reduced", write({8, 6, 4}, four.data()), 3,
       [](TQtXImage& image, Bytes& out) {
         // Only the first entry changes. The expected map 2, 1, 2 therefore also checks that the
         // other two start at 1 and 2.
         image.Channels[0] = 2;
         // 8 x 6 reduced by 2 is 4 x 3 pixels of 3 bytes.
         out.resize(4 * 3 * 3);
         return image.GetZoomArea(0, 0, 8, 6, out.data(), 2);
       },
       [&](TQtXImage&) {
         // Reduction keeps the top left pixel of each 2 x 2 block, without averaging.
         Bytes all = selected(2, 1, 2), out;
         for (uint32_t y = 0; y < 6; y += 2)
           for (uint32_t x = 0; x < 8; x += 2)
             out.insert(out.end(), &all[3 * (y * 8 + x)], &all[3 * (y * 8 + x)] + 3);
         return out;
       }},
      {"8-bit grey", write({9, 7, 1}, palette.data()), 1, whole,
       [&](TQtXImage&) { return palette; }},
      {"palette against gdal -expand rgb",
       [&](const vtest::TempDir& dir) -> std::string {
         if (!vtest::HaveOracle("gdal_translate")) return "";
         // The line length of 9 must be given, since QImage otherwise takes lines as padded to 4
         // bytes, which would be 12 here.
         QImage indexed(palette.data(), 9, 7, 9, QImage::Format_Indexed8);
         QList<QRgb> table;
         // Red alone identifies the index, so no two entries share a colour and a wrong index
         // shows. Index 40 gives (40, 215, 280 & 255 = 24).
         for (int i = 0; i < 256; i++) table.push_back(qRgb(i, 255 - i, (i * 7) & 255));
         indexed.setColorTable(table);
         const std::string png = dir.File("palette.png"), tif = dir.File("palette.tif"),
                           ppm = dir.File("rgb.ppm");
         // The PNG becomes a palette TIFF, the file under test, and GDAL then expands that TIFF to
         // RGB as the reference.
         if (!indexed.save(Q(png), "PNG") || !ftest::GdalTranslate({}, png, tif) ||
             !ftest::GdalTranslate({"-of", "PNM", "-expand", "rgb"}, tif, ppm))
           return "";
         return tif;
       },
       3, whole,
       [&](TQtXImage& image) {
         // The reference lies beside the image: cutting the 11 characters of palette.tif from the
         // path leaves the folder. The file name and this length must change together.
         const std::string ppm = image.Path().substr(0, image.Path().size() - 11) + "rgb.ppm";
         return itest::ReadPnm(ppm).Bytes();
       }},
      {"float grid at full resolution", write(floatLayout, floats.data()), 3, whole,
       [&](TQtXImage&) { return shaded(2., 1); }},
      {"float grid reduced by 2", write(floatLayout, floats.data()), 3,
       [&](TQtXImage& image, Bytes& out) {
         // 12 x 10 reduced by 2 is 6 x 5 pixels, 90 bytes.
         out.resize((fw / 2) * (fh / 2) * 3);
         return image.GetZoomArea(0, 0, fw, fh, out.data(), 2);
       },
       [&](TQtXImage&) {
         // Guards the reference: if both sizes shaded alike, a facade that forgot to scale the
         // pixel size would pass.
         EXPECT_NE(shaded(4., 2), shaded(2., 2));  // the pixel size matters here
         return shaded(4., 2);
       }},
      {"signed bytes reduced as at full resolution", write({8, 6, 1, 8, 2}, four.data()), 1,
       [](TQtXImage& image, Bytes& out) {
         out.resize(4 * 3);
         return image.GetZoomArea(0, 0, 8, 6, out.data(), 2);
       },
       [&](TQtXImage&) {
         // Sample format 2 is signed integer in TIFF. The stored bytes are expected as they are,
         // without an offset: -1, stored as 0xFF, displays as 255.
         Bytes out;
         for (uint32_t y = 0; y < 6; y += 2)
           for (uint32_t x = 0; x < 8; x += 2) out.push_back(four[y * 8 + x]);
         return out;
       }},
      {"two 8-bit samples", write({5, 4, 2}, four.data()), 3, whole,
       [](TQtXImage&) { return Bytes(); }},
      {"two 16-bit samples", write({5, 4, 2, 16}, four.data()), 3, whole,
       [](TQtXImage&) { return Bytes(); }},
  };
  // The mode is static, hence set once before the loop, where both the facade's reads and the
  // reference shading take place.
  XDtmShader::SetDisplayMode(XDtmShader::Shading);
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case, because most builders write the same name, image.tif.
    vtest::TempDir dir;
    const std::string path = c.make(dir);
    if (path.empty()) {
      // A case that could not be built is named in the output and does not fail the test.
      std::printf("cas non construit : %s\n", c.name.c_str());
      continue;
    }
    TQtXImage image;
    ASSERT_TRUE(image.Open(Q(path)));
    EXPECT_EQ(image.NbByteOut(), c.nbByteOut);
    Bytes out;
    const bool read = c.read(image, out);
    const Bytes expected = c.expected(image);
    // Two-sample files take this branch: they open and announce 3 bytes per pixel, but have no
    // display form, so the read must return false.
    if (expected.empty()) {
      EXPECT_FALSE(read);
    } else {
      ASSERT_TRUE(read);
      EXPECT_EQ(out, expected);
    }
  }
}

// Raw values and statistics come from the reader, every sample counted whatever the
// channel map.
TEST(TQtXImageTest, RawReads) {
  vtest::TempDir dir;
  const uint32_t w = 6, h = 5;
  std::vector<uint16_t> values(w * h * 4);
  // Sample k of pixel p holds 1000 * k + 4 * p + k. The thousands tell the sample and the rest
  // tells the pixel, so a mix-up of either is visible; the largest value is 3119.
  for (size_t i = 0; i < values.size(); i++) values[i] = uint16_t(1000 * (i % 4) + i);
  const std::string path = dir.File("raw.tif");
  ASSERT_TRUE(ftest::WriteTiff(path, {w, h, 4, 16}, values.data()));
  TQtXImage image;
  ASSERT_TRUE(image.Open(Q(path)));
  // Maps all three display channels to sample 3. If raw reads followed the map, samples 0 to 2
  // would come back with the wrong thousands.
  image.Channels[0] = 3;
  image.Channels[1] = 3;
  image.Channels[2] = 3;
  double mn[4], mx[4], mean[4];
  int32_t nodata[4];
  ASSERT_TRUE(image.GetStatistics(mn, mx, mean, nodata, 0.));
  for (int k = 0; k < 4; k++) {
    // Each sample rises along the file, so its minimum is in the first pixel and its maximum in
    // the last. Sample 2 runs from 2002 to 2118.
    EXPECT_EQ(mn[k], values[k]) << k;
    EXPECT_EQ(mx[k], values[values.size() - 4 + k]) << k;
  }
  double window[9 * 4];
  uint32_t samples = 0;
  // A half-width of 1 around (2, 2) gives 3 x 3 pixels of 4 samples, 36 values.
  ASSERT_TRUE(image.GetRawPixel(2, 2, 1, window, &samples));
  EXPECT_EQ(samples, 4u);
  // Pixel 4 of the window is its centre. Sample 1 there is values[57], that is 1057.
  EXPECT_EQ(window[4 * 4 + 1], values[(2 * w + 2) * 4 + 1]);
  float floats[4 * 4];
  ASSERT_TRUE(image.GetFloatArea(4, 3, 2, 2, floats, &samples));
  // The last of the 2 x 2 pixels from (4, 3) is (5, 4), the corner of the image. Its sample 2 is
  // values[118], that is 2118.
  EXPECT_EQ(floats[4 * 3 + 2], float(values[(4 * w + 5) * 4 + 2]));
  // A window around (0, 0) would start at -1 and is refused rather than cropped.
  EXPECT_FALSE(image.GetRawPixel(0, 0, 1, window, &samples));
}

TEST(TQtXImageTest, ToolkitImages) {
  vtest::TempDir dir;
  const uint32_t w = 7, h = 5, extra = 3;
  Bytes greyPixels(w * h), rgbPixels(3 * w * h);
  for (uint32_t i = 0; i < w * h; i++) {
    // 35 pixels in steps of 7 end at 238, so no level wraps or repeats and each one identifies its
    // pixel.
    greyPixels[i] = uint8_t(i * 7);
    rgbPixels[3 * i] = uint8_t(i * 7);
    rgbPixels[3 * i + 1] = uint8_t(i % 3 == 0 ? 10 : 200);
    rgbPixels[3 * i + 2] = 20;
  }
  ASSERT_TRUE(ftest::WriteTiff(dir.File("grey.tif"), {w, h, 1}, greyPixels.data()));
  ASSERT_TRUE(ftest::WriteTiff(dir.File("rgb.tif"), {w, h, 3}, rgbPixels.data()));
  TQtXImage grey, rgb;
  ASSERT_TRUE(grey.Open(Q(dir.File("grey.tif"))));
  ASSERT_TRUE(rgb.Open(Q(dir.File("rgb.tif"))));

  // Display areas with extra bytes at the end of every line.
  Bytes greyArea((w + extra) * h, 0xEE), rgbArea((3 * w + extra) * h, 0xEE);
  for (uint32_t y = 0; y < h; y++) {
    std::copy_n(&greyPixels[y * w], w, &greyArea[y * (w + extra)]);
    std::copy_n(&rgbPixels[3 * y * w], 3 * w, &rgbArea[y * (3 * w + extra)]);
  }

  const QImage plain = grey.MakeQImage(greyArea.data(), w, h, extra, qRgb(255, 255, 255));
  ASSERT_FALSE(plain.isNull());
  EXPECT_EQ(plain.format(), QImage::Format_Indexed8);
  // The image points into the caller's buffer, which must therefore outlive it.
  EXPECT_EQ(plain.constBits(), greyArea.data());  // no copy
  EXPECT_EQ(plain.bytesPerLine(), qsizetype(w + extra));
  for (int i = 0; i < 256; i++) EXPECT_EQ(plain.color(i), qRgb(i, i, i)) << i;
  EXPECT_EQ(plain.pixel(3, 2),
            qRgb(greyPixels[2 * w + 3], greyPixels[2 * w + 3], greyPixels[2 * w + 3]));

  // The tint scales the grey ramp per component, so pure red keeps the red level and sets green
  // and blue to 0.
  const QImage red = grey.MakeQImage(greyArea.data(), w, h, extra, qRgb(255, 0, 0));
  EXPECT_EQ(red.color(128), qRgb(128, 0, 0));
  EXPECT_EQ(red.color(255), qRgb(255, 0, 0));

  const QImage colour = rgb.MakeQImage(rgbArea.data(), w, h, extra, qRgb(255, 255, 255));
  EXPECT_EQ(colour.format(), QImage::Format_RGB888);
  EXPECT_EQ(colour.constBits(), rgbArea.data());
  EXPECT_EQ(colour.bytesPerLine(), qsizetype(3 * w + extra));
  // Pixel (4, 3) is number 25: red 175, and green 200 because 25 is not a multiple of 3. An error
  // in the line length would land on another pixel.
  EXPECT_EQ(colour.pixel(4, 3),
            qRgb(rgbPixels[3 * (3 * w + 4)], rgbPixels[3 * (3 * w + 4) + 1], 20));
  // An empty width gives a null image instead of one without pixels.
  EXPECT_TRUE(grey.MakeQImage(greyArea.data(), 0, h, 0, qRgb(255, 255, 255)).isNull());

  // Colour: alpha 0 exactly where all three components match, the pixels owned.
  const QRgb key = qRgb(rgbPixels[0], 10, 20);
  QImage transparent =
      rgb.MakeTransparentQImage(rgbArea.data(), key, w, h, extra, qRgb(255, 255, 255));
  ASSERT_EQ(transparent.format(), QImage::Format_ARGB32);
  EXPECT_NE(transparent.constBits(), rgbArea.data());
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      const uint8_t* p = &rgbPixels[3 * (y * w + x)];
      const bool match = p[0] == qRed(key) && p[1] == qGreen(key) && p[2] == qBlue(key);
      const QRgb c = transparent.pixel(int(x), int(y));
      EXPECT_EQ(qAlpha(c), match ? 0 : 255) << x << "," << y;
      EXPECT_EQ(qRgb(qRed(c), qGreen(c), qBlue(c)), qRgb(p[0], p[1], p[2]));
    }
  // Wiping the caller's buffer shows whether the image still depends on it; pixel 1 must keep its
  // red of 7.
  std::fill(rgbArea.begin(), rgbArea.end(), 0);
  EXPECT_EQ(qRed(transparent.pixel(1, 0)), 7);  // still its own copy

  // Grey: the tinted ramp over the caller's buffer, the matching entries transparent.
  const QImage greyKey = grey.MakeTransparentQImage(greyArea.data(), qRgb(14, 14, 14), w, h, extra,
                                                    qRgb(255, 255, 255));
  // Transparency lies in the colour table, so the indices need no change and the buffer is still
  // shared. Like the opaque grey image, this one needs the buffer to stay alive.
  EXPECT_EQ(greyKey.constBits(), greyArea.data());
  for (int i = 0; i < 256; i++) EXPECT_EQ(qAlpha(greyKey.color(i)), i == 14 ? 0 : 255) << i;
  EXPECT_EQ(qRed(greyKey.color(100)), 100);  // a white tint keeps the grey ramp
  const QImage redKey =
      grey.MakeTransparentQImage(greyArea.data(), qRgb(128, 0, 0), w, h, extra, qRgb(255, 0, 0));
  // The key is compared with the tinted colours, not with the grey levels: under a red tint (128,
  // 0, 0) is entry 128.
  for (int i = 0; i < 256; i++) EXPECT_EQ(qAlpha(redKey.color(i)), i == 128 ? 0 : 255) << i;
}

// Identity with a georeference of its own.
class GeorefIdentity : public XTransfo {
 public:
  // Returning true tells the resampler to write these values, an origin, a pixel size and an EPSG
  // code, into the output.
  bool OutputGeoref(double* xMin, double* yMax, double* resolution, int16_t* epsg) override {
    *xMin = 650000.;
    *yMax = 6860000.;
    *resolution = 0.5;
    *epsg = 2154;
    return true;
  }
};

// Half a pixel to the left of the identity.
class HalfLeft : public XTransfo {
 public:
  // Direct goes from an output pixel to the source position to read, so output column 1 reads
  // between source columns 0 and 1.
  void Direct(double col, double row, double* colIn, double* rowIn) override {
    *colIn = col - 0.5;
    *rowIn = row;
  }
};

// Shrinks and shifts by fractions of a pixel, so that every output pixel interpolates.
class Fractional : public XTransfo {
 public:
  // Over 23 x 17 pixels the positions run from 0.3 to 20.1 and from 0.7 to 13.5. They stay inside
  // the source, with room for the linear kernel's right and lower neighbours.
  void Direct(double col, double row, double* colIn, double* rowIn) override {
    *colIn = col * 0.9 + 0.3;
    *rowIn = row * 0.8 + 0.7;
  }
};

// The linear kernel under another type: resampled through the kernel's own calls.
class PlainLinear : public XInterLin {};

// Cancels once the resampler has stepped `limit` times.
class CancelAfter : public XWait {
 public:
  explicit CancelAfter(int limit) : limit_(limit) {}
  void StepIt() override { steps++; }
  // Stays true once the limit is reached, so steps going past the limit would mean that a cancel
  // request was ignored.
  bool CheckCancel() override { return steps >= limit_; }
  int steps = 0;

 private:
  int limit_;
};

// Gives each test a small RGB TIFF already open in image_ and a folder for outputs. Odd and
// unequal sides make swapped rows and columns show up in the comparisons.
class ResampleTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running on a closed image.
  void SetUp() override {
    pixels_ = rtest::Texture(w_, h_, 3);
    source_ = dir_.File("source.tif");
    ASSERT_TRUE(ftest::WriteTiff(source_, {w_, h_, 3}, pixels_.data()));
    ASSERT_TRUE(image_.Open(Q(source_)));
  }
  // The resampled file's display form.
  Bytes Result(const std::string& path) {
    // A function that returns a value cannot use ASSERT, so a failed opening gives an empty result
    // and the callers check for it.
    TQtXImage out;
    if (!out.Open(Q(path))) return {};
    EXPECT_EQ(out.Image()->Width, w_);
    EXPECT_EQ(out.Image()->Height, h_);
    return Display(out);
  }
  // Whether pixel (x, y) of a w_-wide RGB area is white.
  bool White(const Bytes& b, uint32_t x, uint32_t y) const {
    const uint8_t* p = &b[3 * (y * w_ + x)];
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  }

  const uint32_t w_ = 23, h_ = 17;
  // Declared before image_, so it is destroyed after the facade that has a file open in this
  // folder.
  vtest::TempDir dir_;
  Bytes pixels_;
  std::string source_;
  TQtXImage image_;
};

// Where the kernel lacks a neighbour the output is white. Linear reads columns x and x + 1, so it
// loses the last column, 22. Catmull-Rom reads x - 1 to x + 2, so it keeps columns 1 to 20 of 23.
// Rows follow the same rule.
TEST_F(ResampleTest, IdentityKeepsThePixelsInsideTheKernel) {
  const struct {
    std::string name;
    std::function<XInterpol*()> kernel;
    uint32_t first, last;  // white rows and columns at each side
  } cases[] = {
      {"linear", [] { return new XInterLin; }, 0, 1},
      {"Catmull-Rom", [] { return new XInterCubCatmull; }, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<XInterpol> kernel(c.kernel());
    XTransfo identity;
    const std::string out = dir_.File("identity.tif");
    ASSERT_TRUE(image_.Resample(Q(out), &identity, kernel.get(), nullptr));
    const Bytes result = Result(out);
    ASSERT_EQ(result.size(), pixels_.size());
    for (uint32_t y = 0; y < h_; y++)
      for (uint32_t x = 0; x < w_; x++) {
        const bool border = x < c.first || y < c.first || x + c.last >= w_ || y + c.last >= h_;
        if (border) {
          EXPECT_TRUE(White(result, x, y)) << x << "," << y;
        } else {
          // At whole positions the kernel puts all its weight on the pixel itself, so equality is
          // exact, with no rounding margin.
          for (int s = 0; s < 3; s++)
            EXPECT_EQ(result[3 * (y * w_ + x) + s], pixels_[3 * (y * w_ + x) + s]);
        }
      }
  }
}

TEST_F(ResampleTest, LeftOfTheImageIsWhite) {
  HalfLeft transfo;
  XInterLin kernel;
  const std::string out = dir_.File("left.tif");
  ASSERT_TRUE(image_.Resample(Q(out), &transfo, &kernel, nullptr));
  const Bytes result = Result(out);
  ASSERT_FALSE(result.empty());
  // The last row is left out, being white for want of a row below it.
  for (uint32_t y = 0; y + 1 < h_; y++) {
    EXPECT_TRUE(White(result, 0, y)) << y;  // sx = -0.5: no extrapolation
    for (int s = 0; s < 3; s++) {
      // Output column 1 reads at 0.5, the mean of source columns 0 and 1. A half rounds up: 10 and
      // 13 give 11.5, stored as 12.
      const double mid = (pixels_[3 * (y * w_) + s] + pixels_[3 * (y * w_ + 1) + s]) / 2.;
      EXPECT_EQ(result[3 * (y * w_ + 1) + s],
                uint8_t(mid - std::floor(mid) < 0.5 ? std::floor(mid) : std::ceil(mid)));
    }
  }
}

TEST_F(ResampleTest, LinearKernelGivesTheKernelsValues) {
  Fractional transfo;
  XInterLin linear;
  PlainLinear plain;
  const std::string a = dir_.File("linear.tif"), b = dir_.File("plain.tif");
  ASSERT_TRUE(image_.Resample(Q(a), &transfo, &linear, nullptr));
  ASSERT_TRUE(image_.Resample(Q(b), &transfo, &plain, nullptr));
  const Bytes fast = Result(a), generic = Result(b);
  ASSERT_FALSE(fast.empty());
  // The two types have the same weights but take different paths in the resampler, and both paths
  // must round alike.
  EXPECT_EQ(fast, generic);
  // Pixel (2, 3) reads at (2.1, 3.1): between source pixels (2, 3) and (3, 4).
  const auto at = [this](uint32_t x, uint32_t y, int s) {
    return double(pixels_[3 * (y * w_ + x) + s]);
  };
  for (int s = 0; s < 3; s++) {
    // Horizontal interpolation on rows 3 and 4 first, then vertical, each with weight 0.1 on the
    // far side. Corners 100, 110 above and 120, 130 below give 101 and 121, then 103.
    const double upper = at(2, 3, s) + 0.1 * (at(3, 3, s) - at(2, 3, s));
    const double lower = at(2, 4, s) + 0.1 * (at(3, 4, s) - at(2, 4, s));
    const double v = upper + 0.1 * (lower - upper);
    EXPECT_EQ(fast[3 * (3 * w_ + 2) + s], uint8_t(std::floor(v + 0.5))) << s;
  }
}

TEST_F(ResampleTest, GeoreferencedOutput) {
  VTEST_REQUIRE_TOOL("gdalinfo");
  GeorefIdentity transfo;
  XInterLin kernel;
  const std::string out = dir_.File("georef.tif");
  ASSERT_TRUE(image_.Resample(Q(out), &transfo, &kernel, nullptr));
  const vtest::ProgramResult info = vtest::RunProgram({"gdalinfo", out});
  ASSERT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("Size is 23, 17"), std::string::npos) << info.out;
  // The four-space indent and the closing brackets match the identifier of the whole coordinate
  // system; those of its nested parts are indented further.
  EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(\n    ID\["EPSG",2154\]\])"))) << info.out;
  double x = 0., y = 0., sx = 0., sy = 0.;
  ASSERT_TRUE(rtest::GdalOrigin(out, &x, &y, &sx, &sy));
  EXPECT_DOUBLE_EQ(x, 650000.);
  EXPECT_DOUBLE_EQ(y, 6860000.);
  EXPECT_DOUBLE_EQ(sx, 0.5);
  // Negative because rows go down while northings go up.
  EXPECT_DOUBLE_EQ(sy, -0.5);
}

TEST_F(ResampleTest, FailuresLeaveNoFile) {
  XTransfo identity;
  XInterLin kernel;
  const std::string out = dir_.File("cancelled.tif");
  CancelAfter wait(10);
  EXPECT_FALSE(image_.Resample(Q(out), &identity, &kernel, &wait));
  // Exactly 10 shows that the request is noticed before another step is made; the partly written
  // file must then be gone.
  EXPECT_EQ(wait.steps, 10);
  EXPECT_FALSE(QFile::exists(Q(out)));

  struct stat before {};
  // On Linux this device opens normally but refuses each write for lack of space, which exercises
  // a failure during writing. It must exist for the check to mean anything.
  ASSERT_EQ(stat("/dev/full", &before), 0);
  EXPECT_FALSE(image_.Resample("/dev/full", &identity, &kernel, nullptr));
  struct stat after {};
  ASSERT_EQ(stat("/dev/full", &after), 0);  // a device is never removed
  EXPECT_TRUE(S_ISCHR(after.st_mode));

  // Here the output cannot even be created, since its folder does not exist.
  EXPECT_FALSE(
      image_.Resample(Q(dir_.File("no/such/folder/out.tif")), &identity, &kernel, nullptr));
  TQtXImage closed;
  // Without an open source the call must fail before it creates the output.
  EXPECT_FALSE(closed.Resample(Q(dir_.File("closed.tif")), &identity, &kernel, nullptr));
  EXPECT_FALSE(QFile::exists(Q(dir_.File("closed.tif"))));
}

TEST_F(ResampleTest, GreyImagesStayGrey) {
  const Bytes grey = rtest::Texture(w_, h_, 1, 3);
  const std::string path = dir_.File("grey.tif");
  ASSERT_TRUE(ftest::WriteTiff(path, {w_, h_, 1}, grey.data()));
  TQtXImage image;
  ASSERT_TRUE(image.Open(Q(path)));
  XTransfo identity;
  XInterLin kernel;
  const std::string out = dir_.File("grey_out.tif");
  ASSERT_TRUE(image.Resample(Q(out), &identity, &kernel, nullptr));
  TQtXImage result;
  ASSERT_TRUE(result.Open(Q(out)));
  // One byte per pixel shows that the output was not widened to RGB.
  EXPECT_EQ(result.NbByteOut(), 1u);
  const Bytes back = Display(result);
  ASSERT_EQ(back.size(), grey.size());
  // Pixel (7, 5) is inside the kernel's reach and comes back unchanged; the end of row 0 has no
  // right neighbour and is white, 255 in the single sample.
  EXPECT_EQ(back[5 * w_ + 7], grey[5 * w_ + 7]);
  EXPECT_EQ(back[w_ - 1], 255);
}

}  // namespace
