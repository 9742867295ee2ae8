// The contour output of the clipping sweep: the actions that open, extend, join and
// close output contours at boundaries and crossings, and XPolyContour::Clip.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <vector>

#include "XPolyContour.h"
#include "XPolySweep.h"

namespace {

using namespace XPolySweep;

// An output contour under construction. Its vertices form a list from the left end to
// the right end. Merged contours share the vertex list of one owner; a node is its own
// owner until it is merged into another, and only owners stay active.
struct OutContour {
  OutContour* owner;
  bool hole;
  int32_t left;   // first vertex of the list, index in the vertex pool
  int32_t right;  // last vertex
};

struct OutVertex {
  double x;
  double y;
  int32_t next;  // -1 at the right end
};

class ContourActions {
 public:
  using Output = OutContour;
  using E = Edge<Output>;

  void BeginBoundary() {
    m_Current = nullptr;
    m_Px = -DBL_MAX;
  }

  void AtBoundary(int cls, E* e, double x, double y) {
    OutContour*& below = e->out[kBelow];
    switch (cls) {
      case 7:  // tr, tl, br: external local minimum
      case 8:  // bl: internal local minimum
        Open(e, x, y);
        m_Px = x;
        m_Current = e->out[kAbove];
        break;
      case 4:  // br: external right intermediate
        if (x != m_Px) AddRightAt(m_Current, x, y);
        e->out[kAbove] = m_Current;
        m_Current = nullptr;
        break;
      case 2:  // tl: external left intermediate
        AddLeft(below, x, y);
        m_Px = x;
        m_Current = below;
        break;
      case 1:  // tr: external maximum
        if (x != m_Px) AddLeftAt(m_Current, x, y);
        MergeRight(m_Current, below);
        m_Current = nullptr;
        break;
      case 11:  // tr, tl, bl: internal left intermediate
        if (x != m_Px) AddLeftAt(m_Current, x, y);
        e->out[kAbove] = m_Current;
        m_Current = nullptr;
        break;
      case 13:  // tr, br, bl: internal right intermediate
        AddRight(below, x, y);
        m_Px = x;
        m_Current = below;
        below = nullptr;
        break;
      case 14:  // tl, br, bl: internal maximum
        if (x != m_Px) AddRightAt(m_Current, x, y);
        MergeLeft(m_Current, below);
        m_Current = nullptr;
        below = nullptr;
        break;
      case 6:  // tl, br: internal maximum and minimum
        if (x != m_Px) AddRightAt(m_Current, x, y);
        MergeLeft(m_Current, below);
        below = nullptr;
        Open(e, x, y);
        m_Current = e->out[kAbove];
        break;
      case 9:  // tr, bl: external maximum and minimum
        if (x != m_Px) AddLeftAt(m_Current, x, y);
        MergeRight(m_Current, below);
        below = nullptr;
        Open(e, x, y);
        m_Current = e->out[kAbove];
        break;
      case 10:  // tl, bl: left edge
        if (e->bottom.Y == y) AddLeft(below, x, y);
        e->out[kAbove] = below;
        m_Px = x;
        break;
      case 5:  // tr, br: right edge
        if (e->bottom.Y == y) AddRight(below, x, y);
        e->out[kAbove] = below;
        m_Px = x;
        break;
      default:
        break;
    }
  }

