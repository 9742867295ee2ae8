// The JPEG 2000 conversions: Quenda's and xuv_transcode's argument lists, what
// OpenJPEG's tools and GDAL read from the outputs, the georeference boxes, and the
// temporary files that must be gone afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>

#include <set>
#include <string>
#include <vector>

#include "ConvertTestTools.h"
#include "ImageTestTools.h"
#include "J2kTileParts.h"
#include "RasterTestTools.h"
#include "TFileTool.h"
#include "TQtXImage.h"
#include "TQtXImageFixtures.h"
#include "TRasterConvert.h"
#include "TestTools.h"
#include "XBaseImage.h"
#include "XGeoJp2.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Options both conversions pass to Quenda. No blanks stand inside the braces, so a precinct list
// stays a single word when the string is split. Eight levels give nine resolutions, which the dump
// and tile-part checks below count on.
const char* const kQuendaTail =
    "Clevels=8 Clayers=20 Cprecincts={256,256},{256,256},{128,128} Corder=RPCL Cblk={32,32} "
    "ORGgen_plt=yes ORGtparts=R";

std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Flat blocks of 16 x 16 pixels: an image that compresses well and codes fast.
std::vector<uint8_t> Blocky(uint32_t w, uint32_t h, uint32_t n) {
  // Values wrap modulo 256 in wide images. Pixel (20, 40), band 2, gives 1 * 3 + 2 * 5 + 80 = 93.
  std::vector<uint8_t> out(size_t(w) * h * n);
  for (uint32_t j = 0; j < h; j++)
    for (uint32_t i = 0; i < w; i++)
      for (uint32_t k = 0; k < n; k++)
        out[(size_t(j) * w + i) * n + k] = uint8_t((i / 16) * 3 + (j / 16) * 5 + k * 40);
  return out;
}

// Compares the path alone, so it also works once the file is gone. The file must lie directly in
// the private folder; a subfolder does not count.
bool IsTemp(const std::string& path, const char* suffix) {
  return QFileInfo(Q(path)).absolutePath() == TFileTool::PrivateTempFolder() &&
         QFileInfo(Q(path)).suffix() == suffix;
}

// The input of the conversion tests: 1200 x 1000 RGB at (650000, 6860000), 0.5 m.
class ConvertJp2Test : public ::testing::Test {
 protected:
  // The input is written once for the suite and shared by its tests, which must therefore leave it
  // unchanged.
  static void SetUpTestSuite() {
    dir_ = new vtest::TempDir;
    input_ = dir_->File("ortho.tif");
    ASSERT_TRUE(ctest::TextureTiff(input_, 1200, 1000, 3, 650000., 6860000., 0.5));
  }
  static void TearDownTestSuite() { delete dir_; }
  static vtest::TempDir* dir_;
  static std::string input_;
};
vtest::TempDir* ConvertJp2Test::dir_ = nullptr;
std::string ConvertJp2Test::input_;

