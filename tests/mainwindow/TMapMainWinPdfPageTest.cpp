// The page that the window's PDF export writes, made into an image by poppler's pdftoppm at
// the printer's own resolution (one printed pixel per image pixel): the class's square at
// the printed scale, the border of the page rectangle, the white margin, the scale text and
// the legend box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "MapViewTestTools.h"
#include "TFilePrompter.h"
#include "TMapView.h"
#include "TestArtifacts.h"
#include "ViewFakes.h"
#include "WindowHarness.h"
#include "XAnnotation.h"
#include "XGeoClass.h"
#include "XGeoMap.h"

namespace {

using vtest::MainWinTest;

constexpr int kDpi = 192;

bool Near(QRgb c, int r, int g, int b, int tolerance) {
  return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
         std::abs(qBlue(c) - b) <= tolerance;
}
bool White(QRgb c) { return Near(c, 255, 255, 255, 6); }
bool Dark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }

// Bounding box of the pixels within the tolerance of a colour, inside the area.
QRect ColourBox(const QImage& image, const QRect& area, int r, int g, int b, int tolerance) {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); y++)
    for (int x = inside.left(); x <= inside.right(); x++)
      if (Near(image.pixel(x, y), r, g, b, tolerance)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

class PdfPageTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    SetAppFilePrompter(&m_Prompter);
    m_Window.reset(Start());
    m_Window->resize(900, 700);
    m_Window->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    m_Window.reset();
    SetAppFilePrompter(nullptr);
    MainWinTest::TearDown();
  }

  // A class "Carre" holding one square of 200 x 200 ground units filled (0, 128, 255),
  // shown at resolution 1 around the square's centre, and a red polygon annotation named
  // "Zone" to its lower left.
  void FillView() {
    Win().View->ZoomResol(1.);
    auto* map = new XGeoMap("carre");
    auto* square = new vtest::FakeVector(XGeoVectorPoly2D, {{700000., 6600200.},
                                                            {700200., 6600200.},
                                                            {700200., 6600000.},
                                                            {700000., 6600000.},
                                                            {700000., 6600200.}});
    map->AddObject(square);
    XGeoClass* cls = Win().Base.AddClass("Couche", "Carre");
    cls->AddVector(square);
    square->OwnerClass = cls;
    cls->ClassRepres.color = 0x0080FF;
    cls->ClassRepres.fill_color = 0x0080FF;
    cls->ClassRepres.transparency = 0;
    cls->ClassRepres.size = 1;
    cls->ClassRepres.min_scale = cls->ClassRepres.max_scale = 0;
    Win().Base.AddMap(map);
    Win().Base.SortClass();
    Win().Base.UpdateFrame();
    Win().UpdateBase(false);
    Win().View->ZoomResol(1.);
    Win().View->CenterView(XPt2D(700100., 6600100.));
    XAnnotation* zone = vtest::MakeAnnotation(
        XAnnotationPolygon, {{699900., 6599950.}, {699960., 6599950.}, {699960., 6599900.}},
        "Zone");
    zone->RemoveDoublePoints();
    zone->Repres()->color = 0xFF0000;
    zone->Repres()->fill_color = 0xFF0000;
    Win().View->Annotations().push_back(zone);
  }

  TMapMainWin& Win() { return *m_Window; }

  TScriptedFilePrompter m_Prompter;
  std::unique_ptr<TMapMainWin> m_Window;
};

