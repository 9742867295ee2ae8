// The raster layer: drawing into the view (reduction factor, pixels against
// gdal_translate, tints and transparency), rotation, the catalogue record, attributes
// and information page, the pixel under the cursor, automatic levels, and drawing
// from several threads.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "TDeviceContext.h"
#include "TGeoRaster.h"
#include "TQtXImageFixtures.h"
#include "TestCanvas.h"
#include "TestTools.h"
#include "XAppPref.h"
#include "XBaseImage.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoRepres.h"

namespace {

using Pixel = std::function<void(uint32_t x, uint32_t y, uint8_t* samples)>;

// An 8-bit TIFF of ns samples written by our writer, georeferenced at (x0, y0) with
// pixel size s.
bool WriteImage(const std::string& path, uint32_t w, uint32_t h, uint16_t ns, const Pixel& pixel,
                double x0 = 1000., double y0 = 5000., double s = 1.) {
  // The casts make the products in size_t, so large sides do not wrap at 32 bits. Samples are
  // interleaved: pixel (x, y) starts at (y * w + x) * ns.
  std::vector<uint8_t> data(size_t(w) * h * ns);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) pixel(x, y, &data[(size_t(y) * w + x) * ns]);
  ftest::TiffLayout layout;
  layout.w = w;
  layout.h = h;
  layout.ns = ns;
  layout.x0 = x0;
  layout.y0 = y0;
  layout.pixelSize = s;
  return ftest::WriteTiff(path, layout, data.data());
}

// Writes three samples, so the image needs at least three per pixel. Each sample mixes x and y in
// its own way, so a shifted window or swapped channels change the picture. Values wrap past 255: x
// = 40, y = 0 gives 280 - 256 = 24 in red.
void Texture(uint32_t x, uint32_t y, uint8_t* p) {
  p[0] = uint8_t(x * 7 + y);
  p[1] = uint8_t(y * 3 + (x >> 3));
  p[2] = uint8_t((x ^ y) * 5);
}

using Screen = vtest::Canvas;

// Keeps the preference values a test changes, and restores them.
struct PrefGuard {
  // The values are taken when the guard is built, so it has to stand before the first change a
  // test makes.
  bool smooth = XAppPref::SmoothZoom, dynamic = XAppPref::DynamicLoading;
  bool noReduction = TGeoRaster::NoReduction;
  // Runs also when an ASSERT leaves the test early, so a changed preference does not reach the
  // next test.
  ~PrefGuard() {
    XAppPref::SmoothZoom = smooth;
    XAppPref::DynamicLoading = dynamic;
    TGeoRaster::NoReduction = noReduction;
  }
};

// In the tests below, -1 as color means no tint and -1 as fill means that no grey is transparent.
XGeoRepres Style(int32_t color, int32_t fill) {
  XGeoRepres repres;
  repres.color = color;
  repres.fill_color = fill;
  repres.transparency = 0;
  repres.owned = false;
  return repres;
}

// A raster of any size without a file: it records the factor of every read and fills
// the area with one grey.
class FactorSpy : public TGeoRaster {
 public:
  // Takes the place of Open. The size has to be set before SetGeoref, which derives the frame from
  // it: here 0..w by 0..h, one ground unit per pixel.
  FactorSpy(uint32_t w, uint32_t h) {
    m_nWidth = w;
    m_nHeight = h;
    m_nNbByteOut = 3;
    SetGeoref(0., double(h), 1.);
  }
  bool OpenImage() override { return true; }
  bool GetArea(uint32_t, uint32_t, uint32_t w, uint32_t h, uint8_t* area, uint32_t factor,
               uint32_t) override {
    factors.push_back(factor);
    // The area holds the reduced image, w / factor by h / factor pixels of 3 bytes, rounded down;
    // filling w by h would run past its end.
    std::memset(area, 0x40, size_t(w / factor) * (h / factor) * 3);
    return true;
  }
  // One entry for each GetArea call, so the length tells how many reads a drawing took.
  std::vector<uint32_t> factors;
};

// A raster whose fields a test sets directly.
class Fields : public TGeoRaster {
 public:
  // SetGeoref comes last because it recomputes the frame from the size and rotation just stored.
  // It is handed the present upper-left corner, so an origin set before this call is kept.
  void Set(uint32_t w, uint32_t h, uint16_t nbByteOut, double pixelSize, int16_t rotation) {
    m_nWidth = w;
    m_nHeight = h;
    m_nNbByteOut = nbByteOut;
    m_nRotation = rotation;
    SetGeoref(Bounds.Xmin, Bounds.Ymax, pixelSize);
  }
  // Sets the path without opening anything, so the file need not exist.
  void SetPath(const std::string& path) { m_Path = path; }
};

}  // namespace

