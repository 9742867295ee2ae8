// Helpers of the routing tests: a road network of in-memory objects in a data base of
// its own (roads with the pairs ID, ID_INI, ID_FIN, COUT, SENS in that order, node
// objects, restriction objects), navigators set up on it, and the routes they keep in
// a readable form.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AlgoTestTools.h"
#include "XGeoBase.h"
#include "XGeoMem.h"
#include "XNavigator.h"
#include "XPt2D.h"

class XGeoClass;
class XGeoMap;

namespace ntest {

class Network {
 public:
  Network();

  // A road through the points with the pairs ID, ID_INI, ID_FIN, COUT, SENS.
  XGeoMemLine3D* Road(const std::string& name, const std::vector<XPt2D>& pts, uint32_t id,
                      uint32_t ini, uint32_t fin, double cost, const std::string& sens = "0");
  // A road through the points with the given pairs.
  XGeoMemLine3D* RoadWith(const std::string& name, const std::vector<XPt2D>& pts,
                          const std::vector<std::string>& pairs);
  // A node object: the pairs ID and "nom" (named after the number: "N3").
  XGeoMemPoint3D* Node(uint32_t id, const XPt2D& p);
  // A restriction object at p: no turn from road number `from` onto road number `to`.
  XGeoMemPoint3D* Restriction(uint32_t from, uint32_t to, const XPt2D& p);
  // A start object at p, the pair "nom" = name, in a class of its own.
  XGeoMemPoint3D* Start(const std::string& name, const XPt2D& p);

  // A navigator on the roads, with the five attribute names (attribute mode) or none
  // (plain mode), the node class and the restriction class when asked.
  std::unique_ptr<XNavigator> Navigator(bool attributes, bool nodes, bool restrictions = false,
                                        XGeoVector* start = nullptr) const;

  // "[a, f, d] 23": the names of the path's roads and its cost.
  std::string Describe(const XGeoObject* path) const;
  // The navigator's objects, described in order.
  std::vector<std::string> Routes(const XNavigator& nav) const;

  XGeoBase base;
  XGeoMap* source = nullptr;  // owns every object below
  XGeoClass* roads = nullptr;
  XGeoClass* nodes = nullptr;
  XGeoClass* restrictions = nullptr;
  XGeoClass* starts = nullptr;
  std::map<const XGeoVector*, std::string> names;

 private:
  void Add(XGeoVector* obj, XGeoClass* cls);
};

// Five nodes, 1 (0, 0), 2 (100, 0), 3 (200, 0), 4 (100, 100), 5 (200, 100), and six
// roads: a 1->2 (10), b 2->3 (10, one-way), c 1->4 (15, through (50, 60)), d 4->5 (10),
// e 5->3 (4, one-way from its last vertex), f 2->4 (3); a node object on each node and
// three start objects, "Alpha", "Beta" and "Gamma", on nodes 1, 3 and 4.
struct HandGraph {
  HandGraph();
  Network net;
  std::vector<XGeoVector*> nodes;
  std::vector<XGeoVector*> starts;
};

// Snap distance, then Compute from p (speed 100000 km/h, so the search frame holds
// the whole network); the routes kept.
std::vector<std::string> Route(const Network& net, XNavigator& nav, const XPt2D& p, double maxCost,
                               double snap = 1.0, bool straight = false);

// "xmin ymin xmax ymax".
std::string FrameText(const XFrame& f);

// The vertices of an object (loaded for the time of the call when it is not).
std::vector<XPt2D> Vertices(XGeoVector* obj);

}  // namespace ntest
