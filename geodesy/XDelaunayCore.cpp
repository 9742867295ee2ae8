#include "XDelaunayCore.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "XPredicates.h"
#include "XWait.h"

namespace {

struct Tri {
  int32_t v[3];  // anticlockwise; v[0] = -1 marks a free slot
  int32_t n[3];  // n[k]: the triangle across the edge opposite v[k]
};

inline int Next(int k) { return k == 2 ? 0 : k + 1; }
inline int Prev(int k) { return k == 0 ? 2 : k - 1; }

}  // namespace

struct XDelaunayCore::Work {
  const double* xy = nullptr;
  size_t n = 0;
  double super[6] = {};
  std::vector<Tri> tris;
  std::vector<int32_t> freeSlots;
  std::vector<uint32_t> stamp;  // per triangle: in the cavity (epoch) or tested out (epoch + 1)
  uint32_t epoch = 0;
  std::vector<int32_t> vertexTri;  // a triangle of each inserted vertex, -1 before
  std::vector<int32_t> slot;       // per vertex: the new triangle whose first vertex it is
  int32_t lastTri = 0;
  // Coarse grid of the last vertex inserted in each cell.
  double gx0 = 0, gy0 = 0, gstep = 1;
  size_t gcols = 1, grows = 1;
  std::vector<int32_t> gridLast;
  // Scratch of one insertion.
  std::vector<int32_t> cavity, stack;
  struct Side {
    int32_t a, b;     // the cavity's outline edge, anticlockwise
    int32_t out;      // the triangle outside it, or -1
    int32_t outEdge;  // the edge's index in that triangle
  };
  std::vector<Side> outline;

  const double* P(int32_t i) const {
    return size_t(i) < n ? xy + 2 * size_t(i) : super + 2 * (size_t(i) - n);
  }
  int Orient(int32_t a, int32_t b, const double* p) const {
    const double *pa = P(a), *pb = P(b);
    return XOrientSign(pa[0], pa[1], pb[0], pb[1], p[0], p[1]);
  }
  int InCircle(const Tri& t, const double* p) const {
    const double *a = P(t.v[0]), *b = P(t.v[1]), *c = P(t.v[2]);
    return XInCircleSign(a[0], a[1], b[0], b[1], c[0], c[1], p[0], p[1]);
  }
  size_t Cell(const double* p) const {
    const double fx = (p[0] - gx0) / gstep, fy = (p[1] - gy0) / gstep;
    const size_t cx = fx <= 0 ? 0 : std::min(gcols - 1, size_t(fx));
    const size_t cy = fy <= 0 ? 0 : std::min(grows - 1, size_t(fy));
    return cy * gcols + cx;
  }
  // A triangle near the cell: that of the last vertex of the cell or, for a cell still
  // empty, of the nearest cell around it that has one (cells to the left come first, as
  // the points arrive by increasing X); the last triangle made when none does.
  int32_t StartNear(size_t cell) const {
    const int64_t cx = int64_t(cell % gcols), cy = int64_t(cell / gcols);
    for (int64_t ring = 0; ring <= 2; ++ring)
      for (int64_t dx = -ring; dx <= ring; ++dx)
        for (int64_t dy = -ring; dy <= ring; ++dy) {
          if (std::max(std::llabs(dx), std::llabs(dy)) != ring) continue;
          const int64_t x = cx + dx, y = cy + dy;
          if (x < 0 || y < 0 || x >= int64_t(gcols) || y >= int64_t(grows)) continue;
          const int32_t v = gridLast[size_t(y) * gcols + size_t(x)];
          if (v >= 0) return vertexTri[size_t(v)];
        }
    return lastTri;
  }
  int32_t NewTri() {
    if (!freeSlots.empty()) {
      const int32_t t = freeSlots.back();
      freeSlots.pop_back();
      return t;
    }
    tris.push_back(Tri{{-1, -1, -1}, {-1, -1, -1}});
    stamp.push_back(0);
    return int32_t(tris.size() - 1);
  }
};

void XDelaunayCore::Clear() {
  m_XY = nullptr;
  m_nPoints = 0;
  m_Vertices.clear();
  m_Vertices.shrink_to_fit();
  m_Neighbours.clear();
  m_Neighbours.shrink_to_fit();
  m_bGrid = false;
  m_GridStart.clear();
  m_GridList.clear();
}

