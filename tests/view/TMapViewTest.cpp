// The map view: first paint and busy icon, the delivered image and its overlays, the
// view arithmetic, images delivered after a pan or a change, and a GUI thread that
// never waits on the drawing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <thread>

#include "MapViewTestTools.h"
#include "RenderTestTools.h"
#include "TMapView.h"
#include "TestArtifacts.h"
#include "ViewTestTools.h"
#include "XAppPref.h"
#include "XGeoPref.h"

using vtest::FakeVector;
using vtest::kDrawWait;
using vtest::Latch;
using vtest::LatchedVector;
using vtest::MakeRepres;
using vtest::TestBase;

using vtest::HoldPass;
using vtest::Paint;
using vtest::PrefGuard;
using vtest::Settle;
using vtest::ViewFixture;

TEST(TMapViewTest, FirstPaintBusyIconThenTheImageAndItsOverlays) {
  PrefGuard guard;
  XAppPref::BackgroundColor = 0x00204060;
  ViewFixture f;
  TMapView* view = f.view;
  ASSERT_EQ(view->size(), QSize(800, 600));
  QSignalSpy spy(&view->RenderThread(), &TRenderThread::renderedMap);
  const int before = view->RenderThread().Requests();
  const QImage first = view->grab().toImage();
  EXPECT_EQ(view->RenderThread().Requests(), before + 1);
  EXPECT_TRUE(view->RenderRequested());
  // The busy icon in the middle: (368, 268)-(431, 331).
  const QImage icon = QIcon(QStringLiteral(":/images/fan.png")).pixmap(64, 64).toImage();
  ASSERT_FALSE(icon.isNull());
  int opaque = 0, same = 0;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      if (qAlpha(icon.pixel(x, y)) == 255) {
        opaque++;
        same += (first.pixel(368 + x, 268 + y) & 0xFFFFFF) == (icon.pixel(x, y) & 0xFFFFFF);
      }
  EXPECT_GT(opaque, 200);
  EXPECT_EQ(same, opaque);
  // A second paint before the image arrives asks nothing.
  Paint(view);
  EXPECT_EQ(view->RenderThread().Requests(), before + 1);

  ASSERT_TRUE(spy.wait(kDrawWait) || spy.count() > 0);
  ASSERT_TRUE(Settle(view));
  QImage image = view->grab().toImage();
  // The square where Ground2Pixel puts it, on the background drawn opaque.
  double c0, r0, c1, r1;
  view->Ground2Pixel(1000., 1400., &c0, &r0);
  view->Ground2Pixel(1200., 1200., &c1, &r1);
  EXPECT_EQ(image.pixel(int(c0) + 5, int(r0) + 5) & 0xFFFFFF, 0xFF8000u);
  EXPECT_EQ(image.pixel(int(c1) - 5, int(r1) - 5) & 0xFFFFFF, 0xFF8000u);
  EXPECT_EQ(image.pixel(int(c0) - 3, int(r0) + 20) & 0xFFFFFF, 0x204060u);
  EXPECT_EQ(image.pixel(int(c1) + 3, int(r1) - 20) & 0xFFFFFF, 0x204060u);
  EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0x204060u);

  // The selected square gets its vertex circles; the target its rings.
  view->SetSelection(f.square.get(), false, false);
  view->Target(XPt2D(1500., 1000.));
  Paint(view);
  image = view->grab().toImage();
  EXPECT_EQ(image.pixel(int(c0) - 4, int(r0)) & 0xFFFFFF, 0x000000u);  // circle of radius 4
  const QPoint t = view->Ground2Point(1500., 1000.);
  EXPECT_EQ(image.pixel(t.x() - 5, t.y()) & 0xFFFFFF, 0x000000u);  // black ring
  EXPECT_EQ(image.pixel(t.x() - 3, t.y()) & 0xFFFFFF, 0xFFFFFFu);  // white ring
  EXPECT_EQ(image.pixel(t.x() - 6, t.y()) & 0xFFFFFF, 0x0000FFu);  // blue ring
  EXPECT_EQ(image.pixel(t.x() - 4, t.y()) & 0xFFFFFF, 0x204060u);  // between them
  EXPECT_TRUE(vtest::SaveArtifact(image, "map_view"));
}

