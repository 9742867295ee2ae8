// The resampling of a tile mosaic into a 1920 x 1080 Lambert 93 view, as the portal's
// WMTS layer and the XYZ layer do it at each drawing (TTileResample through the
// interpolating geodetic transform, Catmull-Rom cubic), against python3-gdal's
// gdal.Warp of the same mosaic, in process, cubic, one thread, the same input and
// output frames. Both sides resample five times; each prints the median of its own
// runs, timed around the resampling alone (the mosaic already in memory).
// Usage: bench_tile_reproject [folder]   (default /tmp/velmor_bench)
// Target: at least as fast as the peer (ratio <= 1.0).
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TTileResample.h"
#include "XFrame.h"
#include "XGeoPref.h"
#include "XTransfo.h"
#include "XWebMercator.h"

namespace {

constexpr int kViewW = 1920, kViewH = 1080;
constexpr double kPixel = 10.;  // metres a pixel of the view and of the mosaic
const XFrame kView(652000. - kViewW * kPixel / 2, 6862000. - kViewH * kPixel / 2,
                   652000. + kViewW * kPixel / 2, 6862000. + kViewH * kPixel / 2);

// The smooth mosaic of the view's Web Mercator frame, at the view's pixel size.
QImage Mosaic(const XFrame& m) {
  const int w = int(std::lround(m.Width() / kPixel)), h = int(std::lround(m.Height() / kPixel));
  QImage image(w, h, QImage::Format_ARGB32);
  const double k = 2. * 3.14159265358979323846;
  for (int j = 0; j < h; j++) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(j));
    const double y = m.Ymax - (j + 0.5) * kPixel;
    for (int i = 0; i < w; i++) {
      const double x = m.Xmin + (i + 0.5) * kPixel;
      line[i] = qRgb(int(127.5 + 127. * std::sin(k * x / 6100.)),
                     int(127.5 + 127. * std::cos(k * y / 5300.)),
                     int(127.5 + 127. * std::sin(k * (x + y) / 8700.)));
    }
  }
  return image;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The peer's script: the PNG mosaic put on its frame in memory, then five warps.
std::string WritePeer(const std::string& folder, const XFrame& m, int w, int h) {
  const std::string script = folder + "/tile_reproject.py";
  std::ofstream py(script);
  py.precision(17);
  py << "import sys, time\nfrom osgeo import gdal\ngdal.UseExceptions()\n"
        "src = gdal.Translate('', gdal.Open(sys.argv[1]), format='MEM', outputSRS='EPSG:3857',\n"
        "                     outputBounds=["
     << m.Xmin << ", " << m.Ymax << ", " << m.Xmin + w * kPixel << ", " << m.Ymax - h * kPixel
     << "])\ntimes = []\nfor i in range(5):\n"
        "    t = time.perf_counter()\n"
        "    out = gdal.Warp('', src, format='MEM', srcSRS='EPSG:3857', dstSRS='EPSG:2154',\n"
        "                    outputBounds=["
     << kView.Xmin << ", " << kView.Ymin << ", " << kView.Xmax << ", " << kView.Ymax
     << "], width=" << kViewW << ", height=" << kViewH
     << ",\n                    resampleAlg='cubic', multithread=False,\n"
        "                    warpOptions=['NUM_THREADS=1'])\n"
        "    times.append(time.perf_counter() - t)\n"
        "    out = None\n"
        "times.sort()\nprint(times[2])\n";
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp/velmor_bench";
  std::system(("mkdir -p '" + folder + "'").c_str());
  int qargc = 1;
  char name[] = "bench_tile_reproject";
  char* qargv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(qargc, qargv);

  XWebMercator converter;
  if (!converter.SetProjection(ProjLambert93, ProjWebMercator)) return 2;
  const XFrame m = TTileResample::MercatorFrame(converter, kView);
  const QImage mosaic = Mosaic(m);
  const std::string png = folder + "/tile_reproject.png";
  if (!mosaic.save(QString::fromStdString(png))) return 3;

  std::vector<double> ours;
  QImage out;
  for (int run = 0; run < 5; run++) {
    const auto t0 = std::chrono::steady_clock::now();
    XTransfoGeodInterpol transfo;
    if (!TTileResample::Prepare(transfo, converter, m, kView, kPixel)) return 4;
    out = TTileResample::Resample(mosaic, transfo);
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  if (out.size() != QSize(kViewW, kViewH)) return 5;

  const std::string script = WritePeer(folder, m, mosaic.width(), mosaic.height());
  const std::string answer = folder + "/tile_reproject.txt";
  const int status =
      std::system(("/usr/bin/python3 '" + script + "' '" + png + "' > '" + answer + "'").c_str());
  std::ifstream in(answer);
  double peer = 0.;
  if (status != 0 || !(in >> peer) || !(peer > 0.)) {
    std::printf("tile_reproject: the python3-gdal peer failed\n");
    return 1;
  }
  const double mine = Median(ours);
  std::printf(
      "tile_reproject: %d x %d mosaic into a %d x %d Lambert 93 view, cubic, one thread, "
      "medians of five\n  ours %.4f s  gdal.Warp %.4f s  ratio %.3f%s\n",
      mosaic.width(), mosaic.height(), kViewW, kViewH, mine, peer, mine / peer,
      mine <= peer ? "" : "  (target <= 1.0 missed)");
  return 0;
}
