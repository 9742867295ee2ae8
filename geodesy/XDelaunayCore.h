// Delaunay triangulation in plan shared by the point triangulations of the system.
//
// The points are inserted in the order given (the callers give them by increasing X)
// into a super triangle around their box, 20 times its larger side away: the result is
// the Delaunay triangulation of the points and the three super-triangle vertices, less
// the triangles that touch those. Each point's cavity grows from the triangle holding
// it through the neighbours whose circumcircle holds the point, on the circle counting
// as inside; that triangle is found by a short walk from a nearby inserted vertex (a
// coarse grid keeps the last vertex of each cell). Orientation and circle tests are
// exact, so no flat triangle is ever built; a point equal to an inserted one takes no
// part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class XWait;

class XDelaunayCore {
 public:
  // Triangulates the points (x, y interleaved). With a progress object: its range is
  // the point count, a step per point, and a cancel keeps the triangles of the points
  // inserted so far. False (no triangle) when memory runs out or the super triangle
  // cannot be placed (coordinates too large to hold it).
  bool Build(const double* xy, size_t count, XWait* wait = nullptr);
  void Clear();

  size_t TriangleCount() const { return m_Vertices.size() / 3; }
  // The three point indices of triangle i, anticlockwise.
  const int32_t* Triangle(size_t i) const { return &m_Vertices[3 * i]; }
  // The triangle across the edge opposite vertex k of triangle i; -1 on the outline.
  int32_t Neighbour(size_t i, int k) const { return m_Neighbours[3 * i + size_t(k)]; }

  // A triangle whose closed surface holds (x, y), found by a walk from `start` (any
  // index; taken modulo the count) and, where the outline is not convex, through a grid
  // of triangle boxes; -1 when no triangle holds it.
  int32_t Locate(double x, double y, int32_t start) const;
  // The first triangle, among those that may hold (x, y) by a test of the caller's, for
  // which test(i) is true: the triangle Locate finds, then those around its vertices,
  // and, outside the outline, those whose box holds the position. -1 when none.
  int32_t Find(double x, double y, int32_t start, const std::function<bool(int32_t)>& test) const;

 private:
  struct Work;
  bool Insert(Work& w, int32_t p);
  void Finish(Work& w);
  bool Inside(size_t t, double x, double y) const;
  void BuildGrid() const;
  void GridCell(double x, double y, size_t& cx, size_t& cy) const;

  const double* m_XY = nullptr;  // the caller's points, during and after Build
  size_t m_nPoints = 0;
  std::vector<int32_t> m_Vertices;    // 3 point indices per triangle
  std::vector<int32_t> m_Neighbours;  // 3 triangles per triangle, -1 on the outline

  // Grid of triangle boxes, built on the first search that leaves the outline.
  mutable bool m_bGrid = false;
  mutable double m_GridX0 = 0, m_GridY0 = 0, m_GridStep = 1;
  mutable size_t m_nGridCols = 0, m_nGridRows = 0;
  mutable std::vector<uint32_t> m_GridStart;  // per cell, its first entry in m_GridList
  mutable std::vector<int32_t> m_GridList;
};