TEST(TGeoRasterTest, ReductionFactorFollowsTheRatioOfSourceToScreen) {
  PrefGuard guard;
  struct Case {
    uint32_t w, h;
    bool noReduction;
    uint32_t factor;
  } cases[] = {
      {10000, 80, false, 8},            // ratio 10: the largest power of two below
      {2047000, 16376, false, 1024},    // ratio 2047
      {3000000, 2400000, false, 3000},  // from 2048 on, the ratio itself
      {10000, 80, true, 1},             // full resolution asked
      {1000, 800, false, 1},
  };
  for (const Case& c : cases) {
    // A static member, so it holds for every raster until the guard puts it back.
    TGeoRaster::NoReduction = c.noReduction;
    FactorSpy raster(c.w, c.h);
    Screen screen(1000, 800);
    const XFrame view = raster.Frame();
    // The scale is in screen pixels per ground unit. For the first case 1000 / 10000 = 0.1 puts
    // ten source pixels on one screen pixel, and 8 is the largest power of two that does not
    // exceed 10.
    ASSERT_TRUE(raster.Draw(&screen.dc, view, 1000. / c.w)) << c.w;
    // The whole view takes a single read, so there is one factor to compare.
    ASSERT_EQ(raster.factors.size(), 1u) << c.w;
    EXPECT_EQ(raster.factors[0], c.factor) << c.w;
  }
}

TEST(TGeoRasterTest, RasterOutsideTheViewDrawsNothing) {
  FactorSpy raster(100, 100);
  Screen screen(1000, 800);
  // One view on each side of the raster's 0..100 square: right, left, above and below.
  for (const XFrame& view : {XFrame(200, 0, 300, 100), XFrame(-300, 0, -200, 100),
                             XFrame(0, 200, 100, 300), XFrame(0, -300, 100, -200)}) {
    EXPECT_FALSE(raster.Draw(&screen.dc, view, 10.));
  }
  // Smaller than a screen pixel.
  EXPECT_FALSE(raster.Draw(&screen.dc, XFrame(0, 0, 100000, 100000), 0.001));
  // Every refusal came before a read, also the last one, where 100 units at 0.001 make a tenth of
  // a screen pixel.
  EXPECT_TRUE(raster.factors.empty());
  QImage white(1000, 800, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(screen.image, white);
}

TEST(TGeoRasterTest, OneToOneDrawEqualsGdalWindow) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  PrefGuard guard;
  // The comparison is bit for bit, so smoothing must not touch the pixels.
  XAppPref::SmoothZoom = false;
  vtest::TempDir dir;
  const std::string raw = dir.File("raw.tif"), tiled = dir.File("tiled.tif");
  ASSERT_TRUE(WriteImage(raw, 1300, 1000, 3, Texture));
  // The same pixels in compressed tiles, so the drawing has to put its window together from
  // several of them.
  ASSERT_TRUE(ftest::GdalTranslate({"-co", "TILED=YES", "-co", "COMPRESS=DEFLATE"}, raw, tiled));
  // The window is given as column 100, row 50, then width and height.
  ASSERT_TRUE(ftest::GdalTranslate({"-of", "PNM", "-srcwin", "100", "50", "1000", "800"}, tiled,
                                   dir.File("window.ppm")));
  QImage expected(QString::fromStdString(dir.File("window.ppm")));
  ASSERT_EQ(expected.size(), QSize(1000, 800));
  // QImage finds two images of different formats unequal even when their colours agree, so both
  // sides must be RGB32.
  expected = expected.convertToFormat(QImage::Format_RGB32);

  TGeoRaster raster;
  ASSERT_TRUE(raster.Open(tiled.c_str()));
  EXPECT_EQ(raster.Frame().Xmin, 1000.);
  EXPECT_EQ(raster.Frame().Ymax, 5000.);
  Screen screen(1000, 800);
  // The same window in ground units: left 1000 + 100 = 1100, top 5000 - 50 = 4950, bottom 4950 -
  // 800 = 4150. One screen pixel per unit means that nothing is resampled.
  ASSERT_TRUE(raster.Draw(&screen.dc, XFrame(1100, 4150, 2100, 4950), 1.0));
  EXPECT_EQ(screen.image, expected);
}

