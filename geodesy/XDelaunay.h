// Delaunay triangulation in plan of a set of point objects, and the search of the
// triangle that holds a position. The points go by increasing x into a super triangle
// around them, through the exact core shared with the 3D triangulation
// (XDelaunayCore): cocircular and collinear points never give a flat triangle. Along
// the convex hull a thin triangle may be left uncovered (its third vertex was a
// super-triangle vertex); positions there are outside every triangle.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

class XGeoVector;

class XDelaunay {
 public:
  XDelaunay() = default;
  virtual ~XDelaunay();
  XDelaunay(const XDelaunay&) = delete;
  XDelaunay& operator=(const XDelaunay&) = delete;

  // Discards any triangulation held, then appends the object; false (not appended) for
  // a null object, one whose frame Xmin or Ymax is not finite (a not-a-number or
  // infinite point would leave no triangle at all), or one whose frame Xmin and Ymax
  // equal those of a stored object. The objects are not owned and must outlive the
  // triangulation.
  bool AddPoint(XGeoVector* point);
  // Builds the triangulation of the objects added; false with no object, when memory
  // runs out, or when the geometry of an object cannot be loaded or its first vertex is
  // not finite. Reorders the objects by increasing frame Xmin: triangle indices refer
  // to that order.
  bool Triangulate();
  // The three objects of triangle i; false when i is not a triangle's index.
  bool Triangle(int i, XGeoVector** a, XGeoVector** b, XGeoVector** c) const;
  // The coordinates of the three vertices of triangle i (x, y pairs); false likewise.
  bool TriangleCoords(int i, double* a, double* b, double* c) const;
  // Index of the first triangle that strictly holds the position; -1 when none (a
  // position on an edge or at a vertex is held by none).
  int FindTriangle(double x, double y) const;
  // True when p lies inside the circumcircle of the vertices a, b, c, or on it; gives its
  // centre and squared radius. False, outputs untouched, when the three vertices share
  // one ordinate.
  static bool CircumCircle(const double* p, const double* a, const double* b, const double* c,
                           double* centre, double* r2);
  // Frees the working coordinates and the triangles.
  void Clear();

  int32_t TriangleCount() const { return m_nTriangleCount; }
  // The objects, in the order of the last triangulation.
  const std::vector<XGeoVector*>& Points() const { return m_Points; }

 private:
  // Clear, allocation of the working arrays, sort and coordinates.
  bool Prepare();

  // The frame Xmin and Ymax of every stored object, so that each AddPoint finds a
  // duplicate at once (-0 is stored as 0, since they compare equal).
  struct KeyHash {
    size_t operator()(const std::pair<double, double>& k) const;
  };
  std::unordered_set<std::pair<double, double>, KeyHash> m_Keys;
  std::vector<XGeoVector*> m_Points;
  std::unique_ptr<double[]>
      m_WorkPoints;  // n + 3 (x, y) pairs: the points, then the super triangle
  std::unique_ptr<int32_t[]> m_Triangles;  // the triangles, three indices each
  int32_t m_nTriangleCount = 0;
};
