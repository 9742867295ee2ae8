// The view exports: sizes and georeference as gdalinfo reads them, bands and blocks
// against a drawing in one pass, the formats and side files, failures and a cancel that
// leave nothing, the switch to big frames and their BigTIFF for Quenda, and the tiles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTest>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DialogAnswer.h"
#include "RenderTestTools.h"
#include "TEcwLibrary.h"
#include "TGeoRaster.h"
#include "TRasterConvert.h"
#include "TToolRunner.h"
#include "TViewExport.h"
#include "TestArtifacts.h"
#include "TestTools.h"
#include "ViewFakes.h"
#include "ViewTestTools.h"
#include "XAppPref.h"
#include "XGeoPref.h"
#include "XTiffWriter.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The preference values a test changes, restored at its end.
struct PrefGuard {
  int32_t projection = XGeoPref::ProjDefault;
  uint32_t background = XAppPref::BackgroundColor;
  bool tfw = XGeoPref::GeorefTfw, tab = XGeoPref::GeorefTab, gxt = XGeoPref::GeorefGxt,
       xml = XGeoPref::GeorefXml, grf = XGeoPref::GeorefGrf;
  PrefGuard() {
    XGeoPref::ProjDefault = ProjLambert93;
    XAppPref::BackgroundColor = 0xFFFFFFFFu;
    XGeoPref::GeorefTfw = XGeoPref::GeorefTab = XGeoPref::GeorefGxt = XGeoPref::GeorefXml =
        XGeoPref::GeorefGrf = false;
  }
  ~PrefGuard() {
    XGeoPref::ProjDefault = projection;
    XAppPref::BackgroundColor = background;
    XGeoPref::GeorefTfw = tfw;
    XGeoPref::GeorefTab = tab;
    XGeoPref::GeorefGxt = gxt;
    XGeoPref::GeorefXml = xml;
    XGeoPref::GeorefGrf = grf;
  }
};

// Counts the tool runs (and fails them when asked) while it lives.
struct ToolCount {
  static inline int runs = 0;
  static inline bool fail = false;
  static inline std::vector<std::string> firstArgs;
  static inline std::string firstInputMagic;  // the first bytes of the "-i" file, during the run
  explicit ToolCount(bool failing = false) {
    runs = 0;
    fail = failing;
    firstArgs.clear();
    firstInputMagic.clear();
    TToolRunner::Hook = [](const QString& program, const QStringList& args) {
      if (runs++ == 0) {
        firstArgs.push_back(QFileInfo(program).fileName().toStdString());
        for (const QString& a : args) firstArgs.push_back(a.toStdString());
        const int i = int(args.indexOf("-i"));
        if (i >= 0 && i + 1 < args.size())
          firstInputMagic = vtest::ReadFile(args[i + 1].toStdString()).substr(0, 4);
      }
      return fail ? false : TToolRunner::Execute(program, args);
    };
  }
  ~ToolCount() { TToolRunner::Hook = nullptr; }
};

