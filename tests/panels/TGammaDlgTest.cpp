// The radiometry panel alone, on rasters written by python3-gdal: what it shows, what it
// writes into display contexts (its own raster's and its class's), the palette lines, the
// georeference it applies, the pixels and statistics it reads against GDAL's, the curve
// picture and the automatic levels.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDial>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PanelRasterFixtures.h"
#include "TDeviceContext.h"
#include "TGammaDlg.h"
#include "TGeoRaster.h"
#include "TestArtifacts.h"
#include "TestTools.h"
#include "XGeoClass.h"
#include "XGeoPoint.h"
#include "XGeoRasterContext.h"

namespace {

using ptest::Find;

// Each test gets its own folder and panel. Rasters belong to the test bodies as local objects, so
// they are destroyed before m_Dlg: the panel outlives the raster it last showed.
class GammaDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vtest::HavePythonModule("osgeo")) VTEST_MISSING_ORACLE("python3, module osgeo");
  }

  // A raster opened from a GeoTIFF of the fixture's folder.
  std::unique_ptr<TGeoRaster> Open(const std::string& name, const std::string& type, int bands,
                                   int w, int h, const std::string& expression,
                                   double xmin = 650000.123, double ymax = 6860000.5,
                                   double pixel = 0.2, const std::string& noData = {}) {
    const std::string path = m_Dir.File(name);
    // Both failures below end in a null pointer, which the callers catch with ASSERT_TRUE before
    // they use the raster.
    if (!ptest::WriteGeoTiff(path, type, bands, w, h, xmin, ymax, pixel, expression, noData))
      return nullptr;
    auto raster = std::make_unique<TGeoRaster>();
    // ADD_FAILURE and a return stand in for ASSERT_TRUE, which cannot be used in a function that
    // returns a value.
    if (!raster->Open(path.c_str())) {
      ADD_FAILURE() << "ouverture de " << path;
      return nullptr;
    }
    // The origin as the test gives it, whatever the reader made of the tags.
    raster->SetGeoref(xmin, ymax, pixel);
    return raster;
  }

  // The control's name is the kind followed by the channel, so "gamma" and 0 find "gamma0".
  QSlider* Slider(const char* kind, int channel) {
    const std::string name = kind + std::to_string(channel);
    return Find<QSlider>(&m_Dlg, name.c_str());
  }
  QCheckBox* Box(const char* name) { return Find<QCheckBox>(&m_Dlg, name); }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(&m_Dlg, name); }
  QSpinBox* Spin(const char* name) { return Find<QSpinBox>(&m_Dlg, name); }
  // Row first, then column. QTableWidget::item gives null for a cell that was never filled, so the
  // table must hold its 5 x 5 items before this is called.
  QString Cell(int i, int j) { return Find<QTableWidget>(&m_Dlg, "pixels")->item(i, j)->text(); }

  // Every control at its default (what Update shows for no raster).
  void ExpectDefaults() {
    // The gamma sliders count in tenths: position 10 is a gamma of 1.0.
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(Slider("gamma", c)->value(), 10) << c;
      EXPECT_EQ(Slider("min", c)->value(), 0) << c;
      EXPECT_EQ(Slider("max", c)->value(), 255) << c;
      EXPECT_EQ(Slider("channel", c)->value(), c) << c;
    }
    EXPECT_EQ(Spin("rank_window")->value(), 5);
    EXPECT_EQ(Spin("rank_centile")->value(), 50);
    const int identity[10] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    for (int k = 0; k < 10; k++) {
      const std::string name = "matrix" + std::to_string(k);
      EXPECT_EQ(Spin(name.c_str())->value(), identity[k]) << k;
    }
  }

  // A fatal failure in here leaves this helper only; the calling test goes on with its next line.
  static void ExpectLevels(XGeoRaster* raster, int channel, double gamma, int min, int max) {
    ASSERT_NE(raster->Context(), nullptr);
    double g = 0.;
    uint8_t lo = 0, hi = 0;
    // The call returns false for a channel the context does not have, as the grey raster test
    // checks, and takes null for a value that is not wanted.
    ASSERT_TRUE(raster->Context()->GetChannelInfo(uint16_t(channel), &g, &lo, &hi, nullptr));
    EXPECT_DOUBLE_EQ(g, gamma) << channel;
    EXPECT_EQ(lo, min) << channel;
    EXPECT_EQ(hi, max) << channel;
  }

  // Members are destroyed in reverse order, so the panel goes before the folder that holds the
  // raster files.
  vtest::TempDir m_Dir;
  TGammaDlg m_Dlg;
};

