// Road routing from one start object: the navigator builds the graph of the roads
// within reach (one edge per road, its ends matched by node number and position, or by
// position alone in plain mode), grows from the start point every cheapest path whose
// cost stays below a maximum, keeps the outermost paths (or, with a node class, the
// cheapest path to each node object), and holds the kept paths as its objects: it is a
// source of the data base.
//
// The growth always extends the open path whose cost plus that of its cheapest unused
// continuation is least (ties: the cheaper path, then the earlier one), and uses each
// edge once. Open paths wait in a priority queue keyed by that total; a path holds its
// parent and its last road only, and the roads arrays are built for the kept paths.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "XFrame.h"
#include "XGeoMap.h"
#include "XNavCellIndex.h"
#include "XNavPath.h"

class XError;
class XGeoBase;
class XGeoClass;
class XWait;

class XNavigator : public XGeoMap {
 public:
  XNavigator();
  // Frees the graph and the paths of an unfinished computation; the kept paths are
  // objects of the map and go with it.
  ~XNavigator() override;

  // Frees the edges, the indexes and every path not handed to the map.
  void Clear();
  // Search frame = start ± radius; one edge per visible road whose frame meets it (a
  // road whose geometry or attributes cannot be read, or whose cost is not a finite
  // number, is left out). True.
  bool PrepareData(const XPt2D& start, double radius);
  // Turn restrictions of the restriction class: a restriction object meeting the
  // search frame forbids going from the road numbered by its initial-node attribute
  // onto the road numbered by its final-node attribute. True.
  bool CreateRestrictions(const std::string& initialName, const std::string& finalName);
  // Grows every path from the start point whose cost stays below maxCost, within the
  // distance covered in maxCost seconds at maxSpeed km/h; keeps the outermost ones, or
  // with a node class the cheapest one to each visible node object; with straight, the
  // kept paths are two-vertex lines without roads. The kept paths become the objects
  // of the map, which is named "Navigation". The snap distance is the process-wide one
  // of this moment. Progress (six steps) and log are optional.
  bool Compute(const XPt2D& start, double maxCost, double maxSpeed, bool straight,
               XWait* wait = nullptr);

  // Removes from the base (XGeoBase::RemoveMap) every navigator whose road or node
  // class is cls or whose start object is listed by cls: its paths refer to those
  // objects. To be called before the class is removed. The number removed.
  static int RemoveDependents(XGeoBase* base, const XGeoClass* cls);

  XError* Log = nullptr;  // information and failure texts; not owned
  XPt2D StartPt;
  XGeoVector* StartObject = nullptr;  // the object the search starts from; not owned
  double MaxCost = 0.0;
  XFrame SearchFrame;
  XGeoClass* RoadClass = nullptr;         // required; not owned
  XGeoClass* NodeClass = nullptr;         // destinations; optional, not owned
  XGeoClass* RestrictionClass = nullptr;  // turn restrictions; optional, not owned
  std::string CostName;
  std::string NumberName;  // empty: plain mode
  std::string InitialName;
  std::string FinalName;
  std::string DirectionName;
  std::vector<XNavPath*> Results;  // finished paths of the computation
  std::vector<XNavVec> Edges;      // the graph

 private:
  // The edges whose start or end point lies within the snap distance of p, in order.
  std::vector<uint32_t> FindInitialEdges(const XPt2D& p) const;
  void BuildConnections();
  // The first edge, in edge order, that is not used, continues the path and is not a
  // forbidden turn from its last road; null when there is none.
  XNavVec* NextEdge(const XNavPath* path);
  bool IsRestricted(const XGeoVector* from, const XGeoVector* to) const;
  void Grow(const std::vector<XNavPath*>& initial);
  void SortPaths();
  // Keeps the paths that no other result extends, by ascending cost.
  void FilterPrefix();
  // Keeps the cheapest path to each visible node object, costliest first.
  void FilterByNode();
  // Fills the roads of the kept paths (or clears their detail in the straight form),
  // frees the others, and hands the kept ones to the map.
  void TakeResults(bool straight);
  XNavPath* NewPath();
  void DropLastPath();

  double m_dSnap = 1.0;
  // (A, B): no turn from road A onto road B.
  std::unordered_multimap<const XGeoVector*, const XGeoVector*> m_Restrictions;
  XNavCellIndex m_Connections;     // edge numbers under their end nodes and points
  std::vector<XNavPath*> m_Paths;  // every path of the computation not yet given away
  uint64_t m_nOrder = 0;           // insertion numbers of the open list
};
