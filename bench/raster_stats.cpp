// The radiometry panel's "Calculer" on a large raster, against gdalinfo -stats on the same
// file (GDAL_PAM_ENABLED=NO, so that it keeps no statistics from one run to the next).
// Each side runs in a child process (ours: this program run again with --stats, which
// shows the raster in the panel and presses "Calculer"), timed whole; warm cache, median
// of three.
//
// Input from tools/make_tiff_bench.sh (mode "draw"): raster_draw.tif, a 16000 x 16000 RGB TIFF of
// 256 x 256 Deflate tiles without overviews.
// Usage: bench_raster_stats [folder]   (default /tmp/velmor_bench)
// Target: at least as fast as the peer (ratio <= 1.0).
#include <QApplication>
#include <QPushButton>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchProcess.h"
#include "TGammaDlg.h"
#include "TGeoRaster.h"

namespace {

// Our side: the statistics of the raster through the panel; the text must hold one line
// per band.
int PanelStats(const std::string& path) {
  int argc = 1;
  char name[] = "bench_raster_stats";
  char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  TGeoRaster raster;
  if (!raster.Open(path.c_str())) return 2;
  TGammaDlg panel;
  panel.Update(&raster);
  QPushButton* compute = panel.findChild<QPushButton*>("compute_stat");
  QTextEdit* text = panel.findChild<QTextEdit*>("statistics");
  if (compute == nullptr || text == nullptr) return 3;
  compute->pressed();
  const QString result = text->toPlainText();
  return result.count('\n') == 4 ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--stats") == 0) return PanelStats(argv[2]);
  const std::string folder = argc > 1 ? argv[1] : "/tmp/velmor_bench";
  const std::string path = folder + "/raster_draw.tif";
  if (!BenchFileExists(path)) {
    std::printf("missing %s (run tools/make_tiff_bench.sh)\n", path.c_str());
    return 1;
  }
  // Inherited by the children.
  setenv("GDAL_PAM_ENABLED", "NO", 1);
  std::printf(
      "raster_stats: the panel's statistics of a 16000 x 16000 RGB tiled TIFF against "
      "gdalinfo -stats, medians of three\n");
  BenchMeasure ours, peer;
  if (!BenchWarmMedians({BenchSelf(), "--stats", path}, {"gdalinfo", "-stats", path}, ours, peer,
                        3))
    return 1;
  std::printf("ours %7.3f s (%6.1f MB)  gdalinfo -stats %7.3f s (%6.1f MB)  ratio %.3f%s\n",
              ours.seconds, ours.peakKb / 1024., peer.seconds, peer.peakKb / 1024.,
              ours.seconds / peer.seconds,
              ours.seconds <= peer.seconds ? "" : "  (target <= 1.0 missed)");
  return 0;
}
