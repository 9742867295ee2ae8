// Drawing a large raster layer into a 1920 x 1080 view, against python3-gdal reading
// the same windows into 1920 x 1080 buffers with nearest resampling. Each side runs
// in a child process (ours: this program run again with --draw), timed whole.
//
// Input from tools/make_tiff_bench.sh: raster_draw.tif, a 16000 x 16000 RGB TIFF of
// 256 x 256 Deflate tiles without overviews.
// Usage: bench_raster_draw [folder]   (default /tmp/velmor_bench)
//
// Two scenes: the full width of the image (one view of 16000 x 9000 pixels, read at
// factor 8), and twenty views at full resolution. Target: at least as fast as the
// peer (ratio <= 1.0).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "TDeviceContext.h"
#include "TGeoRaster.h"
#include "XAppPref.h"

namespace {

constexpr int kViewW = 1920, kViewH = 1080;
constexpr uint32_t kSize = 16000;

struct Window {
  uint32_t x, y, w, h;
};

// The windows of a scene, in image pixels.
std::vector<Window> Scene(const std::string& name) {
  if (name == "full") return {{0, (kSize - 9000) / 2, kSize, 9000}};
  std::vector<Window> windows;
  for (uint32_t i = 0; i < 20; i++)
    windows.push_back(
        {(i * 2731u) % (kSize - kViewW), (i * 4177u) % (kSize - kViewH), kViewW, kViewH});
  return windows;
}

// Our side: opens the raster and draws each window of the scene into a view image.
int DrawScene(const std::string& path, const std::string& scene) {
  int argc = 1;
  char name[] = "bench_raster_draw";
  char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  XAppPref::SmoothZoom = false;  // nearest, as the peer
  TGeoRaster raster;
  if (!raster.Open(path.c_str())) return 2;
  // Ground units are image pixels: Xmin 0, Ymax the height (or the file's georeference).
  const XFrame frame = raster.Frame();
  const double s = raster.PixelSize();
  QImage image(kViewW, kViewH, QImage::Format_RGB32);
  for (const Window& w : Scene(scene)) {
    image.fill(Qt::white);
    QPainter painter(&image);
    TDeviceContext dc(&painter);
    const XFrame view(frame.Xmin + w.x * s, frame.Ymax - (w.y + w.h) * s,
                      frame.Xmin + (w.x + w.w) * s, frame.Ymax - w.y * s);
    if (!raster.Draw(&dc, view, double(kViewW) / (w.w * s))) return 3;
  }
  return 0;
}

// The peer's script: the same windows read into 1920 x 1080 RGB buffers.
std::string WritePeer(const std::string& folder, const std::string& scene) {
  const std::string script = folder + "/raster_draw_" + scene + ".py";
  std::ofstream py(script);
  py << "import sys\nfrom osgeo import gdal\ngdal.UseExceptions()\n"
        "ds = gdal.Open(sys.argv[1])\nwindows = [";
  for (const Window& w : Scene(scene))
    py << "(" << w.x << "," << w.y << "," << w.w << "," << w.h << "),";
  py << "]\nfor x, y, w, h in windows:\n"
        "    ds.ReadRaster(x, y, w, h, buf_xsize=1920, buf_ysize=1080, band_list=[1, 2, 3],\n"
        "                  buf_pixel_space=3, buf_line_space=5760, buf_band_space=1,\n"
        "                  resample_alg=gdal.GRIORA_NearestNeighbour)\n";
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--draw") == 0) return DrawScene(argv[2], argv[3]);
  const std::string folder = argc > 1 ? argv[1] : "/tmp/velmor_bench";
  const std::string path = folder + "/raster_draw.tif";
  if (!BenchFileExists(path)) {
    std::printf("missing %s (run tools/make_tiff_bench.sh)\n", path.c_str());
    return 1;
  }
  const std::string self = BenchSelf();
  std::printf(
      "raster_draw: TGeoRaster::Draw into %d x %d against python3-gdal ReadRaster, "
      "medians of five\n",
      kViewW, kViewH);
  bool ok = true;
  for (const char* scene : {"full", "fullres"}) {
    BenchMeasure ours, peer;
    if (!BenchWarmMedians({self, "--draw", path, scene},
                          {"/usr/bin/python3", WritePeer(folder, scene), path}, ours, peer, 5)) {
      ok = false;
      continue;
    }
    const char* label = std::strcmp(scene, "full") == 0 ? "full width, factor 8      "
                                                        : "20 views at full resolution";
    std::printf("%s  ours %7.3f s (%6.1f MB)  python3-gdal %7.3f s (%6.1f MB)  ratio %.3f%s\n",
                label, ours.seconds, ours.peakKb / 1024., peer.seconds, peer.peakKb / 1024.,
                ours.seconds / peer.seconds,
                ours.seconds <= peer.seconds ? "" : "  (target <= 1.0 missed)");
  }
  return ok ? 0 : 1;
}
