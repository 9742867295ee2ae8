// The map view's answers to the mouse, the wheel and the keys: zoom by click, by
// rectangle and by wheel, panning, the selection frame and selection by click, the
// target, the keys, and the cursor coordinate text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

#include "GdalOracles.h"
#include "MapViewTestTools.h"
#include "TestArtifacts.h"
#include "TestTools.h"
#include "XStop.h"

using vtest::FakeVector;
using vtest::Latch;
using vtest::MakeRepres;
using vtest::Move;
using vtest::Paint;
using vtest::PrefGuard;
using vtest::Press;
using vtest::Release;
using vtest::Settle;
using vtest::ViewFixture;

namespace {

constexpr double kRoot2 = 1.4142135623730951;

// Press, one move and release.
void Drag(TMapView* v, QPoint from, QPoint to, Qt::MouseButton b,
          Qt::KeyboardModifiers m = Qt::NoModifier) {
  Press(v, from, b, m);
  Move(v, to, b, m);
  Release(v, to, b, m);
}
bool Wheel(TMapView* v, QPoint pos, QPoint angle, Qt::MouseButtons buttons = Qt::NoButton) {
  QWheelEvent event(QPointF(pos), v->mapToGlobal(QPointF(pos)), QPoint(), angle, buttons,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  event.setAccepted(false);
  QCoreApplication::sendEvent(v, &event);
  return event.isAccepted();
}

struct ViewState {
  double res;
  XPt2D origin;
};
ViewState State(TMapView* v) { return {v->Resolution(), v->Origin()}; }

// The fixture's view is at resolution 2 with its origin at (300, 1900): pixel (c, r) is
// the ground point (300 + 2c, 1900 - 2r).
XPt2D Ground(int c, int r) { return XPt2D(300. + 2. * c, 1900. - 2. * r); }

class TMapViewInteractionTest : public ::testing::Test {
 protected:
  PrefGuard guard;
};

// A terrain model that answers one height everywhere.
class FlatDtm : public FakeVector {
 public:
  FlatDtm() : FakeVector(XGeoVectorDtm, {{0., 0.}, {4000., 3000.}}) {
    Bounds = XFrame(0., 0., 4000., 3000.);
  }
  double ZAt(const XPt2D&) override { return 123.45; }
};

}  // namespace

TEST_F(TMapViewInteractionTest, ClicksAndRectanglesZoom) {
  const struct {
    int mode;  // 1 hand, 2 zoom
    QPoint from, to;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    double res;
    XPt2D centre;
  } cases[] = {
      // A click zooms in about the press point; 200 x 3 pixels is still a click.
      {2, {200, 150}, {200, 150}, Qt::LeftButton, Qt::NoModifier, 2. / kRoot2, Ground(200, 150)},
      {2, {200, 150}, {400, 153}, Qt::LeftButton, Qt::NoModifier, 2. / kRoot2, Ground(200, 150)},
      // Ctrl with the left button zooms in hand mode too.
      {1,
       {200, 150},
       {202, 150},
       Qt::LeftButton,
       Qt::ControlModifier,
       2. / kRoot2,
       Ground(200, 150)},
      // A rectangle: the larger ratio, centred on its middle.
      {2, {100, 100}, {500, 200}, Qt::LeftButton, Qt::NoModifier, 1., Ground(300, 150)},
      {2, {600, 500}, {200, 50}, Qt::LeftButton, Qt::NoModifier, 1.5, Ground(400, 275)},
      // Ctrl with the right button zooms out about the press point.
      {1,
       {600, 450},
       {600, 450},
       Qt::RightButton,
       Qt::ControlModifier,
       2. * kRoot2,
       Ground(600, 450)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y());
    ViewFixture f;
    if (c.mode == 2) f.view->ModeZoom();
    Drag(f.view, c.from, c.to, c.button, c.modifiers);
    EXPECT_NEAR(f.view->Resolution(), c.res, 1e-12);
    EXPECT_NEAR(f.view->Center().X, c.centre.X, 1e-9);
    EXPECT_NEAR(f.view->Center().Y, c.centre.Y, 1e-9);
  }
}

TEST_F(TMapViewInteractionTest, ButtonsThatPanAndButtonsThatDoNot) {
  ViewFixture f;
  TMapView* view = f.view;
  // The right button alone, pressed, dragged or released, changes nothing.
  const ViewState before = State(view);
  Drag(view, {300, 300}, {500, 400}, Qt::RightButton);
  EXPECT_EQ(view->Resolution(), before.res);
  EXPECT_EQ(view->Origin().X, before.origin.X);
  EXPECT_EQ(view->Origin().Y, before.origin.Y);
  // The middle button pans, in any mode.
  view->ModeZoom();
  QSignalSpy clicks(view, &TMapView::sgClickPt);
  Drag(view, {300, 300}, {340, 320}, Qt::MiddleButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_DOUBLE_EQ(view->Origin().X, before.origin.X - 40. * 2.);
  EXPECT_DOUBLE_EQ(view->Origin().Y, before.origin.Y + 20. * 2.);
  EXPECT_EQ(view->Resolution(), before.res);
  // A move of 4 pixels is no pan.
  const ViewState after = State(view);
  view->ModeHand();
  Drag(view, {300, 300}, {304, 296}, Qt::LeftButton);
  EXPECT_EQ(view->Origin().X, after.origin.X);
  EXPECT_EQ(view->Origin().Y, after.origin.Y);
}

TEST_F(TMapViewInteractionTest, APanDragShowsTheImageMovedThenMovesTheOrigin) {
  ViewFixture f;
  TMapView* view = f.view;
  ASSERT_TRUE(Settle(view));
  const QImage still = Paint(view);
  const ViewState before = State(view);
  Press(view, {300, 300}, Qt::LeftButton);
  Move(view, {400, 350}, Qt::LeftButton);
  const QImage moving = Paint(view);
  vtest::SaveArtifact(moving, "map_view_pan_drag");
  int same = 0, checked = 0;
  for (int y = 0; y < 550; y += 7)
    for (int x = 0; x < 700; x += 7) {
      checked++;
      same += moving.pixel(x + 100, y + 50) == still.pixel(x, y);
    }
  EXPECT_EQ(same, checked);
  // Uncovered: grey.
  EXPECT_EQ(moving.pixel(50, 20) & 0xFFFFFF, QColor(Qt::gray).rgb() & 0xFFFFFF);
  Release(view, {400, 350}, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(view->Origin().X, before.origin.X - 100. * before.res);
  EXPECT_DOUBLE_EQ(view->Origin().Y, before.origin.Y + 50. * before.res);
}

TEST_F(TMapViewInteractionTest, AShiftDragSelectsWhatLiesWhollyInsideAndDrawsTheFrame) {
  ViewFixture f;
  TMapView* view = f.view;
  // Inside the frame (1000, 1200)-(1200, 1400) of the fixture's square; cut by it; a
  // point cloud meeting it; one wholly inside but not selectable.
  FakeVector inside(XGeoVectorPoly2D, {{500., 1000.}, {600., 1000.}, {600., 900.}, {500., 1000.}});
  FakeVector cut(XGeoVectorPoly2D, {{800., 1000.}, {1500., 1000.}, {1500., 900.}, {800., 1000.}});
  FakeVector cloud(XGeoVectorMPoint3D, {{1100., 950.}, {1600., 850.}});
  FakeVector locked(XGeoVectorLine2D, {{520., 980.}, {580., 920.}});
  locked.SetSelectable(false);
  f.data.Add("Couche", "Objets", {&inside, &cut, &cloud, &locked}, MakeRepres(0x0000FF, -1, 0, 1));
  ASSERT_TRUE(Settle(view));
  ASSERT_GE(view->DrawnObjects().size(), 4u);

  std::vector<XGeoVector*> selected;
  int lists = 0;
  QObject::connect(view, &TMapView::sgUpdateSelectionList, [&](std::vector<XGeoVector*>* list) {
    lists++;
    selected = *list;
  });
  // From pixel (50, 400) = ground (400, 1100) to (450, 550) = ground (1200, 800).
  Press(view, {50, 400}, Qt::LeftButton, Qt::ShiftModifier);
  Move(view, {450, 550}, Qt::LeftButton, Qt::ShiftModifier);
  const QImage framed = Paint(view);
  const QRgb dark = qRgb(40, 40, 40);
  // The four 6 x 6 corner squares, their outline 2 pixels wide.
  for (const QPoint& c : {QPoint(50, 400), QPoint(450, 550), QPoint(50, 550), QPoint(450, 400)}) {
    SCOPED_TRACE(testing::Message() << c.x() << "," << c.y());
    int ink = 0;
    for (int y = c.y() - 4; y <= c.y() + 3; y++)
      for (int x = c.x() - 4; x <= c.x() + 3; x++) ink += (framed.pixel(x, y) | 0xFF000000) == dark;
    EXPECT_GE(ink, 24);
  }
  int edge = 0;
  for (int x = 60; x < 440; x++) edge += (framed.pixel(x, 400) | 0xFF000000) == dark;
  EXPECT_GT(edge, 150);  // dashes
  EXPECT_LT(edge, 370);  // and dots, with gaps
  Release(view, {450, 550}, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(lists, 1);
  EXPECT_EQ(selected, (std::vector<XGeoVector*>{&inside, &cloud}));
  EXPECT_EQ(view->Selection(), nullptr);

  // The main window restores a frame through UpdateSelectionFrame.
  XFrame whole(0., 0., 4000., 3000.);
  view->UpdateSelectionFrame(&whole);
  EXPECT_EQ(lists, 2);
  EXPECT_EQ(selected.size(), 4u);  // the square too
  view->StopAndWait();
}

TEST_F(TMapViewInteractionTest, LeftPressesReportTheirPointAndAltSetsTheTarget) {
  ViewFixture f;
  TMapView* view = f.view;
  QSignalSpy clicks(view, &TMapView::sgClickPt);
  QSignalSpy targets(view, &TMapView::sgTarget);
  for (int mode : {1, 2, 3}) {
    if (mode == 2) view->ModeZoom();
    if (mode == 3) view->ModeSelect();
    Press(view, {10, 20}, Qt::LeftButton);
    Release(view, {10, 20}, Qt::LeftButton);
  }
  ASSERT_EQ(clicks.count(), 3);
  EXPECT_EQ(clicks.at(0).at(0).toDouble(), Ground(10, 20).X);
  EXPECT_EQ(clicks.at(0).at(1).toDouble(), Ground(10, 20).Y);
  EXPECT_EQ(targets.count(), 0);

  view->ModeZoom();
  // (The click in zoom mode above zoomed in.)
  const double res = view->Resolution();
  const XPt2D p = view->Pixel2Ground(100, 200);
  Press(view, {100, 200}, Qt::LeftButton, Qt::AltModifier);
  Release(view, {100, 200}, Qt::LeftButton, Qt::AltModifier);
  ASSERT_EQ(targets.count(), 1);
  EXPECT_EQ(targets.at(0).at(0).toDouble(), p.X);
  EXPECT_EQ(targets.at(0).at(1).toDouble(), p.Y);
  EXPECT_EQ(view->TargetPoint().X, p.X);
  EXPECT_EQ(view->TargetPoint().Y, p.Y);
  EXPECT_EQ(view->Resolution(), res);  // no zoom
  EXPECT_EQ(clicks.count(), 4);
}

TEST_F(TMapViewInteractionTest, TheWheelZoomsByNotches) {
  ViewFixture f;
  TMapView* view = f.view;
  EXPECT_TRUE(Wheel(view, {200, 150}, {0, -120}));
  EXPECT_NEAR(view->Resolution(), 2. * kRoot2, 1e-12);
  EXPECT_NEAR(view->Center().X, Ground(200, 150).X, 1e-9);
  EXPECT_NEAR(view->Center().Y, Ground(200, 150).Y, 1e-9);
  EXPECT_TRUE(Wheel(view, {400, 300}, {0, 120}));
  EXPECT_NEAR(view->Resolution(), 2., 1e-12);

  // Eight small steps make one notch.
  for (int i = 0; i < 7; i++) Wheel(view, {400, 300}, {0, 15});
  EXPECT_NEAR(view->Resolution(), 2., 1e-12);
  Wheel(view, {400, 300}, {0, 15});
  EXPECT_NEAR(view->Resolution(), 2. / kRoot2, 1e-12);

  // Sideways, or with a button held: nothing.
  const ViewState before = State(view);
  Wheel(view, {400, 300}, {120, 0});
  EXPECT_FALSE(Wheel(view, {400, 300}, {0, 120}, Qt::LeftButton));
  EXPECT_EQ(view->Resolution(), before.res);
  EXPECT_EQ(view->Origin().X, before.origin.X);
}

TEST_F(TMapViewInteractionTest, DigitKeysMoveByEightyPercent) {
  const struct {
    Qt::Key key;
    double dx, dy;  // ground move: 80 % of 800 x 600 pixels at resolution 2
  } cases[] = {{Qt::Key_1, -1280., -960.}, {Qt::Key_2, 0., -960.}, {Qt::Key_3, 1280., -960.},
               {Qt::Key_4, -1280., 0.},    {Qt::Key_5, 0., 0.},    {Qt::Key_6, 1280., 0.},
               {Qt::Key_7, -1280., 960.},  {Qt::Key_8, 0., 960.},  {Qt::Key_9, 1280., 960.}};
  ViewFixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const XPt2D before = f.view->Origin();
    QTest::keyClick(f.view, c.key, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(f.view->Origin().X - before.X, c.dx);
    EXPECT_DOUBLE_EQ(f.view->Origin().Y - before.Y, c.dy);
  }
}

TEST_F(TMapViewInteractionTest, EscapeStopsThePassAndTheNextPaintAsksAgain) {
  Latch latch;
  ViewFixture f(&latch);
  TMapView* view = f.view;
  ASSERT_TRUE(Settle(view));
  QSignalSpy delivered(&view->RenderThread(), &TRenderThread::renderedMap);
  ASSERT_TRUE(vtest::HoldPass(f, latch));
  ASSERT_TRUE(view->RenderRequested());
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_TRUE(XStopRequested.load());
  EXPECT_FALSE(view->RenderRequested());
  // The pass, let go, stops at its next object and delivers what it drew.
  latch.Open();
  ASSERT_TRUE(delivered.wait(3000) || delivered.count() > 0);
  const int requests = view->RenderThread().Requests();
  f.data.base.UpdateCount++;
  Paint(view);
  EXPECT_EQ(view->RenderThread().Requests(), requests + 1);
  EXPECT_FALSE(XStopRequested.load());  // every paint clears it
  ASSERT_TRUE(Settle(view));
}

TEST_F(TMapViewInteractionTest, RepeatedClicksCycleThroughOverlappingObjects) {
  ViewFixture f;
  TMapView* view = f.view;
  FakeVector a(XGeoVectorPoly2D, {{500., 1000.}, {700., 1000.}, {700., 800.}, {500., 1000.}});
  FakeVector b(XGeoVectorPoly2D, {{500., 1000.}, {700., 1000.}, {700., 800.}, {500., 1000.}});
  FakeVector c(XGeoVectorPoly2D, {{500., 1000.}, {700., 1000.}, {700., 800.}, {500., 1000.}});
  f.data.Add("Couche", "Premiers", {&a}, MakeRepres(0x0000FF, -1, 0, 1));
  f.data.Add("Couche", "Seconds", {&b, &c}, MakeRepres(0x00FF00, -1, 0, 1));
  ASSERT_TRUE(Settle(view));
  view->ModeSelect();
  QSignalSpy selections(view, &TMapView::sgUpdateSelection);
  // Ground (650, 960), inside the three triangles.
  const QPoint at(175, 470);
  std::vector<XGeoVector*> order;
  std::vector<QString> tips;
  for (int i = 0; i < 4; i++) {
    Press(view, at, Qt::LeftButton);
    Release(view, at, Qt::LeftButton);
    order.push_back(view->Selection());
    tips.push_back(QToolTip::text());
  }
  EXPECT_EQ(order[0] == &a || order[0] == &b || order[0] == &c, true);
  EXPECT_NE(order[0], order[1]);
  EXPECT_NE(order[1], order[2]);
  EXPECT_NE(order[0], order[2]);
  EXPECT_EQ(order[3], order[0]);
  for (size_t i = 0; i < 3; i++)
    EXPECT_EQ(tips[i], order[i] == &a ? QStringLiteral("Premiers") : QStringLiteral("Seconds"));
  EXPECT_EQ(selections.count(), 4);

  // On nothing: the selection is cleared, and told.
  Press(view, {700, 50}, Qt::LeftButton);
  Release(view, {700, 50}, Qt::LeftButton);
  EXPECT_EQ(view->Selection(), nullptr);
  ASSERT_EQ(selections.count(), 5);
  EXPECT_EQ(selections.last().at(0).value<XGeoVector*>(), nullptr);
  view->StopAndWait();
}

TEST_F(TMapViewInteractionTest, TheCoordinateTextAndItsCopy) {
  XGeoPref::ProjView = ProjLambert93;
  XGeoPref::ProjDefault = ProjLambert93;
  ViewFixture f;
  TMapView* view = f.view;
  f.data.base.Bounds = XFrame(600000., 6500000., 800000., 6700000.);
  view->CenterView(XPt2D(700000., 6600000.));
  QSignalSpy coords(view, &TMapView::sgUpdateCoord);
  Move(view, {400, 300}, Qt::NoButton);
  ASSERT_EQ(coords.count(), 1);
  EXPECT_EQ(coords.at(0).at(0).toString(), QStringLiteral("(700000.00 ; 6600000.00)"));
  QTest::keyClick(view, Qt::Key_C);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("(700000.00 ; 6600000.00)"));

  // A geographic display: six decimals, as PROJ converts the point.
  XGeoPref::ProjView = ProjRGF93;
  Move(view, {400, 300}, Qt::NoButton);
  const QString text = view->CoordText();
  if (vtest::HaveOracle("cs2cs")) {
    const auto geo = vtest::Cs2cs("EPSG:2154", "EPSG:4171", {{700000., 6600000.}});
    ASSERT_EQ(geo.size(), 1u);
    EXPECT_EQ(
        text,
        QStringLiteral("(%1 ; %2)").arg(geo[0].second, 0, 'f', 6).arg(geo[0].first, 0, 'f', 6));
  }
  EXPECT_EQ(text.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('.'), 1).size(), 6);

  // Over a terrain model: its height closes the text.
  XGeoPref::ProjView = ProjLambert93;
  FlatDtm dtm;
  dtm.SetVisible(true);
  XGeoClass* cls = f.data.base.AddClass("DTM", "MNT");
  cls->AddVector(&dtm);
  dtm.OwnerClass = cls;
  Move(view, {400, 300}, Qt::NoButton);
  EXPECT_EQ(view->CoordText(), QStringLiteral("(700000.00 ; 6600000.00 ; 123.45)"));
  view->StopAndWait();
}
