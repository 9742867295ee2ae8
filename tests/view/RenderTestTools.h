// Helpers of the render-thread and map-view tests: a latch that holds the render pass
// inside an object's geometry load until the test opens it, objects that wait on it,
// a raster class stand-in that paints a gradient, and a receiver of rendered images in
// the GUI thread.
#pragma once

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRect>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "TDeviceContext.h"
#include "TGeoRaster.h"
#include "TRenderThread.h"
#include "ViewFakes.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"

namespace vtest {

// Milliseconds a test waits for a drawing to arrive. A pass of these small scenes takes
// milliseconds, but under the sanitizers on a loaded machine it can take seconds; the
// waits end as soon as the image is there.
constexpr int kDrawWait = 10000;

class Latch {
 public:
  // Holds every loader until Open (or, so that no test hangs, 10 s).
  void Hold() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_nEntered++;
    m_Entered.notify_all();
    m_Open.wait_for(lock, std::chrono::seconds(10), [this] { return m_bOpen; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bOpen = true;
    m_Open.notify_all();
  }
  void Close() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bOpen = false;
  }
  // Waits until `count` loaders have come (a pass is inside the latch); false after 5 s.
  bool WaitEntered(int count) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Entered.wait_for(lock, std::chrono::seconds(5), [&] { return m_nEntered >= count; });
  }
  int Entered() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nEntered;
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Open, m_Entered;
  bool m_bOpen = true;
  int m_nEntered = 0;
};

// A vector whose geometry load waits on the latch.
class LatchedVector : public FakeVector {
 public:
  LatchedVector(Latch* latch, int type, const std::vector<XPt2D>& points)
      : FakeVector(type, points), m_Latch(latch) {}
  bool LoadGeom2D() override {
    if (m_Latch) m_Latch->Hold();
    return FakeVector::LoadGeom();
  }

 private:
  Latch* m_Latch;
};

// A class "couche"/"points" of a source "points" added to the base: first a point whose
// load waits on the latch, then count plain points on a 2 x 2.5 grid, so that a pass
// stays inside the class while the test acts.
inline XGeoClass* AddLatchedPoints(XGeoBase& base, Latch* latch, int count = 200000) {
  auto* map = new XGeoMap("points");
  map->AddObject(new LatchedVector(latch, XGeoVectorPoint2D, {XPt2D(500., 500.)}));
  for (int i = 0; i < count; i++) {
    const double x = (i % 500) * 2., y = (i / 500) * 2.5;
    map->AddObject(new FakeVector(XGeoVectorPoint2D, {XPt2D(x, y)}));
  }
  XGeoClass* cls = base.AddClass("couche", "points");
  map->JoinClass(cls);
  base.AddMap(map);
  base.SortClass();
  return cls;
}

// A raster layer without a file: it paints a horizontal gradient over its frame.
class GradientRaster : public TGeoRaster {
 public:
  explicit GradientRaster(const XFrame& frame) { Bounds = frame; }
  bool OpenImage() override { return true; }
  bool Draw(TDeviceContext* dc, const XFrame& view, double k) override {
    const int x0 = int((Bounds.Xmin - view.Xmin) * k), x1 = int((Bounds.Xmax - view.Xmin) * k);
    const int y0 = int((view.Ymax - Bounds.Ymax) * k), y1 = int((view.Ymax - Bounds.Ymin) * k);
    for (int x = x0; x < x1; x++)
      dc->Painter->fillRect(QRect(x, y0, 1, y1 - y0), QColor(40 + (x * 3) % 160, 90, 140));
    return true;
  }
};

// The images delivered by a render thread, received in the GUI thread.
struct Deliveries : QObject {
  explicit Deliveries(TRenderThread* thread) {
    connect(thread, &TRenderThread::renderedMap, this,
            [this](QImage image, double, QRect rect, int counter, XFrame) {
              images.push_back(image);
              rects.push_back(rect);
              counters.push_back(counter);
            });
  }
  std::vector<QImage> images;
  std::vector<QRect> rects;
  std::vector<int> counters;
};

// A data base of classes that the test fills; the objects stay the test's.
struct TestBase {
  XGeoBase base;
  XGeoClass* Add(const std::string& layer, const std::string& name,
                 const std::vector<XGeoVector*>& objects, const XGeoRepres& style) {
    XGeoClass* cls = base.AddClass(layer, name);
    cls->ClassRepres = style;
    for (XGeoVector* obj : objects) {
      cls->AddVector(obj);
      obj->OwnerClass = cls;
    }
    base.Bounds.Union(cls->Frame());
    base.SortClass();
    return cls;
  }
};

}  // namespace vtest
