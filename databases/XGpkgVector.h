// The objects of a GeoPackage source: one geometry class of the data model per kind,
// each also carrying its source and its feature id (XGpkgVector), so that its
// vertices and its attributes are fetched from the file by id when it is drawn or
// inspected (XDbVector.h). At load time an object holds only its frame (and the Z
// range of the 3D kinds, the Z of a 3D point). Polygons take the multipolygon classes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XDbVector.h"
#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

class XGeoClass;
class XGpkgMap;

// What every GeoPackage object keeps besides its geometry base.
class XGpkgVector : public XDbLink {
 public:
  int64_t Id() const { return FeatureId; }
  void SetId(int64_t id) { FeatureId = id; }

  XGpkgMap* Source = nullptr;  // the source that created the object, not owned
  int64_t FeatureId = 0;       // the value of the table's key column

 protected:
  XGpkgVector() = default;
  ~XGpkgVector() = default;
};

class XGpkgPoint2D : public XDbObject<XGeoPoint2D, XGpkgVector> {};
class XGpkgPoint3D : public XDbObject<XGeoPoint3D, XGpkgVector> {};
class XGpkgMPoint2D : public XDbGeom<XGeoMPoint2D, XGpkgVector> {};
class XGpkgMPoint3D : public XDbGeom<XGeoMPoint3D, XGpkgVector> {};
class XGpkgLine2D : public XDbGeom<XGeoLine2D, XGpkgVector> {};
class XGpkgLine3D : public XDbGeom<XGeoLine3D, XGpkgVector> {};
class XGpkgMLine2D : public XDbGeom<XGeoMLine2D, XGpkgVector> {};
class XGpkgMLine3D : public XDbGeom<XGeoMLine3D, XGpkgVector> {};
class XGpkgPoly2D : public XDbGeom<XGeoPoly2D, XGpkgVector> {};
class XGpkgPoly3D : public XDbGeom<XGeoPoly3D, XGpkgVector> {};
class XGpkgMPoly2D : public XDbGeom<XGeoMPoly2D, XGpkgVector> {};
class XGpkgMPoly3D : public XDbGeom<XGeoMPoly3D, XGpkgVector> {};

extern template class XDbObject<XGeoPoint2D, XGpkgVector>;
extern template class XDbObject<XGeoPoint3D, XGpkgVector>;
extern template class XDbObject<XGeoMPoint2D, XGpkgVector>;
extern template class XDbObject<XGeoMPoint3D, XGpkgVector>;
extern template class XDbObject<XGeoLine2D, XGpkgVector>;
extern template class XDbObject<XGeoLine3D, XGpkgVector>;
extern template class XDbObject<XGeoMLine2D, XGpkgVector>;
extern template class XDbObject<XGeoMLine3D, XGpkgVector>;
extern template class XDbObject<XGeoPoly2D, XGpkgVector>;
extern template class XDbObject<XGeoPoly3D, XGpkgVector>;
extern template class XDbObject<XGeoMPoly2D, XGpkgVector>;
extern template class XDbObject<XGeoMPoly3D, XGpkgVector>;
extern template class XDbGeom<XGeoMPoint2D, XGpkgVector>;
extern template class XDbGeom<XGeoMPoint3D, XGpkgVector>;
extern template class XDbGeom<XGeoLine2D, XGpkgVector>;
extern template class XDbGeom<XGeoLine3D, XGpkgVector>;
extern template class XDbGeom<XGeoMLine2D, XGpkgVector>;
extern template class XDbGeom<XGeoMLine3D, XGpkgVector>;
extern template class XDbGeom<XGeoPoly2D, XGpkgVector>;
extern template class XDbGeom<XGeoPoly3D, XGpkgVector>;
extern template class XDbGeom<XGeoMPoly2D, XGpkgVector>;
extern template class XDbGeom<XGeoMPoly3D, XGpkgVector>;