TEST(TMapViewTest, ViewArithmetic) {
  PrefGuard guard;
  ViewFixture f;
  TMapView* view = f.view;
  const double dpi = view->physicalDpiX();
  // Zoom in then out about a point: the same resolution, the point at the centre.
  view->ZoomResol(2.);
  view->ZoomIn(XPt2D(1500., 1000.));
  view->ZoomOut(XPt2D(1500., 1000.));
  EXPECT_DOUBLE_EQ(view->Resolution(), 2.);
  EXPECT_DOUBLE_EQ(view->Origin().X, 1500. - 2. * 400);
  EXPECT_DOUBLE_EQ(view->Origin().Y, 1000. + 2. * 300);

  XFrame frame(1000., 1000., 2000., 1500.);
  view->ZoomFrame(&frame);
  EXPECT_DOUBLE_EQ(view->Resolution(), 1.375);

  view->ZoomResol(2.);
  const double y0 = view->Origin().Y;
  view->MoveScreen(0, 1);
  EXPECT_DOUBLE_EQ(view->Origin().Y, y0 + 960.);

  EXPECT_EQ(view->ScaleText(12.5), QStringLiteral("1 : 13"));
  EXPECT_EQ(view->ScaleText(12.49), QStringLiteral("1 : 12"));
  EXPECT_DOUBLE_EQ(view->ScaleToResolution(25000.), 2.54 / dpi * 0.01 * 25000.);

  XGeoPref::ProjDefault = ProjLambert93;
  QSignalSpy scale(view, &TMapView::sgUpdateScale);
  view->SetScale(QStringLiteral("1 : 25000"));
  EXPECT_DOUBLE_EQ(view->Resolution(), view->ScaleToResolution(25000.));
  ASSERT_FALSE(scale.isEmpty());
  EXPECT_EQ(scale.last().at(0).toString(), QStringLiteral("1 : 25000"));
  XGeoPref::ProjDefault = ProjRGF93;
  f.data.base.Bounds = XFrame(-5., 40., 10., 52.);
  view->CenterView(XPt2D(2., 46.));
  view->SetScale(QStringLiteral("1 : 25000"));
  EXPECT_DOUBLE_EQ(view->Resolution(), view->ScaleToResolution(25000. / 111317.09969219835));
  EXPECT_EQ(scale.last().at(0).toString(), QStringLiteral("1 : 25000"));
  XGeoPref::ProjDefault = ProjLambert93;
  f.data.base.Bounds = XFrame(0., 0., 4000., 3000.);

  // Centring just outside the data frame does nothing; on its edge it centres.
  view->ZoomResol(2.);
  view->CenterView(XPt2D(2000., 1500.));
  const XPt2D origin = view->Origin();
  view->CenterView(XPt2D(4000.001, 1500.));
  EXPECT_EQ(view->Origin().X, origin.X);
  view->CenterView(XPt2D(4000., 1500.));
  EXPECT_DOUBLE_EQ(view->Origin().X, 4000. - 800.);
  // With an empty data frame ZoomTotal does nothing.
  f.data.base.Bounds = XFrame();
  view->ZoomTotal();
  EXPECT_DOUBLE_EQ(view->Resolution(), 2.);
  f.data.base.Bounds = XFrame(0., 0., 4000., 3000.);
  view->ZoomTotal();
  EXPECT_DOUBLE_EQ(view->Resolution(), 5.);
}

