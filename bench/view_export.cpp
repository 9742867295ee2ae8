// Exporting a frame of the view as an image file, against gdal_rasterize burning the
// same file into an image of the same size and frame.
//
// Input: 100,000 ten-vertex polygons, one per cell of a 1000 x 100 grid of 100 m, of
// radius 40 m, written once as a shapefile by ogr2ogr from the benchmarks' WKT CSV and
// kept in the work folder between runs. The frame is 100 km square at 10 m a pixel
// (10,000 x 10,000 pixels), the polygons across its middle bands.
//
// Two child processes are timed, warm cache (one untimed run each first), the median of
// three runs each:
//   - ours: this program with --ours: ImportShapefile, then ExportFrame of the frame as
//     an uncompressed 24-bit TIFF (format 10, colour mode 3: the drawn TIFF is the file);
//   - the peer: gdal_rasterize -ts 10000 10000 -ot Byte -burn 255 -burn 0 -burn 0 -te
//     <frame> of the file, an uncompressed three-band TIFF.
// It prints both times and peak memories, the ratio (ours / peer, target at most 1.0),
// our split between import and export, and whether our peak stays under 400 MB.
//
// Usage: bench_view_export [work folder]   (default /tmp/velmor_bench_view_export)
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchBurnClass.h"
#include "BenchProcess.h"
#include "BenchWktCsv.h"
#include "TViewExport.h"

namespace {

constexpr int kObjects = 100000;
constexpr int kVertices = 10;
constexpr double kCell = 100.0, kRadius = 40.0;
constexpr int kSide = 10000;          // pixels
constexpr double kResolution = 10.0;  // metres a pixel

// 100 km square: the grid's 100 km of columns, its 10 km of rows in the middle.
XFrame Frame() {
  const double xmin = 600000.0 - kCell / 2, ymid = 6000000.0 + 50 * kCell;
  const double side = kSide * kResolution;
  return XFrame(xmin, ymid - side / 2, xmin + side, ymid + side / 2);
}

// Our side, in the child: the import, then the export. Writes "import export" (seconds)
// to the result file; 0 on success.
int Ours(const char* path, const char* out, const char* result) {
  int argc = 1;
  char name[] = "bench_view_export";
  char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  XGeoBase base;
  QElapsedTimer clock;
  clock.start();
  // Filled in red: what gdal_rasterize burns.
  XGeoClass* cls = BenchBurnClass(base, path, 0xFF0000);
  const double import = clock.nsecsElapsed() * 1e-9;
  if (!cls || cls->Objects.size() != size_t(kObjects)) return 2;
  clock.restart();
  TViewExport exporter(&base, nullptr, nullptr, true);
  if (!exporter.ExportFrame(QString::fromLocal8Bit(out), Frame(), kResolution, 10, 3, 100, false))
    return 3;
  const double exported = clock.nsecsElapsed() * 1e-9;
  std::ofstream(result) << import << " " << exported << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--ours") == 0) return Ours(argv[2], argv[3], argv[4]);
  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_view_export";
  ::mkdir(dir.c_str(), 0700);
  const std::string shp = dir + "/polygons.shp", result = dir + "/ours.txt";
  if (!BenchFileExists(shp) &&
      !BenchWriteShapefilePolygons(dir, shp, kObjects, kVertices, kCell, kRadius)) {
    std::fprintf(stderr, "cannot write the input with ogr2ogr\n");
    return 1;
  }
  const std::string self = BenchSelf();
  const XFrame f = Frame();
  auto text = [](double v) {
    char b[64];
    std::snprintf(b, sizeof(b), "%.6f", v);
    return std::string(b);
  };
  const std::string side = std::to_string(kSide);
  const std::vector<std::string> ours = {self, "--ours", shp, dir + "/ours.tif", result};
  const std::vector<std::string> peer = {"gdal_rasterize",
                                         "-q",
                                         "-burn",
                                         "255",
                                         "-burn",
                                         "0",
                                         "-burn",
                                         "0",
                                         "-ot",
                                         "Byte",
                                         "-ts",
                                         side,
                                         side,
                                         "-te",
                                         text(f.Xmin),
                                         text(f.Ymin),
                                         text(f.Xmax),
                                         text(f.Ymax),
                                         "-co",
                                         "COMPRESS=NONE",
                                         shp,
                                         dir + "/peer.tif"};
  if (self.empty()) return 1;
  BenchMeasure a, b;
  // The peer refuses to write over its last output.
  std::remove((dir + "/peer.tif").c_str());
  std::vector<BenchMeasure> oursRuns, peerRuns;
  std::vector<double> imports, exports;
  for (int i = 0; i < 4; i++) {
    const BenchMeasure m = BenchRun(ours);
    double import = 0., exported = 0.;
    std::ifstream(result) >> import >> exported;
    std::remove((dir + "/peer.tif").c_str());
    const BenchMeasure p = BenchRun(peer);
    if (m.status != 0 || p.status != 0) {
      std::fprintf(stderr, "%s failed\n", m.status != 0 ? "our side" : "gdal_rasterize");
      return 1;
    }
    if (i == 0) continue;  // warming run
    oursRuns.push_back(m);
    peerRuns.push_back(p);
    imports.push_back(import);
    exports.push_back(exported);
  }
  a = BenchMedian(oursRuns);
  b = BenchMedian(peerRuns);
  size_t mid = 0;
  for (size_t i = 0; i < oursRuns.size(); i++)
    if (oursRuns[i].seconds == a.seconds) mid = i;
  std::printf("view_export: %d polygons of %d vertices, a %d x %d frame at %.0f m\n", kObjects,
              kVertices, kSide, kSide, kResolution);
  std::printf("ours (import + export): %7.3f s (%6.1f MB)   import %.3f s, export %.3f s\n",
              a.seconds, a.peakKb / 1024., imports[mid], exports[mid]);
  std::printf("gdal_rasterize:         %7.3f s (%6.1f MB)\n", b.seconds, b.peakKb / 1024.);
  std::printf("ratio ours / peer:      %7.3f%s\n", a.seconds / b.seconds,
              a.seconds <= b.seconds ? "" : "  (target <= 1.0 missed)");
  std::printf("our peak memory:        %7.1f MB%s\n", a.peakKb / 1024.,
              a.peakKb < 400 * 1024 ? "" : "  (target below 400 MB missed)");
  return 0;
}