bool XDelaunayCore::Build(const double* xy, size_t count, XWait* wait) {
  Clear();
  if (count == 0 || count > size_t(INT32_MAX / 4)) return false;
  try {
    Work w;
    w.xy = xy;
    w.n = count;
    double xmin = xy[0], xmax = xy[0], ymin = xy[1], ymax = xy[1];
    for (size_t i = 1; i < count; ++i) {
      xmin = std::min(xmin, xy[2 * i]);
      xmax = std::max(xmax, xy[2 * i]);
      ymin = std::min(ymin, xy[2 * i + 1]);
      ymax = std::max(ymax, xy[2 * i + 1]);
    }
    const double dmax = std::max(xmax - xmin, ymax - ymin);
    const double xmid = (xmax + xmin) * 0.5, ymid = 0.5 * (ymax + ymin);
    const double s[6] = {xmid - 20 * dmax, ymid - dmax,      xmid,
                         ymid + 20 * dmax, xmid + 20 * dmax, ymid - dmax};
    for (int k = 0; k < 6; ++k) {
      if (!std::isfinite(s[k])) return false;
      w.super[k] = s[k];
    }
    m_XY = xy;
    m_nPoints = count;
    // The super triangle runs clockwise: its vertices n, n + 2, n + 1 turn anticlockwise.
    const int32_t n = int32_t(count);
    if (XOrientSign(s[0], s[1], s[4], s[5], s[2], s[3]) <= 0) return true;  // all points equal
    w.tris.reserve(2 * count + 8);
    w.stamp.reserve(2 * count + 8);
    w.tris.push_back(Tri{{n, n + 2, n + 1}, {-1, -1, -1}});
    w.stamp.push_back(0);
    w.vertexTri.assign(count + 3, -1);
    w.slot.assign(count + 3, -1);
    w.gcols = w.grows = std::max<size_t>(1, size_t(std::sqrt(double(count) / 2)));
    w.gx0 = xmin;
    w.gy0 = ymin;
    w.gstep = dmax > 0 ? dmax / double(w.gcols) : 1;
    w.gridLast.assign(w.gcols * w.grows, -1);

    if (wait) wait->SetRange(0, int(std::min<size_t>(count, INT32_MAX)));
    for (int32_t p = 0; p < n; ++p) {
      if (!Insert(w, p)) return false;
      if (wait) {
        wait->StepIt();
        if (wait->CheckCancel()) break;
      }
    }
    Finish(w);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  return true;
}

bool XDelaunayCore::Insert(Work& w, int32_t p) {
  const double* pp = w.P(p);
  // The walk starts from the last vertex inserted near the point.
  const size_t cell = w.Cell(pp);
  int32_t t = w.StartNear(cell);
  if (t < 0 || w.tris[size_t(t)].v[0] < 0) t = w.lastTri;
  size_t steps = 0;
  for (int rotation = 0;; rotation = Next(rotation)) {
    const Tri& tri = w.tris[size_t(t)];
    int32_t across = -1;
    for (int i = 0, k = rotation; i < 3; ++i, k = Next(k))
      if (w.Orient(tri.v[Next(k)], tri.v[Prev(k)], pp) < 0) {
        across = tri.n[k];
        break;
      }
    if (across < 0) break;  // inside or on the closed triangle
    t = across;
    if (++steps > w.tris.size()) return false;  // cannot happen in a Delaunay triangulation
  }
  for (int32_t v : w.tris[size_t(t)].v) {
    const double* q = w.P(v);
    if (q[0] == pp[0] && q[1] == pp[1]) return true;  // an inserted point again
  }

  // The cavity: the triangles whose circumcircle holds the point, on it included.
  w.epoch += 2;
  const uint32_t in = w.epoch, out = w.epoch + 1;
  w.cavity.assign(1, t);
  w.stack.assign(1, t);
  w.stamp[size_t(t)] = in;
  while (!w.stack.empty()) {
    const int32_t c = w.stack.back();
    w.stack.pop_back();
    for (int32_t nb : w.tris[size_t(c)].n) {
      if (nb < 0 || w.stamp[size_t(nb)] == in || w.stamp[size_t(nb)] == out) continue;
      if (w.InCircle(w.tris[size_t(nb)], pp) >= 0) {
        w.stamp[size_t(nb)] = in;
        w.cavity.push_back(nb);
        w.stack.push_back(nb);
      } else {
        w.stamp[size_t(nb)] = out;
      }
    }
  }
  // Its outline; every edge must see the point on its left, so that no new triangle is
  // flat. (Exact tests guarantee it; a triangle is added to the cavity otherwise.)
  for (bool again = true; again;) {
    again = false;
    w.outline.clear();
    for (int32_t c : w.cavity) {
      const Tri& tri = w.tris[size_t(c)];
      for (int k = 0; k < 3; ++k) {
        const int32_t nb = tri.n[k];
        if (nb >= 0 && w.stamp[size_t(nb)] == in) continue;
        const int32_t a = tri.v[Next(k)], b = tri.v[Prev(k)];
        if (w.Orient(a, b, pp) <= 0) {
          if (nb < 0) return true;  // outside the super triangle: cannot happen
          w.stamp[size_t(nb)] = in;
          w.cavity.push_back(nb);
          again = true;
          break;
        }
        int32_t edge = -1;
        if (nb >= 0)
          for (int j = 0; j < 3; ++j)
            if (w.tris[size_t(nb)].n[j] == c) edge = j;
        w.outline.push_back(Work::Side{a, b, nb, edge});
      }
      if (again) break;
    }
  }

  // The fan around the point replaces the cavity.
  for (int32_t c : w.cavity) {
    w.tris[size_t(c)].v[0] = -1;
    w.freeSlots.push_back(c);
  }
  int32_t last = -1;
  for (const Work::Side& s : w.outline) {
    const int32_t nt = w.NewTri();
    Tri& tri = w.tris[size_t(nt)];
    tri.v[0] = s.a;
    tri.v[1] = s.b;
    tri.v[2] = p;
    tri.n[0] = tri.n[1] = -1;
    tri.n[2] = s.out;
    if (s.out >= 0) w.tris[size_t(s.out)].n[s.outEdge] = nt;
    w.slot[size_t(s.a)] = nt;
    w.vertexTri[size_t(s.a)] = nt;
    w.vertexTri[size_t(s.b)] = nt;
    last = nt;
  }
  for (const Work::Side& s : w.outline) {
    const int32_t nt = w.slot[size_t(s.a)];
    const int32_t following = w.slot[size_t(s.b)];  // (b, c, p) shares the edge b-p
    w.tris[size_t(nt)].n[0] = following;
    w.tris[size_t(following)].n[1] = nt;
  }
  w.vertexTri[size_t(p)] = last;
  w.lastTri = last;
  w.gridLast[cell] = p;
  return true;
}

// Keeps the triangles of points only, numbered in table order.
void XDelaunayCore::Finish(Work& w) {
  const int32_t n = int32_t(w.n);
  std::vector<int32_t> index(w.tris.size(), -1);
  int32_t kept = 0;
  for (size_t t = 0; t < w.tris.size(); ++t) {
    const Tri& tri = w.tris[t];
    if (tri.v[0] >= 0 && tri.v[0] < n && tri.v[1] < n && tri.v[2] < n) index[t] = kept++;
  }
  m_Vertices.resize(3 * size_t(kept));
  m_Neighbours.resize(3 * size_t(kept));
  for (size_t t = 0; t < w.tris.size(); ++t) {
    if (index[t] < 0) continue;
    const size_t o = 3 * size_t(index[t]);
    for (int k = 0; k < 3; ++k) {
      m_Vertices[o + size_t(k)] = w.tris[t].v[k];
      const int32_t nb = w.tris[t].n[k];
      m_Neighbours[o + size_t(k)] = nb >= 0 ? index[size_t(nb)] : -1;
    }
  }
}

bool XDelaunayCore::Inside(size_t t, double x, double y) const {
  const int32_t* v = Triangle(t);
  const double p[2] = {x, y};
  for (int k = 0; k < 3; ++k) {
    const double* a = m_XY + 2 * size_t(v[Next(k)]);
    const double* b = m_XY + 2 * size_t(v[Prev(k)]);
    if (XOrientSign(a[0], a[1], b[0], b[1], p[0], p[1]) < 0) return false;
  }
  return true;
}

void XDelaunayCore::GridCell(double x, double y, size_t& cx, size_t& cy) const {
  const double fx = (x - m_GridX0) / m_GridStep, fy = (y - m_GridY0) / m_GridStep;
  cx = fx <= 0 ? 0 : std::min(m_nGridCols - 1, size_t(fx));
  cy = fy <= 0 ? 0 : std::min(m_nGridRows - 1, size_t(fy));
}

void XDelaunayCore::BuildGrid() const {
  m_bGrid = true;
  const size_t count = TriangleCount();
  double xmin = m_XY[0], xmax = m_XY[0], ymin = m_XY[1], ymax = m_XY[1];
  for (size_t i = 1; i < m_nPoints; ++i) {
    xmin = std::min(xmin, m_XY[2 * i]);
    xmax = std::max(xmax, m_XY[2 * i]);
    ymin = std::min(ymin, m_XY[2 * i + 1]);
    ymax = std::max(ymax, m_XY[2 * i + 1]);
  }
  m_nGridCols = m_nGridRows = std::max<size_t>(1, size_t(std::sqrt(double(count) / 2)));
  m_GridX0 = xmin;
  m_GridY0 = ymin;
  const double side = std::max(xmax - xmin, ymax - ymin);
  m_GridStep = side > 0 ? side / double(m_nGridCols) : 1;
  // Two passes: the count of each cell, then the triangles.
  m_GridStart.assign(m_nGridCols * m_nGridRows + 1, 0);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<uint32_t> fill;
    if (pass == 1) {
      for (size_t c = 1; c < m_GridStart.size(); ++c) m_GridStart[c] += m_GridStart[c - 1];
      m_GridList.assign(m_GridStart.back(), -1);
      fill.assign(m_GridStart.begin(), m_GridStart.end() - 1);
    }
    for (size_t t = 0; t < count; ++t) {
      const int32_t* v = Triangle(t);
      double bx0 = m_XY[2 * size_t(v[0])], bx1 = bx0, by0 = m_XY[2 * size_t(v[0]) + 1], by1 = by0;
      for (int k = 1; k < 3; ++k) {
        bx0 = std::min(bx0, m_XY[2 * size_t(v[k])]);
        bx1 = std::max(bx1, m_XY[2 * size_t(v[k])]);
        by0 = std::min(by0, m_XY[2 * size_t(v[k]) + 1]);
        by1 = std::max(by1, m_XY[2 * size_t(v[k]) + 1]);
      }
      size_t c0, r0, c1, r1;
      GridCell(bx0, by0, c0, r0);
      GridCell(bx1, by1, c1, r1);
      for (size_t r = r0; r <= r1; ++r)
        for (size_t c = c0; c <= c1; ++c) {
          const size_t cell = r * m_nGridCols + c;
          if (pass == 0)
            m_GridStart[cell + 1]++;
          else
            m_GridList[fill[cell]++] = int32_t(t);
        }
    }
  }
}

