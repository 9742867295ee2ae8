/*
 * Keeps the fake vector's geometry in two forms: the points it is built from, which stay, and a
 * flat coordinate array that holds them only between LoadGeom and Unload.
 */
#include "ViewFakes.h"

#include <algorithm>

namespace vtest {

FakeVector::FakeVector(int type, const std::vector<XPt2D>& points, const std::vector<int>& parts)
    : m_nType(type), m_Points(points), m_Parts(parts) {
  // Without points, Bounds stays as the base class left it.
  if (points.empty()) return;
  Bounds = XFrame(points[0].X, points[0].Y, points[0].X, points[0].Y);
  for (const XPt2D& p : points) {
    Bounds.Xmin = std::min(Bounds.Xmin, p.X);
    Bounds.Ymin = std::min(Bounds.Ymin, p.Y);
    Bounds.Xmax = std::max(Bounds.Xmax, p.X);
    Bounds.Ymax = std::max(Bounds.Ymax, p.Y);
  }
}

XPt2D FakeVector::Pt(uint32_t i) const {
  return i < m_Points.size() ? m_Points[i] : XPt2D(XGEO_NO_DATA, XGEO_NO_DATA);
}

bool FakeVector::LoadGeom() {
  loads++;
  m_XY.clear();
  for (const XPt2D& p : m_Points) {
    m_XY.push_back(p.X);
    m_XY.push_back(p.Y);
  }
  m_bLoaded = true;
  return true;
}

void FakeVector::Unload() {
  // Repeated unloads are not counted, whereas repeated loads are.
  if (m_bLoaded) unloads++;
  m_bLoaded = false;
  m_XY.clear();
}

}  // namespace vtest