// An uncompressed RGB TIFF of w x h pixels at 1 m whose upper-left corner is (x0, y0):
// a gradient in red and green, blue from the seed.
bool RgbTiff(const std::string& path, uint32_t w, uint32_t h, double x0, double y0) {
  std::vector<uint8_t> pixels(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      uint8_t* p = &pixels[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(x * 7);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t((x ^ y) * 3);
    }
  XTiffWriter writer;
  writer.X0 = x0;
  writer.Y0 = y0;
  writer.PixelSize = 1.;
  writer.EpsgCode = 2154;
  return writer.Write(path.c_str(), w, h, 3, 8, pixels.data());
}

// A data base of an RGB raster under some polygons, in Lambert-93 metres.
class ExportData {
 public:
  explicit ExportData(const vtest::TempDir& dir, double x0 = 650000., double y0 = 6862500.)
      : m_X0(x0), m_Y0(y0) {
    m_Raster = std::make_unique<TGeoRaster>();
    const std::string tiff = dir.File("ortho.tif");
    if (RgbTiff(tiff, 400, 1600, x0 + 100., y0 - 300.) && m_Raster->Open(tiff.c_str()))
      data.Add("Raster", "ortho", {m_Raster.get()}, vtest::MakeRepres(-1, -1));
    // Polygons crossing the rows 1000 and 2000 of a frame from (x0, y0) at 1 m, and a
    // slanted one whose edges show any shift between bands.
    Polygon({{x0 + 50., y0 - 990.},
             {x0 + 300., y0 - 990.},
             {x0 + 300., y0 - 1010.},
             {x0 + 50., y0 - 1010.},
             {x0 + 50., y0 - 990.}});
    Polygon({{x0 + 600., y0 - 1500.},
             {x0 + 900., y0 - 1990.5},
             {x0 + 620., y0 - 2300.},
             {x0 + 600., y0 - 1500.}});
    data.Add("Vecteur", "parcelles", m_Polygons, vtest::MakeRepres(-1, 0xFF8000));
  }
  // The slanted polygon again, outlined, in a class of its own above the others.
  void Outline() {
    const std::vector<XPt2D> ring = {{m_X0 + 600., m_Y0 - 1500.},
                                     {m_X0 + 900., m_Y0 - 1990.5},
                                     {m_X0 + 620., m_Y0 - 2300.},
                                     {m_X0 + 600., m_Y0 - 1500.}};
    m_Polygons.push_back(new vtest::FakeVector(XGeoVectorPoly2D, ring));
    data.Add("Vecteur", "contours", {m_Polygons.back()}, vtest::MakeRepres(0x0000FF, -1));
  }
  ~ExportData() {
    for (XGeoVector* v : m_Polygons) delete v;
  }
  void Polygon(const std::vector<XPt2D>& points) {
    m_Polygons.push_back(new vtest::FakeVector(XGeoVectorPoly2D, points));
  }
  vtest::TestBase data;
  std::vector<XAnnotation*> annotations;

 private:
  double m_X0, m_Y0;
  std::unique_ptr<TGeoRaster> m_Raster;
  std::vector<XGeoVector*> m_Polygons;
};

// Exposes the one-pass drawing of the export's content, and records the big frames.
class Export : public TViewExport {
 public:
  Export(ExportData& d, bool silent = true)
      : TViewExport(&d.data.base, &d.annotations, nullptr, silent) {}
  QImage OnePass(const XFrame& frame, double r, uint32_t w, uint32_t h) {
    QImage image(int(w), int(h), QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    TDeviceContext dc(&painter);
    DrawContent(dc, frame, frame.Xmin, frame.Ymax, QPoint(0, 0), r);
    return image;
  }
  bool recordBig = false;
  int bigCalls = 0;

 protected:
  Result BigFrameResult(const QString& file, const XFrame& frame, double resolution, int format,
                        int colourMode, int factor, bool sideFiles) override {
    bigCalls++;
    if (recordBig) return Result::Written;
    return TViewExport::BigFrameResult(file, frame, resolution, format, colourMode, factor,
                                       sideFiles);
  }
};

std::string GdalInfo(const std::string& path) { return vtest::RunProgram({"gdalinfo", path}).out; }

class TViewExportTest : public ::testing::Test {
 protected:
  void TearDown() override { vtest::CancelDialogAnswers(); }
  PrefGuard prefs;
  vtest::TempDir dir;
};

}  // namespace

TEST_F(TViewExportTest, SizeAndGeoreferenceOfTheFile) {
  VTEST_REQUIRE_TOOL("gdalinfo");
  ExportData d(dir);
  Export exporter(d);
  const std::string out = dir.File("frame.tif");
  ASSERT_TRUE(exporter.ExportFrame(Q(out), XFrame(650000., 6860000., 651000.4, 6860500.5), 1., 10,
                                   3, 100, false));
  const std::string info = GdalInfo(out);
  EXPECT_TRUE(Has(info, "Size is 1000, 501")) << info;
  EXPECT_TRUE(Has(info, "Origin = (650000.000000000000000,6860500.500000000000000)")) << info;
  EXPECT_TRUE(Has(info, "Pixel Size = (1.000000000000000,-1.000000000000000)")) << info;
  EXPECT_TRUE(Has(info, "ID[\"EPSG\",2154]")) << info;
  EXPECT_FALSE(QFile::exists(Q(out + ".tif")));

  // A resolution of zero draws at width x 0.005, and the file is placed as drawn.
  const std::string zero = dir.File("zero.tif");
  ASSERT_TRUE(exporter.ExportFrame(Q(zero), XFrame(650000., 6860000., 651000., 6860500.), 0., 10, 3,
                                   100, false));
  const std::string zeroInfo = GdalInfo(zero);
  EXPECT_TRUE(Has(zeroInfo, "Size is 200, 100")) << zeroInfo;
  EXPECT_TRUE(Has(zeroInfo, "Pixel Size = (5.000000000000000,-5.000000000000000)")) << zeroInfo;
}

TEST_F(TViewExportTest, BandsEqualOnePassWithoutSeams) {
  ExportData d(dir);
  Export exporter(d);
  const XFrame frame(650000., 6860000., 651000., 6862500.);
  std::vector<uint32_t> bands;
  exporter.OnBlock = [&](uint32_t, uint32_t, uint32_t row, uint32_t rows) {
    bands.push_back(row);
    bands.push_back(rows);
  };
  const std::string out = dir.File("bands.tif");
  ASSERT_TRUE(exporter.ExportFrame(Q(out), frame, 1., 10, 3, 100, false));
  EXPECT_EQ(bands, (std::vector<uint32_t>{0, 1000, 1000, 1000, 2000, 500}));
  const QImage written = TViewExport::ReadImage(Q(out));
  const QImage reference = exporter.OnePass(frame, 1., 1000, 2500);
  ASSERT_EQ(written.size(), QSize(1000, 2500));
  vtest::SaveArtifact(written, "view_export_bands");
  int differing = 0, firstRow = -1;
  for (int y = 0; y < 2500; y++)
    for (int x = 0; x < 1000; x++)
      if (written.pixel(x, y) != reference.pixel(x, y)) {
        if (firstRow < 0) firstRow = y;
        differing++;
      }
  EXPECT_EQ(differing, 0) << "first at row " << firstRow;
  // Both the raster and the polygons are there, across the band edges.
  EXPECT_EQ(written.pixel(100, 999), qRgb(255, 128, 0));
  EXPECT_EQ(written.pixel(100, 1000), qRgb(255, 128, 0));
  EXPECT_NE(written.pixel(150, 600), qRgb(255, 255, 255));

  // Pixels nothing covers take the background colour.
  XAppPref::BackgroundColor = 0x00336699u;
  ASSERT_TRUE(exporter.ExportFrame(Q(out), frame, 1., 10, 3, 100, false));
  EXPECT_EQ(TViewExport::ReadImage(Q(out)).pixel(990, 10), qRgb(0x33, 0x66, 0x99));
}

TEST_F(TViewExportTest, OutlinesMeetAtTheBandEdges) {
  // A one-pixel outline that crosses a band edge is cut there by the painter, which
  // steps the rest of the line from the cut: rows at the edges are the same as in one
  // pass, and further down a pixel of the line may fall one column aside.
  ExportData d(dir);
  d.Outline();
  Export exporter(d);
  const XFrame frame(650000., 6860000., 651000., 6862500.);
  const std::string out = dir.File("outline.tif");
  ASSERT_TRUE(exporter.ExportFrame(Q(out), frame, 1., 10, 3, 100, false));
  const QImage written = TViewExport::ReadImage(Q(out));
  const QImage reference = exporter.OnePass(frame, 1., 1000, 2500);
  int differing = 0;
  for (int y = 0; y < 2500; y++)
    for (int x = 0; x < 1000; x++) {
      if (written.pixel(x, y) == reference.pixel(x, y)) continue;
      differing++;
      EXPECT_FALSE(y >= 1998 && y <= 2001) << x << ", " << y;
      // The pixel beside it in the other image is the line's.
      EXPECT_TRUE(written.pixel(x, y) == qRgb(0, 0, 255) ||
                  reference.pixel(x, y) == qRgb(0, 0, 255));
    }
  EXPECT_LT(differing, 40);
}

TEST_F(TViewExportTest, FormatsToolsAndSideFiles) {
  VTEST_REQUIRE_TOOL("tiffinfo");
  ExportData d(dir);
  Export exporter(d);
  const XFrame frame(650000., 6861500., 650400., 6861800.);
  {
    ToolCount tools;
    ASSERT_TRUE(exporter.ExportFrame(Q(dir.File("plain.tif")), frame, 1., 10, 3, 100, false));
    EXPECT_EQ(tools.runs, 0);  // renamed, nothing run
  }
  {
    ToolCount tools;
    ASSERT_TRUE(exporter.ExportFrame(Q(dir.File("lzw.tif")), frame, 1., 12, 3, 100, false));
    EXPECT_EQ(tools.runs, 1);
    EXPECT_TRUE(Has(vtest::RunProgram({"tiffinfo", dir.File("lzw.tif")}).out, "LZW"));
    EXPECT_FALSE(QFile::exists(Q(dir.File("lzw.tif.tif"))));
  }
  EXPECT_FALSE(QFile::exists(Q(dir.File("plain.tfw"))));
  XGeoPref::GeorefTfw = true;
  ASSERT_TRUE(exporter.ExportFrame(Q(dir.File("sided.tif")), frame, 1., 10, 3, 100, true));
  const std::string tfw = vtest::ReadFile(dir.File("sided.tfw"));
  ASSERT_FALSE(tfw.empty());
  EXPECT_DOUBLE_EQ(std::stod(tfw), 1.);
}

TEST_F(TViewExportTest, FailuresAndCancelLeaveNothing) {
  ExportData d(dir);
  XGeoPref::GeorefTfw = true;
  const XFrame frame(650000., 6860000., 650300., 6862500.);
  auto nothingLeft = [&](const std::string& name) {
    for (const char* suffix : {"", ".tif", ".tfw"})
      EXPECT_FALSE(QFile::exists(Q(dir.File(name) + suffix))) << name << suffix;
  };
  // ECW without its library: the box, and no output, side file or temporary TIFF.
  TEcwCompressLibrary::SetLibraryPath(Q(dir.File("absent/libNCSEcwC.so")));
  {
    Export exporter(d, false);
    auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
    EXPECT_FALSE(exporter.ExportFrame(Q(dir.File("a.ecw")), frame, 1., 20, 3, 10, true));
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->title, "Velmor");
    EXPECT_EQ(seen->text.toStdString(), "L'image n'a pas pu être écrite :\n" + dir.File("a.ecw"));
  }
  TEcwCompressLibrary::SetLibraryPath(QString());
  nothingLeft("a.ecw");
  // A tool that fails; a folder that does not exist (the header cannot be written).
  {
    ToolCount tools(true);
    Export exporter(d);
    EXPECT_FALSE(exporter.ExportFrame(Q(dir.File("b.tif")), frame, 1., 11, 3, 10, true));
    EXPECT_FALSE(exporter.ExportFrame(Q(dir.File("none/c.tif")), frame, 1., 10, 3, 10, true));
  }
  nothingLeft("b.tif");
  EXPECT_FALSE(QFileInfo::exists(Q(dir.File("none"))));

  // Cancelled after the first band: no box, nothing left.
  Export exporter(d, false);
  exporter.OnBlock = [](uint32_t, uint32_t, uint32_t, uint32_t) {
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(widget)) progress->cancel();
  };
  int blocks = 0;
  auto cancel = exporter.OnBlock;
  exporter.OnBlock = [&](uint32_t c, uint32_t w, uint32_t r, uint32_t n) {
    blocks++;
    cancel(c, w, r, n);
  };
  auto seen = vtest::AnswerMessageBox(QMessageBox::Ok, 500);
  EXPECT_FALSE(exporter.ExportFrame(Q(dir.File("d.tif")), frame, 1., 10, 3, 10, true));
  EXPECT_EQ(blocks, 1);
  QTest::qWait(600);
  EXPECT_FALSE(seen->shown);
  nothingLeft("d.tif");
}

