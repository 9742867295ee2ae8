// GeoJSON import and on-demand reading against GDAL's ogrinfo, on 550,000 polygons of
// ten vertices (eleven positions with the closing one) in degrees over France, with a
// name, an integer and a real, written once by ogr2ogr (RFC 7946 form) from a WKT CSV
// made with a fixed seed, and kept in the work folder between runs. The data
// projection is Lambert 93, so every vertex is converted as it is read.
//
// Two child processes are timed, warm cache (one untimed run each first), the median
// of three runs each:
//   - ours: this program with --ours: ImportGeoJson, then LoadGeom, ReadAttributes and
//     Unload of every object, then the base is cleared;
//   - the peer: ogrinfo -al -q on the same file, its output to /dev/null.
// It prints both wall times, both peak memories (from wait4) and the time ratio (peer
// / ours, target at least 1).
//
// Usage: bench_geojson_read [work folder]   (default /tmp/velmor_bench_geojson)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchVectorRead.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoJson.h"
#include "XGeoPref.h"
#include "XGeoVector.h"

namespace {

constexpr int kObjects = 550000;
constexpr int kVertices = 10;
constexpr int kColumns = 1000;

// One polygon per cell of a 1000 x 550 grid over France, each a counter-clockwise
// ring of ten vertices with a deterministic jitter of its radius.
bool MakeInput(const std::string& dir, const std::string& json) {
  const std::string csv = dir + "/polygons.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    out << "name,count,value,WKT\n";
    std::ofstream types(dir + "/polygons.csvt", std::ios::binary);
    types << "\"String(16)\",\"Integer(10)\",\"Real(12.3)\",\"WKT\"\n";
    char line[1024];
    uint32_t seed = 2026;
    for (int i = 0; i < kObjects; i++) {
      const double cx = -4.5 + (i % kColumns) * 0.0125, cy = 42.5 + (i / kColumns) * 0.0155;
      int n = std::snprintf(line, sizeof(line), "commune-%d,%d,%.3f,\"POLYGON ((", i, i % 36000,
                            (i % 9973) * 0.125);
      double first[2] = {0, 0};
      for (int k = 0; k < kVertices; k++) {
        seed = seed * 1664525u + 1013904223u;
        const double r = 0.003 + double(seed >> 24) / 256.0 * 0.002;
        const double a = 2.0 * M_PI * k / kVertices;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (k == 0) first[0] = x, first[1] = y;
        n += std::snprintf(line + n, sizeof(line) - size_t(n), "%.7f %.7f,", x, y);
      }
      n += std::snprintf(line + n, sizeof(line) - size_t(n), "%.7f %.7f))\"\n", first[0], first[1]);
      out.write(line, n);
    }
    if (!out) return false;
  }
  std::printf("writing the %d polygons with ogr2ogr...\n", kObjects);
  std::fflush(stdout);
  BenchMeasure m = BenchRun({"ogr2ogr", "-f", "GeoJSON", json, csv, "-nln", "polygons", "-a_srs",
                             "EPSG:4326", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                             "KEEP_GEOM_COLUMNS=NO", "-lco", "RFC7946=YES"});
  std::remove(csv.c_str());
  std::remove((dir + "/polygons.csvt").c_str());
  return m.status == 0 && BenchFileExists(json);
}

// The measured work of our side, in the child process: 0 when every object loaded and
// read its attributes.
int Ours(const char* path) {
  XGeoPref::ProjDefault = ProjLambert93;
  XGeoBase base;
  return BenchReadEveryObject(base, ImportGeoJson(&base, path), kObjects, 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) return Ours(argv[2]);

  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_geojson";
  ::mkdir(dir.c_str(), 0700);
  const std::string json = dir + "/polygons.json";
  if (!BenchFileExists(json) && !MakeInput(dir, json)) {
    std::fprintf(stderr, "cannot write the input with ogr2ogr\n");
    return 1;
  }
  const std::string self = BenchSelf();
  const std::vector<std::string> ours = {self, "--ours", json};
  const std::vector<std::string> peer = {"ogrinfo", "-al", "-q", json};
  BenchMeasure ma, mb;
  if (self.empty() || !BenchWarmMedians(ours, peer, ma, mb)) return 1;
  struct stat st;
  stat(json.c_str(), &st);
  std::printf("input: %d polygons of %d vertices in degrees, three attributes; %.1f MB\n", kObjects,
              kVertices, double(st.st_size) / 1e6);
  std::printf("ours (import, load, attributes, unload):  %7.3f s  peak %7.1f MB\n", ma.seconds,
              ma.peakKb / 1024.);
  std::printf("ogrinfo -al -q:                           %7.3f s  peak %7.1f MB\n", mb.seconds,
              mb.peakKb / 1024.);
  std::printf("time ratio (ogrinfo / ours, target >= 1):   %.2f\n", mb.seconds / ma.seconds);
  std::printf("memory ratio (ours / ogrinfo):             %.2f\n",
              double(ma.peakKb) / double(mb.peakKb));
  return 0;
}
