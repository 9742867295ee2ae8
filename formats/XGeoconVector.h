// The objects of a Geoconcept source. Each keeps its source and the file position of
// its line; points keep their position (and Z), the others their frame and counts.
// LoadGeom parses the line again and copies the vertices (Z values, ring starts) into
// the object's arrays; ReadAttributes parses its values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

class XGeocon;
class XGeoClass;
class XGeoMap;
struct XGeoconGeometry;

// What every Geoconcept object keeps besides its geometry base.
class XGeoconVector {
 public:
  XGeocon* m_Owner = nullptr;  // the source, not owned
  uint64_t m_Offset = 0;       // file position of the start of the object's line

 protected:
  XGeoMap* OwnerMap() const;
  bool OwnerAttributes(std::vector<std::string>& list, const XGeoClass* cls) const;
};

// The source side, shared by the eight classes.
template <class Base>
class XGeoconGeom : public Base, public XGeoconVector {
 public:
  XGeoMap* Map() const override { return OwnerMap(); }
  bool ReadAttributes(std::vector<std::string>& list) const override {
    return OwnerAttributes(list, this->OwnerClass);
  }
};

// The classes with vertex arrays: Z arrays for the 3D ones, ring starts for the
// multi-ring ones. An object already loaded reads nothing.
template <class Base, bool WithZ, bool WithRings>
class XGeoconArrays : public XGeoconGeom<Base> {
 public:
  bool LoadGeom() override;
  // Copies the vertex count and vertices (Z values and range, ring count and starts)
  // into new arrays of the object; false, the object unloaded, when memory is short.
  bool SetGeom(const XGeoconGeometry& geometry);
};

class XGeoconPoint2D : public XGeoconGeom<XGeoPoint2D> {};
class XGeoconPoint3D : public XGeoconGeom<XGeoPoint3D> {};
class XGeoconLine2D : public XGeoconArrays<XGeoLine2D, false, false> {};
class XGeoconLine3D : public XGeoconArrays<XGeoLine3D, true, false> {};
class XGeoconPoly2D : public XGeoconArrays<XGeoPoly2D, false, false> {};
class XGeoconPoly3D : public XGeoconArrays<XGeoPoly3D, true, false> {};
class XGeoconMPoly2D : public XGeoconArrays<XGeoMPoly2D, false, true> {};
class XGeoconMPoly3D : public XGeoconArrays<XGeoMPoly3D, true, true> {};

extern template class XGeoconArrays<XGeoLine2D, false, false>;
extern template class XGeoconArrays<XGeoLine3D, true, false>;
extern template class XGeoconArrays<XGeoPoly2D, false, false>;
extern template class XGeoconArrays<XGeoPoly3D, true, false>;
extern template class XGeoconArrays<XGeoMPoly2D, false, true>;
extern template class XGeoconArrays<XGeoMPoly3D, true, true>;
