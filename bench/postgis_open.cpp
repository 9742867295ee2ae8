// Opening a PostGIS table against GDAL's ogr2ogr and a bare psql copy of the same
// columns, on 1,000,000 polygons of ten vertices and three attributes (the benchmarks'
// WKT CSV), loaded once into the table "big" with ogr2ogr -f PostgreSQL and analysed.
// The server is the throwaway cluster that scripts/bench.sh starts for this benchmark
// (the VELMOR_PG_* variables); the tools reach it through libpq's PG* variables, so no
// password is ever on a command line.
//
// Child processes are timed, warm server cache (one untimed run each first), the
// median of three runs each:
//   (a) ours: Connect and ReadTables of the table (one object per row, no geometry);
//   (b) ogr2ogr -f CSV /vsistdout/ of the table, to /dev/null;
//   (c) for information, psql \copy of box3d, key, point count and type of every row,
//       what our loading asks of the server.
// It prints the times, the peak memories (from wait4) and the ratios; the target is
// (a) at least as fast as (b).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPostgres.h"
#include "BenchProcess.h"
#include "BenchWktCsv.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XPostgreMap.h"

namespace {

constexpr int kObjects = 1000000;
constexpr int kVertices = 10;

bool TableReady() {
  std::string out;
  if (!BenchRunCapture({"psql", "-XAtq", "-c", "SELECT to_regclass('public.big') IS NOT NULL"},
                       out) ||
      out.compare(0, 1, "t") != 0)
    return false;
  return BenchRunCapture({"psql", "-XAtq", "-c", "SELECT count(*) FROM public.big"}, out) &&
         std::atoi(out.c_str()) == kObjects;
}

bool MakeInput(const BenchPgServer& s) {
  char dir[] = "/tmp/velmor_bench_postgis_XXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string csv = std::string(dir) + "/polygons.csv",
                    csvt = std::string(dir) + "/polygons.csvt";
  bool ok = BenchWriteWktPolygons(csv, csvt, kObjects, kVertices);
  if (ok) {
    std::printf("loading the %d polygons with ogr2ogr -f PostgreSQL...\n", kObjects);
    std::fflush(stdout);
    ok = BenchRun({"ogr2ogr",
                   "-f",
                   "PostgreSQL",
                   "PG:dbname=" + s.database,
                   csv,
                   "-nln",
                   "big",
                   "-a_srs",
                   "EPSG:2154",
                   "-oo",
                   "GEOM_POSSIBLE_NAMES=WKT",
                   "-oo",
                   "KEEP_GEOM_COLUMNS=NO",
                   "-nlt",
                   "POLYGON",
                   "-lco",
                   "GEOMETRY_NAME=geom",
                   "-lco",
                   "FID=gid",
                   "-overwrite"})
                 .status == 0 &&
         BenchRun({"psql", "-XAtq", "-c", "ANALYZE public.big"}).status == 0;
  }
  std::remove(csv.c_str());
  std::remove(csvt.c_str());
  rmdir(dir);
  return ok && TableReady();
}

// Our side, in the child process: 0 when every row became an object.
int Ours() {
  BenchPgServer s;
  if (!BenchReadPgServer(s)) return 2;
  XGeoBase base;
  XPostgreMap* source = new XPostgreMap;
  base.AddMap(source);
  if (!source->Connect(s.host.c_str(), s.port.c_str(), s.database.c_str(), s.user.c_str(),
                       s.password.c_str()))
    return 2;
  XFrame all;
  const std::vector<std::string> tables = {"public.big"};
  if (!source->ReadTables(&base, &all, nullptr, &tables, nullptr, "")) return 3;
  XGeoClass* cls = base.FindClass("PostgreSQL_" + s.database, "public.big");
  return cls && cls->Objects.size() == size_t(kObjects) ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--ours") == 0) return Ours();
  BenchPgServer s;
  if (!BenchReadPgServer(s)) return 1;
  if (!TableReady() && !MakeInput(s)) {
    std::fprintf(stderr, "cannot load the input table\n");
    return 1;
  }
  const std::string self = BenchSelf();
  if (self.empty()) return 1;
  const std::vector<std::string> ours = {self, "--ours"};
  const std::vector<std::string> peer = {
      "ogr2ogr", "-f", "CSV", "/vsistdout/", "PG:dbname=" + s.database, "big"};
  const std::vector<std::string> copy = {
      "psql", "-XAtq", "-c",
      "\\copy (SELECT box3d(geom), gid, ST_NPoints(geom), GeometryType(geom) FROM big) TO "
      "'/dev/null'"};
  for (const auto* args : {&ours, &peer, &copy}) {
    if (BenchRun(*args).status != 0) {
      std::fprintf(stderr, "%s failed\n", (*args)[0].c_str());
      return 1;
    }
  }
  const BenchMeasure a = BenchMedianOfThree(ours), b = BenchMedianOfThree(peer),
                     c = BenchMedianOfThree(copy);
  std::printf("input: %d polygons of %d vertices, three attributes, in table big\n", kObjects,
              kVertices);
  std::printf("(a) ours, Connect + ReadTables:        %7.3f s  peak %7.1f MB\n", a.seconds,
              a.peakKb / 1024.);
  std::printf("(b) ogr2ogr -f CSV /vsistdout/:        %7.3f s  peak %7.1f MB\n", b.seconds,
              b.peakKb / 1024.);
  std::printf("(c) psql \\copy of the loaded columns:  %7.3f s  peak %7.1f MB\n", c.seconds,
              c.peakKb / 1024.);
  std::printf("time ratio (b) / (a), target >= 1:  %.2f\n", b.seconds / a.seconds);
  std::printf("time ratio (c) / (a):               %.2f\n", c.seconds / a.seconds);
  std::printf("memory ratio (a) / (b):             %.2f\n", double(a.peakKb) / double(b.peakKb));
  return a.status == 0 ? 0 : 1;
}
