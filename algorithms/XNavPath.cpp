/*
 * Turns road objects into graph edges and chains those edges into paths that serve as line
 * objects. An edge takes its ends from the road's vertices and its cost from an attribute or the
 * road's length. Start and Extend carry the end, cost, vertex count and bounds forward one edge at
 * a time, reading no vertices. LoadGeom in its detailed form and the attribute sums work from
 * Roads, which must be filled in travel order first. A path takes its snap distance at Start and
 * hands it to its extensions, so a later change of the shared value does not reach it.
 */
#include "XNavPath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "XNumberText.h"
#include "XParserXML.h"
#include "XStringTool.h"

namespace {
// Atomic, so a read on one thread never sees a half-written value stored by another.
std::atomic<double> g_SnapDistance{1.0};
}  // namespace

double XNavSnapDistance() { return g_SnapDistance.load(); }
void XNavSetSnapDistance(double distance) { g_SnapDistance.store(distance); }

// A square test, wider at the corners than XNavNear2: with d = 1, an offset of (0.8, 0.8) passes
// here but fails there, as 1.28 > 1. A NaN coordinate is near nothing in either test.
bool XNavNearAxes(const XPt2D& a, const XPt2D& b, double d) {
  return std::fabs(a.X - b.X) <= d && std::fabs(a.Y - b.Y) <= d;
}

bool XNavNear2(const XPt2D& a, const XPt2D& b, double d) { return Dist2(a, b) <= d * d; }

//-----------------------------------------------------------------------------
// Edges
//-----------------------------------------------------------------------------
bool XNavVec::TakeEnds(XGeoVector* road) {
  XGeoLoad load(road, true);
  // A road without a vertex has no ends; its vertex count would also break the
  // vertex count of every path through it.
  if (!load.Ok() || road->NbPt() == 0) return false;
  StartPt = road->Pt(0);
  EndPt = road->Pt(road->NbPt() - 1);
  return true;
}

bool XNavVec::SetRoad(XGeoVector* road, const std::string& costName) {
  if (!TakeEnds(road)) return false;
  const std::string value = costName.empty() ? std::string() : road->FindAttribute(costName, false);
  Cost = value.empty() ? road->Length() : XScanDouble(value);
  // With every node number 0, the node comparisons in the path methods hold for all edges and
  // position alone decides.
  StartNode = 0;
  EndNode = 0;
  Direction = 0;
  Road = road;
  return true;
}

bool XNavVec::SetRoadAttributes(XGeoVector* road, const std::string& costName,
                                const std::string& numberName, const std::string& directionName,
                                const std::string& initialName, const std::string& finalName) {
  std::vector<std::string> pairs;
  if (!road->ReadAttributes(pairs)) return false;
  const std::string* names[5] = {&costName, &numberName, &directionName, &initialName, &finalName};
  uint32_t initial = XNavNoNode, final = XNavNoNode;
  unsigned seen = 0;
  // Names and values alternate; the bound skips a last name that has no value.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    for (unsigned k = 0; k < 5; k++) {
      if (pairs[i] != *names[k]) continue;
      // An attribute met twice leaves the road out: a sum of weights could not tell
      // it from another set of attributes.
      if (seen & (1u << k)) return false;
      seen |= 1u << k;
      const std::string& value = pairs[i + 1];
      switch (k) {
        case 0:
          Cost = XScanDouble(value);
          break;
        case 1:
          RoadNumber = XScanUInt32(value);
          break;
        case 2:
          Direction = value.empty() ? 0 : value[0];
          break;
        case 3:
          initial = XScanUInt32(value);
          break;
        default:
          final = XScanUInt32(value);
          break;
      }
      // If two of the five names are the same text, the later one never gets its bit, so no road
      // can pass the test below.
      break;
    }
  }
  // 31 is the five bits 0 to 4 all set. The geometry is loaded only once the attributes are
  // complete.
  if (seen != 31u || !TakeEnds(road)) return false;
  StartNode = initial;
  EndNode = final;
  Road = road;
  return true;
}

//-----------------------------------------------------------------------------
// Paths
//-----------------------------------------------------------------------------
XNavPath::XNavPath() = default;
XNavPath::~XNavPath() = default;

bool XNavPath::Start(const XPt2D& s, XNavVec* edge, XGeoVector* startObject, double snap) {
  Roads.clear();
  StartObject = startObject;
  Snap = snap;
  StartNode = 0;
  StartPt = s;
  EndNode = 0;
  EndPt = s;
  // A one-way road is entered only at the end its direction allows; the end near the
  // start point then decides where the path goes.
  bool entered = false;
  if (edge->FromStart() && XNavNear2(edge->StartPt, s, snap)) {
    EndNode = edge->EndNode;
    EndPt = edge->EndPt;
    entered = true;
  }
  if (edge->FromEnd() && XNavNear2(edge->EndPt, s, snap)) {
    EndNode = edge->StartNode;
    EndPt = edge->StartPt;
    entered = true;
  }
  if (!entered) return false;
  // In plain mode both numbers are 0, so a small loop with both ends within reach of s is refused
  // here.
  if (EndNode == StartNode && XNavNearAxes(EndPt, s, snap)) return false;
  Cost = edge->Cost;
  Finished = false;
  NextEdge = nullptr;
  LastRoad = edge->Road;
  RoadCount = 1;
  PtCount = edge->Road->NbPt();
  Bounds = edge->Road->Frame();
  return true;
}

