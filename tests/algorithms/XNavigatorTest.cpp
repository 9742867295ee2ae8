// Road routing on small hand-made networks: the edges built from the road objects,
// the worked example of three roads with its attributes and vertices, a graph of five
// nodes with one-way roads and a turn restriction, the two filters, the straight form,
// the steps reported, and the removal of the routes whose roads go.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NavTestTools.h"
#include "XError.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XNavPath.h"
#include "XNavigator.h"
#include "XWait.h"

namespace {

using ntest::HandGraph;
using ntest::Network;
using ntest::Route;
using ntest::Vertices;
using Routes = std::vector<std::string>;

// Null for an index past the end as well as for an object that is not a route, so a test checks
// the pointer before using it where the count is in doubt.
XNavPath* PathAt(const XNavigator& nav, size_t i) {
  return i < nav.Objects.size() ? dynamic_cast<XNavPath*>(nav.Objects[i]) : nullptr;
}

// ---------------------------------------------------------------------------
// Edges
// ---------------------------------------------------------------------------

TEST(XNavVec, AttributeEdgeNeedsEachOfTheFiveAttributesOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> pairs;
    bool ok;
  };
  // Attributes are a flat list of name, value, name, value. The two rows of repeated names have
  // ten or more entries without being complete, so neither the number of matches nor a sum over
  // them can replace a check of each name.
  const std::vector<Case> cases = {
      {"the five, in any order, among others",
       {"NOM", "rue", "SENS", "1", "ID_FIN", "8", "COUT", "2.5", "ID", "4", "ID_INI", "7"},
       true},
      // 4 x 5 + 3 x 17 and 7 + 3 x 11 + 31 add up like the five attributes.
      {"four costs, three initial nodes",
       {"COUT", "1", "COUT", "1", "COUT", "1", "COUT", "1", "ID_INI", "1", "ID_INI", "1", "ID_INI",
        "1"},
       false},
      {"number, three directions, final node",
       {"ID", "1", "SENS", "0", "SENS", "0", "SENS", "0", "ID_FIN", "2"},
       false},
      {"no direction", {"ID", "4", "ID_INI", "7", "ID_FIN", "8", "COUT", "2"}, false},
      {"a cost twice",
       {"ID", "4", "ID_INI", "7", "ID_FIN", "8", "COUT", "2", "SENS", "0", "COUT", "3"},
       false},
      {"names compared with case",
       {"id", "4", "ID_INI", "7", "ID_FIN", "8", "COUT", "2", "SENS", "0"},
       false},
  };
  for (const Case& c : cases) {
    Network net;
    XGeoVector* road = net.RoadWith("r", {{0, 0}, {10, 0}, {10, 5}}, c.pairs);
    XNavVec edge;
    const bool ok = edge.SetRoadAttributes(road, "COUT", "ID", "SENS", "ID_INI", "ID_FIN");
    EXPECT_EQ(ok, c.ok) << c.what;
    // The values expected here are those of the single row that succeeds. Another row with ok true
    // would need its own values in Case.
    if (ok) {
      EXPECT_EQ(edge.Road, road);
      EXPECT_EQ(edge.Cost, 2.5);
      EXPECT_EQ(edge.RoadNumber, 4u);
      EXPECT_EQ(edge.Direction, '1');
      EXPECT_EQ(edge.StartNode, 7u);
      EXPECT_EQ(edge.EndNode, 8u);
      EXPECT_EQ(edge.StartPt, XPt2D(0, 0));
      EXPECT_EQ(edge.EndPt, XPt2D(10, 5));
    } else {
      // A refused road leaves the edge without its road pointer, so a caller can tell an unset
      // edge.
      EXPECT_EQ(edge.Road, nullptr) << c.what;
    }
  }
}

TEST(XNavVec, TwoEqualAttributeNamesLeaveEveryRoadOut) {
  Network net;
  XGeoVector* road = net.Road("r", {{0, 0}, {1, 0}}, 1, 1, 2, 5.0);
  XNavVec edge;
  // The cost name is tested first, so the road number never matches.
  EXPECT_FALSE(edge.SetRoadAttributes(road, "COUT", "COUT", "SENS", "ID_INI", "ID_FIN"));
}

