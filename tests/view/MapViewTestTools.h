// The map view of the view tests: 800 x 600 in its scroll area over a data base
// holding one filled square, at resolution 2, and the helpers that paint it and wait
// for its images.
#pragma once

#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include <memory>

#include "RenderTestTools.h"
#include "TMapView.h"
#include "ViewTestTools.h"
#include "XAppPref.h"
#include "XGeoPref.h"

namespace vtest {

// A view of 800 x 600 in a scroll area over a data base holding one filled square.
struct ViewFixture {
  explicit ViewFixture(Latch* latch = nullptr) {
    square = std::make_unique<LatchedVector>(
        latch, XGeoVectorPoly2D,
        std::vector<XPt2D>{
            {1000., 1400.}, {1200., 1400.}, {1200., 1200.}, {1000., 1200.}, {1000., 1400.}});
    cls = data.Add("Couche", "Carre", {square.get()}, MakeRepres(0x000000, 0xFF8000, 0, 1));
    data.base.Bounds = XFrame(0., 0., 4000., 3000.);
    area.resize(800, 600);
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view = new TMapView;
    area.setWidget(view);
    view->SetScrollArea(&area);
    view->SetGeoBase(&data.base);
    area.show();
    view->FitViewport();
    view->ZoomResol(2.);
    view->CenterView(XPt2D(1100., 1300.));
    // The resize shows the old image until its timer ends: end it now.
    view->resizeDone();
  }
  TestBase data;
  std::unique_ptr<LatchedVector> square;
  XGeoClass* cls = nullptr;
  QScrollArea area;
  TMapView* view = nullptr;  // the scroll area's
};

// Restores the preferences that the view tests change.
struct PrefGuard {
  uint32_t background = XAppPref::BackgroundColor;
  int proj = XGeoPref::ProjDefault;
  int projView = XGeoPref::ProjView;
  ~PrefGuard() {
    XAppPref::BackgroundColor = background;
    XGeoPref::ProjDefault = proj;
    XGeoPref::ProjView = projView;
  }
};

// Paints the view now (on the offscreen platform a repaint may find nothing exposed).
inline QImage Paint(TMapView* view) { return view->grab().toImage(); }

// Waits until the view shows an image for its present state: a paint asks for none.
inline bool Settle(TMapView* view, int ms = kDrawWait) {
  return QTest::qWaitFor(
      [&] {
        const int before = view->RenderThread().Requests();
        Paint(view);
        return view->RenderThread().Requests() == before && !view->RenderRequested();
      },
      ms);
}

// Starts a pass (the data changed) that the latch holds inside the square's load; true
// once the pass is there.
inline bool HoldPass(ViewFixture& f, Latch& latch) {
  latch.Close();
  const int entered = latch.Entered();
  f.data.base.UpdateCount++;
  Paint(f.view);
  return latch.WaitEntered(entered + 1);
}

// Hand-built mouse events: the toolkit's test moves carry neither buttons nor
// modifiers.
inline void Mouse(TMapView* view, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                  Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  QMouseEvent event(type, QPointF(pos), view->mapToGlobal(QPointF(pos)), button, buttons,
                    modifiers);
  QCoreApplication::sendEvent(view, &event);
}
inline void Press(TMapView* v, QPoint p, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers m = Qt::NoModifier) {
  Mouse(v, QEvent::MouseButtonPress, p, b, b, m);
}
inline void Move(TMapView* v, QPoint p, Qt::MouseButtons b = Qt::NoButton,
                 Qt::KeyboardModifiers m = Qt::NoModifier) {
  Mouse(v, QEvent::MouseMove, p, Qt::NoButton, b, m);
}
inline void Release(TMapView* v, QPoint p, Qt::MouseButton b = Qt::LeftButton,
                    Qt::KeyboardModifiers m = Qt::NoModifier) {
  Mouse(v, QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
}

// A new annotation of the kind, points and text.
inline XAnnotation* MakeAnnotation(uint32_t kind, const std::vector<XPt2D>& points,
                                   const std::string& text = {}) {
  auto* a = new XAnnotation;
  a->SetType(kind);
  for (const XPt2D& p : points) a->AddPt(p.X, p.Y);
  a->SetText(text);
  return a;
}

// Longitude and latitude of a point of the data projection.
inline XPt2D Degrees(const XPt2D& p) {
  double lon = 0., lat = 0.;
  XGeoPref().Convert(XGeoPref::ProjDefault, ProjRGF93, p.X, p.Y, &lon, &lat);
  return XPt2D(lon, lat);
}

}  // namespace vtest
