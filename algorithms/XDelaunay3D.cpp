#include "XDelaunay3D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

inline uint64_t Mix(uint64_t k) {
  k ^= k >> 30;
  k *= 0xbf58476d1ce4e5b9ULL;
  k ^= k >> 27;
  k *= 0x94d049bb133111ebULL;
  return k ^ (k >> 31);
}

// The cell number of a coordinate, held in 32 bits: far cells may share a number, which
// only adds candidates to the exact test.
inline uint32_t CellOf(double v, double side) {
  const double c = std::floor(v / side);
  if (!(c > -2147483648.0)) return uint32_t(INT32_MIN);
  if (!(c < 2147483647.0)) return uint32_t(INT32_MAX);
  return uint32_t(int32_t(c));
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

uint64_t XDelaunay3D::CellKey(double x, double y, int dx, int dy) const {
  const double side = 2 * m_dTolerance;
  const uint32_t cx = CellOf(x, side) + uint32_t(dx), cy = CellOf(y, side) + uint32_t(dy);
  return (uint64_t(cx) << 32) | cy;
}

int32_t XDelaunay3D::FindCell(uint64_t key) const {
  if (m_CellKeys.empty()) return -1;
  const size_t mask = m_CellKeys.size() - 1;
  for (size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
    if (m_CellHeads[i] < 0) return -1;
    if (m_CellKeys[i] == key) return m_CellHeads[i];
  }
}

int32_t& XDelaunay3D::CellHead(uint64_t key) {
  if (2 * (m_nCells + 1) > m_CellKeys.size()) {
    // Grows to twice the room and places every cell again.
    std::vector<uint64_t> keys = std::move(m_CellKeys);
    std::vector<int32_t> heads = std::move(m_CellHeads);
    const size_t room = std::max<size_t>(64, 2 * keys.size());
    m_CellKeys.assign(room, 0);
    m_CellHeads.assign(room, -1);
    for (size_t j = 0; j < keys.size(); ++j) {
      if (heads[j] < 0) continue;
      size_t i = Mix(keys[j]) & (room - 1);
      while (m_CellHeads[i] >= 0) i = (i + 1) & (room - 1);
      m_CellKeys[i] = keys[j];
      m_CellHeads[i] = heads[j];
    }
  }
  const size_t mask = m_CellKeys.size() - 1;
  size_t i = Mix(key) & mask;
  while (m_CellHeads[i] >= 0 && m_CellKeys[i] != key) i = (i + 1) & mask;
  if (m_CellHeads[i] < 0) {
    m_CellKeys[i] = key;
    ++m_nCells;
  }
  return m_CellHeads[i];
}

void XDelaunay3D::IndexPoint(size_t i) {
  int32_t& head = CellHead(CellKey(m_Points[i].X, m_Points[i].Y, 0, 0));
  // A free entry reads -1, which also ends a chain.
  m_Chain[i] = head;
  head = int32_t(i);
}

void XDelaunay3D::Reindex() {
  m_CellKeys.clear();
  m_CellHeads.clear();
  m_nCells = 0;
  m_Chain.assign(m_Points.size(), -1);
  for (size_t i = 0; i < m_Points.size(); ++i) IndexPoint(i);
  m_bIndexed = true;
}

bool XDelaunay3D::AddPoint(const XPt3D& point) {
  Clear();
  if (!std::isfinite(point.X) || !std::isfinite(point.Y) || !std::isfinite(point.Z)) return false;
  if (m_Points.size() >= size_t(INT32_MAX / 4)) return false;
  const bool check = m_dTolerance > 0;
  if (check) {
    if (!m_bIndexed) Reindex();
    // A point within the tolerance lies in the point's cell or one next to it.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        for (int32_t j = FindCell(CellKey(point.X, point.Y, dx, dy)); j >= 0;
             j = m_Chain[size_t(j)]) {
          const Point& p = m_Points[size_t(j)];
          if (std::fabs(p.X - point.X) < m_dTolerance && std::fabs(p.Y - point.Y) < m_dTolerance)
            return false;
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
  const double nx = (p2.Y - p1.Y) * (p3.Z - p1.Z) - (p3.Y - p1.Y) * (p2.Z - p1.Z);
  const double ny = (p3.X - p1.X) * (p2.Z - p1.Z) - (p3.Z - p1.Z) * (p2.X - p1.X);
  const double nz = (p3.Y - p1.Y) * (p2.X - p1.X) - (p2.Y - p1.Y) * (p3.X - p1.X);
  if (nz == 0) return m_dNoDataZ;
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