TEST(XNavVec, PlainEdgeCost) {
  struct Case {
    const char* what;
    std::vector<std::string> pairs;
    const char* costName;
    double cost;
  };
  // The road measures 5 + 2 = 7, from (0, 0) to (3, 4) and on to (3, 6). The length stands in when
  // the cost is missing or empty, but not for a text that is no number: "km 12" is read as 0 and
  // that is kept.
  const std::vector<Case> cases = {
      {"the attribute", {"LONG", "12.5"}, "LONG", 12.5},
      {"no such attribute: the 2D length", {"AUTRE", "3"}, "LONG", 7.0},
      {"no cost name: the 2D length", {"LONG", "12.5"}, "", 7.0},
      {"an empty value: the 2D length", {"LONG", ""}, "LONG", 7.0},
      {"not a number", {"LONG", "km 12"}, "LONG", 0.0},
  };
  for (const Case& c : cases) {
    Network net;
    XGeoVector* road = net.RoadWith("r", {{0, 0}, {3, 4}, {3, 6}}, c.pairs);
    XNavVec edge;
    ASSERT_TRUE(edge.SetRoad(road, c.costName)) << c.what;
    EXPECT_EQ(edge.Cost, c.cost) << c.what;
    // A plain edge has no node numbers; 0 stands for none, and its ends are matched by position.
    // It may be travelled both ways.
    EXPECT_EQ(edge.StartNode, 0u);
    EXPECT_EQ(edge.EndNode, 0u);
    EXPECT_TRUE(edge.FromStart() && edge.FromEnd());
    EXPECT_EQ(edge.EndPt, XPt2D(3, 6));
  }
}

TEST(XNavigator, GraphHoldsTheVisibleRoadsWithinTheSearchFrame) {
  Network net;
  net.Road("near", {{0, 0}, {10, 0}}, 1, 1, 2, 1.0);
  net.Road("touching", {{50, 0}, {60, 0}}, 2, 2, 3, 1.0);  // meets the frame at x = 50
  net.Road("far", {{51, 0}, {60, 0}}, 3, 3, 4, 1.0);
  net.Road("hidden", {{0, 0}, {0, 10}}, 4, 1, 5, 1.0)->SetVisible(false);
  // The list holds five pairs, ten entries; cut to eight it loses the last pair, the direction.
  net.Road("no direction", {{0, 0}, {0, 10}}, 5, 1, 5, 1.0)->AttributList.resize(8);
  // Entry 7 is the value of the fourth pair, the cost. The text "nan" must not get through as a
  // number: comparisons with it are all false, which would upset any ordering by cost.
  net.Road("no cost", {{0, 0}, {0, 10}}, 6, 1, 5, 1.0)->AttributList[7] = "nan";
  auto nav = net.Navigator(true, false);
  // The frame reaches 50 to each side of the start. A road that only touches it at x = 50 is kept,
  // and one that begins at 51 is not.
  ASSERT_TRUE(nav->PrepareData(XPt2D(0, 0), 50.0));
  std::vector<std::string> kept;
  for (const XNavVec& e : nav->Edges) kept.push_back(net.names[e.Road]);
  EXPECT_EQ(kept, (std::vector<std::string>{"near", "touching"}));
}

TEST(XNavVec, DirectionIsTheFirstCharacter) {
  // '1' allows travel from the first end only, '2' from the last end only. Any other first
  // character, or an empty value, leaves both ways open, so "double" is a two-way road and "12" a
  // one-way one.
  const std::vector<std::pair<std::string, std::pair<bool, bool>>> cases = {
      {"1", {true, false}}, {"12", {true, false}}, {"2 sens", {false, true}},
      {"0", {true, true}},  {"", {true, true}},    {"double", {true, true}},
  };
  for (const auto& c : cases) {
    Network net;
    XGeoVector* road = net.Road("r", {{0, 0}, {1, 0}}, 1, 1, 2, 5.0, c.first);
    XNavVec edge;
    ASSERT_TRUE(edge.SetRoadAttributes(road, "COUT", "ID", "SENS", "ID_INI", "ID_FIN"));
    EXPECT_EQ(edge.FromStart(), c.second.first) << c.first;
    EXPECT_EQ(edge.FromEnd(), c.second.second) << c.first;
  }
}

// ---------------------------------------------------------------------------
// The worked example: r1 (1 -> 2, 10), r2 (2 -> 3, 5), r3 (1 -> 3, 20).
// ---------------------------------------------------------------------------

