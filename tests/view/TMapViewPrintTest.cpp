// The map view drawn synchronously: a printed page (as a PDF made into an image by
// poppler's pdftoppm) with its scale, border and legend, the copy of the view with its
// annotations, and the drawings around a point and on a painter.
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include "MapViewTestTools.h"
#include "TestArtifacts.h"
#include "TestTools.h"
#include "XAppPref.h"

using vtest::FakeVector;
using vtest::MakeAnnotation;
using vtest::MakeRepres;
using vtest::Paint;
using vtest::PrefGuard;
using vtest::Settle;
using vtest::ViewFixture;

namespace {

// A vector that notes the download time-out and the export flag when it is loaded
// for drawing.
class WatchingVector : public FakeVector {
 public:
  using FakeVector::FakeVector;
  bool LoadGeom() override {
    timeout = XAppPref::WmsTimeout;
    exporting = ExportInProgress;
    return FakeVector::LoadGeom();
  }
  int timeout = 0;
  bool exporting = false;
};

// A raster stand-in that notes the export flag when it draws.
class WatchingRaster : public vtest::GradientRaster {
 public:
  using GradientRaster::GradientRaster;
  bool Draw(TDeviceContext* dc, const XFrame& view, double k) override {
    exporting = ExportInProgress;
    return GradientRaster::Draw(dc, view, k);
  }
  bool exporting = false;
};

// Prints the view into an A4 PDF at 300 dpi without margins; the page as an image
// (null when pdftoppm is missing or fails).
QImage PrintPage(TMapView* view, const std::string& pdf, QRect* pageRect = nullptr) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  printer.setResolution(300);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  printer.setFullPage(true);
  view->PrintView(&printer);
  if (pageRect) *pageRect = printer.pageRect(QPrinter::DevicePixel).toRect();
  if (!vtest::HaveTool("pdftoppm")) return QImage();
  const std::string stem = pdf + ".page";
  const auto run = vtest::RunProgram({"pdftoppm", "-r", "300", "-png", "-singlefile", pdf, stem});
  if (run.status != 0) return QImage();
  return QImage(QString::fromStdString(stem + ".png"));
}

// Ink of black lines, which the rasteriser smooths at their edges.
bool Dark(QRgb c, int level = 80) {
  return qRed(c) < level && qGreen(c) < level && qBlue(c) < level;
}

class TMapViewPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XAppPref::WmsTimeout = 5000;
    f = std::make_unique<ViewFixture>();
    view = f->view;
    view->ZoomResol(1.);
  }
  void TearDown() override { view->StopAndWait(); }
  PrefGuard guard;
  vtest::TempDir dir;
  std::unique_ptr<ViewFixture> f;
  TMapView* view = nullptr;
};

}  // namespace