TEST(TGeoRasterTest, GreyRasterTintsTransparencyAndOrComposition) {
  vtest::TempDir dir;
  const std::string path = dir.File("grey.tif");
  ASSERT_TRUE(WriteImage(path, 10, 10, 1,
                         [](uint32_t x, uint32_t, uint8_t* p) { p[0] = x < 5 ? 128 : 64; }));
  // Chosen bits make the OR visible in each channel: grey 0x80 over it gives 0x8F, 0xF0, 0x80 and
  // grey 0x40 gives 0x4F, 0xF0, 0x40.
  const QRgb ground = qRgb(0x0F, 0xF0, 0x00);
  // at128 and at64 are the colours expected on screen where the file holds grey 128 and grey 64.
  // The fill 0x808080 is 128 in each channel, so it hides the first and leaves the second.
  struct Case {
    int32_t color, fill;
    bool composeOr;
    QRgb at128, at64;
  } cases[] = {
      {0xFF0000, -1, false, qRgb(128, 0, 0), qRgb(64, 0, 0)},          // pen colour tint
      {-1, 0x808080, false, ground, qRgb(64, 64, 64)},                 // 128 transparent
      {-1, -1, false, qRgb(128, 128, 128), qRgb(64, 64, 64)},          // its own greys
      {-1, -1, true, qRgb(0x8F, 0xF0, 0x80), qRgb(0x4F, 0xF0, 0x40)},  // OR with the ground
  };
  for (const Case& c : cases) {
    TGeoRaster raster;
    ASSERT_TRUE(raster.Open(path.c_str()));
    XGeoRepres repres = Style(c.color, c.fill);
    raster.SetRepres(&repres);
    if (c.composeOr) {
      // The context has to exist before its flags can be set.
      ASSERT_TRUE(raster.CreateContext());
      raster.Context()->ComposeOr = true;
      raster.Context()->Active = true;
    }
    Screen screen(10, 10, ground);
    ASSERT_TRUE(raster.Draw(&screen.dc, raster.Frame(), 1.0));
    // Column 2 lies in the half holding 128, column 7 in the half holding 64.
    EXPECT_EQ(screen.image.pixel(2, 5), c.at128) << c.color << " " << c.fill;
    EXPECT_EQ(screen.image.pixel(7, 5), c.at64) << c.color << " " << c.fill;
    // Draw has to put the painter's mode back, also after an OR, or whatever is drawn next with
    // this painter would be mixed too.
    EXPECT_EQ(screen.painter.compositionMode(), QPainter::CompositionMode_SourceOver);
    // repres is declared after raster and so destroyed before it; the raster is detached first.
    raster.SetRepres(nullptr);
  }
  // Without any representation: the white tint, the raster's own greys.
  TGeoRaster raster;
  ASSERT_TRUE(raster.Open(path.c_str()));
  Screen screen(10, 10);
  ASSERT_TRUE(raster.Draw(&screen.dc, raster.Frame(), 1.0));
  EXPECT_EQ(screen.image.pixel(2, 5), qRgb(128, 128, 128));
}

TEST(TGeoRasterTest, PaletteRecoloursAGreyRaster) {
  vtest::TempDir dir;
  const std::string path = dir.File("grey.tif");
  ASSERT_TRUE(WriteImage(path, 4, 4, 1, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 7; }));
  TGeoRaster raster;
  ASSERT_TRUE(raster.Open(path.c_str()));
  ASSERT_TRUE(raster.CreateContext());
  {
    // The context is changed under the raster's lock, which ends with this block, before Draw is
    // called.
    auto lock = raster.Lock();
    uint8_t palette[768];
    // The palette is 256 triples of red, green and blue. Grey 7 has its triple at 7 * 3 = 21;
    // every other entry is white, so a wrong index shows at once.
    for (int i = 0; i < 768; i++) palette[i] = 255;
    palette[21] = 10, palette[22] = 20, palette[23] = 30;
    raster.Context()->SetPalette(palette);
    raster.Context()->Active = true;
  }
  Screen screen(4, 4);
  ASSERT_TRUE(raster.Draw(&screen.dc, raster.Frame(), 1.0));
  EXPECT_EQ(screen.image.pixel(1, 1), qRgb(10, 20, 30));
}