TEST_F(GammaDlgTest, ShowsTheRasterAndClearsForAnythingElse) {
  auto raster = Open("rgb.tif", "uint8", 3, 100, 80, "xx + b");
  ASSERT_TRUE(raster);
  m_Dlg.Update(raster.get());
  EXPECT_EQ(Edit("image_name")->text(), "rgb.tif");
  // The origin is shown with two decimals, so 650000.123 loses its last digit. The text alone
  // cannot give the exact value back, which matters when the georeference is applied.
  EXPECT_EQ(Edit("xmin")->text(), "650000.12");
  EXPECT_EQ(Edit("ymax")->text(), "6860000.50");
  EXPECT_EQ(Edit("resolution")->text(), "0.2");
  // Stored positions whose 5 x 5 window lies in the image.
  EXPECT_EQ(Spin("column")->minimum(), 2);
  // The half window is 2, so the last column is 100 - 1 - 2 = 97 and the last row 80 - 1 - 2 = 77.
  EXPECT_EQ(Spin("column")->maximum(), 97);
  EXPECT_EQ(Spin("row")->minimum(), 2);
  EXPECT_EQ(Spin("row")->maximum(), 77);

  // The dial stands at (2 - rotation) modulo 4: rotation 0 gives 2, and rotation 3 gives -1, which
  // wraps to 3.
  const struct { int rotation, dial; } dials[] = {{0, 2}, {1, 1}, {2, 0}, {3, 3}};
  for (const auto& d : dials) {
    raster->SetRotation(int16_t(d.rotation));
    m_Dlg.Update(raster.get());
    EXPECT_EQ(Find<QDial>(&m_Dlg, "rotation")->value(), d.dial) << d.rotation;
  }

  // Settings of a context shown, then dropped for a point and for nothing.
  XGeoPoint2D point;
  // The casts give both elements one type, which the braced list needs. The context is made anew
  // on each pass because the end of the pass deletes it.
  for (XGeoObject* other : {static_cast<XGeoObject*>(&point), static_cast<XGeoObject*>(nullptr)}) {
    ASSERT_TRUE(raster->CreateContext());
    raster->Context()->SetGamma(0, 2.0, 30, 200);
    raster->Context()->RankRadius = 9;
    raster->Context()->Kernel[4] = 7;
    m_Dlg.Update(raster.get());
    // Proves that the settings did reach the controls (2.0 shown as 20); otherwise the check for
    // defaults below could pass without any reset.
    ASSERT_EQ(Slider("gamma", 0)->value(), 20);
    // This value comes from the user and not from the context, so the reset has to cover both
    // kinds.
    Slider("channel", 2)->setValue(9);
    m_Dlg.Update(other);
    // A point is not null, yet the panel must keep no pointer to it as its raster.
    EXPECT_EQ(m_Dlg.Raster(), nullptr);
    EXPECT_EQ(Edit("image_name")->text(), "");
    ExpectDefaults();
    raster->DeleteContext();
  }
}

TEST_F(GammaDlgTest, ContextGammaShowsRoundedAndAppliesTheSliderValue) {
  auto raster = Open("grey.tif", "uint8", 1, 20, 20, "xx");
  ASSERT_TRUE(raster);
  ASSERT_TRUE(raster->CreateContext());
  // 0.65 falls between two slider positions: 6.5 tenths is shown as 7, while the label keeps the
  // exact figure.
  raster->Context()->SetGamma(0, 0.65, 0, 255);
  raster->Context()->Active = true;
  m_Dlg.Update(raster.get());
  EXPECT_EQ(Slider("gamma", 0)->value(), 7);
  EXPECT_EQ(Find<QLabel>(&m_Dlg, "gamma0_label")->text(), "Gamma : 0.65");
  // The box follows the context's Active flag; nobody clicked it here.
  EXPECT_TRUE(Box("apply_image")->isChecked());
  // Any control reads the slider back.
  Slider("min", 0)->setValue(3);
  // Moving the minimum alone also writes gamma, taken from the slider: 7 tenths is 0.7, and the
  // 0.65 of the context is gone.
  ExpectLevels(raster.get(), 0, 0.7, 3, 255);
}

