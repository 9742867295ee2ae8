// Beam mechanics of the polygon clipping sweep, shared by every output form.
//
// The edges of both operands are grouped into bounds that rise from local minima. The
// sweep visits the distinct vertex heights from the lowest up, keeping the edges that
// span the current beam in an active edge table. At each boundary, and at each
// crossing of two edges inside a beam, the four quadrants around the point are
// classified by which of them belong to the result; what is done with each class is
// left to an action set, so that contours and triangle strips share one engine.
//
// The action set is a class with:
//   using Output = ...;                       what the edges refer to above and below
//   void BeginBoundary();                     called before the classification pass
//   void AtBoundary(int cls, Edge* e, double x, double y);
//   void AtCrossing(int cls, Edge* e0, Edge* e1, double x, double y);
// where cls is tr + 2 tl + 4 br + 8 bl of the quadrant flags.
//
// Polygons are read with the even-odd rule; contour orientation plays no part. Heights
// are compared exactly; two near-equality tests use the absolute tolerance 2^-52.
// This file is included only by the algorithm sources, which are built without fused
// multiply-adds so that every crossing point comes out the same on every target.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "XPt2D.h"

namespace XPolySweep {

// Operation codes.
enum Operation : int { kDifference = 0, kIntersection = 1, kXor = 2, kUnion = 3 };
// Roles of the operands, indexing the per-role pairs.
enum Role : int { kClip = 0, kSubject = 1 };
// Sides of the current boundary, indexing the above/below pairs.
enum Level : int { kAbove = 0, kBelow = 1 };
// Bundle states.
enum BundleState : int { kSingle = 0, kHead = 1, kTail = 2 };

constexpr double kEpsilon = DBL_EPSILON;  // 2^-52

// One contour as the sweep reads it. A skipped contour takes no part in the clip.
struct Ring {
  const XPt2D* points = nullptr;
  size_t count = 0;
  bool skip = false;
};

template <class Output>
struct Edge {
  XPt2D bottom;             // lower end
  XPt2D top;                // upper end
  double xb = 0.0;          // X at the bottom of the current beam
  double xt = 0.0;          // X at the top of the current beam
  double slope = 0.0;       // dX / dY, finite since edges are never horizontal
  int role = kClip;         // kClip or kSubject
  bool carries[2][2] = {};  // [above/below][role]: carries a contour of that role
  bool side[2] = {};        // [role]: parity just left of the edge
  int state[2] = {};        // [above/below]: bundle state
  Output* out[2] = {};      // [above/below]: the output the edge bounds
  Edge* prev = nullptr;     // neighbours in the active edge table
  Edge* next = nullptr;
  Edge* pred = nullptr;  // the edges below and above it in its bound
  Edge* succ = nullptr;
};

// Quadrant classification of an edge at a boundary (exists, parities before the edge,
// horizontal states and carried flags given per role).
struct BoundaryInput {
  bool exists[2];
  bool parity[2];
  bool horiz[2];
  bool above[2];
  bool below[2];
};

// Combines the two roles' occupancy of one quadrant by the operation.
inline bool Combine(int op, bool clip, bool subject) {
  switch (op) {
    case kXor:
      return clip != subject;
    case kUnion:
      return clip || subject;
    default:
      return clip && subject;
  }
}

// Whether the edge contributes, and its class, at a boundary.
inline bool ClassifyBoundary(int op, const BoundaryInput& in, int& cls) {
  const bool* p = in.parity;
  const bool* h = in.horiz;
  const bool* a = in.above;
  const bool* b = in.below;
  bool contributing;
  switch (op) {
    case kXor:
      contributing = in.exists[kClip] || in.exists[kSubject];
      break;
    case kUnion:
      contributing = (in.exists[kClip] && (!p[kSubject] || h[kSubject])) ||
                     (in.exists[kSubject] && (!p[kClip] || h[kClip])) ||
                     (in.exists[kClip] && in.exists[kSubject] && p[kClip] == p[kSubject]);
      break;
    default:
      contributing = (in.exists[kClip] && (p[kSubject] || h[kSubject])) ||
                     (in.exists[kSubject] && (p[kClip] || h[kClip])) ||
                     (in.exists[kClip] && in.exists[kSubject] && p[kClip] == p[kSubject]);
      break;
  }
  const bool br = Combine(op, p[kClip], p[kSubject]);
  const bool bl = Combine(op, p[kClip] != a[kClip], p[kSubject] != a[kSubject]);
  const bool tr = Combine(op, p[kClip] != h[kClip], p[kSubject] != h[kSubject]);
  const bool tl =
      Combine(op, (p[kClip] != h[kClip]) != b[kClip], (p[kSubject] != h[kSubject]) != b[kSubject]);
  cls = int(tr) + 2 * int(tl) + 4 * int(br) + 8 * int(bl);
  return contributing;
}

// Class at a crossing, from the in-parities and the carried-above flags of both edges.
inline int ClassifyCrossing(int op, const bool in[2], const bool a0[2], const bool a1[2]) {
  const bool tr = Combine(op, in[kClip], in[kSubject]);
  const bool tl = Combine(op, in[kClip] != a1[kClip], in[kSubject] != a1[kSubject]);
  const bool br = Combine(op, in[kClip] != a0[kClip], in[kSubject] != a0[kSubject]);
  const bool bl = Combine(op, (in[kClip] != a1[kClip]) != a0[kClip],
                          (in[kSubject] != a1[kSubject]) != a0[kSubject]);
  return int(tr) + 2 * int(tl) + 4 * int(br) + 8 * int(bl);
}

// Next horizontal state of a role, from its state, its exists value (1 to 3) and its
// parity after the edge.
inline int NextHorizontal(int state, int exists, bool parity) {
  static const int kTable[3][6] = {{1, 2, 2, 1, 0, 0}, {0, 0, 0, 0, 2, 2}, {0, 0, 0, 0, 1, 1}};
  return kTable[state][2 * (exists - 1) + (parity ? 1 : 0)];
}

template <class Actions>
class Engine {
 public:
  using Output = typename Actions::Output;
  using E = Edge<Output>;

