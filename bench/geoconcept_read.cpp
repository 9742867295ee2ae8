// Geoconcept import and on-demand reading against GDAL's ogrinfo, on 1,000,000 polygons
// of ten vertices (eleven with the closing one) and three attributes (an integer, a text
// and a real), written once by ogr2ogr from the benchmarks' WKT CSV and kept in the work
// folder between runs.
//
// Two child processes are timed, warm cache (one untimed run each first), the median of
// three runs each:
//   - ours: this program with --ours: ImportGeocon, then LoadGeom, ReadAttributes and
//     Unload of every object, then the base is cleared;
//   - the peer: ogrinfo -al -q on the same file, its output to /dev/null.
// It prints both wall times, both peak memories (from wait4) and the time ratio (peer /
// ours, target at least 1).
//
// Usage: bench_geoconcept_read [work folder]   (default /tmp/velmor_bench_geoconcept)
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchVectorRead.h"
#include "BenchWktCsv.h"
#include "XGeoBase.h"
#include "XGeocon.h"

namespace {

constexpr int kObjects = 1000000;
constexpr int kVertices = 10;

bool MakeInput(const std::string& dir, const std::string& gxt) {
  const std::string csv = dir + "/polygons.csv", csvt = dir + "/polygons.csvt";
  if (!BenchWriteWktPolygons(csv, csvt, kObjects, kVertices)) return false;
  std::printf("writing the %d polygons with ogr2ogr...\n", kObjects);
  std::fflush(stdout);
  const BenchMeasure m = BenchRun({"ogr2ogr", "-f", "Geoconcept", "-a_srs", "EPSG:2154", gxt, csv,
                                   "-nln", "polygons", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                                   "KEEP_GEOM_COLUMNS=NO", "-nlt", "POLYGON"});
  std::remove(csv.c_str());
  std::remove(csvt.c_str());
  return m.status == 0 && BenchFileExists(gxt);
}

// The measured work of our side, in the child process: 0 when every object loaded and
// read its attributes ("Nom", the three values and the identifier).
int Ours(const char* path) {
  XGeoBase base;
  if (!ImportGeocon(&base, path)) return 1;
  return BenchReadEveryObject(base, base.FindClass("polygons", "polygons"), kObjects, 5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) return Ours(argv[2]);

  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_geoconcept";
  ::mkdir(dir.c_str(), 0700);
  const std::string gxt = dir + "/polygons.gxt";
  if (!BenchFileExists(gxt) && !MakeInput(dir, gxt)) {
    std::fprintf(stderr, "cannot write the input with ogr2ogr\n");
    return 1;
  }
  const std::string self = BenchSelf();
  const std::vector<std::string> ours = {self, "--ours", gxt};
  const std::vector<std::string> peer = {"ogrinfo", "-al", "-q", gxt};
  BenchMeasure ma, mb;
  if (self.empty() || !BenchWarmMedians(ours, peer, ma, mb)) return 1;
  BenchPrintReadComparison(kObjects, kVertices, gxt, ma, mb, 1, 0);
  return 0;
}
