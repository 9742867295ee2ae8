// Measures for putting two versions of one outline in correspondence: the orientation
// of a ring, the normalised arc length of a polyline and its resampling at arc-length
// positions, the densification of two homologous outlines into point lists of equal
// length between homologous vertices, and a continuous displacement field given by two
// outlines with corresponding vertices.
//
// The field: each edge of the source outline carries the displacement that takes it
// onto the matching edge of the target (linear between the displacements of its
// ends); a point gets the mean of the edge displacements weighted by the inverse
// squared distance, integrated along each edge. A point on an edge gets that edge's
// displacement at its place.
//
// Rings are arrays of points whose last point may repeat the first.
#pragma once

#include <cstdint>
#include <vector>

#include "XPt2D.h"

class XPolygonMapping {
 public:
  // The tolerance of the equality and on-edge tests (data units).
  explicit XPolygonMapping(double tolerance);
  ~XPolygonMapping();

  // True when the ring turns counter-clockwise (Y up). Decided at its lowest vertex
  // (ties within 1e-6 in Y going to the lower X), by the edge leaving it against the
  // edge arriving at it. A ring of fewer than 3 points gives false.
  static bool IsCounterClockwise(const std::vector<XPt2D>& ring);
  // Reverses the order of the points in place.
  static void Reverse(std::vector<XPt2D>& ring);
  // The total length of the polyline; cum gets, per point, the length up to it divided
  // by the total (0 first, exactly 1.0 last), or the plain lengths when the total is 0.
  // With fewer than 2 points: 0, and cum is left as it is.
  static double CumulativeLength(const std::vector<XPt2D>& line, std::vector<double>& cum);

  // The points of the polyline at the normalised arc-length positions (the first point
  // of the polyline first, standing for position 0), into out. A position that falls
  // within the tolerance of a vertex's gives that vertex itself. False, out holding the
  // points found until then, at a position beyond the end (or before the start).
  bool Resample(const std::vector<XPt2D>& line, std::vector<XPt2D>& out,
                const std::vector<double>& positions);

  // The contribution to the displacement at x of the source edge p1 -> p2 whose target
  // is q1 -> q2: 0 when the edge is shorter than the tolerance or x lies on its line
  // beyond it; 2 when x lies on the edge (EdgeResult then holds the displacement
  // there); 1 when the integrals were appended to the work arrays.
  int EdgeIntegral(const XPt2D& p1, const XPt2D& q1, const XPt2D& p2, const XPt2D& q2,
                   const XPt2D& x);
  // The displacement at x given by the n source points (X, Y pairs) and their n targets,
  // the edge after the last point closing on the first. (0, 0) when no edge contributes.
  XPt2D Transform(const double* source, const double* target, uint32_t n, const XPt2D& x);
  // The same over point arrays; (0, 0) when their sizes differ.
  XPt2D Transform(const std::vector<XPt2D>& source, const std::vector<XPt2D>& target,
                  const XPt2D& x);

  // Point lists of equal length along rings a and b, point j of outA matching point j
  // of outB. ha[k] on a matches hb[k] on b; the caller repeats the first pair at the end
  // so that the last step closes the rings. Between two consecutive homologous points,
  // each ring's section is resampled at the arc-length positions of both sections'
  // vertices. Both rings are walked in the orientation of ha. A pair whose points are
  // not vertices of their rings (or whose end is not met within one turn) is left out.
  void Densify(const std::vector<XPt2D>& a, const std::vector<XPt2D>& b,
               const std::vector<XPt2D>& ha, const std::vector<XPt2D>& hb, std::vector<XPt2D>& outA,
               std::vector<XPt2D>& outB);
  // Point lists built another way: walking both sections together, a vertex of one
  // ring that falls within the current edge of the other is paired with its projection
  // there, other vertices are paired in turn.
  void PairByProjection(const std::vector<XPt2D>& a, const std::vector<XPt2D>& b,
                        const std::vector<XPt2D>& ha, const std::vector<XPt2D>& hb,
                        std::vector<XPt2D>& outA, std::vector<XPt2D>& outB);

  double Tolerance;
  std::vector<double> Weights;    // per contributing edge of the last transform
  std::vector<double> WeightedX;  // the X displacement integrals of those edges
  std::vector<double> WeightedY;  // the Y displacement integrals
  XPt2D EdgeResult;               // the displacement of a point found on an edge

 private:
  // The ring in the orientation of the homologous points.
  static std::vector<XPt2D> Oriented(const std::vector<XPt2D>& ring, bool counterClockwise);
  // p, then the vertices of the ring after the first one equal to p, cyclically, up to
  // and including the first one equal to q, within one turn (a ring that repeats its
  // first point as its last is walked without the repetition). False when p is no
  // vertex or q is not met.
  bool Section(const std::vector<XPt2D>& ring, const XPt2D& p, const XPt2D& q,
               std::vector<XPt2D>& section) const;
};