  // Builds the bounds of the subject, then of the clip. False when no bound exists
  // (nothing to sweep).
  bool Build(int op, const std::vector<Ring>& subject, const std::vector<Ring>& clip) {
    m_Op = op;
    size_t kept = 0;
    for (const std::vector<Ring>* rings : {&subject, &clip})
      for (const Ring& r : *rings)
        if (!r.skip) kept += r.count;
    m_Edges.clear();
    m_Edges.reserve(kept);
    m_Bounds.clear();
    m_Heights.clear();
    for (const Ring& r : subject)
      if (!r.skip) AddContour(r, kSubject);
    for (const Ring& r : clip)
      if (!r.skip) AddContour(r, kClip);
    if (m_Bounds.empty()) return false;
    // Local minima by height; the bounds of one minimum by bottom X, then by slope,
    // equal ones in the order they were found.
    std::stable_sort(m_Bounds.begin(), m_Bounds.end(), [](const Bound& a, const Bound& b) {
      if (a.y != b.y) return a.y < b.y;
      if (a.first->bottom.X != b.first->bottom.X) return a.first->bottom.X < b.first->bottom.X;
      return a.first->slope < b.first->slope;
    });
    std::sort(m_Heights.begin(), m_Heights.end());
    m_Heights.erase(std::unique(m_Heights.begin(), m_Heights.end()), m_Heights.end());
    return true;
  }

  // Runs the sweep over the boundaries built by Build.
  void Run(Actions& actions) {
    bool parity[2] = {m_Op == kDifference, false};
    size_t nextBound = 0;
    m_Aet = nullptr;
    for (size_t b = 0; b < m_Heights.size(); ++b) {
      const double yb = m_Heights[b];
      const bool last = b + 1 == m_Heights.size();
      const double yt = last ? yb : m_Heights[b + 1];
      const double dy = yt - yb;

      while (nextBound < m_Bounds.size() && m_Bounds[nextBound].y == yb)
        InsertEdge(m_Bounds[nextBound++].first);

      MakeBundles(yb);
      ClassifyBoundaryEdges(actions, yb, parity);
      RemoveAndAdvance(yb, yt, last);
      if (last) break;
      FindCrossings(dy);
      ProcessCrossings(actions, yb);
      NextBeam(yt);
    }
  }

