#include "XNavigator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_set>

#include "XError.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XNumberText.h"
#include "XParserXML.h"
#include "XWait.h"

namespace {

void LogInfo(XError* log, const std::string& text) {
  if (log != nullptr) log->Info(text.c_str(), XErrNone);
}

// A step of the computation: status text and log entry.
void Announce(XWait* wait, XError* log, const char* text) {
  XWaitStatus(wait, text);
  LogInfo(log, text);
}

bool CheaperPath(const XNavPath* a, const XNavPath* b) { return a->Cost < b->Cost; }

}  // namespace

XNavigator::XNavigator() = default;

XNavigator::~XNavigator() { Clear(); }

void XNavigator::Clear() {
  for (XNavPath* p : m_Paths) delete p;
  m_Paths.clear();
  Results.clear();
  Edges.clear();
  m_Restrictions.clear();
  m_Connections.Reset(m_dSnap);
}

XNavPath* XNavigator::NewPath() {
  m_Paths.push_back(new XNavPath());
  return m_Paths.back();
}

void XNavigator::DropLastPath() {
  delete m_Paths.back();
  m_Paths.pop_back();
}

//-----------------------------------------------------------------------------
// Graph
//-----------------------------------------------------------------------------
bool XNavigator::PrepareData(const XPt2D& start, double radius) {
  SearchFrame = XFrame(start.X - radius, start.Y - radius, start.X + radius, start.Y + radius);
  Clear();
  if (RoadClass == nullptr) return true;
  for (XGeoVector* road : RoadClass->Objects) {
    if (!road->Frame().Intersect(SearchFrame) || !road->IsVisible()) continue;
    XNavVec edge;
    const bool ok = NumberName.empty()
                        ? edge.SetRoad(road, CostName)
                        : edge.SetRoadAttributes(road, CostName, NumberName, DirectionName,
                                                 InitialName, FinalName);
    // A cost that is not a finite number could never take part in a path below the
    // maximum cost, and would make the order of the open paths undefined.
    if (ok && std::isfinite(edge.Cost)) Edges.push_back(edge);
  }
  return true;
}

bool XNavigator::CreateRestrictions(const std::string& initialName, const std::string& finalName) {
  if (RestrictionClass == nullptr) return true;
  // The edges of each road number, in edge order.
  std::unordered_map<uint32_t, std::vector<uint32_t>> byNumber;
  for (uint32_t i = 0; i < Edges.size(); i++) byNumber[Edges[i].RoadNumber].push_back(i);
  std::vector<std::string> pairs;
  for (XGeoVector* obj : RestrictionClass->Objects) {
    if (!obj->IntersectFrame(SearchFrame) || !obj->ReadAttributes(pairs)) continue;
    uint32_t from = XNavNoNode, to = XNavNoNode;
    bool hasFrom = false, hasTo = false;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (pairs[i] == initialName) {
        from = XScanUInt32(pairs[i + 1]);
        hasFrom = true;
      } else if (pairs[i] == finalName) {
        to = XScanUInt32(pairs[i + 1]);
        hasTo = true;
      }
    }
    if (!hasFrom || !hasTo) continue;
    auto f = byNumber.find(from), t = byNumber.find(to);
    if (f == byNumber.end() || t == byNumber.end()) continue;
    // Walking the edges in order, each match replaces the earlier one of its number
    // until both roads are known: the last match of each number up to the first edge
    // at which both are.
    const uint32_t both = std::max(f->second.front(), t->second.front());
    const auto lastUpTo = [both](const std::vector<uint32_t>& list) {
      return *(std::upper_bound(list.begin(), list.end(), both) - 1);
    };
    m_Restrictions.emplace(Edges[lastUpTo(f->second)].Road, Edges[lastUpTo(t->second)].Road);
  }
  return true;
}

bool XNavigator::IsRestricted(const XGeoVector* from, const XGeoVector* to) const {
  if (m_Restrictions.empty() || from == nullptr) return false;
  auto range = m_Restrictions.equal_range(from);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == to) return true;
  return false;
}

std::vector<uint32_t> XNavigator::FindInitialEdges(const XPt2D& p) const {
  std::vector<uint32_t> found;
  for (uint32_t i = 0; i < Edges.size(); i++)
    if (XNavNear2(Edges[i].StartPt, p, m_dSnap) || XNavNear2(Edges[i].EndPt, p, m_dSnap))
      found.push_back(i);
  return found;
}

void XNavigator::BuildConnections() {
  m_Connections.Reset(m_dSnap);
  for (uint32_t i = 0; i < Edges.size(); i++) {
    m_Connections.Insert(Edges[i].StartNode, Edges[i].StartPt, i);
    m_Connections.Insert(Edges[i].EndNode, Edges[i].EndPt, i);
  }
}