  void AtCrossing(int cls, E* e0, E* e1, double x, double y) {
    OutContour* p = e0->out[kAbove];
    OutContour* q = e1->out[kAbove];
    switch (cls) {
      case 7:
      case 8:
        Open(e0, x, y);
        e1->out[kAbove] = e0->out[kAbove];
        break;
      case 4:
        if (p) {
          AddRight(p, x, y);
          e1->out[kAbove] = p;
          e0->out[kAbove] = nullptr;
        }
        break;
      case 2:
        if (q) {
          AddLeft(q, x, y);
          e0->out[kAbove] = q;
          e1->out[kAbove] = nullptr;
        }
        break;
      case 1:
        if (p && q) {
          AddLeft(p, x, y);
          MergeRight(p, q);
          e0->out[kAbove] = nullptr;
          e1->out[kAbove] = nullptr;
        }
        break;
      case 11:
        if (p) {
          AddLeft(p, x, y);
          e1->out[kAbove] = p;
          e0->out[kAbove] = nullptr;
        }
        break;
      case 13:
        if (q) {
          AddRight(q, x, y);
          e0->out[kAbove] = q;
          e1->out[kAbove] = nullptr;
        }
        break;
      case 14:
        if (p && q) {
          AddRight(p, x, y);
          MergeLeft(p, q);
          e0->out[kAbove] = nullptr;
          e1->out[kAbove] = nullptr;
        }
        break;
      case 6:
        if (p && q) {
          AddRight(p, x, y);
          MergeLeft(p, q);
          Open(e0, x, y);
          e1->out[kAbove] = e0->out[kAbove];
        }
        break;
      case 9:
        if (p && q) {
          AddLeft(p, x, y);
          MergeRight(p, q);
          Open(e0, x, y);
          e1->out[kAbove] = e0->out[kAbove];
        }
        break;
      default:
        break;
    }
  }

  // The active contours of more than two vertices, the most recently opened first,
  // each running from the right end of its list to the left end.
  void Result(std::vector<std::vector<XPt2D>>& contours, std::vector<int32_t>& holes) const {
    contours.clear();
    holes.clear();
    for (auto it = m_Contours.rbegin(); it != m_Contours.rend(); ++it) {
      const OutContour& c = *it;
      if (c.owner != &c) continue;
      size_t count = 0;
      for (int32_t v = c.left; v >= 0; v = m_Vertices[static_cast<size_t>(v)].next) ++count;
      if (count <= 2) continue;
      std::vector<XPt2D> points(count);
      size_t k = count;
      for (int32_t v = c.left; v >= 0; v = m_Vertices[static_cast<size_t>(v)].next) {
        const OutVertex& vx = m_Vertices[static_cast<size_t>(v)];
        points[--k] = XPt2D(vx.x, vx.y);
      }
      contours.push_back(std::move(points));
      holes.push_back(c.hole ? 1 : 0);
    }
  }

 private:
  // The node that now holds the vertex list of c (path halving keeps the chains short).
  static OutContour* Owner(OutContour* c) {
    while (c->owner != c) {
      c->owner = c->owner->owner;
      c = c->owner;
    }
    return c;
  }

  int32_t NewVertex(double x, double y, int32_t next) {
    m_Vertices.push_back(OutVertex{x, y, next});
    return static_cast<int32_t>(m_Vertices.size() - 1);
  }

  void Open(E* e, double x, double y) {
    m_Contours.push_back(OutContour{nullptr, false, -1, -1});
    OutContour* c = &m_Contours.back();
    c->owner = c;
    c->left = c->right = NewVertex(x, y, -1);
    e->out[kAbove] = c;
  }

  // The list operations ignore a missing contour: the classification never names one
  // on sound input, and a degenerate one must not bring the sweep down.
  void AddLeft(OutContour* c, double x, double y) {
    if (!c) return;
    OutContour* o = Owner(c);
    o->left = NewVertex(x, y, o->left);
  }
  void AddRight(OutContour* c, double x, double y) {
    if (!c) return;
    OutContour* o = Owner(c);
    const int32_t v = NewVertex(x, y, -1);
    m_Vertices[static_cast<size_t>(o->right)].next = v;
    o->right = v;
  }
  // The additions of the boundary pass that also move the last X.
  void AddLeftAt(OutContour* c, double x, double y) {
    AddLeft(c, x, y);
    m_Px = x;
  }
  void AddRightAt(OutContour* c, double x, double y) {
    AddRight(c, x, y);
    m_Px = x;
  }

  // p's list goes after q's right end; the joined contour is an outer one.
  void MergeRight(OutContour* p, OutContour* q) {
    if (!p || !q) return;
    OutContour* po = Owner(p);
    OutContour* qo = Owner(q);
    qo->hole = false;
    if (po == qo) return;
    m_Vertices[static_cast<size_t>(qo->right)].next = po->left;
    qo->right = po->right;
    po->owner = qo;
  }
  // p's list goes before q's left end; the joined contour is a hole.
  void MergeLeft(OutContour* p, OutContour* q) {
    if (!p || !q) return;
    OutContour* po = Owner(p);
    OutContour* qo = Owner(q);
    qo->hole = true;
    if (po == qo) return;
    m_Vertices[static_cast<size_t>(po->right)].next = qo->left;
    qo->left = po->left;
    po->owner = qo;
  }