struct Example {
  // The network holds the roads, nodes and start that the pointers below refer to, and the routes
  // point at them too, so an Example must outlive the navigators made from it.
  Network net;
  XGeoVector* start;
  XGeoVector* node3;
  Example() {
    net.Road("r1", {{0, 0}, {50, 20}, {100, 0}}, 1, 1, 2, 10.0);
    net.Road("r2", {{100, 0}, {150, -20}, {200, 0}}, 2, 2, 3, 5.0);
    net.Road("r3", {{0, 0}, {100, 80}, {200, 0}}, 3, 1, 3, 20.0);
    // Only node 3 has an object: nodes 1 and 2 exist as numbers on the roads alone, so a search by
    // node objects can end in one place only.
    node3 = net.Node(3, {200, 0});
    start = net.Start("Depart", {0, 0});
  }
};

TEST(XNavigator, WorkedExampleRoutes) {
  Example ex;
  auto plain = ex.net.Navigator(true, false, false, ex.start);
  // Without node objects both ways to node 3 are kept, as each is the end of its own path: 10 + 5
  // = 15 and 20.
  EXPECT_EQ(Route(ex.net, *plain, {0, 0}, 100.0), (Routes{"[r1, r2] 15", "[r3] 20"}));
  EXPECT_EQ(plain->Name(), "Navigation");

  auto byNode = ex.net.Navigator(true, true, false, ex.start);
  // With them one route remains per node object, the cheapest, and [r3] goes.
  EXPECT_EQ(Route(ex.net, *byNode, {0, 0}, 100.0), (Routes{"[r1, r2] 15"}));
  EXPECT_EQ(PathAt(*byNode, 0)->NodeObject, ex.node3);
  EXPECT_EQ(PathAt(*byNode, 0)->StartObject, ex.start);
  EXPECT_EQ(PathAt(*byNode, 0)->EndNode, 3u);
  // The map's frame is that of its paths.
  EXPECT_EQ(ntest::FrameText(byNode->Frame()), "0 -20 200 20");
}

TEST(XNavigator, WorkedExampleAttributesAndVertices) {
  Example ex;
  auto nav = ex.net.Navigator(true, true, false, ex.start);
  Route(ex.net, *nav, {0, 0}, 100.0);
  XNavPath* path = PathAt(*nav, 0);
  ASSERT_NE(path, nullptr);
  std::vector<std::string> pairs;
  ASSERT_TRUE(path->ReadAttributes(pairs));
  // First the cost with two decimals, then the attributes of the start object and of the node
  // object, then a sum over the roads for each of their attributes. For r1 and r2 that gives ID 1
  // + 2 = 3, ID_INI 1 + 2 = 3, ID_FIN 2 + 3 = 5 and COUT 10 + 5 = 15.
  EXPECT_EQ(pairs, (std::vector<std::string>{"COUT", "15.00", "nom", "Depart", "ID", "3", "nom",
                                             "N3", "ID", "3.000000", "ID_INI", "3.000000", "ID_FIN",
                                             "5.000000", "COUT", "15.000000", "SENS", "0.000000"}));
  // Two roads of three vertices share the one at (100, 0), which counts once: 3 + 3 - 1 = 5. The
  // count is known without loading the vertices, as the next line checks.
  EXPECT_EQ(path->NbPt(), 5u);
  EXPECT_FALSE(path->IsLoaded());
  EXPECT_EQ(Vertices(path), (std::vector<XPt2D>{{0, 0}, {50, 20}, {100, 0}, {150, -20}, {200, 0}}));
  EXPECT_FALSE(path->IsLoaded());
  // Four segments of the same size, each 50 across and 20 up or down, about 215.41 in all.
  EXPECT_DOUBLE_EQ(path->Length(), 4 * std::sqrt(50.0 * 50 + 20 * 20));
}

TEST(XNavigator, WorkedExampleStraightForm) {
  Example ex;
  auto nav = ex.net.Navigator(true, true, false, ex.start);
  // The last argument asks for the straight form: a route keeps only its two ends and its cost.
  // The roads are dropped, and with them the sums over their attributes at the end of the list.
  Route(ex.net, *nav, {0, 0}, 100.0, 1.0, true);
  XNavPath* path = PathAt(*nav, 0);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->NbPt(), 2u);
  EXPECT_TRUE(path->Roads.empty());
  EXPECT_EQ(Vertices(path), (std::vector<XPt2D>{{0, 0}, {200, 0}}));
  std::vector<std::string> pairs;
  ASSERT_TRUE(path->ReadAttributes(pairs));
  EXPECT_EQ(pairs,
            (std::vector<std::string>{"COUT", "15.00", "nom", "Depart", "ID", "3", "nom", "N3"}));
}