TEST(TGeoRasterTest, RotationTurnsTheDisplayedImage) {
  vtest::TempDir dir;
  const std::string path = dir.File("rot.tif");
  // Red is the stored column, green the stored row.
  ASSERT_TRUE(WriteImage(
      path, 200, 100, 3,
      [](uint32_t x, uint32_t y, uint8_t* p) { p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0; },
      0., 1000., 2.));
  // The displayed corner (0, 0) shows the sense of each turn. Rotation 1 brings the stored
  // upper-right pixel (199, 0) there, a quarter turn to the left; rotation 3 brings the lower-left
  // (0, 99), a quarter turn to the right. Both swap width and height. Sides of 200 and 100 fit in
  // a byte, so red and green name the stored pixel exactly.
  struct Case {
    int16_t rotation;
    uint32_t w, h;
    std::function<std::pair<int, int>(int, int)> stored;  // displayed (x, y) to stored
  } cases[] = {
      {0, 200, 100, [](int x, int y) { return std::make_pair(x, y); }},
      {1, 100, 200, [](int x, int y) { return std::make_pair(199 - y, x); }},
      {2, 200, 100, [](int x, int y) { return std::make_pair(199 - x, 99 - y); }},
      {3, 100, 200, [](int x, int y) { return std::make_pair(y, 99 - x); }},
  };
  for (const Case& c : cases) {
    TGeoRaster raster;
    EXPECT_TRUE(raster.IsClosed());
    ASSERT_TRUE(raster.Open(path.c_str()));
    EXPECT_FALSE(raster.IsClosed());
    raster.SetRotation(c.rotation);
    ASSERT_EQ(raster.RotatedW(), c.w);
    ASSERT_EQ(raster.RotatedH(), c.h);
    // The upper-left corner stays at (0, 1000) and the other bounds follow the turned size: Ymin
    // is 800 for rotations 0 and 2, and 600 for 1 and 3.
    EXPECT_EQ(raster.Frame().Ymin, 1000. - 2. * c.h);
    EXPECT_EQ(raster.Frame().Xmax, 2. * c.w);
    EXPECT_EQ(raster.Pt(1).X, raster.Frame().Xmax);
    EXPECT_EQ(raster.Pt(1).Y, raster.Frame().Ymax);
    // The whole displayed image, each row padded by 2 bytes.
    const uint32_t line = c.w * 3 + 2;
    // 0xEE is 238, above the largest stored red of 199 and green of 99, so a pixel that was never
    // written is counted as wrong.
    std::vector<uint8_t> area(size_t(line) * c.h, 0xEE);
    ASSERT_TRUE(raster.GetArea(0, 0, c.w, c.h, area.data(), 1, 2));
    int wrong = 0;
    for (uint32_t y = 0; y < c.h; y++) {
      for (uint32_t x = 0; x < c.w; x++) {
        const auto s = c.stored(int(x), int(y));
        const uint8_t* p = &area[y * line + x * 3];
        if (p[0] != s.first || p[1] != s.second) wrong++;
      }
      // The padding belongs to the caller, so GetArea must step over it and leave its bytes alone.
      if (area[y * line + c.w * 3] != 0xEE) wrong++;
    }
    EXPECT_EQ(wrong, 0) << "rotation " << c.rotation;
    // A block inside: displayed (10, 20) of 30 x 40.
    std::vector<uint8_t> block(30 * 40 * 3);
    ASSERT_TRUE(raster.GetArea(10, 20, 30, 40, block.data(), 1, 0));
    // The last pixel of the block shows an error in offset or in direction. For rotation 1,
    // displayed (39, 59) is stored (199 - 59, 39) = (140, 39).
    const auto s = c.stored(10 + 29, 20 + 39);
    EXPECT_EQ(block[(39 * 30 + 29) * 3], s.first) << "rotation " << c.rotation;
    EXPECT_EQ(block[(39 * 30 + 29) * 3 + 1], s.second) << "rotation " << c.rotation;
    raster.CloseImage();
    EXPECT_TRUE(raster.IsClosed());
  }
}

TEST(TGeoRasterTest, GeorefAndRotationRecomputeTheFrame) {
  vtest::TempDir dir;
  const std::string path = dir.File("rot.tif");
  ASSERT_TRUE(WriteImage(path, 200, 100, 1, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 1; }));
  TGeoRaster raster;
  ASSERT_TRUE(raster.Open(path.c_str()));
  raster.SetGeoref(500., 900., 0.5);
  // 200 columns of 0.5 make 100 units east of 500, and 100 rows make 50 units south of 900.
  EXPECT_EQ(raster.Frame().Xmax, 600.);
  EXPECT_EQ(raster.Frame().Ymin, 850.);
  // The georeference is passed on to the opened image as well, so the two agree.
  EXPECT_EQ(raster.Image().Image()->Gsd, 0.5);
  EXPECT_EQ(raster.Image().Image()->Xmin, 500.);
  raster.SetRotation(3);
  // A quarter turn swaps the extents: now 50 units wide and 100 high, measured from the same
  // upper-left corner.
  EXPECT_EQ(raster.Frame().Xmax, 550.);
  EXPECT_EQ(raster.Frame().Ymin, 800.);
  EXPECT_EQ(raster.Frame().Xmin, 500.);
  EXPECT_EQ(raster.Frame().Ymax, 900.);
}

TEST(TGeoRasterTest, FormatOutlivesTheClosedImage) {
  vtest::TempDir dir;
  const std::string path = dir.File("f.tif");
  ASSERT_TRUE(WriteImage(path, 8, 8, 1, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 1; }));
  TGeoRaster raster;
  EXPECT_EQ(raster.Format(), "");
  ASSERT_TRUE(raster.Open(path.c_str()));
  // Kept as a string of its own, since it is compared again after the image is closed.
  const std::string format = raster.Image().Image()->Format();
  EXPECT_EQ(raster.Format(), format);
  EXPECT_EQ(format, "TIFF");
  raster.CloseImage();
  ASSERT_TRUE(raster.IsClosed());
  EXPECT_EQ(raster.Format(), format);
}