TEST_F(PdfPageTest, ThePageHoldsTheSquareAtThePrintedScaleWithBorderScaleAndLegend) {
  VTEST_REQUIRE_TOOL("pdftoppm");
  FillView();
  TMapView* view = Win().View;
  const XFrame frame = view->GetViewFrame();
  const QString pdf = QFile::decodeName(QByteArray::fromStdString(m_Temp.File("page.pdf")));
  m_Prompter.Answer(pdf);
  Win().filePrintPDF();
  ASSERT_TRUE(QFile::exists(pdf));
  const std::string stem = m_Temp.File("page");
  const vtest::ProgramResult run =
      vtest::RunProgram({"pdftoppm", "-r", std::to_string(kDpi), "-png", "-singlefile",
                         QFile::encodeName(pdf).toStdString(), stem});
  ASSERT_EQ(run.status, 0) << run.err;
  const QImage page =
      QImage(QString::fromStdString(stem + ".png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page.isNull());
  vtest::SaveArtifact(page, "mainwindow_pdf_page");

  // A4 at 192 dpi: 595 x 842 points.
  EXPECT_NEAR(page.width(), 595. * kDpi / 72, 1.);
  EXPECT_NEAR(page.height(), 842. * kDpi / 72, 1.);
  // The page rectangle: A4 less the 10 mm margins, in printed pixels (not rounded).
  const double margin = 10. / 25.4 * kDpi;
  const double right = page.width() - margin;  // first pixel column past the rectangle
  const double bottom = page.height() - margin;
  const int midX = page.width() / 2, midY = page.height() / 2;

  // The square: its colour at its centre, its width by the printed resolution (ground
  // units per printed pixel: the view's resolution x its physical dpi / 192), and its
  // place from the view's upper-left corner.
  const double res = view->Resolution() * view->physicalDpiX() / kDpi;
  const QRect square = ColourBox(page, page.rect(), 0, 128, 255, 2);
  ASSERT_FALSE(square.isEmpty());
  EXPECT_NEAR(square.width(), 200. / res, 2.);
  EXPECT_NEAR(square.height(), 200. / res, 2.);
  const QPoint centre = square.center();
  EXPECT_TRUE(Near(page.pixel(centre), 0, 128, 255, 2)) << std::hex << page.pixel(centre);
  EXPECT_NEAR(centre.x() + 0.5, margin + (700100. - frame.Xmin) / res, 2.);
  EXPECT_NEAR(centre.y() + 0.5, margin + (frame.Ymax - 6600100.) / res, 2.);

  // The border: black just inside each edge of the page rectangle, at the middle of the
  // edge; the margin outside it is white.
  struct Edge {
    const char* name;
    int x, y, dx, dy;  // from the paper's edge inwards
    double at;         // distance of the rectangle's edge from the paper's edge
  } edges[] = {
      {"left", 0, midY, 1, 0, margin},
      {"right", page.width() - 1, midY, -1, 0, page.width() - right},
      {"top", midX, 0, 0, 1, margin},
      {"bottom", midX, page.height() - 1, 0, -1, page.height() - bottom},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    int first = -1, last = -1;
    for (int i = 0; i < 200; i++) {
      const QRgb c = page.pixel(e.x + i * e.dx, e.y + i * e.dy);
      if (Dark(c)) {
        if (first < 0) first = i;
        last = i;
      } else if (first >= 0) {
        break;
      }
      if (first < 0 && i + 2 < e.at) {
        EXPECT_TRUE(White(c)) << "margin pixel " << i << " " << std::hex << c;
      }
    }
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, e.at, 1.5);
    // The inner half of the 5-pixel line: the page rectangle clips the outer one.
    EXPECT_GE(last - first + 1, 2);
    EXPECT_LE(last - first + 1, 4);
  }
  for (const QPoint corner : {QPoint(10, 10), QPoint(page.width() - 11, page.height() - 11)}) {
    EXPECT_TRUE(White(page.pixel(corner)));
  }

  // The scale text darkens the bottom centre of the rectangle, centred on it.
  int dark = 0, t0 = INT32_MAX, t1 = -1;
  for (int y = int(bottom) - 80; y < int(bottom) - 6; y++)
    for (int x = int(margin) + 6; x < int(right) - 320; x++)
      if (Dark(page.pixel(x, y))) {
        dark++;
        t0 = std::min(t0, x);
        t1 = std::max(t1, x);
      }
  EXPECT_GT(dark, 200);
  EXPECT_NEAR((t0 + t1) / 2., (margin + right) / 2., 4.);
  EXPECT_LT(t1 - t0, 600);

  // The legend box: one row (the named polygon's) of 310 x 100 in the bottom right
  // corner, its sample in the annotation's red.
  const QRect corner(QPoint(int(right) - 400, int(bottom) - 200), QPoint(int(right), int(bottom)));
  const QRect cream = ColourBox(page, corner, 255, 255, 200, 8);
  ASSERT_FALSE(cream.isEmpty());
  EXPECT_NEAR(cream.left(), right - 310, 5.);
  EXPECT_NEAR(cream.top(), bottom - 100, 5.);
  EXPECT_NEAR(cream.right(), right - 1, 6.);
  EXPECT_NEAR(cream.bottom(), bottom - 1, 6.);
  const QRect red = ColourBox(page, cream, 255, 0, 0, 40);
  ASSERT_FALSE(red.isEmpty());
  EXPECT_NEAR(red.center().x(), right - 250, 30.);
}

}  // namespace