TEST_F(TMapViewPrintTest, APrintedPageKeepsTheScreenScaleWithItsBorderScaleAndLegend) {
  VTEST_REQUIRE_TOOL("pdftoppm");
  WatchingVector watched(XGeoVectorLine2D, {{900., 1500.}, {950., 1500.}});
  f->data.Add("Couche", "Suivi", {&watched}, MakeRepres(0x000000, -1, 0, 1));
  auto& list = view->Annotations();
  // A black horizontal segment of 100 ground units; a text, an unnamed polyline and a
  // blue polygon named Zone.
  XAnnotation* segment = MakeAnnotation(XAnnotationPolyline, {{1000., 1550.}, {1100., 1550.}});
  segment->Repres()->color = 0x000000;
  segment->Repres()->size = 1;
  list.push_back(segment);
  list.push_back(MakeAnnotation(XAnnotationText, {{800., 1450.}}, "Texte"));
  XAnnotation* zone =
      MakeAnnotation(XAnnotationPolygon, {{1200., 1300.}, {1300., 1300.}, {1300., 1200.}}, "Zone");
  zone->RemoveDoublePoints();
  zone->Repres()->color = 0x0000FF;
  zone->Repres()->fill_color = 0x0000FF;
  list.push_back(zone);

  QRect pageRect;
  const QImage page = PrintPage(view, dir.File("page.pdf"), &pageRect);
  ASSERT_FALSE(page.isNull());
  vtest::SaveArtifact(page, "map_view_print_page");
  EXPECT_EQ(watched.timeout, 60000);
  EXPECT_EQ(XAppPref::WmsTimeout.load(), 5000);
  // The page as the printer gives it (the image may hold one more row and column).
  EXPECT_NEAR(page.width(), 2480, 2);
  EXPECT_NEAR(page.height(), 3508, 2);
  const int W = pageRect.width(), H = pageRect.height();

  // The segment: 100 units at resolution x d / 300 per printer pixel.
  const double d = view->physicalDpiX();
  const int row = int(std::lround(50. * 300. / d));  // ground Y 1550 below the top (1600)
  int left = W, right = -1;
  for (int y = row - 3; y <= row + 3; y++)
    for (int x = 20; x < W / 2; x++)
      if (Dark(page.pixel(x, y), 230)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_NEAR(right - left + 1, 30000. / d, 1.5);
  EXPECT_NEAR(left, 300. * 300. / d, 2.);

  // The border, 5 pixels wide centred on the page's edge: at the middle of each edge
  // the outer 2 pixels of the page are black and the third is inked (the rasteriser
  // smooths the line's inner edge).
  const int w = W, h = H;
  for (int i = 0; i < 3; i++) {
    const int level = i < 2 ? 32 : 230;
    EXPECT_TRUE(Dark(page.pixel(i, h / 2), level)) << i;
    EXPECT_TRUE(Dark(page.pixel(w - 1 - i, h / 2), level)) << i;
    EXPECT_TRUE(Dark(page.pixel(w / 2, i), level)) << i;
    EXPECT_TRUE(Dark(page.pixel(w / 2, h - 1 - i), level)) << i;
  }

  // The legend box: one row (the polygon's), 310 x 100 at the bottom right.
  const QRgb cream = qRgb(255, 255, 200);
  int x0 = W, y0 = H, x1 = -1, y1 = -1;
  for (int y = H - 400; y < H; y++)
    for (int x = W - 400; x < W; x++) {
      const QRgb c = page.pixel(x, y);
      if (std::abs(qRed(c) - 255) < 8 && std::abs(qGreen(c) - 255) < 8 &&
          std::abs(qBlue(c) - 200) < 12) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
  (void)cream;
  EXPECT_NEAR(x0, W - 310, 4);
  EXPECT_NEAR(y0, H - 100, 4);
  EXPECT_NEAR(x1, W - 1, 6);
  EXPECT_NEAR(y1, H - 1, 6);
  EXPECT_TRUE(Dark(page.pixel(W - 311, H - 50), 144));  // its outline
  // The polygon's sample at (right - 300, bottom - 90)-(right - 201, bottom - 41).
  const QRgb sample = page.pixel(W - 250, H - 65);
  EXPECT_LT(qRed(sample), 60);
  EXPECT_GT(qBlue(sample), 200);

  // The scale text, centred at the bottom.
  int t0 = W, t1 = -1;
  for (int y = H - 100; y < H - 6; y++)
    for (int x = 6; x < W - 320; x++)
      if (Dark(page.pixel(x, y))) {
        t0 = std::min(t0, x);
        t1 = std::max(t1, x);
      }
  ASSERT_GE(t1, t0);
  EXPECT_NEAR((t0 + t1) / 2., (W - 1) / 2., 3.);
}

TEST_F(TMapViewPrintTest, APrinterThatCannotBeginGetsNothing) {
  WatchingVector watched(XGeoVectorLine2D, {{900., 1500.}, {950., 1500.}});
  f->data.Add("Couche", "Suivi", {&watched}, MakeRepres(0x000000, -1, 0, 1));
  const std::string pdf = dir.File("absent/page.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  view->PrintView(&printer);
  EXPECT_EQ(watched.timeout, 0);  // never drawn
  EXPECT_EQ(XAppPref::WmsTimeout.load(), 5000);
}

TEST_F(TMapViewPrintTest, GrabViewIsTheViewsOwnPainting) {
  view->Annotations().push_back(
      MakeAnnotation(XAnnotationRectangle, {{800., 1500.}, {900., 1400.}}, "Cadre"));
  view->Annotations().back()->Repres()->color = 0x00FF00;
  ASSERT_TRUE(Settle(view));
  const QImage painted = Paint(view).convertToFormat(QImage::Format_RGB32);
  const QImage grabbed = view->GrabView().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(grabbed.size(), painted.size());
  EXPECT_EQ(grabbed, painted);
}

TEST_F(TMapViewPrintTest, RenderAroundDrawsRastersOnlyWithItsMarker) {
  WatchingRaster raster(XFrame(1000., 1250., 1080., 1350.));
  XGeoClass* rasters = f->data.base.AddClass("Images", "Ortho");
  rasters->AddVector(&raster);
  raster.OwnerClass = rasters;
  f->data.base.SortClass();
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::black);
  EXPECT_FALSE(ExportInProgress.load());
  // Centred on (1100, 1300) at resolution 1: the image spans (1000, 1200)-(1200, 1400).
  view->RenderAround(&image, XPt2D(1100., 1300.), 1., true, nullptr, true, nullptr);
  vtest::SaveArtifact(image, "map_view_render_around");
  EXPECT_TRUE(raster.exporting);
  EXPECT_FALSE(ExportInProgress.load());
  // The raster's columns 0 to 79, no orange of the square's class, white elsewhere.
  EXPECT_EQ(vtest::ColourBox(image, qRgb(255, 128, 0)), QRect());
  EXPECT_EQ(image.pixel(150, 20), qRgb(255, 255, 255));
  EXPECT_NE(image.pixel(40, 100), qRgb(255, 255, 255));
  const QRect red = vtest::ColourBox(image, qRgb(255, 0, 0));
  ASSERT_FALSE(red.isEmpty());
  EXPECT_TRUE(QRect(QPoint(95, 95), QPoint(104, 104)).contains(red)) << red.x() << "," << red.y();
}

TEST_F(TMapViewPrintTest, RenderNowRefillsTheDrawnList) {
  FakeVector inside(XGeoVectorLine2D, {{1010., 1310.}, {1050., 1350.}});
  FakeVector outside(XGeoVectorLine2D, {{3000., 2500.}, {3100., 2600.}});
  f->data.Add("Couche", "Lignes", {&inside, &outside}, MakeRepres(0x000000, -1, 0, 1));
  ASSERT_TRUE(Settle(view));
  QImage image(400, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  XFrame frame(900., 1100., 1300., 1500.);
  view->RenderNow(&painter, &frame);
  painter.end();
  const std::vector<XGeoVector*> drawn = view->DrawnObjects();
  EXPECT_EQ(drawn, (std::vector<XGeoVector*>{f->square.get(), &inside}));
}
