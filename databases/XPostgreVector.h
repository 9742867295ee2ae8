// The objects of a PostGIS source: one geometry class of the data model per kind, each
// also carrying its source and the text of its key (XPostgreVector), so that its
// geometry and its attributes are read from the database by key when it is drawn or
// inspected (XDbVector.h). At load time an object holds its frame, point count and,
// for the 3D kinds, its Z range (the Z of a 3D point).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XDbVector.h"
#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

class XGeoClass;
class XPostgreMap;

// What every PostGIS object keeps besides its geometry base.
class XPostgreVector : public XDbLink {
 public:
  const std::string& Id() const { return Key; }
  void SetId(const std::string& key) { Key = key; }

  XPostgreMap* Source = nullptr;  // the source that created the object, not owned
  std::string Key;                // the key value as the server sent it

 protected:
  XPostgreVector() = default;
  ~XPostgreVector() = default;
};

class XPostgrePoint2D : public XDbObject<XGeoPoint2D, XPostgreVector> {};
class XPostgrePoint3D : public XDbObject<XGeoPoint3D, XPostgreVector> {};
class XPostgreMPoint2D : public XDbGeom<XGeoMPoint2D, XPostgreVector> {};
class XPostgreMPoint3D : public XDbGeom<XGeoMPoint3D, XPostgreVector> {};
class XPostgreLine2D : public XDbGeom<XGeoLine2D, XPostgreVector> {};
class XPostgreLine3D : public XDbGeom<XGeoLine3D, XPostgreVector> {};
class XPostgreMLine2D : public XDbGeom<XGeoMLine2D, XPostgreVector> {};
class XPostgreMLine3D : public XDbGeom<XGeoMLine3D, XPostgreVector> {};
class XPostgrePoly2D : public XDbGeom<XGeoPoly2D, XPostgreVector> {};
class XPostgrePoly3D : public XDbGeom<XGeoPoly3D, XPostgreVector> {};
class XPostgreMPoly2D : public XDbGeom<XGeoMPoly2D, XPostgreVector> {};
class XPostgreMPoly3D : public XDbGeom<XGeoMPoly3D, XPostgreVector> {};

extern template class XDbObject<XGeoPoint2D, XPostgreVector>;
extern template class XDbObject<XGeoPoint3D, XPostgreVector>;
extern template class XDbObject<XGeoMPoint2D, XPostgreVector>;
extern template class XDbObject<XGeoMPoint3D, XPostgreVector>;
extern template class XDbObject<XGeoLine2D, XPostgreVector>;
extern template class XDbObject<XGeoLine3D, XPostgreVector>;
extern template class XDbObject<XGeoMLine2D, XPostgreVector>;
extern template class XDbObject<XGeoMLine3D, XPostgreVector>;
extern template class XDbObject<XGeoPoly2D, XPostgreVector>;
extern template class XDbObject<XGeoPoly3D, XPostgreVector>;
extern template class XDbObject<XGeoMPoly2D, XPostgreVector>;
extern template class XDbObject<XGeoMPoly3D, XPostgreVector>;
extern template class XDbGeom<XGeoMPoint2D, XPostgreVector>;
extern template class XDbGeom<XGeoMPoint3D, XPostgreVector>;
extern template class XDbGeom<XGeoLine2D, XPostgreVector>;
extern template class XDbGeom<XGeoLine3D, XPostgreVector>;
extern template class XDbGeom<XGeoMLine2D, XPostgreVector>;
extern template class XDbGeom<XGeoMLine3D, XPostgreVector>;
extern template class XDbGeom<XGeoPoly2D, XPostgreVector>;
extern template class XDbGeom<XGeoPoly3D, XPostgreVector>;
extern template class XDbGeom<XGeoMPoly2D, XPostgreVector>;
extern template class XDbGeom<XGeoMPoly3D, XPostgreVector>;