TEST(XNavigator, WorkedExampleEdgeCases) {
  struct Case {
    const char* what;
    XPt2D start;
    double maxCost;
    Routes routes;
  };
  // A path must cost less than the maximum, not just as much. At 20, [r3] is refused while [r1,
  // r2] at 15 passes; at 10, r1 alone already reaches the limit and nothing is left to extend.
  const std::vector<Case> cases = {
      // [r3] costs the maximum: it goes, and r3 is used up all the same.
      {"maximum cost reached", {0, 0}, 20.0, {"[r1, r2] 15"}},
      {"every path over the maximum", {0, 0}, 10.0, {}},
      {"no road end near the start", {0, 40}, 100.0, {}},
      {"a start within the snap distance of node 1",
       {0.7, -0.6},
       100.0,
       {"[r1, r2] 15", "[r3] 20"}},
  };
  for (const Case& c : cases) {
    Example ex;
    auto nav = ex.net.Navigator(true, false);
    EXPECT_EQ(Route(ex.net, *nav, c.start, c.maxCost), c.routes) << c.what;
    if (!nav->Objects.empty()) {
      // A route begins at the point asked for, not at the road end it was snapped to: (0.7, -0.6)
      // stays the first vertex although r1 begins at (0, 0).
      EXPECT_EQ(Vertices(PathAt(*nav, 0))[0], c.start) << c.what;
    }
  }
}

TEST(XNavigator, ReportsItsStepsToTheLogAndTheProgress) {
  // Both recorders are local and must stay alive until Compute returns, since the navigator keeps
  // a plain pointer to the log and gets the other as an argument.
  struct Log : XError {
    std::vector<std::string> infos;
    void Info(const char* text, int) override { infos.push_back(text); }
  };
  struct Wait : XWait {
    int steps = 0, max = 0;
    std::vector<std::string> status;
    void SetRange(int, int m) override { max = m; }
    void StepIt() override { steps++; }
    void SetStatus(const char* text) override { status.push_back(text); }
  };
  Example ex;
  Log log;
  Wait wait;
  auto nav = ex.net.Navigator(true, true);
  nav->Log = &log;
  // The snap distance is set by a free function and shared by all navigators. Compute is called
  // directly here, without the Route helper that takes it as a parameter, so a value left by an
  // earlier test must be replaced.
  XNavSetSnapDistance(1.0);
  ASSERT_TRUE(nav->Compute({0, 0}, 100.0, 130.0, false, &wait));
  EXPECT_EQ(log.infos, (std::vector<std::string>{
                           "Classe Route : ROUTE_TOLVARE", "Classe Noeud : COMMUNE_TOLVARE",
                           "Cout max : 100.000000", "Recherche des chemins initiaux",
                           "Creation des connexions", "Creation des chemins",
                           "Filtrage des chemins", "Ajout des chemins"}));
  EXPECT_EQ(wait.max, 6);
  EXPECT_EQ(wait.steps, 6);
  EXPECT_EQ(wait.status.front(), "Preparation des donnees");
  // One status text more than there are steps.
  EXPECT_EQ(wait.status.size(), 7u);
}

// ---------------------------------------------------------------------------
// The five-node graph of ntest::HandGraph
// ---------------------------------------------------------------------------