 private:
  struct Bound {
    double y;
    E* first;
  };
  struct Crossing {
    E* e0;
    E* e1;
    double x;
    double y;  // relative to the bottom of the beam
  };
  struct StackEntry {
    E* edge;
    double xb;
    double xt;
    double slope;
  };

  // Keeps the ends of horizontal runs only, records their heights, and builds the
  // forward bounds, then the reverse bounds, of one contour.
  void AddContour(const Ring& ring, int role) {
    const size_t n = ring.count;
    const XPt2D* v = ring.points;
    m_Kept.clear();
    for (size_t i = 0; i < n; ++i) {
      const double yp = v[(i + n - 1) % n].Y;
      const double yn = v[(i + 1) % n].Y;
      if (yp != v[i].Y || yn != v[i].Y) {
        m_Kept.push_back(v[i]);
        m_Heights.push_back(v[i].Y);
      }
    }
    const size_t k = m_Kept.size();
    if (k == 0) return;
    auto y = [this, k](size_t i) { return m_Kept[i % k].Y; };
    // Forward minima: bounds run with increasing index while strictly rising.
    for (size_t i = 0; i < k; ++i) {
      if (!(y(i + k - 1) >= y(i) && y(i + 1) > y(i))) continue;
      size_t count = 1;
      size_t top = (i + 1) % k;
      while (y(top + 1) > y(top)) {
        ++count;
        top = (top + 1) % k;
      }
      MakeBound(i, count, +1, role);
    }
    // Reverse minima: bounds run with decreasing index while strictly rising.
    for (size_t i = 0; i < k; ++i) {
      if (!(y(i + k - 1) > y(i) && y(i + 1) >= y(i))) continue;
      size_t count = 1;
      size_t top = (i + k - 1) % k;
      while (y(top + k - 1) > y(top)) {
        ++count;
        top = (top + k - 1) % k;
      }
      MakeBound(i, count, -1, role);
    }
  }

  void MakeBound(size_t start, size_t count, int step, int role) {
    const size_t k = m_Kept.size();
    const size_t base = m_Edges.size();
    size_t v = start;
    for (size_t i = 0; i < count; ++i) {
      E e;
      e.bottom = m_Kept[v];
      v = step > 0 ? (v + 1) % k : (v + k - 1) % k;
      e.top = m_Kept[v];
      e.xb = e.bottom.X;
      e.slope = (e.top.X - e.bottom.X) / (e.top.Y - e.bottom.Y);
      e.role = role;
      e.side[kClip] = m_Op == kDifference;
      e.side[kSubject] = false;
      m_Edges.push_back(e);
    }
    for (size_t i = 0; i < count; ++i) {
      E& e = m_Edges[base + i];
      e.succ = i + 1 < count ? &m_Edges[base + i + 1] : nullptr;
      e.pred = i > 0 ? &m_Edges[base + i - 1] : nullptr;
    }
    m_Bounds.push_back(Bound{m_Kept[start].Y, &m_Edges[base]});
  }

  // Into the active table before the first edge whose X at the beam bottom is greater,
  // or equal with a greater slope; after the equal ones.
  void InsertEdge(E* edge) {
    E* prev = nullptr;
    E* at = m_Aet;
    while (at && !(edge->xb < at->xb || (edge->xb == at->xb && edge->slope < at->slope))) {
      prev = at;
      at = at->next;
    }
    edge->prev = prev;
    edge->next = at;
    if (prev)
      prev->next = edge;
    else
      m_Aet = edge;
    if (at) at->prev = edge;
  }

  // Edges that coincide above the boundary act as one, carrying the parity of all.
  void MakeBundles(double yb) {
    E* e0 = m_Aet;
    for (E* e = m_Aet; e; e = e->next) {
      e->carries[kAbove][e->role] = e->top.Y != yb;
      e->carries[kAbove][1 - e->role] = false;
      e->state[kAbove] = kSingle;
      if (e == m_Aet || !e->carries[kAbove][e->role]) continue;
      if (std::fabs(e0->xb - e->xb) <= kEpsilon && std::fabs(e0->slope - e->slope) <= kEpsilon &&
          e0->top.Y != yb) {
        e->carries[kAbove][e->role] ^= e0->carries[kAbove][e->role];
        e->carries[kAbove][1 - e->role] = e0->carries[kAbove][1 - e->role];
        e->state[kAbove] = kHead;
        e0->carries[kAbove][kClip] = false;
        e0->carries[kAbove][kSubject] = false;
        e0->state[kAbove] = kTail;
      }
      e0 = e;
    }
  }