// Direction is not tested here: the navigator's NextEdge only offers edges that CanFollow has
// accepted.
bool XNavPath::AdvanceAlong(const XNavVec* edge) {
  if (edge->StartNode == EndNode && XNavNearAxes(edge->StartPt, EndPt, Snap)) {
    EndNode = edge->EndNode;
    EndPt = edge->EndPt;
    return true;
  }
  if (edge->EndNode == EndNode && XNavNearAxes(edge->EndPt, EndPt, Snap)) {
    EndNode = edge->StartNode;
    EndPt = edge->StartPt;
    return true;
  }
  return false;
}

bool XNavPath::Extend(XNavPath* parent, XNavVec* edge) {
  StartNode = parent->StartNode;
  StartPt = parent->StartPt;
  EndNode = parent->EndNode;
  EndPt = parent->EndPt;
  Snap = parent->Snap;
  // AdvanceAlong compares and moves this path's own end, so the parent's end and snap distance
  // must be copied before this call.
  if (!AdvanceAlong(edge)) return false;
  StartObject = parent->StartObject;
  Parent = parent;
  LastRoad = edge->Road;
  RoadCount = parent->RoadCount + 1;
  Cost = parent->Cost + edge->Cost;
  // The joint is counted once: a parent of 5 vertices and a road of 4 give 8. LoadGeom must arrive
  // at the same count.
  PtCount = parent->PtCount + edge->Road->NbPt() - 1;
  Bounds = parent->Bounds;
  Bounds.Union(edge->Road->Frame());
  Finished = false;
  NextEdge = nullptr;
  return true;
}

bool XNavPath::CanFollow(const XNavVec* edge) const {
  // Each end is paired with its own permission: an edge of direction '2' can be joined only at its
  // last vertex.
  if (edge->StartNode == EndNode && XNavNearAxes(edge->StartPt, EndPt, Snap) && edge->FromStart())
    return true;
  return edge->EndNode == EndNode && XNavNearAxes(edge->EndPt, EndPt, Snap) && edge->FromEnd();
}

uint32_t XNavPath::NbPt() const { return (State & XGeoStateDetail) ? PtCount : 2u; }

// The vertices are built in a local array and XYArray is set only on success, so after a failure
// the next call tries again.
bool XNavPath::LoadGeom() {
  if (XYArray != nullptr) return true;
  const uint32_t n = NbPt();
  double* xy = new (std::nothrow) double[2 * size_t(n)];
  if (xy == nullptr) return false;
  xy[0] = StartPt.X;
  xy[1] = StartPt.Y;
  if (!(State & XGeoStateDetail)) {
    xy[2] = EndPt.X;
    xy[3] = EndPt.Y;
    XYArray = xy;
    return true;
  }
  // The start point fills the first place and each road adds its vertices less one: roads of 3 and
  // 4 vertices take this from 1 to 3, then 6.
  uint32_t written = 1;
  for (XGeoVector* road : Roads) {
    XGeoLoad load(road, true);
    const uint32_t m = road->NbPt();
    // A road that does not load, or whose vertices no longer add up to the count the
    // path was built with, makes the path undrawable rather than overrun its array.
    if (!load.Ok() || m == 0 || written + (m - 1) > n) {
      delete[] xy;
      return false;
    }
    const XPt2D last(xy[2 * (written - 1)], xy[2 * (written - 1) + 1]);
    const bool forward = XNavNear2(last, road->Pt(0), Snap);
    // Starts at 1 because the joint is already written; a road of 4 vertices run backwards gives
    // vertices 2, 1, 0.
    for (uint32_t k = 1; k < m; k++) {
      const XPt2D p = road->Pt(forward ? k : m - 1 - k);
      xy[2 * written] = p.X;
      xy[2 * written + 1] = p.Y;
      written++;
    }
  }
  // Too few vertices would leave the tail of the array uninitialised.
  if (written != n) {
    delete[] xy;
    return false;
  }
  XYArray = xy;
  return true;
}

bool XNavPath::ReadAttributes(std::vector<std::string>& list) const {
  list.clear();
  list.push_back("COUT");
  list.push_back(XFixedText(Cost, 2));
  std::vector<std::string> pairs;
  if (StartObject != nullptr && StartObject->ReadAttributes(pairs))
    list.insert(list.end(), pairs.begin(), pairs.end());
  if (NodeObject != nullptr && NodeObject->ReadAttributes(pairs))
    list.insert(list.end(), pairs.begin(), pairs.end());
  // Paths in the straight form have no roads, so their list ends here without sums.
  if (Roads.empty()) return true;
  std::vector<std::string> first;
  if (!Roads[0]->ReadAttributes(first)) return false;
  const size_t k = first.size() / 2;
  std::vector<double> sums(k, 0.0);
  XStringTool tool;
  for (size_t r = 0; r < Roads.size(); r++) {
    const std::vector<std::string>* values = &first;
    if (r > 0) {
      // A later road that cannot be read adds nothing to the sums, whereas an unreadable first
      // road fails the call, since it supplies the names.
      if (!Roads[r]->ReadAttributes(pairs)) continue;
      values = &pairs;
    }
    // Values are matched by position, not by name. If the first road has 3 attributes and this one
    // 2, the third sum gets nothing from it; extra attributes are ignored.
    const size_t count = std::min(k, values->size() / 2);
    for (size_t i = 0; i < count; i++) sums[i] += tool.FindDouble((*values)[2 * i + 1]);
  }
  for (size_t i = 0; i < k; i++) {
    list.push_back(first[2 * i]);
    list.push_back(XFixedText(sums[i], 6));
  }
  return true;
}