TEST_F(GammaDlgTest, SynchronisedChannelsFollowTheRedOne) {
  auto raster = Open("rgb.tif", "uint8", 3, 20, 20, "xx + b");
  ASSERT_TRUE(raster);
  m_Dlg.Update(raster.get());
  // The channel choices are made different before the synchronisation starts, so that the checks
  // below can tell whether they were overwritten.
  Slider("channel", 1)->setValue(5);
  Slider("channel", 2)->setValue(6);
  Box("synchro")->setChecked(true);
  Box("apply_image")->setChecked(true);
  // Only the red slider moves. The limits and gamma are copied to the other two channels, but the
  // band shown in each channel stays its own.
  Slider("max", 0)->setValue(200);
  for (int c = 0; c < 3; c++) ExpectLevels(raster.get(), c, 1.0, 0, 200);
  EXPECT_EQ(Slider("max", 1)->value(), 200);
  EXPECT_EQ(Slider("channel", 1)->value(), 5);
  EXPECT_EQ(Slider("channel", 2)->value(), 6);
  EXPECT_EQ(raster->Context()->ChannelMap[1], 5);
  EXPECT_EQ(raster->Context()->ChannelMap[2], 6);
  QTabWidget* tabs = Find<QTabWidget>(&m_Dlg, "channel_tabs");
  // The tabs of the following channels are disabled while they are synchronised and come back as
  // soon as the box is cleared.
  EXPECT_TRUE(tabs->isTabEnabled(0));
  EXPECT_FALSE(tabs->isTabEnabled(1));
  EXPECT_FALSE(tabs->isTabEnabled(2));
  Box("synchro")->setChecked(false);
  EXPECT_TRUE(tabs->isTabEnabled(1));
  EXPECT_TRUE(tabs->isTabEnabled(2));
}

TEST_F(GammaDlgTest, GreyRasterTakesChannelZeroAndUncheckingDeletesTheContext) {
  auto raster = Open("grey.tif", "uint8", 1, 20, 20, "xx");
  ASSERT_TRUE(raster);
  // The spy is in place before Update and the slider moves, so a signal from either would show up
  // in the final count.
  QSignalSpy base(&m_Dlg, &TGammaDlg::sgUpdateBase);
  m_Dlg.Update(raster.get());
  // Channel 1 has a slider but no place in the context of a one-band raster; this 40 must not
  // appear anywhere in it.
  Slider("min", 1)->setValue(40);
  Slider("min", 0)->setValue(20);
  Box("apply_image")->setChecked(true);
  ASSERT_NE(raster->Context(), nullptr);
  EXPECT_EQ(raster->Context()->NbChannel(), 1);
  EXPECT_TRUE(raster->Context()->Active);
  ExpectLevels(raster.get(), 0, 1.0, 20, 255);
  EXPECT_FALSE(raster->Context()->GetChannelInfo(1, nullptr, nullptr, nullptr, nullptr));
  Box("apply_image")->setChecked(false);
  EXPECT_EQ(raster->Context(), nullptr);
  // One signal for checking the box and one for clearing it. Moving the sliders while nothing was
  // applied must emit none.
  ASSERT_EQ(base.count(), 2);
  for (const QList<QVariant>& emitted : base) EXPECT_TRUE(emitted.at(0).toBool());
}

