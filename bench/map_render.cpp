// Rendering a large vector class in the map view's render thread, against
// gdal_rasterize burning the same file into an image of the same size and frame.
//
// Input: 1,000,000 ten-vertex polygons, one per cell of a 1000 x 1000 grid of 100 m,
// of radius 90 m (each about two pixels wide at the full extent, so each loads its
// geometry), written once as a shapefile by ogr2ogr from a WKT CSV and kept in the
// work folder between runs; the class gets a filled representation.
//
// Two child processes are timed, warm cache (one untimed run each first), the median of
// three runs each:
//   - ours: this program with --ours: ImportShapefile, then one full-extent pass into
//     1920 x 1080, from TRenderThread::Render to renderedMap, while a 10 ms timer of the
//     GUI thread keeps ticking (its longest gap is recorded);
//   - the peer: gdal_rasterize -burn 255 -ot Byte -ts 1920 1080 -te <frame> of the file.
// It prints both times, the ratio (ours / peer, target at most 1.0), our split between
// import and pass, and the longest gap of the GUI timer (target below 50 ms).
//
// Usage: bench_map_render [work folder]   (default /tmp/velmor_bench_map)
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchBurnClass.h"
#include "BenchProcess.h"
#include "BenchWktCsv.h"
#include "TRenderThread.h"
#include "XGeoBase.h"
#include "XGeoClass.h"

namespace {

constexpr int kObjects = 1000000;
constexpr int kVertices = 10;
constexpr double kCell = 100.0, kRadius = 90.0;
constexpr int kWidth = 1920, kHeight = 1080;

// The full-extent frame of the grid in a 1920 x 1080 image, and its resolution.
XFrame FullExtent(double* resolution) {
  const double xmin = 600000.0 - kCell, ymin = 6000000.0 - kCell;
  const double xmax = 600000.0 + 1000 * kCell, ymax = 6000000.0 + 1000 * kCell;
  const double res = std::max((xmax - xmin) / kWidth, (ymax - ymin) / kHeight);
  const double cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
  *resolution = res;
  return XFrame(cx - res * kWidth / 2, cy - res * kHeight / 2, cx + res * kWidth / 2,
                cy + res * kHeight / 2);
}

// Our side, in the child: the import, then one pass with the GUI timer ticking. Writes
// "import pass gap" (seconds) to the result file; 0 on success.
int Ours(const char* path, const char* result) {
  int argc = 1;
  char name[] = "bench_map_render";
  char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  XGeoBase base;
  QElapsedTimer clock;
  clock.start();
  // Filled, without an outline: what gdal_rasterize burns.
  XGeoClass* cls = BenchBurnClass(base, path, 0x3070B0);
  const double import = clock.nsecsElapsed() * 1e-9;
  if (!cls || cls->Objects.size() != size_t(kObjects)) return 2;

  double resolution = 0.;
  const XFrame frame = FullExtent(&resolution);
  TDrawnObjects drawn;
  TRenderThread thread;
  QObject::connect(&thread, &TRenderThread::renderedMap, &app,
                   [&](QImage, double, QRect, int, XFrame) { app.quit(); });
  qint64 last = 0, gap = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    gap = std::max(gap, now - last);
    last = now;
  });
  timer.start(10);
  clock.restart();
  last = 0;
  thread.Render(&base, &drawn, frame, resolution, 0, 0, kWidth - 1, kHeight - 1);
  app.exec();
  const double pass = clock.nsecsElapsed() * 1e-9;
  std::ofstream(result) << import << " " << pass << " " << gap * 1e-9 << "\n";
  return drawn.Objects.size() == size_t(kObjects) ? 0 : 3;
}

struct Split {
  double import = 0., pass = 0., gap = 0.;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--ours") == 0) return Ours(argv[2], argv[3]);
  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_map";
  ::mkdir(dir.c_str(), 0700);
  const std::string shp = dir + "/polygons.shp", result = dir + "/ours.txt";
  if (!BenchFileExists(shp) &&
      !BenchWriteShapefilePolygons(dir, shp, kObjects, kVertices, kCell, kRadius)) {
    std::fprintf(stderr, "cannot write the input with ogr2ogr\n");
    return 1;
  }
  const std::string self = BenchSelf();
  double res = 0.;
  const XFrame f = FullExtent(&res);
  auto text = [](double v) {
    char b[64];
    std::snprintf(b, sizeof(b), "%.6f", v);
    return std::string(b);
  };
  const std::vector<std::string> ours = {self, "--ours", shp, result};
  const std::vector<std::string> peer = {
      "gdal_rasterize", "-q",         "-burn",          "255",        "-ot",
      "Byte",           "-ts",        "1920",           "1080",       "-te",
      text(f.Xmin),     text(f.Ymin), text(f.Xmax),     text(f.Ymax), "-co",
      "COMPRESS=NONE",  shp,          dir + "/peer.tif"};
  // Warm both, then three runs each in turn; our split is read after each of our runs.
  if (self.empty() || BenchRun(ours).status != 0 || BenchRun(peer).status != 0) {
    std::fprintf(stderr, "a side failed\n");
    return 1;
  }
  std::vector<BenchMeasure> a, b;
  std::vector<Split> splits;
  for (int i = 0; i < 3; i++) {
    a.push_back(BenchRun(ours));
    Split s;
    std::ifstream(result) >> s.import >> s.pass >> s.gap;
    splits.push_back(s);
    b.push_back(BenchRun(peer));
  }
  std::vector<size_t> order = {0, 1, 2};
  std::sort(order.begin(), order.end(),
            [&](size_t i, size_t j) { return a[i].seconds < a[j].seconds; });
  const BenchMeasure ma = a[order[1]], mb = BenchMedian(b);
  const Split& s = splits[order[1]];
  double longest = 0.;
  for (const Split& x : splits) longest = std::max(longest, x.gap);
  std::printf("map_render: %d polygons of %d vertices, one full-extent pass into %d x %d\n",
              kObjects, kVertices, kWidth, kHeight);
  std::printf("ours (import + pass):  %7.3f s (%6.1f MB)   import %.3f s, pass %.3f s\n",
              ma.seconds, ma.peakKb / 1024., s.import, s.pass);
  std::printf("gdal_rasterize:        %7.3f s (%6.1f MB)\n", mb.seconds, mb.peakKb / 1024.);
  std::printf("ratio ours / peer:     %7.3f%s\n", ma.seconds / mb.seconds,
              ma.seconds <= mb.seconds ? "" : "  (target <= 1.0 missed)");
  std::printf("longest GUI timer gap during the pass: %.1f ms%s\n", longest * 1e3,
              longest < 0.05 ? "" : "  (target below 50 ms missed)");
  return 0;
}
