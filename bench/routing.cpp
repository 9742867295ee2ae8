// Route search against pgRouting on a generated road network of about 100,000 edges
// and 50,000 nodes (a perturbed 224 x 224 grid, fixed seed, 10 % one-way roads each
// way; tests/algorithms/RoadGrid.h), loaded once into the table routing_edges of the
// throwaway cluster that scripts/bench.sh starts.
//
//   ours: XNavigator::Compute from the centre node on in-memory roads with a node
//         object on every node, maximum cost and speed reaching every node (one route
//         to each node, with its roads), timed inside a child process of our own;
//   peer: pgr_dijkstra from the same node to every node, directed, as SELECT count(*)
//         in a psql child timed whole;
//   info: pgr_drivingDistance from the node over the whole network, the same way.
//
// Warm (one untimed run of each first), median of three. It prints both times, the
// ratio (target: ours / peer <= 1), our peak memory, and the ratio to the driving
// distance.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPostgres.h"
#include "BenchProcess.h"
#include "RoadGrid.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XGeoMem.h"
#include "XNavigator.h"

namespace {

constexpr uint32_t kSide = 224;
constexpr uint32_t kSeed = 4242;
constexpr uint32_t kCentre = (kSide / 2) * kSide + kSide / 2 + 1;

long PeakKb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Our side, in a child process: prints the seconds of Compute, the peak memory before
// and after it, and the number of routes.
int Ours() {
  const ntest::RoadGrid g = ntest::MakeRoadGrid(kSide, kSide, kSeed);
  XGeoBase base;
  auto* source = new XGeoMap("reseau");
  base.AddMap(source);
  XGeoClass* roads = base.AddClass("Reseau", "ROUTE_TOLVARE");
  XGeoClass* nodes = base.AddClass("Reseau", "COMMUNE_TOLVARE");
  const auto add = [&](XGeoVector* obj, XGeoClass* cls) {
    obj->OwnerClass = cls;
    cls->AddVector(obj);
    source->AddObject(obj);
  };
  for (const ntest::GridRoad& r : g.roads) {
    auto* road = new XGeoMemLine3D();
    for (const XPt2D& p : r.pts) road->AddPt(p.X, p.Y, 0.0);
    road->AttributList = {"ID",     std::to_string(r.id),  "ID_INI", std::to_string(r.ini),
                          "ID_FIN", std::to_string(r.fin), "COUT",   Num(r.cost),
                          "SENS",   std::string(1, r.sens)};
    add(road, roads);
  }
  for (uint32_t n = 0; n < g.nodes.size(); n++) {
    auto* node = new XGeoMemPoint3D();
    node->SetPosition(g.nodes[n].X, g.nodes[n].Y, XGEO_NO_DATA);
    node->AttributList = {"ID", std::to_string(n + 1)};
    add(node, nodes);
  }
  const long networkKb = PeakKb();
  XNavigator nav;
  nav.RoadClass = roads;
  nav.NodeClass = nodes;
  nav.CostName = "COUT";
  nav.NumberName = "ID";
  nav.InitialName = "ID_INI";
  nav.FinalName = "ID_FIN";
  nav.DirectionName = "SENS";
  const auto start = std::chrono::steady_clock::now();
  if (!nav.Compute(g.nodes[kCentre - 1], 1e9, 130.0, false)) return 3;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %ld %ld %zu\n", seconds, networkKb, PeakKb(), nav.Objects.size());
  return 0;
}

struct OurRun {
  double seconds = 0;
  long networkKb = 0, peakKb = 0;
  size_t routes = 0;
};

bool RunOurs(const std::string& self, OurRun& run) {
  std::string out;
  if (!BenchRunCapture({self, "--ours"}, out)) return false;
  return std::sscanf(out.c_str(), "%lf %ld %ld %zu", &run.seconds, &run.networkKb, &run.peakKb,
                     &run.routes) == 4;
}

// The table holds the network already (psql's complaint about a missing table is
// kept out of the output).
bool TableReady(size_t edges) {
  std::string out, err;
  return BenchRunCapture({"psql", "-XAtq", "-c", "SELECT count(*) FROM routing_edges"}, out,
                         &err) &&
         std::strtoul(out.c_str(), nullptr, 10) == edges;
}

bool MakeTable(const ntest::RoadGrid& g) {
  char dir[] = "/tmp/velmor_bench_routing_XXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string csv = std::string(dir) + "/edges.csv";
  FILE* f = std::fopen(csv.c_str(), "w");
  if (!f) return false;
  for (const ntest::GridRoad& r : g.roads)
    std::fprintf(f, "%u,%u,%u,%s,%s\n", r.id, r.ini, r.fin,
                 r.sens == '2' ? "-1" : Num(r.cost).c_str(),
                 r.sens == '1' ? "-1" : Num(r.cost).c_str());
  std::fclose(f);
  std::printf("loading the %zu edges into routing_edges...\n", g.roads.size());
  std::fflush(stdout);
  const bool ok =
      BenchRun({"psql", "-XAtq", "-v", "ON_ERROR_STOP=1", "-c",
                "DROP TABLE IF EXISTS routing_edges; CREATE TABLE routing_edges (id integer "
                "PRIMARY KEY, source integer, target integer, cost float8, reverse_cost float8)"})
              .status == 0 &&
      BenchRun({"psql", "-XAtq", "-v", "ON_ERROR_STOP=1", "-c",
                "\\copy routing_edges FROM '" + csv + "' CSV"})
              .status == 0 &&
      BenchRun({"psql", "-XAtq", "-c", "ANALYZE routing_edges"}).status == 0;
  std::remove(csv.c_str());
  rmdir(dir);
  return ok && TableReady(g.roads.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--ours") == 0) return Ours();
  BenchPgServer s;
  if (!BenchReadPgServer(s)) return 1;
  std::string out;
  if (!BenchRunCapture(
          {"psql", "-XAtq", "-c", "SELECT count(*) FROM pg_extension WHERE extname = 'pgrouting'"},
          out) ||
      out.compare(0, 1, "1") != 0) {
    std::fprintf(stderr, "the cluster has no pgrouting extension (postgresql-15-pgrouting)\n");
    return 1;
  }
  const ntest::RoadGrid g = ntest::MakeRoadGrid(kSide, kSide, kSeed);
  if (!TableReady(g.roads.size()) && !MakeTable(g)) {
    std::fprintf(stderr, "cannot load the input table\n");
    return 1;
  }
  const std::string self = BenchSelf();
  if (self.empty()) return 1;
  const std::string edges = "'SELECT id, source, target, cost, reverse_cost FROM routing_edges'";
  const std::vector<std::string> dijkstra = {
      "psql", "-XAtq", "-c",
      "SELECT count(*) FROM pgr_dijkstra(" + edges + ", " + std::to_string(kCentre) +
          ", ARRAY(SELECT generate_series(1, " + std::to_string(g.nodes.size()) + ")), true)"};
  const std::vector<std::string> driving = {"psql", "-XAtq", "-c",
                                            "SELECT count(*) FROM pgr_drivingDistance(" + edges +
                                                ", " + std::to_string(kCentre) + ", 1e9, true)"};

  OurRun warm;
  if (!RunOurs(self, warm)) {
    std::fprintf(stderr, "our side failed\n");
    return 1;
  }
  for (const auto* args : {&dijkstra, &driving})
    if (BenchRun(*args).status != 0) {
      std::fprintf(stderr, "%s failed\n", (*args)[3].c_str());
      return 1;
    }
  std::vector<OurRun> ours(3);
  std::vector<BenchMeasure> peer, info;
  for (int i = 0; i < 3; i++) {
    if (!RunOurs(self, ours[i])) return 1;
    peer.push_back(BenchRun(dijkstra));
    info.push_back(BenchRun(driving));
  }
  std::sort(ours.begin(), ours.end(),
            [](const OurRun& a, const OurRun& b) { return a.seconds < b.seconds; });
  const OurRun& a = ours[1];
  const BenchMeasure b = BenchMedian(peer), c = BenchMedian(info);
  std::printf("input: %zu roads, %zu nodes (grid %u x %u, seed %u), from node %u\n", g.roads.size(),
              g.nodes.size(), kSide, kSide, kSeed, kCentre);
  std::printf("ours, XNavigator::Compute (%zu routes):     %7.3f s\n", a.routes, a.seconds);
  std::printf("  peak memory %7.1f MB (%7.1f MB with the network alone)\n", a.peakKb / 1024.,
              a.networkKb / 1024.);
  std::printf("peer, pgr_dijkstra to every node (psql):   %7.3f s\n", b.seconds);
  std::printf("info, pgr_drivingDistance (psql):          %7.3f s\n", c.seconds);
  std::printf("time ratio ours / pgr_dijkstra, target <= 1.0: %.2f\n", a.seconds / b.seconds);
  std::printf("time ratio ours / pgr_drivingDistance:         %.2f\n", a.seconds / c.seconds);
  return a.routes + 1 >= g.nodes.size() ? 0 : 1;
}