TEST_F(GammaDlgTest, ClassApplicationKeepsEachRastersChannelsAndPalette) {
  // Declared first and so destroyed last: the rasters and the point belong to the test and are
  // already gone when the class is destroyed.
  XGeoClass cls;
  std::vector<std::unique_ptr<TGeoRaster>> rasters;
  uint8_t own[768];
  std::fill(own, own + 768, uint8_t(9));
  for (int i = 0; i < 3; i++) {
    rasters.push_back(Open("r" + std::to_string(i) + ".tif", "uint8", 3, 20, 20, "xx + b"));
    ASSERT_TRUE(rasters.back());
    ASSERT_TRUE(rasters.back()->CreateContext());
    // Each raster gets a different first channel (1, 2, 3), so a copy of the shown raster's map
    // onto the others would be noticed.
    rasters.back()->Context()->ChannelMap[0] = uint8_t(i + 1);
    rasters.back()->Context()->SetPalette(own);
    cls.AddVector(rasters.back().get());
    rasters.back()->OwnerClass = &cls;
  }
  XGeoPoint2D point;
  // A member that is not a raster: applying to the class has to pass over it.
  cls.AddVector(&point);
  point.OwnerClass = &cls;
  // The middle raster is the one shown, so the settings must reach members both before and after
  // it in the class.
  m_Dlg.Update(rasters[1].get());
  QSignalSpy base(&m_Dlg, &TGammaDlg::sgUpdateBase);
  Slider("max", 2)->setValue(100);
  Slider("gamma", 1)->setValue(15);
  Box("apply_class")->setChecked(true);
  // One signal covers the whole class, not one for each raster.
  EXPECT_EQ(base.count(), 1);
  for (int i = 0; i < 3; i++) {
    XGeoRaster* r = rasters[size_t(i)].get();
    ExpectLevels(r, 1, 1.5, 0, 255);
    ExpectLevels(r, 2, 1.0, 0, 100);
    EXPECT_TRUE(r->Context()->Active);
    EXPECT_EQ(r->Context()->ChannelMap[0], i + 1);
    ASSERT_NE(r->Context()->Palette(), nullptr);
    EXPECT_EQ(r->Context()->Palette()[100], 9);
  }
  Box("apply_class")->setChecked(false);
  EXPECT_EQ(base.count(), 2);
  for (const auto& r : rasters) EXPECT_EQ(r->Context(), nullptr);
}

