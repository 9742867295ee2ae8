// Shapefile import and on-demand reading against GDAL's ogrinfo, on 1,000,000 polygons
// of ten vertices (eleven points with the closing one) and three attributes (an
// integer, a text and a real), written once by ogr2ogr from a WKT CSV and kept in the
// work folder between runs.
//
// Two child processes are timed, warm cache (one untimed run each first), the median
// of three runs each:
//   - ours: this program with --ours: ImportShapefile, then LoadGeom, ReadAttributes
//     and Unload of every object, then the base is cleared;
//   - the peer: ogrinfo -al -q on the same file, its output to /dev/null.
// It prints both wall times, both peak memories (from wait4), the time ratio (peer /
// ours, target at least 2) and the memory ratio (ours / peer, target below 1), and the
// bytes each object keeps in memory while the source is open.
//
// Usage: bench_shapefile_read [work folder]   (default /tmp/velmor_bench_shapefile)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchVectorRead.h"
#include "BenchWktCsv.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XShapefile.h"
#include "XShapefileVector.h"

namespace {

constexpr int kObjects = 1000000;
constexpr int kVertices = 10;

// The measured work of our side, in the child process: 0 when every object loaded and
// read its attributes.
int Ours(const char* path) {
  XGeoBase base;
  return BenchReadEveryObject(base, ImportShapefile(&base, path), kObjects, 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) return Ours(argv[2]);

  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_shapefile";
  ::mkdir(dir.c_str(), 0700);
  const std::string shp = dir + "/polygons.shp";
  if (!BenchFileExists(shp) && !BenchWriteShapefilePolygons(dir, shp, kObjects, kVertices)) {
    std::fprintf(stderr, "cannot write the input with ogr2ogr\n");
    return 1;
  }
  const std::string self = BenchSelf();
  const std::vector<std::string> ours = {self, "--ours", shp};
  const std::vector<std::string> peer = {"ogrinfo", "-al", "-q", shp};
  BenchMeasure ma, mb;
  if (self.empty() || !BenchWarmMedians(ours, peer, ma, mb)) return 1;
  BenchPrintReadComparison(kObjects, kVertices, shp, ma, mb, 2, 1);
  std::printf(
      "peak bytes per object (ours): %.0f; each polygon object holds %zu bytes (frame, counts, row,\n"
      "  offset and the base fields) plus one list entry in its source and one in its class;\n"
      "  no coordinate or attribute stays in memory after Unload\n",
      ma.peakKb * 1024. / kObjects, sizeof(XShapefilePoly2D));
  return 0;
}
