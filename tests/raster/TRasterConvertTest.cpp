// The raster conversions to TIFF (through Morvix and by our own writer), to JPEG, and
// the georeference side files: the argument lists the tools get, what libtiff's and
// GDAL's tools read from the outputs, and the failures that must leave nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConvertTestTools.h"
#include "RasterTestTools.h"
#include "TQtXImageFixtures.h"
#include "TRasterConvert.h"
#include "TestTools.h"
#include "XGeoPref.h"

namespace {

// The converters take QString paths while the temporary folder and the test tools use std::string,
// so paths cross over here, as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Returns what tiffinfo printed and drops its exit status: a file it can't read shows up as
// missing words in the checks that follow.
std::string TiffInfo(const std::string& path) { return vtest::RunProgram({"tiffinfo", path}).out; }

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Crosses four colour modes with three compression codes, twelve conversions of one RGB TIFF. Each
// pass compares the recorded argument list word for word, then asks tiffinfo whether the written
// file matches it.
TEST(ConvertTiff, ArgumentListsAndWhatTheToolsWrite) {
  VTEST_REQUIRE_TOOL("tiffinfo");
  vtest::TempDir dir;
  const std::string in = dir.File("in.tif");
  ASSERT_TRUE(ctest::TextureTiff(in, 300, 200, 3));
  struct Code {
    int code;
    const char* codec;
    const char* scheme;  // as tiffinfo names it
  };
  const Code codes[] = {{10, "none", "None"}, {11, "packbits", "PackBits"}, {12, "lzw", "LZW"}};
  struct Mode {
    int mode;
    const char* tool;  // the words between the caller word and the compression
    std::vector<const char*> info;
  };
  // The tool words are split and put between the caller word and the compression. Mode 3 with code
  // 12 must give: velmor tiffcp -p contig -s -r 1 -c lzw, then the input and output paths. The
  // info words are looked for separately in tiffinfo's text, so their order there does not matter.
  const Mode modes[] = {
      {3, "tiffcp -p contig -s -r 1", {"RGB color", "Rows/Strip: 1", "Samples/Pixel: 3"}},
      {2, "tiffmedian", {"palette color", "Samples/Pixel: 1", "Bits/Sample: 8"}},
      {1, "tiff2bw", {"min-is-black", "Samples/Pixel: 1", "Bits/Sample: 8"}},
      {0, "tiffdither -t 128", {"Samples/Pixel: 1", "Bits/Sample: 1"}}};
  for (const Mode& m : modes)
    for (const Code& c : codes) {
      SCOPED_TRACE("mode " + std::to_string(m.mode) + ", code " + std::to_string(c.code));
      // Each pair gets its own name, such as out3lzw.tif, so a file from an earlier pass can't
      // satisfy the tiffinfo checks.
      const std::string out = dir.File("out" + std::to_string(m.mode) + c.codec + ".tif");
      // Made anew in each pass, so the runs counted below belong to this conversion alone.
      ctest::ToolRecorder recorder;
      ASSERT_TRUE(ConvertTiff(Q(in), Q(out), c.code, m.mode));
      const auto& runs = recorder.Runs();
      // Mode 0 is a chain of two runs, tiff2bw and then tiffdither on its result; the other modes
      // need one.
      ASSERT_EQ(runs.size(), m.mode == 0 ? 2u : 1u);
      std::vector<std::string> want =
          ctest::Words(std::string("velmor ") + m.tool + " -c " + c.codec);
      std::string source = in;
      if (m.mode == 0) {
        // A grey copy into a temporary file first, which is gone afterwards.
        const auto& grey = runs[0].args;
        // The six are velmor, tiff2bw, -c, the codec, the input and the temporary grey file. That
        // last name is chosen during the conversion, so it is left out of the comparison and
        // examined on its own.
        ASSERT_EQ(grey.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(grey.begin(), grey.end() - 1),
                  ctest::Words(std::string("velmor tiff2bw -c ") + c.codec + " " + in));
        // The dithering must read the grey copy, not the original, so the expected input of the
        // last run changes here.
        source = grey.back();
        EXPECT_EQ(QFileInfo(Q(source)).suffix(), "tif");
        EXPECT_FALSE(QFile::exists(Q(source))) << source;
      }
      want.push_back(source);
      want.push_back(out);
      // The last run is the single one of modes 1 to 3 and the dithering of mode 0, so one
      // comparison serves all four modes.
      EXPECT_EQ(runs.back().program, "Morvix");
      EXPECT_EQ(runs.back().args, want);
      const std::string info = TiffInfo(out);
      EXPECT_TRUE(Has(info, std::string("Compression Scheme: ") + c.scheme)) << info;
      for (const char* part : m.info) EXPECT_TRUE(Has(info, part)) << part << "\n" << info;
    }
}

TEST(ConvertTiff, ToolFailuresAreFailures) {
  vtest::TempDir dir;
  const std::string grey = dir.File("grey.tif"), out = dir.File("out.tif");
  ASSERT_TRUE(ctest::TextureTiff(grey, 40, 30, 1));
  ctest::ToolRecorder recorder;
  // tiffmedian takes RGB only: its error status fails the conversion, and the output
  // it may have begun is gone.
  EXPECT_FALSE(ConvertTiff(Q(grey), Q(out), 12, 2));
  // One recorded run shows that the tool was really started, so the false comes from its failure
  // and not from an earlier refusal.
  ASSERT_EQ(recorder.Runs().size(), 1u);
  EXPECT_FALSE(QFile::exists(Q(out)));
  // A missing input fails the grey pass of mode 0, and the dithering never runs.
  recorder.Clear();
  EXPECT_FALSE(ConvertTiff(Q(dir.File("absent.tif")), Q(out), 10, 0));
  EXPECT_EQ(recorder.Runs().size(), 1u);
  // A colour mode outside 0..3 runs nothing.
  recorder.Clear();
  EXPECT_FALSE(ConvertTiff(Q(grey), Q(out), 10, 4));
  EXPECT_TRUE(recorder.Runs().empty());
  // An output that was there before a failed run is not removed.
  ASSERT_TRUE(vtest::WriteFile(out, "keep"));
  // Same failing call as the first one in this test. The difference is that the output path was
  // already taken, and then the file must still exist.
  EXPECT_FALSE(ConvertTiff(Q(grey), Q(out), 12, 2));
  EXPECT_TRUE(QFile::exists(Q(out)));
}

// Checks which tool each format code leads to by looking at the recorded calls, not at the files
// written.
TEST(ConvertImage, DispatchesByCodeAndExtensions) {
  vtest::TempDir dir;
  const std::string in = dir.File("in.tif");
  ASSERT_TRUE(ctest::TextureTiff(in, 20, 10, 3));
  ctest::ToolRecorder recorder(false);
  // An unknown code is refused before a tool is started.
  EXPECT_FALSE(ConvertImage(Q(in), Q(dir.File("o.tif")), 99, 3, 1, 0, 0, 0, 0));
  EXPECT_TRUE(recorder.Runs().empty());
  ASSERT_TRUE(ConvertImage(Q(in), Q(dir.File("o.tif")), 11, 1, 1, 0, 0, 0, 0));
  ASSERT_EQ(recorder.Runs().size(), 1u);
  // The first argument is the caller word, so the tool name stands at index 1.
  EXPECT_EQ(recorder.Runs()[0].args[1], "tiff2bw");
  recorder.Clear();
  ASSERT_TRUE(ConvertImage(Q(in), Q(dir.File("o.jp2")), 40, 3, 5, 0, 0, 0, 0));
  ASSERT_EQ(recorder.Runs().size(), 1u);
  EXPECT_EQ(recorder.Runs()[0].program, "Quenda");
  // The three TIFF codes share one extension, and a code outside the table, here 7, falls back to
  // "tif".
  const std::pair<int, const char*> extensions[] = {
      {10, "tif"}, {11, "tif"}, {12, "tif"}, {20, "ecw"}, {30, "jpg"}, {40, "jp2"}, {7, "tif"}};
  for (const auto& [code, ext] : extensions) EXPECT_EQ(ImageFormatExtension(code), ext) << code;
}

TEST(ConvertToTiff, StripsOfAnLzwTiffBecomeRawRowsAtTheOffset) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  VTEST_REQUIRE_TOOL("tiffdump");
  vtest::TempDir dir;
  const std::string plain = dir.File("plain.tif"), lzw = dir.File("lzw.tif"),
                    out = dir.File("out.tif");
  // 2500 rows of 7 RGB pixels make 52,500 raw bytes. The origin and the pixel size of 2 given here
  // are read back from the output at the end, so they must survive both the LZW copy and the
  // conversion.
  ASSERT_TRUE(ctest::TextureTiff(plain, 7, 2500, 3, 600000., 6900000., 2.));
  ASSERT_TRUE(ftest::GdalTranslate({"-co", "COMPRESS=LZW"}, plain, lzw));
  uint64_t offset = 0;
  ASSERT_TRUE(ConvertToTiff(Q(lzw), Q(out), offset));
  const rtest::Dump dump = rtest::TiffDump(out);
  ASSERT_TRUE(dump.ok);
  // Tag 273 is TIFF's StripOffsets; its first value must be the offset handed back to the caller.
  const rtest::DumpEntry* strips = dump.Find(0, 273);
  ASSERT_NE(strips, nullptr);
  EXPECT_EQ(strips->Numbers().at(0), offset);
  const std::string bytes = vtest::ReadFile(out);
  // Past the end of the string substr would throw, so this assertion has to come first.
  ASSERT_GE(bytes.size(), offset);
  // Compares everything from the offset to the end of the file with the decoded pixels: the rows
  // must be contiguous, uncompressed and the last thing in the file, with no byte after them.
  EXPECT_EQ(bytes.substr(offset), ctest::GdalRaw(lzw));
  double x = 0, y = 0, sx = 0, sy = 0;
  ASSERT_TRUE(rtest::GdalOrigin(out, &x, &y, &sx, &sy));
  EXPECT_DOUBLE_EQ(x, 600000.);
  EXPECT_DOUBLE_EQ(y, 6900000.);
  EXPECT_DOUBLE_EQ(sx, 2.);
}

