// The objects of a GeoPackage source: one geometry class of the data model per kind,
// each also carrying its source and its feature id (XGpkgVector), so that its
// vertices and its attributes are fetched from the file by id when it is drawn or
// inspected. At load time an object holds only its frame (and the Z range of the 3D
// kinds, the Z of a 3D point).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

class XGeoClass;
class XGeoMap;
class XGpkgMap;

// What every GeoPackage object keeps besides its geometry base.
class XGpkgVector {
 public:
  // The class of the object (none for the mixin itself).
  virtual XGeoClass* Class() const { return nullptr; }
  // Takes over decoded arrays (XWKBGeom): the object frees them from then on. The
  // mixin keeps nothing and frees them at once.
  virtual void SetGeom(uint32_t nbPt, double* xy, double* z, uint32_t nbPart, int32_t* parts);

  XGpkgMap* Source = nullptr;  // the source that created the object, not owned
  int64_t FeatureId = 0;       // the value of the table's key column

 protected:
  XGpkgVector() = default;
  ~XGpkgVector() = default;
};

// The side every GeoPackage class shares: its source and its attributes by feature id.
// Points are their frame and need nothing more.
template <class Base>
class XGpkgObject : public Base, public XGpkgVector {
 public:
  XGeoMap* Map() const override;
  bool ReadAttributes(std::vector<std::string>& list) const override;
  XGeoClass* Class() const override { return this->OwnerClass; }
};

// The classes with vertices. LoadGeom asks the source for the geometry by feature id;
// a 3D class loads its Z in LoadGeom2D too. SetGeom keeps what the geometry base holds
// and frees the other arrays at once (a Z array given to a 2D class, part starts given
// to a class without parts). Unload runs under the source's lock, so that an object is
// never freed while another thread loads it.
template <class Base>
class XGpkgGeom : public XGpkgObject<Base> {
 public:
  bool LoadGeom() override;
  bool LoadGeom2D() override { return LoadGeom(); }
  void Unload() override;
  void SetGeom(uint32_t nbPt, double* xy, double* z, uint32_t nbPart, int32_t* parts) override;
};

class XGpkgPoint2D : public XGpkgObject<XGeoPoint2D> {};
class XGpkgPoint3D : public XGpkgObject<XGeoPoint3D> {};
class XGpkgMPoint2D : public XGpkgGeom<XGeoMPoint2D> {};
class XGpkgMPoint3D : public XGpkgGeom<XGeoMPoint3D> {};
class XGpkgLine2D : public XGpkgGeom<XGeoLine2D> {};
class XGpkgLine3D : public XGpkgGeom<XGeoLine3D> {};
class XGpkgMLine2D : public XGpkgGeom<XGeoMLine2D> {};
class XGpkgMLine3D : public XGpkgGeom<XGeoMLine3D> {};
class XGpkgPoly2D : public XGpkgGeom<XGeoPoly2D> {};
class XGpkgPoly3D : public XGpkgGeom<XGeoPoly3D> {};
class XGpkgMPoly2D : public XGpkgGeom<XGeoMPoly2D> {};
class XGpkgMPoly3D : public XGpkgGeom<XGeoMPoly3D> {};

extern template class XGpkgObject<XGeoPoint2D>;
extern template class XGpkgObject<XGeoPoint3D>;
extern template class XGpkgObject<XGeoMPoint2D>;
extern template class XGpkgObject<XGeoMPoint3D>;
extern template class XGpkgObject<XGeoLine2D>;
extern template class XGpkgObject<XGeoLine3D>;
extern template class XGpkgObject<XGeoMLine2D>;
extern template class XGpkgObject<XGeoMLine3D>;
extern template class XGpkgObject<XGeoPoly2D>;
extern template class XGpkgObject<XGeoPoly3D>;
extern template class XGpkgObject<XGeoMPoly2D>;
extern template class XGpkgObject<XGeoMPoly3D>;
extern template class XGpkgGeom<XGeoMPoint2D>;
extern template class XGpkgGeom<XGeoMPoint3D>;
extern template class XGpkgGeom<XGeoLine2D>;
extern template class XGpkgGeom<XGeoLine3D>;
extern template class XGpkgGeom<XGeoMLine2D>;
extern template class XGpkgGeom<XGeoMLine3D>;
extern template class XGpkgGeom<XGeoPoly2D>;
extern template class XGpkgGeom<XGeoPoly3D>;
extern template class XGpkgGeom<XGeoMPoly2D>;
extern template class XGpkgGeom<XGeoMPoly3D>;