TEST(TGeoRasterTest, CatalogueRecordReadsBackInPython) {
  VTEST_REQUIRE_TOOL("python3");
  vtest::TempDir dir;
  Fields raster;
  raster.State = 0x1E;
  // The order matters: Set reuses the origin given here. With rotation 1 the frame is 3000 * 0.2 =
  // 600 wide and 4000 * 0.2 = 800 high, which gives the bounds 651600.25 and 6861200.5 expected
  // below.
  raster.SetGeoref(651000.25, 6862000.5, 0.2);
  raster.Set(4000, 3000, 3, 0.2, 1);
  raster.SetPath("C:\\ortho\\dalle 01.tif");
  std::ostringstream out;
  ASSERT_TRUE(raster.WriteBin(out));
  const std::string record = out.str();
  // The fixed part is 4 + 4 * 8 + 2 * 4 + 2 + 8 + 2 + 4 = 60 bytes, then come the 21 characters of
  // the path with no closing zero.
  ASSERT_EQ(record.size(), 60u + 21u);
  ASSERT_TRUE(vtest::WriteFile(dir.File("record.bin"), record));
  // Python decodes the record on its own, so the layout is checked apart from ReadBin. The < in
  // the format means little-endian and no alignment gaps; a padded structure would not fit.
  const vtest::ProgramResult python =
      vtest::RunProgram({"python3", "-c",
                         "import struct,sys\n"
                         "d=open(sys.argv[1],'rb').read()\n"
                         "v=struct.unpack('<I4dIIHdhI',d[:60])\n"
                         "print(' '.join(repr(x) for x in v), d[60:].decode())",
                         dir.File("record.bin")});
  ASSERT_EQ(python.status, 0) << python.err;
  // The bounds come as Xmin, Xmax, Ymin, Ymax. Width and height are those of the stored image,
  // 4000 by 3000, although the frame is already turned.
  EXPECT_EQ(python.out,
            "30 651000.25 651600.25 6861200.5 6862000.5 4000 3000 3 0.2 1 21 "
            "C:\\ortho\\dalle 01.tif\n");

  TGeoRaster back;
  std::istringstream in(record);
  ASSERT_TRUE(back.ReadBin(in));
  EXPECT_EQ(back.State, 0x1Eu);
  EXPECT_EQ(back.Frame().Xmin, 651000.25);
  EXPECT_EQ(back.Frame().Xmax, 651600.25);
  EXPECT_EQ(back.Frame().Ymin, 6861200.5);
  EXPECT_EQ(back.Frame().Ymax, 6862000.5);
  EXPECT_EQ(back.Width(), 4000u);
  EXPECT_EQ(back.Height(), 3000u);
  EXPECT_EQ(back.NbByteOut(), 3u);
  EXPECT_EQ(back.PixelSize(), 0.2);
  EXPECT_EQ(back.Rotation(), 1);
  // Backslashes go into the record as they are and come back as slashes, and the name and folder
  // are split on those.
  EXPECT_EQ(back.Filename(), "C:/ortho/dalle 01.tif");
  EXPECT_EQ(back.Name(), "dalle 01.tif");
  EXPECT_EQ(back.Folder(), "C:/ortho");
  // Reading a record does not open the image, so the file need not be there.
  EXPECT_TRUE(back.IsClosed());
  EXPECT_EQ(back.Context(), nullptr);
}

TEST(TGeoRasterTest, CatalogueRecordWithABadPathLengthIsRefused) {
  Fields raster;
  raster.SetPath("a/b.tif");
  std::ostringstream out;
  ASSERT_TRUE(raster.WriteBin(out));
  const std::string good = out.str();
  // The path length is the last field of the fixed part, at 60 - 4 = 56.
  auto withLength = [&good](uint32_t n) {
    std::string bad = good;
    std::memcpy(&bad[56], &n, 4);
    return bad;
  };
  // The path has 7 characters, so a length of 8 already asks for one byte too many. The cut
  // records end inside the fixed part (40 bytes) and inside the path (62 bytes, 2 characters of
  // 7).
  for (const std::string& bytes : {withLength(0x80000000u), withLength(4097), withLength(8),
                                   good.substr(0, 40), good.substr(0, 62)}) {
    TGeoRaster back;
    std::istringstream in(bytes);
    EXPECT_FALSE(back.ReadBin(in)) << bytes.size();
  }
  // The same through a stream that cannot tell its length.
  struct OneWay : std::streambuf {
    explicit OneWay(const std::string& s) : data(s) {
      setg(&data[0], &data[0], &data[0] + data.size());
    }
    // Position requests fail, so ReadBin cannot compare the length with what is left. It has to
    // notice that 100 bytes were asked for and only 7 came.
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
      return pos_type(off_type(-1));
    }
    std::string data;
  } buffer(withLength(100));
  std::istream in(&buffer);
  TGeoRaster back;
  EXPECT_FALSE(back.ReadBin(in));
}