  void ClassifyBoundaryEdges(Actions& actions, double yb, bool parity[2]) {
    int horiz[2] = {0, 0};
    actions.BeginBoundary();
    for (E* e = m_Aet; e; e = e->next) {
      const int exists[2] = {
          int(e->carries[kAbove][kClip]) + 2 * int(e->carries[kBelow][kClip]),
          int(e->carries[kAbove][kSubject]) + 2 * int(e->carries[kBelow][kSubject])};
      if (!exists[kClip] && !exists[kSubject]) continue;
      e->side[kClip] = parity[kClip];
      e->side[kSubject] = parity[kSubject];
      BoundaryInput in;
      for (int r = 0; r < 2; ++r) {
        in.exists[r] = exists[r] != 0;
        in.parity[r] = parity[r];
        in.horiz[r] = horiz[r] != 0;
        in.above[r] = e->carries[kAbove][r];
        in.below[r] = e->carries[kBelow][r];
      }
      int cls = 0;
      const bool contributing = ClassifyBoundary(m_Op, in, cls);
      for (int r = 0; r < 2; ++r) {
        parity[r] = parity[r] != e->carries[kAbove][r];
        if (exists[r]) horiz[r] = NextHorizontal(horiz[r], exists[r], parity[r]);
      }
      if (contributing) actions.AtBoundary(cls, e, e->xb, yb);
    }
  }

  // Edges ending at the boundary leave the table; the others get their X at the top
  // of the beam.
  void RemoveAndAdvance(double yb, double yt, bool last) {
    for (E* e = m_Aet; e;) {
      E* next = e->next;
      if (e->top.Y == yb) {
        E* prev = e->prev;
        if (prev)
          prev->next = next;
        else
          m_Aet = next;
        if (next) next->prev = prev;
        // The bundle's output below passes to the tail next to it.
        if (e->state[kBelow] == kHead && prev && prev->state[kBelow] == kTail) {
          prev->out[kBelow] = e->out[kBelow];
          prev->state[kBelow] = kSingle;
          if (prev->prev && prev->prev->state[kBelow] == kTail) prev->state[kBelow] = kHead;
        }
      } else if (!last) {
        e->xt = e->top.Y == yt ? e->top.X : e->bottom.X + e->slope * (yt - e->bottom.Y);
      }
      e = next;
    }
  }

  // Crossings of the edges inside the beam, sorted by height.
  void FindCrossings(double dy) {
    m_Stack.clear();
    m_Crossings.clear();
    for (E* e = m_Aet; e; e = e->next) {
      if (!(e->state[kAbove] == kHead || e->carries[kAbove][kClip] || e->carries[kAbove][kSubject]))
        continue;
      size_t pos = m_Stack.size();
      while (pos > 0) {
        const StackEntry& s = m_Stack[pos - 1];
        const double d = (s.xt - s.xb) - (e->xt - e->xb);
        if (e->xt >= s.xt || e->slope == s.slope || std::fabs(d) <= kEpsilon) break;
        const double r = (e->xb - s.xb) / d;
        m_Crossings.push_back(Crossing{s.edge, e, s.xb + r * (s.xt - s.xb), r * dy});
        --pos;
      }
      m_Stack.insert(m_Stack.begin() + static_cast<std::ptrdiff_t>(pos),
                     StackEntry{e, e->xb, e->xt, e->slope});
    }
    std::stable_sort(m_Crossings.begin(), m_Crossings.end(),
                     [](const Crossing& a, const Crossing& b) { return a.y < b.y; });
  }

  // The first edge of the bundle that ends with e (e and the tails before it).
  static E* BundleStart(E* e) {
    if (e->state[kAbove] == kHead)
      while (e->prev && e->prev->state[kAbove] == kTail) e = e->prev;
    return e;
  }
  static bool Neighbours(const Crossing& c) { return c.e0->next == BundleStart(c.e1); }