int32_t XDelaunayCore::Locate(double x, double y, int32_t start) const {
  const size_t count = TriangleCount();
  if (count == 0) return -1;
  const double p[2] = {x, y};
  int32_t t = start < 0 ? 0 : int32_t(size_t(start) % count);
  size_t steps = 0;
  for (int rotation = 0;; rotation = Next(rotation)) {
    const int32_t* v = Triangle(size_t(t));
    int k = rotation, across = -2;
    for (int i = 0; i < 3; ++i, k = Next(k)) {
      const double* a = m_XY + 2 * size_t(v[Next(k)]);
      const double* b = m_XY + 2 * size_t(v[Prev(k)]);
      if (XOrientSign(a[0], a[1], b[0], b[1], p[0], p[1]) < 0) {
        across = Neighbour(size_t(t), k);
        break;
      }
    }
    if (across == -2) return t;
    if (across < 0 || ++steps > count) break;  // left the outline
    t = across;
  }
  // Outside the outline as walked: where the outline is not convex, the position may
  // still be in a triangle beyond it.
  if (!m_bGrid) BuildGrid();
  size_t cx, cy;
  GridCell(x, y, cx, cy);
  const size_t cell = cy * m_nGridCols + cx;
  for (uint32_t i = m_GridStart[cell]; i < m_GridStart[cell + 1]; ++i)
    if (Inside(size_t(m_GridList[i]), x, y)) return m_GridList[i];
  return -1;
}

