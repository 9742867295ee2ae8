// Points and multipoints, in 2D and 3D. A point keeps its position in its frame
// (Xmin = Xmax = X, Ymin = Ymax = Y) and is always loaded; a multipoint holds its
// points in arrays filled by its format's LoadGeom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoVector.h"

class XGeoPoint2D : public XGeoVector {
 public:
  XGeoPoint2D();
  ~XGeoPoint2D() override;

  // Frame overlap with f widened by 5 % of its larger side: a point just outside a
  // frame still meets it.
  bool Intersect(const XFrame& f) const override;
  // The value of the first attribute named toponyme, nom or name, in any case.
  std::string Name() const override;

  int TypeVector() const override { return XGeoVectorPoint2D; }
  uint32_t NbPt() const override { return 1; }
  XPt2D Pt(uint32_t) const override { return XPt2D(Bounds.Xmin, Bounds.Ymax); }
  bool LoadGeom() override { return true; }
  bool IsLoaded() const override { return true; }
  // The "importance" attribute; 1 when it is missing, empty or not a number.
  uint16_t Importance() const override;

  virtual uint16_t Rotation() const { return 0; }
  virtual bool IsTiePoint() const { return false; }
  virtual XPt3D TiePoint() const { return XPt3D(0.0, 0.0, 0.0); }
};

class XGeoPoint3D : public XGeoPoint2D {
 public:
  XGeoPoint3D();
  ~XGeoPoint3D() override;

  double ZMin() const override { return PointZ; }
  double ZMax() const override { return PointZ; }
  int TypeVector() const override { return XGeoVectorPoint3D; }
  double Z(uint32_t) const override { return PointZ; }
  bool Is3D() const override { return true; }

  double PointZ = XGEO_NO_DATA;  // the point's Z; no-data when it has none
};

class XGeoMPoint2D : public XGeoPoint2D, public XGeoXYArray {
 public:
  XGeoMPoint2D();
  ~XGeoMPoint2D() override;

  // Frame test first, then a point within d (box and distance, limits included).
  bool IsNear(const XPt2D& p, double d) override;
  bool IntersectFrame(const XFrame& f) override;

  int TypeVector() const override { return XGeoVectorMPoint2D; }
  uint32_t NbPt() const override { return PtCount; }
  XPt2D Pt(uint32_t i) const override { return XYPoint(i, NbPt()); }
  double* Pts() const override { return XYArray; }
  bool LoadGeom() override { return false; }
  void Unload() override { FreeXY(); }
  bool IsLoaded() const override { return XYArray != nullptr; }
};

class XGeoMPoint3D : public XGeoMPoint2D, public XGeoZArrays {
 public:
  XGeoMPoint3D();
  ~XGeoMPoint3D() override;

  double ZMin() const override { return ZRangeMin(); }
  double ZMax() const override { return ZRangeMax(); }
  int TypeVector() const override { return XGeoVectorMPoint3D; }
  double Z(uint32_t i) const override { return ZValue(i, NbPt()); }
  double* Zs() const override { return ZArray; }
  double* ZRange() const override { return ZRangeArray; }
  bool Is3D() const override { return true; }
  void Unload() override;
};