TEST_F(TViewExportTest, BigFramesAndBlocks) {
  EXPECT_EQ(TViewExport::Spans(70000, TViewExport::BlockColumns),
            (std::vector<uint32_t>{30000, 30000, 10000}));
  EXPECT_EQ(TViewExport::Spans(2500, TViewExport::BandRows),
            (std::vector<uint32_t>{1000, 1000, 500}));
  EXPECT_EQ(TViewExport::Spans(999, TViewExport::BandRows), (std::vector<uint32_t>{999}));
  EXPECT_EQ(TViewExport::PixelCount(1000.4, 1.), 1000);
  EXPECT_EQ(TViewExport::PixelCount(500.5, 1.), 501);

  ExportData d(dir);
  struct Case {
    double w, h;
    bool big;
  } cases[] = {
      {32000., 32000., true},                              // 1 024 000 000 pixels
      {1024000000., 1., true},  {1023999999., 1., false},  // one pixel fewer
      {31999.4, 32000., false},                            // 31 999 columns
      {40000., 40000., true},
  };
  for (const Case& c : cases) {
    Export exporter(d);
    exporter.recordBig = true;
    // A folder that does not exist: a frame that stays in ExportFrame fails at once.
    const bool done = exporter.ExportFrame(Q(dir.File("none/big.jp2")), XFrame(0., 0., c.w, c.h),
                                           1., 10, 3, 10, false);
    EXPECT_EQ(exporter.bigCalls, c.big ? 1 : 0) << c.w << " x " << c.h;
    EXPECT_EQ(done, c.big);
  }

  // ExportFrame cuts a band of 45 000 columns into blocks of 30 000 and 15 000.
  Export exporter(d);
  std::vector<uint32_t> widths;
  exporter.OnBlock = [&](uint32_t, uint32_t width, uint32_t, uint32_t) { widths.push_back(width); };
  ASSERT_TRUE(exporter.ExportFrame(Q(dir.File("wide.tif")), XFrame(0., 0., 45000., 2.), 1., 10, 3,
                                   10, false));
  EXPECT_EQ(widths, (std::vector<uint32_t>{30000, 15000}));
}

