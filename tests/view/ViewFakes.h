// Objects of the drawing tests: a vector of any type whose vertices the test gives
// and that counts its loads, and a point with a name, importance, rotation and tie
// residual of the test's choosing.
#pragma once

#include <string>
#include <vector>

#include "XGeoMap.h"
#include "XGeoPoint.h"
#include "XGeoVector.h"

namespace vtest {

// Vertices, parts and bounds are readable at any time through Pt, Part and Bounds; only Pts
// depends on the loaded state.
class FakeVector : public XGeoVector {
 public:
  FakeVector(int type, const std::vector<XPt2D>& points, const std::vector<int>& parts = {0});
  int TypeVector() const override { return m_nType; }
  uint32_t NbPt() const override { return uint32_t(m_Points.size()); }
  XPt2D Pt(uint32_t i) const override;
  // Null before LoadGeom and after Unload. Either call invalidates a pointer obtained earlier, so
  // fetch it again after them.
  double* Pts() const override { return m_bLoaded ? m_XY.data() : nullptr; }
  uint32_t NbPart() const override { return uint32_t(m_Parts.size()); }
  int Part(int i) const override {
    return i >= 0 && size_t(i) < m_Parts.size() ? m_Parts[size_t(i)] : 0;
  }
  // Decided by the type number alone; the last point need not repeat the first.
  bool IsClosed() const override { return m_nType >= XGeoVectorPoly2D; }
  bool Is3D() const override { return !m_Z.empty(); }
  // A list shorter than the points is allowed: with two heights for three vertices, Z(2) gives
  // XGEO_NO_DATA although Is3D is true.
  double Z(uint32_t i) const override { return i < m_Z.size() ? m_Z[i] : XGEO_NO_DATA; }
  bool LoadGeom() override;
  bool LoadGeom2D() override { return LoadGeom(); }
  void Unload() override;
  bool IsLoaded() const override { return m_bLoaded; }
  // Tests the bounding box, not the segments, so a diagonal line can match a frame it never
  // crosses.
  bool IntersectFrame(const XFrame& f) override { return Bounds.Intersect(f); }
  XGeoMap* Map() const override { return map; }
  std::string Name() const override { return name; }
  bool ShowName() const override { return showName; }
  XPt2D NamePosition() const override { return namePosition; }
  bool HasPointColors() const override { return !colours.empty(); }
  int PointColor(uint32_t i) const override { return i < colours.size() ? colours[i] : 0; }

  int loads = 0, unloads = 0;
  // Borrowed: the vector never deletes it.
  XGeoMap* map = nullptr;
  std::string name;
  bool showName = false;
  XPt2D namePosition;
  std::vector<int> colours;

 protected:
  int m_nType;
  std::vector<XPt2D> m_Points;
  std::vector<int> m_Parts;
  std::vector<double> m_Z;
  // Vertex i lies at 2i and 2i + 1. It is mutable so that the const Pts can return a writable
  // pointer.
  mutable std::vector<double> m_XY;
  bool m_bLoaded = false;

  friend void SetZ(FakeVector& v, const std::vector<double>& z);
};

// Replaces all heights without touching the loaded state; an empty list makes the vector 2D again.
inline void SetZ(FakeVector& v, const std::vector<double>& z) { v.m_Z = z; }

class FakePoint : public XGeoPoint2D {
 public:
  FakePoint(double x, double y, const std::string& label) : name(label) {
    // The position is stored as a box of zero width and height.
    Bounds = XFrame(x, y, x, y);
  }
  std::string Name() const override { return name; }
  uint16_t Importance() const override { return importance; }
  uint16_t Rotation() const override { return rotation; }
  bool IsTiePoint() const override { return tie; }
  XPt3D TiePoint() const override { return residual; }
  XGeoMap* Map() const override { return map; }

  std::string name;
  uint16_t importance = 1;
  uint16_t rotation = 0;
  bool tie = false;
  XPt3D residual;
  XGeoMap* map = nullptr;
};

}  // namespace vtest
