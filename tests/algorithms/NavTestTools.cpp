/*
 * Builds small road networks in memory and turns the routes found on them into strings a test can
 * compare. The road, node, restriction and start builders write attribute pairs and pass through
 * Add, which ties the object to its class and to the source map. Navigator points a new navigator
 * at those classes, Route runs it, and Describe finds the road names again through the map filled
 * by RoadWith.
 */
#include "NavTestTools.h"

#include <gtest/gtest.h>

#include <sstream>

#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XNavPath.h"

namespace ntest {

Network::Network() {
  source = new XGeoMap("reseau");
  base.AddMap(source);
  roads = base.AddClass("Reseau", "ROUTE_TOLVARE");
  nodes = base.AddClass("Reseau", "COMMUNE_TOLVARE");
  restrictions = base.AddClass("Reseau", "RESTRIC_TOLVARE");
  starts = base.AddClass("Reseau", "DEPART");
  base.SortClass();
}

// Sets three links: the object's class, the class's list, and the source map that owns the object.
void Network::Add(XGeoVector* obj, XGeoClass* cls) {
  obj->OwnerClass = cls;
  cls->AddVector(obj);
  source->AddObject(obj);
}

XGeoMemLine3D* Network::RoadWith(const std::string& name, const std::vector<XPt2D>& pts,
                                 const std::vector<std::string>& pairs) {
  auto* road = new XGeoMemLine3D();
  for (const XPt2D& p : pts) road->AddPt(p.X, p.Y, 0.0);
  road->AttributList = pairs;
  Add(road, roads);
  // Keyed by address, since the paths hold road pointers; a road added without passing here is
  // described as "?".
  names[road] = name;
  return road;
}

XGeoMemLine3D* Network::Road(const std::string& name, const std::vector<XPt2D>& pts, uint32_t id,
                             uint32_t ini, uint32_t fin, double cost, const std::string& sens) {
  std::ostringstream c;
  // 17 significant digits carry a double through text unchanged, so the cost parsed from COUT can
  // equal the one given; 10.0 is written "10".
  c.precision(17);
  c << cost;
  return RoadWith(name, pts,
                  {"ID", std::to_string(id), "ID_INI", std::to_string(ini), "ID_FIN",
                   std::to_string(fin), "COUT", c.str(), "SENS", sens});
}

XGeoMemPoint3D* Network::Node(uint32_t id, const XPt2D& p) {
  auto* node = new XGeoMemPoint3D();
  node->SetPosition(p.X, p.Y, XGEO_NO_DATA);
  node->AttributList = {"ID", std::to_string(id), "nom", "N" + std::to_string(id)};
  Add(node, nodes);
  return node;
}

XGeoMemPoint3D* Network::Restriction(uint32_t from, uint32_t to, const XPt2D& p) {
  auto* r = new XGeoMemPoint3D();
  r->SetPosition(p.X, p.Y, XGEO_NO_DATA);
  r->AttributList = {"ID_INI", std::to_string(from), "ID_FIN", std::to_string(to)};
  Add(r, restrictions);
  return r;
}

XGeoMemPoint3D* Network::Start(const std::string& name, const XPt2D& p) {
  auto* s = new XGeoMemPoint3D();
  s->SetPosition(p.X, p.Y, XGEO_NO_DATA);
  s->AttributList = {"nom", name};
  Add(s, starts);
  return s;
}

std::unique_ptr<XNavigator> Network::Navigator(bool attributes, bool withNodes,
                                               bool withRestrictions, XGeoVector* start) const {
  // The navigator is not added to the base: the caller owns it, and it borrows the network's
  // classes, so the network must outlive it.
  auto nav = std::make_unique<XNavigator>();
  nav->RoadClass = roads;
  nav->NodeClass = withNodes ? nodes : nullptr;
  nav->RestrictionClass = withRestrictions ? restrictions : nullptr;
  if (attributes) {
    nav->CostName = "COUT";
    nav->NumberName = "ID";
    nav->InitialName = "ID_INI";
    nav->FinalName = "ID_FIN";
    nav->DirectionName = "SENS";
  }
  nav->StartObject = start;
  return nav;
}

std::string Network::Describe(const XGeoObject* obj) const {
  const auto* path = dynamic_cast<const XNavPath*>(obj);
  if (path == nullptr) return "(pas un chemin)";
  std::ostringstream out;
  // Ten digits hide the rounding noise of summed costs and lengths, so the expected strings can be
  // typed by hand.
  out.precision(10);
  out << "[";
  for (size_t i = 0; i < path->Roads.size(); i++) {
    auto it = names.find(path->Roads[i]);
    out << (i ? ", " : "") << (it == names.end() ? "?" : it->second);
  }
  out << "] " << path->Cost;
  return out.str();
}

std::vector<std::string> Network::Routes(const XNavigator& nav) const {
  std::vector<std::string> out;
  for (const XGeoObject* obj : nav.Objects) out.push_back(Describe(obj));
  return out;
}

// The costs make detours win: node 4 costs 10 + 3 = 13 by a and f against 15 by c, and node 5
// costs 23 by a, f, d against 25 by c, d. Road e can be run from node 3 to node 5 only.
HandGraph::HandGraph() {
  net.Road("a", {{0, 0}, {100, 0}}, 1, 1, 2, 10.0);
  net.Road("b", {{100, 0}, {200, 0}}, 2, 2, 3, 10.0, "1");
  net.Road("c", {{0, 0}, {50, 60}, {100, 100}}, 3, 1, 4, 15.0);
  net.Road("d", {{100, 100}, {200, 100}}, 4, 4, 5, 10.0);
  net.Road("e", {{200, 100}, {200, 0}}, 5, 5, 3, 4.0, "2");
  net.Road("f", {{100, 0}, {100, 100}}, 6, 2, 4, 3.0);
  const XPt2D at[] = {{0, 0}, {100, 0}, {200, 0}, {100, 100}, {200, 100}};
  for (uint32_t i = 0; i < 5; i++) nodes.push_back(net.Node(i + 1, at[i]));
  starts = {net.Start("Alpha", at[0]), net.Start("Beta", at[2]), net.Start("Gamma", at[3])};
}

std::vector<std::string> Route(const Network& net, XNavigator& nav, const XPt2D& p, double maxCost,
                               double snap, bool straight) {
  XNavSetSnapDistance(snap);
  // EXPECT, not ASSERT: the function returns a value, and the snap distance, shared by the whole
  // program, must be put back even after a failed run.
  EXPECT_TRUE(nav.Compute(p, maxCost, 100000.0, straight));
  XNavSetSnapDistance(1.0);
  return net.Routes(nav);
}

std::string FrameText(const XFrame& f) {
  std::ostringstream out;
  out << f.Xmin << " " << f.Ymin << " " << f.Xmax << " " << f.Ymax;
  return out.str();
}

std::vector<XPt2D> Vertices(XGeoVector* obj) {
  std::vector<XPt2D> out;
  // The load lasts until the function returns, so the points are copied out while the object is in
  // memory.
  XGeoLoad load(obj);
  if (!load.Ok()) return out;
  for (uint32_t i = 0; i < obj->NbPt(); i++) out.push_back(obj->Pt(i));
  return out;
}

}  // namespace ntest
