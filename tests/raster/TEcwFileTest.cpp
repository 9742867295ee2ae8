// ECW compression through the tests' stand-in of the compression library, which
// records the client record it is given and writes the container that the reading
// stand-in opens again.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFile>

#include <string>
#include <vector>

#include "ConvertTestTools.h"
#include "RasterTestTools.h"
#include "TEcwFile.h"
#include "TEcwLibrary.h"
#include "TQtXEcwImage.h"
#include "TRasterConvert.h"
#include "TestTools.h"
#include "XGeoPref.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

const std::string kCompress = std::string(VELMOR_ECW_STANDIN_DIR) + "/libNCSEcwC.so";
const std::string kReader = std::string(VELMOR_ECW_STANDIN_DIR) + "/libNCSEcw.so";

// A function of the loaded stand-in, through the loader's own handle.
template <typename Fn>
Fn StandIn(const char* name) {
  // RTLD_NOLOAD gives a handle only if the library is already loaded, so this reaches the very
  // copy that TEcwCompressLibrary uses, with its record and counters, and never loads one itself.
  void* handle = dlopen(kCompress.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return nullptr;
  auto fn = reinterpret_cast<Fn>(dlsym(handle, name));
  // Gives back only the reference taken by the dlopen above. The function stays valid as long as
  // the library's own loader keeps it, so callers use it at once.
  dlclose(handle);
  return fn;
}

std::string Record() {
  auto fn = StandIn<const char* (*)()>("EcwCStandInRecord");
  return fn ? fn() : "not loaded";
}
void FailAt(int step) {
  if (auto fn = StandIn<void (*)(int)>("EcwCStandInFailAt")) fn(step);
}
int LiveClients() {
  auto fn = StandIn<int (*)()>("EcwCStandInLiveClients");
  return fn ? fn() : -1;
}

class EcwCompress : public ::testing::Test {
 protected:
  void SetUp() override {
    TEcwCompressLibrary::SetLibraryPath(Q(kCompress));
    TEcwLibrary::SetLibraryPath(Q(kReader));
    ASSERT_TRUE(TEcwFile::LoadEcwLibrary()) << TEcwCompressLibrary::Reason().toStdString();
  }
  void TearDown() override {
    FailAt(0);
    TEcwCompressLibrary::SetLibraryPath(QString());
    TEcwLibrary::SetLibraryPath(QString());
    XGeoPref::ProjDefault = projection_;
  }
  vtest::TempDir dir_;
  const int32_t projection_ = XGeoPref::ProjDefault;
};

TEST_F(EcwCompress, RecordFieldsByBandsAndGeoreference) {
  struct Case {
    uint16_t bands;
    unsigned format;
  };
  // The format follows the number of bands: 1 band gives 1, 3 bands give 4, and both 2 and 4 bands
  // give 3.
  for (const Case c : {Case{1, 1}, Case{2, 3}, Case{3, 4}, Case{4, 3}}) {
    SCOPED_TRACE(c.bands);
    const std::string out = dir_.File("b" + std::to_string(c.bands) + ".ecw");
    const std::vector<uint8_t> pixels = rtest::Texture(5, 4, c.bands);
    TEcwFile ecw(5, 4, c.bands, 12.5);
    ASSERT_TRUE(ecw.Loaded()) << TEcwCompressLibrary::Reason().toStdString();
    ecw.SetGeoref(650000., 6860000., 0.5, "LMFRAN93", "RGF93");
    ASSERT_TRUE(ecw.Compress(out.c_str(), pixels.data()));
    // The record is compared as one text, so each field and its order count. The cell height is
    // negative because rows go down from the top, and the origin 6860000 appears as 6.86e+06
    // because it is printed with six significant digits.
    EXPECT_EQ(Record(), "file=" + out + ";ratio=12.5;format=" + std::to_string(c.format) +
                            ";hint=2;size=5x4;bands=" + std::to_string(c.bands) +
                            ";cell=0.5,-0.5;origin=650000,6.86e+06;units=1;datum=RGF93;"
                            "projection=LMFRAN93");
    const std::string bytes = vtest::ReadFile(out);
    ASSERT_GE(bytes.size(), pixels.size());
    EXPECT_EQ(bytes.substr(bytes.size() - pixels.size()),
              std::string(pixels.begin(), pixels.end()));
  }
  // Without a georeference the record keeps the library's own values; 1 x 1 is an image.
  TEcwFile plain(1, 1, 3, 1);
  const uint8_t pixel[3] = {1, 2, 3};
  ASSERT_TRUE(plain.Compress(dir_.File("plain.ecw").c_str(), pixel));
  EXPECT_EQ(Record(), "file=" + dir_.File("plain.ecw") +
                          ";ratio=1;format=4;hint=2;size=1x1;bands=3;cell=1,1;origin=0,0;units=0;"
                          "datum=RAW;projection=RAW");
  EXPECT_EQ(LiveClients(), 0);
}

TEST_F(EcwCompress, ConvertToEcwReopensWithTheSourcesGeometryAndPixels) {
  const std::string in = dir_.File("in.tif"), out = dir_.File("out.ecw");
  ASSERT_TRUE(ctest::TextureTiff(in, 37, 23, 3, 650000., 6860000., 0.5));
  // The source TIFF is given only an origin and a pixel size; the datum and projection names
  // expected in the record go with this default projection.
  XGeoPref::ProjDefault = ProjLambert93;
  // The rate asked for, 250, reaches the library as 100, and the 0 used for the grey image below
  // reaches it as 1.
  ASSERT_TRUE(ConvertToEcw(Q(in), Q(out), 250));
  EXPECT_NE(Record().find(";ratio=100;format=4;"), std::string::npos) << Record();
  EXPECT_NE(Record().find(";units=1;datum=RGF93;projection=LMFRAN93"), std::string::npos);
  TQtXEcwImage ecw(out.c_str());
  ASSERT_TRUE(ecw.IsOpened()) << TEcwLibrary::Reason().toStdString();
  EXPECT_EQ(ecw.Width, 37u);
  EXPECT_EQ(ecw.Height, 23u);
  EXPECT_EQ(ecw.NbSample, 3);
  EXPECT_DOUBLE_EQ(ecw.Xmin, 650000.);
  EXPECT_DOUBLE_EQ(ecw.Ymax, 6860000.);
  EXPECT_DOUBLE_EQ(ecw.Gsd, 0.5);
  std::vector<uint8_t> area(37 * 23 * 3);
  ASSERT_TRUE(ecw.GetArea(nullptr, 0, 0, 37, 23, area.data()));
  // The same size and the default seed make Texture repeat the pixels that TextureTiff put in the
  // source, so nothing has to be kept from the input.
  EXPECT_TRUE(area == rtest::Texture(37, 23, 3));

  // Geographic data: the cell size is in degrees.
  XGeoPref::ProjDefault = ProjRGF93;
  const std::string grey = dir_.File("grey.tif");
  // The origin 2.5, 48.5 and the pixel size 0.001 are degrees; the record must then say units=2,
  // where the Lambert 93 image above had units=1.
  ASSERT_TRUE(ctest::TextureTiff(grey, 8, 8, 1, 2.5, 48.5, 0.001));
  ASSERT_TRUE(ConvertToEcw(Q(grey), Q(dir_.File("geo.ecw")), 0));
  EXPECT_NE(Record().find(";ratio=1;format=1;"), std::string::npos) << Record();
  EXPECT_NE(Record().find(";units=2;datum=" + XGeoPref::EcwDatum(ProjRGF93) + ";"),
            std::string::npos)
      << Record();
}

TEST_F(EcwCompress, FailuresFreeTheRecordAndCallNothingForAnEmptyImage) {
  const std::vector<uint8_t> pixels = rtest::Texture(4, 4, 3);
  const std::string out = dir_.File("f.ecw");
  for (int step : {1, 2, 3}) {
    SCOPED_TRACE(step);
    FailAt(step);
    TEcwFile ecw(4, 4, 3, 10);
    EXPECT_FALSE(ecw.Compress(out.c_str(), pixels.data()));
    EXPECT_EQ(LiveClients(), 0);
  }
  FailAt(0);
  // The record of the last call is kept as a mark: if an empty image reached the library, the text
  // would change, as its size is part of it.
  const std::string before = Record();
  for (auto size : {std::pair<uint32_t, uint32_t>{0, 4}, {4, 0}}) {
    TEcwFile ecw(size.first, size.second, 3, 10);
    EXPECT_FALSE(ecw.Compress(out.c_str(), pixels.data()));
  }
  EXPECT_EQ(Record(), before);
  // A name longer than its field is refused rather than cut.
  TEcwFile ecw(4, 4, 3, 10);
  // The projection name has 17 characters. The other values are acceptable, so the name alone
  // causes the refusal.
  ecw.SetGeoref(0, 0, 1, "A_PROJECTION_NAME", "RGF93");
  EXPECT_FALSE(ecw.Compress(out.c_str(), pixels.data()));
  EXPECT_EQ(LiveClients(), 0);
  // CompressLines without a line source stops at the first line.
  TEcwFile lines(4, 4, 3, 10);
  EXPECT_FALSE(lines.CompressLines(out.c_str()));
}

TEST_F(EcwCompress, OneLoadServesEveryFile) {
  TEcwFile first(2, 2, 1, 10);
  ASSERT_TRUE(first.Loaded());
  // The count is taken after the first file has loaded the library and compared with itself, since
  // its absolute value depends on the tests run before.
  const int loads = TEcwCompressLibrary::LoadCount();
  TEcwFile second(2, 2, 1, 10);
  EXPECT_TRUE(second.Loaded());
  EXPECT_EQ(TEcwCompressLibrary::LoadCount(), loads);
}

TEST_F(EcwCompress, ShortInputsAreRefused) {
  const std::string in = dir_.File("in.tif"), cut = dir_.File("cut.tif");
  ASSERT_TRUE(ctest::TextureTiff(in, 64, 64, 3));
  uint64_t offset = 0;
  const std::string plain = dir_.File("plain.tif");
  // Besides writing the plain TIFF, this sets the offset that the ConvertEcw calls below pass on.
  ASSERT_TRUE(ConvertToTiff(Q(in), Q(plain), offset));
  const std::string bytes = vtest::ReadFile(plain);
  // The cut file lacks its last 100 bytes but keeps everything before them, so the offset found
  // for the whole file still applies and only the end of the data is missing.
  ASSERT_TRUE(vtest::WriteFile(cut, bytes.substr(0, bytes.size() - 100)));
  EXPECT_TRUE(ConvertEcw(Q(plain), Q(dir_.File("ok.ecw")), 10, 0, 0, 0, offset));
  EXPECT_FALSE(ConvertEcw(Q(cut), Q(dir_.File("cut.ecw")), 10, 0, 0, 0, offset));
  // The offset lies one byte past the end of the file, so no pixel can be read from there.
  EXPECT_FALSE(ConvertEcw(Q(plain), Q(dir_.File("past.ecw")), 10, 0, 0, 0, bytes.size() + 1));
  // The refused conversion must not leave a partial ECW file behind.
  EXPECT_FALSE(QFile::exists(Q(dir_.File("cut.ecw"))));
}

// Doesn't use the fixture, whose SetUp would require the library to load. The path given first
// lies in a new, empty folder, so the file is sure to be absent.
TEST(EcwCompressLibrary, AbsentLibraryGivesFalse) {
  vtest::TempDir dir;
  const std::string absent = dir.File("libNCSEcwC.so");
  TEcwCompressLibrary::SetLibraryPath(Q(absent));
  TEcwFile ecw(2, 2, 1, 10);
  EXPECT_FALSE(ecw.Loaded());
  const uint8_t pixels[4] = {};
  EXPECT_FALSE(ecw.Compress(dir.File("x.ecw").c_str(), pixels));
  EXPECT_EQ(TEcwCompressLibrary::State(), TEcwLibrary::NotFound);
  // The reason must name the path that was tried, or the library's name when no path is set, so
  // that a user can tell what was looked for.
  EXPECT_NE(TEcwCompressLibrary::Reason().toStdString().find(absent), std::string::npos);
  // By name: no ECW compression library on this system.
  TEcwCompressLibrary::SetLibraryPath(QString());
  EXPECT_FALSE(TEcwFile::LoadEcwLibrary());
  EXPECT_EQ(TEcwCompressLibrary::State(), TEcwLibrary::NotFound);
  EXPECT_NE(TEcwCompressLibrary::Reason().toStdString().find("NCSEcwC"), std::string::npos);
  const std::string tiff = dir.File("in.tif");
  ASSERT_TRUE(ctest::TextureTiff(tiff, 4, 4, 3));
  // The input is a good TIFF, so the failure can only come from the library that isn't there.
  EXPECT_FALSE(ConvertToEcw(Q(tiff), Q(dir.File("x.ecw")), 10));
  TEcwCompressLibrary::Unload();
}

}  // namespace
