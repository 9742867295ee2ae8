/*
 * Searches the roads around a start point for the paths that stay below a cost limit, using plain
 * lists and full scans. Run first collects edges and forbidden turns, opens a path for each usable
 * edge at the start, and then lets Grow extend the cheapest continuation one edge at a time. The
 * Visited flag of the edges is shared by all paths, so an edge is added to one path at most. The
 * finished paths are then reduced, either to those ending on node objects or to those that are not
 * the beginning of another.
 */
#include "NavLiteralWalk.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "XGeoClass.h"
#include "XNavPath.h"
#include "XNavigator.h"
#include "XParserXML.h"

namespace ntest {
namespace {

struct Path {
  double cost = 0.0;
  uint32_t startNode = XNavNoNode;
  XPt2D startPt;
  uint32_t endNode = XNavNoNode;
  XPt2D endPt;
  std::vector<XGeoVector*> roads;
  bool finished = false;
  // Caches the result of NextEdge between rounds of Grow; null means it must be looked up again.
  XNavVec* next = nullptr;
  XGeoVector* nodeObject = nullptr;
};

class Walk {
 public:
  Walk(const XNavigator& nav, double snap) : nav_(nav), d_(snap) {}

  std::vector<LiteralPath> Run(const XPt2D& s, double maxCost, double maxSpeed) {
    // Half the side of the search square: a maxCost of 360 and a maxSpeed of 50 give 5000. Roads
    // whose frame misses the square are never loaded.
    const double r = maxCost * 1000.0 * maxSpeed / 3600.0;
    frame_ = XFrame(s.X - r, s.Y - r, s.X + r, s.Y + r);
    BuildEdges();
    BuildRestrictions();
    // Must come before the paths are opened and connections_ is filled: Grow needs open in
    // ascending cost, and a multimap keeps equal keys in insertion order, so NextEdge meets
    // cheaper edges first.
    std::stable_sort(edges_.begin(), edges_.end(),
                     [](const XNavVec* a, const XNavVec* b) { return a->Cost < b->Cost; });
    std::list<Path*> open;
    for (XNavVec* e : edges_) {
      if (!Near2(e->StartPt, s) && !Near2(e->EndPt, s)) continue;
      auto p = std::make_unique<Path>();
      if (Start(*p, s, e) && p->cost < maxCost) open.push_back(Keep(std::move(p)));
      // Marked even when Start refuses the edge or it costs too much, so no path can later run
      // back over an edge at the start point.
      e->Visited = true;
    }
    for (XNavVec* e : edges_) {
      connections_.emplace(e->StartNode, e);
      connections_.emplace(e->EndNode, e);
    }
    Grow(open, maxCost);
    if (nav_.NodeClass != nullptr)
      FilterByNode();
    else
      FilterPrefix();
    std::vector<LiteralPath> out;
    for (Path* p : results_)
      out.push_back(LiteralPath{p->roads, p->cost, p->endNode, p->endPt, p->nodeObject});
    return out;
  }

 private:
  // Near2 accepts a circle and NearAxes a square: with a snap of 1, points 0.8 apart on both axes
  // pass NearAxes but not Near2.
  bool Near2(const XPt2D& a, const XPt2D& b) const { return Dist2(a, b) <= d_ * d_; }
  bool NearAxes(const XPt2D& a, const XPt2D& b) const {
    return std::fabs(a.X - b.X) <= d_ && std::fabs(a.Y - b.Y) <= d_;
  }
  // all_ owns the paths for the whole walk, so the raw pointers in open and results_ stay valid
  // when a path leaves a list or all_ grows.
  Path* Keep(std::unique_ptr<Path> p) {
    all_.push_back(std::move(p));
    return all_.back().get();
  }

  void BuildEdges() {
    for (XGeoVector* road : nav_.RoadClass->Objects) {
      if (!road->Frame().Intersect(frame_) || !road->IsVisible()) continue;
      auto e = std::make_unique<XNavVec>();
      const bool ok =
          nav_.NumberName.empty()
              ? e->SetRoad(road, nav_.CostName)
              : e->SetRoadAttributes(road, nav_.CostName, nav_.NumberName, nav_.DirectionName,
                                     nav_.InitialName, nav_.FinalName);
      if (!ok) continue;
      edges_.push_back(e.get());
      owned_.push_back(std::move(e));
    }
  }

