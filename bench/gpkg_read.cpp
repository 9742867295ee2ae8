// GeoPackage import and on-demand reading against GDAL's ogrinfo, on 1,000,000
// polygons of ten vertices (eleven points with the closing one) and three attributes,
// written once by ogr2ogr from the benchmarks' WKT CSV and kept in the work folder
// between runs.
//
// Child processes are timed, warm cache (one untimed run each first), the median of
// three runs each:
//   (a)  ours: ImportGpkg, then LoadGeom2D and Unload of every object;
//   (a') ours: the same with ReadAttributes of every object;
//   (b)  the peer: ogrinfo -al -q on the same file, its output to /dev/null;
// and, for information, ImportGpkg alone. It prints the times, the peak memories (from
// wait4) and the ratios; the target is (a) at least as fast as (b).
//
// Usage: bench_gpkg_read [work folder]   (default /tmp/velmor_bench_gpkg)
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchWktCsv.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoVector.h"
#include "XGpkgMap.h"

namespace {

constexpr int kObjects = 1000000;
constexpr int kVertices = 10;

bool MakeInput(const std::string& dir, const std::string& gpkg) {
  const std::string csv = dir + "/polygons.csv", csvt = dir + "/polygons.csvt";
  if (!BenchWriteWktPolygons(csv, csvt, kObjects, kVertices)) return false;
  std::printf("writing the %d polygons with ogr2ogr...\n", kObjects);
  std::fflush(stdout);
  BenchMeasure m =
      BenchRun({"ogr2ogr", "-f", "GPKG", "-a_srs", "EPSG:2154", gpkg, dir + "/polygons.csv", "-nln",
                "polygons", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-nlt",
                "POLYGON"});
  std::remove(csv.c_str());
  std::remove(csvt.c_str());
  return m.status == 0 && BenchFileExists(gpkg);
}

// Our side, in the child process: 0 when every object loaded (and read its three
// attributes when asked).
int Ours(const char* mode, const char* path) {
  const bool load = std::strcmp(mode, "--import") != 0;
  const bool attributes = std::strcmp(mode, "--attributes") == 0;
  XGeoBase base;
  if (!ImportGpkg(&base, path, nullptr)) return 2;
  XGeoClass* cls = base.FindClass("polygons", "polygons");
  if (!cls || cls->Objects.size() != size_t(kObjects)) return 2;
  std::vector<std::string> list;
  size_t failures = 0;
  volatile double sum = 0;
  for (XGeoVector* o : cls->Objects) {
    if (load) {
      if (!o->LoadGeom2D() || o->NbPt() != kVertices + 1)
        failures++;
      else
        sum = sum + o->Pts()[0];
      o->Unload();
    }
    if (attributes) {
      list.clear();
      if (!o->ReadAttributes(list) || list.size() != 6) failures++;
    }
  }
  base.Clear();
  return failures == 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--", 2) == 0) return Ours(argv[1], argv[2]);

  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_gpkg";
  ::mkdir(dir.c_str(), 0700);
  const std::string gpkg = dir + "/polygons.gpkg";
  if (!BenchFileExists(gpkg) && !MakeInput(dir, gpkg)) {
    std::fprintf(stderr, "cannot write the input with ogr2ogr\n");
    return 1;
  }
  const std::string self = BenchSelf();
  if (self.empty()) return 1;

  const std::vector<std::string> load = {self, "--load", gpkg};
  const std::vector<std::string> attributes = {self, "--attributes", gpkg};
  const std::vector<std::string> import = {self, "--import", gpkg};
  const std::vector<std::string> peer = {"ogrinfo", "-al", "-q", gpkg};
  // Warm the cache, and check that every side runs.
  for (const auto* args : {&attributes, &peer}) {
    if (BenchRun(*args).status != 0) {
      std::fprintf(stderr, "%s failed\n", (*args)[0].c_str());
      return 1;
    }
  }
  const BenchMeasure a = BenchMedianOfThree(load), a2 = BenchMedianOfThree(attributes),
                     b = BenchMedianOfThree(peer), i = BenchMedianOfThree(import);
  struct stat st;
  stat(gpkg.c_str(), &st);
  std::printf("input: %d polygons of %d vertices, three attributes; GeoPackage of %.1f MB\n",
              kObjects, kVertices, double(st.st_size) / 1e6);
  std::printf("(a)  ours, import + LoadGeom2D/Unload:         %7.3f s  peak %7.1f MB\n", a.seconds,
              a.peakKb / 1024.);
  std::printf("(a') ours, the same + ReadAttributes:          %7.3f s  peak %7.1f MB\n", a2.seconds,
              a2.peakKb / 1024.);
  std::printf("(b)  ogrinfo -al -q:                           %7.3f s  peak %7.1f MB\n", b.seconds,
              b.peakKb / 1024.);
  std::printf("     ours, ImportGpkg alone:                   %7.3f s  peak %7.1f MB\n", i.seconds,
              i.peakKb / 1024.);
  std::printf("time ratio (b) / (a), target >= 1:   %.2f\n", b.seconds / a.seconds);
  std::printf("time ratio (b) / (a'):               %.2f\n", b.seconds / a2.seconds);
  std::printf("memory ratio (a) / (b):              %.2f\n", double(a.peakKb) / double(b.peakKb));
  return (a.status == 0 && a2.status == 0 && i.status == 0) ? 0 : 1;
}