TEST(ConvertToTiff, RefusedAndUnreadableInputsLeaveNoOutput) {
  vtest::TempDir dir;
  const std::string two = dir.File("two.tif"), plain = dir.File("plain.tif"),
                    out = dir.File("out.tif");
  ASSERT_TRUE(ctest::TextureTiff(two, 30, 20, 2));
  ASSERT_TRUE(ctest::TextureTiff(plain, 300, 200, 3));
  // Cut inside its strips: the directory reads, the last rows do not.
  std::string bytes = vtest::ReadFile(plain);
  const std::string cut = dir.File("cut.tif");
  ASSERT_TRUE(vtest::WriteFile(cut, bytes.substr(0, bytes.size() / 2)));
  // Three kinds of failure: a two-sample image, which is refused, a file whose pixels end early,
  // and a path that does not exist. All aim at the same output, checked after each attempt.
  for (const std::string& in : {two, cut, dir.File("absent.tif")}) {
    SCOPED_TRACE(in);
    uint64_t offset = 0;
    EXPECT_FALSE(ConvertToTiff(Q(in), Q(out), offset));
    EXPECT_FALSE(QFile::exists(Q(out)));
  }
}

TEST(ConvertJpeg, MatchesGdalsJpegAtTheSameQuality) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  vtest::TempDir dir;
  const std::string in = dir.File("in.tif"), ours = dir.File("ours.jpg"),
                    peer = dir.File("peer.jpg");
  ASSERT_TRUE(ctest::TextureTiff(in, 300, 1200, 3));
  ASSERT_TRUE(ConvertJpeg(Q(in), Q(ours), 90));
  ASSERT_TRUE(ftest::GdalTranslate({"-of", "JPEG", "-co", "QUALITY=90"}, in, peer));
  const std::string a = ctest::GdalRaw(ours), b = ctest::GdalRaw(peer);
  // 300 x 1200 x 3 is 1,080,000 bytes. Both sizes are asserted first because the loop below
  // indexes the two buffers together.
  ASSERT_EQ(a.size(), size_t(300) * 1200 * 3);
  ASSERT_EQ(a.size(), b.size());
  int worst = 0;
  // The casts to uint8_t matter where char is signed: bytes 127 and 128 would otherwise read as
  // 127 and -128 and differ by 255 instead of 1.
  for (size_t i = 0; i < a.size(); i++)
    worst = std::max(worst, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
  // The bound holds for the worst single sample of the image, not for an average.
  EXPECT_LE(worst, 2);

  // Qualities are clamped; a side past what JPEG holds, or an unreadable input, gives
  // false and no file.
  EXPECT_TRUE(ConvertJpeg(Q(in), Q(dir.File("q0.jpg")), 0));
  const std::string wide = dir.File("wide.tif"), cut = dir.File("cut.tif");
  // One pixel more than 65500, the largest side libjpeg accepts.
  ASSERT_TRUE(ctest::TextureTiff(wide, 65501, 1, 1));
  std::string bytes = vtest::ReadFile(in);
  ASSERT_TRUE(vtest::WriteFile(cut, bytes.substr(0, bytes.size() - 5000)));
  for (const std::string& bad : {wide, cut}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ConvertJpeg(Q(bad), Q(dir.File("bad.jpg")), 90));
    EXPECT_FALSE(QFile::exists(Q(dir.File("bad.jpg"))));
  }
}