TEST(TGeoRasterTest, AttributesAndInformationPage) {
  Fields raster;
  raster.SetGeoref(1000., 5000., 0.5);
  raster.Set(4000, 3000, 3, 0.5, 0);
  std::vector<std::string> list;
  ASSERT_TRUE(raster.ReadAttributes(list));
  // Names and values alternate. The name is empty as no path was set; 3 bytes per pixel make 24
  // bits; Xmax is 1000 + 4000 * 0.5 and Ymin is 5000 - 3000 * 0.5.
  const std::vector<std::string> expected = {
      "Nom", "",     "Resolution", "0.50", "Largeur", "4000", "Hauteur", "3000", "Nb. bits",
      "24",  "Xmin", "1000.00",    "Ymin", "3500.00", "Xmax", "3000.00", "Ymax", "5000.00"};
  EXPECT_EQ(list, expected);

  vtest::TempDir dir;
  // The file, layer and class names hold characters that HTML reserves, so each must come out
  // escaped.
  const std::string path = dir.File("a<b&c.tif");
  ASSERT_TRUE(WriteImage(path, 8, 8, 1, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 1; }));
  XGeoLayer layer;
  layer.SetName("Raster <1>");
  XGeoClass cls;
  cls.SetName("c&d");
  cls.OwnerLayer = &layer;
  TGeoRaster image;
  ASSERT_TRUE(image.Open(path.c_str()));
  image.OwnerClass = &cls;
  std::ostringstream html;
  ASSERT_TRUE(image.WriteHtml(html));
  const std::string page = html.str();
  EXPECT_NE(page.find("<I>Image</I> : <B>a&lt;b&amp;c.tif</B>"), std::string::npos) << page;
  EXPECT_NE(page.find("<I>Theme</I> : Raster &lt;1&gt;<BR>"), std::string::npos) << page;
  EXPECT_NE(page.find("<I>Classe</I> : <B>c&amp;d</B>"), std::string::npos) << page;
  EXPECT_NE(page.find("<I>Largeur</I> : 8<BR>"), std::string::npos) << page;
  // 8 by 8 pixels of one metre, the default pixel size of WriteImage.
  EXPECT_NE(page.find("<I>Surface</I> : <B>64.00 m2</B>"), std::string::npos) << page;
  EXPECT_EQ(page.find("a<b"), std::string::npos);
  image.OwnerClass = nullptr;

  TGeoRaster missing;
  std::ostringstream none;
  EXPECT_FALSE(missing.WriteHtml(none));
  // A raster that was never opened must not leave half a page behind.
  EXPECT_TRUE(none.str().empty());
}

TEST(TGeoRasterTest, PixelUnderTheCursor) {
  Fields raster;
  raster.SetGeoref(100., 300., 2.);
  raster.Set(50, 40, 1, 2., 0);  // frame 100..200 x 220..300
  // The offset from the upper-left corner is divided by the pixel size and cut, not rounded: 101.2
  // gives 0.6, so column 0, and 102 gives column 1. At x = 200 the division gives 50, one past the
  // end, and the answer is held at 49.
  struct Case {
    double x, y;
    bool inside;
    int col, row;
  } cases[] = {
      {100. + 0.6 * 2., 299., true, 0, 0},  // the right half of a pixel is that pixel
      {101.9, 298.1, true, 0, 0},
      {102., 298., true, 1, 1},
      {200., 220., true, 49, 39},  // the far bounds give the last column and row
      {100., 300., true, 0, 0},
      {200.001, 250., false, 0, 0},
      {99.999, 250., false, 0, 0},
      {150., 300.001, false, 0, 0},
      {150., 219.999, false, 0, 0},
  };
  for (const Case& c : cases) {
    int col = -7, row = -7;
    EXPECT_EQ(raster.GroundToPixel(c.x, c.y, &col, &row), c.inside) << c.x << "," << c.y;
    // Outside the frame only the returned false counts; col and row are not looked at.
    if (c.inside) {
      EXPECT_EQ(col, c.col) << c.x << "," << c.y;
      EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
  }
}

TEST(TGeoRasterTest, AutomaticLevels) {
  vtest::TempDir dir;
  // 800 x 800, read at factor 8: a margin of 10 reduced pixels (80 stored) is left out.
  struct Case {
    const char* name;
    std::function<uint8_t(uint32_t x, uint32_t y)> value;
    double gamma;
    uint8_t low, high;
  } cases[] = {
      {"uniform interior",
       [](uint32_t x, uint32_t y) -> uint8_t {
         // The border of 250 lies wholly in the margin. Were it counted, the image would not be
         // uniform and the neutral levels 0.5, 0, 255 would not come out.
         return (x < 80 || y < 80 || x >= 720 || y >= 720) ? 250 : 100;
       },
       0.5, 0, 255},
      {"60 % of 10, 40 % of 200",
       [](uint32_t x, uint32_t y) -> uint8_t {
         // A counted border of 0 would pull the low level down to 0. The interior runs from 80 to
         // 720, so the step at 464 leaves (464 - 80) / 640 = 60 % of it at 10.
         if (x < 80 || y < 80 || x >= 720 || y >= 720) return 0;
         return x < 464 ? 10 : 200;
       },
       0.1, 10, 200},
  };
  for (const Case& c : cases) {
    // All channels get the same values, so a grey and a colour image must give the same levels in
    // each channel.
    for (uint16_t ns : {uint16_t(1), uint16_t(3)}) {
      const std::string path = dir.File("levels.tif");
      ASSERT_TRUE(WriteImage(path, 800, 800, ns, [&](uint32_t x, uint32_t y, uint8_t* p) {
        for (int k = 0; k < ns; k++) p[k] = c.value(x, y);
      }));
      TGeoRaster raster;
      ASSERT_TRUE(raster.Open(path.c_str()));
      ASSERT_TRUE(raster.AutoLevel(0.001)) << c.name;
      ASSERT_NE(raster.Context(), nullptr);
      EXPECT_TRUE(raster.Context()->Active);
      ASSERT_EQ(raster.Context()->NbChannel(), ns);
      for (uint16_t ch = 0; ch < ns; ch++) {
        double gamma = 0.;
        uint8_t low = 0, high = 0;
        ASSERT_TRUE(raster.Context()->GetChannelInfo(ch, &gamma, &low, &high, nullptr));
        EXPECT_DOUBLE_EQ(gamma, c.gamma) << c.name << " " << ns;
        EXPECT_EQ(low, c.low) << c.name << " " << ns;
        EXPECT_EQ(high, c.high) << c.name << " " << ns;
      }
    }
  }
}

TEST(TGeoRasterTest, AutomaticLevelsPerChannel) {
  vtest::TempDir dir;
  const std::string path = dir.File("rgb.tif");
  // Red 60 % 10 and 40 % 200 over the interior; green uniform; blue uniform too.
  ASSERT_TRUE(WriteImage(path, 800, 800, 3, [](uint32_t x, uint32_t, uint8_t* p) {
    p[0] = x < 464 ? 10 : 200, p[1] = 90, p[2] = 30;
  }));
  TGeoRaster raster;
  ASSERT_TRUE(raster.Open(path.c_str()));
  // Each channel is measured by itself: red is stretched from 10 to 200 while the uniform green
  // keeps the neutral levels, which one common measure could not give.
  ASSERT_TRUE(raster.AutoLevelChannels(0.001));
  double gamma;
  uint8_t low, high;
  ASSERT_TRUE(raster.Context()->GetChannelInfo(0, &gamma, &low, &high, nullptr));
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 200);
  ASSERT_TRUE(raster.Context()->GetChannelInfo(1, &gamma, &low, &high, nullptr));
  EXPECT_EQ(gamma, 0.5);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 255);
}