TEST(TMapViewTest, AnImageDeliveredAfterAPanIsShownShiftedAndAskedAgain) {
  PrefGuard guard;
  XAppPref::BackgroundColor = 0x00FFFFFF;
  Latch latch;
  ViewFixture f(&latch);
  TMapView* view = f.view;
  ASSERT_TRUE(Settle(view));
  const QImage settled = view->grab().toImage();

  // A pass held by the latch; the view pans 100 pixels to the right meanwhile.
  ASSERT_TRUE(HoldPass(f, latch));
  const int requests = view->RenderThread().Requests();
  view->ShiftOrigin(-100, 0);
  Paint(view);
  EXPECT_EQ(view->RenderThread().Requests(), requests);  // one request at a time
  QSignalSpy spy(&view->RenderThread(), &TRenderThread::renderedMap);
  latch.Open();
  ASSERT_TRUE(spy.wait(kDrawWait) || spy.count() > 0);
  QTest::qWait(20);
  // The image of the old origin, shifted by the pan, and a new request.
  const QImage shifted = view->grab().toImage();
  EXPECT_EQ(view->RenderThread().Requests(), requests + 1);
  int wrong = 0;
  for (int y = 100; y < 500; y += 7)
    for (int x = 0; x < 600; x += 7) {
      if (x >= 368 - 100 && x < 432 && y >= 268 && y < 332) continue;  // the busy icon
      wrong += shifted.pixel(x + 100, y) != settled.pixel(x, y);
    }
  EXPECT_EQ(wrong, 0);
}

TEST(TMapViewTest, AChangeDuringThePassIsFollowedByASecondPass) {
  Latch latch;
  ViewFixture f(&latch);
  TMapView* view = f.view;
  ASSERT_TRUE(Settle(view));
  ASSERT_TRUE(HoldPass(f, latch));
  const int requests = view->RenderThread().Requests();
  // A visibility change while the pass draws: the counter moves on.
  f.cls->SetVisible(false);
  f.data.base.UpdateCount++;
  latch.Open();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return view->RenderThread().Requests() > requests; }, kDrawWait));
  ASSERT_TRUE(Settle(view));
  EXPECT_EQ(view->RenderThread().Requests(), requests + 1);
  EXPECT_TRUE(view->DrawnObjects().empty());  // the second pass drew the hidden class
}

TEST(TMapViewTest, TheGuiThreadNeverWaitsOnTheDraw) {
  Latch latch;
  ViewFixture f(&latch);
  TMapView* view = f.view;
  ASSERT_TRUE(Settle(view));
  ASSERT_TRUE(HoldPass(f, latch));
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ticks++; });
  timer.start(10);
  QElapsedTimer clock;
  clock.start();
  QImage earlier(800, 600, QImage::Format_RGB32);
  earlier.fill(Qt::gray);
  while (clock.elapsed() < 300) {
    Paint(view);
    view->ZoomIn(XPt2D(1100., 1300.));
    view->ZoomOut(XPt2D(1100., 1300.));
    view->updatePixmap(earlier, view->Resolution(), view->ViewportRect(), 0, view->GetViewFrame());
    QTest::qWait(5);
  }
  EXPECT_GE(ticks, 20);
  latch.Open();
  view->StopAndWait();
  EXPECT_TRUE(view->DrawnObjects().empty());
}

TEST(TMapViewTest, DestroyingTheViewEndsItsThread) {
  for (bool duringPass : {false, true}) {
    Latch latch;
    auto f = std::make_unique<ViewFixture>(&latch);
    ASSERT_TRUE(Settle(f->view));
    std::thread opener;
    if (duringPass) {
      ASSERT_TRUE(HoldPass(*f, latch));
      opener = std::thread([&latch] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        latch.Open();
      });
    }
    f->view->Annotations().push_back(new XAnnotation);  // deleted without a question
    QElapsedTimer timer;
    timer.start();
    f.reset();
    EXPECT_LT(timer.elapsed(), 1000) << duringPass;
    if (opener.joinable()) opener.join();
  }
}