  void BuildRestrictions() {
    if (nav_.RestrictionClass == nullptr) return;
    for (XGeoVector* obj : nav_.RestrictionClass->Objects) {
      std::vector<std::string> pairs;
      if (!obj->IntersectFrame(frame_) || !obj->ReadAttributes(pairs)) continue;
      uint32_t from = XNavNoNode, to = XNavNoNode;
      bool hasFrom = false, hasTo = false;
      for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == nav_.InitialName) {
          from = XScanUInt32(pairs[i + 1]);
          hasFrom = true;
        } else if (pairs[i] == nav_.FinalName) {
          to = XScanUInt32(pairs[i + 1]);
          hasTo = true;
        }
      }
      if (!hasFrom || !hasTo) continue;
      XGeoVector *fromRoad = nullptr, *toRoad = nullptr;
      // Runs before the edges are sorted, so repeated road numbers resolve in class order. The
      // last match before the pair is complete wins: for 5, 5, 7 and a turn from 5 to 7, the
      // second 5 is taken. A turn with a road outside the square is dropped.
      for (XNavVec* e : edges_) {
        if (e->RoadNumber == from) fromRoad = e->Road;
        if (e->RoadNumber == to) toRoad = e->Road;
        if (fromRoad && toRoad) break;
      }
      if (fromRoad && toRoad) restrictions_.emplace(fromRoad, toRoad);
    }
  }

  bool Start(Path& p, const XPt2D& s, XNavVec* e) const {
    p.startNode = 0;
    p.startPt = s;
    p.endNode = 0;
    p.endPt = s;
    bool entered = false;
    if (e->Direction != '2' && Near2(e->StartPt, s)) {
      p.endNode = e->EndNode;
      p.endPt = e->EndPt;
      entered = true;
    }
    // Direction '1' allows travel from start to end only, and '2' the reverse. When both ends lie
    // near s and both ways are open, this second case overrides the first.
    if (e->Direction != '1' && Near2(e->EndPt, s)) {
      p.endNode = e->StartNode;
      p.endPt = e->StartPt;
      entered = true;
    }
    if (!entered) return false;
    if (p.endNode == p.startNode && NearAxes(p.endPt, s)) return false;
    p.cost = e->Cost;
    p.roads = {e->Road};
    return true;
  }

  // Does not look at Direction; the edge must have passed CanFollow for this path, as those from
  // NextEdge have.
  bool AddEdge(Path& p, const XNavVec* e) const {
    if (e->StartNode == p.endNode && NearAxes(e->StartPt, p.endPt)) {
      p.endNode = e->EndNode;
      p.endPt = e->EndPt;
    } else if (e->EndNode == p.endNode && NearAxes(e->EndPt, p.endPt)) {
      p.endNode = e->StartNode;
      p.endPt = e->StartPt;
    } else {
      return false;
    }
    p.roads.push_back(e->Road);
    p.cost += e->Cost;
    p.next = nullptr;
    return true;
  }

  bool CanFollow(const Path& p, const XNavVec* e) const {
    if (e->StartNode == p.endNode && NearAxes(e->StartPt, p.endPt) && e->Direction != '2')
      return true;
    return e->EndNode == p.endNode && NearAxes(e->EndPt, p.endPt) && e->Direction != '1';
  }

