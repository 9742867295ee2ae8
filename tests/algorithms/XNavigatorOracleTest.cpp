// Road routing against two references: pgRouting's shortest paths and driving distance
// on a generated grid network (in the test command's PostgreSQL cluster), and a
// literal walk of the open list on many small random networks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "NavLiteralWalk.h"
#include "NavTestTools.h"
#include "PgTestTools.h"
#include "RoadGrid.h"
#include "XGeoClass.h"
#include "XNavPath.h"
#include "XNavigator.h"

namespace {

using ntest::Network;

// Seventeen significant digits bring a double back unchanged, so pgRouting works on the same costs
// and positions as the navigator.
std::string Num(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

// The grid as roads of a network (named after their number) with a node object on
// every node.
void Fill(Network& net, const ntest::RoadGrid& g) {
  // Roads are named after their number, which lets RoadNames be compared directly with the edge
  // column of pgRouting.
  for (const ntest::GridRoad& r : g.roads)
    net.Road(std::to_string(r.id), {r.pts[0], r.pts[1], r.pts[2]}, r.id, r.ini, r.fin, r.cost,
             std::string(1, r.sens));
  // Node numbers start at 1: node n is g.nodes[n - 1], as the tests use it for their start points.
  for (uint32_t n = 0; n < g.nodes.size(); n++) net.Node(n + 1, g.nodes[n]);
}

// The statements that load the grid into the temporary table e (with its geometry).
std::string LoadSql(const ntest::RoadGrid& g) {
  std::ostringstream sql;
  sql << "CREATE TEMP TABLE e (id integer, source integer, target integer, cost float8, "
         "reverse_cost float8, geom geometry);\nINSERT INTO e VALUES\n";
  // pgRouting takes a negative cost as no edge in that direction. A road of direction '2' thus
  // gets cost -1 and can be used only from target to source; one of direction '1' gets
  // reverse_cost -1.
  for (size_t i = 0; i < g.roads.size(); i++) {
    const ntest::GridRoad& r = g.roads[i];
    sql << (i ? ",\n" : "") << "(" << r.id << "," << r.ini << "," << r.fin << ","
        << (r.sens == '2' ? "-1" : Num(r.cost)) << "," << (r.sens == '1' ? "-1" : Num(r.cost))
        << ",'LINESTRING(";
    for (int k = 0; k < 3; k++) sql << (k ? "," : "") << Num(r.pts[k].X) << " " << Num(r.pts[k].Y);
    sql << ")')";
  }
  sql << ";\n";
  return sql.str();
}

// A shortest path of pgRouting: its edges and total cost.
struct PgPath {
  // Road numbers as text, in the order of travel.
  std::vector<std::string> edges;
  double cost = 0.0;
};

// pgr_dijkstra from each start to every node, by (start, end).
std::map<std::pair<uint32_t, uint32_t>, PgPath> Dijkstra(const std::string& load,
                                                         const std::string& edgesSql,
                                                         const std::vector<uint32_t>& starts,
                                                         uint32_t nodes, bool directed) {
  // The loading statements and the query go to Psql as one text, because a temporary table lives
  // only as long as its session.
  std::ostringstream sql;
  sql << load << "SELECT start_vid, end_vid, edge, agg_cost FROM pgr_dijkstra('" << edgesSql
      << "', ARRAY[";
  for (size_t i = 0; i < starts.size(); i++) sql << (i ? "," : "") << starts[i];
  sql << "], ARRAY(SELECT generate_series(1, " << nodes << ")), " << (directed ? "true" : "false")
      << ") ORDER BY start_vid, end_vid, path_seq;\n";
  // A pair without a path gives no row and so has no entry: a missing key means that the node is
  // not reached.
  std::map<std::pair<uint32_t, uint32_t>, PgPath> paths;
  std::istringstream rows(vtest::Psql(sql.str()));
  for (std::string line; std::getline(rows, line);) {
    std::istringstream f(line);
    std::string s, v, edge, agg;
    std::getline(f, s, '|');
    std::getline(f, v, '|');
    std::getline(f, edge, '|');
    std::getline(f, agg, '|');
    PgPath& p = paths[{uint32_t(std::stoul(s)), uint32_t(std::stoul(v))}];
    // The last row of a path carries edge -1 and the total in agg_cost; the rows before it each
    // name one road. The ORDER BY path_seq keeps those roads in the order of travel.
    if (edge == "-1")
      p.cost = std::stod(agg);
    else
      p.edges.push_back(edge);
  }
  return paths;
}

// The kept routes of a navigator by the number of their node object.
std::map<uint32_t, const XNavPath*> RoutesByNode(const XNavigator& nav) {
  // Routes without a node object are passed over, and a second route to the same node is a
  // failure, since the filter by node keeps one per node.
  std::map<uint32_t, const XNavPath*> byNode;
  for (const XGeoObject* obj : nav.Objects) {
    const auto* p = dynamic_cast<const XNavPath*>(obj);
    EXPECT_NE(p, nullptr);
    if (p == nullptr || p->NodeObject == nullptr) continue;
    const uint32_t node = uint32_t(std::stoul(p->NodeObject->FindAttribute("ID", false)));
    EXPECT_EQ(byNode.count(node), 0u) << "two routes to node " << node;
    byNode[node] = p;
  }
  return byNode;
}

// The lookup by at() throws for a road that is not of this network, so a stray pointer cannot pass
// as an empty name.
std::vector<std::string> RoadNames(const Network& net, const XNavPath* p) {
  std::vector<std::string> out;
  for (const XGeoVector* r : p->Roads) out.push_back(net.names.at(r));
  return out;
}

// The tolerance is relative, because the two sides may add the same costs in a different order: at
// a cost of 500 the gap may be 5e-7. Against a cost of 0 the values must be equal.
void ExpectSameCost(double ours, double theirs, const std::string& what) {
  EXPECT_LE(std::fabs(ours - theirs), 1e-9 * std::fabs(theirs))
      << what << ": " << Num(ours) << " / " << Num(theirs);
}

constexpr uint32_t kSide = 30;
// Node numbers from 1 to kSide * kSide = 900; each is used as g.nodes[start - 1], so 0 or 901
// would read outside the list.
const std::vector<uint32_t> kStarts = {1, 465, 437, 900, 163};

TEST(XNavigatorOracle, DirectedRoutesAreThoseOfPgRouting) {
  VTEST_REQUIRE_PG_EXTENSION("pgrouting");
  const ntest::RoadGrid g = ntest::MakeRoadGrid(kSide, kSide, 5012);
  Network net;
  Fill(net, g);
  const std::string load = LoadSql(g);
  const auto pg = Dijkstra(load, "SELECT id, source, target, cost, reverse_cost FROM e", kStarts,
                           kSide * kSide, true);
  // Low enough to cut the network and high enough to reach a fair part of it, which the two bounds
  // on nodes.size() below confirm.
  const double maxCost = 500.0;
  std::ostringstream dd;
  dd << load << "SELECT from_v, node FROM pgr_drivingDistance('SELECT id, source, target, cost, "
     << "reverse_cost FROM e', ARRAY[";
  for (size_t i = 0; i < kStarts.size(); i++) dd << (i ? "," : "") << kStarts[i];
  dd << "], " << maxCost << ", true);\n";
  std::map<uint32_t, std::set<uint32_t>> reachable;
  std::istringstream rows(vtest::Psql(dd.str()));
  for (std::string line; std::getline(rows, line);) {
    const size_t bar = line.find('|');
    const uint32_t from = uint32_t(std::stoul(line.substr(0, bar)));
    const uint32_t node = uint32_t(std::stoul(line.substr(bar + 1)));
    // The driving distance lists the start itself, which is left out here as it is left out of the
    // navigator's nodes.
    if (node != from) reachable[from].insert(node);
  }

  for (uint32_t start : kStarts) {
    SCOPED_TRACE("depuis le noeud " + std::to_string(start));
    // Every node: the paths to all of them.
    auto all = net.Navigator(true, true);
    // The maximum of 1e9 is far above the cost of a route on this grid, so no path is cut for its
    // cost.
    ntest::Route(net, *all, g.nodes[start - 1], 1e9);
    const auto ours = RoutesByNode(*all);
    size_t compared = 0;
    for (const auto& [node, path] : ours) {
      if (node == start) continue;  // a round trip back to the start
      auto it = pg.find({start, node});
      ASSERT_NE(it, pg.end()) << "pgRouting ne rejoint pas le noeud " << node;
      ExpectSameCost(path->Cost, it->second.cost, "noeud " + std::to_string(node));
      // Equal costs alone could hide another path; the lists of roads must agree one by one. This
      // holds as long as the generated costs leave one cheapest path per pair.
      EXPECT_EQ(RoadNames(net, path), it->second.edges) << "noeud " << node;
      compared++;
    }
    size_t reached = 0;
    for (const auto& entry : pg)
      if (entry.first.first == start && entry.first.second != start) reached++;
    // The loop above shows that each of our nodes is known to pgRouting. Equal counts add the
    // converse: no node that pgRouting reaches is missing from ours.
    EXPECT_EQ(compared, reached);
    // Keeps the comparison from passing on a grid where one-way roads close off most of the 900
    // nodes.
    EXPECT_GT(compared, 800u);

    // Within the maximum cost: the nodes of the driving distance.
    auto near = net.Navigator(true, true);
    ntest::Route(net, *near, g.nodes[start - 1], maxCost);
    std::set<uint32_t> nodes;
    for (const auto& entry : RoutesByNode(*near))
      if (entry.first != start) nodes.insert(entry.first);
    EXPECT_EQ(nodes, reachable[start]);
    EXPECT_GT(nodes.size(), 20u);
    EXPECT_LT(nodes.size(), 700u);
  }
}

TEST(XNavigatorOracle, PlainRoutesAreThoseOfPgRoutingOnLengths) {
  VTEST_REQUIRE_PG_EXTENSION("pgrouting");
  const ntest::RoadGrid g = ntest::MakeRoadGrid(kSide, kSide, 5012);
  Network net;
  Fill(net, g);
  // Without reverse_cost and with directed false, each road can be used both ways at its length.
  // That is the plain mode of the navigator, which reads neither the direction nor the cost
  // attribute.
  const auto pg = Dijkstra(LoadSql(g), "SELECT id, source, target, ST_Length(geom) AS cost FROM e",
                           {kStarts[1], kStarts[2]}, kSide * kSide, false);
  for (uint32_t start : {kStarts[1], kStarts[2]}) {
    SCOPED_TRACE("depuis le noeud " + std::to_string(start));
    auto nav = net.Navigator(false, true);
    ntest::Route(net, *nav, g.nodes[start - 1], 1e9);
    // Plain mode matches node objects by position alone: name them by their object.
    size_t compared = 0;
    for (const XGeoObject* obj : nav->Objects) {
      const auto* path = dynamic_cast<const XNavPath*>(obj);
      ASSERT_NE(path, nullptr);
      ASSERT_NE(path->NodeObject, nullptr);
      const uint32_t node = uint32_t(std::stoul(path->NodeObject->FindAttribute("ID", false)));
      if (node == start) continue;
      auto it = pg.find({start, node});
      ASSERT_NE(it, pg.end());
      ExpectSameCost(path->Cost, it->second.cost, "noeud " + std::to_string(node));
      EXPECT_EQ(RoadNames(net, path), it->second.edges) << "noeud " << node;
      compared++;
    }
    // With one-way roads ignored the whole grid is connected, so each node but the start has its
    // route: 900 - 1 = 899.
    EXPECT_EQ(compared, kSide * kSide - 1);
  }
}

// A random network of a few nodes: real positions and costs, parallel roads, one-way
// roads, turn restrictions, some nodes without a node object.
void RandomNetwork(Network& net, std::mt19937_64& rng, std::vector<XPt2D>& nodes) {
  std::uniform_real_distribution<double> pos(0.0, 1000.0), cost(1.0, 100.0), unit(0.0, 1.0);
  // From 4 to 13 nodes, and below from n to 3n - 1 roads: 4 nodes have 4 to 11 roads. Networks
  // this small leave the literal walk quick enough for hundreds of runs.
  const uint32_t n = 4 + uint32_t(unit(rng) * 10);
  nodes.clear();
  for (uint32_t i = 0; i < n; i++) nodes.emplace_back(pos(rng), pos(rng));
  const uint32_t roads = n + uint32_t(unit(rng) * 2 * n);
  for (uint32_t k = 0; k < roads; k++) {
    // Both ends are drawn freely, so two roads may join the same nodes and a road may come back to
    // its own node.
    const uint32_t a = uint32_t(unit(rng) * n), b = uint32_t(unit(rng) * n);
    const double u = unit(rng);
    // About 15 % of the roads are one-way from their first end, 15 % from their last end, and the
    // rest go both ways.
    const std::string sens = u < 0.15 ? "1" : (u < 0.3 ? "2" : "0");
    std::vector<XPt2D> pts = {nodes[a]};
    if (unit(rng) < 0.5) pts.emplace_back(pos(rng), pos(rng));
    // Without this point a loop could consist of one position twice, with a length of 0 in plain
    // mode.
    if (a == b) pts.emplace_back(pos(rng), pos(rng));  // a loop goes somewhere first
    pts.push_back(nodes[b]);
    net.Road("r" + std::to_string(k + 1), pts, k + 1, a + 1, b + 1, cost(rng), sens);
  }
  for (uint32_t i = 0; i < n; i++)
    if (unit(rng) < 0.7) net.Node(i + 1, nodes[i]);
  // The two roads and the position are drawn apart, so many restrictions concern roads that do not
  // meet there. They must then leave the routes as they are.
  for (int k = 0; k < 3; k++)
    net.Restriction(1 + uint32_t(unit(rng) * roads), 1 + uint32_t(unit(rng) * roads),
                    nodes[uint32_t(unit(rng) * n)]);
}

TEST(XNavigatorOracle, SameRoutesAsTheLiteralWalkOnRandomNetworks) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int nonEmpty = 0;
  for (int round = 0; round < 100; round++) {
    Network net;
    std::vector<XPt2D> nodes;
    RandomNetwork(net, rng, nodes);
    const XPt2D start = nodes[uint32_t(unit(rng) * nodes.size())];
    // Odd rounds stop at 330 at most, which cuts many paths by cost; even rounds go up to 3030 and
    // let the walk run on.
    const double maxCost = 30.0 + unit(rng) * (round % 2 ? 300.0 : 3000.0);
    // Every fifth round uses a snap distance of 0, where ends meet only at equal positions. Both
    // walks get the same value.
    const double snap = (round % 5 == 0) ? 0.0 : 1.0;
    for (bool attributes : {true, false})
      for (bool withNodes : {true, false}) {
        SCOPED_TRACE("réseau " + std::to_string(round) + (attributes ? " attributs" : " simple") +
                     (withNodes ? " noeuds" : ""));
        auto nav = net.Navigator(attributes, withNodes, true);
        // Plain mode costs by length: the maximum reaches a few roads.
        const double max = attributes ? maxCost : maxCost * 5;
        ntest::Route(net, *nav, start, max, snap);
        const auto expected = ntest::LiteralRoute(*nav, start, max, 100000.0, snap);
        // The routes must agree in number and in order, as they are compared by index below.
        ASSERT_EQ(nav->Objects.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++) {
          const auto* p = dynamic_cast<const XNavPath*>(nav->Objects[i]);
          ASSERT_NE(p, nullptr);
          EXPECT_EQ(p->Roads, expected[i].roads) << "chemin " << i << " " << net.Describe(p);
          // No tolerance here, unlike the pgRouting tests: both walks have to add the same costs
          // in the same order. A change in the order of the sums would show up in this line.
          EXPECT_EQ(p->Cost, expected[i].cost);
          EXPECT_EQ(p->EndNode, expected[i].endNode);
          EXPECT_EQ(p->EndPt, expected[i].endPt);
          EXPECT_EQ(p->NodeObject, expected[i].nodeObject);
        }
        if (!expected.empty()) nonEmpty++;
      }
  }
  // Four variants of 100 networks make 400 comparisons; more than 300 must yield a route, or the
  // equality would say little.
  EXPECT_GT(nonEmpty, 300);
}

}  // namespace