TEST(TGeoRasterTest, AutomaticLevelsFactorAndLimits) {
  // The factor is the power of two, from 8 up, that brings the longer side to 1000 pixels or less:
  // 8000 / 8 = 1000 fits, 8001 needs 16. It may not exceed the shorter side, so that a pixel is
  // left: 5 by 5 gives 4, 5 by 1 gives 1 and 7 by 100 gives 4.
  struct Case {
    uint32_t w, h, factor;
  } cases[] = {{8000, 8000, 8}, {8001, 100, 16},   {20000, 100, 32},
               {100, 8001, 16}, {8000, 16001, 32}, {16000, 16000, 16},
               {5, 5, 4},       {5, 1, 1},         {7, 100, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(TGeoRaster::LevelFactor(c.w, c.h), c.factor) << c.w << " x " << c.h;

  vtest::TempDir dir;
  const std::string path = dir.File("small.tif");
  ASSERT_TRUE(WriteImage(path, 5, 5, 1, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 33; }));
  TGeoRaster raster;
  ASSERT_TRUE(raster.Open(path.c_str()));
  // A ratio outside 0 <= r < 1 changes nothing.
  for (double ratio : {1.0, -0.1, 2.0}) EXPECT_FALSE(raster.AutoLevel(ratio)) << ratio;
  EXPECT_FALSE(raster.AutoLevelChannels(1.0));
  // A refused ratio may leave no context or an inactive one, but must not switch levels on.
  EXPECT_TRUE(raster.Context() == nullptr || !raster.Context()->Active);
  // A 5 x 5 image is read at factor 4: one uniform pixel.
  ASSERT_TRUE(raster.AutoLevel(0.001));
  double gamma;
  uint8_t low, high;
  ASSERT_TRUE(raster.Context()->GetChannelInfo(0, &gamma, &low, &high, nullptr));
  EXPECT_EQ(gamma, 0.5);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 255);
}

TEST(TGeoRasterTest, AutomaticLevelsOfAnUnreadableImageChangeNothing) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  vtest::TempDir dir;
  const std::string raw = dir.File("raw.tif"), packed = dir.File("packed.tif");
  ASSERT_TRUE(WriteImage(raw, 256, 256, 1,
                         [](uint32_t x, uint32_t y, uint8_t* p) { p[0] = uint8_t(x * y); }));
  ASSERT_TRUE(ftest::GdalTranslate({"-co", "COMPRESS=DEFLATE", "-co", "TILED=YES"}, raw, packed));
  TGeoRaster raster;
  ASSERT_TRUE(raster.Open(packed.c_str()));
  // Gives the raster levels of its own, so that a failed AutoLevel has something it could spoil.
  ASSERT_TRUE(raster.SetGamma(0.7));
  // Closed before the file is rewritten, so the next reads meet the damaged bytes and not what was
  // open before.
  raster.CloseImage();
  // Damage the compressed tiles after the header: the file still opens, no read succeeds.
  std::string bytes = vtest::ReadFile(packed);
  // Enough bytes must lie past offset 1000 for the damage to reach the pixel data.
  ASSERT_GT(bytes.size(), 2000u);
  for (size_t i = 1000; i < bytes.size(); i++) bytes[i] = char(0xA5 ^ (i * 31));
  ASSERT_TRUE(vtest::WriteFile(packed, bytes));
  ASSERT_TRUE(raster.OpenImage());
  EXPECT_FALSE(raster.AutoLevel(0.001));
  EXPECT_FALSE(raster.AutoLevelChannels(0.001));
  double gamma;
  uint8_t low, high;
  // The gamma set before CloseImage is still there: the context outlives closing and reopening,
  // and both failed calls left it alone.
  ASSERT_TRUE(raster.Context()->GetChannelInfo(0, &gamma, &low, &high, nullptr));
  EXPECT_EQ(gamma, 0.7);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 255);
}