int32_t XDelaunayCore::Find(double x, double y, int32_t start,
                            const std::function<bool(int32_t)>& test) const {
  const int32_t t = Locate(x, y, start);
  if (t >= 0) {
    if (test(t)) return t;
    // A position on or next to an edge or a vertex: the triangles around the vertices.
    const int32_t* v = Triangle(size_t(t));
    std::vector<int32_t> seen{t}, todo{t};
    while (!todo.empty()) {
      const int32_t c = todo.back();
      todo.pop_back();
      for (int k = 0; k < 3; ++k) {
        const int32_t nb = Neighbour(size_t(c), k);
        if (nb < 0 || std::find(seen.begin(), seen.end(), nb) != seen.end()) continue;
        const int32_t* w = Triangle(size_t(nb));
        bool around = false;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) around = around || w[a] == v[b];
        if (!around) continue;
        seen.push_back(nb);
        if (test(nb)) return nb;
        todo.push_back(nb);
      }
    }
    return -1;
  }
  if (TriangleCount() == 0) return -1;
  // Outside every triangle by the exact test: the triangles whose box holds the position.
  size_t cx, cy;
  GridCell(x, y, cx, cy);
  const size_t cell = cy * m_nGridCols + cx;
  for (uint32_t i = m_GridStart[cell]; i < m_GridStart[cell + 1]; ++i)
    if (test(m_GridList[i])) return m_GridList[i];
  return -1;
}
