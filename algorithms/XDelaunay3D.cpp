/*
 * Collects points, refusing near duplicates through a hash grid, then sorts them by X and hands
 * their plan coordinates to m_Core, whose triangles refer to points by index. These indices hold
 * for the sorted order, so AddPoint discards the triangulation before it changes the list. Sorting
 * also outdates the grid, which the next AddPoint rebuilds when a tolerance is in use. Queries
 * start from the last triangle hit, which favours positions asked for in spatial order.
 */
#include "XDelaunay3D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Spreads the key over all bits. The table index takes the low bits, which hold the Y cell alone,
// so without mixing, cells of one row would collide whatever their X.
inline uint64_t Mix(uint64_t k) {
  k ^= k >> 30;
  k *= 0xbf58476d1ce4e5b9ULL;
  k ^= k >> 27;
  k *= 0x94d049bb133111ebULL;
  return k ^ (k >> 31);
}

}  // namespace

XDelaunay3D::XDelaunay3D(double tolerance, double noDataZ)
    : m_dTolerance(tolerance), m_dNoDataZ(noDataZ) {}

XDelaunay3D::~XDelaunay3D() { Clear(); }

void XDelaunay3D::Clear() {
  m_Core.Clear();
  m_XY.clear();
  m_XY.shrink_to_fit();
}

// The cell number of a coordinate, held in 32 bits: far cells may share a number, which
// only adds candidates to the exact test. The numbering never decreases with the
// coordinate, which is what makes the search of AddPoint exact.
uint32_t XDelaunay3D::CellOf(double v) const {
  // With a tolerance of 1 a cell is 4 wide: 3.9 falls in cell 0 and -0.5 in cell -1, stored as
  // 0xFFFFFFFF.
  const double c = std::floor(v / (4 * m_dTolerance));
  if (!(c > -2147483648.0)) return uint32_t(INT32_MIN);
  if (!(c < 2147483647.0)) return uint32_t(INT32_MAX);
  return uint32_t(int32_t(c));
}

int32_t XDelaunay3D::FindCell(uint64_t key) const {
  if (m_Cells.empty()) return -1;
  const size_t mask = m_Cells.size() - 1;
  // Linear probing, ended by a free entry. CellHead keeps at least half of the table free, so the
  // loop terminates, and the room is a power of two, so the mask replaces a modulo.
  for (size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
    if (m_Cells[i].head < 0) return -1;
    if (m_Cells[i].key == key) return m_Cells[i].head;
  }
}

// Returns the head of the key's cell, claiming an entry when the key is new. A claimed entry still
// reads as free until the caller stores an index in it, and the reference is valid until the table
// next grows.
int32_t& XDelaunay3D::CellHead(uint64_t key) {
  // A table of 64 takes 32 cells; the next call finds 2 * 33 > 64 and doubles it to 128.
  if (2 * (m_nCells + 1) > m_Cells.size()) {
    // Grows to twice the room and places every cell again.
    std::vector<CellEntry> old = std::move(m_Cells);
    const size_t room = std::max<size_t>(64, 2 * old.size());
    m_Cells.assign(room, CellEntry{0, -1});
    for (const CellEntry& e : old) {
      if (e.head < 0) continue;
      size_t i = Mix(e.key) & (room - 1);
      while (m_Cells[i].head >= 0) i = (i + 1) & (room - 1);
      m_Cells[i] = e;
    }
  }
  const size_t mask = m_Cells.size() - 1;
  size_t i = Mix(key) & mask;
  while (m_Cells[i].head >= 0 && m_Cells[i].key != key) i = (i + 1) & mask;
  if (m_Cells[i].head < 0) {
    m_Cells[i].key = key;
    ++m_nCells;
  }
  return m_Cells[i].head;
}

// Puts the point at the front of its cell's chain; m_Chain must already have an element i.
void XDelaunay3D::IndexPoint(size_t i) {
  const uint64_t key = (uint64_t(CellOf(m_Points[i].X)) << 32) | CellOf(m_Points[i].Y);
  int32_t& head = CellHead(key);
  // A free entry reads -1, which also ends a chain.
  m_Chain[i] = head;
  head = int32_t(i);
}

void XDelaunay3D::Reindex() {
  m_Cells.clear();
  m_nCells = 0;
  m_Chain.assign(m_Points.size(), -1);
  for (size_t i = 0; i < m_Points.size(); ++i) IndexPoint(i);
  m_bIndexed = true;
}