TEST(TGeoRasterTest, TwoThreadsDrawWhileTheGuiThreadReadsTheRaster) {
  PrefGuard guard;
  XAppPref::SmoothZoom = false;
  vtest::TempDir dir;
  const std::string path = dir.File("shared.tif");
  ASSERT_TRUE(WriteImage(path, 600, 500, 3, Texture, 0., 500., 1.));
  for (bool dynamic : {false, true}) {
    XAppPref::DynamicLoading = dynamic;
    TGeoRaster raster;
    ASSERT_TRUE(raster.Open(path.c_str()));
    ASSERT_TRUE(raster.AutoLevel(0.001));
    // 500 by 400 units inside the 600 by 500 raster, so the view is covered and no background is
    // left in the pictures.
    const XFrame view(50., 40., 550., 440.);
    // Each call has its own image, painter and device context; only the raster is shared between
    // the threads.
    auto draw = [&raster, &view](double k) {
      QImage image(int(500 * k), int(400 * k), QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      TDeviceContext dc(&painter);
      const bool ok = raster.Draw(&dc, view, k);
      // The painter has to finish before the image it paints on is handed back.
      painter.end();
      // A failed draw gives a null image, which differs from the expected one and so is counted as
      // wrong.
      return ok ? image : QImage();
    };
    // Drawn before the threads start, so these are the pictures of an undisturbed raster.
    const QImage full = draw(1.0), half = draw(0.5);
    ASSERT_FALSE(full.isNull());
    ASSERT_FALSE(half.isNull());

    std::atomic<int> wrong{0};
    // The workers only count, and the test thread checks the total after the joins. The counter is
    // atomic because both add to it.
    auto worker = [&](double k, const QImage& expected) {
      for (int i = 0; i < 15; i++)
        if (draw(k) != expected) wrong++;
    };
    // std::thread copies its arguments, so cref passes the expected images by reference; they live
    // until after the joins. The two scales make the threads draw pictures of different sizes at
    // the same time.
    std::thread a(worker, 1.0, std::cref(full)), b(worker, 0.5, std::cref(half));
    // Only EXPECT may be used until the joins: an ASSERT would return with the threads still
    // running, and destroying a joinable std::thread ends the program.
    for (int i = 0; i < 15; i++) {
      std::ostringstream html;
      EXPECT_TRUE(raster.WriteHtml(html));
      // The same ratio on the same image gives the same levels again, so this writes to the
      // context without changing what the workers should see.
      EXPECT_TRUE(raster.AutoLevel(0.001));
    }
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0) << "dynamic loading " << dynamic;
  }
}

TEST(TGeoRasterTest, DeletedContextLeavesNoMixingBehind) {
  PrefGuard guard;
  XAppPref::SmoothZoom = false;
  vtest::TempDir dir;
  const std::string path = dir.File("four.tif");
  ASSERT_TRUE(WriteImage(path, 20, 10, 4, [](uint32_t x, uint32_t y, uint8_t* p) {
    // With x up to 19 and y up to 9 the values reach 190 and 180 and do not wrap.
    p[0] = uint8_t(10 * x), p[1] = uint8_t(20 * y), p[2] = 77, p[3] = 200;
  }));
  TGeoRaster raster;
  ASSERT_TRUE(raster.Open(path.c_str()));
  // Four samples are stored but three bytes come out, so reading has to choose or mix channels.
  ASSERT_EQ(raster.NbByteOut(), 3u);
  ASSERT_TRUE(raster.CreateContext());
  uint8_t palette[768] = {};
  // Every entry becomes (1, 0, 0), far from the true colours, so any use of this palette after the
  // context is deleted would show.
  for (int i = 0; i < 768; i++) palette[i] = uint8_t(i % 3 == 0 ? 1 : 0);
  raster.Context()->SetPalette(palette);
  Screen first(20, 10);
  ASSERT_TRUE(raster.Draw(&first.dc, raster.Frame(), 1.0));

  // The first draw ran with the context in place; from here the raster has to draw as if it had
  // never had one.
  raster.DeleteContext();
  Screen second(20, 10);
  ASSERT_TRUE(raster.Draw(&second.dc, raster.Frame(), 1.0));
  // The first three samples come through unchanged: 10 * 3, 20 * 4 and 77. The fourth, 200, has no
  // part in the colour.
  EXPECT_EQ(second.image.pixel(3, 4), qRgb(30, 80, 77));
  EXPECT_EQ(second.image.pixel(19, 9), qRgb(190, 180, 77));
}