  std::deque<OutContour> m_Contours;  // in opening order; addresses stay valid
  std::vector<OutVertex> m_Vertices;
  OutContour* m_Current = nullptr;  // the contour open at this boundary, if any
  double m_Px = -DBL_MAX;           // X of the last vertex added at this boundary
};

// Bounding box of a ring; an empty ring gets a box that overlaps nothing.
struct Box {
  double xmin = DBL_MAX, ymin = DBL_MAX, xmax = -DBL_MAX, ymax = -DBL_MAX;
};

Box RingBox(const Ring& r) {
  Box b;
  for (size_t i = 0; i < r.count; ++i) {
    b.xmin = std::min(b.xmin, r.points[i].X);
    b.ymin = std::min(b.ymin, r.points[i].Y);
    b.xmax = std::max(b.xmax, r.points[i].X);
    b.ymax = std::max(b.ymax, r.points[i].Y);
  }
  return b;
}

bool Overlap(const Box& a, const Box& b) {
  return !(a.xmax < b.xmin || a.xmin > b.xmax) && !(a.ymax < b.ymin || a.ymin > b.ymax);
}

// Leaves out the clip contours that overlap no subject contour and, for an
// intersection, the subject contours that overlap no clip contour: they cannot add to
// the result.
void PreSelect(int op, std::vector<Ring>& subject, std::vector<Ring>& clip) {
  std::vector<Box> sb, cb;
  sb.reserve(subject.size());
  cb.reserve(clip.size());
  for (const Ring& r : subject) sb.push_back(RingBox(r));
  for (const Ring& r : clip) cb.push_back(RingBox(r));
  std::vector<char> subjectUsed(subject.size(), 0);
  for (size_t c = 0; c < clip.size(); ++c) {
    bool overlap = false;
    for (size_t s = 0; s < subject.size(); ++s) {
      if (!Overlap(sb[s], cb[c])) continue;
      overlap = true;
      subjectUsed[s] = 1;
      if (op != kIntersection) break;
    }
    if (!overlap) clip[c].skip = true;
  }
  if (op == kIntersection)
    for (size_t s = 0; s < subject.size(); ++s)
      if (!subjectUsed[s]) subject[s].skip = true;
}

bool Finite(const std::vector<XPt2D>& points) {
  for (const XPt2D& p : points)
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
  return true;
}

}  // namespace

void XPolyContour::Clip(int operation, const XPolyContour& subject, const XPolyContour& clip,
                        XPolyContour& result) {
  const bool noSubject = subject.m_Contours.empty();
  const bool noClip = clip.m_Contours.empty();
  if (operation < kDifference || operation > kUnion || (noSubject && noClip) ||
      (noSubject && (operation == kDifference || operation == kIntersection)) ||
      (noClip && operation == kIntersection)) {
    result.Clear();
    return;
  }
  // A contour holding a coordinate that is not finite has no place in the plane: it
  // takes no part, as a far-away contour.
  auto rings = [](const XPolyContour& p) {
    std::vector<Ring> out(p.m_Contours.size());
    for (size_t i = 0; i < out.size(); ++i) {
      out[i].points = p.m_Contours[i].data();
      out[i].count = p.m_Contours[i].size();
      out[i].skip = !Finite(p.m_Contours[i]);
    }
    return out;
  };
  std::vector<Ring> s = rings(subject);
  std::vector<Ring> c = rings(clip);
  if ((operation == kDifference || operation == kIntersection) && !noSubject && !noClip)
    PreSelect(operation, s, c);

  Engine<ContourActions> engine;
  if (!engine.Build(operation, s, c)) {
    result.Clear();
    return;
  }
  ContourActions actions;
  engine.Run(actions);
  // The edges hold copies of every coordinate: the result may be an operand.
  actions.Result(result.m_Contours, result.m_Holes);
}