bool XDelaunay3D::AddPoint(const XPt3D& point) {
  Clear();
  if (!std::isfinite(point.X) || !std::isfinite(point.Y) || !std::isfinite(point.Z)) return false;
  // Point indices are held in 32 bits in the chains and the triangles.
  if (m_Points.size() >= size_t(INT32_MAX / 4)) return false;
  const bool check = m_dTolerance > 0;
  if (check) {
    if (!m_bIndexed) Reindex();
    // A stored point within the tolerance lies in a cell between those of the point's
    // coordinates less and plus the tolerance: the cell numbering never decreases.
    const uint32_t x0 = CellOf(point.X - m_dTolerance), x1 = CellOf(point.X + m_dTolerance);
    const uint32_t y0 = CellOf(point.Y - m_dTolerance), y1 = CellOf(point.Y + m_dTolerance);
    // The loops end on equality because cell numbers wrap: with tolerance 1 and X = 0.5 the range
    // runs from cell -1 (0xFFFFFFFF) to cell 0, where a less-than test would stop at once.
    for (uint32_t cy = y0;; ++cy) {
      for (uint32_t cx = x0;; ++cx) {
        for (int32_t j = FindCell((uint64_t(cx) << 32) | cy); j >= 0; j = m_Chain[size_t(j)]) {
          const Point& p = m_Points[size_t(j)];
          if (std::fabs(p.X - point.X) < m_dTolerance && std::fabs(p.Y - point.Y) < m_dTolerance)
            return false;
        }
        if (cx == x1) break;
      }
      if (cy == y1) break;
    }
  }
  m_Points.push_back(Point{point.X, point.Y, point.Z});
  if (check) {
    m_Chain.push_back(-1);
    IndexPoint(m_Points.size() - 1);
  }
  return true;
}

bool XDelaunay3D::Triangulate(XWait* wait) {
  Clear();
  const size_t n = m_Points.size();
  if (n == 0) return false;
  try {
    std::stable_sort(m_Points.begin(), m_Points.end(),
                     [](const Point& a, const Point& b) { return a.X < b.X; });
    // The chains hold indices from before the sort.
    m_bIndexed = false;
    m_XY.resize(2 * n);
    for (size_t i = 0; i < n; ++i) {
      m_XY[2 * i] = m_Points[i].X;
      m_XY[2 * i + 1] = m_Points[i].Y;
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  if (!m_Core.Build(m_XY.data(), n, wait)) {
    Clear();
    return false;
  }
  return true;
}

bool XDelaunay3D::Holds(int32_t t, double x, double y) const {
  const int32_t* v = m_Core.Triangle(size_t(t));
  const Point& p1 = m_Points[size_t(v[0])];
  const Point& p2 = m_Points[size_t(v[1])];
  const Point& p3 = m_Points[size_t(v[2])];
  if ((x < p1.X && x < p2.X && x < p3.X) || (x > p1.X && x > p2.X && x > p3.X)) return false;
  if ((y < p1.Y && y < p2.Y && y < p3.Y) || (y > p1.Y && y > p2.Y && y > p3.Y)) return false;
  // Cross products of the position with the three edges; equal signs mean inside, whichever way
  // the triangle turns. For (0,0), (4,0), (0,4), the position (1,1) gives 8, 4 and 4, while (2,2)
  // on the long edge gives o = 0 and fails.
  const double o = (y - p2.Y) * (p3.X - p2.X) - (p3.Y - p2.Y) * (x - p2.X);
  const double a = (y - p1.Y) * (p2.X - p1.X) - (x - p1.X) * (p2.Y - p1.Y);
  const double b = (y - p3.Y) * (p1.X - p3.X) - (x - p3.X) * (p1.Y - p3.Y);
  return o * a > 0 && o * b > 0;
}

int XDelaunay3D::FindTriangle(double x, double y) {
  const int32_t t =
      m_Core.Find(x, y, m_nLastHit, [this, x, y](int32_t i) { return Holds(i, x, y); });
  if (t >= 0) m_nLastHit = t;
  return t;
}

double XDelaunay3D::ComputeZ(double x, double y) {
  // The closed test: a position on an edge or at a vertex belongs to the triangles there.
  const int32_t t = m_Core.Locate(x, y, m_nLastHit);
  if (t < 0) return m_dNoDataZ;
  m_nLastHit = t;
  const int32_t* v = m_Core.Triangle(size_t(t));
  const Point& p1 = m_Points[size_t(v[0])];
  const Point& p2 = m_Points[size_t(v[1])];
  const Point& p3 = m_Points[size_t(v[2])];
  // The normal of the plane, as the cross product of the edges from p1; nz is twice the signed
  // plan area, so zero means a triangle without area in plan.
  const double nx = (p2.Y - p1.Y) * (p3.Z - p1.Z) - (p3.Y - p1.Y) * (p2.Z - p1.Z);
  const double ny = (p3.X - p1.X) * (p2.Z - p1.Z) - (p3.Z - p1.Z) * (p2.X - p1.X);
  const double nz = (p3.Y - p1.Y) * (p2.X - p1.X) - (p2.Y - p1.Y) * (p3.X - p1.X);
  if (nz == 0) return m_dNoDataZ;
  // Solves the plane equation for Z. With (0,0,0), (4,0,4), (0,4,0) the normal is (-16, 0, 16),
  // and at (1,1) the result is -16 / -16 = 1.
  return (nx * x + ny * y - (p1.X * nx + p1.Y * ny + p1.Z * nz)) / (-nz);
}

bool XDelaunay3D::Triangle(int i, XPt3D& a, XPt3D& b, XPt3D& c) const {
  if (i < 0 || i >= TriangleCount()) return false;
  const int32_t* v = m_Core.Triangle(size_t(i));
  XPt3D* out[3] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    const Point& p = m_Points[size_t(v[k])];
    *out[k] = XPt3D(p.X, p.Y, p.Z);
  }
  return true;
}
