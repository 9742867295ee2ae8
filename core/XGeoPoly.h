// Polygons and multipolygons, in 2D and 3D: closed lines and closed multi-part lines.
// A click counts on a surface only inside it, not near its outline.
#pragma once

#include "XGeoLine.h"

class XGeoPoly2D : public XGeoLine2D {
 public:
  XGeoPoly2D();
  ~XGeoPoly2D() override;
  bool IsNear(const XPt2D& p, double d) override { return IsNearSurface(p, d); }
  int TypeVector() const override { return XGeoVectorPoly2D; }
  bool IsClosed() const override { return true; }
};

class XGeoPoly3D : public XGeoLine3D {
 public:
  XGeoPoly3D();
  ~XGeoPoly3D() override;
  bool IsNear(const XPt2D& p, double d) override { return IsNearSurface(p, d); }
  int TypeVector() const override { return XGeoVectorPoly3D; }
  bool IsClosed() const override { return true; }
};

class XGeoMPoly2D : public XGeoMLine2D {
 public:
  XGeoMPoly2D();
  ~XGeoMPoly2D() override;
  bool IsNear(const XPt2D& p, double d) override { return IsNearSurface(p, d); }
  int TypeVector() const override { return XGeoVectorMPoly2D; }
  bool IsClosed() const override { return true; }
};

class XGeoMPoly3D : public XGeoMLine3D {
 public:
  XGeoMPoly3D();
  ~XGeoMPoly3D() override;
  bool IsNear(const XPt2D& p, double d) override { return IsNearSurface(p, d); }
  int TypeVector() const override { return XGeoVectorMPoly3D; }
  bool IsClosed() const override { return true; }
};