XNavVec* XNavigator::NextEdge(const XNavPath* path) {
  uint32_t best = std::numeric_limits<uint32_t>::max();
  m_Connections.Visit(path->EndNode, path->EndPt, [&](std::vector<uint32_t>& list) {
    // The lists are in edge order; used edges are dropped from them on the way.
    size_t kept = 0;
    for (uint32_t i : list) {
      XNavVec& edge = Edges[i];
      if (edge.Visited) continue;
      list[kept++] = i;
      if (i < best && path->CanFollow(&edge) && !IsRestricted(path->LastRoad, edge.Road)) best = i;
    }
    list.resize(kept);
  });
  return best < Edges.size() ? &Edges[best] : nullptr;
}

//-----------------------------------------------------------------------------
// Search
//-----------------------------------------------------------------------------
bool XNavigator::Compute(const XPt2D& start, double maxCost, double maxSpeed, bool straight,
                         XWait* wait) {
  m_dSnap = XNavSnapDistance();
  Clear();
  StartPt = start;
  MaxCost = maxCost;
  if (wait != nullptr) wait->SetRange(0, 6);
  if (Log != nullptr) {
    if (RoadClass != nullptr) LogInfo(Log, "Classe Route : " + RoadClass->Name());
    if (NodeClass != nullptr) LogInfo(Log, "Classe Noeud : " + NodeClass->Name());
    LogInfo(Log, "Cout max : " + XFixedText(maxCost, 6));
  }

  XWaitStatus(wait, "Preparation des donnees");
  // The distance in metres covered in maxCost seconds at maxSpeed km/h.
  const double radius = maxCost * 1000.0 * maxSpeed / 3600.0;
  if (!PrepareData(start, radius)) {
    if (Log != nullptr) Log->Error("Preparation des donnees impossible", XErrNone);
    return false;
  }
  XWaitStepIt(wait);
  XWaitStatus(wait, "Creation des restrictions");
  if (!CreateRestrictions(InitialName, FinalName)) {
    if (Log != nullptr) Log->Error("Creation des restrictions impossible", XErrNone);
    return false;
  }
  // Cheapest first: the first usable edge at a node is its cheapest continuation.
  std::stable_sort(Edges.begin(), Edges.end(),
                   [](const XNavVec& a, const XNavVec& b) { return a.Cost < b.Cost; });

  XWaitStepIt(wait);
  Announce(wait, Log, "Recherche des chemins initiaux");
  std::vector<XNavPath*> initial;
  for (uint32_t i : FindInitialEdges(start)) {
    XNavVec& edge = Edges[i];
    XNavPath* path = NewPath();
    if (!path->Start(start, &edge, StartObject, m_dSnap) || !(path->Cost < maxCost))
      DropLastPath();
    else
      initial.push_back(path);
    edge.Visited = true;
  }

  XWaitStepIt(wait);
  Announce(wait, Log, "Creation des connexions");
  BuildConnections();

  XWaitStepIt(wait);
  Announce(wait, Log, "Creation des chemins");
  Grow(initial);

  XWaitStepIt(wait);
  Announce(wait, Log, "Filtrage des chemins");
  if (NodeClass != nullptr)
    FilterByNode();
  else
    FilterPrefix();

  XWaitStepIt(wait);
  Announce(wait, Log, "Ajout des chemins");
  TakeResults(straight);
  SetName("Navigation");
  return true;
}

void XNavigator::Grow(const std::vector<XNavPath*>& initial) {
  struct Open {
    double total;  // path cost + cost of its cached next edge
    double cost;
    uint64_t order;
    XNavPath* path;
  };
  // The head is the open path a walk of the open list (by cost, then insertion)
  // would pick: least total, then least cost, then earliest insertion.
  const auto later = [](const Open& a, const Open& b) {
    if (a.total != b.total) return a.total > b.total;
    if (a.cost != b.cost) return a.cost > b.cost;
    return a.order > b.order;
  };
  std::priority_queue<Open, std::vector<Open>, decltype(later)> open(later);
  // Caches the path's next edge and queues it, or finishes it when there is none.
  const auto enqueue = [&](XNavPath* path) {
    path->NextEdge = NextEdge(path);
    if (path->NextEdge == nullptr) {
      path->Finished = true;
      Results.push_back(path);
    } else {
      open.push(Open{path->Cost + path->NextEdge->Cost, path->Cost, path->Order, path});
    }
  };
  m_nOrder = 0;
  for (XNavPath* path : initial) {
    path->Order = m_nOrder++;
    enqueue(path);
  }
  while (!open.empty()) {
    XNavPath* best = open.top().path;
    open.pop();
    XNavVec* edge = best->NextEdge;
    // Another path used the cached edge meanwhile: its next edge costs at least as
    // much, so the path takes its place again with its new total.
    if (edge->Visited) {
      enqueue(best);
      continue;
    }
    edge->Visited = true;
    XNavPath* child = NewPath();
    if (child->Extend(best, edge) && MaxCost > child->Cost) {
      child->Order = m_nOrder++;
      enqueue(child);
    } else {
      DropLastPath();
    }
    // The path stays open and may go on along another edge.
    enqueue(best);
  }
}

