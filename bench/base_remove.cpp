// Removal of a source from the data base. A source of n point objects spread over 10
// classes is built the way the readers build it, then removed with RemoveMap, or the
// whole base is emptied with Clear. Removal must stay linear: the run of 1,000,000
// objects is compared with the run of 100,000 (ratio 10 when linear, about 100 when
// each object is erased from its class one at a time), and must take under 1 s; both
// RemoveMap and Clear are held to this.
// A third measure removes a source whose classes also list the objects of a second
// source, interleaved, which the removal must keep in order.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XGeoPoint.h"

namespace {

constexpr int kClasses = 10;

// Builds n objects per source, as a reader does: class, class list, source. With two
// sources the objects go to them in turns of 1000, so that each class lists both.
void Fill(XGeoBase& base, const std::vector<XGeoMap*>& maps, size_t n) {
  const size_t total = n * maps.size();
  for (size_t i = 0; i < total; ++i) {
    XGeoPoint2D* p = new XGeoPoint2D;
    const double x = 600000.0 + static_cast<double>(i % 1000);
    const double y = 6800000.0 + static_cast<double>(i / 1000);
    p->Bounds = XFrame(x, y, x, y);
    XGeoClass* cls = base.AddClass("Bench", "Classe " + std::to_string(i % kClasses));
    p->OwnerClass = cls;
    cls->AddVector(p);
    maps[(i / 1000) % maps.size()]->AddObject(p);
  }
  for (XGeoMap* map : maps) base.AddMap(map);
}

template <class F>
double Seconds(F f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

enum class Mode { Remove, Clear, RemoveShared };

// Best of three runs, each on a freshly built base.
double Measure(Mode mode, size_t n) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    XGeoBase base;
    XGeoMap* map = new XGeoMap("bench");
    std::vector<XGeoMap*> maps = {map};
    if (mode == Mode::RemoveShared) maps.push_back(new XGeoMap("other"));
    Fill(base, maps, n);
    base.SortClass();
    base.UpdateFrame();
    const double t = Seconds([&] {
      if (mode == Mode::Clear)
        base.Clear();
      else
        base.RemoveMap(map);
    });
    best = std::min(best, t);
  }
  return best;
}

}  // namespace

int main() {
  const struct {
    Mode mode;
    const char* label;
  } modes[] = {{Mode::Remove, "RemoveMap"},
               {Mode::Clear, "Clear"},
               {Mode::RemoveShared, "RemoveMap, classes shared with a second source"}};
  bool ok = true;
  for (const auto& m : modes) {
    const double small = Measure(m.mode, 100000);
    const double large = Measure(m.mode, 1000000);
    const double ratio = large / small;
    std::printf("%-48s 100,000: %8.4f s   1,000,000: %8.4f s   ratio %5.1f\n", m.label, small,
                large, ratio);
    if (ratio > 15.0 || large >= 1.0) ok = false;
  }
  std::printf("target: ratio at most 15 and under 1 s for 1,000,000 objects: %s\n",
              ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}