TEST(XNavigator, HandGraphRoutes) {
  struct Case {
    const char* what;
    bool attributes, withNodes, restriction;
    XPt2D start;
    Routes routes;
  };
  // With the filter by node the costliest route comes first; the filter on outermost paths gives
  // another order. The expected lists therefore fix the order as well as the routes.
  const std::vector<Case> cases = {
      {"cheapest path to each node, costliest first",
       true,
       true,
       false,
       {0, 0},
       {"[a, f, d] 23", "[a, b] 20", "[a, f] 13", "[a] 10"}},
      {"outermost paths", true, false, false, {0, 0}, {"[c] 15", "[a, f, d] 23", "[a, b, e] 24"}},
      {"no turn from a onto f",
       true,
       true,
       true,
       {0, 0},
       {"[a, b, e] 24", "[a, b] 20", "[c] 15", "[a] 10"}},
      // b may not be entered at node 3: node 2 is reached along e, d, f.
      {"one-way roads from node 3",
       true,
       true,
       false,
       {200, 0},
       {"[e, d, f, a] 27", "[e, d, f] 17", "[e, d] 14", "[e] 4"}},
      // Plain mode: every road both ways, costs by length, ends matched by position.
      {"plain mode",
       false,
       false,
       false,
       {0, 0},
       {"[a, f] 200", "[c, d] 242.1337391", "[a, b, e] 300"}},
  };
  for (const Case& c : cases) {
    HandGraph g;
    // Forbids going from road 1 (a) onto road 6 (f) at (100, 0). Node 4 is then reached by c at 15
    // instead of [a, f] at 13, and node 5 by [a, b, e] at 24 instead of [a, f, d] at 23.
    if (c.restriction) g.net.Restriction(1, 6, {100, 0});
    auto nav = g.net.Navigator(c.attributes, c.withNodes, c.restriction);
    Routes got = Route(g.net, *nav, c.start, 1000.0);
    EXPECT_EQ(got, c.routes) << c.what;
  }
}

TEST(XNavigator, HandGraphRestrictionsThatNameNoRoadChangeNothing) {
  HandGraph g;
  g.net.Restriction(1, 99, {100, 0});   // no road 99
  g.net.Restriction(99, 6, {100, 0});   // no road 99
  // The roads exist, but the position lies outside the frame checked at the end of the test, which
  // goes from -100 to 100 both ways.
  g.net.Restriction(1, 6, {900, 900});  // outside the search frame
  auto nav = g.net.Navigator(true, true, true);
  XNavSetSnapDistance(1.0);
  ASSERT_TRUE(nav->Compute({0, 0}, 1000.0, 0.36, false));  // radius 100 around (0, 0)
  // The same list as the first case of HandGraphRoutes, which has no restriction at all.
  EXPECT_EQ(g.net.Routes(*nav), (Routes{"[a, f, d] 23", "[a, b] 20", "[a, f] 13", "[a] 10"}));
  EXPECT_EQ(ntest::FrameText(nav->SearchFrame), "-100 -100 100 100");
}

TEST(XNavigator, HandGraphNodeObjectsDecideTheEnds) {
  HandGraph g;
  g.nodes[4]->SetVisible(false);                                                // node 5 hidden
  // Three units away is beyond the snap distance of 1, so no road end meets this node object any
  // more, though its number still fits. Both the number and the position count.
  static_cast<XGeoMemPoint3D*>(g.nodes[2])->SetPosition(200, 3, XGEO_NO_DATA);  // node 3 moved away
  auto nav = g.net.Navigator(true, true);
  EXPECT_EQ(Route(g.net, *nav, {0, 0}, 1000.0), (Routes{"[a, f] 13", "[a] 10"}));
  // Node n is g.nodes[n - 1]: the two routes left end at nodes 4 and 2.
  EXPECT_EQ(PathAt(*nav, 0)->NodeObject, g.nodes[3]);
  EXPECT_EQ(PathAt(*nav, 1)->NodeObject, g.nodes[1]);
}

TEST(XNavigator, HandGraphVerticesFollowTheTravelDirection) {
  struct Case {
    double snap;
    bool attributes;
    size_t path;
    std::vector<XPt2D> vertices;
  };
  // The index refers to the order of the routes: in plain mode route 2 is [a, b, e], while with
  // attributes route 1 is [a, b] and route 0 is [a, f, d].
  const std::vector<Case> cases = {
      // e is travelled from its last vertex to its first.
      {1.0, false, 2, {{0, 0}, {100, 0}, {200, 0}, {200, 100}}},
      // At snap distance 0 the ends still match exactly.
      {0.0, true, 1, {{0, 0}, {100, 0}, {200, 0}}},
      {0.0, true, 0, {{0, 0}, {100, 0}, {100, 100}, {200, 100}}},
  };
  for (const Case& c : cases) {
    HandGraph g;
    auto nav = g.net.Navigator(c.attributes, c.attributes);
    Route(g.net, *nav, {0, 0}, 1000.0, c.snap);
    ASSERT_GT(nav->Objects.size(), c.path);
    EXPECT_EQ(Vertices(PathAt(*nav, c.path)), c.vertices) << g.net.Describe(PathAt(*nav, c.path));
    // Drawn again after a change of the snap distance, a route keeps its vertices.
    PathAt(*nav, c.path)->Unload();
    // Neighbouring nodes are 100 apart, so at 150 both ends of a road would match the same point.
    // The direction of each road must come from what the route recorded when it was found, not
    // from a new comparison of positions.
    XNavSetSnapDistance(150.0);
    EXPECT_EQ(Vertices(PathAt(*nav, c.path)), c.vertices);
    // The value is shared, so it goes back to 1 for the code that runs next.
    XNavSetSnapDistance(1.0);
  }
}