void XNavigator::SortPaths() { std::stable_sort(Results.begin(), Results.end(), CheaperPath); }

void XNavigator::FilterPrefix() {
  // Each edge is used once, so a path is a prefix of another exactly when it is one
  // of its ancestors: the paths that some result extends go.
  for (XNavPath* p : Results)
    if (p->Parent != nullptr) p->Parent->HasChild = true;
  Results.erase(
      std::remove_if(Results.begin(), Results.end(), [](const XNavPath* p) { return p->HasChild; }),
      Results.end());
  SortPaths();
}

void XNavigator::FilterByNode() {
  struct Node {
    XGeoVector* object;
    XPt2D position;
  };
  std::vector<Node> nodes;
  XNavCellIndex nodeIndex;
  nodeIndex.Reset(m_dSnap);
  for (XGeoVector* obj : NodeClass->Objects) {
    if (!obj->IsVisible()) continue;
    const XFrame f = obj->Frame();
    const XPt2D centre((f.Xmin + f.Xmax) * 0.5, (f.Ymin + f.Ymax) * 0.5);
    const uint32_t number = XScanUInt32(obj->FindAttribute(NumberName, false));
    nodeIndex.Insert(number, centre, uint32_t(nodes.size()));
    nodes.push_back(Node{obj, centre});
  }
  // The first node object of the path's end node at its end point.
  std::vector<XNavPath*> reached;
  for (XNavPath* p : Results) {
    uint32_t first = std::numeric_limits<uint32_t>::max();
    nodeIndex.Visit(p->EndNode, p->EndPt, [&](std::vector<uint32_t>& list) {
      for (uint32_t i : list)
        if (i < first && XNavNearAxes(nodes[i].position, p->EndPt, m_dSnap)) first = i;
    });
    if (first < nodes.size()) {
      p->NodeObject = nodes[first].object;
      reached.push_back(p);
    }
  }
  Results.swap(reached);
  SortPaths();
  // A path goes when a cheaper one (earlier in the sorted order, kept or not) ends at
  // the same node; the kept ones, costliest first.
  XNavCellIndex ends;
  ends.Reset(m_dSnap);
  std::vector<XNavPath*> kept;
  for (uint32_t i = 0; i < Results.size(); i++) {
    XNavPath* p = Results[i];
    bool earlier = false;
    ends.Visit(p->EndNode, p->EndPt, [&](std::vector<uint32_t>& list) {
      for (uint32_t j : list)
        if (XNavNearAxes(Results[j]->EndPt, p->EndPt, m_dSnap)) earlier = true;
    });
    ends.Insert(p->EndNode, p->EndPt, i);
    if (!earlier) kept.push_back(p);
  }
  Results.assign(kept.rbegin(), kept.rend());
}

void XNavigator::TakeResults(bool straight) {
  for (XNavPath* p : Results) {
    if (straight) {
      p->SetStateBit1(false);
      p->Unload();
      p->Roads.clear();
    } else {
      p->Roads.resize(p->RoadCount);
      const XNavPath* q = p;
      for (uint32_t i = p->RoadCount; i-- > 0; q = q->Parent) p->Roads[i] = q->LastRoad;
    }
  }
  // Every kept path now holds its own roads: its ancestors may go.
  std::unordered_set<const XNavPath*> keep(Results.begin(), Results.end());
  for (XNavPath*& p : m_Paths) {
    if (keep.count(p) != 0) {
      p->Parent = nullptr;
      p->NextEdge = nullptr;
      p = nullptr;
    } else {
      delete p;
    }
  }
  m_Paths.clear();
  Bounds = XFrame(0.0, 0.0, 0.0, 0.0);
  for (XNavPath* p : Results) AddObject(p);
  Results.clear();
}

int XNavigator::RemoveDependents(XGeoBase* base, const XGeoClass* cls) {
  if (base == nullptr || cls == nullptr) return 0;
  // Pointers compared only: a navigator's start object may already be gone.
  const std::unordered_set<const XGeoVector*> members(cls->Objects.begin(), cls->Objects.end());
  std::vector<XGeoMap*> leaving;
  for (XGeoMap* map : base->Maps) {
    auto* nav = dynamic_cast<XNavigator*>(map);
    if (nav != nullptr &&
        (nav->RoadClass == cls || nav->NodeClass == cls || members.count(nav->StartObject) != 0))
      leaving.push_back(map);
  }
  for (XGeoMap* map : leaving) base->RemoveMap(map);
  return int(leaving.size());
}