TEST_F(ConvertJp2Test, LosslessAtFactorOneWithTheGmlBox) {
  VTEST_REQUIRE_TOOL("opj_decompress");
  const std::string out = dir_->File("lossless.jp2");
  // The recorder has to exist before the conversion. It keeps the argument list and the box text,
  // because the box file itself is gone once ConvertJp2 returns.
  ctest::ToolRecorder recorder;
  ASSERT_TRUE(ConvertJp2(Q(input_), Q(out), 1, 650000., 6860000., 0.5));
  ASSERT_EQ(recorder.Runs().size(), 1u);
  const ctest::ToolRun& run = recorder.Runs()[0];
  EXPECT_EQ(run.program, "Quenda");
  ASSERT_FALSE(run.args.empty());
  const std::string box = run.args.back();
  // The box name is not known beforehand, so it is taken from the last argument, put into the
  // expected list and checked on its own afterwards. Factor 1 asks for reversible coding with no
  // rate limit, written as "-".
  EXPECT_EQ(run.args, Cat(Cat({"velmor", "-i", input_, "-o", out, "Creversible=yes", "-rate", "-"},
                              ctest::Words(kQuendaTail)),
                          {"-jp2_box", box}));
  EXPECT_TRUE(IsTemp(box, "xml")) << box;
  EXPECT_FALSE(QFile::exists(Q(box)));

  // The box: its type line, then the origin at the upper-left corner itself.
  const std::string& text = run.box;
  // rfind with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(
      text.rfind("xml \n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JPEG2000_GeoLocation>\n", 0),
      0u)
      << text;
  for (const char* line : {"<gml:coordinates>650000.00,6860000.00</gml:coordinates>\n",
                           "<gml:offsetVector gml:id=\"p1\">0.0,-0.50,0.0</gml:offsetVector>\n",
                           "<gml:offsetVector gml:id=\"p2\">0.50,0.0,0.0</gml:offsetVector>\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  const std::vector<uint8_t> decoded = ctest::OpjPixels(out);
  EXPECT_TRUE(decoded == rtest::Texture(1200, 1000, 3)) << "lossless round trip";

  // The image reader places the output where the input was.
  TQtXImage image;
  ASSERT_TRUE(image.Open(Q(out)));
  EXPECT_EQ(image.Image()->Format(), "JP2");
  EXPECT_DOUBLE_EQ(image.Image()->Xmin, 650000.);
  EXPECT_DOUBLE_EQ(image.Image()->Ymax, 6860000.);
  EXPECT_DOUBLE_EQ(image.Image()->Gsd, 0.5);
}

TEST_F(ConvertJp2Test, RateLevelsLayersPrecinctsAndTileParts) {
  VTEST_REQUIRE_TOOL("opj_dump");
  const std::string out = dir_->File("factor3.jp2");
  ctest::ToolRecorder recorder;
  ASSERT_TRUE(ConvertJp2(Q(input_), Q(out), 3, 650000., 6860000., 0.5));
  ASSERT_EQ(recorder.Runs().size(), 1u);
  const auto& args = recorder.Runs()[0].args;
  // Guards the indexes below. Place 5 held Creversible=yes in the lossless list; "-rate" there
  // shows that factor 3 leaves it out.
  ASSERT_GE(args.size(), 7u);
  EXPECT_EQ(args[5], "-rate");
  // Three bands give 24 bits per pixel, so factor 3 leaves 24 / 3 = 8.
  EXPECT_EQ(args[6], "8");
  const std::string bytes = vtest::ReadFile(out);
  // 8 bits per pixel is one byte for each of the 1200 * 1000 pixels: the file must lie between
  // 960000 and 1260000 bytes.
  EXPECT_LE(bytes.size(), size_t(1.05 * 1200 * 1000));
  EXPECT_GT(bytes.size(), size_t(0.8 * 1200 * 1000));

  const std::string dump = ctest::OpjDump(out);
  // How the options show in the dump: 8 levels are 9 resolutions, progression 2 is RPCL,
  // code-blocks of 32 are 2^5. Precincts run from the smallest resolution up, so 128 (2^7) comes
  // first and the two 256 (2^8) end the line.
  for (const char* part : {"numresolutions=9", "numlayers=20", "prg=0x2", "cblkw=2^5", "cblkh=2^5",
                           "(7,7) (8,8) (8,8) \n"})
    EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump.substr(0, 2000);
  // One tile-part per resolution, each with its packet lengths.
  const auto parts = vtest::J2kTileParts(bytes);
  ASSERT_EQ(parts.size(), 9u);
  for (const auto& p : parts) EXPECT_TRUE(p.plt);
}

TEST_F(ConvertJp2Test, NoGeoreferenceNoBoxButTheFileStillComesAndGoes) {
  // The box file is made and removed even when no "-jp2_box" names it: it is found
  // by its content while the tool runs. The private temporary folder is one of the
  // user's, shared with every other program of the user (other runs of this test among
  // them): it is moved into a folder of this test so that only this run's files are seen.
  vtest::TempDir tmp;
  // Has to come before the first use of the folder in this test. env is declared after tmp, so it
  // is destroyed first.
  vtest::ScopedEnv env("TMPDIR", tmp.Path());
  ASSERT_EQ(TFileTool::PrivateTempFolder().toStdString(),
            tmp.Path() + "/velmor-" + std::to_string(::geteuid()));
  // Static because the lambda captures nothing yet must reach it; cleared since a repeated run in
  // the same process would find the old entries.
  static std::set<std::string> seen;
  seen.clear();
  ctest::ToolRecorder recorder(false);
  recorder.During = [](const ctest::ToolRun&) {
    const QDir temp(TFileTool::PrivateTempFolder());
    // During runs while the tool is at work, when the file still exists. The uncommon easting
    // 123456.78 tells this run's box from other XML files.
    for (const QString& name : temp.entryList({"*.xml"}, QDir::Files)) {
      const std::string path = temp.filePath(name).toStdString();
      if (vtest::ReadFile(path).find("<gml:coordinates>123456.78,") != std::string::npos)
        seen.insert(path);
    }
  };
  // A zero northing and pixel size count as no georeference although the easting is set. The rate
  // is 24 / 10 = 2.4.
  ASSERT_TRUE(ConvertJp2(Q(input_), Q(dir_->File("nogeo.jp2")), 10, 123456.78, 0., 0.));
  ASSERT_EQ(recorder.Runs().size(), 1u);
  const auto& args = recorder.Runs()[0].args;
  EXPECT_EQ(std::count(args.begin(), args.end(), std::string("-jp2_box")), 0);
  EXPECT_EQ(args[6], "2.4");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(QFile::exists(Q(*seen.begin())));
  EXPECT_TRUE(QDir(TFileTool::PrivateTempFolder()).entryList(QDir::Files).isEmpty());
}

TEST(ConvertJp2, AnOutputPathWithQuotesAndBlanksIsOneArgument) {
  vtest::TempDir dir;
  // Split at the quotes and blanks, this name would yield a second -o with x.jp2 in the current
  // folder, which the last check looks for.
  const std::string in = dir.File("in put.tif"), out = dir.File("a \"b\" c -o x.jp2");
  ASSERT_TRUE(ctest::TextureTiff(in, 64, 48, 3));
  ctest::ToolRecorder recorder;
  ASSERT_TRUE(ConvertJp2(Q(in), Q(out), 10, 650000., 6860000., 0.5));
  EXPECT_EQ(recorder.Runs()[0].args[2], in);
  EXPECT_EQ(recorder.Runs()[0].args[4], out);
  EXPECT_TRUE(QFile::exists(Q(out)));
  EXPECT_EQ(QDir(Q(dir.Path())).entryList(QDir::Files).size(), 2);
  EXPECT_FALSE(QFile::exists("x.jp2"));
}

TEST(ConvertJp2, InputsQuendaDoesNotReadAreRewrittenFirst) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  VTEST_REQUIRE_TOOL("opj_decompress");
  vtest::TempDir dir;
  const std::string plain = dir.File("plain.tif"), grey16 = dir.File("grey16.tif");
  ASSERT_TRUE(ctest::TextureTiff(plain, 64, 48, 3));
  ftest::TiffLayout layout;
  layout.w = 64;
  layout.h = 48;
  layout.bits = 16;
  std::vector<uint16_t> samples(64 * 48);
  // The largest sample is 3071 * 17 = 52207: it fits 16 bits without wrapping and would be lost if
  // the image were cut to 8 bits.
  for (size_t i = 0; i < samples.size(); i++) samples[i] = uint16_t(i * 17);
  ASSERT_TRUE(ftest::WriteTiff(grey16, layout, samples.data()));
  const std::string smooth = dir.File("smooth.tif"), lzw = dir.File("lzw.tif"),
                    jp2 = dir.File("in.jp2"), palette = dir.File("palette.tif");
  ASSERT_TRUE(ftest::WriteTiff(smooth, {64, 48, 3}, Blocky(64, 48, 3).data()));
  ASSERT_TRUE(ftest::GdalTranslate({"-co", "COMPRESS=LZW"}, smooth, lzw));
  ASSERT_TRUE(ftest::WriteJp2(jp2, 64, 48, 3, rtest::Texture(64, 48, 3)));
  ASSERT_TRUE(vtest::RunProgram({"tiffmedian", plain, palette}).status == 0);
  struct Case {
    std::string input;
    bool rewritten;
    uint32_t samples;  // of the output
  };
  // The uncompressed TIFFs go to Quenda directly; the LZW, JPEG 2000 and palette inputs pass
  // through a temporary TIFF. The palette one comes out with three samples, its colours expanded.
  const Case cases[] = {
      {plain, false, 3}, {grey16, false, 1}, {lzw, true, 3}, {jp2, true, 3}, {palette, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string out = dir.File("out.jp2");
    ctest::ToolRecorder recorder;
    ASSERT_TRUE(ConvertJp2(Q(c.input), Q(out), 1, 0., 0., 0.));
    ASSERT_EQ(recorder.Runs().size(), 1u);
    const std::string source = recorder.Runs()[0].args[2];
    if (c.rewritten) {
      EXPECT_TRUE(IsTemp(source, "tif")) << source;
      EXPECT_FALSE(QFile::exists(Q(source)));
    } else {
      EXPECT_EQ(source, c.input);
    }
    uint32_t w = 0, h = 0, n = 0;
    EXPECT_FALSE(ctest::OpjPixels(out, &w, &h, &n).empty());
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    EXPECT_EQ(n, c.samples);
  }
  // The 16-bit samples stay 16-bit, losslessly.
  const std::string g16 = dir.File("g16.jp2"), pgm = dir.File("g16.pgm");
  ASSERT_TRUE(ConvertJp2(Q(grey16), Q(g16), 1, 0., 0., 0.));
  ASSERT_EQ(vtest::RunProgram({"opj_decompress", "-i", g16, "-o", pgm}).status, 0);
  const itest::Pnm decoded = itest::ReadPnm(pgm);
  ASSERT_TRUE(decoded.ok);
  // maxval comes from the decoded file, so 65535 shows the depth survived; the values are then
  // compared one by one.
  EXPECT_EQ(decoded.maxval, 65535u);
  EXPECT_TRUE(decoded.values == samples);
  // An input the facade cannot open runs nothing.
  ctest::ToolRecorder recorder;
  EXPECT_FALSE(ConvertJp2(Q(dir.File("absent.tif")), Q(dir.File("x.jp2")), 1, 0., 0., 0.));
  EXPECT_TRUE(recorder.Runs().empty());
}

TEST(ConvertTiffToJp2, FourThousandPixelTilesAndTheGeoJp2Box) {
  VTEST_REQUIRE_TOOL("opj_dump");
  VTEST_REQUIRE_TOOL("gdalinfo");
  vtest::TempDir dir;
  const std::string in = dir.File("wide.tif"), out = dir.File("wide.jp2");
  const std::vector<uint8_t> pixels = Blocky(9000, 500, 3);
  ASSERT_TRUE(ftest::WriteTiff(in, {9000, 500, 3}, pixels.data()));
  ctest::ToolRecorder recorder;
  ASSERT_TRUE(ConvertTiffToJp2(Q(in), Q(out), 1, 9000, 500, 3, 650000., 6860000., 0.5));
  ASSERT_EQ(recorder.Runs().size(), 1u);
  const auto& args = recorder.Runs()[0].args;
  const std::string box = args.back();
  // The tile size comes between the rate and the common options, and the flush period equals the
  // tile height of 4000.
  EXPECT_EQ(args, Cat(Cat({"velmor", "-i", in, "-o", out, "Creversible=yes", "-rate", "-",
                           "Stiles={4000,4000}"},
                          ctest::Words(kQuendaTail)),
                      {"-flush_period", "4000", "-jp2_box", box}));
  EXPECT_FALSE(QFile::exists(Q(box)));
  const std::string dump = ctest::OpjDump(out);
  // 9000 columns take tiles of 4000, 4000 and 1000, and 500 rows fit in one.
  for (const char* part : {"tdx=4000", "tdy=4000", "tw=3", "th=1", "numresolutions=9"})
    EXPECT_NE(dump.find(part), std::string::npos) << part;
  EXPECT_TRUE(ctest::OpjPixels(out) == pixels);
  // 3 tiles * 9 resolutions = 27 tile-parts.
  EXPECT_EQ(vtest::J2kTileParts(vtest::ReadFile(out)).size(), 27u);

  // One band: the 16 / factor rate.
  {
    ctest::ToolRecorder listOnly(false);
    // The band count is taken from the argument, not the file: the input has three bands, 1 is
    // passed, and 16 / 3 is written with six significant digits.
    ASSERT_TRUE(ConvertTiffToJp2(Q(in), Q(dir.File("one.jp2")), 3, 9000, 500, 1, 0., 0., 0.));
    EXPECT_EQ(listOnly.Runs()[0].args[6], "5.33333");
  }

  // The GeoJP2 box file through Quenda places the image for GDAL.
  const QString geo = WriteGeoJp2Box(651000.25, 6861000.5, 0.25);
  ASSERT_FALSE(geo.isEmpty());
  const std::string geoBytes = vtest::ReadFile(geo.toStdString());
  // The file is a five-byte type line followed by the box content, whose first 16 bytes are the
  // UUID.
  EXPECT_EQ(geoBytes.substr(0, 5), "uuid\n");
  EXPECT_EQ(geoBytes.substr(5), XGeoJp2BoxContent(651000.25, 6861000.5, 0.25));
  EXPECT_EQ(geoBytes.substr(5, 16),
            std::string(reinterpret_cast<const char*>(XGeoJp2Uuid), sizeof XGeoJp2Uuid));
  const std::string small = dir.File("small.tif"), placed = dir.File("placed.jp2");
  ASSERT_TRUE(ctest::TextureTiff(small, 64, 48, 3));
  EXPECT_EQ(vtest::RunProgram({VELMOR_BIN_DIR "/Quenda", "velmor", "-i", small, "-o", placed,
                               "-jp2_box", geo.toStdString()})
                .status,
            0);
  // The caller owns the box file: it is removed here, after the tool has read it.
  QFile::remove(geo);
  double x = 0, y = 0, sx = 0, sy = 0;
  ASSERT_TRUE(rtest::GdalOrigin(placed, &x, &y, &sx, &sy));
  // The numbers are exact binary fractions, so equality is fair; the row step is negative because
  // northing falls downwards.
  EXPECT_DOUBLE_EQ(x, 651000.25);
  EXPECT_DOUBLE_EQ(y, 6861000.5);
  EXPECT_DOUBLE_EQ(sx, 0.25);
  EXPECT_DOUBLE_EQ(sy, -0.25);
}

TEST(RunJp2Transcoder, ArgumentLists) {
  vtest::TempDir dir;
  const std::string grey = dir.File("grey.tif"), rgb = dir.File("rgb.tif");
  ASSERT_TRUE(ctest::TextureTiff(grey, 16, 16, 1));
  ASSERT_TRUE(ctest::TextureTiff(rgb, 16, 16, 3));
  // Unlike Quenda's options, these name neither levels nor code-block size.
  const std::vector<std::string> tail = ctest::Words(
      "Clayers=20 Cprecincts={256,256},{256,256},{128,128} Corder=RPCL ORGgen_plt=yes ORGtparts=R");
  struct Case {
    const std::string& input;
    int factor, reduction;
    std::vector<std::string> middle;
  };
  // Factors 0 and 1 set no rate and reduction 0 adds no option. The function gets no band count,
  // so the numerator, 24 for rgb and 16 for grey, has to come from the input file. Factor 250
  // gives 0.24, as 24 / 100 would, and not 24 / 250 = 0.096.
  const Case cases[] = {{rgb, 1, 0, {}},
                        {rgb, 0, 0, {}},
                        {rgb, 1, 2, {"-reduce", "2"}},
                        {grey, 3, 0, {"-rate", "5.33333"}},
                        {rgb, 3, 1, {"-reduce", "1", "-rate", "8"}},
                        {rgb, 250, 0, {"-rate", "0.24"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.factor) + "/" + std::to_string(c.reduction));
    ctest::ToolRecorder recorder(false);
    ASSERT_TRUE(run_jp2_transcoder(Q(c.input), Q("out.jp2"), c.factor, c.reduction));
    ASSERT_EQ(recorder.Runs().size(), 1u);
    EXPECT_EQ(recorder.Runs()[0].program, "xuv_transcode");
    EXPECT_EQ(recorder.Runs()[0].args, Cat(Cat({"-i", c.input, "-o", "out.jp2"}, c.middle), tail));
  }
}

TEST(RunJp2Transcoder, ReducesAndReportsTheTranscodersFailure) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  const std::string pgm = dir.File("in.pgm"), in = dir.File("in.jp2"), out = dir.File("out.jp2");
  const std::vector<uint8_t> pixels = rtest::Texture(2000, 1500, 1);
  ASSERT_TRUE(
      vtest::WriteFile(pgm, "P5\n2000 1500\n255\n" + std::string(pixels.begin(), pixels.end())));
  // -n counts resolutions, so 6 means five halvings. Dropping one turns 2000 x 1500 into 1000 x
  // 750; dropping six is more than there are.
  ASSERT_EQ(vtest::RunProgram({"opj_compress", "-i", pgm, "-o", in, "-n", "6"}).status, 0);
  ASSERT_TRUE(run_jp2_transcoder(Q(in), Q(out), 1, 1));
  TQtXImage image;
  ASSERT_TRUE(image.Open(Q(out)));
  EXPECT_EQ(image.Image()->Width, 1000u);
  EXPECT_EQ(image.Image()->Height, 750u);
  image.Close();
  // Six resolutions cannot lose six: the transcoder ends with -1 (255).
  EXPECT_FALSE(run_jp2_transcoder(Q(in), Q(dir.File("none.jp2")), 1, 6));
  // A failed run must also leave no output file behind.
  EXPECT_FALSE(QFile::exists(Q(dir.File("none.jp2"))));
}

}  // namespace