// The side-file preferences, restored after each test.
class WriteGeoref : public ::testing::Test {
 protected:
  // All flags start off, whatever the preferences were, so a side file can appear in a test just
  // because that test asked for it.
  void SetUp() override { Set(false, false, false, false, false); }
  void TearDown() override {
    // The indexes follow the parameter order of Set; the projection is not part of Set and is put
    // back separately.
    Set(saved_[0], saved_[1], saved_[2], saved_[3], saved_[4]);
    XGeoPref::ProjDefault = projection_;
  }
  // The order tfw, tab, gxt, xml, grf is shared with saved_ and with the Case table below; change
  // all three together.
  static void Set(bool tfw, bool tab, bool gxt, bool xml, bool grf) {
    XGeoPref::GeorefTfw = tfw;
    XGeoPref::GeorefTab = tab;
    XGeoPref::GeorefGxt = gxt;
    XGeoPref::GeorefXml = xml;
    XGeoPref::GeorefGrf = grf;
  }
  QStringList Files() const { return QDir(Q(dir_.Path())).entryList(QDir::Files, QDir::Name); }
  vtest::TempDir dir_;
  // Initialised when the fixture is constructed, before SetUp clears the flags. Read any later,
  // the saved values would be false for all five.
  const bool saved_[5] = {XGeoPref::GeorefTfw, XGeoPref::GeorefTab, XGeoPref::GeorefGxt,
                          XGeoPref::GeorefXml, XGeoPref::GeorefGrf};
  const int32_t projection_ = XGeoPref::ProjDefault;
};

