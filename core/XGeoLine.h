// Lines and multi-part lines, in 2D and 3D, holding their vertices (and parts) in
// arrays filled by their format's LoadGeom. The polygon classes derive from them.
#pragma once

#include <cstdint>

#include "XGeoVector.h"

class XGeoLine2D : public XGeoVector, public XGeoXYArray {
 public:
  XGeoLine2D();
  ~XGeoLine2D() override;

  // Frame test first, then a segment of some part within d of p (within the segment's
  // box widened by d, and within d of its supporting line, limits included).
  bool IsNear(const XPt2D& p, double d) override;

  int TypeVector() const override { return XGeoVectorLine2D; }
  uint32_t NbPt() const override { return PtCount; }
  XPt2D Pt(uint32_t i) const override { return XYPoint(i, PtCount); }
  double* Pts() const override { return XYArray; }
  uint32_t NbPart() const override { return 1; }
  bool LoadGeom() override { return false; }
  void Unload() override { FreeXY(); }
  bool IsLoaded() const override { return XYArray != nullptr; }
};

class XGeoLine3D : public XGeoLine2D, public XGeoZArrays {
 public:
  XGeoLine3D();
  ~XGeoLine3D() override;

  double ZMin() const override { return ZRangeMin(); }
  double ZMax() const override { return ZRangeMax(); }
  int TypeVector() const override { return XGeoVectorLine3D; }
  double Z(uint32_t i) const override { return ZValue(i, PtCount); }
  double* Zs() const override { return ZArray; }
  double* ZRange() const override { return ZRangeArray; }
  bool Is3D() const override { return true; }
  void Unload() override;
};

class XGeoMLine2D : public XGeoLine2D {
 public:
  XGeoMLine2D();
  ~XGeoMLine2D() override;

  int TypeVector() const override { return XGeoVectorMLine2D; }
  uint32_t NbPart() const override { return PartCount > 0 ? static_cast<uint32_t>(PartCount) : 0; }
  int Part(int i) const override;
  int* Parts() const override { return PartArray; }
  void Unload() override;

  int32_t PartCount = 0;         // number of parts, valid while unloaded too
  int32_t* PartArray = nullptr;  // first vertex of each part; null while unloaded

 private:
  void FreeParts();
};

class XGeoMLine3D : public XGeoMLine2D, public XGeoZArrays {
 public:
  XGeoMLine3D();
  ~XGeoMLine3D() override;

  double ZMin() const override { return ZRangeMin(); }
  double ZMax() const override { return ZRangeMax(); }
  int TypeVector() const override { return XGeoVectorMLine3D; }
  double Z(uint32_t i) const override { return ZValue(i, PtCount); }
  double* Zs() const override { return ZArray; }
  double* ZRange() const override { return ZRangeArray; }
  bool Is3D() const override { return true; }
  void Unload() override;
};