TEST_F(GammaDlgTest, PaletteDrawsItsColoursOnAGreyRaster) {
  // Left half 12, right half 13.
  auto raster = Open("grey.tif", "uint8", 1, 20, 10, "12 + (xx >= 10)", 0., 10., 1.);
  ASSERT_TRUE(raster);
  XGeoClass cls;
  cls.Repres()->color = -1;
  cls.Repres()->fill_color = -1;
  cls.AddVector(raster.get());
  raster->OwnerClass = &cls;
  m_Dlg.Update(raster.get());
  // Only level 12 has a line. Level 13 keeps the white that ParsePalette gives to entries without
  // one.
  Find<QTextEdit>(&m_Dlg, "palette")->setPlainText("12,255,0,0");
  Box("palette_on")->setChecked(true);
  QSignalSpy base(&m_Dlg, &TGammaDlg::sgUpdateBase);
  Box("apply_image")->setChecked(true);
  ASSERT_EQ(base.count(), 1);
  EXPECT_TRUE(base.at(0).at(0).toBool());

  QImage image(20, 10, QImage::Format_RGB32);
  // Black is neither of the expected colours, so an area left undrawn cannot pass for a palette
  // entry.
  image.fill(Qt::black);
  {
    // The inner block ends the painter before the image is read; the device context, which uses
    // the painter, is destroyed first.
    QPainter painter(&image);
    TDeviceContext dc(&painter);
    ASSERT_TRUE(raster->Draw(&dc, raster->Frame(), 1.0));
  }
  // Column 3 lies in the half at level 12 and column 15 in the half at level 13.
  EXPECT_EQ(image.pixel(3, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(15, 5), qRgb(255, 255, 255));
}

TEST(GammaDlgPalette, LinesOfFourNumbersSetTheirEntries) {
  uint8_t rgb[768];
  TGammaDlg::ParsePalette(
      "0,0,0,0\n255 255 0 0\n300,1,2,3\n\n12,a,b,c\n1, 2, 3, 4\r\n7,1,2\n8,1,2,3,4", rgb);
  const struct {
    int index, r, g, b;
  } entries[] = {{0, 0, 0, 0}, {255, 255, 0, 0}, {12, 0, 0, 0}, {1, 2, 3, 4}};
  // The whole table is compared, so that a dropped line which still wrote somewhere would be
  // found.
  for (int i = 0; i < 256; i++) {
    int r = 255, g = 255, b = 255;
    for (const auto& e : entries)
      if (e.index == i) r = e.r, g = e.g, b = e.b;
    EXPECT_EQ(rgb[3 * i], r) << i;
    EXPECT_EQ(rgb[3 * i + 1], g) << i;
    EXPECT_EQ(rgb[3 * i + 2], b) << i;
  }
}

TEST_F(GammaDlgTest, ApplyingAnUntouchedGeoreferenceKeepsItExactly) {
  auto raster = Open("rgb.tif", "uint8", 3, 100, 80, "xx");
  ASSERT_TRUE(raster);
  raster->SetRotation(1);
  m_Dlg.Update(raster.get());
  QSignalSpy georef(&m_Dlg, &TGammaDlg::sgUpdateGeoref);
  m_Dlg.ApplyGeoref();
  ASSERT_EQ(georef.count(), 1);
  EXPECT_EQ(georef.at(0).at(0).value<XGeoRaster*>(), raster.get());
  // The comparisons are exact on purpose: the field shows 650000.12, and reading that text back
  // would move the raster by 3 mm. A field left unedited must keep the raster's own value.
  EXPECT_EQ(raster->XMin(), 650000.123);
  EXPECT_EQ(raster->YMax(), 6860000.5);
  EXPECT_EQ(raster->PixelSize(), 0.2);
  EXPECT_EQ(raster->Rotation(), 1);
  // Stored 100 x 80 shown turned: 80 x 100 pixels.
  EXPECT_DOUBLE_EQ(raster->Frame().Xmax, 650000.123 + 16.);
  EXPECT_DOUBLE_EQ(raster->Frame().Ymin, 6860000.5 - 20.);

  // Dial 4 gives rotation 2, as dial 0 does: (2 - 4) modulo 4 is 2.
  Find<QDial>(&m_Dlg, "rotation")->setValue(4);
  Edit("xmin")->setText("651000.5");
  m_Dlg.ApplyGeoref();
  EXPECT_EQ(georef.count(), 2);
  EXPECT_EQ(raster->Rotation(), 2);
  // Only the edited field is read from its text; YMax, left alone, keeps its value.
  EXPECT_EQ(raster->XMin(), 651000.5);
  EXPECT_EQ(raster->YMax(), 6860000.5);

  // A resolution that is zero, negative or not a number refuses the whole edit. The ymax of 1
  // would be valid by itself but is not applied either, no signal leaves, and the fields return to
  // the raster's values, which also prepares the next pass.
  for (const char* bad : {"0", "abc", "-0.5"}) {
    Edit("resolution")->setText(bad);
    Edit("ymax")->setText("1");
    m_Dlg.ApplyGeoref();
    EXPECT_EQ(georef.count(), 2) << bad;
    EXPECT_EQ(raster->PixelSize(), 0.2) << bad;
    EXPECT_EQ(raster->YMax(), 6860000.5) << bad;
    EXPECT_EQ(Edit("resolution")->text(), "0.2") << bad;
    EXPECT_EQ(Edit("ymax")->text(), "6860000.50") << bad;
  }
}

TEST_F(GammaDlgTest, ClickedPixelsMatchGdal) {
  // Three bands: column, row, and a mix, so that each pixel tells where it is.
  const std::string expression = "np.where(b == 0, xx, np.where(b == 1, yy, (xx * 7 + yy) % 256))";
  auto raster = Open("rgb.tif", "uint8", 3, 100, 80, expression, 1000., 2000., 0.5);
  ASSERT_TRUE(raster);
  m_Dlg.Update(raster.get());
  // The ground centre of stored pixel (30, 40).
  m_Dlg.UpdatePix(1000. + 30.5 * 0.5, 2000. - 40.5 * 0.5);
  EXPECT_EQ(Spin("column")->value(), 30);
  EXPECT_EQ(Spin("row")->value(), 40);
  // A half width of 2 around the pixel gives 25 entries, row by row, hence the index i * 5 + j.
  const std::vector<std::string> gdal = ptest::GdalWindow(m_Dir.File("rgb.tif"), 30, 40, 2);
  ASSERT_EQ(gdal.size(), 25u);
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++)
      EXPECT_EQ(Cell(i, j).toStdString(), gdal[size_t(i * 5 + j)]) << i << " " << j;
  // The third band confirms the place: (30 * 7 + 40) % 256 = 250.
  EXPECT_EQ(Cell(2, 2), "30; 40; 250; ");

  // Outside the raster nothing moves.
  m_Dlg.UpdatePix(999., 2000.);
  EXPECT_EQ(Spin("column")->value(), 30);
  EXPECT_EQ(Spin("row")->value(), 40);

  // Turned, the click names the pixel drawn there: the drawing's colour at the clicked
  // displayed pixel gives its stored column and row.
  for (int rotation = 1; rotation <= 3; rotation++) {
    raster->SetRotation(int16_t(rotation));
    m_Dlg.Update(raster.get());
    // This displayed pixel exists in both shapes, 100 x 80 for rotation 2 and 80 x 100 for
    // rotations 1 and 3.
    const int dc = 20, dr = 30;
    QImage drawn(int(raster->RotatedW()), int(raster->RotatedH()), QImage::Format_RGB32);
    {
      QPainter painter(&drawn);
      TDeviceContext dcx(&painter);
      // With pixels of 0.5, a scale of 2.0 draws one raster pixel on one image pixel, so image
      // coordinates are displayed columns and rows.
      ASSERT_TRUE(raster->Draw(&dcx, raster->Frame(), 2.0));
    }
    // Red holds the stored column and green the stored row; both stay below 100 and fit in a byte.
    // The expected position thus comes from the drawing, without a second rotation formula in the
    // test.
    const QRgb shown = drawn.pixel(dc, dr);
    m_Dlg.UpdatePix(1000. + (dc + 0.5) * 0.5, 2000. - (dr + 0.5) * 0.5);
    EXPECT_EQ(Spin("column")->value(), qRed(shown)) << rotation;
    EXPECT_EQ(Spin("row")->value(), qGreen(shown)) << rotation;
    EXPECT_EQ(Cell(2, 2),
              QString("%1; %2; %3; ").arg(qRed(shown)).arg(qGreen(shown)).arg(qBlue(shown)))
        << rotation;
  }
}