  void ProcessCrossings(Actions& actions, double yb) {
    for (size_t i = 0; i < m_Crossings.size(); ++i) {
      // Where several edges cross at one point, the heights computed for their
      // crossings may come out in an order in which two of them are not neighbours
      // when their turn comes: the first later crossing of neighbours goes first.
      if (!Neighbours(m_Crossings[i])) {
        size_t j = i + 1;
        while (j < m_Crossings.size() && !Neighbours(m_Crossings[j])) ++j;
        if (j < m_Crossings.size())
          std::rotate(m_Crossings.begin() + static_cast<std::ptrdiff_t>(i),
                      m_Crossings.begin() + static_cast<std::ptrdiff_t>(j),
                      m_Crossings.begin() + static_cast<std::ptrdiff_t>(j + 1));
      }
      const Crossing& c = m_Crossings[i];
      E* e0 = c.e0;
      E* e1 = c.e1;
      const bool* a0 = e0->carries[kAbove];
      const bool* a1 = e1->carries[kAbove];
      if ((a0[kClip] || a0[kSubject]) && (a1[kClip] || a1[kSubject])) {
        bool in[2];
        for (int r = 0; r < 2; ++r)
          in[r] = (a0[r] && !e0->side[r]) || (a1[r] && e1->side[r]) ||
                  (!a0[r] && !a1[r] && e0->side[r] && e1->side[r]);
        actions.AtCrossing(ClassifyCrossing(m_Op, in, a0, a1), e0, e1, c.x, c.y + yb);
      }
      for (int r = 0; r < 2; ++r) {
        const bool flip1 = e0->carries[kAbove][r];
        const bool flip0 = e1->carries[kAbove][r];
        if (flip1) e1->side[r] = !e1->side[r];
        if (flip0) e0->side[r] = !e0->side[r];
      }
      SwapBundles(e0, e1);
    }
  }

  // The bundle ending with e0 (e0 and the tails before it) moves to just after e1;
  // when the two bundles are neighbours this exchanges their places.
  void SwapBundles(E* e0, E* e1) {
    E* first = BundleStart(e0);
    // Unlink first..e0.
    E* before = first->prev;
    E* after = e0->next;
    if (before)
      before->next = after;
    else
      m_Aet = after;
    if (after) after->prev = before;
    // Link it after e1.
    E* follow = e1->next;
    e1->next = first;
    first->prev = e1;
    e0->next = follow;
    if (follow) follow->prev = e0;
  }

  // Edges reaching the top of the beam give way to their successors, which take the
  // outputs, bundle states and carried flags as theirs below.
  void NextBeam(double yt) {
    for (E* e = m_Aet; e;) {
      E* next = e->next;
      E* succ = e->succ;
      if (e->top.Y == yt && succ) {
        succ->out[kBelow] = e->out[kAbove];
        succ->state[kBelow] = e->state[kAbove];
        succ->carries[kBelow][kClip] = e->carries[kAbove][kClip];
        succ->carries[kBelow][kSubject] = e->carries[kAbove][kSubject];
        E* prev = e->prev;
        if (prev)
          prev->next = succ;
        else
          m_Aet = succ;
        if (next) next->prev = succ;
        succ->prev = prev;
        succ->next = next;
      } else {
        e->out[kBelow] = e->out[kAbove];
        e->state[kBelow] = e->state[kAbove];
        e->carries[kBelow][kClip] = e->carries[kAbove][kClip];
        e->carries[kBelow][kSubject] = e->carries[kAbove][kSubject];
        e->xb = e->xt;
      }
      e->out[kAbove] = nullptr;
      e = next;
    }
  }

  int m_Op = kDifference;
  std::vector<E> m_Edges;         // every edge of both operands; never reallocated after Build
  std::vector<Bound> m_Bounds;    // the local-minimum table
  std::vector<double> m_Heights;  // the boundary table
  std::vector<XPt2D> m_Kept;      // scratch: the kept vertices of one contour
  std::vector<StackEntry> m_Stack;
  std::vector<Crossing> m_Crossings;
  E* m_Aet = nullptr;
};

}  // namespace XPolySweep