TEST_F(TViewExportTest, BigFrameHandsQuendaABigTiff) {
  VTEST_REQUIRE_TOOL("opj_decompress");
  // The raster's top rows and a polygon across the block edges at 30 000 and 60 000.
  ExportData d(dir, 650000., 6860364.);
  vtest::FakeVector across(XGeoVectorPoly2D, {{679990., 6860010.},
                                              {710010., 6860010.},
                                              {710010., 6860050.},
                                              {679990., 6860050.},
                                              {679990., 6860010.}});
  d.data.Add("Vecteur", "bande", {&across}, vtest::MakeRepres(0x00FF00, 0x2040C0));
  const XFrame frame(650000., 6860000., 710500., 6860064.);
  Export exporter(d);
  std::vector<uint32_t> widths;
  exporter.OnBlock = [&](uint32_t, uint32_t width, uint32_t, uint32_t) { widths.push_back(width); };
  const std::string jp2 = dir.File("big.jp2");
  {
    ToolCount tools;
    ASSERT_TRUE(exporter.ExportBigFrame(Q(jp2), frame, 1., 10, 3, 1, false));
    ASSERT_EQ(tools.runs, 1);
    EXPECT_EQ(tools.firstArgs[0], "Quenda");
    EXPECT_EQ(tools.firstInputMagic, std::string("II+\0", 4));  // BigTIFF
  }
  EXPECT_EQ(widths, (std::vector<uint32_t>{30000, 30000, 500}));
  EXPECT_FALSE(QFile::exists(Q(jp2 + ".tif")));

  const std::string tif = dir.File("same.tif");
  ASSERT_TRUE(exporter.ExportFrame(Q(tif), frame, 1., 10, 3, 1, false));
  const std::string ppm = dir.File("big.ppm");
  ASSERT_EQ(vtest::RunProgram({"opj_decompress", "-i", jp2, "-o", ppm}).status, 0);
  // The toolkit's PPM reader stops at 32767 columns: the samples are read here.
  const std::string bytes = vtest::ReadFile(ppm);
  std::istringstream in(bytes);
  std::string magic, word;
  std::vector<int> numbers;
  in >> magic;
  while (numbers.size() < 3 && in >> word) {
    if (word[0] == '#') {
      std::getline(in, word);  // a comment to the end of its line
      continue;
    }
    numbers.push_back(std::stoi(word));
  }
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(numbers, (std::vector<int>{60500, 64, 255}));
  const size_t start = size_t(in.tellg()) + 1;  // one blank after the maximum
  ASSERT_EQ(bytes.size(), start + 60500u * 64 * 3);
  const QImage drawn = TViewExport::ReadImage(Q(tif)).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(drawn.size(), QSize(60500, 64));
  int differing = 0;
  for (int y = 0; y < 64; y++)
    differing += std::memcmp(drawn.constScanLine(y), bytes.data() + start + size_t(y) * 60500 * 3,
                             60500 * 3) != 0;
  EXPECT_EQ(differing, 0);
  // The polygon across the blocks is there.
  EXPECT_EQ(drawn.pixel(30000, 40), qRgb(0x20, 0x40, 0xC0));
  EXPECT_EQ(drawn.pixel(60000, 40), qRgb(0x20, 0x40, 0xC0));
}