TEST_F(GammaDlgTest, StatisticsMatchGdal) {
  VTEST_REQUIRE_TOOL("gdalinfo");
  const struct {
    const char* name;
    const char* type;
    int bands;
    const char* expression;
    const char* noData;  // for GDAL only
    int nbNoData;
  } cases[] = {
      {"rgb.tif", "uint8", 3, "(xx * (b + 3) + yy * 7) % 256", "", 0},
      {"grey16.tif", "uint16", 1, "xx * 613 + yy * 17", "", 0},
      // Heights between 100 and 200, reflectances between 0 and 1: every sample counts.
      {"heights.tif", "float32", 1, "100 + (xx * 37 + yy * 11) % 101", "0", 0},
      {"reflect.tif", "float32", 1, "((xx * 13 + yy * 29) % 1000) / 999.0", "", 0},
      // 100 samples at -9999, one not a number.
      {"holes.tif", "float32", 1,
       "np.where((yy == 10) & (xx < 100), -9999, np.where((xx == 50) & (yy == 50), np.nan, "
       "xx * 0.25 + yy))",
       "-9999", 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto raster = Open(c.name, c.type, c.bands, 100, 100, c.expression, 0., 100., 1., c.noData);
    ASSERT_TRUE(raster);
    const std::vector<ptest::GdalBandStats> gdal = ptest::GdalStats(m_Dir.File(c.name));
    ASSERT_EQ(gdal.size(), size_t(c.bands));
    m_Dlg.Update(raster.get());
    // The old text must be replaced by the new table and not kept above it.
    Find<QTextEdit>(&m_Dlg, "statistics")->setPlainText("old");
    m_Dlg.ComputeStat();
    const QStringList lines = Find<QTextEdit>(&m_Dlg, "statistics")->toPlainText().split('\n');
    // One header line, one line for each band, and the empty piece that split leaves after the
    // last line feed.
    ASSERT_EQ(lines.size(), c.bands + 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Canal\tMin\tMean\tMax\tNoData");
    EXPECT_EQ(lines.last(), "");
    for (int b = 0; b < c.bands; b++) {
      const QStringList f = lines[b + 1].split('\t');
      ASSERT_EQ(f.size(), 5);
      EXPECT_EQ(f[0], QString::number(b));
      const double ours[3] = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble()};
      const double theirs[3] = {gdal[size_t(b)].min, gdal[size_t(b)].mean, gdal[size_t(b)].max};
      // The tolerance is relative above 1 and absolute below it: 5e-6 for a reflectance, 7.5e-4
      // for a mean of 150.
      for (int k = 0; k < 3; k++)
        EXPECT_NEAR(ours[k], theirs[k], 5e-6 * std::max(1., std::fabs(theirs[k])))
            << b << " " << k << ": " << f[k + 1].toStdString();
      EXPECT_EQ(f[4].toInt(), c.nbNoData);
      // GDAL gives a percentage of valid samples and the panel a count. On 100 x 100 samples,
      // 98.99 % valid means 101 missing; the margin of 0.5 absorbs the rounding of the percentage.
      EXPECT_NEAR(10000. * (100. - gdal[size_t(b)].validPercent) / 100., f[4].toDouble(), 0.5);
    }
  }
}

TEST_F(GammaDlgTest, CurvesShowEachInputLevelsOutput) {
  m_Dlg.Update(nullptr);
  // With both limits at 255 the other two curves stay flat at the tested column, so that red alone
  // is seen there.
  for (int c = 1; c < 3; c++) {
    Slider("max", c)->setValue(255);
    Slider("min", c)->setValue(255);
  }
  const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
  // The rows agree with column 65 standing for level 128 and two levels to a row, counted up from
  // row 127. Gamma 1 gives 128, so 127 - 64 = 63; gamma 2 gives 255 * (128 / 255)^2, about 64, so
  // 127 - 32 = 95.
  const struct { int gammaSlider, firstRow; } cases[] = {{10, 63}, {20, 95}};
  for (const auto& c : cases) {
    Slider("gamma", 0)->setValue(c.gammaSlider);
    const QImage& curves = m_Dlg.Curves();
    ASSERT_EQ(curves.size(), QSize(129, 129));
    // The area under the curve is filled down to row 127, and the pixel just above the curve is
    // still background.
    for (int row = c.firstRow; row <= 127; row++)
      EXPECT_EQ(curves.pixel(65, row), red) << c.gammaSlider << " " << row;
    EXPECT_EQ(curves.pixel(65, c.firstRow - 1), white) << c.gammaSlider;
    EXPECT_EQ(curves.pixel(0, 10), qRgb(0, 0, 0));
  }

  // The panel shows the picture as drawn.
  m_Dlg.resize(500, 600);
  // A tab page that is not current is hidden and would be missing from the grabbed picture.
  Find<QTabWidget>(&m_Dlg, "main_tabs")->setCurrentIndex(1);
  const QImage panel = m_Dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
  vtest::SaveArtifact(panel, "radiometry-panel");
  QLabel* label = Find<QLabel>(&m_Dlg, "curves");
  const QRect contents = label->contentsRect();
  // The picture is centred in the label, so half of the spare width and height comes before it.
  // Widget positions are used as image pixels, which holds at a device pixel ratio of 1.
  const QPoint origin =
      label->mapTo(&m_Dlg, contents.topLeft() +
                               QPoint((contents.width() - 129) / 2, (contents.height() - 129) / 2));
  // QImage compares unequal when the formats differ, hence the conversion on both sides.
  EXPECT_EQ(panel.copy(QRect(origin, QSize(129, 129))),
            m_Dlg.Curves().convertToFormat(QImage::Format_RGB32));
}

// The 60 % agrees with a margin of 40 columns on each side: 232 - 40 = 192 of the 320 columns
// left. Over the full width the share would be 58 %.
TEST_F(GammaDlgTest, AutomaticLevelsComeFromTheHistogram) {
  // Inside the margin the automatic levels leave out, 60 % of level 10 and 40 % of 200.
  auto raster = Open("grey.tif", "uint8", 1, 400, 400, "np.where(xx < 232, 10, 200)");
  ASSERT_TRUE(raster);
  m_Dlg.Update(raster.get());
  ASSERT_FALSE(Box("apply_image")->isChecked());
  QSignalSpy base(&m_Dlg, &TGammaDlg::sgUpdateBase);
  m_Dlg.AutoLevel();
  EXPECT_EQ(Slider("min", 0)->value(), 10);
  EXPECT_EQ(Slider("max", 0)->value(), 200);
  EXPECT_EQ(Find<QLabel>(&m_Dlg, "gamma0_label")->text(), "Gamma : 0.1");
  // The box was clear before the call: AutoLevel applies its result to the raster by itself.
  EXPECT_TRUE(Box("apply_image")->isChecked());
  // Several controls change at once, so the number of signals is left open; what counts is that
  // there is one and what the last one says.
  ASSERT_GE(base.count(), 1);
  EXPECT_TRUE(base.last().at(0).toBool());
  ExpectLevels(raster.get(), 0, 0.1, 10, 200);
}

}  // namespace
