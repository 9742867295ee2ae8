// The records of road routing: the snap distance by which road ends are matched, the
// edge built from one road object, and the path, a line object whose vertices are
// built on demand from the roads it travels and whose attributes give its cost and the
// sums of the road attributes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoLine.h"
#include "XPt2D.h"

// The snap distance of the routing code, in data units, 1.0 at start. The routing
// dialog sets it before each computation; a navigator reads it when it starts and its
// paths keep that value, so that routes already computed keep their geometry when the
// distance changes afterwards.
double XNavSnapDistance();
void XNavSetSnapDistance(double distance);

// Both ends within d of each other on each axis (|dx| <= d and |dy| <= d).
bool XNavNearAxes(const XPt2D& a, const XPt2D& b, double d);
// Squared distance not above d * d.
bool XNavNear2(const XPt2D& a, const XPt2D& b, double d);

// Node number not yet known.
constexpr uint32_t XNavNoNode = 0xFFFFFFFFu;

// One edge of the graph, built from one road object.
class XNavVec {
 public:
  // Plain mode: the cost of the named attribute when it has a value (0 when that value
  // is not a number), else the road's 2D length; node numbers 0, no direction.
  bool SetRoad(XGeoVector* road, const std::string& costName);
  // Attribute mode: each of the five attributes met exactly once, else false (the
  // road is left out). A name is compared exactly with the five names in this order,
  // and only the first equal one counts.
  bool SetRoadAttributes(XGeoVector* road, const std::string& costName,
                         const std::string& numberName, const std::string& directionName,
                         const std::string& initialName, const std::string& finalName);

  // The road may be travelled from its first vertex (direction other than '2'), from
  // its last vertex (direction other than '1').
  bool FromStart() const { return Direction != '2'; }
  bool FromEnd() const { return Direction != '1'; }

  XGeoVector* Road = nullptr;  // set only when the edge is complete; not owned
  uint32_t StartNode = XNavNoNode;
  XPt2D StartPt;
  uint32_t EndNode = XNavNoNode;
  XPt2D EndPt;
  double Cost = 0.0;
  uint32_t RoadNumber = XNavNoNode;  // unset in plain mode
  char Direction = 0;                // '1', '2', anything else (0 in plain mode): both ways
  bool Visited = false;              // used by the search

 private:
  // First and last vertex of the road; false when its geometry does not load or has
  // no vertex.
  bool TakeEnds(XGeoVector* road);
};

// A path of the search: the roads travelled from the start point, its cost and its
// end. While the search runs a path holds its parent path and its last road only; the
// navigator fills the roads array of the paths it keeps.
class XNavPath : public XGeoLine2D {
 public:
  XNavPath();
  ~XNavPath() override;

  // Starts at s along the edge, entered at its first vertex when that lies within the
  // snap distance of s and the road may be travelled from there, else at its last
  // vertex under the same conditions. False when the edge cannot be entered at s, or
  // when the path would end where it starts.
  bool Start(const XPt2D& s, XNavVec* edge, XGeoVector* startObject, double snap);
  // This path becomes parent extended along the edge (the end moves to the edge's
  // other end); false, the path unchanged, when the edge does not touch the parent's end.
  bool Extend(XNavPath* parent, XNavVec* edge);
  // The path may go on along the edge: same node, end within the snap distance on
  // both axes, and the road travelled in an allowed direction.
  bool CanFollow(const XNavVec* edge) const;

  // Two vertices in the straight form (state bit 0x02 clear), else one per vertex of
  // the roads, their shared ends counted once.
  uint32_t NbPt() const override;
  XPt2D Pt(uint32_t i) const override { return XYPoint(i, NbPt()); }
  // "COUT", the start object's and the node object's pairs, then each attribute of the
  // first road summed over the roads (the first number of each value).
  bool ReadAttributes(std::vector<std::string>& list) const override;
  // Builds the vertices: start and end point in the straight form, else the start
  // point then every road's vertices in travel order.
  bool LoadGeom() override;
  bool LoadGeom2D() override { return LoadGeom(); }

  double Cost = 0.0;
  uint32_t StartNode = XNavNoNode;
  XPt2D StartPt;
  uint32_t EndNode = XNavNoNode;
  XPt2D EndPt;
  std::vector<XGeoVector*> Roads;     // the roads in travel order; not owned
  bool Finished = false;              // no further edge continues the path
  XNavVec* NextEdge = nullptr;        // cached continuation; not owned
  XGeoVector* NodeObject = nullptr;   // node object at the end (node filter); not owned
  XGeoVector* StartObject = nullptr;  // object the search started from; not owned
  double Snap = 1.0;                  // snap distance of the computation
  XNavPath* Parent = nullptr;         // during the search: the path this one extends
  XGeoVector* LastRoad = nullptr;     // during the search: the last road travelled
  uint32_t RoadCount = 0;             // number of roads travelled
  uint64_t Order = 0;                 // place in the open list: insertion number
  bool HasChild = false;              // some result path extends this one

 private:
  // Moves the end to the edge's other end when the edge touches the end; false else.
  bool AdvanceAlong(const XNavVec* edge);
};
