// A vector object whose answers the model tests set directly: kind, frame, Z range,
// pixel size, the Z of a terrain grid, the nearest cloud point and an attribute list.
// Live counts the objects alive, so that tests see which ones a removal deleted.
#pragma once

#include <string>
#include <vector>

#include "XBase.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XGeoVector.h"

class XStubVector : public XGeoVector {
 public:
  explicit XStubVector(const XFrame& frame, int type = XGeoVectorPoint2D) : m_Type(type) {
    Bounds = frame;
    ++Live();
  }
  XStubVector(double x, double y, int type = XGeoVectorPoint2D)
      : XStubVector(XFrame(x, y, x, y), type) {}
  ~XStubVector() override { --Live(); }

  static int& Live() {
    static int live = 0;
    return live;
  }

  int TypeVector() const override { return m_Type; }
  double ZMin() const override { return zmin; }
  double ZMax() const override { return zmax; }
  double PixelSize() const override { return pixel; }
  double ZAt(const XPt2D&) override { return zAt; }
  bool FindNearest(const XPt2D&, double& z, double& dist) override {
    if (!hasNearest) return false;
    z = nearestZ;
    dist = nearestDist;
    return true;
  }
  bool ReadAttributes(std::vector<std::string>& list) const override {
    list.insert(list.end(), attributes.begin(), attributes.end());
    return true;
  }
  XGeoMap* Map() const override { return map; }
  // No vertex and no geometry to load: an object known by its frame alone.
  bool LoadGeom() override { return true; }
  bool IsLoaded() const override { return true; }

  double zmin = XGEO_NO_DATA;
  double zmax = XGEO_NO_DATA;
  double pixel = 10.0;
  double zAt = XGEO_NO_DATA;
  bool hasNearest = false;
  double nearestZ = 0.0;
  double nearestDist = 0.0;
  std::vector<std::string> attributes;
  XGeoMap* map = nullptr;

 private:
  int m_Type;
};

// Adds the object as the readers do: the map owns it, the class lists it (when one is
// given) and the object names the class.
template <class T>
T* AddTo(XGeoMap* map, XGeoClass* cls, T* obj) {
  obj->OwnerClass = cls;
  if (cls != nullptr) cls->AddVector(obj);
  map->AddObject(obj);
  return obj;
}