TEST(XNavigator, PlainModeMatchesEndsWithinTheSnapDistance) {
  // Ends 0.8 apart meet at snap distance 1 and not at 0.5; a road both of whose ends
  // lie near the start gives no path.
  Network net;
  net.RoadWith("a", {{0, 0}, {100, 0}}, {});
  // The ends differ by 0.8 in x and 0.8 in y, about 1.13 in a straight line, and still meet at 1:
  // each coordinate is compared by itself. The gap is not charged, since the cost is 100 +
  // 99.2032258, the lengths of the two roads.
  net.RoadWith("b", {{100.8, 0.8}, {200, 0}}, {});
  net.RoadWith("loop", {{0.5, 0}, {0.5, 0.5}}, {});
  auto near = net.Navigator(false, false);
  EXPECT_EQ(Route(net, *near, {0, 0}, 1000.0), (Routes{"[a, b] 199.2032258"}));
  auto apart = net.Navigator(false, false);
  EXPECT_EQ(Route(net, *apart, {0, 0}, 1000.0, 0.5), (Routes{"[a] 100"}));
}

// ---------------------------------------------------------------------------
// Routes whose objects go
// ---------------------------------------------------------------------------

TEST(XNavigator, RemoveDependentsTakesTheRoutesOfARemovedClass) {
  // The number expected is that of navigators removed, not of routes. Both use the roads, but only
  // the first has the node class and the start object. Neither goes with the restriction class,
  // although both were computed with it.
  struct Case {
    const char* what;
    int removedClass;  // 0 roads, 1 nodes, 2 starts, 3 restrictions
    int removed;
  };
  const std::vector<Case> cases = {
      {"road class", 0, 2},
      {"node class", 1, 1},
      {"class of a start object", 2, 1},
      {"restriction class", 3, 0},
  };
  for (const Case& c : cases) {
    HandGraph g;
    XGeoVector* start = g.starts[0];
    XGeoClass* result = g.net.base.AddClass("Navigation", "Navigation");
    g.net.base.SortClass();
    // One navigator with the node class and the start object, one with neither.
    for (bool full : {true, false}) {
      auto nav = g.net.Navigator(true, full, true, full ? start : nullptr);
      // Routes first, then Clear, then the class: the seven objects counted below show that Clear
      // leaves the computed routes in place. The two navigators bring 4 and 3 of them.
      Route(g.net, *nav, {0, 0}, 1000.0);
      nav->Clear();
      nav->JoinClass(result);
      // The base takes over the navigator here, so nav is empty afterwards and must not be used
      // again.
      g.net.base.AddMap(nav.release());
    }
    ASSERT_EQ(result->Objects.size(), 7u);
    // The order follows the numbers given for removedClass in Case.
    XGeoClass* classes[] = {g.net.roads, g.net.nodes, g.net.starts, g.net.restrictions};
    XGeoClass* gone = classes[c.removedClass];
    EXPECT_EQ(XNavigator::RemoveDependents(&g.net.base, gone), c.removed) << c.what;
    // The dependent routes go before the class itself, because they hold pointers to its objects.
    // The other way round they would be left pointing at objects that no longer exist.
    g.net.base.RemoveClass("Reseau", gone->Name());
    // What is left draws: every object of every class loads and reads its attributes.
    for (uint32_t i = 0; i < g.net.base.NbClass(); i++)
      for (XGeoVector* obj : g.net.base.Class(i)->Objects) {
        std::vector<std::string> pairs;
        EXPECT_TRUE(obj->ReadAttributes(pairs));
        EXPECT_FALSE(Vertices(obj).empty());
      }
  }
}

}  // namespace
