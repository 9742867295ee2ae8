// Triangulation in plan of 3D points (Delaunay, on X and Y), and the Z of the plane of
// the triangle that holds a position: the terrain-from-vectors tool builds its grid
// with it. Points closer than the tolerance on both axes to a stored one are refused.
#pragma once

#include <cstdint>
#include <vector>

#include "XDelaunayCore.h"
#include "XPt3D.h"

class XWait;

class XDelaunay3D {
 public:
  // A stored point: three doubles.
  struct Point {
    double X, Y, Z;
  };

  XDelaunay3D(double tolerance, double noDataZ);
  virtual ~XDelaunay3D();
  XDelaunay3D(const XDelaunay3D&) = delete;
  XDelaunay3D& operator=(const XDelaunay3D&) = delete;

  // Discards any triangulation, then stores the point unless a stored one lies within
  // the tolerance on both axes (strictly) or a coordinate is not finite. A tolerance of
  // 0 or less refuses nothing; an exact duplicate then takes no part in the triangles.
  bool AddPoint(const XPt3D& point);
  // Sorts the points by X and triangulates them. With a progress object, a cancel keeps
  // the triangles of the points inserted so far (true). False with no point or when
  // memory runs out.
  bool Triangulate(XWait* wait = nullptr);
  // Z of the plane of the triangle holding (x, y), edges and vertices included; the
  // no-data Z outside the triangles.
  double ComputeZ(double x, double y);
  // A triangle that strictly holds (x, y), or -1 (on an edge or a vertex: -1).
  int FindTriangle(double x, double y);
  // The vertices of triangle i; false when there is no such triangle.
  bool Triangle(int i, XPt3D& a, XPt3D& b, XPt3D& c) const;
  // Releases the triangulation; the points stay.
  void Clear();

  int TriangleCount() const { return int(m_Core.TriangleCount()); }
  const std::vector<Point>& Points() const { return m_Points; }

 private:
  // The floating strict test of a triangle (box first), as the search of its interface
  // is defined.
  bool Holds(int32_t t, double x, double y) const;
  void IndexPoint(size_t i);
  void Reindex();

  std::vector<Point> m_Points;
  std::vector<double> m_XY;  // the sorted points' X, Y while triangulated
  XDelaunayCore m_Core;
  int32_t m_nLastHit = 0;
  double m_dTolerance;
  double m_dNoDataZ;
  // Points by square cell of four times the tolerance, in an open-addressing table of
  // cell keys; each cell's points form a chain of point indices from its head.
  struct CellEntry {
    uint64_t key;
    int32_t head;  // -1: free entry
  };
  int32_t& CellHead(uint64_t key);
  int32_t FindCell(uint64_t key) const;
  uint32_t CellOf(double v) const;
  std::vector<CellEntry> m_Cells;
  size_t m_nCells = 0;
  std::vector<int32_t> m_Chain;
  bool m_bIndexed = true;  // the table matches the point order
};