  // Looks at one pair of consecutive roads only, in the given order; the reverse turn needs its
  // own entry.
  bool IsRestricted(const XGeoVector* from, const XGeoVector* to) const {
    auto range = restrictions_.equal_range(from);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == to) return true;
    return false;
  }

  XNavVec* NextEdge(const Path& p) const {
    auto range = connections_.equal_range(p.endNode);
    for (auto it = range.first; it != range.second; ++it) {
      XNavVec* e = it->second;
      if (!e->Visited && CanFollow(p, e) &&
          !IsRestricted(p.roads.empty() ? nullptr : p.roads.back(), e->Road))
        return e;
    }
    return nullptr;
  }

  // Each round marks one more edge as visited, so the loop ends. A path leaves open only when it
  // has no edge left to take.
  void Grow(std::list<Path*>& open, double maxCost) {
    while (!open.empty()) {
      double bestTotal = 1e99;
      Path* best = nullptr;
      XNavVec* bestEdge = nullptr;
      int counter = 0;
      for (auto it = open.begin(); it != open.end();) {
        Path* p = *it;
        if (p->finished) {
          results_.push_back(p);
          it = open.erase(it);
          continue;
        }
        // open is in ascending cost, so with non-negative edge costs no later path can beat
        // bestTotal. With path costs 10, 12, 14 and next edges of 5 and 1 for the first two, the
        // totals are 15 and 13, and the scan stops at 14.
        if (bestEdge != nullptr && p->cost > bestTotal) break;
        if (p->next == nullptr) p->next = NextEdge(*p);
        if (p->next == nullptr) {
          p->finished = true;
          results_.push_back(p);
          it = open.erase(it);
          continue;
        }
        counter++;
        const double total = p->cost + p->next->Cost;
        if (bestEdge == nullptr || total < bestTotal) {
          best = p;
          bestEdge = p->next;
          bestTotal = total;
        }
        ++it;
      }
      if (bestEdge == nullptr) break;
      // A copy is extended and the original stays open, so it can still branch into its other
      // edges.
      auto copy = std::make_unique<Path>(*best);
      AddEdge(*copy, bestEdge);
      if (maxCost > copy->cost) {
        Path* np = Keep(std::move(copy));
        // Inserting before the first costlier path keeps the order that the early break relies on.
        auto at = std::find_if(open.begin(), open.end(),
                               [np](const Path* q) { return q->cost > np->cost; });
        open.insert(at, np);
      }
      // Done even when the copy was over the limit; otherwise the same edge would be chosen again
      // in the next round.
      bestEdge->Visited = true;
      // Without this, a path holding the edge in its cache would take it although it is now
      // visited.
      for (Path* p : open)
        if (p->next == bestEdge) p->next = nullptr;
      if (counter == 0) break;
    }
  }

  void SortPaths() {
    std::stable_sort(results_.begin(), results_.end(),
                     [](const Path* a, const Path* b) { return a->cost < b->cost; });
  }

  static bool IsPrefixOf(const Path* a, const Path* b) {
    return a->roads.size() <= b->roads.size() &&
           std::equal(a->roads.begin(), a->roads.end(), b->roads.begin());
  }

  // Extended paths also reach results_ themselves, as beginnings of longer ones. Of A, A-B, A-B-C
  // and A-D, only A-B-C and A-D remain. Sorting first lets the search look at later paths only,
  // since a beginning costs no more than its extension.
  void FilterPrefix() {
    SortPaths();
    std::vector<Path*> kept;
    for (size_t i = 0; i < results_.size(); i++) {
      bool prefix = false;
      for (size_t j = i + 1; j < results_.size() && !prefix; j++)
        prefix = IsPrefixOf(results_[i], results_[j]);
      if (!prefix) kept.push_back(results_[i]);
    }
    results_ = kept;
  }

  void FilterByNode() {
    struct Entry {
      XGeoVector* object;
      uint32_t number;
      XPt2D position;
    };
    std::vector<Entry> entries;
    for (XGeoVector* obj : nav_.NodeClass->Objects) {
      if (!obj->IsVisible()) continue;
      const XFrame f = obj->Frame();
      entries.push_back(Entry{obj, XScanUInt32(obj->FindAttribute(nav_.NumberName, false)),
                              XPt2D((f.Xmin + f.Xmax) * 0.5, (f.Ymin + f.Ymax) * 0.5)});
    }
    std::vector<Path*> reached;
    for (Path* p : results_) {
      for (const Entry& e : entries)
        if (e.number == p->endNode && NearAxes(e.position, p->endPt)) {
          p->nodeObject = e.object;
          reached.push_back(p);
          break;
        }
    }
    results_ = reached;
    if (results_.empty()) return;
    SortPaths();
    std::vector<Path*> kept;
    // Keeps the cheapest path to each end and returns them in descending cost, unlike
    // FilterPrefix. Costs 3, 5, 6 ending at nodes 7, 8, 7 in the same places leave 5, then 3.
    for (size_t i = results_.size(); i-- > 1;) {
      bool earlier = false;
      for (size_t j = 0; j < i && !earlier; j++)
        earlier = results_[j]->endNode == results_[i]->endNode &&
                  NearAxes(results_[j]->endPt, results_[i]->endPt);
      if (!earlier) kept.push_back(results_[i]);
    }
    kept.push_back(results_[0]);
    results_ = kept;
  }

  const XNavigator& nav_;
  double d_;
  XFrame frame_;
  // Owns the edges that edges_, connections_ and the paths point to.
  std::vector<std::unique_ptr<XNavVec>> owned_;
  std::vector<XNavVec*> edges_;
  std::multimap<const XGeoVector*, const XGeoVector*> restrictions_;
  std::multimap<uint32_t, XNavVec*> connections_;
  std::vector<std::unique_ptr<Path>> all_;
  std::vector<Path*> results_;
};

}  // namespace

// The walk and its edges end with this call; the result keeps pointers only to road and node
// objects held by the classes of nav.
std::vector<LiteralPath> LiteralRoute(const XNavigator& nav, const XPt2D& p, double maxCost,
                                      double maxSpeed, double snap) {
  Walk walk(nav, snap);
  return walk.Run(p, maxCost, maxSpeed);
}

}  // namespace ntest
