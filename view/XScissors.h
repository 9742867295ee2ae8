// The live-wire path finder that the map view holds for its intelligent-scissors
// drawing. This stand-in keeps the calls and the georeference the view uses before the
// segmentation tools exist, and finds no path: it builds no cost grid (ComputeCosts
// only marks the grid built, so that the view does not copy its image on every move)
// and FindPath answers false with an empty path. Its members are virtual so that a
// test can put a watching one in its place.
#pragma once

#include <vector>

#include "XPt2D.h"

class XScissors {
 public:
  virtual ~XScissors() = default;
  // Releases the cost grid (nothing is built yet).
  virtual void Clear() {}
  virtual bool Built() const { return m_bBuilt; }
  virtual void SetBuilt(bool built) { m_bBuilt = built; }

  // Grid node (i, j) lies at (XOrigin + i x Resolution, YOrigin - j x Resolution).
  virtual void SetGeoref(double xOrigin, double yOrigin, double resolution) {
    m_dXOrigin = xOrigin;
    m_dYOrigin = yOrigin;
    m_dResolution = resolution;
  }
  virtual double XOrigin() const { return m_dXOrigin; }
  virtual double YOrigin() const { return m_dYOrigin; }
  virtual double Resolution() const { return m_dResolution; }

  // The weights of the three costs of a grid step.
  virtual void SetWeights(float, float, float) {}
  // Builds the cost grid of an image given as rows of bytes, channels per pixel (red,
  // green, blue), and marks it built; false when it cannot.
  virtual bool ComputeCosts(int, int, int, const unsigned char*) {
    m_bBuilt = true;
    return true;
  }
  // Starts the path search from the grid node nearest to p.
  virtual void SetSeed(const XPt2D&) {}
  // The path from the seed to the node of p as ground points where it turns; false
  // when there is none.
  virtual bool FindPath(const XPt2D&, std::vector<XPt2D>* path) {
    if (path) path->clear();
    return false;
  }

 private:
  bool m_bBuilt = false;
  double m_dXOrigin = 0., m_dYOrigin = 0., m_dResolution = 1.;
};
