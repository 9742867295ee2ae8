// Shapefile class export against GDAL's ogr2ogr, on 1,000,000 polygons of ten
// vertices (eleven points with the closing one) and three attributes (an integer, a
// text and a real), written once by ogr2ogr from a WKT CSV and kept in the work folder
// between runs.
//
// Two child processes are timed, warm cache (one untimed run each first), the median
// of three runs each:
//   (a) ours: this program with --ours: ImportShapefile, then
//       XShapefileConverter::ConvertClass of the class into the output folder;
//   (b) the peer: ogr2ogr -f "ESRI Shapefile" of the same file into its own folder.
// It prints both wall times, both peak memories (from wait4) and the ratios (ours /
// peer, time target at most 1), then checks that ogrinfo -so gives both outputs the
// input's feature count and extent, and that reading ours puts nothing on stderr.
//
// Usage: bench_shapefile_export [work folder]   (default /tmp/velmor_bench_shapefile_export)
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchWktCsv.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XShapefile.h"
#include "XShapefileConverter.h"

namespace {

constexpr int kObjects = 1000000;
constexpr int kVertices = 10;

// The measured work of our side, in the child process: 0 when the class was read and
// written.
int Ours(const char* input, const char* folder) {
  XGeoBase base;
  XGeoClass* cls = ImportShapefile(&base, input);
  if (!cls || cls->Objects.size() != size_t(kObjects)) return 2;
  XShapefileConverter converter;
  return converter.ConvertClass(cls, folder) ? 0 : 3;
}

// The "Feature Count" and "Extent" lines of ogrinfo -so, and its standard error.
std::string Summary(const std::string& path, std::string& err) {
  std::string out;
  BenchRunCapture({"ogrinfo", "-so", "-al", path}, out, &err);
  std::string kept;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line =
        out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind("Feature Count:", 0) == 0 || line.rfind("Extent:", 0) == 0) kept += line + "\n";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--ours") == 0) return Ours(argv[2], argv[3]);

  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_shapefile_export";
  ::mkdir(dir.c_str(), 0700);
  const std::string shp = dir + "/polygons.shp";
  if (!BenchFileExists(shp) && !BenchWriteShapefilePolygons(dir, shp, kObjects, kVertices)) {
    std::fprintf(stderr, "cannot write the input with ogr2ogr\n");
    return 1;
  }
  const std::string oursDir = dir + "/ours", peerDir = dir + "/peer";
  ::mkdir(oursDir.c_str(), 0700);
  ::mkdir(peerDir.c_str(), 0700);
  const std::string self = BenchSelf();
  const std::vector<std::string> ours = {self, "--ours", shp, oursDir};
  const std::vector<std::string> peer = {
      "ogr2ogr", "-overwrite", "-f", "ESRI Shapefile", peerDir + "/polygons.shp", shp};
  BenchMeasure a, b;
  if (self.empty() || !BenchWarmMedians(ours, peer, a, b)) return 1;

  struct stat st;
  if (stat(shp.c_str(), &st) != 0) st.st_size = 0;
  std::printf("input: %d polygons of %d vertices, three attributes; polygons.shp of %.1f MB\n",
              kObjects, kVertices, double(st.st_size) / 1e6);
  std::printf("(a) ours (import, ConvertClass):   %7.3f s  peak %7.1f MB\n", a.seconds,
              a.peakKb / 1024.);
  std::printf("(b) ogr2ogr -f \"ESRI Shapefile\":   %7.3f s  peak %7.1f MB\n", b.seconds,
              b.peakKb / 1024.);
  std::printf("time ratio (ours / ogr2ogr, target <= 1):   %.2f\n", a.seconds / b.seconds);
  std::printf("memory ratio (ours / ogr2ogr):              %.2f\n",
              double(a.peakKb) / double(b.peakKb));

  std::string inErr, oursErr, peerErr;
  const std::string in = Summary(shp, inErr);
  const std::string mine = Summary(oursDir + "/polygons.shp", oursErr);
  const std::string theirs = Summary(peerDir + "/polygons.shp", peerErr);
  std::string readErr;
  std::string ignored;
  BenchRunCapture({"ogrinfo", "-al", "-q", oursDir + "/polygons.shp"}, ignored, &readErr, false);
  const bool same = !in.empty() && mine == in && theirs == in;
  std::printf("ogrinfo -so of both outputs: %s\n%s",
              same ? "same count and extent as the input" : "DIFFERENT", mine.c_str());
  std::printf("ogrinfo -al of ours on stderr: %s\n",
              (oursErr + readErr).empty() ? "nothing" : (oursErr + readErr).c_str());
  return same && (oursErr + readErr).empty() ? 0 : 1;
}
