/*
 * Gives a Geoconcept object its geometry on demand. LoadGeom passes the stored line position to
 * the owner together with a callback, the owner hands the parsed geometry to SetGeom, and SetGeom
 * copies it into arrays of the object. Attributes take the same owner and position, but go
 * straight to the caller's list.
 */
#include "XGeoconVector.h"

#include <algorithm>
#include <new>

#include "XGeocon.h"

XGeoMap* XGeoconVector::OwnerMap() const { return m_Owner; }

bool XGeoconVector::OwnerAttributes(std::vector<std::string>& list, const XGeoClass* cls) const {
  list.clear();
  return m_Owner && m_Owner->ReadAttributes(m_Offset, list, cls);
}

template <class Base, bool WithZ, bool WithRings>
bool XGeoconArrays<Base, WithZ, WithRings>::LoadGeom() {
  if (!this->m_Owner) return false;
  // A non-null XYArray is what marks the object as loaded.
  if (this->XYArray) return true;
  return this->m_Owner->LoadObject(this->m_Offset, this->Is3D(),
                                   [this](const XGeoconGeometry& g) { return SetGeom(g); });
}

template <class Base, bool WithZ, bool WithRings>
bool XGeoconArrays<Base, WithZ, WithRings>::SetGeom(const XGeoconGeometry& g) {
  this->Unload();
  const size_t room = g.Count > 0 ? g.Count : 1;
  this->XYArray = new (std::nothrow) double[2 * room];
  bool ok = this->XYArray != nullptr;
  if constexpr (WithZ) {
    this->ZArray = new (std::nothrow) double[room];
    this->ZRangeArray = new (std::nothrow) double[2];
    ok = ok && this->ZArray && this->ZRangeArray;
  }
  if constexpr (WithRings) {
    this->PartArray = new (std::nothrow) int32_t[g.RingCount > 0 ? size_t(g.RingCount) : 1];
    ok = ok && this->PartArray;
  }
  // The allocations are checked together, so one failure also gives up the arrays that did
  // succeed, before any count is set.
  if (!ok) {
    this->Unload();
    return false;
  }
  this->PtCount = g.Count;
  std::copy(g.XY, g.XY + 2 * size_t(g.Count), this->XYArray);
  if constexpr (WithZ) {
    std::copy(g.Z, g.Z + g.Count, this->ZArray);
    this->ZRangeArray[0] = g.ZRange[0];
    this->ZRangeArray[1] = g.ZRange[1];
  }
  if constexpr (WithRings) {
    this->PartCount = g.RingCount;
    std::copy(g.Rings, g.Rings + std::max(g.RingCount, 0), this->PartArray);
  }
  return true;
}

// These six combinations match the extern declarations of the header; a new one needs a line in
// both places.
template class XGeoconArrays<XGeoLine2D, false, false>;
template class XGeoconArrays<XGeoLine3D, true, false>;
template class XGeoconArrays<XGeoPoly2D, false, false>;
template class XGeoconArrays<XGeoPoly3D, true, false>;
template class XGeoconArrays<XGeoMPoly2D, false, true>;
template class XGeoconArrays<XGeoMPoly3D, true, true>;
