// The map view's export slots: the whole data drawn into a file and shown, the copy to
// the clipboard with its georeference texts, and the exports waiting for the pass in
// progress.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>

#include <thread>

#include "MapViewTestTools.h"
#include "TViewExport.h"
#include "TestTools.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TEST(TMapViewExportTest, ZoomTotalToAFileShowsTheWrittenImage) {
  vtest::PrefGuard prefs;
  vtest::ViewFixture f;
  vtest::TempDir dir;
  const std::string file = dir.File("total.tif");
  f.view->ZoomTotal(Q(file));
  const XFrame base = f.data.base.Frame();
  const QImage written = TViewExport::ReadImage(Q(file));
  ASSERT_FALSE(written.isNull());
  // The view shows that image, its corner at the base frame's upper-left corner.
  EXPECT_EQ(f.view->GrabView().toImage().convertToFormat(QImage::Format_RGB888),
            written.convertToFormat(QImage::Format_RGB888));
  EXPECT_DOUBLE_EQ(f.view->Origin().X, base.Xmin);
  EXPECT_DOUBLE_EQ(f.view->Origin().Y, base.Ymax);
  // The square is in it, where the view's resolution puts it.
  double c = 0., r = 0.;
  f.view->Ground2Pixel(1100., 1300., &c, &r);
  EXPECT_EQ(written.pixel(int(c), int(r)), qRgb(255, 128, 0));
  // The image is the view's own: a paint asks for no new one.
  const int requests = f.view->RenderThread().Requests();
  vtest::Paint(f.view);
  EXPECT_EQ(f.view->RenderThread().Requests(), requests);

  // An empty data base: nothing written, the view as it was.
  vtest::TestBase empty;
  f.view->SetGeoBase(&empty.base);
  const XPt2D origin = f.view->Origin();
  f.view->ZoomTotal(Q(dir.File("none.tif")));
  EXPECT_FALSE(QFile::exists(Q(dir.File("none.tif"))));
  EXPECT_DOUBLE_EQ(f.view->Origin().X, origin.X);
  f.view->SetGeoBase(&f.data.base);
}

TEST(TMapViewExportTest, CopyClipboardCropsAndGeoreferences) {
  vtest::PrefGuard prefs;
  vtest::ViewFixture f;
  ASSERT_TRUE(vtest::Settle(f.view));
  const QImage grabbed = f.view->GrabView().toImage();
  ASSERT_EQ(grabbed.size(), QSize(800, 600));
  const XFrame view = f.view->GetViewFrame();

  // No selection frame: the whole view, at the corner of its image.
  f.view->CopyClipboard();
  QImage copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), grabbed.size());
  EXPECT_EQ(copied.text("resolution"), "2");
  EXPECT_EQ(copied.text("xmin"), QString::number(view.Xmin, 'f', 6));
  EXPECT_EQ(copied.text("ymax"), QString::number(view.Ymax, 'f', 6));

  // A selection frame: its pixels, both corners included, and its corner.
  const XFrame frame(1000., 1200., 1200., 1401.);
  f.view->SetSelectionFrame(frame);
  f.view->CopyClipboard();
  copied = QApplication::clipboard()->image();
  double l, t, r, b;
  f.view->Ground2Pixel(frame.Xmin, frame.Ymax, &l, &t);
  f.view->Ground2Pixel(frame.Xmax, frame.Ymin, &r, &b);
  const QRect crop(QPoint(XRound(l), XRound(t)), QPoint(XRound(r), XRound(b)));
  EXPECT_EQ(copied.size(), QSize(101, 101));
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
            grabbed.copy(crop).convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(copied.text("xmin"), "1000.000000");
  EXPECT_EQ(copied.text("ymax"), "1401.000000");

  // A selected raster's frame wins over the selection frame.
  vtest::GradientRaster raster(XFrame(800., 1000., 1000.5, 1200.));
  f.view->SetSelection(&raster, false, false);
  f.view->CopyClipboard();
  copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), QSize(101, 101));  // 100.25 pixels rounded, both ends included
  EXPECT_EQ(copied.text("xmin"), "800.000000");
  EXPECT_EQ(copied.text("ymax"), "1200.000000");
  f.view->SetSelection(nullptr, false, false);
}

TEST(TMapViewExportTest, ExportsWaitForThePassInProgress) {
  vtest::PrefGuard prefs;
  vtest::Latch latch;
  vtest::ViewFixture f(&latch);
  ASSERT_TRUE(vtest::Settle(f.view));
  ASSERT_TRUE(vtest::HoldPass(f, latch));
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    latch.Open();
  });
  vtest::TempDir dir;
  f.view->SilentMode(true);
  QElapsedTimer clock;
  clock.start();
  const bool written = f.view->ExportFrame(
      Q(dir.File("after.tif")), XFrame(1000., 1200., 1200., 1400.), 1., 10, 3, 100, false);
  const qint64 waited = clock.elapsed();
  opener.join();
  EXPECT_TRUE(written);
  EXPECT_GE(waited, 250);
  EXPECT_TRUE(f.view->RenderThread().Idle());
  // The tile slot cuts through the same export.
  EXPECT_TRUE(f.view->ExportDallage(Q(dir.Path()), "", "_", "", 100, 100,
                                    XFrame(1000., 1200., 1200., 1400.), 2., 10, 3, 100, false));
  EXPECT_TRUE(QFile::exists(Q(dir.File("10_14.tif"))));  // 200 m tiles: hundreds of metres
}

TEST(TMapViewExportTest, ExportEqualsTheViewsOnePassDrawing) {
  // 1000 x 2500 pixels at 0.1 m across the square's left edge: bands of 1000, 1000 and
  // 500 rows against the view's drawing of the same frame in one image.
  vtest::PrefGuard prefs;
  XAppPref::BackgroundColor = 0xFFFFFFFFu;
  vtest::ViewFixture f;
  vtest::TempDir dir;
  const XFrame frame(950., 1200., 1050., 1450.);
  f.view->SilentMode(true);
  ASSERT_TRUE(f.view->ExportFrame(Q(dir.File("bands.tif")), frame, 0.1, 10, 3, 100, false));
  const QImage written =
      TViewExport::ReadImage(Q(dir.File("bands.tif"))).convertToFormat(QImage::Format_RGB32);
  QImage once(1000, 2500, QImage::Format_RGB32);
  f.view->RenderAround(&once, XPt2D(1000., 1325.), 0.1, false, nullptr, false, nullptr);
  ASSERT_EQ(written.size(), once.size());
  EXPECT_EQ(written, once);
  EXPECT_EQ(written.pixel(700, 1000), qRgb(255, 128, 0));
  EXPECT_EQ(written.pixel(300, 1000), qRgb(255, 255, 255));
}