TEST_F(WriteGeoref, FlagsChooseTheFiles) {
  const std::string image = dir_.File("ortho.tif");
  ASSERT_TRUE(ctest::TextureTiff(image, 40, 30, 3));
  // With every flag off the call succeeds and adds nothing.
  EXPECT_TRUE(WriteGeorefFiles(Q(image), 650000, 6860000, 0.5, 0, 0));
  EXPECT_EQ(Files(), QStringList{"ortho.tif"});

  struct Case {
    bool tfw, tab, gxt, xml, grf;
    QStringList files;
  };
  // The gxt flag gives two files, .gxt and .txt, and each other flag gives one, so all five
  // together give six beside the image.
  const Case cases[] = {{true, false, false, false, false, {"ortho.tfw", "ortho.tif"}},
                        {false, true, false, false, false, {"ortho.tab", "ortho.tif"}},
                        {false, false, true, false, false, {"ortho.gxt", "ortho.tif", "ortho.txt"}},
                        {false, false, false, true, false, {"ortho.tif", "ortho.xml"}},
                        {false, false, false, false, true, {"ortho.grf", "ortho.tif"}},
                        {true,
                         true,
                         true,
                         true,
                         true,
                         {"ortho.gxt", "ortho.grf", "ortho.tab", "ortho.tfw", "ortho.tif",
                          "ortho.txt", "ortho.xml"}}};
  for (const Case& c : cases) {
    // Clears the side files of the case before, or its .tfw would be counted in the .tab case. The
    // list is taken once, before the loop, so removing files does not disturb it.
    for (const QString& f : Files())
      if (f != "ortho.tif") QFile::remove(Q(dir_.Path()) + '/' + f);
    Set(c.tfw, c.tab, c.gxt, c.xml, c.grf);
    EXPECT_TRUE(WriteGeorefFiles(Q(image), 650000, 6860000, 0.5, 0, 0));
    QStringList want = c.files;
    // The last case is not written in name order, so it is sorted to match the listing.
    want.sort();
    EXPECT_EQ(Files(), want);
  }
  // The table is in the data projection.
  XGeoPref::ProjDefault = ProjLambert93;
  Set(false, true, false, false, false);
  ASSERT_TRUE(WriteGeorefFiles(Q(image), 650000, 6860000, 0.5, 40, 30));
  EXPECT_NE(vtest::ReadFile(dir_.File("ortho.tab")).find(XGeoPref::MifCoordSys(ProjLambert93)),
            std::string::npos);
}