TEST_F(TViewExportTest, TilesNamedByTheirCorners) {
  struct Case {
    double groundW, groundH;
    const char* name;
  } cases[] = {
      {2500., 2500., "650_6863"},  // kilometres, 6862.5 rounded half up
      {50., 50., "65000_686250"},  // tenths
      {100., 500., "6500_68625"},   {5., 5., "650000_6862500"},
      {2500., 50., "65000_686250"},  // the smaller side decides
  };
  for (const Case& c : cases)
    EXPECT_EQ(TViewExport::TileName(650000., 6862500., c.groundW, c.groundH, "_"), c.name)
        << c.groundW;
}

TEST_F(TViewExportTest, OnlyTilesHoldingObjectsAreWrittenAtTheirCorners) {
  VTEST_REQUIRE_TOOL("gdalinfo");
  ExportData d(dir, 650000., 6862500.);
  // 100-pixel tiles at 25 m over 5000 x 5000 m: four tiles of 2500 m; the raster and
  // the polygons lie in the upper-left one, a point in the lower-right one.
  vtest::FakeVector point(
      XGeoVectorPoly2D,
      {{654000., 6858000.}, {654010., 6858000.}, {654010., 6858010.}, {654000., 6858000.}});
  d.data.Add("Vecteur", "points", {&point}, vtest::MakeRepres(0xFF0000, 0xFF0000));
  const QString folder = Q(dir.File("tiles"));
  QDir().mkpath(folder);
  Export exporter(d);
  const XFrame frame(650000., 6857500., 655000., 6862500.);
  EXPECT_FALSE(
      exporter.ExportDallage(folder, "t", "_", "x", 100, 100, frame, 0., 10, 3, 10, false));
  EXPECT_FALSE(exporter.ExportDallage(folder, "t", "_", "x", 0, 100, frame, 25., 10, 3, 10, false));
  EXPECT_TRUE(QDir(folder).isEmpty());
  ASSERT_TRUE(
      exporter.ExportDallage(folder, "t", "_", "x", 100, 100, frame, 25., 10, 3, 10, false));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"t650_6863x.tif", "t653_6860x.tif"}));
  const std::string upper = GdalInfo(dir.File("tiles/t650_6863x.tif"));
  EXPECT_TRUE(Has(upper, "Size is 100, 100")) << upper;
  EXPECT_TRUE(Has(upper, "Origin = (650000.000000000000000,6862500.000000000000000)")) << upper;
  const std::string lower = GdalInfo(dir.File("tiles/t653_6860x.tif"));
  EXPECT_TRUE(Has(lower, "Origin = (652500.000000000000000,6860000.000000000000000)")) << lower;
}