TEST_F(WriteGeoref, WorldFileAloneNeverOpensTheImage) {
  VTEST_REQUIRE_TOOL("gdalinfo");
  // The image does not exist yet: the world file needs no size.
  Set(true, false, false, false, false);
  const std::string image = dir_.File("plain.tif");
  EXPECT_TRUE(WriteGeorefFiles(Q(image), 650000, 6860000, 0.5, 0, 0));
  EXPECT_EQ(Files(), QStringList{"plain.tfw"});
  ASSERT_TRUE(ctest::TextureTiff(image, 40, 30, 1));
  double x = 0, y = 0, sx = 0, sy = 0;
  // The image was made without an origin, so these values come from the world file. It holds the
  // centre of the first pixel, 650000.25 and 6859999.75 for a 0.5 pixel, and GDAL gives back the
  // corner, 650000 and 6860000.
  ASSERT_TRUE(rtest::GdalOrigin(image, &x, &y, &sx, &sy));
  EXPECT_DOUBLE_EQ(x, 650000.);
  EXPECT_DOUBLE_EQ(y, 6860000.);
  EXPECT_DOUBLE_EQ(sx, 0.5);
  // Negative because the rows run from north to south.
  EXPECT_DOUBLE_EQ(sy, -0.5);

  // Another side file needs the size: without it and without the image, false, and
  // the world file stays.
  QFile::remove(Q(image));
  Set(true, true, false, false, false);
  EXPECT_FALSE(WriteGeorefFiles(Q(image), 650000, 6860000, 0.5, 0, 0));
  EXPECT_EQ(Files(), QStringList{"plain.tfw"});
}

}  // namespace
